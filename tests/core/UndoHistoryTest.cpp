/*
 * Checks the undo history by undoing edits to bitmaps and comparing the result with the state
 * before them. An edit has a fixed order: beginGesture first, then record for each rectangle
 * before its pixels change. The first test runs the history beside a simple one made of full
 * copies, feeding both the same steps. The others compare with expected pixels, entry counts, file
 * bytes or a hash of the storage.
 */
#include "core/Bmp.h"
#include "core/Failure.h"
#include "core/PenTool.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

// Up to 8 bits the palette gets one entry per index, with v spread over 0 to 255: at 4 bits entry
// 5 has v = 5 * 255 / 15 = 85 and is rgb(85, 170, 42). No two entries are equal, so a wrongly
// restored index shows as a wrong colour.
PixelFormat withDepth(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel <= 8) {
        for (int i = 0; i < (1 << bitsPerPixel); ++i) {
            const auto v = static_cast<std::uint8_t>(i * 255 / ((1 << bitsPerPixel) - 1));
            format.palette.push_back(rgb(v, std::uint8_t(255 - v), std::uint8_t(v / 2)));
        }
    }
    return format;
}

// Copies whole rows of stride() bytes, so bytes behind the last pixel of a row are compared too.
std::vector<std::uint8_t> storage(const Bitmap& bitmap)
{
    return {bitmap.bits(), bitmap.bits() + bitmap.stride() * std::size_t(bitmap.height())};
}

// The history as full copies: an entry is the whole item as it was before its gesture.
class ModelHistory {
public:
    void add(const Bitmap& item) { push(item); }
    void beginGesture() { m_open = false; }
    // Must run before the item changes. Only the first call after beginGesture() copies; later
    // ones find the entry open, so one undo takes back the whole gesture. A gesture without a
    // record leaves no entry.
    void record(const Bitmap& item)
    {
        if (!m_open)
            push(item);
        m_open = true;
    }
    bool undoInto(Bitmap& item)
    {
        if (m_copies.empty())
            return false;
        item = m_copies.back();
        m_copies.pop_back();
        // Closes the entry just removed, so that a record after an undo makes a new one.
        m_open = false;
        return true;
    }
    int count() const { return static_cast<int>(m_copies.size()); }

private:
    void push(const Bitmap& item)
    {
        m_copies.push_back(item);
        if (m_copies.size() > UndoHistory::kCapacity)
            m_copies.pop_front();
    }
    std::deque<Bitmap> m_copies;
    bool m_open = false;
};

struct Case {
    int bitsPerPixel;
    int width;
    int height;
};

} // namespace

// Gestures of one to four rectangles each, in every direction, partly or wholly off the
// item, more gestures than the capacity, undos between them: after every step the item and
// the number of entries agree with full copies, byte for byte and in the item's format.
TEST(UndoHistory, AgreesWithFullCopiesInEveryPixelFormat)
{
    // Below 8 bits per pixel the rows end inside a byte: 37 pixels at 1 bit fill 4 bytes and 5
    // bits.
    const Case cases[] = {{1, 37, 11}, {2, 13, 9}, {4, 21, 17}, {8, 19, 23}, {16, 9, 7}, {24, 11, 13}, {32, 17, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bits per pixel " + std::to_string(c.bitsPerPixel));
        std::mt19937 random(static_cast<unsigned>(c.bitsPerPixel));
        const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        Bitmap item(c.width, c.height, withDepth(c.bitsPerPixel));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                item.setPixel(x, y, TColor(random()) & 0xFFFFFF);
        Bitmap modelItem = item;
        const PixelFormat format = item.format();
        UndoHistory history;
        ModelHistory model;
        history.reset(c.width, c.height);
        history.add(item);
        model.add(modelItem);

        // About one step in four is an undo, so some 105 gestures meet 35 undos and the count
        // would rise by about 70, past the capacity. Undos on an empty history can occur as well
        // and must return false in both.
        for (int step = 0; step < 140; ++step) {
            if (pick(0, 3) == 0) {
                ASSERT_EQ(history.undoInto(item), model.undoInto(modelItem));
            } else {
                history.beginGesture();
                model.beginGesture();
                for (int part = pick(1, 4); part > 0; --part) {
                    const int left = pick(-4, c.width + 1);
                    const int top = pick(-4, c.height + 1);
                    const int right = left + pick(0, 6);
                    const int bottom = top + pick(0, 6);
                    // The old pixels have to be recorded before fillRect overwrites them. The
                    // rectangle may be empty or lie off the item, as with left -4 and right -2,
                    // and the gesture still counts as an entry.
                    history.record(item, left, top, right, bottom);
                    model.record(modelItem);
                    const TColor color = TColor(random()) & 0xFFFFFF;
                    item.fillRect(left, top, right, bottom, color);
                    modelItem.fillRect(left, top, right, bottom, color);
                }
            }
            ASSERT_EQ(history.count(), model.count()) << "step " << step;
            ASSERT_EQ(storage(item), storage(modelItem)) << "step " << step;
        }
        while (model.undoInto(modelItem)) {
            ASSERT_TRUE(history.undoInto(item));
            ASSERT_EQ(storage(item), storage(modelItem));
        }
        EXPECT_TRUE(history.isEmpty());
        // With nothing left, undoInto must report false and leave the item as it is.
        EXPECT_FALSE(history.undoInto(item));
        EXPECT_EQ(storage(item), storage(modelItem));
        EXPECT_EQ(item.format(), format);
    }
}

TEST(UndoHistory, KeepsTheNewestFiftyGestures)
{
    Bitmap item(60, 4, withDepth(8));
    const TColor painted = withDepth(8).palette[255];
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
    // The added item and 53 gestures make 54 entries, so the four oldest are dropped: the added
    // one and gestures 0 to 2. The last undo therefore returns to the state before gesture 3,
    // where columns 0 to 2 are already painted.
    for (int x = 0; x < 60; ++x) {
        const TColor expected = x < 3 ? painted : withDepth(8).palette[0];
        EXPECT_EQ(item.pixel(x, 0), expected) << x;
        EXPECT_EQ(item.pixel(x, 1), expected) << x;
    }
}

TEST(UndoHistory, ItemSmallerThanTheImageSizeFails)
{
    UndoHistory history; // 16 x 16 before the first item
    EXPECT_EQ(history.width(), 16);
    EXPECT_EQ(history.height(), 16);
    const Bitmap tooSmall[] = {Bitmap(), Bitmap(15, 16), Bitmap(16, 15)};
    for (const Bitmap& bitmap : tooSmall) {
        // Both ways into the history have to refuse the bitmap, and neither may leave an entry
        // behind, which the isEmpty check after the loops confirms.
        for (const bool gesture : {false, true}) {
            try {
                if (gesture) {
                    history.beginGesture();
                    history.record(bitmap, 0, 0, 1, 1);
                } else {
                    history.add(bitmap);
                }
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
    history.add(Bitmap(3, 2));
    EXPECT_EQ(history.count(), 1);
}

// An untouched run-length item is saved as the bytes it was read from; after undoing the
// first edit it saves as those bytes again.
TEST(UndoHistory, UndoBackToTheLoadedRunLengthItemKeepsItsFileBytes)
{
    std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0};
    const std::uint8_t info[40] = {40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0,
                                   12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), info, info + 40);
    const std::uint8_t table[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    file.insert(file.end(), table, table + 8);
    const std::uint8_t runs[12] = {4, 1, 0, 0, 2, 0, 2, 1, 0, 0, 0, 1};
    file.insert(file.end(), runs, runs + 12);
    // The parts have 14, 40, 8 and 12 bytes, so the size is 74 and fits into this single byte. The
    // comparison with the encoded item needs it to be right.
    file[2] = static_cast<std::uint8_t>(file.size());

    Bitmap item = decodeBmp(file.data(), file.size());
    ASSERT_EQ(encodeBmp(item), file);
    UndoHistory history;
    history.reset(item.width(), item.height());
    history.add(item);
    history.beginGesture();
    history.record(item, 1, 1, 2, 2);
    item.setPixel(1, 1, clBlack);
    // Shows that the edit really changes the saved bytes; otherwise the final comparison would
    // hold even if undo did nothing.
    ASSERT_NE(encodeBmp(item), file);
    ASSERT_TRUE(history.undoInto(item));
    EXPECT_EQ(encodeBmp(item), file);
}

// A 16384 x 16384 item: strokes of a 5-pixel pen keep only their rectangles, and undo
// brings back every state between them.
TEST(UndoHistory, LargeItemHoldsWhatTheStrokesChanged)
{
    constexpr int kSize = 16384;
    const Case cases[] = {{1, kSize, kSize}, {8, kSize, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bits per pixel " + std::to_string(c.bitsPerPixel));
        Bitmap item(c.width, c.height, withDepth(c.bitsPerPixel));
        // Hashes the current storage, since keeping a full copy of 32 MiB per stroke would cost
        // far too much memory. Rows here are 2048 or 16384 bytes long, so dividing by 8 leaves no
        // bytes out. Both the xor and the multiplication by an odd number can be reversed, so a
        // change in a single word always changes the hash.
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
            // Strokes go left, straight or right, and up or down in turn. Stroke 0 starts at (0,
            // 0) with dx = -1, so it leaves the item at once and tests clipping.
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
        // The centre moves 39 cells and the rectangle adds 4, which stays within 44. The extra
        // byte per row allows for a rectangle that starts inside a byte. At 1 bit this gives 7 *
        // 44 = 308 bytes per stroke, at 8 bits 45 * 44 = 1980.
        EXPECT_LE(history.storedBytes(), std::size_t(UndoHistory::kCapacity) * rowBytes * 44);
        EXPECT_GT(history.storedBytes(), 0u);

        // Of 61 entries the newest 50 remain, so undo goes from stroke 59 back to stroke 10.
        for (int stroke = kStrokes - 1; stroke >= kStrokes - UndoHistory::kCapacity; --stroke) {
            ASSERT_TRUE(history.undoInto(item));
            ASSERT_EQ(fingerprint(), before[std::size_t(stroke)]) << "after undoing stroke " << stroke;
        }
        EXPECT_TRUE(history.isEmpty());
        EXPECT_EQ(history.storedBytes(), 0u);
    }
}
