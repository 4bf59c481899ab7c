// Applying one frame's changes to other frames: only the changed pixels are written, at the
// same item coordinates or at the same place against each frame's puppy.
#include "core/operations/FrameApply.h"

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/operations/OperationFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

namespace zarvel::core {

using namespace frameops;

namespace {

// The left and top of a puppy's bitmap in the preview, by its values in its folder's list;
// only the bitmap's size is read.
struct PuppyPlace {
    std::int64_t left = 0;
    std::int64_t top = 0;
};

PuppyPlace puppyPlace(const std::string& folder, const std::string& name, const CentersRead& read)
{
    // A failure noted while reading the centers is thrown here, so that the caller's catch turns
    // it into a problem line for this frame.
    if (!read.failure.empty())
        throw Failure(read.failure);
    const BmpSize size = readBmpSize(folder + name);
    return {placementLeft(size.width, read.centers.x), placementTop(size.height, read.centers.y)};
}

// The colours a target's storage keeps otherwise, "FF0000 as FE0000", at most four named.
std::string storedOtherwise(const std::map<TColor, TColor>& colors)
{
    std::string text;
    int named = 0;
    for (const auto& [wanted, stored] : colors) {
        // The fifth colour only adds the dots and ends the loop, so five or more colours read as
        // four pairs and ", ...".
        if (named == 4) {
            text += ", ...";
            break;
        }
        text += (named++ == 0 ? "" : ", ") + hexColorText(wanted) + " as " + hexColorText(stored);
    }
    return text;
}

} // namespace

std::vector<PixelChange> changedPixels(const Bitmap& before, const Bitmap& edited)
{
    std::vector<PixelChange> changes;
    const int width = std::max(edited.width(), 0);
    // clInvalid marks the places where before has no pixel, which makes the edited pixel there
    // count as changed, white ones included.
    std::vector<TColor> was(std::size_t(width), clInvalid);
    std::vector<TColor> now(static_cast<std::size_t>(width));
    const int common = std::min(width, std::max(before.width(), 0));
    for (int y = 0; y < edited.height(); ++y) {
        edited.readRow(y, now.data());
        // Without refilling, rows below the end of before would be compared with its last row.
        std::fill(was.begin(), was.end(), clInvalid);
        // Only the columns both bitmaps share are read; with before 10 wide and edited 12, columns
        // 10 and 11 keep clInvalid.
        if (y < before.height() && common > 0)
            before.readSpan(y, 0, common, was.data());
        for (int x = 0; x < width; ++x) {
            if (now[std::size_t(x)] != was[std::size_t(x)])
                changes.push_back({x, y, now[std::size_t(x)]});
        }
    }
    return changes;
}

FramePlan planApply(const FrameSelection& selection, const ApplyRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan;
    std::vector<std::string> targets;
    for (const std::string& name : selection.rows) {
        if (name != request.source)
            targets.push_back(name);
    }

    std::vector<PixelChange> changes;
    // Without the source's file there is nothing to compare with, so a failure here ends the whole
    // plan, unlike a failure in a target, which costs only that target.
    try {
        changes = changedPixels(readItemBitmap(frames.itemPath(request.source)).bitmap, request.edited);
    } catch (const Failure& error) {
        plan.problems.push_back(problemLine(request.source, error.what()));
        return plan;
    }
    if (changes.empty()) {
        plan.report.push_back(problemLine(request.source, "its item does not differ from its file"));
        return plan;
    }

    // Against the puppy: each target's offset from the source's item coordinates, from the
    // item's and the puppy's places in both frames.
    const AnchorList* itemList = nullptr;
    std::optional<AnchorList> puppyList;
    std::vector<CentersRead> itemCenters;
    std::vector<CentersRead> puppyCenters;
    const std::string puppyFolder = frames.puppyFolder(request.reference);
    // Both stay 0 and unused when the changes go to equal item coordinates.
    std::int64_t sourceX = 0; // the source item's left and top less its puppy's
    std::int64_t sourceY = 0;
    if (request.againstPuppy) {
        std::string failure;
        itemList = frames.itemList(failure, false);
        if (!itemList) {
            plan.problems.push_back(failure);
            return plan;
        }
        try {
            puppyList = AnchorList::read(puppyFolder);
        } catch (const Failure& error) {
            plan.problems.push_back(error.what());
            return plan;
        }
        try {
            AnchorCenters centers;
            // Centers given by the caller win over the list, so an item moved but not yet saved is
            // measured where it stands now.
            if (request.sourceCenters) {
                centers = *request.sourceCenters;
            } else {
                const CentersRead read = readCenters(*itemList, {request.source}).front();
                if (!read.failure.empty())
                    throw Failure(read.failure);
                centers = read.centers;
            }
            const PuppyPlace puppy = puppyPlace(puppyFolder, request.source, readCenters(*puppyList, {request.source}).front());
            // The edited item's own size is used, since the centers give a left and top only
            // together with a width and height.
            sourceX = placementLeft(request.edited.width(), centers.x) - puppy.left;
            sourceY = placementTop(request.edited.height(), centers.y) - puppy.top;
        } catch (const Failure& error) {
            plan.problems.push_back(problemLine(request.source, error.what()));
            return plan;
        }
        // Read once for all targets and in their order, so that index k fits targets, itemCenters
        // and puppyCenters alike.
        itemCenters = readCenters(*itemList, targets);
        puppyCenters = readCenters(*puppyList, targets);
    }

    for (std::size_t k = 0; k < targets.size(); ++k) {
        frames.step(progress, k, targets.size());
        const std::string& name = targets[k];
        const std::string path = frames.itemPath(name);
        try {
            ItemBitmap target = readItemBitmap(path);
            Bitmap& bitmap = target.bitmap;
            // Target item coordinates = source item coordinates + (dx, dy).
            std::int64_t dx = 0;
            std::int64_t dy = 0;
            if (request.againstPuppy) {
                if (!itemCenters[k].failure.empty())
                    throw Failure(itemCenters[k].failure);
                const PuppyPlace puppy = puppyPlace(puppyFolder, name, puppyCenters[k]);
                const std::int64_t left = placementLeft(bitmap.width(), itemCenters[k].centers.x);
                const std::int64_t top = placementTop(bitmap.height(), itemCenters[k].centers.y);
                // For example, a source item at 60 with its puppy at 50 gives sourceX 10. With a
                // target puppy at 55 and its item at 62, dx is 10 + 55 - 62 = 3, so source column
                // 4 lands in column 7: preview column 64 in the source and 69 in the target, both
                // 14 right of the puppy.
                dx = sourceX + puppy.left - left;
                dy = sourceY + puppy.top - top;
            }
            std::size_t outside = 0;
            std::map<TColor, TColor> otherwise;
            for (const PixelChange& change : changes) {
                const std::int64_t x = change.x + dx;
                const std::int64_t y = change.y + dy;
                // The offset can push a change over any edge, and targets may be smaller than the
                // source, so the bounds are checked even when dx and dy are 0.
                if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) {
                    ++outside;
                    continue;
                }
                bitmap.setPixel(int(x), int(y), change.color);
                // Reading the pixel back shows what the target's storage made of the colour. The
                // map keeps one entry per wanted colour, however many pixels use it.
                const TColor stored = bitmap.pixel(int(x), int(y));
                if (stored != change.color)
                    otherwise.emplace(change.color, stored);
            }
            if (outside > 0)
                plan.report.push_back(problemLine(name, std::to_string(outside) + " of " + std::to_string(changes.size())
                                                            + " changed pixels fall outside its bitmap, left out"));
            if (!otherwise.empty())
                plan.report.push_back(problemLine(name, "its colours store " + storedOtherwise(otherwise)));
            // Copies the one or two lines just added to the report into the review, oldest first:
            // with both present, lines runs 2, 1 and picks the second last, then the last. The
            // name is added once per line, which keeps reviewFrames in step with review.
            for (std::size_t lines = (outside > 0) + !otherwise.empty(); lines > 0; --lines) {
                plan.review.push_back(plan.report.end()[-std::ptrdiff_t(lines)]);
                plan.reviewFrames.push_back(name);
            }
            // No change landed in this target, so it is passed over before being encoded and only
            // its report line remains.
            if (outside == changes.size())
                continue;
            std::string bytes = encodedBytes(bitmap);
            // The changes may match what the target already holds; equal bytes then plan no file.
            // The old bytes are moved into the plan only after this comparison.
            if (bytes != target.bytes)
                plan.files.push_back({path, std::move(target.bytes), std::move(bytes), target.stamp});
        } catch (const Failure& error) {
            plan.problems.push_back(problemLine(name, error.what()));
        }
    }
    // Reports the full count, which the loop never reaches because it reports before each target.
    frames.step(progress, targets.size(), targets.size());
    return plan;
}

} // namespace zarvel::core
