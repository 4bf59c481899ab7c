#pragma once

#include "core/check/ItemFolderCheck.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zarvel::core {

// Checks many item folders (checkItemFolder, each against the puppies in `puppiesFolder`)
// on `jobs` worker threads, and hands each item's result to `done` on the calling thread,
// in the order of `folders` whatever the threads' timing: `done(index, check)`. Workers run
// at most 2 x jobs items ahead of the one handed over last, so that the results held at
// once are bounded by the items in flight, not by the count of items. A failure of a check
// (out of memory) is rethrown here once the workers stopped. `jobs` below 1 counts as 1.
void checkItemFolders(const std::vector<std::string>& folders, const std::string& puppiesFolder, int jobs,
                      const std::function<void(std::size_t, ItemFolderCheck&&)>& done);

// Whether an item belongs to part `part` (1-based) of `parts` stable parts: by a hash of its
// name (its path relative to the pack), so that adding or removing items moves no other.
bool inShard(const std::string& name, int part, int parts);

} // namespace zarvel::core
