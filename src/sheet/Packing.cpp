/*
 * Places rectangles in an area of fixed size and writes the positions back into the caller's list,
 * whose order stays as it was. FreeRectangles is handled here, by a list of free areas that
 * takeOut cuts down after each placement; the other heuristics go to stb_rect_pack. Either way a
 * rectangle that finds no room has `packed` false, and its x and y are then not a position to use.
 */
#include "sheet/Packing.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <climits>
#include <numeric>

namespace zarvel::sheet {

namespace {

// The right and bottom edges are exclusive: {0, 0, 4, 4} and {4, 0, 4, 4} touch but do not
// overlap. Equal areas contain each other.
struct Area {
    int x, y, w, h;
    bool contains(const Area& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
    bool overlaps(const Area& o) const { return o.x < x + w && x < o.x + o.w && o.y < y + h && y < o.y + o.h; }
};

// The free rectangles left when `used` is taken out of each that it overlaps, the ones
// inside another dropped.
void takeOut(std::vector<Area>& free, const Area& used)
{
    std::vector<Area> next;
    for (const Area& f : free) {
        if (!f.overlaps(used)) {
            next.push_back(f);
            continue;
        }
        // Each strip keeps the full height or width of `f`, so the strips may overlap. Taking {0,
        // 0, 30, 20} out of {0, 0, 100, 50} leaves {30, 0, 70, 50} and {0, 20, 100, 30}.
        if (used.x > f.x)
            next.push_back({f.x, f.y, used.x - f.x, f.h});
        if (used.x + used.w < f.x + f.w)
            next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
        if (used.y > f.y)
            next.push_back({f.x, f.y, f.w, used.y - f.y});
        if (used.y + used.h < f.y + f.h)
            next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
    }
    free.clear();
    for (std::size_t i = 0; i < next.size(); ++i) {
        bool inside = false;
        // Of two equal areas only the earlier stays. Without the `k < i` test each would drop the
        // other and their space would be lost.
        for (std::size_t k = 0; k < next.size() && !inside; ++k)
            inside = k != i && next[k].contains(next[i]) && (!next[i].contains(next[k]) || k < i);
        if (!inside)
            free.push_back(next[i]);
    }
}

bool packFreeRectangles(std::vector<PackedRect>& rects, int width, int height)
{
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The product is taken in 64 bits, as 50000 x 50000 is already too large for a 32-bit int.
        return 1LL * rects[a].width * rects[a].height > 1LL * rects[b].width * rects[b].height;
    });
    std::vector<Area> free{{0, 0, width, height}};
    bool all = true;
    for (std::size_t i : order) {
        PackedRect& rect = rects[i];
        // Cleared first because the flag also tells, after the search, whether a place was found;
        // an old true would take a stale position out of the free areas.
        rect.packed = false;
        int bestShort = INT_MAX;
        int bestLong = INT_MAX;
        for (const Area& f : free) {
            if (f.w < rect.width || f.h < rect.height)
                continue;
            const int dw = f.w - rect.width;
            const int dh = f.h - rect.height;
            const int shorter = std::min(dw, dh);
            const int longer = std::max(dw, dh);
            // A 30 x 20 rectangle leaves 40 and 30 in a 70 x 50 area but 70 and 10 in a 100 x 30
            // one, so the second wins with 10. Equal shorter sides are settled by the longer one,
            // then by the earlier area.
            if (shorter < bestShort || (shorter == bestShort && longer < bestLong)) {
                bestShort = shorter;
                bestLong = longer;
                rect.x = f.x;
                rect.y = f.y;
                rect.packed = true;
            }
        }
        if (!rect.packed) {
            // The search goes on, since a later rectangle may still fit.
            all = false;
            continue;
        }
        takeOut(free, {rect.x, rect.y, rect.width, rect.height});
    }
    return all;
}

} // namespace

bool packRectangles(std::vector<PackedRect>& rects, int width, int height, PackHeuristic heuristic)
{
    if (rects.empty())
        return true;
    if (heuristic == PackHeuristic::FreeRectangles)
        return packFreeRectangles(rects, width, height);
    std::vector<stbrp_rect> boxes(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        boxes[i].id = int(i);
        boxes[i].w = rects[i].width;
        boxes[i].h = rects[i].height;
    }
    // With at least as many nodes as the width, stb_rect_pack need not round widths up to coarser
    // steps.
    std::vector<stbrp_node> nodes(std::size_t(width) + 1);
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), int(nodes.size()));
    stbrp_setup_heuristic(&context, heuristic == PackHeuristic::BestFit ? STBRP_HEURISTIC_Skyline_BF_sortHeight
                                                                       : STBRP_HEURISTIC_Skyline_BL_sortHeight);
    const bool all = stbrp_pack_rects(&context, boxes.data(), int(boxes.size())) == 1;
    for (const stbrp_rect& box : boxes) {
        // The id set above leads each box back to its rectangle, whatever order the packer leaves
        // the boxes in.
        PackedRect& rect = rects[std::size_t(box.id)];
        rect.packed = box.was_packed != 0;
        rect.x = box.x;
        rect.y = box.y;
    }
    return all;
}

} // namespace zarvel::sheet
