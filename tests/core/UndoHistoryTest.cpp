#include "core/Bmp.h"
#include "core/Failure.h"
#include "core/PenTool.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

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

TEST(UndoHistory, KeepsTheNewestFiftyGestures)
{
    Bitmap item(60, 4, greys());
    const TColor painted = greys().palette[63];
    UndoHistory history;
    history.reset(60, 4);
    history.add(item);
    for (int gesture = 0; gesture < 53; ++gesture) {
        history.beginGesture();
        history.record(item, gesture, 0, gesture + 1, 1);
        item.setPixel(gesture, 0, painted);
        history.record(item, gesture, 1, gesture + 1, 2); // the same gesture: no new entry
        item.setPixel(gesture, 1, painted);
    }
    EXPECT_EQ(history.count(), 50); // the loaded state and the first two gestures are gone
    while (history.undoInto(item)) {
    }
    for (int x = 0; x < 60; ++x) {
        const TColor expected = x < 3 ? painted : greys().palette[0];
        EXPECT_EQ(item.pixel(x, 0), expected) << x;
        EXPECT_EQ(item.pixel(x, 1), expected) << x;
    }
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
    for (const int bitsPerPixel : {1, 2, 4, 8, 16, 24, 32}) {
        PixelFormat format = bitsPerPixel > 8 ? PixelFormat{} : greys(bitsPerPixel);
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

// A run-length item saves back as the bytes it was read from once its first edit is undone:
// the restored storage is the loaded one, byte for byte.
TEST(UndoHistory, UndoBackToTheLoadedRunLengthItemSavesItsFileBytes)
{
    std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0};
    const std::uint8_t info[40] = {40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0,
                                   12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), info, info + 40);
    const std::uint8_t table[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    file.insert(file.end(), table, table + 8);
    const std::uint8_t runs[12] = {4, 1, 0, 0, 2, 0, 2, 1, 0, 0, 0, 1};
    file.insert(file.end(), runs, runs + 12);
    file[2] = static_cast<std::uint8_t>(file.size());

    Bitmap item = decodeBmp(file.data(), file.size());
    ASSERT_EQ(encodeBmp(item), file);
    UndoHistory history;
    history.reset(item.width(), item.height());
    history.add(item);
    history.beginGesture();
    history.record(item, 1, 1, 2, 2);
    item.setPixel(1, 1, clBlack);
    ASSERT_NE(encodeBmp(item), file);
    ASSERT_TRUE(history.undoInto(item));
    EXPECT_EQ(encodeBmp(item), file);
}

// A 16384 x 16384 item: strokes of a 5-pixel pen keep only their rectangles, and undo
// brings back every state between them.
TEST(UndoHistory, LargeItemHoldsWhatTheStrokesChanged)
{
    constexpr int kSize = 16384;
    const struct { int bitsPerPixel, width, height; } cases[] = {{1, kSize, kSize}, {8, kSize, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE("bits per pixel " + std::to_string(c.bitsPerPixel));
        Bitmap item(c.width, c.height, greys(c.bitsPerPixel));
        const auto fingerprint = [&item] {
            std::uint64_t hash = 1469598103934665603ull;
            const std::uint64_t* words = reinterpret_cast<const std::uint64_t*>(item.bits());
            const std::size_t count = item.stride() * std::size_t(item.height()) / 8;
            for (std::size_t i = 0; i < count; ++i)
                hash = (hash ^ words[i]) * 1099511628211ull;
            return hash;
        };
        UndoHistory history;
        history.reset(c.width, c.height);
        history.add(item);
        EXPECT_EQ(history.storedBytes(), 0u);

        // Each stroke: a drag of 40 cells in its own direction, one record per cell.
        std::vector<std::uint64_t> before;
        constexpr int kStrokes = 60;
        for (int stroke = 0; stroke < kStrokes; ++stroke) {
            before.push_back(fingerprint());
            history.beginGesture();
            int col = (stroke * 2713) % c.width;
            int row = (stroke * 1361) % c.height;
            const int dx = stroke % 3 - 1;
            const int dy = stroke % 2 == 0 ? 1 : -1;
            for (int cell = 0; cell < 40; ++cell, col += dx, row += dy) {
                history.record(item, col - 2, row - 2, col + 2, row + 2);
                paintPen(item, col, row, 5, stroke % 2 == 0 ? clWhite : clBlack);
            }
        }
        EXPECT_EQ(history.count(), UndoHistory::kCapacity);
        // At most a 44 x 44 rectangle per stroke, in whole bytes.
        const std::size_t rowBytes = (44 * std::size_t(c.bitsPerPixel) + 7) / 8 + 1;
        EXPECT_LE(history.storedBytes(), std::size_t(UndoHistory::kCapacity) * rowBytes * 44);
        EXPECT_GT(history.storedBytes(), 0u);

        for (int stroke = kStrokes - 1; stroke >= kStrokes - UndoHistory::kCapacity; --stroke) {
            ASSERT_TRUE(history.undoInto(item));
            ASSERT_EQ(fingerprint(), before[std::size_t(stroke)]) << "after undoing stroke " << stroke;
        }
        EXPECT_TRUE(history.isEmpty());
        EXPECT_EQ(history.storedBytes(), 0u);
    }
}
