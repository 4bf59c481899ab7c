// Reading BMP files: every header form (OS/2 12 and 16..64 bytes, Windows 40/52/56/108/124),
// depths 1/2/4/8/16/24/32, uncompressed, RLE8, RLE4 and bit-field masks. Every offset is
// checked against the size of the data before it is read.

#include "core/Bmp.h"
#include "core/BmpRle.h"
#include "core/Failure.h"
#include "core/FileBytes.h"

#include <algorithm>
#include <cstring>

namespace zarvel::core {

namespace {

// The 14 bytes in front of the info header. The next four bytes hold that header's own size, which
// is why 18 bytes are needed before any field is read.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::int64_t kMaxDimension = 65535;
// Tested together with kMaxDimension on 64-bit values, so the product cannot overflow: 65535 *
// 65535 is still below 2^32.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
constexpr std::uint32_t kMaxColorsUsed = 65536;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// Low byte first, put together byte by byte, so neither the alignment of p nor the byte order of
// the machine matters. The bytes 36 04 (hex) give 0x0436 = 1078.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24
    // as an int would run into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

// Whether the set bits of a mask form one unbroken run. The trailing zeros are shifted out, then
// adding 1 to a solid run clears all of it: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0. A mask of
// 0x5 leaves 0x5 & 0x6 = 4 and fails.
bool isContiguous(std::uint32_t mask)
{
    // A channel without a mask is accepted, and the loop below would never end on 0.
    if (mask == 0)
        return true;
    while ((mask & 1u) == 0)
        mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

bool isWindowsHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

} // namespace

Bitmap decodeBmp(const std::uint8_t* data, std::size_t size)
{
    // Comes before the first access to data, so the pointer may be null when size is 0.
    if (size == 0)
        return Bitmap();
    if (size < 2)
        throw failures::streamReadError();
    if (data[0] != 'B' || data[1] != 'M')
        throw failures::bitmapNotValid();
    if (size < kFileHeaderSize + 4)
        throw failures::streamReadError();

    const std::uint32_t offBits = u32(data + 10);
    const std::uint32_t headerSize = u32(data + 14);
    const bool core = headerSize == 12;
    // The sizes 40, 52 and 56 also lie within 16..64 but count as Windows headers; the distinction
    // decides below how compression code 3 is understood.
    const bool os2v2 = !core && !isWindowsHeaderSize(headerSize);
    if (!core && !isWindowsHeaderSize(headerSize) && (headerSize < 16 || headerSize > 64))
        throw failures::bitmapNotValid();
    // headerSize is at most 124 by now, so the sum cannot wrap, and the fields read through h lie
    // inside the data.
    if (size < kFileHeaderSize + headerSize)
        throw failures::streamReadError();
    const std::uint8_t* h = data + kFileHeaderSize;

    std::int64_t width;
    std::int64_t height;
    unsigned planes;
    unsigned bitsPerPixel;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    if (core) {
        width = u16(h + 4);
        height = u16(h + 6);
        planes = u16(h + 8);
        bitsPerPixel = u16(h + 10);
    } else {
        // Both are signed 32-bit fields here, unlike the unsigned 16-bit ones of the 12-byte
        // header; a negative height marks rows stored top-down.
        width = static_cast<std::int32_t>(u32(h + 4));
        height = static_cast<std::int32_t>(u32(h + 8));
        planes = u16(h + 12);
        bitsPerPixel = u16(h + 14);
        // A field is read when the header is long enough to hold it: compression takes bytes
        // 16..19, the colour count bytes 32..35. A shorter header keeps the defaults, uncompressed
        // and 0.
        if (headerSize >= 20)
            compression = u32(h + 16);
        if (headerSize >= 36)
            colorsUsed = u32(h + 32);
    }

    // The header itself.
    if (planes != 1)
        throw failures::bitmapNotValid();
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 24:
        break;
    case 2: case 16: case 32:
        if (core)
            throw failures::bitmapNotValid();
        break;
    default:
        throw failures::bitmapNotValid();
    }
    bool masked = false;
    switch (compression) {
    case kRgb:
        break;
    case kRle8:
        if (bitsPerPixel != 8)
            throw failures::bitmapNotValid();
        break;
    case kRle4:
        if (bitsPerPixel != 4)
            throw failures::bitmapNotValid();
        break;
    case kBitFields:
    case kAlphaBitFields:
        // In an OS/2 header, 3 is Huffman coding, which is not read.
        if (os2v2 || (bitsPerPixel != 16 && bitsPerPixel != 32))
            throw failures::bitmapNotValid();
        masked = true;
        break;
    default: // JPEG, PNG, OS/2 RLE24 and unknown codes
        throw failures::bitmapNotValid();
    }
    const bool rle = compression == kRle8 || compression == kRle4;
    const bool topDown = height < 0;
    // The height is held in 64 bits, so even -2^31 can be negated.
    if (topDown)
        height = -height;
    // Past this test both dimensions fit an int and the pixel count is bounded, which the casts
    // and size calculations below rely on.
    if (width <= 0 || height == 0 || width > kMaxDimension || height > kMaxDimension
        || width * height > kMaxPixels || (rle && topDown))
        throw failures::bitmapNotValid();
    if (colorsUsed > kMaxColorsUsed)
        throw failures::bitmapNotValid();

    PixelFormat format;
    format.bitsPerPixel = int(bitsPerPixel);
    // The longer OS/2 headers are also marked Windows, so such a bitmap is encoded with a 40-byte
    // header.
    format.header = core ? BmpHeaderKind::Os2Core : BmpHeaderKind::Windows;

    // Colour masks: inside a header of 52 bytes or more, else right after a 40-byte one.
    std::size_t paletteStart = kFileHeaderSize + headerSize;
    if (masked) {
        const std::uint8_t* m;
        // Inside the header the three colour masks take bytes 40..51 and the alpha mask bytes
        // 52..55, hence the separate test for 56.
        if (headerSize >= 52) {
            m = h + 40;
            format.alphaMask = headerSize >= 56 ? u32(h + 52) : 0;
        } else {
            // The masks follow the header here, three or, with the alpha form, four of 4 bytes
            // each. The colour table then starts behind them, so paletteStart moves on.
            const std::size_t maskBytes = compression == kAlphaBitFields ? 16 : 12;
            if (size < paletteStart + maskBytes)
                throw failures::streamReadError();
            m = data + paletteStart;
            format.alphaMask = compression == kAlphaBitFields ? u32(m + 12) : 0;
            paletteStart += maskBytes;
        }
        format.bitFields = true;
        format.redMask = u32(m);
        format.greenMask = u32(m + 4);
        format.blueMask = u32(m + 8);
        if (!isContiguous(format.redMask) || !isContiguous(format.greenMask) || !isContiguous(format.blueMask)
            || !isContiguous(format.alphaMask))
            throw failures::bitmapNotValid();
    }

    // Where the pixels start; the colour table lies between the headers and there.
    if (offBits < paletteStart)
        throw failures::bitmapNotValid();
    if (offBits > size)
        throw failures::streamReadError();
    const std::size_t entrySize = core ? 3 : 4;
    std::size_t entries;
    if (bitsPerPixel <= 8) {
        const std::size_t full = std::size_t(1) << bitsPerPixel;
        // A count of 0 means a full table, 2 to the power of the depth. The 12-byte header has no
        // count field, so it starts from the full table too.
        entries = (core || colorsUsed == 0) ? full : std::min<std::size_t>(colorsUsed, full);
    } else {
        entries = colorsUsed;
    }
    // The table cannot reach past the start of the pixels, so a short one is cut to the whole
    // entries that fit. A 12-byte header with offBits 170 leaves (170 - 26) / 3 = 48 colours, not
    // 256. The two tests on offBits above keep the subtraction from wrapping and the reads inside
    // the data.
    entries = std::min(entries, (offBits - paletteStart) / entrySize);
    format.palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = data + paletteStart + i * entrySize;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
        format.palette[i] = rgb(e[2], e[1], e[0]);
    }

    const int w = static_cast<int>(width);
    const int ht = static_cast<int>(height);
    // Everything around the pixel data, kept for writing the file back.
    const auto keepLayout = [&](Bitmap& bitmap, std::size_t pixelSize) {
        // pixelSize may not exceed size - offBits, or the ranges copied below would run past the
        // end of the data. The pixel bytes themselves are kept just for run-length data.
        auto bytes = std::make_shared<BmpLayout::Bytes>();
        bytes->head.assign(data, data + offBits);
        if (rle)
            bytes->pixels.assign(data + offBits, data + offBits + pixelSize);
        bytes->tail.assign(data + offBits + pixelSize, data + size);
        BmpLayout layout;
        layout.bytes = std::move(bytes);
        layout.compression = compression;
        layout.topDown = topDown;
        layout.pixelSize = pixelSize;
        bitmap.setLayout(std::move(layout));
    };
    if (rle) {
        // Built without the Uninitialised tag used further down, because run-length codes may skip
        // pixels and so leave storage unwritten.
        Bitmap bitmap(w, ht, format);
        keepLayout(bitmap, rle::decode(data + offBits, size - offBits, bitmap));
        return bitmap;
    }

    // The last row may lack its padding; anything shorter is a file that ends early.
    const std::size_t stride = Bitmap::strideFor(w, int(bitsPerPixel));
    // The bytes a row needs without its padding, rounded up: 10 pixels of 4 bits take (40 + 7) / 8
    // = 5.
    const std::size_t rowBytes = (std::size_t(w) * bitsPerPixel + 7) / 8;
    if (size - offBits < stride * std::size_t(ht - 1) + rowBytes)
        throw failures::streamReadError();
    // The storage starts with undefined contents, so both ways of copying below have to fill it to
    // the last byte, padding included.
    Bitmap bitmap(w, ht, format, Bitmap::Uninitialised{});
    std::uint8_t* bits = bitmap.m_bits.data();
    const std::uint8_t* pixels = data + offBits;
    const std::size_t total = stride * std::size_t(ht);
    // When the last row's padding is missing, the pixel data ends with the file and the tail is
    // empty.
    keepLayout(bitmap, std::min(total, size - offBits));
    if (topDown && size - offBits >= total) {
        std::memcpy(bits, pixels, total); // the same layout as the storage
        return bitmap;
    }
    // Storage rows in ascending order, each from its file row.
    for (int r = 0; r < ht; ++r) {
        // Storage row 0 is the top of the image, while a bottom-up file begins with the lowest
        // row: with 3 rows, storage row 0 comes from file row 2.
        const std::size_t fileRow = std::size_t(topDown ? r : ht - 1 - r);
        const std::uint8_t* src = pixels + fileRow * stride;
        std::uint8_t* dst = bits + std::size_t(r) * stride;
        // Falls short of the stride just for the last row in the file, and there by padding alone,
        // as the size test above shows. The missing bytes are set to 0.
        const std::size_t available = std::min(stride, size - std::size_t(src - data));
        std::memcpy(dst, src, available);
        if (available < stride)
            std::memset(dst + available, 0, stride - available);
    }
    return bitmap;
}

Bitmap readBmpFile(const std::string& path)
{
    // A failed read is reported in the same words as a truncated file; the path and error number
    // are dropped.
    const FileBytes bytes = readRegularFile(path, [](const std::string&, int) { return failures::streamReadError(); });
    return decodeBmp(bytes.bytes(), bytes.size);
}

} // namespace zarvel::core
