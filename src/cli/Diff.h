#pragma once

#include "core/frame/FrameSheet.h"

#include <ostream>
#include <string>

namespace zarvel::cli {

struct DiffOptions {
    std::string itemFolder;
    std::string against;       // another item folder, or a git commit of the item's repository
    std::string puppiesFolder; // ends in '/'
    core::Variant variant = core::Variant::Female;
    std::string png;           // the picture of the changed frames; none when empty
    int scale = 2;
    std::string outfit;        // compose on this outfit of the item's pack; empty: the bare figure
};

// Compares the item's frames, composed on the figure, with those of `against` (a folder
// when one of that name exists, else a git commit whose files of the item folder are
// written to a temporary folder first). Prints a line per changed frame with its pixel
// count, then a summary; with `png`, writes one picture: a row per changed frame, the
// frame before, after, and after with the changed pixels marked. Returns 1 when anything
// changed, 0 when nothing did. With `outfit`, every frame is composed on that outfit of
// the pack found above the item folder (core::findPackFolder), the item in its place in it;
// fails with UsageError when there is no such pack or outfit, or the item is not worn in it.
int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& errors);

} // namespace zarvel::cli
