#pragma once

#include "cli/Options.h"

#include <ostream>
#include <string>

namespace zarvel::cli {

// The table of refit (CommandTable.h).
CommandTable refitTable(RefitOptions& options);

// Runs a refit: works out how each frame of the figure moved between --figure-before and
// the figure now, prints one line for each frame of the figure that moved or was left alone
// and one for each anchor list it changes, and writes every list together (none when one
// cannot be written; nothing on a dry run). Problems (an item's list or value that cannot be
// read) are printed on `errors` and nothing is written. Returns the exit status: 0 when done
// or nothing had to move, 1 when nothing could be written. Fails with UsageError when
// --figure-before holds neither puppy folder.
int runRefit(const RefitOptions& options, const std::string& programFolder, std::ostream& out, std::ostream& errors);

} // namespace zarvel::cli
