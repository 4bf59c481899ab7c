#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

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

// Screen images are kept in the two formats Qt's painter draws as they are: RGB32 and
// premultiplied ARGB32. Any other format it converts or blends on worker threads of its
// own when the image is large, and waits for them; when memory runs short those threads
// cannot start and the paint would wait forever. Conversions to and from other formats
// happen here, in the calling thread.

// The bitmap as a 32-bit image (RGB32; with `whiteTransparent` premultiplied ARGB32 whose
// white pixels are fully transparent). A null image when the bitmap is empty or the
// memory cannot be had.
QImage toQImage(const core::Bitmap& bitmap, bool whiteTransparent = false);
// Only the pixels of `area` (clipped to the bitmap), as an image of that part's size.
QImage toQImage(const core::Bitmap& bitmap, const QRect& area, bool whiteTransparent = false);

// The bitmap as an image of 8-bit colour indices while it has at most 256 colours (a
// quarter of the memory of 32 bits), else as toQImage gives it. Colours stay exact. Drawn
// through drawImagePart.
QImage toCompactImage(const core::Bitmap& bitmap);

// Draws the part `source` of `image` into `target` (whole-pixel scaling by the painter's
// nearest neighbour when the sizes differ). RGB32 and premultiplied ARGB32 are drawn as
// they are; any other format is converted here first, only the part drawn. False, with
// nothing drawn, when the memory for that cannot be had.
bool drawImagePart(QPainter& painter, const QRect& target, const QImage& image, const QRect& source);

// Any image as ARGB32 (not premultiplied), converted in the calling thread. A null image
// when the memory cannot be had.
QImage toArgb32(const QImage& image);

} // namespace zarvel::ui
