#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/frame/FrameSheet.h"
#include "core/frame/OutfitSheet.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zarvel::core {

// How an item folder's frames changed against an earlier state of the same item (another
// folder: a copy, or the files of a commit written out), each frame composed on its puppy
// as the editor and `render` show it, so that a move of its anchors counts as a change as
// much as a painted pixel does.

// One frame that differs: the two compositions and the preview pixels that differ. A frame
// only one side has is composed without the item on the other (its puppy alone); a frame
// one side cannot compose has the failure instead of that side's picture.
struct FrameDifference {
    std::string name;        // the bitmap's file name
    bool inBefore = true;    // the earlier state has the frame
    bool inAfter = true;     // the item has it now
    Bitmap before;           // 161 x 121
    Bitmap after;            // 161 x 121
    std::vector<bool> changed; // per preview pixel, row by row
    std::size_t changedPixels = 0;
    std::string failure;     // why a side could not be composed; empty when both were
};

// The frames of `afterFolder` and `beforeFolder` (the union of their bitmaps, in natural
// order) that differ when composed on `variant`'s puppy of `puppiesFolder` with `back`
// and `tint`. Frames that compose alike are left out.
std::vector<FrameDifference> diffItemFolders(const std::string& beforeFolder, const std::string& afterFolder,
                                             const std::string& puppiesFolder, Variant variant,
                                             TColor back, TColor tint);

// The same with every frame composed on an outfit instead of the bare figure: the items of
// `outfit` as worn, in its order, its item `worn` drawn from `beforeFolder` on one side and
// `afterFolder` on the other, the others from their own folders on both. An item that lacks
// a frame is drawn without it.
std::vector<FrameDifference> diffItemFoldersOnOutfit(const std::string& beforeFolder, const std::string& afterFolder,
                                                     const std::vector<DressedItem>& outfit, std::size_t worn,
                                                     const std::string& puppiesFolder, Variant variant, TColor back,
                                                     TColor tint);

} // namespace zarvel::core
