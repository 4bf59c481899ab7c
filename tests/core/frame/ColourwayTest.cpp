/*
 * Recolours a small bitmap through a map of colour pairs and checks both the pixels and the
 * report: how many changed, which colours were absent and which had to take a near table entry.
 * The tests share one picture and vary its storage and the map. Another test turns pairs of texts
 * into such a map.
 */
#include "core/frame/Colourway.h"

#include <gtest/gtest.h>

using namespace zarvel::core;

namespace {

constexpr TColor kBlue = 0xC05020; // 2050C0 as 0x00BBGGRR
constexpr TColor kRed = 0x2020C0;  // C02020
constexpr TColor kGreen = 0x20C020;

// Blue at (0,0) and (2,1), red at (1,0), three pixels white. A format with a table needs these
// three colours in it, or the tests would not start from exact pixels.
Bitmap stripes(const PixelFormat& format)
{
    Bitmap bitmap(3, 2, format);
    bitmap.fillRect(0, 0, 3, 2, clWhite);
    bitmap.setPixel(0, 0, kBlue);
    bitmap.setPixel(1, 0, kRed);
    bitmap.setPixel(2, 1, kBlue);
    return bitmap;
}

} // namespace

TEST(Colourway, PairsApplyAllAtOnce)
{
    PixelFormat format;
    format.bitsPerPixel = 24;
    Bitmap item = stripes(format);
    // Blue and red swap. Applied one after the other, the first pair would make all three pixels
    // red and the second would make them all blue.
    const ColourwayResult result = applyColourway(item, {{kBlue, kRed}, {kRed, kBlue}, {kGreen, clWhite}});
    EXPECT_EQ(item.pixel(0, 0), kRed);
    EXPECT_EQ(item.pixel(1, 0), kBlue);
    EXPECT_EQ(item.pixel(2, 1), kRed);
    EXPECT_EQ(item.pixel(0, 1), clWhite);
    EXPECT_EQ(result.pixels, 3u);
    EXPECT_TRUE(result.nearest.empty());
    EXPECT_EQ(result.absent, (std::vector<TColor>{kGreen}));
}

TEST(Colourway, AColourTheTableCannotHoldTakesTheNearestEntry)
{
    PixelFormat format;
    format.bitsPerPixel = 4;
    format.palette = {clWhite, kBlue, kRed, 0x1010A0};
    Bitmap item = stripes(format);
    // 1212A4 is 2, 2 and 4 away from 1010A0 in its channels, but 14, 14 and 28 from kRed.
    const ColourwayResult result = applyColourway(item, {{kBlue, 0x1212A4}});
    EXPECT_EQ(item.pixel(0, 0), TColor(0x1010A0));
    EXPECT_EQ(item.pixel(2, 1), TColor(0x1010A0));
    EXPECT_EQ(item.pixel(1, 0), kRed);
    ASSERT_EQ(result.nearest.size(), 1u);
    EXPECT_EQ(result.nearest[0], std::make_pair(TColor(0x1212A4), TColor(0x1010A0)));
}

TEST(Colourway, ColourTexts)
{
    ColourMap map;
    std::string bad;
    ASSERT_TRUE(parseColourMap({{"2050C0", "#c02020"}}, map, bad));
    EXPECT_EQ(map, (ColourMap{{kBlue, kRed}}));
    // Five digits are refused, and bad receives the text that failed, not its partner.
    EXPECT_FALSE(parseColourMap({{"2050C0", "C0202"}}, map, bad));
    EXPECT_EQ(bad, "C0202");
    EXPECT_FALSE(parseColourMap({{"red", "C02020"}}, map, bad));
    EXPECT_EQ(bad, "red");
}

// White is the empty space around an item: it is never painted over, and a colour the
// table cannot hold never becomes it, so no part of the item vanishes.
TEST(Colourway, TheEmptySpaceStaysEmptyAndNoPixelVanishes)
{
    PixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = {clWhite, kBlue, kRed};
    Bitmap item = stripes(format);
    // White is only 15 per channel from F0F0F0 and would win if it were allowed. The pair for
    // white changes nothing, so one pixel is counted.
    const ColourwayResult result = applyColourway(item, {{clWhite, kGreen}, {kRed, 0xF0F0F0}});
    EXPECT_EQ(item.pixel(0, 1), clWhite);
    EXPECT_EQ(item.pixel(1, 0), kBlue); // F0F0F0's nearest entry but white
    ASSERT_EQ(result.nearest.size(), 1u);
    EXPECT_EQ(result.nearest[0], std::make_pair(TColor(0xF0F0F0), kBlue));
    EXPECT_EQ(result.pixels, 1u);
    EXPECT_TRUE(result.absent.empty());
}
