// Copying one frame's item into other frames, in its place against each frame's puppy.
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/operations/FrameOperations.h"
#include "core/operations/OperationFrames.h"

#include <algorithm>
#include <cstring>

namespace zarvel::core {

using namespace frameops;

namespace {

// Every colour of a bitmap once, in ascending order.
std::vector<TColor> colorsOf(const Bitmap& bitmap)
{
    std::vector<TColor> colors;
    std::vector<TColor> row(std::size_t(std::max(bitmap.width(), 0)));
    // Skips repeats within a run of one colour, also across the end of a row, so large plain areas
    // add few entries before the sort.
    TColor last = clInvalid;
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.readRow(y, row.data());
        for (TColor c : row) {
            if (c != last)
                colors.push_back(last = c);
        }
        // The check comes after a whole row, so the list may pass 4096 for a while, and stays
        // above it when there are more distinct colours than that. last needs no reset, as its
        // colour is still in the list.
        if (colors.size() > 4096) { // keep the work bounded on photographs
            std::sort(colors.begin(), colors.end());
            colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
        }
    }
    // Needed even after the pass above, since later rows may have added duplicates, and small
    // bitmaps never reach that pass.
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

// The source's pixels in the target's storage: the target itself when the sizes agree, else
// a bitmap of the source's size in the target's format and file layout.
Bitmap copiedInto(const Bitmap& source, const Bitmap& target)
{
    Bitmap result = source.width() == target.width() && source.height() == target.height()
        ? target
        : bitmapLike(target, source.width(), source.height());
    if (result.format() == source.format()) {
        std::memcpy(result.bits(), source.bits(), source.stride() * std::size_t(source.height()));
        return result;
    }
    // With different formats the pixels travel as colours and setPixel stores each in the target's
    // format. planCopy comes here only when storedColor gave back every source colour unchanged,
    // so no colour shifts.
    std::vector<TColor> row(std::size_t(source.width()));
    for (int y = 0; y < source.height(); ++y) {
        source.readRow(y, row.data());
        for (int x = 0; x < source.width(); ++x)
            result.setPixel(x, y, row[std::size_t(x)]);
    }
    return result;
}

} // namespace

CopyPlan planCopy(const FrameSelection& selection, const CopyRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    CopyPlan result{frames.newPlan(), {}};
    // A reference into the result, so that problems noted before an early return reach the caller.
    FramePlan& plan = result.plan;
    const std::string puppyFolder = frames.puppyFolder(request.reference);

    // The source: its item as the editor holds it and its place against its puppy.
    std::optional<OperationSource> read = readOperationSource(frames, request.source, request.reference, plan);
    if (!read)
        return result;
    const Bitmap& source = read->item;
    const std::vector<std::string>& targets = read->targets;
    const std::int64_t offsetX = read->offsetX;
    const std::int64_t offsetY = read->offsetY;
    if (source.isEmpty()) {
        plan.problems.push_back(problemLine(request.source, "the item is empty"));
        return result;
    }
    const std::vector<TColor> colors = colorsOf(source);
    // The source encoded in its own format, made once because it is the same for every target that
    // has to be converted.
    const std::string converted = encodedBytes(source);

    const std::vector<CentersRead> puppyCenters = readCenters(*read->puppyList, targets);
    std::vector<FrameCenters> centers;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        frames.step(progress, k, targets.size());
        const std::string& name = targets[k];
        const std::string path = frames.itemPath(name);
        try {
            const PlacedPuppy puppy = placedPuppy(puppyFolder, name, puppyCenters[k]);
            // The source's size is used because the target takes over its bitmap. An item 10 right
            // of its puppy in the source goes to left 65 where the target's puppy stands at 55.
            centers.push_back({name, centersForPlace(source.width(), source.height(), puppy.x + offsetX,
                                                     puppy.y + offsetY)});
            ItemBitmap target = readItemBitmap(path);
            // Tests each distinct colour once instead of each pixel; one colour the target would
            // store differently is enough to rule out its format.
            std::vector<TColor> lost;
            for (TColor c : colors) {
                if (target.bitmap.storedColor(c) != c)
                    lost.push_back(c);
            }
            std::string bytes;
            // Three outcomes: the target keeps its format when it holds every colour exactly,
            // takes the source's format when conversion is allowed, and otherwise gets no new
            // file.
            if (lost.empty()) {
                bytes = encodedBytes(copiedInto(source, target.bitmap));
            } else if (request.convert) {
                bytes = converted;
            } else {
                std::string named;
                // Six lost colours give the count 6, four names and then the dots.
                for (std::size_t i = 0; i < lost.size() && i < 4; ++i)
                    named += (i == 0 ? "" : ", ") + hexColorText(lost[i]);
                if (lost.size() > 4)
                    named += ", ...";
                plan.problems.push_back(problemLine(name, "its colours cannot hold " + std::to_string(lost.size())
                                                              + " of the source's exactly (" + named + ")"));
                // Besides the problem text, the bare name is kept, so a caller can tell these
                // frames from those that failed for other reasons.
                result.needConversion.push_back(name);
                continue;
            }
            // A target that already holds exactly these bytes plans no file.
            if (bytes != target.bytes)
                plan.files.push_back({path, std::move(target.bytes), std::move(bytes), target.stamp});
        } catch (const Failure& error) {
            plan.problems.push_back(problemLine(name, error.what()));
        }
    }
    frames.step(progress, targets.size(), targets.size());
    // The places gathered over the loop go to planList in one call, after the last target.
    frames.planList(plan, centers);
    return result;
}

} // namespace zarvel::core
