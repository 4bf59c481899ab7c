#pragma once

#include "core/pack/PackFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

// What a command of many items works on: a pack (named, or found from the current folder)
// or item folders, and the figure they are worn on.
struct PackItems {
    std::optional<core::PackFile> pack; // the pack named or found, if any
    bool wholePack = false;             // a pack was named (or found): all its items
    std::vector<std::string> items;     // each ending in '/', in the items' order, no repeats
    std::string figure;                 // holds puppy_f/ and puppy_m/; ends in '/'
};

// Whether `folder` holds a pack file (a regular file).
bool holdsPackFile(const std::string& folder);

// Resolves `paths` as check does: none is the pack of the current folder, one pack folder is
// that pack's items, else the item folders given (a pack found above the first one still
// gives its figure and sections). The figure is `puppies` when given (non-empty), else the
// pack's, else `programFolder`. The pack file's warnings are printed on `errors`. Fails with
// UsageError of `command` when there is nothing to work on, and as core::readPackFile does.
PackItems resolvePackItems(const std::string& command, const std::vector<std::string>& paths,
                           const std::string& puppies, const std::string& programFolder, std::ostream& errors);

} // namespace zarvel::cli
