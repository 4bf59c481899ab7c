#pragma once

#include "core/Bitmap.h"

#include <deque>

namespace zarvel::core {

// The bounded history of item snapshots, oldest first. Each snapshot is a full copy of
// the item bitmap, so it keeps the item's pixel format.
class UndoHistory {
public:
    static constexpr int kCapacity = 50;

    // Removes every snapshot and sets the image size snapshots must cover.
    void reset(int width, int height);

    // Appends a snapshot; when the list then holds more than kCapacity, the oldest goes.
    // Fails with "Invalid image size" when the bitmap is narrower or lower than the
    // image size (as an empty item before the first load is); the list is then unchanged.
    void add(const Bitmap& snapshot);

    // Removes the newest snapshot and returns it. The list must not be empty; if it is,
    // an empty bitmap is returned.
    Bitmap takeNewest();

    bool isEmpty() const { return m_snapshots.empty(); }
    int count() const { return static_cast<int>(m_snapshots.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::deque<Bitmap> m_snapshots;
    int m_width = 16;
    int m_height = 16;
};

} // namespace zarvel::core
