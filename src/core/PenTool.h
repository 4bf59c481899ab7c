#pragma once

#include "core/Bitmap.h"
#include "core/Color.h"

namespace zarvel::core {

// Paints the pen footprint at the selected pixel (col, row) of an item, clipped to it.
// Width 1 paints that pixel; a wider pen, with h = width / 2, fills columns col-h to
// col+h-1 and rows row-h to row+h-1: width 3 is a 2 x 2 block whose bottom-right pixel
// is the selected one, width 5 a 4 x 4 block.
void paintPen(Bitmap& item, int col, int row, int penWidth, TColor color);

} // namespace zarvel::core
