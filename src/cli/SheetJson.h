#pragma once

#include "cli/Options.h"
#include "cli/Render.h"

#include <string>

namespace zarvel::cli {

// The sprite-sheet JSON "hash" layout of a rendered sheet, as engines load it:
// - "frames": every composed frame's rectangle, keyed "VARIANT/NAME" (NAME the file name
//   without ".bmp"), or "0", "1", ... in sheet order with FrameNames::Index; two files
//   whose keys would print alike are keyed by their whole file names instead;
// - "animations": for every variant and animation ("f/walk": the frame name up to its last
//   '_'), its frame keys in row order;
// - "meta": `imagePath` (the sheet relative to the JSON file's folder), the pixel format
//   the PNG holds, the sheet's size, and one frame tag (from, to, direction) per animation.
std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imagePath);

} // namespace zarvel::cli
