#pragma once

#include "cli/Options.h"
#include "cli/Render.h"

#include <string>
#include <vector>

namespace zarvel::cli {

// Where a sheet stands among the pages of one atlas.
struct SheetPage {
    int firstIndex = 0;               // the key of its first frame with FrameNames::Index
    std::vector<std::string> related; // the other pages' JSON files, relative to this one's folder
};

// The sprite-sheet JSON "hash" layout of a rendered sheet, as engines load it:
// - "frames": every composed frame's rectangle, keyed "VARIANT/NAME" (NAME the file name
//   without ".bmp"), or "0", "1", ... in sheet order with FrameNames::Index; two files
//   whose keys would print alike are keyed by their whole file names instead;
// - "animations": for every variant and animation ("f/walk": the frame name up to its last
//   '_'), its frame keys in row order;
// - "meta": `imageUrl` (the sheet as a URL relative to the JSON file's), the pixel format
//   the PNG holds, the sheet's size, the other pages' JSON files (`related_multi_packs`) when
//   there are several, and frame tags (from, to, direction): one per run of an animation's
//   frames that lie together in sheet order.
std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imageUrl,
                      const SheetPage& page = {});

// The file name without its ".bmp", in any case.
std::string frameName(const std::string& file);

// The animation a frame's bitmap belongs to: its name without ".bmp" (in any case) up to
// the last '_' ("walk_left_3.bmp" is of "walk_left").
std::string animationOf(const std::string& fileName);

// The full name of a frame's animation in the JSON: "f/walk", or "hat/f/walk" with a prefix.
std::string animationKey(const SheetFrame& frame, const RenderOptions& options);

// How long each frame of an animation ("walk") shows, in milliseconds.
int delayOf(const RenderOptions& options, const std::string& animation);

} // namespace zarvel::cli
