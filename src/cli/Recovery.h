#pragma once

#include "cli/Options.h"

#include <ostream>

namespace zarvel::cli {

// Before a command starts, puts right every write of several files that was interrupted in
// the folders it works on (its item folders, export's OUTDIR, new's folder), as the
// staging of files does (core/StagingJournal.h), and tells each on `errors`:
// "zarvel-cli: An interrupted write of N files in FOLDER was undone".
void recoverCommandFolders(const Invocation& invocation, std::ostream& errors);

// Tells what a staging put right in the folders it wrote into (core::StagedFiles::recovered).
void tellRecovered(const std::vector<std::string>& recovered, std::ostream& errors);

} // namespace zarvel::cli
