#pragma once

#include <vector>

namespace zarvel::cli {

// A rectangle to place: its size, and where it went.
struct PackedRect {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool packed = false;
};

// Where a skyline packer puts each rectangle: at the lowest place of the skyline, or where
// it leaves the least space below it.
enum class PackHeuristic { BottomLeft, BestFit };

// Places as many of the rectangles as fit into an area `width` x `height` (a skyline
// packer, tallest first); true when every one was placed.
bool packRectangles(std::vector<PackedRect>& rects, int width, int height,
                    PackHeuristic heuristic = PackHeuristic::BottomLeft);

} // namespace zarvel::cli
