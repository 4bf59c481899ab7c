#pragma once

#include "cli/Options.h"

#include <ostream>

namespace zarvel::cli {

// The items a render composes, with what a pack gives them. A pack named alone (or, with no
// item folder, the pack of the current folder) gives its items, in the pack's order, each
// named by its path in the pack; item folders given keep their order and their folders'
// names. The pack named or found above the first item gives its figure (unless --puppies
// was given) and each item's colourways. --shard K/N keeps the Kth of N stable parts of
// the items. The pack file's warnings are printed on `errors`; fails with UsageError when
// there is nothing to render, and as core::readPackFile does.
RenderOptions withPackItems(const RenderOptions& options, std::ostream& errors);

} // namespace zarvel::cli
