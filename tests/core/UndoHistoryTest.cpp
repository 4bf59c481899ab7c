#include "core/Failure.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <deque>

using namespace zarvel::core;

namespace {

PixelFormat greys()
{
    PixelFormat format;
    format.bitsPerPixel = 8;
    for (int i = 0; i < 64; ++i)
        format.palette.push_back(rgb(std::uint8_t(i * 4), std::uint8_t(i * 4), std::uint8_t(i * 4)));
    return format;
}

// A snapshot told apart by the grey of its first pixel.
Bitmap snapshot(int number)
{
    Bitmap bitmap(3, 2, greys());
    bitmap.setPixel(0, 0, greys().palette[static_cast<std::size_t>(number)]);
    return bitmap;
}

} // namespace

TEST(UndoHistory, KeepsTheNewestFiftyAndGivesThemBackNewestFirst)
{
    UndoHistory history;
    history.reset(3, 2);
    std::deque<int> model;
    for (int number = 0; number < 53; ++number) {
        history.add(snapshot(number));
        model.push_back(number);
        if (model.size() > 50)
            model.pop_front();
        ASSERT_EQ(history.count(), static_cast<int>(model.size()));
    }
    EXPECT_EQ(model.front(), 3); // the first three, the loaded state among them, are gone

    while (!model.empty()) {
        const Bitmap newest = history.takeNewest();
        EXPECT_EQ(newest.pixel(0, 0), greys().palette[static_cast<std::size_t>(model.back())]);
        EXPECT_EQ(newest.format(), greys()); // a snapshot keeps the item's file format
        model.pop_back();
    }
    EXPECT_TRUE(history.isEmpty());
    EXPECT_TRUE(history.takeNewest().isEmpty());
}

TEST(UndoHistory, SnapshotSmallerThanTheImageSizeFails)
{
    UndoHistory history; // 16 x 16 before the first item
    EXPECT_EQ(history.width(), 16);
    EXPECT_EQ(history.height(), 16);
    const Bitmap tooSmall[] = {Bitmap(), Bitmap(15, 16), Bitmap(16, 15)};
    for (const Bitmap& bitmap : tooSmall) {
        try {
            history.add(bitmap);
            ADD_FAILURE() << bitmap.width() << " x " << bitmap.height() << " was taken";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Invalid image size");
        }
    }
    EXPECT_TRUE(history.isEmpty());
    history.add(Bitmap(16, 16));
    EXPECT_EQ(history.count(), 1);

    history.reset(3, 2); // a new item: the list starts over
    EXPECT_TRUE(history.isEmpty());
    history.add(snapshot(1));
    EXPECT_EQ(history.count(), 1);
}
