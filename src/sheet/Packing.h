#pragma once

#include <vector>

namespace zarvel::sheet {

// A rectangle to place: its size, and where it went.
struct PackedRect {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool packed = false;
};

// How the rectangles are placed: by a skyline packer (tallest first) at the lowest place
// of the skyline or where it leaves the least space below it; or into the free rectangle
// whose shorter leftover side is least (largest rectangle first), which fills a page
// better when the sizes differ little.
enum class PackHeuristic { BottomLeft, BestFit, FreeRectangles };

// Places as many of the rectangles as fit into an area `width` x `height`; true when every
// one was placed.
bool packRectangles(std::vector<PackedRect>& rects, int width, int height,
                    PackHeuristic heuristic = PackHeuristic::BottomLeft);

} // namespace zarvel::sheet
