#include "core/check/FrameDiff.h"

#include "core/frame/Composition.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <exception>
#include <set>

namespace zarvel::core {

namespace {


// The frame composed from `sheet` when the folder has it, else its puppy alone (the
// background where the puppy lacks it too); false with the failure's text when the frame
// cannot be composed.
bool composeSide(const FrameSheet& sheet, bool present, const std::string& name, Variant variant, TColor back,
                 TColor tint, Bitmap& picture, std::string& failure)
{
    try {
        if (present) {
            sheet.compose(picture, name, variant, back, tint);
            return true;
        }
        picture = Bitmap(kPreviewWidth, kPreviewHeight, back);
        const PlacedPuppy puppy = sheet.placedPuppy(name, variant, tint);
        picture.drawTransparent(puppy.bitmap, puppy.x, puppy.y);
        return true;
    } catch (const std::exception& error) {
        picture = Bitmap(kPreviewWidth, kPreviewHeight, back);
        if (!present)
            return true;
        failure = error.what();
        return false;
    }
}

} // namespace

std::vector<FrameDifference> diffItemFolders(const std::string& beforeFolder, const std::string& afterFolder,
                                             const std::string& puppiesFolder, Variant variant,
                                             TColor back, TColor tint)
{
    const std::vector<std::string> beforeNames = bitmapNamesIn(beforeFolder);
    const std::vector<std::string> afterNames = bitmapNamesIn(afterFolder);
    const std::set<std::string> inBefore(beforeNames.begin(), beforeNames.end());
    const std::set<std::string> inAfter(afterNames.begin(), afterNames.end());
    std::vector<std::string> names(beforeNames);
    for (const std::string& name : afterNames)
        if (!inBefore.count(name))
            names.push_back(name);
    std::sort(names.begin(), names.end(), naturalLess);

    const FrameSheet before(WithBackslash(beforeFolder), WithBackslash(puppiesFolder));
    const FrameSheet after(WithBackslash(afterFolder), WithBackslash(puppiesFolder));
    std::vector<FrameDifference> differences;
    for (const std::string& name : names) {
        FrameDifference difference;
        difference.name = name;
        difference.inBefore = inBefore.count(name) != 0;
        difference.inAfter = inAfter.count(name) != 0;
        std::string beforeFailure;
        std::string afterFailure;
        const bool beforeComposed = composeSide(before, difference.inBefore, name, variant, back, tint,
                                                difference.before, beforeFailure);
        const bool afterComposed = composeSide(after, difference.inAfter, name, variant, back, tint,
                                               difference.after, afterFailure);
        if (!beforeComposed || !afterComposed) {
            // A frame that fails alike on both sides has not changed.
            if (!beforeComposed && !afterComposed && beforeFailure == afterFailure)
                continue;
            difference.failure = !afterComposed ? afterFailure : beforeFailure;
        }
        const std::size_t cells = std::size_t(kPreviewWidth) * kPreviewHeight;
        difference.changed.assign(cells, false);
        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; ++x)
                if (difference.before.pixel(x, y) != difference.after.pixel(x, y)) {
                    difference.changed[std::size_t(y) * kPreviewWidth + std::size_t(x)] = true;
                    ++difference.changedPixels;
                }
        if (difference.changedPixels == 0 && difference.failure.empty())
            continue;
        differences.push_back(std::move(difference));
    }
    return differences;
}

} // namespace zarvel::core
