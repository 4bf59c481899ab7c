#pragma once

// Following a change of the figure: when the puppy's frames move (their pixels shifted in
// the bitmap, or their anchors changed), every item worn on them has to move with them.
// The motion of each frame is found from the figure alone, before against after; items are
// then moved by exactly that motion, frame by frame, and nothing else is touched.

#include "core/operations/FrameOperations.h"
#include "core/operations/FramePlan.h"
#include "core/frame/FrameSheet.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::core {

// How one frame of one variant of the figure moved, in preview pixels (right and down
// positive): the shift of the old figure, as placed in the preview, that matches the new
// one with the least squared difference over both figures' pixels, within +-reach. Still
// and Moved match exactly (or within a few stray pixels: `differing`); ChangedShape is a
// figure whose best shift still leaves more than one pixel in 32 of it different; Missing
// is a frame one of the two figures cannot place (its text in `failure`).
struct FigureMotion {
    enum class Kind { Still, Moved, ChangedShape, Missing };
    Kind kind = Kind::Still;
    int dx = 0;
    int dy = 0;
    std::size_t differing = 0; // pixels still different at the best shift
    std::size_t pixels = 0;    // the figure's own pixels (the larger of the two)
    std::string failure;
};

constexpr int kRefitReach = 16;

// The motion of the frame `fileName` of `variant` between the figure folders (each holds
// puppy_f/ and puppy_m/ and ends in the separator).
FigureMotion figureMotion(const std::string& figureBefore, const std::string& figureAfter,
                          const std::string& fileName, Variant variant, int reach = kRefitReach);

struct RefitRequest {
    std::string figureBefore;             // the figure as it was; ends in the separator
    std::string figureAfter;              // the figure now (the items' puppies folder)
    std::vector<std::string> itemFolders; // each ends in the separator
    // Where the two variants moved differently, the motion of this one is taken; without
    // it such a frame is left alone. (Items share one list for both puppies.)
    std::optional<Variant> reference;
};

struct RefitPlan {
    // Every item folder's list with its moved frames, all or nothing; no list whose
    // frames did not move.
    FramePlan plan;
    // One line per frame of the figure that moved or was left alone: "walk_3: +2,-1" /
    // "walk_3: left alone: ...".
    std::vector<std::string> figureLines;
    std::size_t framesMoved = 0; // item frames whose anchors move
    std::size_t itemsMoved = 0;  // item folders with at least one
    // Each item folder with frames that move, in the request's order, with those frames'
    // file names and their motion ("walk_3.bmp +2,-1"), in row order.
    struct Item {
        std::string folder;
        std::vector<std::string> frames;
    };
    std::vector<Item> items;
};

// Works out the refit of every item: the figure's frames (the after figure's female bitmaps,
// with the male's that the female lacks) are compared before and after on both variants;
// every item frame of a frame that moved gets its anchors moved by that motion (right lowers
// CenterX, down lowers CenterY, as the move keys do). Frames whose figure did not move, and
// those left alone, are not written.
RefitPlan planRefit(const RefitRequest& request, const StepProgress& progress = {});

} // namespace zarvel::core
