#include "core/frame/OnionSkin.h"

#include <gtest/gtest.h>

using namespace zarvel::core;

// The skin is laid faintly where the edited item is empty, never over its pixels, never for
// the skin's white, and clipped to the preview.
TEST(OnionSkin, LaidFaintlyWhereTheItemIsEmptyOnly)
{
    Bitmap preview(10, 8, clWhite);
    preview.setPixel(5, 5, clBlue);
    Bitmap skin(4, 4, clRed);
    skin.setPixel(1, 1, clWhite);
    Bitmap item(2, 2, clWhite);
    item.setPixel(0, 0, clGray); // covers preview (4, 4)

    drawOnionSkin(preview, skin, -1 + 4, 3, item, 4, 4); // skin over x 3..6, y 3..6
    drawOnionSkin(preview, skin, 8, 6, item, 4, 4);      // partly outside the preview

    EXPECT_EQ(preview.pixel(3, 3), onionSkinColor(clWhite, clRed));
    EXPECT_EQ(preview.pixel(4, 4), clWhite); // under the item's pixel
    EXPECT_EQ(preview.pixel(5, 4), onionSkinColor(clWhite, clRed)); // the item's white
    EXPECT_EQ(preview.pixel(5, 5), onionSkinColor(clBlue, clRed));
    EXPECT_EQ(preview.pixel(6, 6), onionSkinColor(clWhite, clRed));
    EXPECT_EQ(preview.pixel(2, 3), clWhite);
    EXPECT_EQ(preview.pixel(8, 6), onionSkinColor(clWhite, clRed));
    EXPECT_EQ(preview.pixel(9, 7), clWhite); // the skin's white
    // The skin's own white leaves the preview as it is.
    Bitmap clear(10, 8, clWhite);
    drawOnionSkin(clear, skin, 0, 0, item, 9, 9);
    EXPECT_EQ(clear.pixel(1, 1), clWhite);
    // Faint: 35 % of the skin's colour.
    EXPECT_EQ(onionSkinColor(clWhite, clBlack), rgb(166, 166, 166));
}

// The settings: ranges, farther frames fainter, and a tint that keeps the colour's likeness.
TEST(OnionSkin, SettingsAndTints)
{
    const OnionSkinSettings wild{9, 90, true};
    EXPECT_EQ(wild.clamped().frames, 3);
    EXPECT_EQ(wild.clamped().percent, 60);
    EXPECT_EQ((OnionSkinSettings{0, 2, false}.clamped().percent), 10);
    const OnionSkinSettings three{3, 60, true};
    EXPECT_EQ(three.percentAt(1), 60);
    EXPECT_EQ(three.percentAt(2), 40);
    EXPECT_EQ(three.percentAt(3), 20);
    EXPECT_EQ(OnionSkinSettings{}.percentAt(1), kOnionSkinPercent);

    EXPECT_EQ(onionSkinColor(clWhite, clBlack, 60), rgb(102, 102, 102));
    EXPECT_EQ(onionSkinTinted(clWhite, kOnionPreviousTint), onionSkinColor(clWhite, kOnionPreviousTint, 50));
    // Previous and next tints set one colour apart.
    EXPECT_NE(onionSkinTinted(clGray, kOnionPreviousTint), onionSkinTinted(clGray, kOnionNextTint));
    Bitmap preview(3, 1, clWhite);
    drawOnionSkin(preview, Bitmap(1, 1, clGray), 1, 0, Bitmap(0, 0), 0, 0, 20, kOnionNextTint);
    EXPECT_EQ(preview.pixel(1, 0), onionSkinColor(clWhite, onionSkinTinted(clGray, kOnionNextTint), 20));
    EXPECT_EQ(preview.pixel(0, 0), clWhite);
}
