#pragma once

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zarvel::core {

// The rules of one frame, shared by the editor's item switch and the command line: anchor
// values (FrameAnchorReader), the puppy and item bitmaps read and placed (readPlacedPuppy,
// readPlacedItem), the tinted composition (tintPuppy, then composePreview). The command
// line and the editor's item switch read a frame whole (readFrame), the editor's variant
// switch its puppy alone (readFramePuppy); the command line composes it through FrameSheet
// (each list read once), which ends in composeFrame or composeLayer, the editor the same steps
// on its window's images.

// Where a frame's four anchor values come from: each list read again for every value (the
// editor's switch, so that an edit to a list shows at the next switch), or lists read once.
class FrameAnchorReader {
public:
    FrameAnchorReader(std::string itemFolder, std::string puppyFolder);
    FrameAnchorReader(const AnchorList& itemList, const AnchorList& puppyList);

    // Item X, item Y, puppy X, puppy Y of the frame of `fileName`, in this order, each
    // stored as soon as it is read, so that a failure leaves those read before it.
    void read(const std::string& fileName, int& itemX, int& itemY, int& puppyX, int& puppyY) const;
    // The same in two steps: the item's X and Y, then the puppy's, each stored as read()
    // stores them.
    void readItem(const std::string& fileName, int& itemX, int& itemY) const;
    void readPuppy(const std::string& fileName, int& puppyX, int& puppyY) const;

private:
    int center(bool puppy, const std::string& fileName, Axis axis) const;

    std::string m_itemFolder;
    std::string m_puppyFolder;
    const AnchorList* m_itemList = nullptr;
    const AnchorList* m_puppyList = nullptr;
};

// A frame's puppy read and placed by its anchors: its bitmap and its left and top in the
// preview.
struct PlacedPuppy {
    Bitmap bitmap;
    int x = 0;
    int y = 0;
};

// Reads a puppy bitmap and places it by its anchor values (centerX, centerY): the one rule
// that places a puppy, for the switches, the sheet, the checks and the frame operations.
// Fails with the reader's failures.
PlacedPuppy readPlacedPuppy(const std::string& path, int centerX, int centerY);

// The puppy of a frame read and placed by its folder's anchor list, as a switch places it.
PlacedPuppy readFramePuppy(const FrameAnchorReader& anchors, const std::string& puppyFolder,
                           const std::string& fileName);

// Reads an item bitmap, turns its pure black pixels white, and places it as readPlacedPuppy.
// `blackPixels`, when given, receives how many pixels were turned.
Bitmap readPlacedItem(const std::string& path, int& x, int& y, std::size_t* blackPixels = nullptr);

// What readPlacedItem turned white: how many pixels, and where the first of them lay.
struct BlackPixels {
    std::size_t count = 0;
    std::size_t positionsWanted = 0;      // set by the caller: how many positions to note
    std::vector<PixelPoint> positions;    // the first ones in row order, top row first
};

// readPlacedItem, noting the black pixels it turned in `black`.
Bitmap readPlacedItem(const std::string& path, int& x, int& y, BlackPixels& black);

// A frame read and placed, the puppy not yet tinted.
struct PlacedFrame {
    Bitmap puppy;
    Bitmap item;
    int puppyX = 0;
    int puppyY = 0;
    int itemX = 0;
    int itemY = 0;
    // The item's anchor values as its list gives them (itemX and itemY are its place).
    int itemCenterX = 0;
    int itemCenterY = 0;
};

// The whole switch of one frame without a window: anchors, puppy, item, in the switch's order.
// `reading`, when given, names the file being read at each step (the item's or the puppy's
// anchor list, then the puppy's and the item's bitmap), so that after a failure it names
// the file that failed.
PlacedFrame readFrame(const FrameAnchorReader& anchors, const std::string& itemFolder,
                      const std::string& puppyFolder, const std::string& fileName,
                      std::string* reading = nullptr);

// The preview of a frame: cleared with `back`, the puppy tinted and drawn, the item on top.
// The preview becomes a 161 x 121 bitmap; the frame's puppy is tinted in place.
void composeFrame(Bitmap& preview, PlacedFrame& frame, TColor back, TColor tint);

// A frame's bitmaps once read and placed: the puppy, already tinted, and the item, each
// with its left and top in the preview.
struct PlacedLayers {
    const Bitmap& puppy;
    int puppyX = 0;
    int puppyY = 0;
    const Bitmap& item;
    int itemX = 0;
    int itemY = 0;
};

// Composes a frame from its placed bitmaps: the preview becomes a 161 x 121 bitmap
// cleared with `back`, the puppy is drawn, the item on top. composeFrame ends in it, and
// the editor composes its edited frame with it (its preview, and the Frames view's
// pictures of the edited frame).
void composePlaced(Bitmap& preview, TColor back, const PlacedLayers& layers);

// What of a frame is drawn: the item and its puppy, or one of them alone; or the puppy
// dressed in a whole outfit (OutfitSheet), of which a single frame is its item on its puppy.
enum class Layer { Both, Item, Puppy, Outfit };

// composeFrame drawing only `layer`, each at the place it has in the whole frame: the item
// as read (pure black already white, untinted), the puppy tinted. White is left out as in
// the whole frame, so the puppy layer with the item layer drawn over it is the whole frame.
void composeLayer(Bitmap& preview, PlacedFrame& frame, TColor back, TColor tint, Layer layer);

} // namespace zarvel::core
