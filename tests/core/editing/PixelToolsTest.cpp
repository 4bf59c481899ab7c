#include "core/bmp/ImageConvert.h"
#include "core/editing/PixelTools.h"
#include "core/editing/Selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

using Rows = std::vector<std::string>;

// Pictures as rows of letters: '.' white, 'r' red, 'b' blue, 'g' green, 'k' near-black.
constexpr TColor kGreen = 0x00FF00;
TColor colorOf(char c)
{
    switch (c) {
    case 'r': return clRed;
    case 'b': return clBlue;
    case 'g': return kGreen;
    case 'k': return kNearBlack;
    default: return clWhite;
    }
}
char letterOf(TColor c)
{
    for (char l : std::string(".rbgk"))
        if (colorOf(l) == c)
            return l;
    return '?';
}

// An 8-bit item whose table holds white twice (indices 0 and 5), so that "the same colour"
// means the colour, not the index.
PixelFormat paletteFormat()
{
    PixelFormat f;
    f.bitsPerPixel = 8;
    f.palette = {clWhite, clRed, clBlue, kGreen, kNearBlack, clWhite};
    return f;
}

Bitmap itemOf(const Rows& rows, bool palette = true)
{
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    Bitmap item = palette ? Bitmap(w, h, paletteFormat()) : Bitmap(w, h, clWhite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            item.setPixel(x, y, colorOf(rows[std::size_t(y)][std::size_t(x)]));
    return item;
}

Rows rowsOf(const Bitmap& item)
{
    Rows rows;
    for (int y = 0; y < item.height(); ++y) {
        std::string row;
        for (int x = 0; x < item.width(); ++x)
            row += letterOf(item.pixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(FloodFill, FourConnectedAreaOfExactlyTheClickedColour)
{
    const Rows shape = {
        ".....",
        ".rrr.",
        ".r.r.",
        ".rrr.",
        "....r",
    };
    const struct { int x, y; char fill; Rows result; PixelRect changed; } cases[] = {
        // The closed shape's inside, white like the outside, is its own area.
        {2, 2, 'b', {".....", ".rrr.", ".rbr.", ".rrr.", "....r"}, {2, 2, 3, 3}},
        // The outside reaches round the shape but not through the diagonal gap to (4,4).
        {0, 0, 'g', {"ggggg", "grrrg", "gr.rg", "grrrg", "ggggr"}, {0, 0, 5, 5}},
        // The outline itself; the lone red pixel touches it only at a corner.
        {1, 1, 'b', {".....", ".bbb.", ".b.b.", ".bbb.", "....r"}, {1, 1, 4, 4}},
        {4, 4, 'b', {".....", ".rrr.", ".r.r.", ".rrr.", "....b"}, {4, 4, 5, 5}},
        // Same colour: nothing changes.
        {1, 1, 'r', shape, {}},
        // Outside the item.
        {5, 0, 'b', shape, {}},
        {-1, 0, 'b', shape, {}},
    };
    for (bool palette : {true, false}) {
        for (const auto& c : cases) {
            Bitmap item = itemOf(shape, palette);
            const PixelRect changed = floodFill(item, c.x, c.y, colorOf(c.fill));
            EXPECT_EQ(rowsOf(item), c.result) << c.x << "," << c.y << (palette ? " palette" : " 32-bit");
            EXPECT_EQ(changed, c.changed) << c.x << "," << c.y;
        }
    }
}

TEST(FloodFill, PaletteAreaSpansEntriesOfTheSameColourAndStoresTheNearestEntry)
{
    // Indices 0 and 5 both show white: the fill crosses from one to the other.
    Bitmap item = itemOf({"...", "...", "..."});
    item.bits()[1] = 5;
    item.bits()[item.stride() + 1] = 5;
    // A colour the table lacks: the pen would store the nearest entry, red.
    floodFill(item, 0, 0, 0x1010F0);
    EXPECT_EQ(rowsOf(item), (Rows{"rrr", "rrr", "rrr"}));
    // Filling with a colour stored as the area's own changes nothing.
    EXPECT_TRUE(floodFill(item, 0, 0, 0x0000F8).isEmpty());
}

TEST(Line, ClassicIntegerLineBothEndsIncluded)
{
    const auto points = [](PixelPoint a, PixelPoint b) {
        std::string text;
        for (const PixelPoint& p : linePoints(a, b))
            text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        return text;
    };
    EXPECT_EQ(points({0, 0}, {0, 0}), "0,0 ");
    EXPECT_EQ(points({0, 0}, {3, 0}), "0,0 1,0 2,0 3,0 ");
    EXPECT_EQ(points({3, 0}, {0, 0}), "3,0 2,0 1,0 0,0 ");
    EXPECT_EQ(points({0, 0}, {2, 2}), "0,0 1,1 2,2 ");
    EXPECT_EQ(points({0, 0}, {4, 2}), "0,0 1,0 2,1 3,1 4,2 ");
    EXPECT_EQ(points({0, 3}, {1, 0}), "0,3 0,2 1,1 1,0 ");
}

TEST(Line, PenWidthAndClipping)
{
    const struct { PixelPoint a, b; int pen; Rows result; } cases[] = {
        {{0, 0}, {4, 2}, 1, {"rr...", "..rr.", "....r", "....."}},
        {{1, 1}, {3, 1}, 3, {"rrrr.", "rrrr.", ".....", "....."}},
        // Ends outside the item: the visible part is drawn.
        {{-3, 3}, {7, 3}, 1, {".....", ".....", ".....", "rrrrr"}},
        {{-9, -9}, {-1, -1}, 5, {"r....", ".....", ".....", "....."}},
    };
    for (const auto& c : cases) {
        Bitmap item = itemOf({".....", ".....", ".....", "....."});
        const Shape shape = lineShape(c.a, c.b, c.pen);
        paintShape(item, shape, clRed);
        EXPECT_EQ(rowsOf(item), c.result) << c.a.x << "," << c.a.y << " pen " << c.pen;
        // The bounds hold every painted pixel and nothing beyond the item.
        const PixelRect bounds = shapeBounds(shape, item);
        for (int y = 0; y < item.height(); ++y)
            for (int x = 0; x < item.width(); ++x) {
                if (item.pixel(x, y) != clWhite) {
                    EXPECT_TRUE(bounds.contains(x, y)) << x << "," << y;
                }
            }
    }
}

TEST(Line, ShiftSnapsToTheNearestOf0_45_90Degrees)
{
    const struct { PixelPoint b; PixelPoint snapped; } cases[] = {
        {{10, 3}, {10, 0}},  {{-10, 4}, {-10, 0}}, {{3, -10}, {0, -10}},
        {{10, 7}, {10, 10}}, {{-6, 5}, {-6, 6}},   {{4, -5}, {5, -5}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapToAngle({0, 0}, c.b), c.snapped) << c.b.x << "," << c.b.y;
}

TEST(Rectangle, OutlineInPenWidthOrFilled)
{
    const struct { PixelPoint a, b; int pen; bool filled; Rows result; } cases[] = {
        {{1, 1}, {4, 3}, 1, false, {"......", ".rrrr.", ".r..r.", ".rrrr.", "......"}},
        {{4, 3}, {1, 1}, 1, false, {"......", ".rrrr.", ".r..r.", ".rrrr.", "......"}},
        {{1, 1}, {4, 3}, 1, true, {"......", ".rrrr.", ".rrrr.", ".rrrr.", "......"}},
        // A filled rectangle takes no notice of the pen.
        {{1, 1}, {4, 3}, 5, true, {"......", ".rrrr.", ".rrrr.", ".rrrr.", "......"}},
        // Width 3 is a 2 x 2 pen ending at each border pixel.
        {{1, 1}, {5, 4}, 3, false, {"rrrrrr", "rrrrrr", "rr..rr", "rrrrrr", "rrrrrr"}},
        {{2, 2}, {2, 2}, 1, false, {"......", "......", "..r...", "......", "......"}},
        {{-2, -2}, {2, 2}, 1, false, {"..r...", "..r...", "rrr...", "......", "......"}},
    };
    for (const auto& c : cases) {
        Bitmap item = itemOf({"......", "......", "......", "......", "......"});
        paintShape(item, rectangleShape(c.a, c.b, c.pen, c.filled), clRed);
        EXPECT_EQ(rowsOf(item), c.result) << c.a.x << "," << c.a.y << "-" << c.b.x << "," << c.b.y << " pen " << c.pen;
    }
}

TEST(Mirror, ReversesColumnsOrRowsInsideTheRectangleOnly)
{
    const Rows start = {"rb..", "g...", "k..b"};
    const struct { bool horizontally; PixelRect rect; Rows result; } cases[] = {
        {true, {0, 0, 4, 3}, {"..br", "...g", "b..k"}},
        {false, {0, 0, 4, 3}, {"k..b", "g...", "rb.."}},
        {true, {0, 0, 2, 1}, {"br..", "g...", "k..b"}},
        {false, {0, 0, 1, 3}, {"kb..", "g...", "r..b"}},
        // Clipped to the item.
        {true, {2, 0, 9, 3}, {"rb..", "g...", "k.b."}},
    };
    for (const auto& c : cases) {
        Bitmap item = itemOf(start);
        if (c.horizontally)
            mirrorHorizontally(item, c.rect);
        else
            mirrorVertically(item, c.rect);
        EXPECT_EQ(rowsOf(item), c.result);
    }
}

TEST(Selection, MovesLeaveWhiteAndCommitOnce)
{
    const Rows start = {"rb...", "gk...", ".....", "....."};
    Bitmap item = itemOf(start);
    Selection selection;
    selection.select({0, 0, 2, 2}, item);
    selection.moveBy(2, 1, item);
    selection.moveBy(1, 0, item);
    // Until the commit the item is untouched; the lifted place and the new one are what it writes.
    EXPECT_EQ(rowsOf(item), start);
    EXPECT_EQ(selection.commitBounds(item), (PixelRect{0, 0, 5, 3}));
    selection.commit(item);
    EXPECT_EQ(rowsOf(item), (Rows{".....", "...rb", "...gk", "....."}));
    EXPECT_FALSE(selection.isFloating());
    EXPECT_EQ(selection.rect(), (PixelRect{3, 1, 5, 3}));

    // A move past the edge keeps what stays inside; a cancel puts the selection back.
    selection.moveBy(1, 0, item);
    selection.cancel();
    EXPECT_EQ(selection.rect(), (PixelRect{3, 1, 5, 3}));
    selection.moveBy(1, 2, item);
    selection.commit(item);
    EXPECT_EQ(rowsOf(item), (Rows{".....", ".....", ".....", "....r"}));
}

TEST(Selection, OverlappingMoveAndWhiteFloatingPixelsAreTransparent)
{
    Bitmap item = itemOf({"r.b", "..."});
    Selection selection;
    selection.select({0, 0, 2, 1}, item); // "r."
    selection.moveBy(1, 0, item);
    selection.commit(item);
    // The white half of the selection does not cover blue.
    EXPECT_EQ(rowsOf(item), (Rows{".rb", "..."}));
}

TEST(Selection, ClearPasteAndCancel)
{
    Bitmap item = itemOf({"rb.", "gk."});
    Selection selection;
    selection.select({0, 0, 2, 1}, item);
    EXPECT_EQ(rowsOf(selection.pixels(item)), (Rows{"rb"}));
    selection.clear(item);
    EXPECT_EQ(rowsOf(item), (Rows{"...", "gk."}));

    // A paste floats until committed; a cancel leaves nothing chosen and nothing written.
    selection.paste(itemOf({"bb"}), 1, 0);
    EXPECT_TRUE(selection.isFloating());
    EXPECT_TRUE(selection.commitBounds(item) == (PixelRect{1, 0, 3, 1}));
    selection.cancel();
    EXPECT_FALSE(selection.isActive());
    EXPECT_EQ(rowsOf(item), (Rows{"...", "gk."}));

    // Clearing a moved selection clears where it was lifted from and drops it.
    selection.select({0, 1, 2, 2}, item);
    selection.moveBy(0, -1, item);
    EXPECT_TRUE(selection.clearBounds(item) == (PixelRect{0, 1, 2, 2}));
    selection.clear(item);
    EXPECT_EQ(rowsOf(item), (Rows{"...", "..."}));
}

TEST(ImageConversion, AlphaBlackAndTheColourTable)
{
    // 0xAARRGGBB: transparent, half-transparent red, pure black, red, a red the table lacks.
    const std::uint32_t image[] = {0x00123456, 0x7FFF0000, 0xFF000000, 0xFFFF0000, 0x80F01010, 0xFF00FF00};
    const struct { bool palette; const char* rows; std::size_t changed; std::size_t colours; } cases[] = {
        {true, "..krrg", 1, 1},
        {false, "..kr?g", 0, 0},
    };
    for (const auto& c : cases) {
        const PixelFormat format = c.palette ? paletteFormat() : Bitmap(1, 1).format();
        ConversionReport report;
        const Bitmap item = convertImage(image, 6, 1, 6, format, report);
        EXPECT_EQ(rowsOf(item), (Rows{c.rows})) << c.palette;
        EXPECT_EQ(item.format().bitsPerPixel, format.bitsPerPixel);
        EXPECT_EQ(report.blackPixels, 1u);
        EXPECT_EQ(report.changedPixels, c.changed);
        ASSERT_EQ(report.changedColors.size(), c.colours);
        const std::string text = describeConversion(report);
        EXPECT_NE(text.find("1 pure black pixel became 010101"), std::string::npos) << text;
        if (c.palette) {
            EXPECT_EQ(report.changedColors[0], std::make_pair(TColor(0x1010F0), clRed));
            EXPECT_NE(text.find("1 pixel took the nearest colour of the item's table: F01010 as FF0000"),
                      std::string::npos)
                << text;
        }
    }
}

TEST(ImageConversion, ExportThenConvertIntoWritesNothingAndKeepsEveryByte)
{
    Bitmap item = itemOf({"rb.", "gk.", "..."});
    item.bits()[2] = 5; // the second white entry
    const Bitmap before = item;
    std::vector<std::uint32_t> pixels(9);
    exportPixels(item, {0, 0, 3, 3}, pixels.data(), 3);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[2], 0x00FFFFFFu);
    ConversionReport report;
    EXPECT_EQ(convertInto(item, pixels.data(), 3, report), 0u);
    EXPECT_EQ(0, std::memcmp(item.bits(), before.bits(), item.stride() * 3));
    EXPECT_TRUE(describeConversion(report).empty());

    // A changed pixel is the only one written.
    pixels[4] = 0xFF0000FF;
    EXPECT_EQ(convertInto(item, pixels.data(), 3, report), 1u);
    EXPECT_EQ(rowsOf(item), (Rows{"rb.", "gb.", "..."}));
}

TEST(ImageConversion, PureBlackNeverLandsOnATablesPureBlack)
{
    PixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = {clWhite, clBlack, 0x303030, 0x0000F0};
    const std::uint32_t image[] = {0xFF000000, 0xFF010101, 0xFF000001};
    ConversionReport report;
    const Bitmap item = convertImage(image, 3, 1, 3, format, report);
    // Pure black and near-black alike take the grey, the nearest entry that is not pure
    // black; a colour merely close to black keeps the table's nearest entry.
    EXPECT_EQ(item.pixel(0, 0), TColor(0x303030));
    EXPECT_EQ(item.pixel(1, 0), TColor(0x303030));
    EXPECT_EQ(item.pixel(2, 0), clBlack);
    EXPECT_EQ(report.blackPixels, 1u);
}

// The storages fill the same area: the 8-bit one finds runs eight pixels at a time, so the
// picture is wider than a few words and its runs end anywhere in them.
TEST(FloodFill, StoragesAgreeOnAMaze)
{
    PixelFormat single;
    single.bitsPerPixel = 8;
    single.palette = {clWhite, clRed, clBlue};
    Bitmap eight(37, 23, single);
    Bitmap full(37, 23, clWhite);
    unsigned state = 12345;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            state = state * 1103515245u + 12345u;
            const TColor c = (state >> 16) % 3 == 0 ? clRed : clWhite;
            eight.setPixel(x, y, c);
            full.setPixel(x, y, c);
        }
    }
    for (const PixelPoint seed : {PixelPoint{0, 0}, PixelPoint{36, 22}, PixelPoint{18, 11}, PixelPoint{9, 3}}) {
        Bitmap a = eight;
        Bitmap b = full;
        EXPECT_EQ(floodFill(a, seed.x, seed.y, clBlue), floodFill(b, seed.x, seed.y, clBlue));
        EXPECT_EQ(rowsOf(a), rowsOf(b)) << seed.x << "," << seed.y;
    }
}
