#include "core/Failure.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

using namespace zarvel::core;

namespace {

PixelFormat greys(int bitsPerPixel = 8)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    const int entries = std::min(64, 1 << bitsPerPixel);
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        format.palette.push_back(rgb(v, v, v));
    }
    return format;
}

// A snapshot told apart by the grey of its first pixel.
Bitmap snapshot(int number)
{
    Bitmap bitmap(3, 2, greys());
    bitmap.setPixel(0, 0, greys().palette[static_cast<std::size_t>(number)]);
    return bitmap;
}

// Same size, format and stored bytes.
::testing::AssertionResult sameImage(const Bitmap& actual, const Bitmap& expected)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return ::testing::AssertionFailure() << actual.width() << " x " << actual.height() << " instead of "
                                             << expected.width() << " x " << expected.height();
    if (actual.format() != expected.format())
        return ::testing::AssertionFailure() << "the pixel format differs";
    for (int y = 0; y < actual.height(); ++y)
        if (std::memcmp(actual.bits() + y * actual.stride(), expected.bits() + y * expected.stride(), actual.stride()) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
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

    Bitmap item = snapshot(60);
    while (!model.empty()) {
        ASSERT_TRUE(history.undoInto(item));
        EXPECT_EQ(item.pixel(0, 0), greys().palette[static_cast<std::size_t>(model.back())]);
        EXPECT_EQ(item.format(), greys()); // a snapshot keeps the item's file format
        model.pop_back();
    }
    EXPECT_TRUE(history.isEmpty());
    const Bitmap before = item;
    EXPECT_FALSE(history.undoInto(item));
    EXPECT_TRUE(sameImage(item, before));
}

TEST(UndoHistory, SnapshotSmallerThanTheImageSizeFails)
{
    UndoHistory history; // 16 x 16 before the first item
    EXPECT_EQ(history.width(), 16);
    EXPECT_EQ(history.height(), 16);
    const Bitmap tooSmall[] = {Bitmap(), Bitmap(15, 16), Bitmap(16, 15)};
    for (const Bitmap& bitmap : tooSmall) {
        for (const bool asChange : {false, true}) {
            try {
                history.beginGesture();
                if (asChange)
                    history.record(bitmap, 0, 0, 1, 1);
                else
                    history.add(bitmap);
                ADD_FAILURE() << bitmap.width() << " x " << bitmap.height() << " was taken";
            } catch (const Failure& f) {
                EXPECT_STREQ(f.what(), "Invalid image size");
            }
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

// One gesture adds one entry however many changes it records, and one undo takes the
// whole gesture back; a gesture that records nothing adds nothing.
TEST(UndoHistory, OneEntryPerGesture)
{
    Bitmap item(7, 5, greys(4));
    item.fillRect(0, 0, 7, 5, rgb(255, 255, 255));
    UndoHistory history;
    history.reset(7, 5);
    history.add(item);
    const Bitmap loaded = item;

    history.beginGesture(); // a press with the pointer: nothing recorded
    EXPECT_EQ(history.count(), 1);

    history.beginGesture();
    const struct { int left, top, right, bottom; } dabs[] = {
        {0, 0, 1, 1}, {5, 3, 7, 5}, {-2, -2, 2, 2}, {6, 4, 9, 8}, {3, 2, 3, 2} /* empty */};
    for (const auto& d : dabs) {
        history.record(item, d.left, d.top, d.right, d.bottom);
        item.fillRect(d.left, d.top, d.right, d.bottom, rgb(0, 0, 0));
    }
    EXPECT_EQ(history.count(), 2);
    const Bitmap afterFirst = item;

    // A gesture that only records an empty rectangle still adds an entry, which gives the
    // item back unchanged.
    history.beginGesture();
    history.record(item, 2, 2, 2, 2);
    EXPECT_EQ(history.count(), 3);
    ASSERT_TRUE(history.undoInto(item));
    EXPECT_TRUE(sameImage(item, afterFirst));

    ASSERT_TRUE(history.undoInto(item));
    EXPECT_TRUE(sameImage(item, loaded));
    EXPECT_EQ(history.count(), 1);

    // An undo ends the gesture: a change made after it starts a new entry.
    history.beginGesture();
    history.record(item, 1, 1, 2, 2);
    item.setPixel(1, 1, rgb(0, 0, 0));
    ASSERT_TRUE(history.undoInto(item));
    history.record(item, 4, 1, 5, 2);
    item.setPixel(4, 1, rgb(0, 0, 0));
    EXPECT_EQ(history.count(), 2);
    ASSERT_TRUE(history.undoInto(item));
    EXPECT_TRUE(sameImage(item, loaded));

    // So does a reset for a new item.
    history.beginGesture();
    history.record(item, 0, 0, 1, 1);
    history.reset(7, 5);
    history.add(item);
    history.record(item, 0, 0, 1, 1);
    EXPECT_EQ(history.count(), 2);
}

// Random gestures over items of several formats, against a model that keeps a full copy
// of the item before every gesture's first change.
TEST(UndoHistory, MatchesAModelOfFullCopies)
{
    for (const int bitsPerPixel : {1, 4, 8, 24}) {
        PixelFormat format = bitsPerPixel == 24 ? PixelFormat{} : greys(bitsPerPixel);
        format.bitsPerPixel = bitsPerPixel;
        std::mt19937 random(static_cast<unsigned>(bitsPerPixel));
        const auto roll = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

        Bitmap item(13, 9, format);
        item.fillRect(0, 0, 13, 9, rgb(255, 255, 255));
        UndoHistory history;
        history.reset(13, 9);
        history.add(item);
        std::deque<Bitmap> model{item};

        for (int step = 0; step < 400; ++step) {
            if (roll(0, 4) == 0) {
                const bool undone = history.undoInto(item);
                ASSERT_EQ(undone, !model.empty());
                if (undone) {
                    ASSERT_TRUE(sameImage(item, model.back())) << bitsPerPixel << " bits, step " << step;
                    model.pop_back();
                }
                continue;
            }
            history.beginGesture();
            const int changes = roll(0, 4);
            for (int change = 0; change < changes; ++change) {
                const int left = roll(-3, 14);
                const int top = roll(-3, 10);
                const int right = left + roll(0, 5);
                const int bottom = top + roll(0, 5);
                if (change == 0) {
                    model.push_back(item);
                    if (model.size() > UndoHistory::kCapacity)
                        model.pop_front();
                }
                history.record(item, left, top, right, bottom);
                const auto grey = static_cast<std::uint8_t>(roll(0, 255));
                item.fillRect(left, top, right, bottom, rgb(grey, grey, grey));
            }
            ASSERT_EQ(history.count(), static_cast<int>(model.size()));
        }
        while (!model.empty()) {
            ASSERT_TRUE(history.undoInto(item));
            ASSERT_TRUE(sameImage(item, model.back())) << bitsPerPixel << " bits";
            model.pop_back();
        }
        EXPECT_FALSE(history.undoInto(item));
    }
}
