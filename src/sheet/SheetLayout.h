#pragma once

// What a sheet, its atlas pages, its JSON and its GIFs hold: the item and figure composed,
// the frames chosen, their colours and how they are laid out. Where the outputs go is the
// caller's (the command line's RenderOptions adds the paths and how a run goes).

#include "core/bmp/Color.h"
#include "core/files/Failure.h"
#include "core/frame/Colourway.h"
#include "core/frame/Frame.h"
#include "core/frame/OutfitSheet.h"
#include "core/frame/Variant.h"
#include "core/pack/PackFile.h"

#include <map>
#include <string>
#include <vector>

namespace zarvel::sheet {

// A layout that cannot be made from its options: rows past the end of the item list, a
// sheet larger than a PNG file holds, a frame larger than a page. The text says what, and
// names the command-line option that changes it.
class LayoutFailure : public core::Failure {
public:
    using core::Failure::Failure;
};

// How the sprite-sheet JSON keys its frames.
enum class FrameNames {
    Path,  // "VARIANT/NAME"
    Index, // "0", "1", ... in sheet order
};

struct SheetLayout {
    std::string itemFolder;
    std::string puppiesFolder; // ends in '/'
    std::vector<core::Variant> variants{core::Variant::Female}; // in sheet order
    core::TColor background = core::clWhite;
    bool transparent = false; // empty pixels get alpha 0 instead of the background
    core::TColor tint = core::clOrange;
    int firstRow = 1; // 1-based, inclusive
    int lastRow = 0;  // 0: to the last row
    int scale = 1;
    int columns = 0; // frames per sheet row; 0: all frames of a variant in one row
    FrameNames frameNames = FrameNames::Path;
    int delayMs = 250; // of every animation not in animationDelays
    std::map<std::string, int> animationDelays; // by animation name ("walk"), in milliseconds
    core::Layer layer = core::Layer::Both;
    std::string prefix; // the name a single item's keys start with
    bool trim = false;  // frames keep only their non-transparent bounds (packed)
    bool pack = false;  // frames packed into pages rather than laid in a grid
    int padding = 0;    // empty pixels between packed frames
    int extrude = 0;    // edge pixels repeated outward around packed frames
    int maxSize = 4096; // the largest page width and height when packing
    bool powerOfTwo = false; // every packed page's sides are powers of two
    bool alphaBleed = true;  // packed pages: empty pixels at frame edges take their neighbours' colour

    // Colourways: the colours the item is drawn in (empty: its own) and the colourway's
    // name; with `strictColours` a colour a frame's table cannot hold fails the frame
    // instead of taking the nearest entry.
    core::ColourMap colours;
    std::string colourway;
    bool strictColours = false;

    bool warnSheetSize = true; // renderSheet warns of a sheet too large (its sheet is the one shown or written)
    bool pivots = false;       // each frame's pivot is found (the puppy read once more): the JSON's need it
    // The outfits whose items are composed, written into the JSON's meta: the order a game
    // draws the items' layers in.
    std::vector<core::PackOutfit> outfits;
    std::string outfit; // --outfit: that outfit alone; with Layer::Outfit the outfit drawn
    // Layer::Outfit: the items of `outfit` as it wears them, in its order, and their names
    // in it ("scarf@red").
    std::vector<core::DressedItem> dressed;
    std::vector<std::string> dressedNames;
    std::string app; // the program writing the JSON, its meta.app

    bool packs() const { return trim || pack; }
};

} // namespace zarvel::sheet
