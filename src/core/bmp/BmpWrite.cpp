// Encoding bitmaps as BMP files in their own format, and writing them (through SafeFile).

#include "core/bmp/Bmp.h"
#include "core/bmp/BmpRle.h"
#include "core/files/Failure.h"
#include "core/files/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace zarvel::core {

namespace {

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

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// A bitmap made in memory: the 40-byte header (or the 12-byte one for an OS/2 format), the
// three masks for bit fields, the colour table, rows bottom-up.
std::vector<std::uint8_t> encodeNew(const Bitmap& bitmap)
{
    const PixelFormat& format = bitmap.format();
    const int bpp = format.bitsPerPixel;
    const bool core = format.header == BmpHeaderKind::Os2Core
        && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24) && bitmap.width() <= 0xFFFF && bitmap.height() <= 0xFFFF;
    const bool masks = !core && format.bitFields && (bpp == 16 || bpp == 32);

    std::vector<TColor> palette = format.palette;
    if (bpp <= 8) {
        if (palette.size() > (std::size_t(1) << bpp))
            palette.resize(std::size_t(1) << bpp);
        if (palette.empty())
            palette.push_back(clBlack); // every index of a storage without colours shows black
    }

    const std::size_t headerSize = core ? 12 : 40;
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t offBits = 14 + headerSize + (masks ? 12 : 0) + palette.size() * entrySize;
    const std::size_t stride = bitmap.stride();
    const std::size_t imageSize = stride * std::size_t(bitmap.height());
    const std::size_t fileSize = offBits + imageSize;
    if (fileSize > 0xFFFFFFFFu)
        throw failures::streamWriteError();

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
    for (int r = 0; r < bitmap.height(); ++r)
        std::memcpy(q + std::size_t(r) * stride, bits + std::size_t(bitmap.height() - 1 - r) * stride, stride);
    return out;
}

// The fields of the kept headers that must change to stay true once the pixel data is
// `pixelSize` bytes long in a file of out.size() bytes. A field the file had wrong is kept
// while the file keeps its length and the field points nowhere outside it.
void correctFields(std::vector<std::uint8_t>& out, const BmpLayout& layout, std::size_t pixelSize)
{
    std::uint8_t* p = out.data();
    const std::size_t head = layout.bytes->head.size();
    const std::size_t size = out.size();
    const bool sameLength = pixelSize == layout.pixelSize;

    const std::uint32_t fileSize = get32(p + 2);
    if (fileSize == layout.fileSize() || !sameLength || fileSize > size)
        put32(p + 2, std::uint32_t(size));

    const std::uint32_t headerSize = get32(p + 14);
    if (headerSize == 12 || headerSize < 24)
        return; // no image-size field
    std::uint8_t* h = p + 14;
    const std::uint32_t imageSize = get32(h + 20);
    const bool keep = sameLength ? head + std::size_t(imageSize) <= size : imageSize == 0 && !layout.isRunLength();
    if (!keep)
        put32(h + 20, std::uint32_t(pixelSize));

    // A colour count whose table would reach into the pixel data counts the entries there are.
    if (headerSize >= 36 && get32(h + 32) != 0) {
        std::size_t tableStart = 14 + headerSize;
        if (headerSize == 40 && (layout.compression == 3 || layout.compression == 6))
            tableStart += layout.compression == 6 ? 16 : 12;
        const std::size_t room = head > tableStart ? (head - tableStart) / 4 : 0;
        if (get32(h + 32) > room)
            put32(h + 32, std::uint32_t(room));
    }

    // A profile after the pixel data moves with its end; one outside the file is dropped.
    if (headerSize >= 124) {
        std::uint32_t offset = get32(h + 112);
        const std::uint32_t length = get32(h + 116);
        if (offset == 0 && length == 0)
            return;
        const std::size_t oldEnd = head + layout.pixelSize;
        if (14 + std::size_t(offset) >= oldEnd)
            offset = std::uint32_t(std::int64_t(offset) + std::int64_t(pixelSize) - std::int64_t(layout.pixelSize));
        if (14 + std::size_t(offset) + length > size) {
            offset = 0;
            put32(h + 116, 0);
        }
        put32(h + 112, offset);
    }
}

} // namespace

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap)
{
    if (bitmap.isEmpty())
        return {}; // read back as an empty bitmap
    const BmpLayout& layout = bitmap.layout();
    if (!layout.isRecorded())
        return encodeNew(bitmap);

    // The file as read, with the pixel data of the bitmap's current pixels in its place.
    const BmpLayout::Bytes& file = *layout.bytes;
    std::vector<std::uint8_t> runs;
    std::size_t pixelSize = layout.pixelSize;
    if (layout.isRunLength()) {
        if (!rle::reencode(file.pixels, bitmap, runs)) {
            runs.clear();
            rle::encode(bitmap, runs);
        }
        pixelSize = runs.size();
    }
    const std::size_t size = file.head.size() + pixelSize + file.tail.size();
    if (size > 0xFFFFFFFFu)
        throw failures::streamWriteError();
    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), file.head.begin(), file.head.end());
    if (layout.isRunLength()) {
        out.insert(out.end(), runs.begin(), runs.end());
    } else {
        const std::size_t stride = bitmap.stride();
        const int height = bitmap.height();
        std::size_t left = pixelSize; // the file's last row may lack its padding
        for (int r = 0; r < height && left > 0; ++r) {
            const std::uint8_t* row = bitmap.bits() + std::size_t(layout.topDown ? r : height - 1 - r) * stride;
            const std::size_t n = std::min(stride, left);
            out.insert(out.end(), row, row + n);
            left -= n;
        }
    }
    out.insert(out.end(), file.tail.begin(), file.tail.end());
    correctFields(out, layout, pixelSize);
    return out;
}

Bitmap bitmapLike(const Bitmap& model, int width, int height)
{
    Bitmap bitmap(width, height, model.format());
    const BmpLayout& layout = model.layout();
    if (!layout.isRecorded() || layout.bytes->head.size() < 14 + 12)
        return bitmap;
    auto bytes = std::make_shared<BmpLayout::Bytes>();
    bytes->head = layout.bytes->head;
    bytes->tail = layout.bytes->tail;
    std::uint8_t* h = bytes->head.data() + 14;
    if (get32(h) == 12) {
        put16(h + 4, std::uint32_t(width));
        put16(h + 6, std::uint32_t(height));
    } else {
        put32(h + 4, std::uint32_t(width));
        put32(h + 8, layout.topDown ? 0u - std::uint32_t(height) : std::uint32_t(height));
    }
    BmpLayout resized;
    resized.compression = layout.compression;
    resized.topDown = layout.topDown;
    if (layout.isRunLength()) {
        // Run-length data of the old size describes no pixel of the new one: with none
        // kept, encodeBmp encodes the pixels afresh and corrects the fields.
        resized.pixelSize = layout.pixelSize;
    } else {
        // Rows are written in full; the fields that count them are set here.
        resized.pixelSize = bitmap.stride() * std::size_t(height);
        const std::size_t head = bytes->head.size();
        put32(bytes->head.data() + 2, std::uint32_t(head + resized.pixelSize + bytes->tail.size()));
        const std::uint32_t headerSize = get32(h);
        if (headerSize >= 24 && get32(h + 20) != 0)
            put32(h + 20, std::uint32_t(resized.pixelSize));
        if (headerSize >= 124 && head >= 14 + 124) {
            const std::uint32_t offset = get32(h + 112);
            if (14 + std::size_t(offset) >= head + layout.pixelSize && (offset != 0 || get32(h + 116) != 0))
                put32(h + 112, std::uint32_t(std::int64_t(offset) + std::int64_t(resized.pixelSize)
                                             - std::int64_t(layout.pixelSize)));
        }
    }
    resized.bytes = std::move(bytes);
    bitmap.setLayout(std::move(resized));
    return bitmap;
}

void writeBmpFile(const Bitmap& bitmap, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
    writeFileSafely(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, ProtectedFiles());
}

} // namespace zarvel::core
