#pragma once

#include "cli/Options.h"

#include <ostream>

namespace zarvel::cli {

// Reads `frames ACTION ITEMFOLDER [OPTION]...`, the arguments after "frames": the action,
// then the table of its options. Fails with UsageError.
void parseFrames(const std::vector<std::string>& args, FramesOptions& options);

// The table of frames for the action in `options` (CommandTable.h): an option of another
// action fails.
CommandTable framesTable(FramesOptions& options);

// Runs a frame operation on the chosen rows of the item folder: plans it, prints the plan's
// problems on `errors` (then nothing is written), its report and one line for each file it
// changes on `out`, and writes every file together unless it is a dry run. Returns the exit
// status: 0 when done (or nothing was to change), 1 when nothing could be written. Fails
// with UsageError when the rows do not exist.
int runFrames(const FramesOptions& options, std::ostream& out, std::ostream& errors);

} // namespace zarvel::cli
