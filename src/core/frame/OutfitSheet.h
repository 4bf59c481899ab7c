#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/frame/Colourway.h"
#include "core/frame/FrameSheet.h"
#include "core/frame/Variant.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace zarvel::core {

// An item as an outfit wears it: its folder (ending in '/'), the colours of the colourway
// it is worn in (empty: its own) and whether it is drawn behind the figure.
struct DressedItem {
    std::string folder;
    ColourMap colours;
    bool behind = false;
};

// What composing one frame of an outfit did beyond the picture.
struct DressedFrame {
    std::vector<std::size_t> lacking; // the items (indexes) without a bitmap of the frame
    // Colours an item's colour table could not hold (applyColourway), by item.
    std::vector<std::pair<std::size_t, std::pair<TColor, TColor>>> nearest;
};

// The frames of an outfit on both puppies: each frame the puppy with every item of the
// outfit that has a bitmap of its name, each placed by its own anchors and drawn in the
// outfit's order (composeOutfit). Each anchor list is read once, at its first use; which
// frames an item has is read from its folder when the sheet is made.
class OutfitSheet {
public:
    OutfitSheet(std::vector<DressedItem> items, const std::string& puppiesFolder);

    const std::vector<DressedItem>& items() const { return m_items; }
    // Whether item `index` has a bitmap of the frame.
    bool has(std::size_t index, const std::string& fileName) const { return m_names[index].count(fileName) != 0; }

    // Composes the frame of bitmap `fileName` on `variant`'s puppy, tinted with `tint`, into
    // `preview` (161 x 121, cleared with `back`); an item without the frame is left out and
    // named in `done.lacking`. `reading`, when given, names the file being read at each step,
    // so that after a failure it names the file that failed. Fails (Failure) when the
    // puppy's list or bitmap, or the list or bitmap of an item that has the frame, cannot be
    // read, with the editor's texts.
    void compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                 DressedFrame& done, std::string* reading = nullptr) const;

private:
    std::vector<DressedItem> m_items;
    std::vector<FrameSheet> m_sheets;          // one per item
    std::vector<std::set<std::string>> m_names; // the bitmaps of each item
    FrameSheet m_figure;                        // the puppies' lists
};

} // namespace zarvel::core
