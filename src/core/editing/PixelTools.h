#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/editing/PenTool.h"

#include <vector>

namespace zarvel::core {

// The drawing tools beyond the pen: fill, line, rectangle and mirror. Each writes through
// Bitmap::setPixel or fillRect, the pen's pixel path, so a palette item stores the nearest
// entry of its colour table as the pen does.

// The rectangle whose opposite corners are the pixels a and b, both included.
PixelRect spanning(PixelPoint a, PixelPoint b);
// The part of a rectangle inside the item.
PixelRect clippedTo(const PixelRect& rect, const Bitmap& item);
// The smallest rectangle holding both; an empty one adds nothing.
PixelRect united(const PixelRect& a, const PixelRect& b);

// Fills the 4-connected area of exactly the colour of pixel (x, y) with `color` (white is
// a colour like any other here). Returns the rectangle of the pixels that changed; empty
// when (x, y) lies outside the item or the area already holds what `color` is stored as.
PixelRect floodFill(Bitmap& item, int x, int y, TColor color);

// What a line or rectangle covers: the pen footprints along it, as rectangles that may
// reach outside the item (paintShape clips them).
using Shape = std::vector<PixelRect>;

// The pixels of the integer line from a to b, both ends included, in the order drawn.
std::vector<PixelPoint> linePoints(PixelPoint a, PixelPoint b);
// The line from a to b in the pen width: the pen's footprint at each of its pixels.
Shape lineShape(PixelPoint a, PixelPoint b, int penWidth);
// The end of a line from `a` towards `b` turned to the nearest of 0, 45 and 90 degrees
// (a diagonal takes the longer of the two distances).
PixelPoint snapToAngle(PixelPoint a, PixelPoint b);
// The rectangle with corners a and b: its outline in the pen width (the pen's footprint
// along the four edges), or filled (only the rectangle itself, whatever the pen).
Shape rectangleShape(PixelPoint a, PixelPoint b, int penWidth, bool filled);
// The part of the item a shape covers; empty when it lies outside.
PixelRect shapeBounds(const Shape& shape, const Bitmap& item);
// Paints a shape in `color`, clipped to the item.
void paintShape(Bitmap& item, const Shape& shape, TColor color);

// Reverses the order of the columns (horizontally) or rows (vertically) inside a rectangle,
// clipped to the item.
void mirrorHorizontally(Bitmap& item, const PixelRect& rect);
void mirrorVertically(Bitmap& item, const PixelRect& rect);

} // namespace zarvel::core
