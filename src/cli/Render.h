#pragma once

#include "cli/Options.h"

#include <QImage>

#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

// One cell of the sprite sheet: a frame of one variant.
struct SheetFrame {
    std::string name;  // the bitmap's file name
    int variant = 0;   // index into RenderOptions::variants, the sheet row
    int column = 0;    // position in the rows rendered, the sheet column
    bool composed = false;
};

struct RenderedSheet {
    QImage image;                    // every frame 161 x 121 times the scale; failed cells transparent
    std::vector<SheetFrame> frames;  // in row order, variant by variant
    int columns = 0;
    int failures = 0;
};

// Composes the chosen rows of the item folder for every chosen variant into one sheet,
// through the editor's frame rules. A frame that fails is named on `errors` with the
// editor's failure text and left out. Fails with UsageError when the rows do not exist,
// with std::runtime_error when the folder holds no bitmaps.
RenderedSheet renderSheet(const RenderOptions& options, std::ostream& errors);

// The sprite-sheet JSON "hash" layout of a rendered sheet: frames keyed "VARIANT/NAME".
std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imageName);

// The sheet columns that hold a composed frame: the frames of the GIF.
std::vector<int> animatedColumns(const RenderedSheet& sheet);

// One frame of the GIF: the variants of a column side by side (a failed cell shows the
// background), 32 bits per pixel.
QImage animationFrame(const RenderedSheet& sheet, const RenderOptions& options, int column);

// Renders and writes every output of the options; returns the exit status (0 or 1).
int runRender(const RenderOptions& options, std::ostream& errors);

} // namespace zarvel::cli
