// The image view paints the bitmap it owns at actual size, white left out when transparent,
// converting only the part it paints.

#include "core/bmp/Bitmap.h"
#include "ui/controls/ColorConvert.h"
#include "ui/controls/ImageView.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <vector>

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

// A window of the size whose background is green, to tell it from any picture.
void paintGreen(QWidget& window, int width, int height)
{
    window.resize(width, height);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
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

// Every storage converts to the colours its pixels read as: 24 bits and 32 bits in the
// standard layout go straight from their bytes, the others through the colour values; a
// 32-bit bitmap with other masks, or a stored alpha, must not take the straight way wrongly.
TEST(ImageView, ConversionGivesEachPixelsColourInEveryStorage)
{
    std::vector<core::PixelFormat> formats(6);
    formats[0].bitsPerPixel = 8;
    formats[0].palette = {core::clWhite, core::clRed, 0x336699, 0x0A0B0C};
    formats[1].bitsPerPixel = 16;
    formats[1].redMask = 0x7C00;
    formats[1].greenMask = 0x03E0;
    formats[1].blueMask = 0x001F;
    formats[2].bitsPerPixel = 24;
    formats[3].bitsPerPixel = 32;
    formats[4].bitsPerPixel = 32;
    formats[4].bitFields = true;
    formats[4].redMask = 0x000000FF;
    formats[4].greenMask = 0x0000FF00;
    formats[4].blueMask = 0x00FF0000;
    formats[5].bitsPerPixel = 32;
    formats[5].bitFields = true;
    formats[5].alphaMask = 0xFF000000;
    for (const core::PixelFormat& format : formats) {
        core::Bitmap bitmap(7, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                bitmap.setPixel(x, y, core::TColor(0x0A0B0C + 0x112233 * (x + 7 * y)) & 0xFFFFFF);
        if (format.alphaMask != 0)
            bitmap.bits()[3] = 0x40; // a stored alpha shows nowhere
        const QImage whole = ui::toQImage(bitmap);
        const QImage part = ui::toQImage(bitmap, QRect(2, 1, 4, 3));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                SCOPED_TRACE(testing::Message() << format.bitsPerPixel << " bits at " << x << "," << y);
                const QRgb expected = ui::toQRgb(bitmap.pixel(x, y));
                EXPECT_EQ(whole.pixel(x, y), expected);
                if (x >= 2 && x < 6 && y >= 1 && y < 4) {
                    EXPECT_EQ(part.pixel(x - 2, y - 1), expected);
                }
            }
    }
}

TEST(ImageView, PaintsTheBitmapAtActualSizeWithWhiteTransparent)
{
    QWidget window;
    paintGreen(window, 60, 40);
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

// An opaque picture smaller than its view leaves the rest to the parent's background; one
// that covers the view shows alone, and only then does the view tell Qt that it paints
// every pixel itself (else the screen would keep stale pixels where it does not reach).
TEST(ImageView, ShowsTheBackgroundWhereAnOpaquePictureDoesNotReach)
{
    QWidget window;
    paintGreen(window, 30, 30);
    ui::ImageView view(&window);
    view.setGeometry(0, 0, 20, 20);
    view.setPicture(core::Bitmap(10, 10, core::clRed));
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(15, 5), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(5, 15), qRgb(0, 255, 0));
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));

    view.setPicture(core::Bitmap(20, 20, core::clBlue));
    shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    view.setTransparent(true); // white would show the background
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    view.setTransparent(false);
    view.resize(25, 25); // grows past its picture
    shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(22, 22), qRgb(0, 255, 0));
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));
}

// The conversions done in the calling thread give what Qt's own give: drawing a part of an
// image of any format (scaled by whole pixels, with alpha over a background), and any
// format as ARGB32.
TEST(ImageView, OwnConversionsMatchQts)
{
    QImage indexed(7, 5, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgba(200, 100, 50, 128), qRgba(0, 0, 0, 0), qRgb(250, 250, 250)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.setPixel(x, y, uint((x + 2 * y) % 4));
    const QImage opaque = QImage(indexed).convertToFormat(QImage::Format_RGB888);
    const QImage alpha = indexed.convertToFormat(QImage::Format_ARGB32);
    for (const QImage& image : {indexed, opaque, alpha, alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                opaque.convertToFormat(QImage::Format_RGB32)}) {
        SCOPED_TRACE(int(image.format()));
        const QRect source(2, 1, 4, 3);
        const QRect target(3, 2, 12, 9); // 3x
        QImage ours(20, 14, QImage::Format_RGB32);
        QImage qts(20, 14, QImage::Format_RGB32);
        ours.fill(qRgb(0, 255, 0));
        qts.fill(qRgb(0, 255, 0));
        {
            QPainter painter(&ours);
            ASSERT_TRUE(ui::drawImagePart(painter, target, image, source));
        }
        {
            QPainter painter(&qts);
            painter.drawImage(target, image, source);
        }
        EXPECT_TRUE(ours == qts);
        EXPECT_TRUE(ui::toArgb32(image) == image.convertToFormat(QImage::Format_ARGB32));
    }
}
