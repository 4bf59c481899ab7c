/*
 * Stacks the items of an outfit and the puppy into one preview bitmap, and counts for each item
 * how much of what it paints is hidden by what is drawn later. Both jobs take their sequence from
 * outfitDrawOrder, so the counts describe the same stacking as the picture. In that sequence -1
 * stands for the puppy and other numbers index the layers. A layer without an item is skipped in
 * both jobs but keeps its index.
 */
#include "core/frame/Outfit.h"

#include "core/frame/Composition.h"

#include <algorithm>
#include <vector>

namespace zarvel::core {

std::vector<int> outfitDrawOrder(const std::vector<OutfitLayer>& layers)
{
    // Layers with behind = false, true, false give 1, -1, 0, 2.
    std::vector<int> order;
    order.reserve(layers.size() + 1);
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].behind)
            order.push_back(int(i));
    order.push_back(-1);
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (!layers[i].behind)
            order.push_back(int(i));
    return order;
}

void composeOutfit(Bitmap& preview, TColor back, const Bitmap& puppy, int puppyX, int puppyY,
                   const std::vector<OutfitLayer>& layers)
{
    // A bitmap that already has the preview's size is cleared and reused; one of another size is
    // replaced, so callers may pass any bitmap.
    if (preview.width() != kPreviewWidth || preview.height() != kPreviewHeight)
        preview = Bitmap(kPreviewWidth, kPreviewHeight, back);
    else
        preview.fillRect(0, 0, kPreviewWidth, kPreviewHeight, back);
    for (int index : outfitDrawOrder(layers)) {
        // The puppy's -1 must be caught before the index is used, since converted to size_t it
        // would be far outside the layers.
        if (index < 0)
            preview.drawTransparent(puppy, puppyX, puppyY);
        else if (layers[std::size_t(index)].item)
            preview.drawTransparent(*layers[std::size_t(index)].item, layers[std::size_t(index)].x,
                                    layers[std::size_t(index)].y);
    }
}

namespace {

// Marks the preview pixels a bitmap at (left, top) paints: its non-white pixels inside.
void markPainted(std::vector<bool>& mask, const Bitmap& bitmap, int left, int top)
{
    std::vector<TColor> row(std::size_t(std::max(bitmap.width(), 0)));
    for (int y = 0; y < bitmap.height(); ++y) {
        const int py = top + y;
        if (py < 0 || py >= kPreviewHeight)
            continue;
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            const int px = left + x;
            if (px < 0 || px >= kPreviewWidth || row[std::size_t(x)] == clWhite)
                continue;
            mask[std::size_t(py) * kPreviewWidth + std::size_t(px)] = true;
        }
    }
}

} // namespace

std::vector<LayerCover> outfitCover(const Bitmap& puppy, int puppyX, int puppyY,
                                    const std::vector<OutfitLayer>& layers)
{
    const std::vector<int> order = outfitDrawOrder(layers);
    const std::size_t cells = std::size_t(kPreviewWidth) * kPreviewHeight;
    // One mask for each place in the drawing order, the puppy's included, so a higher k means
    // drawn later.
    std::vector<std::vector<bool>> painted(order.size(), std::vector<bool>(cells, false));
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int index = order[k];
        if (index < 0)
            markPainted(painted[k], puppy, puppyX, puppyY);
        else if (const OutfitLayer& layer = layers[std::size_t(index)]; layer.item)
            markPainted(painted[k], *layer.item, layer.x, layer.y);
    }
    std::vector<LayerCover> covers(layers.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int index = order[k];
        if (index < 0)
            continue;
        // The masks go by drawing place but the results by layer index, hence the step through
        // order.
        LayerCover& cover = covers[std::size_t(index)];
        std::vector<bool> by(order.size(), false);
        for (std::size_t cell = 0; cell < cells; ++cell) {
            if (!painted[k][cell])
                continue;
            ++cover.pixels;
            bool hidden = false;
            // The search goes on after the first cover: a pixel under both the puppy and a coat
            // adds one to covered, yet marks both as covering.
            for (std::size_t above = k + 1; above < order.size(); ++above)
                if (painted[above][cell]) {
                    hidden = true;
                    by[above] = true;
                }
            if (hidden)
                ++cover.covered;
        }
        // Reading the flags in drawing order lists each covering layer once, however many pixels
        // it hides.
        for (std::size_t above = k + 1; above < order.size(); ++above)
            if (by[above])
                cover.coveredBy.push_back(order[above]);
    }
    return covers;
}

} // namespace zarvel::core
