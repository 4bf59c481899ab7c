#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/editing/PenTool.h"
#include "core/editing/UndoHistory.h"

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

// An item smaller than the image size is refused; an anchor move, which does not look at the
// item, is not.
TEST(UndoHistory, ItemSmallerThanTheImageSizeFails)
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

    history.beginGesture();
    history.recordMove(3, -1);
    Bitmap empty;
    const UndoHistory::Step undone = history.undoInto(empty);
    EXPECT_TRUE(undone.done && !undone.pixelsChanged);
    EXPECT_EQ(undone.centerXDelta, -3);
    EXPECT_EQ(undone.centerYDelta, 1);
    EXPECT_TRUE(history.redoInto(empty));
    EXPECT_EQ(history.count(), 1);

    history.reset(3, 2); // a new item: the history starts over
    EXPECT_TRUE(history.isEmpty());
    history.add(Bitmap(3, 2, greys()));
    EXPECT_EQ(history.count(), 1);
}

// A region goes back only into the storage it was taken from: undo and redo into an item of
// another size or depth fail and leave the history and the item as they were.
TEST(UndoHistory, UndoAndRedoIntoAnotherStorageFail)
{
    Bitmap item(6, 4, greys(4));
    item.fillRect(0, 0, 6, 4, clWhite);
    UndoHistory history;
    history.reset(6, 4);
    history.beginGesture();
    history.record(item, 1, 1, 3, 3);
    history.recordMove(2, 0);
    item.fillRect(1, 1, 3, 3, clBlack);
    const Bitmap others[] = {Bitmap(7, 4, greys(4)), Bitmap(6, 5, greys(4)), Bitmap(6, 4, greys(8))};
    for (const bool redo : {false, true}) {
        for (const Bitmap& other : others) {
            Bitmap wrong = other;
            try {
                if (redo)
                    history.redoInto(wrong);
                else
                    history.undoInto(wrong);
                ADD_FAILURE() << (redo ? "redo" : "undo") << " into " << other.width() << " x " << other.height()
                              << " at " << other.format().bitsPerPixel << " bits";
            } catch (const Failure& f) {
                EXPECT_STREQ(f.what(), "Invalid image size");
            }
            EXPECT_TRUE(sameImage(wrong, other));
            EXPECT_EQ(history.count(), redo ? 0 : 1);
            EXPECT_EQ(history.redoCount(), redo ? 1 : 0);
        }
        const Bitmap kept = item;
        const UndoHistory::Step step = redo ? history.redoInto(item) : history.undoInto(item);
        EXPECT_TRUE(step.pixelsChanged);
        EXPECT_EQ(step.centerXDelta, redo ? 2 : -2);
        EXPECT_FALSE(sameImage(item, kept));
    }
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

namespace {

// What the model keeps of the edited item: its pixels and its anchor offset, the sum of the
// anchor moves made and of the deltas undo and redo gave back.
struct ModelState {
    Bitmap item;
    std::int64_t centerX = 0;
    std::int64_t centerY = 0;
};

// Checks one undo or redo against the model's state it should have brought back: the item's
// bytes and anchors, and that the step tells what changed (every changed pixel inside its
// rectangle, the deltas from the state before).
::testing::AssertionResult tookBack(const UndoHistory::Step& step, const ModelState& before,
                                    ModelState& now, const ModelState& expected)
{
    if (!step)
        return ::testing::AssertionFailure() << "nothing was done";
    now.centerX += step.centerXDelta;
    now.centerY += step.centerYDelta;
    if (now.centerX != expected.centerX || now.centerY != expected.centerY)
        return ::testing::AssertionFailure() << "anchor offset " << now.centerX << ", " << now.centerY
                                             << " instead of " << expected.centerX << ", " << expected.centerY;
    const ::testing::AssertionResult same = sameImage(now.item, expected.item);
    if (!same)
        return same;
    bool changed = false;
    for (int y = 0; y < now.item.height(); ++y)
        for (int x = 0; x < now.item.width(); ++x)
            if (now.item.pixel(x, y) != before.item.pixel(x, y)) {
                changed = true;
                if (x < step.left || x >= step.right || y < step.top || y >= step.bottom)
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " changed outside "
                                                         << step.left << ".." << step.right << " x "
                                                         << step.top << ".." << step.bottom;
            }
    if (step.pixelsChanged != changed)
        return ::testing::AssertionFailure() << "pixelsChanged is " << step.pixelsChanged;
    return ::testing::AssertionSuccess();
}

} // namespace

// Random gestures (strokes, anchor moves, now and then both), undos, redos, new gestures
// after undos and resets over items of several formats, against a model that keeps a full
// copy of the state before every gesture's first change and of the state every undo replaces.
TEST(UndoHistory, MatchesAModelOfFullCopies)
{
    for (const int bitsPerPixel : {1, 2, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(bitsPerPixel) + " bits per pixel");
        PixelFormat format = bitsPerPixel > 8 ? PixelFormat{} : greys(bitsPerPixel);
        format.bitsPerPixel = bitsPerPixel;
        std::mt19937 random(static_cast<unsigned>(bitsPerPixel));
        const auto roll = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

        ModelState now{Bitmap(13, 9, format)};
        now.item.fillRect(0, 0, 13, 9, rgb(255, 255, 255));
        UndoHistory history;
        std::deque<ModelState> undoModel;
        std::deque<ModelState> redoModel;
        const auto load = [&] {
            history.reset(13, 9);
            history.add(now.item);
            undoModel.assign(1, now);
            redoModel.clear();
        };
        load();
        bool reachedCapacity = false;

        for (int turn = 0; turn < 1500; ++turn) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            const int action = roll(0, 299);
            if (action < 105) {
                const bool redo = action >= 60;
                std::deque<ModelState>& from = redo ? redoModel : undoModel;
                std::deque<ModelState>& to = redo ? undoModel : redoModel;
                const ModelState before = now;
                const UndoHistory::Step step = redo ? history.redoInto(now.item) : history.undoInto(now.item);
                ASSERT_EQ(bool(step), !from.empty()) << (redo ? "redo" : "undo");
                if (step) {
                    ASSERT_TRUE(tookBack(step, before, now, from.back())) << (redo ? "redo" : "undo");
                    to.push_back(before);
                    from.pop_back();
                }
            } else if (action < 106) {
                load();
            } else {
                // A gesture: strokes, anchor moves, or rarely both.
                const int kind = roll(0, 9); // 0..5 strokes, 6..8 moves, 9 both
                history.beginGesture();
                const int changes = roll(0, 4);
                for (int change = 0; change < changes; ++change) {
                    if (change == 0) {
                        undoModel.push_back(now);
                        if (undoModel.size() > UndoHistory::kCapacity)
                            undoModel.pop_front();
                        redoModel.clear();
                    }
                    if (kind < 6 || (kind == 9 && roll(0, 1) == 0)) {
                        const int left = roll(-3, 14);
                        const int top = roll(-3, 10);
                        const int right = left + roll(0, 5);
                        const int bottom = top + roll(0, 5);
                        history.record(now.item, left, top, right, bottom);
                        const auto grey = static_cast<std::uint8_t>(roll(0, 255));
                        now.item.fillRect(left, top, right, bottom, rgb(grey, grey, grey));
                    } else {
                        const int dx = roll(-12, 12);
                        const int dy = roll(-12, 12);
                        history.recordMove(dx, dy);
                        now.centerX += dx;
                        now.centerY += dy;
                    }
                }
            }
            ASSERT_EQ(history.count(), static_cast<int>(undoModel.size()));
            ASSERT_EQ(history.redoCount(), static_cast<int>(redoModel.size()));
            reachedCapacity = reachedCapacity || history.count() == UndoHistory::kCapacity;
        }
        EXPECT_TRUE(reachedCapacity); // the sequence also overflowed the cap
        while (!undoModel.empty()) {
            const ModelState before = now;
            ASSERT_TRUE(tookBack(history.undoInto(now.item), before, now, undoModel.back()));
            undoModel.pop_back();
        }
        EXPECT_FALSE(history.undoInto(now.item));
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

// A 16384 x 16384 item: strokes of a 5-pixel pen keep only their rectangles, undo brings
// back every state between them, and redo every state after them in the same bytes.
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

        before.push_back(fingerprint());
        const std::size_t held = history.storedBytes();

        for (int stroke = kStrokes - 1; stroke >= kStrokes - UndoHistory::kCapacity; --stroke) {
            ASSERT_TRUE(history.undoInto(item));
            ASSERT_EQ(fingerprint(), before[std::size_t(stroke)]) << "after undoing stroke " << stroke;
        }
        EXPECT_TRUE(history.isEmpty());
        EXPECT_EQ(history.redoCount(), UndoHistory::kCapacity);
        EXPECT_EQ(history.storedBytes(), held); // the same regions, now holding the painted bytes

        for (int stroke = kStrokes - UndoHistory::kCapacity; stroke < kStrokes - 1; ++stroke) {
            ASSERT_TRUE(history.redoInto(item));
            ASSERT_EQ(fingerprint(), before[std::size_t(stroke) + 1]) << "after redoing stroke " << stroke;
        }
        EXPECT_EQ(history.storedBytes(), held);

        // A new stroke drops the last stroke's redo and its bytes.
        history.beginGesture();
        history.record(item, 0, 0, 1, 1);
        EXPECT_FALSE(history.canRedo());
        EXPECT_LT(history.storedBytes(), held);
    }
}

// A files operation is an entry of its own: a held key's calls join it (old bytes of the
// first, new bytes of the last), an item switch keeps it while the item's entries go, and
// undo and redo hand it back in order.
TEST(UndoHistory, FilesStepsJoinWithinAGestureAndOutliveTheItem)
{
    const auto plan = [](std::vector<PlannedFile> files) {
        FramePlan p;
        p.files = std::move(files);
        return p;
    };
    Bitmap item(4, 4, clWhite);
    UndoHistory history;
    history.reset(4, 4);
    history.add(item);
    history.beginGesture();
    history.record(item, 0, 0, 1, 1);
    item.setPixel(0, 0, clBlack);

    history.beginGesture();
    history.recordFiles(plan({{"list", "a", "b", {}}}));
    history.recordFiles(plan({{"list", "b", "c", {}}, {"x.bmp", std::nullopt, "new", {}}}));
    ASSERT_EQ(history.count(), 3);
    const FramePlan* joined = history.filesToUndo();
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(joined->files.size(), 2u);
    EXPECT_EQ(joined->files[0].oldBytes, std::optional<std::string>("a"));
    EXPECT_EQ(joined->files[0].newBytes, std::optional<std::string>("c"));
    EXPECT_EQ(joined->files[1].oldBytes, std::nullopt);

    // A stroke after it is an entry of its own, even within the same gesture.
    history.record(item, 1, 1, 2, 2);
    EXPECT_EQ(history.count(), 4);
    EXPECT_EQ(history.filesToUndo(), nullptr);

    // Another item: only the files step stays.
    history.resetItem(8, 8);
    EXPECT_EQ(history.count(), 1);
    const UndoHistory::Step undone = history.undoInto(item);
    EXPECT_TRUE(undone.files);
    EXPECT_FALSE(undone.pixelsChanged);
    EXPECT_NE(history.filesToRedo(), nullptr);
    EXPECT_TRUE(history.isEmpty());
    EXPECT_TRUE(history.redoInto(item).files);
    // A new gesture drops the redo.
    history.beginGesture();
    history.recordFiles(plan({{"list", "c", "d", {}}}));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.count(), 2);
}

// The bytes held against a model that knows each entry's cost, under a small budget: random
// strokes of known sizes (one rectangle of an 8-bit item each), moves, and files steps of
// known sizes, some alone larger than the budget, with undos and redos between. The oldest
// entries go first, the newest stays whatever its size, undo and redo hold what they held.
TEST(UndoHistory, HoldsNoMoreThanItsBudgetDroppingTheOldestFirst)
{
    constexpr std::size_t kBudget = 20000;
    Bitmap item(100, 100, greys());
    UndoHistory history;
    history.reset(100, 100);
    history.setBudget(kBudget);
    EXPECT_EQ(UndoHistory().budget(), std::size_t(512) << 20);
    std::deque<std::size_t> undoModel;
    std::deque<std::size_t> redoModel;
    const auto sum = [](const std::deque<std::size_t>& costs) {
        std::size_t total = 0;
        for (const std::size_t cost : costs)
            total += cost;
        return total;
    };
    std::mt19937 random(7);
    const auto roll = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    bool dropped = false;
    for (int turn = 0; turn < 3000; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const int action = roll(0, 9);
        if (action < 3) {
            const bool redo = action == 2;
            std::deque<std::size_t>& from = redo ? redoModel : undoModel;
            std::deque<std::size_t>& to = redo ? undoModel : redoModel;
            ASSERT_EQ(bool(redo ? history.redoInto(item) : history.undoInto(item)), !from.empty());
            if (!from.empty()) {
                to.push_back(from.back());
                from.pop_back();
            }
        } else {
            history.beginGesture();
            std::size_t cost = UndoHistory::kEntryBytes;
            const int kind = roll(0, 2);
            if (kind == 0) {
                const int width = roll(1, 100);
                const int height = roll(1, 100);
                history.record(item, 0, 0, width, height);
                cost += std::size_t(width * height) + UndoHistory::kPieceBytes;
            } else if (kind == 1) {
                history.recordMove(1, -1);
            } else {
                const std::size_t size = std::size_t(roll(0, 30000));
                FramePlan plan;
                plan.files.push_back({"f.bmp", std::string(size / 2, 'o'), std::string(size - size / 2, 'n'), {}});
                EXPECT_EQ(UndoHistory::costOf(plan), cost + 5 + size);
                history.recordFiles(std::move(plan));
                cost += 5 + size;
            }
            redoModel.clear();
            undoModel.push_back(cost);
            while (undoModel.size() > std::size_t(UndoHistory::kCapacity)
                   || (undoModel.size() > 1 && sum(undoModel) > kBudget)) {
                undoModel.pop_front();
                dropped = true;
            }
        }
        ASSERT_EQ(history.count(), int(undoModel.size()));
        ASSERT_EQ(history.redoCount(), int(redoModel.size()));
        ASSERT_EQ(history.heldBytes(), sum(undoModel) + sum(redoModel));
    }
    EXPECT_TRUE(dropped);

    // A smaller budget drops the oldest at once, keeping the newest.
    history.beginGesture();
    history.recordMove(1, 0);
    history.setBudget(0);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.heldBytes(), UndoHistory::kEntryBytes);
}

