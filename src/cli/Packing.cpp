/*
 * Packs rectangles with stb_rect_pack by copying the sizes into its boxes and the places back.
 * Rectangles that do not fit stay in the list, so x and y mean something only where packed is
 * true.
 */
#include "cli/Packing.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

namespace zarvel::cli {

bool packRectangles(std::vector<PackedRect>& rects, int width, int height, PackHeuristic heuristic)
{
    if (rects.empty())
        return true;
    std::vector<stbrp_rect> boxes(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The index travels with the box, so the copy back does not depend on the boxes' order.
        boxes[i].id = int(i);
        boxes[i].w = rects[i].width;
        boxes[i].h = rects[i].height;
    }
    // With at least as many nodes as the width, stb does not round widths up: for 100 it computes
    // (100 + 101 - 1) / 101 = 1.
    std::vector<stbrp_node> nodes(std::size_t(width) + 1);
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), int(nodes.size()));
    // Must follow the init, which sets the default heuristic.
    stbrp_setup_heuristic(&context, heuristic == PackHeuristic::BestFit ? STBRP_HEURISTIC_Skyline_BF_sortHeight
                                                                       : STBRP_HEURISTIC_Skyline_BL_sortHeight);
    const bool all = stbrp_pack_rects(&context, boxes.data(), int(boxes.size())) == 1;
    for (const stbrp_rect& box : boxes) {
        PackedRect& rect = rects[std::size_t(box.id)];
        rect.packed = box.was_packed != 0;
        rect.x = box.x;
        rect.y = box.y;
    }
    return all;
}

} // namespace zarvel::cli
