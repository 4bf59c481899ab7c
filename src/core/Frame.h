#pragma once

#include "core/AnchorList.h"
#include "core/Bitmap.h"
#include "core/Color.h"

#include <cstddef>
#include <string>

namespace zarvel::core {

// The rules of one frame, shared by the editor's item switch and the command line: anchor
// values (FrameAnchorReader), the puppy and item bitmaps read and placed (readPlacedPuppy,
// readPlacedItem), the tinted composition (tintPuppy, then composePreview). The command line takes them whole (readFrame, composeFrame); the editor
// calls the same steps one by one, keeping each value in its window as it is read.

// Where a frame's four anchor values come from: each list read again for every value (the
// editor's switch, so that an edit to a list shows at the next switch), or lists read once.
class FrameAnchorReader {
public:
    FrameAnchorReader(std::string itemFolder, std::string puppyFolder);
    FrameAnchorReader(const AnchorList& itemList, const AnchorList& puppyList);

    // Item X, item Y, puppy X, puppy Y of the frame of `fileName`, in this order, each
    // stored as soon as it is read, so that a failure leaves those read before it.
    void read(const std::string& fileName, int& itemX, int& itemY, int& puppyX, int& puppyY) const;

private:
    int center(bool puppy, const std::string& fileName, Axis axis) const;

    std::string m_itemFolder;
    std::string m_puppyFolder;
    const AnchorList* m_itemList = nullptr;
    const AnchorList* m_puppyList = nullptr;
};

// Reads a puppy bitmap and places it: `x` and `y` hold its anchor values on entry and its
// left and top in the preview on return (x is stored before y can fail).
Bitmap readPlacedPuppy(const std::string& path, int& x, int& y);

// Reads an item bitmap, turns its pure black pixels white, and places it as readPlacedPuppy.
// `blackPixels`, when given, receives how many pixels were turned.
Bitmap readPlacedItem(const std::string& path, int& x, int& y, std::size_t* blackPixels = nullptr);

// A frame read and placed, the puppy not yet tinted.
struct PlacedFrame {
    Bitmap puppy;
    Bitmap item;
    int puppyX = 0;
    int puppyY = 0;
    int itemX = 0;
    int itemY = 0;
};

// The whole switch of one frame without a window: anchors, puppy, item, in the switch's order.
PlacedFrame readFrame(const FrameAnchorReader& anchors, const std::string& itemFolder,
                      const std::string& puppyFolder, const std::string& fileName);

// The preview of a frame: cleared with `back`, the puppy tinted and drawn, the item on top.
// The preview becomes a 161 x 121 bitmap; the frame's puppy is tinted in place.
void composeFrame(Bitmap& preview, PlacedFrame& frame, TColor back, TColor tint);

} // namespace zarvel::core
