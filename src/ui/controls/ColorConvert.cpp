/*
 * Turns stored bitmaps into Qt images, and draws or converts such images pixel by pixel in the
 * calling thread. Each new image comes from allocateImage, so a refused allocation is noticed
 * before a scan line is written. Opaque conversions try a direct byte copy first and fall back to
 * reading colours span by span. The compact form trades 32-bit pixels for colour indices, and
 * drawImagePart expands just the wanted part of it again at paint time.
 */
#include "ui/controls/ColorConvert.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zarvel::ui {

bool allocateImage(QImage& image, int width, int height, QImage::Format format)
{
    // A thrown bad_alloc and a null image from the constructor end alike: the isNull test below
    // answers for both.
    try {
        image = QImage(width, height, format);
    } catch (const std::bad_alloc&) {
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
    // Refuses before the first write, so the caller can go on filling the same image the generic
    // way.
    const bool plain32 = bitmap.isPlain32();
    if (!plain32 && bitmap.format().bitsPerPixel != 24)
        return false;
    for (int y = 0; y < part.height(); ++y) {
        const std::uint8_t* const in = bitmap.bits() + std::size_t(part.top() + y) * bitmap.stride();
        QRgb* const out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int width = part.width();
        if (plain32) {
            // The fourth stored byte is copied along with the colour, so the loop below forces it
            // to 0xFF: bytes 10 20 30 00 (hex) become 0x00302010, then 0xFF302010.
            std::memcpy(out, in + std::size_t(part.left()) * 4, std::size_t(width) * 4);
            for (int x = 0; x < width; ++x)
                out[x] |= 0xFF000000u;
        } else {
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
    // An area reaching past the edge yields a smaller image: on a 10 x 10 bitmap, a 4 x 4 area at
    // (8, 8) gives 2 x 2 pixels. An area wholly outside gives a null image.
    const QRect part = area & QRect(0, 0, bitmap.width(), bitmap.height());
    QImage image;
    if (part.isEmpty()
        || !allocateImage(image, part.width(), part.height(),
                          whiteTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32))
        return {};
    // The direct copy never compares colours, so it cannot serve when white has to become
    // transparent.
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
            // Every pixel here has alpha 0 with zero colour or alpha 255, and for both the
            // premultiplied value equals the plain one, so no qPremultiply is needed.
            out[x] = (whiteTransparent && c == core::clWhite) ? qRgba(0, 0, 0, 0) : toQRgb(c);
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
    // Grows in step with `table`, so a position found here is also the index into the Qt colour
    // table.
    std::vector<core::TColor> colours; // the table's colours, as TColor
    std::vector<core::TColor> row(static_cast<std::size_t>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.readRow(y, row.data());
        uchar* out = image.scanLine(y);
        // Differs from the row's first pixel, which forces a lookup there; otherwise index 0 would
        // be used without checking that it is this pixel's colour.
        core::TColor last = row[0] ^ 1u;
        int index = 0;
        for (int x = 0; x < bitmap.width(); ++x) {
            const core::TColor c = row[static_cast<std::size_t>(x)];
            if (c != last) { // sprites have long runs of one colour and few colours
                last = c;
                index = int(std::find(colours.begin(), colours.end(), c) - colours.begin());
                if (index == int(colours.size())) {
                    // Indices 0 to 255 fill a byte. A 257th colour has no index, so the work so
                    // far is dropped and the bitmap is converted anew at 32 bits.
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

namespace {

bool drawnAsItIs(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

bool drawImagePart(QPainter& painter, const QRect& target, const QImage& image, const QRect& source)
{
    if (drawnAsItIs(image.format())) {
        painter.drawImage(target, image, source);
        return true;
    }
    // Nothing of the image lies in `source`: that counts as success, since false is kept for
    // failed allocations.
    const QRect part = source & image.rect();
    if (part.isEmpty())
        return true;
    QImage drawn;
    if (image.format() == QImage::Format_Indexed8) {
        QVector<QRgb> table = image.colorTable();
        // Padded to 256 entries so that any pixel byte is a valid index; bytes beyond the image's
        // own colours draw as transparent.
        table.resize(256, qRgba(0, 0, 0, 0));
        // Looks at the image's own colours only; the transparent padding would otherwise make
        // every shorter table count as not opaque.
        const bool opaque = std::all_of(table.begin(), table.begin() + image.colorCount(),
                                        [](QRgb c) { return qAlpha(c) == 255; });
        if (!allocateImage(drawn, part.width(), part.height(),
                           opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied))
            return false;
        for (QRgb& c : table)
            c = qPremultiply(c);
        for (int y = 0; y < part.height(); ++y) {
            const uchar* in = image.constScanLine(part.top() + y) + part.left();
            QRgb* out = reinterpret_cast<QRgb*>(drawn.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                out[x] = table[in[x]];
        }
    } else {
        if (!allocateImage(drawn, part.width(), part.height(), QImage::Format_ARGB32_Premultiplied))
            return false;
        for (int y = 0; y < part.height(); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(drawn.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                out[x] = qPremultiply(image.pixel(part.left() + x, part.top() + y));
        }
    }
    // Where `source` reaches beyond the image, the drawn part keeps its place in `target`.
    const qreal sx = qreal(target.width()) / source.width();
    const qreal sy = qreal(target.height()) / source.height();
    // With an 8 x 8 image, a `source` of 8 x 8 at (-2, 0) and a 16 x 16 `target` at (0, 0), the
    // scale is 2 and the part 6 pixels wide, so it lands at x = 4, 12 wide.
    const QRectF into(target.left() + (part.left() - source.left()) * sx,
                      target.top() + (part.top() - source.top()) * sy, part.width() * sx, part.height() * sy);
    painter.drawImage(into, drawn);
    return true;
}

QImage toArgb32(const QImage& image)
{
    QImage argb;
    if (image.isNull() || !allocateImage(argb, image.width(), image.height(), QImage::Format_ARGB32))
        return {};
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(argb.scanLine(y));
        // Meaningful for the three 32-bit cases only; the default case ignores it and asks pixel()
        // instead, which is slower but understands other layouts.
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        switch (image.format()) {
        case QImage::Format_ARGB32:
            std::memcpy(out, in, rowBytes);
            break;
        case QImage::Format_RGB32:
            // The top byte of an RGB32 pixel carries no alpha, so it is set to opaque rather than
            // trusted.
            for (int x = 0; x < image.width(); ++x)
                out[x] = in[x] | 0xFF000000u;
            break;
        case QImage::Format_ARGB32_Premultiplied:
            for (int x = 0; x < image.width(); ++x)
                out[x] = qUnpremultiply(in[x]);
            break;
        default:
            for (int x = 0; x < image.width(); ++x)
                out[x] = image.pixel(x, y);
            break;
        }
    }
    return argb;
}

} // namespace zarvel::ui
