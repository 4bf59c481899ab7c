#include "ui/controls/ColorConvert.h"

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
    QImage image;
    if (bitmap.isEmpty()
        || !allocateImage(image, bitmap.width(), bitmap.height(),
                          whiteTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return {};
    std::vector<core::TColor> row;
    try {
        row.resize(static_cast<std::size_t>(bitmap.width()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.readRow(y, row.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const core::TColor c = row[static_cast<std::size_t>(x)];
            out[x] = (whiteTransparent && c == core::clWhite) ? qRgba(255, 255, 255, 0) : toQRgb(c);
        }
    }
    return image;
}

} // namespace zarvel::ui
