/*
 * Covers the steps that build a preview: placing an item, tinting the puppy, turning black into
 * empty space and drawing both pictures over a background. Placement and colour rules are checked
 * as tables of numbers. The drawing tests write pictures as rows of characters and turn the
 * resulting bitmap back into characters, so a mismatch can be read as a picture. White counts as
 * empty throughout, which is why colours one step from white or black appear beside the pure ones.
 */
#include "core/frame/Composition.h"
#include "core/files/Failure.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

// Small pictures: one character per pixel.
const std::map<char, TColor> kLegend = {
    {'.', clWhite}, {'k', clBlack}, {'P', 0x3060A0}, {'N', 0xFFFFFE}, {'I', 0x0000C0},
    {'K', 0x010000}, {'B', 0x00FF00}, {'M', 0xFF00FF},
};

// The first row sets the width, so there must be at least one row and all must be equally long. A
// character outside the legend throws from at().
Bitmap picture(const std::vector<std::string>& rows)
{
    Bitmap bitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, kLegend.at(rows[y][x]));
    }
    return bitmap;
}

std::vector<std::string> describe(const Bitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width(); ++x) {
            // A colour outside the legend stays '?', so two different unlisted colours look alike
            // here; a test that uses such colours must compare the pixels as well.
            char symbol = '?';
            for (const auto& [c, color] : kLegend) {
                if (color == bitmap.pixel(x, y))
                    symbol = c;
            }
            row += symbol;
        }
        rows.push_back(row);
    }
    return rows;
}

// Gives the number or the failure's message as text, so that one table can hold both outcomes.
std::string placedTop(int height, int cy)
{
    try {
        return std::to_string(placementTop(height, cy));
    } catch (const Failure& f) {
        return f.what();
    }
}

PixelFormat paletteOf(int bits, std::vector<TColor> palette)
{
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.palette = std::move(palette);
    return format;
}

} // namespace

TEST(Placement, LeftRoundsHalvesToEvenAndWrapsTo32Bits)
{
    // The base is 80 - cx. In these rows a width that is even but not a multiple of 4 adds one:
    // with cx 20, width 50 gives 61 while 48, 49 and 51 give 60.
    const struct { int width; int cx; int left; } cases[] = {
        {48, 20, 60},
        {49, 20, 60},
        {50, 20, 61},
        {51, 20, 60},
        {2, 0, 81},
        {1, 0, 80},
        {0, 0, 80},
        {161, 80, 0},
        {50, -100, 181},
        {50, 200, -119},
        {INT_MAX, 0, 80},
        {INT_MIN, 0, 80},
        {48, INT_MIN, INT_MIN + 80},   // 80 - INT_MIN wraps
        {48, INT_MAX, 80 - INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placementLeft(c.width, c.cx), c.left) << c.width << ", " << c.cx;
}

TEST(Placement, TopInChecked32BitArithmetic)
{
    // The steps run in the order 121 - height - cy - 40, each one checked: 30 and 5 give 91, 86,
    // then 46. The order decides which inputs overflow, so regrouping the constants into 81 would
    // let the INT_MAX, 121 row pass.
    const struct { int height; int cy; std::string top; } cases[] = {
        {30, 5, "46"},
        {0, 0, "81"},
        {121, 0, "-40"},
        {10, -100, "171"},
        {60, 200, "-179"},
        {INT_MAX, 0, std::to_string(81 - INT_MAX)},
        {0, INT_MIN, "Integer overflow"},          // 121 - 0 - INT_MIN
        {INT_MIN, 0, "Integer overflow"},          // 121 - INT_MIN
        {INT_MAX, 121, "Integer overflow"},        // only the last step, - 40, overflows
        {-INT_MAX, 121, "Integer overflow"},       // 121 + INT_MAX
    };
    for (const auto& c : cases)
        EXPECT_EQ(placedTop(c.height, c.cy), c.top) << c.height << ", " << c.cy;
}

TEST(Tint, AndsEveryColourButWhiteAndBlack)
{
    // The AND works on bits, not on brightness: FFFF00 with 00FFFF leaves only the shared 00FF00.
    // Near-white is tinted although white is not, and near-black 010000 can end as pure black.
    const struct { TColor color; TColor tint; TColor result; } cases[] = {
        {0x808080, clOrange, 0x008080},
        {clWhite, clOrange, clWhite},
        {clBlack, clOrange, clBlack},
        {0xFFFFFE, clOrange, 0x0080FE},
        {0x010000, clOrange, 0x000000},
        {0x123456, clWhite, 0x123456},
        {0x123456, clBlack, clBlack},
        {0xFFFF00, 0x00FFFF, 0x00FF00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tintColor(c.color, c.tint), c.result) << std::hex << c.color << " & " << c.tint;
}

TEST(Tint, EveryStorageGivesWhatPixelByPixelWritingGives)
{
    // Some tinted colours are in the table, such as 808080 becoming 008080. Others are not, such
    // as 3060A0 becoming 0000A0, so the choice of a nearest entry is tested too.
    const std::vector<TColor> palette = {clWhite, clBlack, 0x808080, 0x008080, 0x3060A0, 0x002080,
                                         0xFFFFFE, 0x0080FE, 0x010203};
    const PixelFormat formats[] = {PixelFormat{}, paletteOf(8, palette), paletteOf(4, palette),
                                   paletteOf(1, {clWhite, 0x808080}), paletteOf(24, {})};
    for (const PixelFormat& format : formats) {
        Bitmap puppy(7, 3, format);
        // Seven colours on seven columns, shifted by one in each row, put every colour in every
        // row. The odd width makes a row end inside a byte at 4 bits and at 1 bit.
        const TColor colors[] = {clWhite, 0x808080, clBlack, 0x3060A0, 0xFFFFFE, 0x010203, 0x808080};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x)
                puppy.setPixel(x, y, colors[(x + y) % 7]);
        }
        Bitmap expected = puppy;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x)
                expected.setPixel(x, y, tintColor(expected.pixel(x, y), clOrange));
        }

        tintPuppy(puppy, clOrange);

        EXPECT_EQ(describe(puppy), describe(expected)) << format.bitsPerPixel;
        // Compares exact values, because describe() shows every colour outside the legend as the
        // same '?'.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(puppy.pixel(x, y), expected.pixel(x, y)) << format.bitsPerPixel << " at " << x << "," << y;
        }
        // The tint may change which entries the pixels use, but not the table or the depth.
        EXPECT_EQ(puppy.format(), format);
    }
    // The loop above takes its expected colours from tintColor() itself; this checks one pixel
    // against a fixed number.
    Bitmap grey(1, 1, 0x808080);
    tintPuppy(grey, clOrange);
    EXPECT_EQ(grey.pixel(0, 0), 0x008080u);
}

// A tinted colour may be nearest to another entry that pixels use too: each pixel is
// mapped by its own index once, never again through the entry it was mapped to. With red
// alone, (200,120,0) is nearest to (100,50,0), and (100,50,0) nearest to (60,0,0).
TEST(Tint, EachIndexMapsOnceEvenOntoAnEntryInUse)
{
    const TColor orange = rgb(200, 120, 0);
    const TColor brown = rgb(100, 50, 0);
    const TColor dark = rgb(60, 0, 0);
    for (const int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        Bitmap puppy(4, 2, paletteOf(bits, {orange, brown, dark, clWhite}));
        const TColor rows[2][4] = {{orange, brown, dark, clWhite}, {brown, orange, orange, dark}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                puppy.setPixel(x, y, rows[y][x]);
        }

        // Red leaves orange as (200,0,0), whose squared distance is 12500 to brown, 14400 to
        // orange and 19600 to dark. Brown becomes (100,0,0), 1600 from dark and 2500 from itself.
        // Mapping a pixel twice would therefore take orange on to dark.
        tintPuppy(puppy, clRed);

        const TColor expected[2][4] = {{brown, dark, dark, clWhite}, {dark, brown, brown, dark}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(puppy.pixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST(BlackToWhite, OnlyPureBlackBecomesEmpty)
{
    // K, one step from black, must survive, or dark parts of an item would turn into holes.
    Bitmap item = picture({"kKI", "k.P"});
    blackToWhite(item);
    EXPECT_EQ(describe(item), (std::vector<std::string>{".KI", "..P"}));
}

TEST(Compose, ClearsThenDrawsPuppyThenItemWithoutWhiteClipped)
{
    // The puppy is cut at the preview's left and top edges, the item at its right and
    // bottom edges; near-white N and near-black K are drawn like any colour.
    const Bitmap puppy = picture({
        "PP.P",
        "P.PN",
        ".PPP",
        "PPPP",
    });
    const Bitmap item = picture({
        "I..K",
        ".I..",
        "..II",
        "IIII",
    });
    // Starts black, so any pixel the clearing misses would show as k.
    Bitmap preview(5, 4, clBlack);

    composePreview(preview, kLegend.at('B'), puppy, -1, -1, item, 2, 1);
    EXPECT_EQ(describe(preview), (std::vector<std::string>{
        "BPNBB",
        "PPIBB",
        "PPPIB",
        "BBBBI",
    }));

    // The refresh without clearing keeps what the preview held under empty pixels.
    preview.fillRect(0, 0, 5, 4, kLegend.at('M'));
    // Same pictures and places as before, so the result differs only where both are empty or
    // absent: M stays where B was.
    drawOver(preview, puppy, -1, -1, item, 2, 1);
    EXPECT_EQ(describe(preview), (std::vector<std::string>{
        "MPNMM",
        "PPIMM",
        "PPPIM",
        "MMMMI",
    }));

    // Entirely outside, or empty: nothing drawn.
    composePreview(preview, kLegend.at('B'), puppy, 5, 0, Bitmap(), 0, 0);
    EXPECT_EQ(describe(preview), (std::vector<std::string>(4, "BBBBB")));
}
