#pragma once

// Operations on many frames of an item folder at once: move the items, copy one frame's item
// into others in its place against the puppy, replace a colour, fit the items to where the
// puppy under them moved. Each reads what it needs and returns a FramePlan (FramePlan.h):
// the files it would change with their old and new bytes, a report, and the problems that
// stop it. Nothing is written until the plan is committed, and then every file together.
//
// Shared rules:
// - Rows are frame file names (bytes) of the item folder, in the item list's row order.
// - A bitmap is written as Save writes an edited item: in its own format (bit depth, colour
//   table, compression, headers), with the editor's load rule applied (pure black pixels,
//   which the editor shows as empty, become white). A file whose bytes would not change is
//   not written.
// - Anchor values are written into the item folder's liste.txt once for all frames, byte for
//   byte as Save writes one frame's (AnchorListWrite.h); a frame without a block gets one, a
//   missing list is created. The puppies' files are never written: an item folder that is a
//   puppy folder fails with "<folder> is a puppy folder; its files are never written".
// - Every frame that cannot be done is a problem line "NAME: text" (the editor's failure
//   texts where a file fails to read); a plan with problems writes nothing.

#include "core/bmp/Color.h"
#include "core/check/FrameCheck.h"
#include "core/frame/Composition.h"
#include "core/operations/FramePlan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::core {

struct FrameSelection {
    std::string itemFolder;     // ends in the separator
    std::string puppiesFolder;  // holds puppy_f/ and puppy_m/; ends in the separator
    std::vector<std::string> rows;
};

// Moves the items of the frames by (right, down) preview pixels, as the move keys do for one
// frame: one pixel to the right lowers CenterX by 1, one pixel down lowers CenterY by 1. A
// value that would leave the 32-bit range is a problem ("Integer overflow").
FramePlan planMove(const FrameSelection& frames, int right, int down, const StepProgress& progress = {});

struct CopyRequest {
    std::string source;                 // the frame whose item is copied; not changed itself
    Variant reference = Variant::Female; // whose puppy the item keeps its place against
    // A target whose storage cannot hold every colour of the source exactly takes the
    // source's format (its file as the editor would save it) instead of being a problem.
    bool convert = false;
};

// What a copy could not do without converting: the targets named, in row order.
struct CopyPlan {
    FramePlan plan;
    std::vector<std::string> needConversion;
};

// Copies the source frame's item pixels (as the editor holds them: black turned white) into
// every other frame of the rows. Each target takes the source's size and keeps its own
// format; its anchors are set so that its left and top edges stand as far from its own
// frame's puppy's (the reference variant's) as the source item's stand from the source
// frame's puppy, by the composition's placement rules. A target whose storage cannot hold
// the source's colours exactly is a problem naming the colours, unless `convert`.
CopyPlan planCopy(const FrameSelection& frames, const CopyRequest& request, const StepProgress& progress = {});

// Replaces every pixel of exactly `from` by `to` in the items of the frames (as the editor
// holds them), stored as the pen stores a colour. A frame holding `from` whose storage
// cannot hold `to` exactly is a problem naming the colour it would become, unless `nearest`:
// then it takes its table's nearest entry other than white (as a colourway does), with a
// report line "NAME: RRGGBB is no colour of its table: its nearest entry RRGGBB"; frames
// without `from` are left as they are. Pure black as `to` is a problem of the whole plan
// (recolourRefusal's text).
FramePlan planRecolour(const FrameSelection& frames, TColor from, TColor to, const StepProgress& progress = {},
                       bool nearest = false);

// Why a recolour may not write `to`, or empty when it may: pure black turns transparent
// (white) when an item is next loaded.
std::string recolourRefusal(TColor to);

struct FitRequest {
    std::string source;                  // the frame whose item is placed; not changed itself
    Variant reference = Variant::Female; // whose puppy is matched
    int reach = 16;                      // the largest shift tried on each axis
};

// Places the item of every other frame where the puppy under the source item moved. The
// footprint is the source item's non-white pixels at its place in the source frame; under
// it, the source frame's non-white puppy pixels are compared with the target frame's puppy
// pixels at the same place relative to each frame's puppy, shifted by (dx, dy) preview
// pixels for every shift within `reach` on both axes. The shift with the least sum of
// squared colour differences (red, green and blue, the puppies' file colours; outside a
// puppy bitmap counts as white) wins; among equal sums the smallest shift: least |dx|+|dy|,
// then least |dy|, then dx, then dy ascending. The target's anchors are set so that its
// item's left and top edges stand where the source item's stand against the puppy, moved by
// that shift. A source item that is empty (all white) is a problem: there is nothing to
// fit by. Each target gets a report line "NAME: shift DX,DY, residual SUM over N
// pixels, M differing" (N the puppy pixels compared, M those still more than 24 per channel
// from the source's at that shift). The other variant's puppies are matched the same way
// (the items placed by the reference's alone); where its best shift differs, the line goes
// on ", the puppies disagree (f DX,DY, m DX,DY)". It ends in ", poor fit" when N is 0
// (nothing was there to match), M is more than a quarter of N, or the frame stands out
// against the other frames of the fit: its share M/N or its residual per pixel lies above
// their median by more than three median absolute deviations and by at least 8 points of
// N (the share) or a mean of 48 per channel (the residual). Poor and disagreeing lines are
// also the plan's `review`. A few pixels of another shape weigh heavily in the sum but
// leave the fit good.
FramePlan planFit(const FrameSelection& frames, const FitRequest& request, const StepProgress& progress = {});

// One target's fit on one puppy, as planFit matches it: the best shift (right, down) with its
// residual and differing pixels, and the shift at which the item's anchors place it now (of
// its edges against that puppy, from the source's place) with the residual there, measured
// wherever that lies, within the reach or not.
struct PuppyFit {
    int dx = 0;
    int dy = 0;
    long long residual = 0;
    std::size_t pixels = 0;    // the footprint's pixels on this puppy
    std::size_t differing = 0; // counted on the reference puppy only
    int placedDx = 0;
    int placedDy = 0;
    long long placedResidual = 0;
};

// A target frame as planFit sees it: its fit on the reference puppy and, when that could be
// matched, on the other variant's; the anchors it has and those the fit gives it; whether
// the fit is poor (by planFit's rules).
struct FrameFitResult {
    std::string name;
    PuppyFit reference;
    std::optional<PuppyFit> other;
    AnchorCenters centers;
    AnchorCenters fitted;
    bool poor = false;
};

// What planFit measures, without a plan: the targets it could match, in row order, and its
// problem lines (as planFit's; with any, the frames are those measured before or after).
struct FitMeasure {
    std::vector<FrameFitResult> frames;
    std::vector<std::string> problems;
};
FitMeasure measureFit(const FrameSelection& frames, const FitRequest& request, const StepProgress& progress = {});

// Which values stand out against the others, as a poor fit does: above their median by more
// than three median absolute deviations and by more than `floor`. The limit a value must
// exceed is standingOutLimit (for no values, `floor`).
std::vector<bool> standingOut(const std::vector<double>& values, double floor);
double standingOutLimit(const std::vector<double>& values, double floor);

// "RRGGBB" of a colour, as the command line takes it.
std::string hexColorText(TColor color);

} // namespace zarvel::core
