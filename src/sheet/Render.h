#pragma once

#include "sheet/SheetLayout.h"

#include "core/bmp/Bitmap.h"

#include <QImage>

#include <functional>

#include <ostream>
#include <string>
#include <vector>

namespace zarvel::sheet {

// One cell of the sprite sheet: a frame of one variant.
struct SheetFrame {
    std::string name;  // the bitmap's file name
    int variant = 0;   // index into SheetLayout::variants
    int column = 0;    // position in the rows rendered
    int x = 0;         // the cell's top-left pixel in the sheet
    int y = 0;
    bool composed = false;
    int width = 0;      // the frame's rectangle in the sheet; 0: the whole cell
    int height = 0;
    int sourceX = 0;    // where that rectangle lies in the cell (a trimmed frame)
    int sourceY = 0;
    std::string prefix{}; // what the frame's key and animation name start with ("hat/"), or empty
    int order = 0;        // the frame's place among all frames of an atlas of several pages
    int pivotX = 0;       // the puppy's anchor point (the middle of its bottom edge) in the cell
    int pivotY = 0;
};

struct RenderedSheet {
    QImage image;                    // every frame 161 x 121 times the scale; failed cells transparent
    std::vector<SheetFrame> frames;  // in sheet order: row order, variant by variant
    int rowsRendered = 0;            // frames of each variant
    int failures = 0;
    // --gif-per-animation: each animation's GIF (its clip name, "hat/f/walk", and bytes),
    // encoded as the item is composed; `gifsFailed` when one could not be.
    std::vector<std::pair<std::string, std::string>> gifs;
    bool gifsFailed = false;
};

// Frames wider or higher than this do not load as one texture in many engines.
constexpr int kTextureLimit = 8192;

// The files a render reads: the anchor lists, every item bitmap and the puppy bitmaps of
// the same names. Lists the item folder only; reads no file.
std::vector<std::string> renderInputs(const SheetLayout& options);

// Composes the chosen rows of the item folder for every chosen variant into one sheet,
// through the editor's frame rules: each variant's frames in rows of `columns` frames (all
// in one row when 0), the variants one below the other. A frame that fails is named on
// `errors` with the editor's failure text and left out. Warns on `errors` when the sheet
// exceeds kTextureLimit, naming the --columns that keeps it within the limit both ways
// or, when none does, what makes it smaller. Each message is a line of its own ("warning: "
// before a warning), for the caller to start with its program's name. Fails with
// LayoutFailure when the rows do not exist or the sheet is larger than a PNG file holds,
// with std::runtime_error when the folder holds no bitmaps, with OutOfMemory when the
// sheet's pixels cannot be held. `sink`, when given, hears every composed frame with its
// preview; without `withImage` the sheet's image is not made (nor warned about), only its
// frames listed. `progress`, when given, hears (0, total) first and then the frames done
// after each frame.
using FrameSink = std::function<void(const core::Bitmap& preview, const SheetFrame& frame)>;
using ProgressSink = std::function<void(int done, int total)>;
RenderedSheet renderSheet(const SheetLayout& options, std::ostream& errors, const FrameSink& sink = {},
                          bool withImage = true, const ProgressSink& progress = {});

// A composed pixel as the sheet holds it: white is alpha 0 with a transparent background.
QRgb sheetPixel(core::TColor colour, bool transparent);

// The rows (positions in the rows rendered) that hold a composed frame: the GIF's frames.
std::vector<int> animatedColumns(const RenderedSheet& sheet);

// One frame of the GIF: the variants of a row side by side (a failed cell shows the
// background), 32 bits per pixel; with a transparent background its empty pixels have alpha 0.
QImage animationFrame(const RenderedSheet& sheet, const SheetLayout& options, int column);

} // namespace zarvel::sheet
