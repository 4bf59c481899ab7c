#pragma once

#include "core/Finding.h"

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
// the editor's item switch: first what is wrong with the three lists (listFindings), then
// each frame (checkFrame, both variants), then what concerns the folder as a whole:
// duplicate keys of its frames, puppy frames of one variant only. Never fails.
ItemFolderCheck checkItemFolder(const std::string& itemFolder, const std::string& puppiesFolder);

} // namespace zarvel::core
