/*
 * Compares two states of an item folder by composing each frame once per state into a
 * preview-sized picture and comparing the two pictures pixel by pixel. The public functions build
 * one sheet per side and wrap it in a callback; diffFrames runs both callbacks over the union of
 * the frame names and decides what counts as a difference. The bare-puppy and outfit comparisons
 * thus differ just in how a picture is made. A callback has to leave a full-sized picture even
 * when it returns false, because the pixel loop reads both pictures in any case that is not
 * skipped as an equal failure.
 */
#include "core/check/FrameDiff.h"

#include "core/frame/Composition.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <exception>
#include <functional>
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
        // The exception may have come after part of the picture was drawn, so it is replaced by
        // plain background of the size the pixel loop expects.
        picture = Bitmap(kPreviewWidth, kPreviewHeight, back);
        // A side without the frame counts as composed even if its puppy fails too: the failure
        // text is kept for frames the side really has.
        if (!present)
            return true;
        failure = error.what();
        return false;
    }
}

} // namespace

namespace {

// Composes one side's frame into the picture: false with the failure's text when it cannot.
using SideComposer = std::function<bool(bool present, const std::string& name, Bitmap& picture, std::string& failure)>;

// The frames of the two folders (the union of their bitmaps, in natural order) whose
// pictures, composed by each side's composer, differ.
std::vector<FrameDifference> diffFrames(const std::string& beforeFolder, const std::string& afterFolder,
                                        const SideComposer& composeBefore, const SideComposer& composeAfter)
{
    const std::vector<std::string> beforeNames = bitmapNamesIn(beforeFolder);
    const std::vector<std::string> afterNames = bitmapNamesIn(afterFolder);
    const std::set<std::string> inBefore(beforeNames.begin(), beforeNames.end());
    const std::set<std::string> inAfter(afterNames.begin(), afterNames.end());
    // Starts from the earlier names and adds those new in the later folder, so a shared name is
    // handled once: a, b and b, c give a, b, c. The additions land at the end, hence the sort
    // below.
    std::vector<std::string> names(beforeNames);
    for (const std::string& name : afterNames)
        if (!inBefore.count(name))
            names.push_back(name);
    std::sort(names.begin(), names.end(), naturalLess);

    std::vector<FrameDifference> differences;
    for (const std::string& name : names) {
        FrameDifference difference;
        difference.name = name;
        difference.inBefore = inBefore.count(name) != 0;
        difference.inAfter = inAfter.count(name) != 0;
        std::string beforeFailure;
        std::string afterFailure;
        // Both sides are composed even when the first fails, since the rule below compares the two
        // failure texts.
        const bool beforeComposed = composeBefore(difference.inBefore, name, difference.before, beforeFailure);
        const bool afterComposed = composeAfter(difference.inAfter, name, difference.after, afterFailure);
        if (!beforeComposed || !afterComposed) {
            // A frame that fails alike on both sides has not changed.
            if (!beforeComposed && !afterComposed && beforeFailure == afterFailure)
                continue;
            // When both sides fail with different texts, the later side's text is the one
            // reported.
            difference.failure = !afterComposed ? afterFailure : beforeFailure;
        }
        const std::size_t cells = std::size_t(kPreviewWidth) * kPreviewHeight;
        difference.changed.assign(cells, false);
        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; ++x)
                if (difference.before.pixel(x, y) != difference.after.pixel(x, y)) {
                    // Row by row: with a preview 161 wide, x = 3, y = 2 is cell 2 * 161 + 3 = 325.
                    difference.changed[std::size_t(y) * kPreviewWidth + std::size_t(x)] = true;
                    ++difference.changedPixels;
                }
        // A failure keeps the frame even without a changed pixel, as when both sides fail for
        // different reasons and both pictures are plain background.
        if (difference.changedPixels == 0 && difference.failure.empty())
            continue;
        differences.push_back(std::move(difference));
    }
    return differences;
}

// The frame composed on the outfit; a frame the side lacks is the outfit without the item
// (the background where even that cannot be composed).
bool composeOnOutfit(const OutfitSheet& sheet, bool present, const std::string& name, Variant variant, TColor back,
                     TColor tint, Bitmap& picture, std::string& failure)
{
    try {
        DressedFrame done;
        // `present` is not passed on: the sheet composes either way, and the flag just decides
        // below whether an exception is a failure.
        sheet.compose(picture, name, variant, back, tint, done);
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
    // Both sheets get the same puppies folder, and the callbacks the same variant and colours, so
    // a difference stems from the item folders.
    const FrameSheet before(WithBackslash(beforeFolder), WithBackslash(puppiesFolder));
    const FrameSheet after(WithBackslash(afterFolder), WithBackslash(puppiesFolder));
    return diffFrames(
        beforeFolder, afterFolder,
        [&](bool present, const std::string& name, Bitmap& picture, std::string& failure) {
            return composeSide(before, present, name, variant, back, tint, picture, failure);
        },
        [&](bool present, const std::string& name, Bitmap& picture, std::string& failure) {
            return composeSide(after, present, name, variant, back, tint, picture, failure);
        });
}

std::vector<FrameDifference> diffItemFoldersOnOutfit(const std::string& beforeFolder, const std::string& afterFolder,
                                                     const std::vector<DressedItem>& outfit, std::size_t worn,
                                                     const std::string& puppiesFolder, Variant variant, TColor back,
                                                     TColor tint)
{
    std::vector<DressedItem> items = outfit;
    // `worn` must be a valid index into `outfit`; it is not checked here. The copy lets the folder
    // be swapped per side while the caller's outfit stays unchanged.
    items[worn].folder = WithBackslash(beforeFolder);
    const OutfitSheet before(items, puppiesFolder);
    items[worn].folder = WithBackslash(afterFolder);
    const OutfitSheet after(items, puppiesFolder);
    return diffFrames(
        beforeFolder, afterFolder,
        [&](bool present, const std::string& name, Bitmap& picture, std::string& failure) {
            return composeOnOutfit(before, present, name, variant, back, tint, picture, failure);
        },
        [&](bool present, const std::string& name, Bitmap& picture, std::string& failure) {
            return composeOnOutfit(after, present, name, variant, back, tint, picture, failure);
        });
}

} // namespace zarvel::core
