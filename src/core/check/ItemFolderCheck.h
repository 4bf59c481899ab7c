#pragma once

#include "core/check/Finding.h"

#include <string>
#include <vector>

namespace zarvel::core {

// The findings of a whole item folder and how many frames (item bitmaps) it has.
struct ItemFolderCheck {
    int frames = 0;
    std::vector<Finding> findings;
};

// Checks every bitmap of an item folder, in the editor's row order, against the item's
// anchor list and both puppy variants in `puppiesFolder` (ending in '/'), by the rules of
// the editor's item switch. In this order:
// - what is wrong with the three lists (FrameCheckLists::listFindings);
// - "*.bmp" entries that are no regular files (dangling or looping links, FIFOs, folders:
//   the editor does not list them); journals and temporary files the staging of files left
//   (StagingJournal.h: of a write still going, killed or not put right); bitmaps whose
//   names give one key;
// - each frame (checkFrame, both variants); frames unlike the others of their format;
//   from each animation's fit (fitAnimations), placement jumps (placementJumps) and frames
//   where the puppies disagree (variantsDisagree);
// - per list (item, puppy_f, puppy_m), in line order: later blocks of a frame's key, and
//   block keys without a bitmap (in the item list, a key a puppy frame has names the item
//   bitmap that is missing, so the editor does not list the frame);
// - puppy frames of one variant only; then one warning counting the puppy frames that
//   have no item frame, followed by a note naming each (Severity::Note).
// Never fails.
ItemFolderCheck checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder);

} // namespace zarvel::core
