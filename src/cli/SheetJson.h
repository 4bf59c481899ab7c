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
// - "meta": `imageUrl` (the sheet as a URL relative to the JSON file's), the pixel format
//   the PNG holds, the sheet's size, and frame tags (from, to, direction): one per run of an
//   animation's frames that lie together in sheet order.
// The animation a frame's bitmap belongs to: its name without ".bmp" (in any case) up to
// the last '_' ("walk_left_3.bmp" is of "walk_left").
std::string animationOf(const std::string& fileName);

std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imageUrl);

} // namespace zarvel::cli
