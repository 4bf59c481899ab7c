#pragma once

#include "cli/Options.h"

#include <functional>
#include <ostream>

namespace zarvel::cli {

class ArgumentReader;

// Reads `frames ACTION ITEMFOLDER [OPTION]...`. Fails with UsageError.
void parseFrames(ArgumentReader& reader, FramesOptions& options);

// Runs a frame operation on the chosen rows of the item folder: plans it, prints the plan's
// problems on `errors` (then nothing is written), its report and one line for each file it
// changes on `out`, and writes every file together unless it is a dry run. Returns the exit
// status: 0 when done (or nothing was to change), 1 when nothing could be written (also
// when another program changed one of the files after the plan read it: the file is
// named). Fails with UsageError when the rows do not exist. `staged` is a test seam: it runs
// once every file is staged, just before they are compared with what the plan read.
int runFrames(const FramesOptions& options, std::ostream& out, std::ostream& errors,
              const std::function<void()>& staged = {});

} // namespace zarvel::cli
