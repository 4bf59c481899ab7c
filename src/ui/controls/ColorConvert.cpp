#include "ui/controls/ColorConvert.h"

#include <vector>

namespace zarvel::ui {

QImage toQImage(const core::Bitmap& bitmap, bool whiteTransparent)
{
    if (bitmap.isEmpty())
        return {};
    QImage image(bitmap.width(), bitmap.height(), whiteTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<core::TColor> row(static_cast<std::size_t>(bitmap.width()));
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
