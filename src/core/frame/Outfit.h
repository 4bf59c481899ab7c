#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zarvel::core {

// Several items worn together on the figure. The items named behind are drawn first (in
// the outfit's order), then the puppy, then the others in the outfit's order, each with its
// white left out: a cape behind the figure, a coat over it, a scarf over the coat.

// One item of an outfit in one frame: its bitmap (pure black already white, as read) and
// its left and top in the preview.
struct OutfitLayer {
    const Bitmap* item = nullptr; // null: the item lacks this frame and is left out
    int x = 0;
    int y = 0;
    bool behind = false;
};

// The order the layers are drawn in: the indexes of the behind layers, in their order, then
// -1 for the puppy, then the indexes of the others in their order.
std::vector<int> outfitDrawOrder(const std::vector<OutfitLayer>& layers);

// Composes one frame of an outfit: the preview becomes a 161 x 121 bitmap cleared with
// `back`, then every layer and the (already tinted) puppy are drawn in outfitDrawOrder.
void composeOutfit(Bitmap& preview, TColor back, const Bitmap& puppy, int puppyX, int puppyY,
                   const std::vector<OutfitLayer>& layers);

// How much of a layer is hidden in a frame: its non-white pixels inside the preview, and
// how many of them are under a non-white pixel of a layer drawn after it (the puppy
// counts for the behind layers).
struct LayerCover {
    std::size_t pixels = 0;
    std::size_t covered = 0;
    // The layers (indexes) that cover at least one of its pixels; -1 for the puppy.
    std::vector<int> coveredBy;
    double fraction() const { return pixels == 0 ? 0.0 : double(covered) / double(pixels); }
};

// The cover of every layer (by index; a left-out layer has no pixels).
std::vector<LayerCover> outfitCover(const Bitmap& puppy, int puppyX, int puppyY,
                                    const std::vector<OutfitLayer>& layers);

} // namespace zarvel::core
