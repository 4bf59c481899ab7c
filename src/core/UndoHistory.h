#pragma once

#include "core/Bitmap.h"

#include <deque>

namespace zarvel::core {

// The bounded history of the item's earlier states, oldest first. An entry is added by
// the snapshot taken at item load (add) and by the first change of each gesture
// (beginGesture, then record before every change), so that one undo takes back one
// whole gesture. Each entry is a full copy of the item bitmap, so it keeps the item's
// pixel format.
class UndoHistory {
public:
    static constexpr int kCapacity = 50;

    // Removes every entry and sets the image size entries must cover.
    void reset(int width, int height);

    // Appends a snapshot; when the list then holds more than kCapacity, the oldest goes.
    // Fails with "Invalid image size" when the bitmap is narrower or lower than the
    // image size (as an empty item before the first load is); the list is then unchanged.
    void add(const Bitmap& snapshot);

    // Starts a gesture (a press to its release, one key press with its auto-repeat, one
    // wheel notch). The first record() after it adds one entry; later record() calls of
    // the same gesture widen that entry.
    void beginGesture();

    // Called before pixels left..right-1, top..bottom-1 of `item` change (clipped to the
    // item). The first call of a gesture appends an entry holding the state before the
    // change (the oldest entry goes when more than kCapacity are held); later calls of the
    // same gesture extend it so that it still restores the state before the gesture.
    // Fails with "Invalid image size" as add() does (list unchanged) when the item is
    // smaller than the image size.
    void record(const Bitmap& item, int left, int top, int right, int bottom);

    // Restores `item` to the state held by the newest entry and removes that entry; false
    // when the list is empty (the item is then unchanged). The item keeps its pixel format.
    bool undoInto(Bitmap& item);

    bool isEmpty() const { return m_snapshots.empty(); }
    int count() const { return static_cast<int>(m_snapshots.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::deque<Bitmap> m_snapshots;
    int m_width = 16;
    int m_height = 16;
    // The newest entry belongs to the running gesture and already holds its earlier state.
    bool m_gestureRecorded = false;
};

} // namespace zarvel::core
