#pragma once

#include <QRgb>

#include <cstdint>
#include <string>
#include <vector>

namespace zarvel::sheet {

// The blocks of a GIF89a file, appended to a byte string as the format lays them out.
// Colour tables are padded to a power of two of at least 2 entries.
class GifStream {
public:
    // The header and the logical screen, with the global colour table when `colours` is
    // not empty; background colour 0.
    GifStream(int width, int height, const std::vector<QRgb>& colours);

    // The application extension that loops the animation forever.
    void loopForever();

    // A frame: its graphic control (disposal: 1 leave in place, 2 restore to the background;
    // delay in hundredths of a second; the transparent index, or -1), its rectangle, its own
    // colour table when `colours` is not empty, and its indices, row by row, coded by LZW
    // with codes of `minimumBits` + 1 bits to start with (2 to 8; every index below
    // 2^minimumBits).
    void frame(int disposal, int delay, int transparentIndex, int left, int top, int width, int height,
               const std::vector<QRgb>& colours, const std::vector<std::uint8_t>& indices, int minimumBits);

    // The trailer, and the file's bytes.
    std::vector<unsigned char> finish();

private:
    void word(int value);
    void table(const std::vector<QRgb>& colours);

    std::vector<unsigned char> m_bytes;
};

// The bits of a colour table that holds `entries` colours: 1 to 8.
int tableBits(std::size_t entries);

// The image data block of the indices as GIF's LZW codes them: the code size byte, then
// sub-blocks of at most 255 bytes, then the block terminator.
std::vector<unsigned char> lzwData(const std::vector<std::uint8_t>& indices, int minimumBits);

} // namespace zarvel::sheet
