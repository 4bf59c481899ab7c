// The colours of a GIF frame that holds more of them than a GIF frame can.
#include "sheet/GifWriter.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

using namespace zarvel;

namespace {

// A 161 x 121 frame with an elliptic sprite of 1,730 colours (smooth gradients, as a
// shaded 24-bit sprite has), white or transparent around it.
QImage manyColoursFrame(bool transparent)
{
    QImage frame(161, 121, QImage::Format_ARGB32);
    for (int y = 0; y < 121; ++y) {
        for (int x = 0; x < 161; ++x) {
            const double dx = (x - 80) / 70.0;
            const double dy = (y - 60) / 55.0;
            const bool sprite = dx * dx + dy * dy <= 1;
            frame.setPixel(x, y, sprite ? qRgb(x / 4 * 3 + 40, y / 2 * 4 + 20, (x + 2 * y) / 40 * 30)
                                        : transparent ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return frame;
}

QImage decodedGif(const std::vector<unsigned char>& gif)
{
    QByteArray bytes(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

int squaredDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Reduced to a GIF frame's colours, the sprite's pixels stay on average within a stored
// figure of their colours per channel (the median cut of a common imaging library reaches
// 6.5 on such a frame; the reduction this replaced reached 12.9), and exactly the empty
// pixels are transparent. Every pixel takes its nearest entry: none of the colours the GIF
// shows is closer to it.
TEST(GifColours, ManyColoursStayCloseAndOnlyEmptyPixelsTurnTransparent)
{
    for (const bool transparent : {false, true}) {
        const QImage frame = manyColoursFrame(transparent);
        std::vector<int> quantised;
        const QImage gif = decodedGif(sheet::encodeGif(1, [&](int) { return frame; }, {250}, transparent, quantised));
        EXPECT_EQ(quantised, std::vector<int>{0});
        ASSERT_EQ(gif.size(), frame.size());
        std::set<QRgb> entries;
        for (int y = 0; y < 121; ++y) {
            for (int x = 0; x < 161; ++x) {
                if (qAlpha(gif.pixel(x, y)) != 0)
                    entries.insert(gif.pixel(x, y));
            }
        }
        EXPECT_GT(entries.size(), 200u);
        std::map<QRgb, int> nearest; // a colour's least distance to an entry, searched through all
        for (int y = 0; y < 121; ++y) {
            for (int x = 0; x < 161; ++x) {
                const QRgb a = frame.pixel(x, y);
                if (qAlpha(a) == 0)
                    continue;
                const auto [at, added] = nearest.try_emplace(a, INT_MAX);
                if (added) {
                    for (const QRgb entry : entries)
                        at->second = std::min(at->second, squaredDistance(a, entry));
                }
                ASSERT_EQ(squaredDistance(a, gif.pixel(x, y)), at->second) << x << "," << y << " transparent " << transparent;
            }
        }
        long long error = 0;
        long long channels = 0;
        for (int y = 0; y < 121; ++y) {
            for (int x = 0; x < 161; ++x) {
                const QRgb a = frame.pixel(x, y);
                const QRgb b = gif.pixel(x, y);
                ASSERT_EQ(qAlpha(b), transparent ? qAlpha(a) : 255) << x << "," << y;
                if (a == qRgb(255, 255, 255) || qAlpha(a) == 0)
                    continue;
                error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                channels += 3;
            }
        }
        EXPECT_LE(double(error) / double(channels), 6.5) << "transparent " << transparent;
    }
}

// Frames of many colours share one palette: a colour in two frames comes out the same in
// both, so it does not flicker as the animation plays.
TEST(GifColours, AColourSharedByFramesStaysOneColour)
{
    const QImage first = manyColoursFrame(false);
    QImage second = first;
    for (int y = 0; y < 121; ++y) { // the left half other colours, the right half as in the first
        for (int x = 0; x < 80; ++x)
            second.setPixel(x, y, qRgb(255 - x, y * 2, 90 + x / 2));
    }
    std::vector<int> quantised;
    const std::vector<unsigned char> gif =
        sheet::encodeGif(2, [&](int k) { return k == 0 ? first : second; }, {100, 100}, false, quantised);
    EXPECT_EQ(quantised, (std::vector<int>{0, 1}));
    QByteArray bytes(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    const QImage shownFirst = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage shownSecond = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shownSecond.size(), first.size());
    for (int y = 0; y < 121; ++y) {
        for (int x = 80; x < 161; ++x)
            ASSERT_EQ(shownFirst.pixel(x, y), shownSecond.pixel(x, y)) << x << "," << y;
    }
}

} // namespace
