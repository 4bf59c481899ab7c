/*
 * Turns a selected pixel and a pen width into a half-open rectangle and fills it in an item. The
 * covering rule stands twice, clipped in penFootprint and unclipped in penRect; both must change
 * together, or lines and outlines would no longer match single pen dots.
 */
#include "core/editing/PenTool.h"

#include <algorithm>
#include <cstdint>

namespace zarvel::core {

PenFootprint penFootprint(const Bitmap& item, int col, int row, int penWidth)
{
    // Clip in wider arithmetic so that a cell near the ends of the int range cannot wrap.
    const std::int64_t h = penWidth > 1 ? penWidth / 2 : 0;
    // Width 4 at column 10 covers columns 8 to 11; width 1 needs extent 1, as h is 0 and the
    // rectangle would be empty.
    const std::int64_t extent = penWidth > 1 ? h : 1;
    const auto clip = [](std::int64_t v, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit));
    };
    return {clip(std::int64_t(col) - h, item.width()), clip(std::int64_t(row) - h, item.height()),
            clip(std::int64_t(col) + extent, item.width()), clip(std::int64_t(row) + extent, item.height())};
}

PixelRect penRect(int col, int row, int penWidth)
{
    const int h = penWidth > 1 ? penWidth / 2 : 0;
    const int extent = penWidth > 1 ? h : 1;
    return {col - h, row - h, col + extent, row + extent};
}

void paintPen(Bitmap& item, int col, int row, int penWidth, TColor color)
{
    if (penWidth == 1) {
        item.setPixel(col, row, color);
        return;
    }
    const PenFootprint pen = penFootprint(item, col, row, penWidth);
    item.fillRect(pen.left, pen.top, pen.right, pen.bottom, color);
}

} // namespace zarvel::core
