#pragma once

// What the frame operations share (FrameOperations.h): their frames' anchor values read in
// one pass, the item folder's list planned once, bitmaps read as the editor holds them, and
// the placement of an item against its puppy.

#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/bmp/Bitmap.h"
#include "core/files/FileStamp.h"
#include "core/frame/Frame.h"
#include "core/operations/FrameOperations.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::core::frameops {

// The anchor values of frames as one list gives them; a frame the list refuses has its
// failure text instead.
struct CentersRead {
    AnchorCenters centers;
    std::string failure; // empty when read
};

// The values of every frame by the lookup rules of AnchorList::center, in one pass.
std::vector<CentersRead> readCenters(const AnchorList& list, const std::vector<std::string>& fileNames);

// The operation's frames and the item folder's list. Fails when the item folder is a puppy
// folder.
class OperationFrames {
public:
    explicit OperationFrames(const FrameSelection& frames);

    const FrameSelection& selection() const { return m_frames; }
    std::string itemPath(const std::string& name) const { return m_frames.itemFolder + name; }
    std::string puppyFolder(Variant variant) const;
    // An empty plan of the operation, holding the puppies' files protected from its writes.
    FramePlan newPlan() const;

    // The item list, or its failure text ("Cannot open file ..."); a missing list is read as
    // an empty one by items() when `missingIsEmpty`, else it fails as the editor's switch does.
    const AnchorList* itemList(std::string& failure, bool missingIsEmpty) const;

    // Calls the progress after each of `total` frames; throws Cancelled when it says so.
    void step(const StepProgress& progress, std::size_t done, std::size_t total) const;

    // The list's file with the frames' new values, when its bytes change; problems for frames
    // whose key no list can hold.
    void planList(FramePlan& plan, const std::vector<FrameCenters>& centers) const;

private:
    FrameSelection m_frames;
    std::optional<AnchorList> m_itemList;
    FileStamp m_listStamp; // taken before the list was read
    bool m_listMissing = false;
    std::string m_listFailure;
};

// A file's bytes and its bitmap as the editor holds it (pure black turned white), and the
// file's stamp taken before its bytes were read.
struct ItemBitmap {
    std::string bytes;
    Bitmap bitmap;
    FileStamp stamp;
};
// Fails with the reader's failures.
ItemBitmap readItemBitmap(const std::string& path);

// The encoded bitmap as bytes.
std::string encodedBytes(const Bitmap& bitmap);

// A puppy's bitmap read from the folder and placed (readPlacedPuppy) by its values read from
// the folder's list; fails with the list's failure for the frame, or the bitmap's.
PlacedPuppy placedPuppy(const std::string& folder, const std::string& name, const CentersRead& read);

// What copying and fitting read before their targets: the item folder's list, the reference
// puppy's list, the selection's rows but the source (the targets, in the selection's order),
// and the source's item as the editor holds it, with its anchor values and its place
// against its puppy.
struct OperationSource {
    const AnchorList* itemList = nullptr; // held by the OperationFrames it was read from
    std::optional<AnchorList> puppyList;
    std::vector<std::string> targets;
    Bitmap item;
    AnchorCenters centers;
    PlacedPuppy puppy;
    std::int64_t offsetX = 0; // the item's left and top edges less its puppy's
    std::int64_t offsetY = 0;
};

// Reads the operation's source on the `reference` puppy. `checkItem`, when given, is called
// on the item after its values are read and before its puppy is; it fails with a Failure.
// On a failure it adds a problem to `plan` and returns nothing: the item list's failure and
// the puppy list's as they are, the source's own (its bitmap, its values, checkItem's, its
// puppy's) as a problem line of the source.
std::optional<OperationSource> readOperationSource(const OperationFrames& frames, const std::string& source,
                                                   Variant reference, FramePlan& plan,
                                                   const std::function<void(const Bitmap&)>& checkItem = {});

// The anchor values that put an item `width` x `height` with its left and top edges at
// (left, top) in the preview, by placementLeft and placementTop; "Integer overflow" when
// none do.
AnchorCenters centersForPlace(int width, int height, std::int64_t left, std::int64_t top);

// "NAME: text" for a problem line.
std::string problemLine(const std::string& name, const std::string& text);

} // namespace zarvel::core::frameops
