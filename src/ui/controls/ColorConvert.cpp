#include "ui/controls/ColorConvert.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zarvel::ui {

bool allocateImage(QImage& image, int width, int height, QImage::Format format)
{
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

QImage toQImage(const core::Bitmap& bitmap, const QRect& area, bool whiteTransparent)
{
    const QRect part = area & QRect(0, 0, bitmap.width(), bitmap.height());
    QImage image;
    if (part.isEmpty()
        || !allocateImage(image, part.width(), part.height(),
                          whiteTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return {};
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
        core::TColor last = row[0] ^ 1u;
        int index = 0;
        for (int x = 0; x < bitmap.width(); ++x) {
            const core::TColor c = row[static_cast<std::size_t>(x)];
            if (c != last) { // sprites have long runs of one colour and few colours
                last = c;
                index = int(std::find(colours.begin(), colours.end(), c) - colours.begin());
                if (index == int(colours.size())) {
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
