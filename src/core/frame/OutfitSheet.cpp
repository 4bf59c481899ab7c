/*
 * Dresses the puppy for one frame by placing each item that has the frame and handing the stack to
 * composeOutfit. The constructor builds one sheet and one set of bitmap names per item, in the
 * order of the items, so one index serves all three lists.
 */
#include "core/frame/OutfitSheet.h"

#include "core/frame/Outfit.h"
#include "core/files/PTools.h"

#include <utility>

namespace zarvel::core {

OutfitSheet::OutfitSheet(std::vector<DressedItem> items, const std::string& puppiesFolder)
    : m_items(std::move(items))
    , m_figure(std::string(), WithBackslash(puppiesFolder))
{
    m_sheets.reserve(m_items.size());
    // The loop reads m_items because the parameter has already been moved from.
    for (const DressedItem& item : m_items) {
        m_sheets.emplace_back(WithBackslash(item.folder), WithBackslash(puppiesFolder));
        const std::vector<std::string> names = bitmapNamesIn(item.folder);
        m_names.emplace_back(names.begin(), names.end());
    }
}

void OutfitSheet::compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                          DressedFrame& done, std::string* reading) const
{
    std::string unused;
    std::string& file = reading ? *reading : unused;
    // Clears what an earlier frame left in a reused result.
    done = DressedFrame();
    // The puppy first, then each item that has the frame, in the outfit's order.
    const PlacedPuppy puppy = m_figure.placedPuppy(fileName, variant, tint, &file);
    // Both lists get their full size at once: the layers point into bitmaps, and growing it would
    // leave those pointers dangling.
    std::vector<Bitmap> bitmaps(m_items.size());
    std::vector<OutfitLayer> layers(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        layers[i].behind = m_items[i].behind;
        // The layer stays in the list with a null item, so later items keep their indexes.
        if (!has(i, fileName)) {
            done.lacking.push_back(i);
            continue;
        }
        ColourwayResult applied;
        bitmaps[i] = m_sheets[i].placedItem(fileName, layers[i].x, layers[i].y, m_items[i].colours, applied, &file);
        layers[i].item = &bitmaps[i];
        for (const auto& pair : applied.nearest)
            done.nearest.emplace_back(i, pair);
    }
    composeOutfit(preview, back, puppy.bitmap, puppy.x, puppy.y, layers);
}

} // namespace zarvel::core
