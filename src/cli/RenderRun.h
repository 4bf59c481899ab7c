#pragma once

// The run of `render`: the sheets composed by the sheet library (sheet/Render.h), their
// pages, JSON, GIFs and engine files written all or none, and the build cache used.

#include "cli/Options.h"
#include "core/files/SafeFile.h"
#include "sheet/Render.h"

#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

using sheet::FrameSink;
using sheet::RenderedSheet;
using sheet::SheetFrame;
using sheet::kTextureLimit;

// The sheet library's messages, a line each, as the program prints them: every line after
// "zarvel-cli: ".
std::string programLines(const std::string& messages);

// Renders and writes every output of the options; returns the exit status (0 or 1). Each
// output goes to a temporary file first; they replace their targets only when all were
// written and every target can be replaced, and a failed run leaves every old output as it
// was (OutputFiles). When a frame fails, nothing is written, unless `keepGoing`: then the
// outputs leave the frame out, standard error names the animations left short, and the
// status is still 1. Fails with UsageError, before any file is read, when an output is one
// of renderInputs, any bitmap or anchor list of the item folder or of either puppy folder,
// an existing file that is not a regular one, or the path of another output. `renameHook`
// is a test seam: the outputs' rename hook (core::StagedFiles).
// What a run did, for a line of --watch.
struct RenderSummary {
    std::size_t items = 0;    // items and colourways rendered
    std::size_t composed = 0; // of them composed afresh (the others from the build cache)
    bool written = false;     // outputs were written (a run with nothing changed writes none)
    std::vector<std::string> inputFolders; // the item folders and the figure's puppy folders
};

int runRender(const RenderOptions& options, std::ostream& errors,
              core::StagedFiles::RenameHook renameHook = {}, RenderSummary* summary = nullptr);


} // namespace zarvel::cli
