#include "ui/controls/ColorConvert.h"

#include <vector>

namespace zarvel::ui {

QImage toQImage(const core::Bitmap& bitmap, bool whiteTransparent)
{
    return toQImage(bitmap, QRect(0, 0, bitmap.width(), bitmap.height()), whiteTransparent);
}

QImage toQImage(const core::Bitmap& bitmap, const QRect& area, bool whiteTransparent)
{
    const QRect part = area & QRect(0, 0, bitmap.width(), bitmap.height());
    if (part.isEmpty())
        return {};
    QImage image(part.size(), whiteTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<core::TColor> row(static_cast<std::size_t>(part.width()));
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

} // namespace zarvel::ui
