// The frame operations' shared steps: their frames and lists read once, bitmaps read as
// the editor holds them, a puppy placed, a source read for copy and fit (OperationFrames.h).
#include "core/operations/FrameOperations.h"

#include "core/anchors/AnchorText.h"
#include "core/frame/Colourway.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/operations/OperationFrames.h"
#include "core/frame/FrameSheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace zarvel::core {

namespace frameops {

// Loads an item folder's anchor list once and lets the operations look up centers, place items and
// puppies, and turn new centers into a planned list change. An OperationFrames object is built
// first and holds the list, its stamp or the reason it could not be read; the other steps work
// from that state. Failures of single frames become text in a result or a plan, so a run can go on
// past them. Files are only read here, and changes are added to the plan as old and new bytes.
std::vector<CentersRead> readCenters(const AnchorList& list, const std::vector<std::string>& fileNames)
{
    std::vector<std::string> keys;
    keys.reserve(fileNames.size());
    for (const std::string& name : fileNames)
        keys.push_back(frameKey(name));
    // One search serves all keys, and ends[k] belongs to fileNames[k]. The offsets count into the
    // list's text, which is why the block below is cut from that same text.
    const std::vector<std::size_t> ends = anchortext::findKeyLines(list.text(), keys);
    const std::string_view text = list.text();
    std::vector<CentersRead> read(fileNames.size());
    for (std::size_t k = 0; k < fileNames.size(); ++k) {
        if (ends[k] == std::string_view::npos)
            continue; // a missing key gives 0
        // The block alone (the rest of its key line and two more lines), so that a lookup
        // does not walk the whole list; a failure is taken from the whole list, whose line
        // numbers it names.
        std::size_t end = ends[k];
        for (int breaks = 0; breaks < 3 && end < text.size();) {
            const char c = text[end++];
            if (c == '\n' || c == '\r') {
                // A CR LF pair counts as one break. With "\r\n120\r\n80\r\n" the three breaks
                // cover both values; counting the pair twice would stop after "120\r" and lose the
                // second value.
                if (c == '\r' && end < text.size() && text[end] == '\n')
                    ++end;
                ++breaks;
            }
        }
        const AnchorList block = AnchorList::fromText(text.substr(ends[k], end - ends[k]));
        try {
            read[k].centers.x = block.valueAfterKeyLine(0, Axis::X);
            read[k].centers.y = block.valueAfterKeyLine(0, Axis::Y);
        } catch (const Failure&) {
            // When this second read fails, x may already be set while y is not, so callers must
            // look at failure before they use the centers.
            try {
                read[k].centers.x = list.valueAfterKeyLine(ends[k], Axis::X);
                read[k].centers.y = list.valueAfterKeyLine(ends[k], Axis::Y);
            } catch (const Failure& failure) {
                read[k].failure = failure.what();
            }
        }
    }
    return read;
}

// Refuses a puppy folder before anything is read. Only ENOENT counts as a missing list; another
// stat error goes on to the read, whose failure text is kept for itemList to report later instead
// of being thrown here.
OperationFrames::OperationFrames(const FrameSelection& frames)
    : m_frames(frames)
{
    if (ArtworkGuard(ProtectedFiles::puppiesOf(m_frames.puppiesFolder)).isPuppyFolder(m_frames.itemFolder))
        throw failures::puppyFolderNotWritten(m_frames.itemFolder);
    const std::string path = m_frames.itemFolder + "liste.txt";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        m_listMissing = true;
        return;
    }
    // Taken before the read, so that a file changed in between is paired with its earlier stamp
    // and not with the later one.
    m_listStamp = fileStamp(path);
    try {
        m_itemList = AnchorList::read(m_frames.itemFolder);
    } catch (const Failure& failure) {
        m_listFailure = failure.what();
    }
}

FramePlan OperationFrames::newPlan() const
{
    FramePlan plan;
    plan.protection = ProtectedFiles::puppiesOf(m_frames.puppiesFolder);
    return plan;
}

std::string OperationFrames::puppyFolder(Variant variant) const
{
    return puppyFolderOf(m_frames.puppiesFolder, variant);
}

// Returns the loaded list, a shared empty one for a missing file if the caller allows that, or
// null with failure filled in. On success failure is left untouched. A loaded list belongs to this
// object, so the pointer must not outlive it.
const AnchorList* OperationFrames::itemList(std::string& failure, bool missingIsEmpty) const
{
    static const AnchorList empty = AnchorList::fromText("");
    if (m_itemList)
        return &*m_itemList;
    if (m_listMissing && missingIsEmpty)
        return &empty;
    failure = m_listMissing ? failures::cannotOpenFile(m_frames.itemFolder + "liste.txt", ENOENT).what() : m_listFailure;
    return nullptr;
}

// An empty callback cannot cancel. Cancellation leaves as an exception, so a half-built plan is
// not returned.
void OperationFrames::step(const StepProgress& progress, std::size_t done, std::size_t total) const
{
    if (progress && !progress(done, total))
        throw Cancelled();
}

// Turns the new centers into at most one file entry. A name the list cannot hold as a key becomes
// a problem line, while the remaining frames are still worked out.
void OperationFrames::planList(FramePlan& plan, const std::vector<FrameCenters>& centers) const
{
    if (centers.empty())
        return;
    std::string failure;
    const AnchorList* list = itemList(failure, true);
    if (!list) {
        plan.problems.push_back(failure);
        return;
    }
    std::vector<FrameCenters> holdable;
    holdable.reserve(centers.size());
    for (const FrameCenters& frame : centers) {
        if (anchorListCanHoldKey(frame.fileName))
            holdable.push_back(frame);
        else
            plan.problems.push_back(problemLine(frame.fileName, failures::cannotCreateFile(
                                                                     m_frames.itemFolder + "liste.txt", EINVAL)
                                                                     .what()));
    }
    // No value means there is no file yet, which differs from an existing file of zero bytes.
    std::optional<std::string> old;
    if (!m_listMissing)
        old = std::string(list->bytes());
    std::string bytes;
    try {
        bytes = anchorListWithCenters(old ? std::optional<std::string_view>(*old) : std::nullopt, holdable);
    } catch (const Failure& failure) {
        plan.problems.push_back(problemLine("liste.txt", failure.what()));
        return;
    }
    // An old without a value compares unequal even to empty bytes, so a missing list is planned as
    // a new file, while unchanged bytes add nothing.
    if (bytes != old)
        plan.files.push_back({m_frames.itemFolder + "liste.txt", std::move(old), std::move(bytes), m_listStamp});
}

// The raw bytes are kept as they were read, while black is turned white only in the decoded
// bitmap, so the two can differ.
ItemBitmap readItemBitmap(const std::string& path)
{
    ItemBitmap item;
    item.stamp = fileStamp(path);
    const FileBytes file = readRegularFile(path, [](const std::string&, int) { return failures::streamReadError(); });
    item.bytes.assign(file.view());
    item.bitmap = decodeBmp(file.bytes(), file.size);
    blackToWhite(item.bitmap);
    return item;
}

std::string encodedBytes(const Bitmap& bitmap)
{
    const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

PlacedPuppy placedPuppy(const std::string& folder, const std::string& name, const CentersRead& read)
{
    if (!read.failure.empty())
        throw Failure(read.failure);
    return readPlacedPuppy(folder + name, read.centers.x, read.centers.y);
}

// Gathers the source's item, centers and offset from its puppy, or adds one problem and returns
// nothing. The result's itemList points into frames, which must therefore outlive it.
std::optional<OperationSource> readOperationSource(const OperationFrames& frames, const std::string& source,
                                                   Variant reference, FramePlan& plan,
                                                   const std::function<void(const Bitmap&)>& checkItem)
{
    OperationSource result;
    const std::string puppyFolder = frames.puppyFolder(reference);
    std::string failure;
    result.itemList = frames.itemList(failure, false);
    if (!result.itemList) {
        plan.problems.push_back(failure);
        return std::nullopt;
    }
    try {
        result.puppyList = AnchorList::read(puppyFolder);
    } catch (const Failure& error) {
        plan.problems.push_back(error.what());
        return std::nullopt;
    }
    for (const std::string& name : frames.selection().rows) {
        if (name != source)
            result.targets.push_back(name);
    }
    try {
        result.item = readItemBitmap(frames.itemPath(source)).bitmap;
        const CentersRead centers = readCenters(*result.itemList, {source}).front();
        if (!centers.failure.empty())
            throw Failure(centers.failure);
        result.centers = centers.centers;
        // The caller's check can refuse the item by throwing a Failure, which is then reported
        // under the source's name before the puppy is read.
        if (checkItem)
            checkItem(result.item);
        result.puppy = placedPuppy(puppyFolder, source, readCenters(*result.puppyList, {source}).front());
        // An item edge at 40 and a puppy at 25 give an offset of 15. The 64-bit subtraction keeps
        // extreme centers from overflowing.
        result.offsetX = std::int64_t(placementLeft(result.item.width(), result.centers.x)) - result.puppy.x;
        result.offsetY = std::int64_t(placementTop(result.item.height(), result.centers.y)) - result.puppy.y;
    } catch (const Failure& error) {
        plan.problems.push_back(problemLine(source, error.what()));
        return std::nullopt;
    }
    return result;
}

// Inverts the placement: each center unit moves an edge by one pixel the other way. If center 0
// puts the left edge at 50 and 42 is wanted, the center is 8.
AnchorCenters centersForPlace(int width, int height, std::int64_t left, std::int64_t top)
{
    const std::int64_t cx = std::int64_t(placementLeft(width, 0)) - left;
    const std::int64_t cy = std::int64_t(placementTop(height, 0)) - top;
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX)
        throw failures::integerOverflow();
    const AnchorCenters centers{int(cx), int(cy)};
    // Placing the item again with the computed centers proves that they give exactly the wanted
    // edges; otherwise the call fails instead of returning a shifted place.
    if (placementLeft(width, centers.x) != left || placementTop(height, centers.y) != top)
        throw failures::integerOverflow();
    return centers;
}

std::string problemLine(const std::string& name, const std::string& text)
{
    return name + ": " + text;
}

} // namespace frameops

using namespace frameops;

std::string hexColorText(TColor color)
{
    // Six digits and the terminating null need seven bytes. Red 255, green 128 and blue 0 give
    // "FF8000".
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", redOf(color), greenOf(color), blueOf(color));
    return text;
}

} // namespace zarvel::core
