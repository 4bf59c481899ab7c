#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"

namespace zarvel::core {

// Pixels of an item: columns left..right-1 and rows top..bottom-1.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isEmpty() const { return left >= right || top >= bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The pixels a pen covers at the selected pixel (col, row), clipped to the item (empty
// when the pen lies wholly outside it).
using PenFootprint = PixelRect;
// Width 1 covers that pixel; a wider pen, with h = width / 2, covers columns col-h to
// col+h-1 and rows row-h to row+h-1.
PenFootprint penFootprint(const Bitmap& item, int col, int row, int penWidth);
// The same footprint, not clipped.
PixelRect penRect(int col, int row, int penWidth);

// Paints the pen footprint at the selected pixel (col, row) of an item, clipped to it.
// Width 1 paints that pixel; a wider pen, with h = width / 2, fills columns col-h to
// col+h-1 and rows row-h to row+h-1: width 3 is a 2 x 2 block whose bottom-right pixel
// is the selected one, width 5 a 4 x 4 block.
void paintPen(Bitmap& item, int col, int row, int penWidth, TColor color);

} // namespace zarvel::core
