#pragma once

#include "core/bmp/Bitmap.h"
#include "core/operations/FramePlan.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace zarvel::core {

// The bounded history of the edits of one item: what undo can take back, oldest first, and
// what redo can bring back again, newest undone last.
//
// Undo entries: one for the item as loaded and one for each gesture that changed the item.
// A gesture changes the item's pixels (a stroke), moves the edited frame's item anchors
// (CenterX and CenterY by whole numbers), or, rarely, both. A pixel entry keeps only the part
// of the item's storage its gesture changed (the bounding rectangle, as raw stored bytes),
// so it restores the item in its own pixel format and costs what was painted, not the whole
// item; a move entry keeps only the summed anchor delta, whatever the item's size.
//
// Undo swaps an entry's bytes with the item's: the item gets the state before the gesture
// and the entry then holds the state the undo replaced, which is what redo puts back (with
// a second swap). Undone entries wait for redo until the history records a new change: the
// first record() or recordMove() of a gesture, add() and reset() drop them.
//
// A files operation (an operation across frames of the item folder) is an entry of its own:
// it keeps the plan it committed, the old and new bytes of every file it wrote. The caller
// writes the files back (undoPlan) before undoInto() takes the entry back, and writes them
// again before redoInto() brings it back; an item switch keeps these entries, as they are
// of the folder, not of the edited item.
//
// At most kCapacity entries are held, undo and redo ones together, moves and strokes alike;
// a new entry beyond it drops the oldest, so undo can no longer reach the loaded state.
// The entries are bounded in bytes as well: together they hold at most the budget
// (kBudgetBytes unless set otherwise), counting what each entry holds (costOf): an entry
// that grows or comes beyond it drops the oldest entries until the rest fits, all but the
// newest, which stays whatever its size.
class UndoHistory {
public:
    static constexpr int kCapacity = 50;
    static constexpr std::size_t kBudgetBytes = std::size_t(512) << 20;
    // What every entry costs beside the bytes it holds, and each piece a stroke's entry
    // grew by.
    static constexpr std::size_t kEntryBytes = 256;
    static constexpr std::size_t kPieceBytes = 32;

    // What one undo or redo did, for the caller to follow: when `done`, set the item changed
    // if `pixelsChanged` or the anchors moved, add the deltas to the frame's CenterX and
    // CenterY, re-place the item and compose the preview again. Converts to `done`.
    struct Step {
        bool done = false;          // an entry was taken back or brought back
        bool pixelsChanged = false; // some stored byte of the item now differs from before
        // Item pixels left..right-1, top..bottom-1: the rectangle whose storage was written
        // (whole stored bytes, so pixels narrower than a byte may reach past what changed);
        // empty when no pixel was written.
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        // To add to CenterX and CenterY. The sums are the values the anchors held before
        // (undo) or after (redo) the gesture, so they fit in 32 bits when the caller moved
        // its anchors exactly as it recorded.
        std::int64_t centerXDelta = 0;
        std::int64_t centerYDelta = 0;
        // The entry was a files operation: its files were written back (undo) or again
        // (redo) by the caller, which reads the edited frame again.
        bool files = false;
        bool moved() const { return centerXDelta != 0 || centerYDelta != 0; }
        explicit operator bool() const { return done; }
    };

    // Removes every entry, undo and redo, and sets the image size the item must cover.
    void reset(int width, int height);

    // Another item is edited, or the edited one was read again: removes the entries of the
    // item (pixels and moves), undo and redo, keeps the files operations in their order, and
    // sets the image size the item must cover.
    void resetItem(int width, int height);

    // Appends the entry of the item as loaded (the oldest goes when more than kCapacity are
    // held) and drops what could be redone. It holds no pixels: every later change is
    // recorded by a gesture's entry. Fails with "Invalid image size" when the bitmap is
    // narrower or lower than the image size (as an empty item before the first load is);
    // the history is then unchanged.
    void add(const Bitmap& loaded);

    // Starts a gesture (a press to its release, one key press with its auto-repeat, one wheel
    // notch, one drag of the item). The first record() or recordMove() after it adds one
    // entry; later calls of the same gesture add to that entry. Drops nothing by itself: a
    // gesture that records nothing leaves redo as it was.
    void beginGesture();

    // Called before pixels left..right-1, top..bottom-1 of `item` change (clipped to the item;
    // an empty rectangle still makes the gesture's entry). The first call of a gesture drops
    // what could be redone and appends an entry holding the state before the change (the
    // oldest entry goes when more than kCapacity are held); later calls of the same gesture
    // extend it so that it still restores the state before the gesture. Fails with "Invalid
    // image size" as add() does (history unchanged) when the item is smaller than the image
    // size.
    void record(const Bitmap& item, int left, int top, int right, int bottom);

    // Called when the edited frame's item anchors move by centerXDelta and centerYDelta. The
    // first call of a gesture drops what could be redone and appends an entry (the oldest
    // goes beyond kCapacity); later calls of the same gesture add their deltas to it. Does
    // not look at the item, whose size plays no part in a move.
    void recordMove(int centerXDelta, int centerYDelta);

    // A files operation wrote the files of `plan` (committed). The first call of a gesture
    // drops what could be redone and appends an entry (the oldest goes beyond kCapacity);
    // later calls of the same gesture (a move key held down) join it: its undo then puts back
    // the bytes each file had before the gesture, its redo writes those after its last call.
    void recordFiles(FramePlan plan);
    // The plan of the newest undo entry, or of the newest undone entry, when that entry is a
    // files operation; null otherwise.
    const FramePlan* filesToUndo() const;
    const FramePlan* filesToRedo() const;

    // Takes back the newest undo entry: restores its pixels into `item`, makes it the newest
    // entry redo can bring back, and returns what it did (the deltas that undo its move).
    // Returns a Step that is not `done` when nothing can be undone. Fails with "Invalid image
    // size" (history and item unchanged) when the entry holds pixels of a storage of another
    // size or depth than `item`'s. The item keeps its pixel format. Ends the gesture under way.
    Step undoInto(Bitmap& item);

    // Brings back the newest undone entry: its pixels go back into `item` as they were before
    // the undo, its move is returned to apply again, and it is again the newest undo entry.
    // Not `done` when nothing can be redone; fails as undoInto() does. Ends the gesture under way.
    Step redoInto(Bitmap& item);

    // The bytes all entries, undo and redo, may hold together.
    std::size_t budget() const { return m_budget; }
    void setBudget(std::size_t bytes);
    // What an entry of a files operation with this plan costs: every file's path, old and
    // new bytes, and kEntryBytes. More than budget(): the operation cannot be undone.
    static std::size_t costOf(const FramePlan& plan);
    // What the entries, undo and redo, hold: pixel bytes, files and kEntryBytes each.
    std::size_t heldBytes() const;

    // Whether the newest undo (or undone, with `redo`) entry changes nothing when taken
    // back or brought back: it holds no pixels, no move and no files (the item as loaded).
    bool changesNothing(bool redo) const;
    // Tells the state of the item as the history stands: the newest undo entry's number (each
    // entry gets a new one), 0 with none. The item is as saved while the position is that
    // taken at its Save.
    std::uint64_t position() const { return m_entries.empty() ? 0 : m_entries.back().number; }

    bool isEmpty() const { return m_entries.empty(); } // nothing to undo
    int count() const { return static_cast<int>(m_entries.size()); } // undo entries
    bool canRedo() const { return !m_redo.empty(); }
    int redoCount() const { return static_cast<int>(m_redo.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Bytes of item storage the entries, undo and redo, hold.
    std::size_t storedBytes() const;

private:
    // Rows top..bottom-1, bytes firstByte..endByte-1 of each, of an item's storage.
    struct Region {
        int top = 0;
        int bottom = 0;
        std::size_t firstByte = 0;
        std::size_t endByte = 0;
        bool isEmpty() const { return top >= bottom || firstByte >= endByte; }
        std::size_t rowBytes() const { return endByte - firstByte; }
    };
    struct Entry {
        Region region; // the bounding rectangle of what the gesture changed
        // The region, cut into the pieces it grew by: each piece's rows, each rowBytes() long,
        // one piece after the other in `bytes`. Before an undo they hold the state before the
        // gesture, after it the state the undo replaced.
        std::vector<Region> pieces;
        std::vector<std::uint8_t> bytes;
        // The storage the region belongs to.
        int itemWidth = 0;
        int itemHeight = 0;
        int bitsPerPixel = 0;
        // The gesture's summed anchor move.
        std::int64_t centerXDelta = 0;
        std::int64_t centerYDelta = 0;
        // A files operation's committed plan; null for an entry of the item.
        std::shared_ptr<FramePlan> files;
        std::uint64_t number = 0; // see position()
    };
    static std::size_t costOf(const Entry& entry);
    // Drops the oldest entries, all but the newest, while more than the budget is held.
    void keepWithinBudget();

    static Region regionOf(const Bitmap& item, int left, int top, int right, int bottom);
    static bool fits(const Entry& entry, const Bitmap& item);
    static void widen(Entry& entry, const Bitmap& item, const Region& added);
    static void keep(Entry& entry, const Bitmap& item, const Region& piece);
    static Step swapInto(Entry& entry, Bitmap& item);
    // Moves the newest entry of `from` onto `to`, swapping its pixels with the item's; `sign`
    // turns its summed move into the deltas to apply.
    static Step takeNewest(std::deque<Entry>& from, std::deque<Entry>& to, int sign, Bitmap& item);
    static void joinPlans(FramePlan& first, FramePlan later);
    Entry& gestureEntry();
    void append(Entry entry);

    std::deque<Entry> m_entries; // undo, oldest first
    std::deque<Entry> m_redo;    // undone, the newest undone last
    bool m_gestureHasEntry = false; // the newest entry belongs to the gesture under way
    int m_width = 16;
    int m_height = 16;
    std::size_t m_budget = kBudgetBytes;
    std::uint64_t m_numbered = 0; // the number of the newest entry made
};

} // namespace zarvel::core
