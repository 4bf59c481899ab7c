#pragma once

#include "core/check/Finding.h"
#include "core/pack/PackFile.h"

#include <string>
#include <vector>

namespace zarvel::core {

// The findings of rule `hidden` for an outfit: for every frame of the figure (both
// variants), each item of the outfit more than `share` of whose pixels lie under items
// drawn after it (the figure counting for the items behind it), as composed in the outfit's
// order. `share` is the pack's (PackFile::hiddenShare) unless given. One finding per item and frame, on the item's bitmap, naming the variants, how
// much is covered and by which items. A frame an item lacks is left out for that item;
// a frame that cannot be composed is left to the items' own checks.
std::vector<Finding> checkOutfitCover(const PackFile& pack, const PackOutfit& outfit, const std::string& puppiesFolder);

} // namespace zarvel::core
