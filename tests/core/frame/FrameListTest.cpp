/*
 * Checks that a frame list returns appended pictures pixel for pixel, in order and as 32-bit
 * bitmaps, and throws on a picture of another size.
 */
#include "core/frame/FrameList.h"

#include "core/files/Failure.h"

#include <gtest/gtest.h>

using namespace zarvel::core;

TEST(FrameList, KeepsExactCopiesInOrderBeyondItsReservation)
{
    FrameList frames(5, 3);
    frames.reserve(2);
    PixelFormat indexed;
    indexed.bitsPerPixel = 8;
    indexed.palette = {clBlack, clWhite, 0x123456};
    for (int k = 0; k < 40; ++k) { // grows past the reserved two
        // The corner colour equals the index, so a swapped or overwritten frame shows up when read
        // back.
        Bitmap picture(5, 3, TColor(k));
        // Last pixel of the 5 x 3 picture: a copy cut short would lose it.
        picture.setPixel(4, 2, 0xABCDEF);
        frames.append(picture);
    }
    Bitmap palettePicture(5, 3, indexed);
    palettePicture.setPixel(1, 1, 0x123456);
    frames.append(palettePicture);

    ASSERT_EQ(frames.count(), 41);
    for (int k = 0; k < 40; ++k) {
        const Bitmap frame = frames.frame(k);
        ASSERT_EQ(frame.width(), 5);
        ASSERT_EQ(frame.height(), 3);
        EXPECT_EQ(frame.pixel(0, 0), TColor(k));
        EXPECT_EQ(frame.pixel(4, 2), 0xABCDEFu);
    }
    const Bitmap converted = frames.frame(40);
    EXPECT_EQ(converted.format().bitsPerPixel, 32);
    EXPECT_EQ(converted.pixel(1, 1), 0x123456u);
    EXPECT_EQ(converted.pixel(0, 0), clBlack);

    frames.clear();
    EXPECT_TRUE(frames.isEmpty());
    // Clearing keeps the 5 x 3 size, and indices restart at 0.
    frames.append(Bitmap(5, 3, clWhite));
    EXPECT_EQ(frames.frame(0).pixel(2, 2), clWhite);
}

TEST(FrameList, RefusesPicturesOfAnotherSize)
{
    FrameList frames(161, 121);
    EXPECT_THROW(frames.append(Bitmap(160, 121)), Failure);
    EXPECT_THROW(frames.append(Bitmap()), Failure);
    // A refused picture must leave no partial frame behind.
    EXPECT_TRUE(frames.isEmpty());
}
