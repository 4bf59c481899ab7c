#pragma once

#include "cli/Options.h"

#include <ostream>

namespace zarvel::cli {

// render --watch: renders, then waits for a change of any input (a file of an item folder
// or of the figure's puppy folders, the pack file, a folder added to the pack) through the
// kernel's file notifications, and renders again; one line per build on `out` with what it
// did and how long it took. A change made while a build runs starts another; a failed
// build is told (its messages on `errors`) and the watch goes on. SIGINT or SIGTERM (Ctrl+C)
// ends it with status 0. `builds`, when above 0, ends it after that many (a test seam).
int runRenderWatch(const RenderOptions& options, std::ostream& out, std::ostream& errors, int builds = 0);

} // namespace zarvel::cli
