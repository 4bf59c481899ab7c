#pragma once

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/frame/Colourway.h"
#include "core/frame/Frame.h"
#include "core/check/FrameCheck.h"
#include "core/frame/Variant.h"

#include <optional>
#include <string>

namespace zarvel::core {

// The frames of one item folder on both puppies, composed by the rules of one frame
// (Frame.h). Each of the three anchor lists is read once, at its first use, and read again
// only after reloadList(). Failures carry the editor's texts, in the editor's order.
class FrameSheet {
public:
    FrameSheet(std::string itemFolder, std::string puppiesFolder);

    const std::string& itemFolder() const { return m_itemFolder; }
    const std::string& puppyFolder(Variant variant) const { return m_puppyFolders[index(variant)]; }

    // The item list (no variant) or a puppy list is read again at its next use.
    void reloadItemList() { m_itemList.reset(); }
    void reloadPuppyList(Variant variant) { m_puppyLists[index(variant)].reset(); }

    // Composes the frame of bitmap `fileName` on a puppy into `preview` (161 x 121), as the
    // item switch would show it with `back` and `tint`. `reading`, when given, names the
    // file being read at each step (the item's anchor list, the puppy's, then the bitmaps:
    // readFrame), so that after a failure it names the file that failed. `layer` draws the
    // item or the puppy alone, each where it is in the whole frame (composeLayer).
    void compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                 std::string* reading = nullptr, Layer layer = Layer::Both) const;

    // The same, the item drawn in a colourway: `colours` applied to its bitmap as read
    // (applyColourway), what that did in `applied`.
    void compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                 const ColourMap& colours, ColourwayResult& applied, std::string* reading = nullptr,
                 Layer layer = Layer::Both) const;

    // compose with `item` in place of the frame's item bitmap, placed by the frame's anchors:
    // the frame as it would look with that bitmap written (a preview of an operation).
    void composeWithItem(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                         const Bitmap& item) const;

    // The frame of bitmap `fileName` on a puppy read and placed as compose reads it, the item
    // by this folder's anchors and the puppy by its own (untinted); `reading` as for compose.
    PlacedFrame frame(const std::string& fileName, Variant variant, std::string* reading = nullptr) const;

    // The item's bitmap of a frame, read and placed as compose places it (readPlacedItem:
    // pure black already white), its left and top in the preview in `x` and `y`, `colours`
    // applied (what that did in `applied`). `reading` names the file being read (the item's
    // anchor list, then its bitmap). Fails as compose does for those files.
    Bitmap placedItem(const std::string& fileName, int& x, int& y, const ColourMap& colours, ColourwayResult& applied,
                      std::string* reading = nullptr) const;

    // The puppy of a frame, read, placed (readPlacedPuppy) and tinted: what an item held in
    // memory is composed over. `reading`, when given, names the file being read (the puppy's
    // anchor list, then its bitmap).
    PlacedPuppy placedPuppy(const std::string& fileName, Variant variant, TColor tint,
                            std::string* reading = nullptr) const;

private:
    static int index(Variant variant) { return variant == Variant::Female ? 0 : 1; }
    const AnchorList& itemList() const;
    const AnchorList& puppyList(Variant variant) const;

    std::string m_itemFolder;
    std::string m_puppyFolders[kVariants];
    mutable std::optional<AnchorListOnce> m_itemList;
    mutable std::optional<AnchorListOnce> m_puppyLists[kVariants];
};

} // namespace zarvel::core
