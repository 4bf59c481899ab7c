#pragma once

#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zarvel::core {

// The bounded history of the item's states, oldest first: one entry for the item as loaded
// and one for each gesture that changed it. An entry keeps only the part of the item's
// storage its gesture changed (the bounding rectangle, as raw stored bytes), so it restores
// the item in its own pixel format and costs what was painted, not the whole item.
class UndoHistory {
public:
    static constexpr int kCapacity = 50;

    // Removes every entry and sets the image size the item must cover.
    void reset(int width, int height);

    // Appends the entry of the item as loaded (the oldest goes when more than kCapacity are
    // held). It holds no pixels: every later change is recorded by a gesture's entry.
    // Fails with "Invalid image size" when the bitmap is narrower or lower than the image
    // size (as an empty item before the first load is); the list is then unchanged.
    void add(const Bitmap& snapshot);

    // Starts a gesture (a press to its release, one key press with its auto-repeat, one wheel
    // notch). The first record() after it adds one entry; later record() calls of the same
    // gesture widen that entry.
    void beginGesture();

    // Called before pixels left..right-1, top..bottom-1 of `item` change (clipped to the item).
    // The first call of a gesture appends an entry holding the state before the change (the
    // oldest entry goes when more than kCapacity are held); later calls of the same gesture
    // extend it so that it still restores the state before the gesture. Fails with "Invalid
    // image size" as add() does (list unchanged) when the item is smaller than the image size.
    void record(const Bitmap& item, int left, int top, int right, int bottom);

    // Restores `item` to the state held by the newest entry and removes that entry; false when
    // the list is empty (the item is then unchanged). The item keeps its pixel format.
    bool undoInto(Bitmap& item);

    bool isEmpty() const { return m_entries.empty(); }
    int count() const { return static_cast<int>(m_entries.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Bytes of item storage the entries hold.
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
        // one piece after the other in `bytes`.
        std::vector<Region> pieces;
        std::vector<std::uint8_t> bytes;
        // The storage the region belongs to.
        int itemWidth = 0;
        int itemHeight = 0;
        int bitsPerPixel = 0;
    };

    static Region regionOf(const Bitmap& item, int left, int top, int right, int bottom);
    static bool fits(const Entry& entry, const Bitmap& item);
    static void widen(Entry& entry, const Bitmap& item, const Region& added);
    static void keep(Entry& entry, const Bitmap& item, const Region& piece);
    void append(Entry entry);

    std::deque<Entry> m_entries;
    bool m_gestureHasEntry = false; // the newest entry belongs to the gesture under way
    int m_width = 16;
    int m_height = 16;
};

} // namespace zarvel::core
