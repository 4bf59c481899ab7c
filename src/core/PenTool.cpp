#include "core/PenTool.h"

#include <algorithm>
#include <cstdint>

namespace zarvel::core {

void paintPen(Bitmap& item, int col, int row, int penWidth, TColor color)
{
    if (penWidth == 1) {
        item.setPixel(col, row, color);
        return;
    }
    // Clip in wider arithmetic so that a cell near the ends of the int range cannot wrap.
    const std::int64_t h = penWidth / 2;
    const auto clip = [](std::int64_t v, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit));
    };
    item.fillRect(clip(col - h, item.width()), clip(row - h, item.height()),
                  clip(col + h, item.width()), clip(row + h, item.height()), color);
}

} // namespace zarvel::core
