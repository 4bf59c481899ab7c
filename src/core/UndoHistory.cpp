/*
 * Keeps undo steps as the former bytes of one rectangle of a bitmap's storage, not as whole
 * images. Painting code has to call record() before it changes pixels, because the bytes are
 * copied from the item as it stands. Further record() calls in the same gesture widen the newest
 * entry, so one undo takes back the whole stroke. undoInto() copies the newest entry's bytes back
 * and drops it.
 */
#include "core/UndoHistory.h"

#include "core/Failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zarvel::core {

void UndoHistory::reset(int width, int height)
{
    m_entries.clear();
    m_gestureHasEntry = false;
    m_width = width;
    m_height = height;
}

// Only the size and depth of the snapshot are kept, with an empty region: undoing such an entry
// uses up a step but changes no pixel.
void UndoHistory::add(const Bitmap& snapshot)
{
    if (snapshot.width() < m_width || snapshot.height() < m_height)
        throw failures::invalidImageSize();
    Entry entry;
    entry.itemWidth = snapshot.width();
    entry.itemHeight = snapshot.height();
    entry.bitsPerPixel = snapshot.format().bitsPerPixel;
    append(std::move(entry));
    m_gestureHasEntry = false;
}

void UndoHistory::beginGesture()
{
    m_gestureHasEntry = false;
}

// Clips to the item, then turns columns into a byte range with the end rounded up. At 4 bits per
// pixel, columns 3 to 5 (right = 6) give firstByte 12 / 8 = 1 and endByte 31 / 8 = 3, so bytes 1
// and 2.
UndoHistory::Region UndoHistory::regionOf(const Bitmap& item, int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, item.width());
    bottom = std::min(bottom, item.height());
    Region region;
    if (left >= right || top >= bottom)
        return region;
    // Whole bytes of the storage: pixels narrower than a byte share theirs with neighbours.
    const std::size_t bits = static_cast<std::size_t>(item.format().bitsPerPixel);
    region.top = top;
    region.bottom = bottom;
    region.firstByte = static_cast<std::size_t>(left) * bits / 8;
    region.endByte = (static_cast<std::size_t>(right) * bits + 7) / 8;
    return region;
}

// Byte offsets mean the same pixels only while width, height and depth are unchanged.
bool UndoHistory::fits(const Entry& entry, const Bitmap& item)
{
    return entry.itemWidth == item.width() && entry.itemHeight == item.height()
        && entry.bitsPerPixel == item.format().bitsPerPixel;
}

void UndoHistory::widen(Entry& entry, const Bitmap& item, const Region& added)
{
    const Region old = entry.region;
    Region wide = added;
    if (!old.isEmpty()) {
        wide.top = std::min(old.top, added.top);
        wide.bottom = std::max(old.bottom, added.bottom);
        wide.firstByte = std::min(old.firstByte, added.firstByte);
        wide.endByte = std::max(old.endByte, added.endByte);
        // Already covered: the bytes saved first must stay, since the item may have been painted
        // there since.
        if (wide.top == old.top && wide.bottom == old.bottom && wide.firstByte == old.firstByte
            && wide.endByte == old.endByte)
            return;
    }
    // What the entry holds already is the state before the gesture; the rest of the wider
    // rectangle has not been changed by it yet, so the item still holds its former state.
    const std::size_t rowBytes = wide.rowBytes();
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(wide.bottom - wide.top));
    const std::uint8_t* source = item.bits();
    const std::size_t stride = item.stride();
    for (int y = wide.top; y < wide.bottom; ++y) {
        std::uint8_t* out = bytes.data() + static_cast<std::size_t>(y - wide.top) * rowBytes;
        const std::uint8_t* row = source + static_cast<std::size_t>(y) * stride;
        if (old.isEmpty() || y < old.top || y >= old.bottom) {
            std::memcpy(out, row + wide.firstByte, rowBytes);
            continue;
        }
        // With old bytes 6 to 8 and added bytes 9 to 11, `before` is 0: a shared row takes 3 bytes
        // from the entry, then 3 from the item.
        const std::size_t before = old.firstByte - wide.firstByte;
        std::memcpy(out, row + wide.firstByte, before);
        std::memcpy(out + before, entry.bytes.data() + static_cast<std::size_t>(y - old.top) * old.rowBytes(),
                    old.rowBytes());
        std::memcpy(out + before + old.rowBytes(), row + old.endByte, wide.endByte - old.endByte);
    }
    entry.bytes = std::move(bytes);
    entry.region = wide;
}

void UndoHistory::record(const Bitmap& item, int left, int top, int right, int bottom)
{
    if (item.width() < m_width || item.height() < m_height)
        throw failures::invalidImageSize();
    const Region added = regionOf(item, left, top, right, bottom);
    // An item of another size or depth gets a new entry even in mid-gesture.
    if (m_gestureHasEntry && !m_entries.empty() && fits(m_entries.back(), item)) {
        if (!added.isEmpty())
            widen(m_entries.back(), item, added);
        return;
    }
    Entry entry;
    entry.itemWidth = item.width();
    entry.itemHeight = item.height();
    entry.bitsPerPixel = item.format().bitsPerPixel;
    // An area wholly outside the item still makes an entry, which later calls of the gesture can
    // widen.
    if (!added.isEmpty())
        widen(entry, item, added);
    append(std::move(entry));
    m_gestureHasEntry = true;
}

void UndoHistory::append(Entry entry)
{
    m_entries.push_back(std::move(entry));
    // The oldest steps go first.
    while (count() > kCapacity)
        m_entries.pop_front();
}

bool UndoHistory::undoInto(Bitmap& item)
{
    if (m_entries.empty())
        return false;
    Entry& entry = m_entries.back();
    const Region& region = entry.region;
    if (!region.isEmpty()) {
        // A region only ever goes back into the storage it was taken from.
        if (!fits(entry, item))
            throw failures::invalidImageSize();
        const std::size_t rowBytes = region.rowBytes();
        std::uint8_t* target = item.bits();
        const std::size_t stride = item.stride();
        for (int y = region.top; y < region.bottom; ++y)
            std::memcpy(target + static_cast<std::size_t>(y) * stride + region.firstByte,
                        entry.bytes.data() + static_cast<std::size_t>(y - region.top) * rowBytes, rowBytes);
    }
    // Dropped only after the copy, as `region` refers into the entry; a mismatch throws earlier
    // and keeps the step.
    m_entries.pop_back();
    // Otherwise the next record() would widen an entry of an older gesture.
    m_gestureHasEntry = false;
    return true;
}

std::size_t UndoHistory::storedBytes() const
{
    std::size_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.bytes.size();
    return total;
}

} // namespace zarvel::core
