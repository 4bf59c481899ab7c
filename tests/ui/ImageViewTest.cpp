// The image view paints the bitmap it owns at actual size, white left out when transparent,
// converting only the part it paints.

#include "core/Bitmap.h"
#include "ui/controls/ColorConvert.h"
#include "ui/controls/ImageView.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zarvel;

namespace {

core::Bitmap pattern(int width, int height)
{
    core::PixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = {core::clWhite, core::clRed, core::clBlue, 0x336699};
    core::Bitmap bitmap(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, format.palette[std::size_t((x * 7 + y * 3) % 4)]);
    return bitmap;
}

} // namespace

TEST(ImageView, PartialConversionMatchesTheWholeBitmap)
{
    const core::Bitmap bitmap = pattern(37, 23);
    const QImage whole = ui::toQImage(bitmap, true);
    const QImage part = ui::toQImage(bitmap, QRect(30, 5, 20, 4), true); // cut at the right edge
    ASSERT_EQ(part.size(), QSize(7, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(part.pixel(x, y), whole.pixel(30 + x, 5 + y)) << x << "," << y;
    EXPECT_TRUE(ui::toQImage(bitmap, QRect(40, 0, 5, 5)).isNull());
}

TEST(ImageView, PaintsTheBitmapAtActualSizeWithWhiteTransparent)
{
    QWidget window;
    window.resize(60, 40);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    ui::ImageView view(&window);
    view.setAutoSize(true);
    view.setTransparent(true);
    view.move(5, 3);
    view.setPicture(pattern(4000, 3000)); // far larger than the window: only its corner shows
    EXPECT_EQ(view.size(), QSize(4000, 3000));

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const core::Bitmap& bitmap = view.picture();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            QRgb expected = qRgb(0, 255, 0);
            if (x >= 5 && y >= 3 && bitmap.pixel(x - 5, y - 3) != core::clWhite)
                expected = ui::toQRgb(bitmap.pixel(x - 5, y - 3));
            ASSERT_EQ(shot.pixel(x, y), expected) << x << "," << y;
        }
}
