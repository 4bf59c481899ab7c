// Encoding bitmaps as BMP files in their own format (the file on disk: BmpFile.cpp).

#include "core/Bmp.h"
#include "core/Failure.h"

#include <cstring>

namespace zarvel::core {

namespace {

// Writes the low 16 bits, low byte first, and drops the higher ones; put32 counts on that for its
// first half.
void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap)
{
    if (!bitmap.originalRle().empty())
        return bitmap.originalRle();
    if (bitmap.isEmpty())
        return {}; // read back as an empty bitmap

    const PixelFormat& format = bitmap.format();
    const int bpp = format.bitsPerPixel;
    // The 12-byte header holds 16-bit dimensions and is used for depths 1, 4, 8 and 24. An OS/2
    // bitmap outside those limits is written with the 40-byte header instead.
    const bool core = format.header == BmpHeaderKind::Os2Core
        && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24) && bitmap.width() <= 0xFFFF && bitmap.height() <= 0xFFFF;
    const bool masks = !core && format.bitFields && (bpp == 16 || bpp == 32);

    std::vector<TColor> palette = format.palette;
    // Indexed depths get at most the colours an index can reach, so 300 entries at 8 bits are cut
    // to 256. The cut is made on a copy and leaves the bitmap alone. A shorter table stays short.
    // Deeper formats keep their table whole.
    if (bpp <= 8) {
        if (palette.size() > (std::size_t(1) << bpp))
            palette.resize(std::size_t(1) << bpp);
        if (palette.empty())
            palette.push_back(clBlack); // every index of a storage without colours shows black
    }

    const std::size_t headerSize = core ? 12 : 40;
    const std::size_t entrySize = core ? 3 : 4;
    // For 256 colours under a 40-byte header this is 14 + 40 + 1024 = 1078. The 12-byte header has
    // no colour count, so decodeBmp finds the length of a short table from this offset: 3 colours
    // give 26 + 9 = 35, and (35 - 26) / 3 = 3.
    const std::size_t offBits = 14 + headerSize + (masks ? 12 : 0) + palette.size() * entrySize;
    const std::size_t stride = bitmap.stride();
    const std::size_t imageSize = stride * std::size_t(bitmap.height());
    const std::size_t fileSize = offBits + imageSize;
    // The file size field has 32 bits, so a larger file could not be described.
    if (fileSize > 0xFFFFFFFFu)
        throw failures::streamWriteError();

    // Starts as zeros, so the reserved and resolution fields and the fourth byte of each colour
    // entry need no writing.
    std::vector<std::uint8_t> out(fileSize, 0);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, std::uint32_t(fileSize));
    put32(p + 10, std::uint32_t(offBits));
    std::uint8_t* h = p + 14;
    put32(h, std::uint32_t(headerSize));
    if (core) {
        put16(h + 4, std::uint32_t(bitmap.width()));
        put16(h + 6, std::uint32_t(bitmap.height()));
        put16(h + 8, 1);
        put16(h + 10, std::uint32_t(bpp));
    } else {
        put32(h + 4, std::uint32_t(bitmap.width()));
        put32(h + 8, std::uint32_t(bitmap.height()));
        put16(h + 12, 1);
        put16(h + 14, std::uint32_t(bpp));
        // 3 says that masks follow the header, 0 that the pixels are plain; it has to agree with
        // the 12 bytes counted in offBits.
        put32(h + 16, masks ? 3 : 0);
        put32(h + 20, std::uint32_t(imageSize));
        put32(h + 32, std::uint32_t(palette.size()));
    }
    std::uint8_t* q = h + headerSize;
    if (masks) {
        put32(q, format.redMask);
        put32(q + 4, format.greenMask);
        put32(q + 8, format.blueMask);
        q += 12;
    }
    for (const TColor c : palette) {
        q[0] = blueOf(c);
        q[1] = greenOf(c);
        q[2] = redOf(c);
        q += entrySize;
    }
    const std::uint8_t* bits = bitmap.bits();
    // Storage runs top to bottom and the file bottom to top, so of 3 rows the first one written is
    // storage row 2. Whole strides are copied, padding included.
    for (int r = 0; r < bitmap.height(); ++r)
        std::memcpy(q + std::size_t(r) * stride, bits + std::size_t(bitmap.height() - 1 - r) * stride, stride);
    return out;
}

} // namespace zarvel::core
