/*
 * Paints one pen dab per case on a small white item and compares the whole item, drawn as rows of
 * text, with the expected picture, so a stray pixel fails as surely as a lacking one.
 */
#include "core/editing/PenTool.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

// A colour that is neither white nor red becomes '?', which no expected row contains, so it fails
// the comparison.
std::vector<std::string> painted(const Bitmap& item)
{
    std::vector<std::string> rows;
    for (int y = 0; y < item.height(); ++y) {
        std::string row;
        for (int x = 0; x < item.width(); ++x)
            row += item.pixel(x, y) == clWhite ? '.' : item.pixel(x, y) == clRed ? '#' : '?';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(PenFootprint, HalfWidthBlockEndingAtTheSelectedPixelClippedToTheItem)
{
    using Rows = std::vector<std::string>;
    // With h = width / 2, widths 3 and 5 cover col - h to col + h - 1, and rows likewise: width 5
    // at 2,2 fills 0 to 3. A centre outside still paints what reaches in, as 7,6 does at 5,4. At
    // INT_MAX and INT_MIN those sums exceed int, yet nothing may be painted.
    const struct { int col; int row; int width; Rows result; } cases[] = {
        {2, 2, 1, {"......", "......", "..#...", "......", "......"}},
        {2, 2, 3, {"......", ".##...", ".##...", "......", "......"}},
        {2, 2, 5, {"####..", "####..", "####..", "####..", "......"}},
        {0, 0, 1, {"#.....", "......", "......", "......", "......"}},
        {0, 0, 3, {"#.....", "......", "......", "......", "......"}},
        {0, 0, 5, {"##....", "##....", "......", "......", "......"}},
        {5, 4, 3, {"......", "......", "......", "....##", "....##"}},
        {5, 4, 5, {"......", "......", "...###", "...###", "...###"}},
        {5, 0, 5, {"...###", "...###", "......", "......", "......"}},
        {0, 4, 5, {"......", "......", "##....", "##....", "##...."}},
        {7, 6, 5, {"......", "......", "......", "......", ".....#"}},
        {6, 2, 1, {"......", "......", "......", "......", "......"}},
        {-1, 2, 3, {"......", "......", "......", "......", "......"}},
        {INT_MAX, INT_MAX, 5, {"......", "......", "......", "......", "......"}},
        {INT_MIN, 0, 5, {"......", "......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        Bitmap item(6, 5, clWhite);
        paintPen(item, c.col, c.row, c.width, clRed);
        EXPECT_EQ(painted(item), c.result) << c.col << "," << c.row << " width " << c.width;
    }
}
