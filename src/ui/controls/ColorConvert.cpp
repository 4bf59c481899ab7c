/*
 * Turns core bitmaps into QImages. The full conversion clips the wanted area, then either copies
 * stored bytes through convertStoredRows or, for other formats and for transparent white, reads a
 * row of TColor at a time and converts it pixel by pixel. toCompactImage collects a palette
 * instead and falls back on the 32-bit conversion when that overflows. An empty area or a failed
 * image allocation comes back as a null image, which callers must check for.
 */
#include "ui/controls/ColorConvert.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zarvel::ui {

bool allocateImage(QImage& image, int width, int height, QImage::Format format)
{
    try {
        image = QImage(width, height, format);
    } catch (const std::bad_alloc&) {
        // The assignment did not happen, so the image still holds its former picture; clearing it
        // makes both kinds of failure look alike.
        image = QImage();
    }
    return !image.isNull();
}

QImage toQImage(const core::Bitmap& bitmap, bool whiteTransparent)
{
    return toQImage(bitmap, QRect(0, 0, bitmap.width(), bitmap.height()), whiteTransparent);
}

namespace {

// Opaque pixels of 24 bits and of 32 bits in the standard layout (every preview, and
// most sprites) convert straight from their stored bytes: blue, green, red in that order
// are 0x00RRGGBB read as a little-endian number, which is QRgb without its alpha. The
// result equals the generic conversion's; it only skips the colour value in between.
bool convertStoredRows(const core::Bitmap& bitmap, const QRect& part, QImage& image)
{
    // The part has to lie inside the bitmap and the image has to have its size in 32 bits, as
    // neither is checked here.
    const bool plain32 = bitmap.isPlain32();
    if (!plain32 && bitmap.format().bitsPerPixel != 24)
        return false;
    for (int y = 0; y < part.height(); ++y) {
        const std::uint8_t* const in = bitmap.bits() + std::size_t(part.top() + y) * bitmap.stride();
        QRgb* const out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int width = part.width();
        if (plain32) {
            // The fourth stored byte is copied along and then overwritten by the alpha of 0xFF.
            std::memcpy(out, in + std::size_t(part.left()) * 4, std::size_t(width) * 4);
            for (int x = 0; x < width; ++x)
                out[x] |= 0xFF000000u;
        } else {
            // Stored bytes 0x10, 0x20, 0x30 become 0xFF302010.
            const std::uint8_t* __restrict p = in + std::size_t(part.left()) * 3;
            QRgb* __restrict o = out;
            for (int x = 0; x < width; ++x, p += 3)
                o[x] = 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | QRgb(p[0]);
        }
    }
    return true;
}

} // namespace

QImage toQImage(const core::Bitmap& bitmap, const QRect& area, bool whiteTransparent)
{
    const QRect part = area & QRect(0, 0, bitmap.width(), bitmap.height());
    QImage image;
    if (part.isEmpty()
        || !allocateImage(image, part.width(), part.height(),
                          whiteTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return {};
    if (!whiteTransparent && convertStoredRows(bitmap, part, image))
        return image;
    std::vector<core::TColor> row;
    try {
        row.resize(static_cast<std::size_t>(part.width()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int y = 0; y < part.height(); ++y) {
        bitmap.readSpan(part.top() + y, part.left(), part.width(), row.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const core::TColor c = row[static_cast<std::size_t>(x)];
            // Only exact white turns transparent; 0xFEFFFF stays opaque.
            out[x] = (whiteTransparent && c == core::clWhite) ? qRgba(255, 255, 255, 0) : toQRgb(c);
        }
    }
    return image;
}

QImage toCompactImage(const core::Bitmap& bitmap)
{
    QImage image;
    if (bitmap.isEmpty() || !allocateImage(image, bitmap.width(), bitmap.height(), QImage::Format_Indexed8))
        return {};
    QVector<QRgb> table;
    std::vector<core::TColor> colours; // the table's colours, as TColor
    std::vector<core::TColor> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.readRow(y, row.data());
        uchar* out = image.scanLine(y);
        // Differs from the row's first pixel, so that pixel is looked up and index is right from
        // the start of each row.
        core::TColor last = row[0] ^ 1u;
        int index = 0;
        for (int x = 0; x < bitmap.width(); ++x) {
            const core::TColor c = row[static_cast<std::size_t>(x)];
            if (c != last) { // sprites have long runs of one colour and few colours
                last = c;
                // A colour not found gives the index one past the end, which is just where
                // push_back puts it: with two colours known, a third gets index 2. Both lists grow
                // together, so one index serves both.
                index = int(std::find(colours.begin(), colours.end(), c) - colours.begin());
                if (index == int(colours.size())) {
                    // Indices are 8 bits wide, so a 257th colour ends the attempt.
                    if (colours.size() == 256)
                        return toQImage(bitmap);
                    colours.push_back(c);
                    table.push_back(toQRgb(c));
                }
            }
            out[x] = uchar(index);
        }
    }
    image.setColorTable(table);
    return image;
}

} // namespace zarvel::ui
