#pragma once

#include "core/Bitmap.h"
#include "core/Color.h"

#include <QColor>
#include <QImage>
#include <QRect>

namespace zarvel::ui {

// TColor is 0x00BBGGRR; QRgb is 0xAARRGGBB.
inline QRgb toQRgb(core::TColor c)
{
    return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
}
inline QColor toQColor(core::TColor c) { return QColor::fromRgb(toQRgb(c)); }
inline core::TColor fromQColor(const QColor& c)
{
    return core::rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue()));
}
inline core::TColor fromQRgb(QRgb c) { return core::rgb(qRed(c), qGreen(c), qBlue(c)); }

// Makes `image` a new image of the given size. Qt gives a null image, which must not be
// written into, when the memory cannot be had: then false, with `image` null.
bool allocateImage(QImage& image, int width, int height, QImage::Format format);

// The bitmap as a 32-bit image; with `whiteTransparent` its white pixels get alpha 0.
// A null image when the bitmap is empty or the memory cannot be had.
QImage toQImage(const core::Bitmap& bitmap, bool whiteTransparent = false);
// Only the pixels of `area` (clipped to the bitmap), as an image of that part's size.
QImage toQImage(const core::Bitmap& bitmap, const QRect& area, bool whiteTransparent = false);

// The bitmap as an image of 8-bit colour indices while it has at most 256 colours (a
// quarter of the memory of 32 bits), else as toQImage gives it. Colours stay exact.
QImage toCompactImage(const core::Bitmap& bitmap);

} // namespace zarvel::ui
