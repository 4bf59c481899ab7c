#pragma once

#include "sheet/Render.h"
#include "sheet/SheetLayout.h"

#include <string>
#include <vector>

namespace zarvel::sheet {

// The names of an atlas's frames and animations, the same on every page.
struct AtlasNames {
    struct Frame {
        int page = 0;
        const SheetFrame* frame = nullptr;
        std::string key; // its key in the frames of its page's JSON
    };
    struct Animation {
        std::string name;        // "f/walk", "hat/f/walk"; distinct from every other
        std::vector<int> frames; // indices into `frames`, in row order, over every page
    };
    std::vector<Frame> frames; // every composed frame, page by page, each page's in its order
    std::vector<Animation> animations;
};

// The names of the composed frames of `pages`: each keyed "VARIANT/NAME" (NAME the file
// name without ".bmp", after the frame's prefix), or with FrameNames::Index its number in
// page order after the prefix ("0", "hat/0"); two files whose keys would print alike are
// keyed by their whole file names instead. Animations for every item, variant and animation
// ("f/walk": the frame name up to its last '_').
AtlasNames atlasNames(const std::vector<RenderedSheet>& pages, const SheetLayout& options);

// The sprite-sheet JSON "hash" layout of page `page`, as engines load it:
// - "frames": every composed frame of the page: its rectangle, where it lies in its
//   161 x 121 cell (times the scale), its duration and its `pivot`: the puppy's anchor point
//   (the middle of its bottom edge) in the cell, as a fraction of the cell's width and
//   height (engines that read a pivot take it so, as an origin: the pixel is the fraction
//   times sourceSize);
// - "animations": every animation with a frame on the page, each with all its frame keys
//   in row order, also those on other pages (found through meta.related_multi_packs);
// - "meta": `imageUrl` (the sheet as a URL relative to the JSON file's), the pixel format
//   the PNG holds (with alpha: straight, not premultiplied), the sheet's size, the program
//   writing it (`app`, the layout's) and the project's version, the other
//   pages' JSON files (`related`) when there are several, and frame tags (from, to,
//   direction): one per run of an animation's frames that lie together in the page's order,
//   counted over the pages.
std::string sheetJson(const std::vector<RenderedSheet>& pages, int page, const AtlasNames& names,
                      const SheetLayout& options, const std::string& imageUrl,
                      const std::vector<std::string>& related = {});

// The file name without its ".bmp", in any case.
std::string frameName(const std::string& file);

// The animation a frame's bitmap belongs to: its name without ".bmp" (in any case) up to
// the last '_' ("walk_left_3.bmp" is of "walk_left").
std::string animationOf(const std::string& fileName);

// The full name of a frame's animation in the JSON: "f/walk", or "hat/f/walk" with a prefix.
std::string animationKey(const SheetFrame& frame, const SheetLayout& options);

// How long each frame of an animation ("walk") shows, in milliseconds.
int delayOf(const SheetLayout& options, const std::string& animation);

} // namespace zarvel::sheet
