/*
 * Finds how far each frame's figure moved between an old and a new figure, and plans the matching
 * change of anchor values in the item folders. planRefit calls figureMotion for the female and
 * male variants of each frame and settles on one motion or notes why the frame is left alone. The
 * chosen motions, kept by file name, are then applied to every item folder's list, all gathered in
 * one FramePlan. Nothing is written here; the caller gets the plan with the lines that explain it.
 */
#include "core/operations/Refit.h"

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/frame/Composition.h"
#include "core/operations/OperationFrames.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace zarvel::core {

namespace {

// A figure placed in the preview, as 32-bit colours on a canvas wide enough for every shift
// of the other: white where it has no pixel.
struct Canvas {
    int left = 0; // preview coordinates of the canvas's top-left corner
    int top = 0;
    int width = 0;
    int height = 0;
    // Row by row from the top, `width` colours to a row.
    std::vector<TColor> pixels;
    // Takes preview coordinates. Anything outside the canvas is white, so figureMotion can walk a
    // rectangle larger than either figure: with left 10 and width 4, x = 13 is the last column and
    // x = 14 is white.
    TColor at(int x, int y) const
    {
        const int u = x - left;
        const int v = y - top;
        if (u < 0 || v < 0 || u >= width || v >= height)
            return clWhite;
        return pixels[std::size_t(v) * std::size_t(width) + std::size_t(u)];
    }
};

Canvas canvasOf(const PlacedPuppy& puppy)
{
    Canvas canvas;
    canvas.left = puppy.x;
    canvas.top = puppy.y;
    canvas.width = puppy.bitmap.width();
    canvas.height = puppy.bitmap.height();
    // Negative sizes are raised to zero first, since converted to size_t they would ask for a huge
    // buffer.
    canvas.pixels.resize(std::size_t(std::max(canvas.width, 0)) * std::size_t(std::max(canvas.height, 0)));
    for (int y = 0; y < canvas.height; ++y)
        puppy.bitmap.readRow(y, canvas.pixels.data() + std::size_t(y) * std::size_t(canvas.width));
    return canvas;
}

std::size_t figurePixels(const Canvas& canvas)
{
    return std::size_t(std::count_if(canvas.pixels.begin(), canvas.pixels.end(),
                                     [](TColor c) { return c != clWhite; }));
}

// The squared distance of two colours over their three low bytes; the top byte does not count.
// Bytes 0x10 and 0x13 add 9, and black against white gives the largest value, 3 * 255 * 255 =
// 195075. The channels are widened to signed values first so that a negative difference does not
// wrap.
std::int64_t squared(TColor a, TColor b)
{
    std::int64_t sum = 0;
    for (int shift : {0, 8, 16}) {
        const std::int64_t d = std::int64_t((a >> shift) & 0xFF) - std::int64_t((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Lets failures through; figureMotion turns them into the kind Missing.
PlacedPuppy placed(const std::string& figure, const std::string& fileName, Variant variant)
{
    const FrameSheet sheet(std::string(), figure);
    return sheet.placedPuppy(fileName, variant, 0xFFFFFF);
}

// 3 becomes "+3", while 0 and -2 stay "0" and "-2".
std::string signedText(int value)
{
    return (value > 0 ? "+" : "") + std::to_string(value);
}

std::string motionText(const FigureMotion& motion)
{
    return signedText(motion.dx) + "," + signedText(motion.dy);
}


} // namespace

// Tries every shift up to `reach` pixels each way and keeps the one with the smallest sum of
// squared colour differences. The cost grows with the square of `reach`: a reach of 2 means 25
// shifts, each over the whole union unless it is given up early.
FigureMotion figureMotion(const std::string& figureBefore, const std::string& figureAfter,
                          const std::string& fileName, Variant variant, int reach)
{
    FigureMotion motion;
    Canvas before;
    Canvas after;
    // Both figures must load; if either fails, the variant is Missing and carries the error text.
    try {
        before = canvasOf(placed(figureBefore, fileName, variant));
        after = canvasOf(placed(figureAfter, fileName, variant));
    } catch (const std::exception& error) {
        motion.kind = FigureMotion::Kind::Missing;
        motion.failure = error.what();
        return motion;
    }
    // The larger of the two counts is the measure for the shape test at the end, so a figure that
    // lost pixels is judged by its fuller state.
    motion.pixels = std::max(figurePixels(before), figurePixels(after));
    // The same figure at the same place did not move: no shift needs trying.
    if (before.left == after.left && before.top == after.top && before.width == after.width
        && before.height == after.height && before.pixels == after.pixels) {
        motion.kind = FigureMotion::Kind::Still;
        return motion;
    }
    // For a shift (dx, dy): the old figure moved by it against the new one, over the union
    // of the two figures' rectangles. Ties keep the smallest shift.
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // Its starting value is never compared: the first shift tried always has a sum below the
    // maximum and replaces it.
    std::tuple<int, int, int, int> bestRank{};
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            // With the old figure at 10, width 5 and dx = 2, it covers 12 to 16; a new one at 11
            // of the same width covers 11 to 15, so x runs from 11 to 16. Reading the old canvas
            // at x - dx undoes the shift.
            const int left = std::min(before.left + dx, after.left);
            const int top = std::min(before.top + dy, after.top);
            const int right = std::max(before.left + dx + before.width, after.left + after.width);
            const int bottom = std::max(before.top + dy + before.height, after.top + after.height);
            std::int64_t sum = 0;
            // The sum only grows, so a shift already above the best is dropped after the row. An
            // equal sum goes on to the end, because a tie must be decided on complete sums.
            for (int y = top; y < bottom && sum <= best; ++y)
                for (int x = left; x < right; ++x)
                    sum += squared(before.at(x - dx, y - dy), after.at(x, y));
            // Compared from left to right: total distance, then the vertical part, then the signed
            // values. Of (1, 0) and (0, 1) the horizontal shift wins; of (-1, 0) and (1, 0) the
            // negative one does. This makes the result independent of the loop order.
            const std::tuple<int, int, int, int> rank{std::abs(dx) + std::abs(dy), std::abs(dy), dx, dy};
            if (sum < best || (sum == best && rank < bestRank)) {
                best = sum;
                bestRank = rank;
                motion.dx = dx;
                motion.dy = dy;
            }
        }
    }
    // The best shift is walked once more to count differing pixels, since the sum of squares does
    // not tell how many there are.
    const int left = std::min(before.left + motion.dx, after.left);
    const int top = std::min(before.top + motion.dy, after.top);
    const int right = std::max(before.left + motion.dx + before.width, after.left + after.width);
    const int bottom = std::max(before.top + motion.dy + before.height, after.top + after.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            motion.differing += before.at(x - motion.dx, y - motion.dy) != after.at(x, y);
    // More than one pixel in 32 differing means another shape. With 640 figure pixels, 20
    // differing give 640, which is not greater, and pass; 21 give 672 and do not.
    if (motion.differing * 32 > motion.pixels)
        motion.kind = FigureMotion::Kind::ChangedShape;
    else
        motion.kind = motion.dx == 0 && motion.dy == 0 ? FigureMotion::Kind::Still : FigureMotion::Kind::Moved;
    return motion;
}

// Works in two passes, first over the frames and then over the item folders. A cancel throws and
// drops the whole plan; a frame or folder that fails only adds a line, and the rest is still
// worked out.
RefitPlan planRefit(const RefitRequest& request, const StepProgress& progress)
{
    RefitPlan refit;
    // The motion each frame's items take, by file name.
    std::map<std::string, FigureMotion> motions;
    const std::vector<std::string> frames = figureFrameNames(request.figureAfter);
    std::size_t done = 0;
    for (const std::string& name : frames) {
        // One count runs through both passes: 10 frames and 2 folders report 1 to 12 of 12, each
        // before its work is done.
        if (progress && !progress(++done, frames.size() + request.itemFolders.size()))
            throw Cancelled();
        const FigureMotion female = figureMotion(request.figureBefore, request.figureAfter, name, Variant::Female);
        const FigureMotion male = figureMotion(request.figureBefore, request.figureAfter, name, Variant::Male);
        // Drops the last four characters, the extension: "abc.bmp" is shown as "abc".
        const std::string frame = name.substr(0, name.size() - 4);
        const auto leftAlone = [&](const std::string& why) {
            refit.figureLines.push_back(frame + ": left alone: " + why);
        };
        if (female.kind == FigureMotion::Kind::Still && male.kind == FigureMotion::Kind::Still)
            continue;
        const auto shapeText = [](const FigureMotion& motion, const char* variant) {
            return std::string("the figure changed shape (") + variant + ", " + std::to_string(motion.differing)
                   + " of " + std::to_string(motion.pixels) + " pixels differ at its best shift " + motionText(motion)
                   + ")";
        };
        const FigureMotion* taken = nullptr;
        // Null without a reference, which leads to the branch that weighs both variants.
        const FigureMotion* named = !request.reference ? nullptr
                                    : *request.reference == Variant::Female ? &female
                                                                             : &male;
        // A reference variant that is Missing cannot decide, so such a frame falls back to the
        // other variant through the branch below.
        if (named && named->kind != FigureMotion::Kind::Missing) {
            // The variant named is the reference: the other's motion does not count.
            if (named->kind == FigureMotion::Kind::ChangedShape) {
                leftAlone(shapeText(*named, named == &female ? "f" : "m"));
                continue;
            }
            taken = named;
        } else {
            // Gathers the reasons of both variants, so a frame where both changed shape names both
            // in one line.
            std::string why;
            for (const FigureMotion* motion : {&female, &male})
                if (motion->kind == FigureMotion::Kind::ChangedShape)
                    why += (why.empty() ? "" : "; ") + shapeText(*motion, motion == &female ? "f" : "m");
            // A frame only one variant has follows that variant.
            const bool femaleMissing = female.kind == FigureMotion::Kind::Missing;
            const bool maleMissing = male.kind == FigureMotion::Kind::Missing;
            // Both failed to load; the female's failure text stands for the two.
            if (femaleMissing && maleMissing) {
                leftAlone(female.failure);
                continue;
            }
            if (!why.empty()) {
                leftAlone(why);
                continue;
            }
            taken = femaleMissing ? &male : &female;
            // One anchor change serves both variants, so without a usable reference they must
            // agree: f "+1,0" and m "0,0" leave the frame alone.
            if (!femaleMissing && !maleMissing && (female.dx != male.dx || female.dy != male.dy)) {
                leftAlone("the puppies moved differently (f " + motionText(female) + ", m " + motionText(male) + ")");
                continue;
            }
        }
        // Reached when the reference, or the only variant present, did not move; there is nothing
        // to report or to shift.
        if (taken->kind == FigureMotion::Kind::Still)
            continue;
        refit.figureLines.push_back(frame + ": " + motionText(*taken));
        motions[name] = *taken;
    }
    // Without a motion no item folder is opened, and the folder steps of the progress are not
    // called.
    if (motions.empty())
        return refit;

    for (const std::string& folder : request.itemFolders) {
        if (progress && !progress(++done, frames.size() + request.itemFolders.size()))
            throw Cancelled();
        FrameSelection selection{folder, request.figureAfter, {}};
        const frameops::OperationFrames item(selection);
        std::string failure;
        // A missing list is read as empty instead of failing; any other failure becomes a problem
        // and the next folder is tried.
        const AnchorList* list = item.itemList(failure, true);
        if (!list) {
            refit.plan.problems.push_back(failure);
            continue;
        }
        // Only bitmaps that exist in the folder and whose frame has a motion are taken, so
        // motions.at below always finds its entry.
        std::vector<std::string> names;
        for (const std::string& name : bitmapNamesIn(folder))
            if (motions.count(name))
                names.push_back(name);
        // The results line up with `names`, so the index k serves both.
        const std::vector<frameops::CentersRead> read = frameops::readCenters(*list, names);
        std::vector<FrameCenters> moved;
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (!read[k].failure.empty()) {
                // The folder is put in front because several item folders can hold the same file
                // name.
                refit.plan.problems.push_back(folder + frameops::problemLine(names[k], read[k].failure));
                continue;
            }
            const FigureMotion& motion = motions.at(names[k]);
            try {
                // The signs are turned: a figure that moved by +3,-1 passes -3 and +1. Widening
                // before the minus keeps the negation from overflowing.
                moved.push_back({names[k], movedCenters(read[k].centers, -std::int64_t(motion.dx),
                                                        -std::int64_t(motion.dy))});
            } catch (const std::exception& error) {
                refit.plan.problems.push_back(folder + frameops::problemLine(names[k], error.what()));
            }
        }
        // planList adds a file only when the list's bytes change, so the growth of `files` tells
        // whether this item really moves; otherwise neither counter nor item line is touched.
        const std::size_t filesBefore = refit.plan.files.size();
        item.planList(refit.plan, moved);
        if (refit.plan.files.size() > filesBefore) {
            refit.framesMoved += moved.size();
            ++refit.itemsMoved;
            RefitPlan::Item movedItem{folder, {}};
            for (const FrameCenters& frame : moved)
                movedItem.frames.push_back(frame.fileName + " " + motionText(motions.at(frame.fileName)));
            refit.items.push_back(std::move(movedItem));
        }
    }
    return refit;
}

} // namespace zarvel::core
