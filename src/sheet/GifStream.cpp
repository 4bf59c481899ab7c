/*
 * Builds a GIF89a stream in memory, each call appending its bytes to one shared buffer. The
 * constructor writes the header and the global colour table, loopForever the repeat block, frame
 * one image with its control block, and finish the closing byte. The calls must therefore come in
 * the order of the stream, with loopForever ahead of the frames and finish last. lzwData
 * compresses a frame's colour indices and knows nothing of the buffer.
 */
#include "sheet/GifStream.h"

#include <algorithm>

namespace zarvel::sheet {

// Gives the least number of bits, from 1 up, whose power of two holds the entries: 2 entries give
// 1, 5 give 3 and 256 give 8. The size fields of the format hold this less one in 3 bits, so a
// table may have at most 256 colours.
int tableBits(std::size_t entries)
{
    int bits = 1;
    while ((std::size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

// Every index must be below 1 << minimumBits, as the clear and end codes come directly after the
// colours. The format wants minimumBits to be at least 2, even for two colours.
std::vector<unsigned char> lzwData(const std::vector<std::uint8_t>& indices, int minimumBits)
{
    std::vector<unsigned char> packed; // the codes, least significant bit first
    std::uint32_t buffer = 0;
    int held = 0;
    const auto put = [&](int code, int bits) {
        // At most 7 bits wait here between calls and a code adds at most 12, so 32 bits are
        // enough.
        buffer |= std::uint32_t(code) << held;
        held += bits;
        while (held >= 8) {
            packed.push_back(static_cast<unsigned char>(buffer & 0xFF));
            buffer >>= 8;
            held -= 8;
        }
    };
    // With minimumBits 2 the clear code is 4, the end code 5 and the first new code 6, and codes
    // start 3 bits wide.
    const int clear = 1 << minimumBits;
    int width = minimumBits + 1;
    int last = clear + 1; // the highest code in use: the end code
    // The codes of (prefix code, index) pairs, open-addressed in a table at most half full;
    // an entry belongs to the current table while its generation is the current one.
    constexpr std::size_t kSlots = 8192;
    struct Slot {
        std::uint32_t key;
        std::uint32_t code;
        std::uint32_t generation;
    };
    // Generation 0 marks a slot never used, which is why the current one starts at 1.
    std::vector<Slot> slots(kSlots, Slot{0, 0, 0});
    std::uint32_t generation = 1;
    const auto slotOf = [&](std::uint32_t key) {
        std::size_t i = (key * 2654435761u) >> 19; // 13 bits
        // The probe always ends: the table is restarted at code 4095, so many of the 8192 slots
        // stay free.
        while (slots[i].generation == generation && slots[i].key != key)
            i = (i + 1) & (kSlots - 1);
        return i;
    };
    put(clear, width);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            // The index takes the low 8 bits and the prefix code the bits above, so no two pairs
            // share a key.
            const std::uint32_t key = (std::uint32_t(prefix) << 8) | indices[i];
            const std::size_t slot = slotOf(key);
            if (slots[slot].generation == generation) {
                prefix = int(slots[slot].code);
                continue;
            }
            put(prefix, width);
            slots[slot] = Slot{key, std::uint32_t(++last), generation};
            // With 3-bit codes, giving out code 7 keeps the width, and giving out code 8 makes the
            // next code 4 bits wide.
            if (last >= (1 << width))
                ++width;
            if (last == 4095) { // the table is full: start it again
                // The clear code still goes out at the old width, so it must be written before the
                // width is reset. Raising the generation empties all slots without touching them.
                put(clear, width);
                ++generation;
                width = minimumBits + 1;
                last = clear + 1;
            }
            prefix = indices[i];
        }
        // The last run has matched a known code so far and has not been written yet.
        put(prefix, width);
    }
    put(clear + 1, width);
    if (held > 0)
        packed.push_back(static_cast<unsigned char>(buffer & 0xFF));

    std::vector<unsigned char> data{static_cast<unsigned char>(minimumBits)};
    // The codes are cut into blocks of at most 255 bytes, each after its length, and a length of 0
    // ends them: 600 bytes become blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        data.push_back(static_cast<unsigned char>(n));
        data.insert(data.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at + n));
    }
    data.push_back(0);
    return data;
}

GifStream::GifStream(int width, int height, const std::vector<QRgb>& colours)
{
    for (const char c : {'G', 'I', 'F', '8', '9', 'a'})
        m_bytes.push_back(static_cast<unsigned char>(c));
    word(width);
    word(height);
    const int bits = colours.empty() ? 0 : tableBits(colours.size());
    // Global table flag, 8 bits of colour resolution, the table's size.
    m_bytes.push_back(static_cast<unsigned char>(colours.empty() ? 0x70 : 0xF0 | (bits - 1)));
    m_bytes.push_back(0); // background colour
    m_bytes.push_back(0); // aspect ratio: none given
    if (!colours.empty())
        table(colours);
}

void GifStream::loopForever()
{
    // The block's last bytes are a length of 3, the id 1, a repeat count of 0 in two bytes, which
    // means without end, and the closing 0.
    const unsigned char block[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    m_bytes.insert(m_bytes.end(), std::begin(block), std::end(block));
}

// A negative transparentIndex means no transparent colour, and empty `colours` means that the
// frame uses the global table. The delay is written as given, and the format counts it in
// hundredths of a second.
void GifStream::frame(int disposal, int delay, int transparentIndex, int left, int top, int width, int height,
                      const std::vector<QRgb>& colours, const std::vector<std::uint8_t>& indices, int minimumBits)
{
    m_bytes.insert(m_bytes.end(), {0x21, 0xF9, 4});
    m_bytes.push_back(static_cast<unsigned char>((disposal & 7) << 2 | (transparentIndex >= 0 ? 1 : 0)));
    word(delay);
    m_bytes.push_back(static_cast<unsigned char>(transparentIndex >= 0 ? transparentIndex : 0));
    m_bytes.push_back(0);

    m_bytes.push_back(0x2C);
    word(left);
    word(top);
    word(width);
    word(height);
    m_bytes.push_back(static_cast<unsigned char>(colours.empty() ? 0 : 0x80 | (tableBits(colours.size()) - 1)));
    if (!colours.empty())
        table(colours);
    const std::vector<unsigned char> data = lzwData(indices, minimumBits);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

// The buffer is moved out to the caller, so this ends the use of the stream.
std::vector<unsigned char> GifStream::finish()
{
    m_bytes.push_back(0x3B);
    return std::move(m_bytes);
}

// Writes the low byte first, as the format asks; only the low 16 bits are kept.
void GifStream::word(int value)
{
    m_bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    m_bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void GifStream::table(const std::vector<QRgb>& colours)
{
    // The table must have as many entries as its size field tells, so the rest is filled with
    // black: 5 colours are written as 8 entries, 24 bytes.
    const std::size_t entries = std::size_t(1) << tableBits(colours.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : 0;
        m_bytes.insert(m_bytes.end(), {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                                       static_cast<unsigned char>(qBlue(c))});
    }
}

} // namespace zarvel::sheet
