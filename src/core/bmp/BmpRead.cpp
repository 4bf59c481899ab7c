// Reading BMP files: every header form (OS/2 12 and 16..64 bytes, Windows 40/52/56/108/124),
// depths 1/2/4/8/16/24/32, uncompressed, RLE8, RLE4 and bit-field masks. Every offset is
// checked against the size of the data before it is read.

#include "core/bmp/Bmp.h"
#include "core/bmp/BmpRle.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/uio.h>

namespace zarvel::core {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::int64_t kMaxDimension = kMaxBitmapSide;
constexpr std::int64_t kMaxPixels = kMaxBitmapPixels;
constexpr std::uint32_t kMaxColorsUsed = 65536;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

bool isContiguous(std::uint32_t mask)
{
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

// What the headers, masks and colour table of a file say, checked.
struct BmpHead {
    PixelFormat format;
    int width = 0;
    int height = 0;
    std::uint32_t compression = kRgb;
    bool topDown = false;
    std::size_t offBits = 0; // where the pixel data starts

    bool isRunLength() const { return compression == kRle8 || compression == kRle4; }
    std::size_t stride() const { return Bitmap::strideFor(width, format.bitsPerPixel); }
    // Whether `pixelBytes` of uncompressed data hold every row: the last row may lack its
    // padding; anything shorter is a file that ends early.
    bool rowsFitIn(std::size_t pixelBytes) const
    {
        const std::size_t rowBytes = (std::size_t(width) * std::size_t(format.bitsPerPixel) + 7) / 8;
        return pixelBytes >= stride() * std::size_t(height - 1) + rowBytes;
    }
};

// Reads the headers from the first `size` bytes of a file, which are all of it or at least
// kHeadBytes and everything up to the pixel data.
BmpHead readHead(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        throw failures::streamReadError();
    if (data[0] != 'B' || data[1] != 'M')
        throw failures::bitmapNotValid();
    if (size < kFileHeaderSize + 4)
        throw failures::streamReadError();

    const std::uint32_t offBits = u32(data + 10);
    const std::uint32_t headerSize = u32(data + 14);
    const bool core = headerSize == 12;
    const bool os2v2 = !core && !isWindowsHeaderSize(headerSize);
    if (!core && !isWindowsHeaderSize(headerSize) && (headerSize < 16 || headerSize > 64))
        throw failures::bitmapNotValid();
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
        width = static_cast<std::int32_t>(u32(h + 4));
        height = static_cast<std::int32_t>(u32(h + 8));
        planes = u16(h + 12);
        bitsPerPixel = u16(h + 14);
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
    if (topDown)
        height = -height;
    if (width <= 0 || height == 0 || width > kMaxDimension || height > kMaxDimension
        || width * height > kMaxPixels || (rle && topDown))
        throw failures::bitmapNotValid();
    if (colorsUsed > kMaxColorsUsed)
        throw failures::bitmapNotValid();

    PixelFormat format;
    format.bitsPerPixel = int(bitsPerPixel);
    format.header = core ? BmpHeaderKind::Os2Core : BmpHeaderKind::Windows;

    // Colour masks: inside a header of 52 bytes or more, else right after a 40-byte one.
    std::size_t paletteStart = kFileHeaderSize + headerSize;
    if (masked) {
        const std::uint8_t* m;
        if (headerSize >= 52) {
            m = h + 40;
            format.alphaMask = headerSize >= 56 ? u32(h + 52) : 0;
        } else {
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
        entries = (core || colorsUsed == 0) ? full : std::min<std::size_t>(colorsUsed, full);
    } else {
        entries = colorsUsed;
    }
    entries = std::min(entries, (offBits - paletteStart) / entrySize);
    format.palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = data + paletteStart + i * entrySize;
        format.palette[i] = rgb(e[2], e[1], e[0]);
    }

    BmpHead head;
    head.format = std::move(format);
    head.width = static_cast<int>(width);
    head.height = static_cast<int>(height);
    head.compression = compression;
    head.topDown = topDown;
    head.offBits = offBits;
    return head;
}

// Records everything around the pixel data for writing the file back: the `head.offBits`
// bytes before it, run-length data as read, the bytes after it.
void keepLayout(Bitmap& bitmap, const BmpHead& head, const std::uint8_t* before, const std::uint8_t* runLength,
                std::size_t pixelSize, const std::uint8_t* after, std::size_t afterSize)
{
    auto bytes = std::make_shared<BmpLayout::Bytes>();
    bytes->head.assign(before, before + head.offBits);
    if (runLength)
        bytes->pixels.assign(runLength, runLength + pixelSize);
    bytes->tail.assign(after, after + afterSize);
    BmpLayout layout;
    layout.bytes = std::move(bytes);
    layout.compression = head.compression;
    layout.topDown = head.topDown;
    layout.pixelSize = pixelSize;
    bitmap.setLayout(std::move(layout));
}

// Bytes read first from a file: enough for every header and the masks after a 40-byte one.
constexpr std::size_t kHeadBytes = kFileHeaderSize + 124 + 16;

// The largest file read whole rather than into the bitmap's storage.
constexpr std::size_t kSmallFile = 64 * 1024;

// The first bytes of an open file: its headers, then everything up to the pixel data.
FileBytes readStart(RegularFile& file)
{
    FileBytes start;
    start.data.reset(new char[kHeadBytes]);
    start.size = file.read(start.data.get(), std::min(file.size(), kHeadBytes));
    if (start.size == kHeadBytes && start.bytes()[0] == 'B' && start.bytes()[1] == 'M') {
        const std::size_t offBits = u32(start.bytes() + 10);
        if (offBits > kHeadBytes && offBits <= file.size()) {
            std::unique_ptr<char[]> longer(new char[offBits]);
            std::memcpy(longer.get(), start.data.get(), start.size);
            start.data = std::move(longer);
            start.size += file.read(start.data.get() + start.size, offBits - start.size);
        }
    }
    return start;
}

Failure bmpReadFailure(const std::string&, int)
{
    return failures::streamReadError();
}

} // namespace

Bitmap decodeBmp(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return Bitmap();
    const BmpHead head = readHead(data, size);
    const std::uint8_t* pixels = data + head.offBits;
    const std::size_t pixelBytes = size - head.offBits;
    if (head.isRunLength()) {
        Bitmap bitmap(head.width, head.height, head.format);
        const std::size_t used = rle::decode(pixels, pixelBytes, bitmap);
        keepLayout(bitmap, head, data, pixels, used, pixels + used, pixelBytes - used);
        return bitmap;
    }

    if (!head.rowsFitIn(pixelBytes))
        throw failures::streamReadError();
    const int ht = head.height;
    const std::size_t stride = head.stride();
    Bitmap bitmap(head.width, ht, head.format, Bitmap::Uninitialised{});
    std::uint8_t* bits = bitmap.bits();
    const std::size_t total = stride * std::size_t(ht);
    const std::size_t used = std::min(total, pixelBytes);
    keepLayout(bitmap, head, data, nullptr, used, pixels + used, pixelBytes - used);
    if (head.topDown && pixelBytes >= total) {
        std::memcpy(bits, pixels, total); // the same layout as the storage
        return bitmap;
    }
    // Storage rows in ascending order, each from its file row.
    for (int r = 0; r < ht; ++r) {
        const std::size_t fileRow = std::size_t(head.topDown ? r : ht - 1 - r);
        const std::uint8_t* src = pixels + fileRow * stride;
        std::uint8_t* dst = bits + std::size_t(r) * stride;
        const std::size_t available = std::min(stride, size - std::size_t(src - data));
        std::memcpy(dst, src, available);
        if (available < stride)
            std::memset(dst + available, 0, stride - available);
    }
    return bitmap;
}

// The rows of an uncompressed file go from the file straight into the bitmap's storage, in
// storage order, so that a large item is held once, not twice while it is read. Small
// files (a sprite frame), run-length files and files whose rows end early are read whole
// and decoded as decodeBmp does: for a small file one read costs less than a read of the
// headers and one of the rows.
Bitmap readBmpFile(const std::string& path)
{
    RegularFile file(path, bmpReadFailure);
    const std::size_t size = file.size();
    if (size <= kSmallFile) {
        FileBytes whole;
        file.readRest(whole);
        return decodeBmp(whole.bytes(), whole.size);
    }
    FileBytes start = readStart(file);
    if (start.size < kHeadBytes || start.size == size) {
        file.readRest(start);
        return decodeBmp(start.bytes(), start.size);
    }

    const BmpHead head = readHead(start.bytes(), start.size);
    const std::size_t stride = head.stride();
    const std::size_t total = stride * std::size_t(head.height);
    if (head.isRunLength() || size - head.offBits < total) {
        file.readRest(start);
        return decodeBmp(start.bytes(), start.size);
    }
    Bitmap bitmap(head.width, head.height, head.format, Bitmap::Uninitialised{});
    // Bytes read past the pixel data's start belong to the rows.
    const std::size_t early = start.size - std::min(start.size, head.offBits);
    std::uint8_t* bits = bitmap.bits();
    std::size_t read = 0;
    if (head.topDown) {
        std::memcpy(bits, start.bytes() + head.offBits, early);
        read = early + file.read(bits + early, total - early);
    } else {
        // File rows are bottom-up: the storage's rows from the last, read in one go.
        std::vector<struct iovec> rows;
        rows.reserve(std::size_t(head.height));
        for (int r = head.height - 1; r >= 0; --r)
            rows.push_back({bits + std::size_t(r) * stride, stride});
        std::size_t left = early;
        for (struct iovec& row : rows) { // bytes already read fill the first rows
            const std::size_t taken = std::min(left, row.iov_len);
            std::memcpy(row.iov_base, start.bytes() + head.offBits + (early - left), taken);
            row.iov_base = static_cast<char*>(row.iov_base) + taken;
            row.iov_len -= taken;
            left -= taken;
            if (left == 0)
                break;
        }
        read = early + file.read(rows.data(), static_cast<int>(rows.size()));
    }
    if (read < total)
        throw failures::streamReadError(); // the file was cut short while it was read
    FileBytes after;
    file.readRest(after);
    keepLayout(bitmap, head, start.bytes(), nullptr, total, after.bytes(), after.size);
    return bitmap;
}

// Uncompressed rows need not be read: the file's size shows whether they are all there.
// Run-length data is decoded, since only decoding finds where it ends early.
BmpSize readBmpSize(const std::string& path)
{
    RegularFile file(path, bmpReadFailure);
    FileBytes start = readStart(file);
    const bool whole = start.size < kHeadBytes; // a file shorter than the headers
    const BmpHead head = whole ? BmpHead() : readHead(start.bytes(), start.size);
    if (whole || head.isRunLength()) {
        file.readRest(start);
        const Bitmap bitmap = decodeBmp(start.bytes(), start.size);
        return {bitmap.width(), bitmap.height()};
    }
    if (!head.rowsFitIn(file.size() - head.offBits))
        throw failures::streamReadError();
    return {head.width, head.height};
}

} // namespace zarvel::core
