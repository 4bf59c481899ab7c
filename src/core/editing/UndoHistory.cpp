/*
 * Keeps undo and redo as two lists of entries whose newest, at the back, is the next to be taken.
 * Changes within one gesture gather in one entry, which holds the item's former bytes, a summed
 * centre move, or a plan of file changes. Pixels must be recorded before they are painted, since
 * the bytes are copied from the item as it stands. Undo and redo swap the held bytes with the
 * item's and pass the entry to the other list, so one entry serves both directions. For a files
 * entry they only pass it across; no file is written here.
 */
#include "core/editing/UndoHistory.h"

#include "core/files/Failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zarvel::core {

void UndoHistory::reset(int width, int height)
{
    m_entries.clear();
    m_redo.clear();
    m_gestureHasEntry = false;
    m_width = width;
    m_height = height;
}

void UndoHistory::resetItem(int width, int height)
{
    // Entries of files operations hold nothing of the item, so they outlive a change of item;
    // those with pixels or a centre move go from both lists.
    const auto isItems = [](const Entry& entry) { return !entry.files; };
    for (std::deque<Entry>* entries : {&m_entries, &m_redo})
        entries->erase(std::remove_if(entries->begin(), entries->end(), isItems), entries->end());
    m_gestureHasEntry = false;
    m_width = width;
    m_height = height;
}

void UndoHistory::setBudget(std::size_t bytes)
{
    m_budget = bytes;
    keepWithinBudget();
}

std::size_t UndoHistory::costOf(const FramePlan& plan)
{
    std::size_t bytes = kEntryBytes;
    for (const PlannedFile& file : plan.files)
        bytes += file.path.size() + (file.oldBytes ? file.oldBytes->size() : 0) + (file.newBytes ? file.newBytes->size() : 0);
    return bytes;
}

std::size_t UndoHistory::costOf(const Entry& entry)
{
    if (entry.files)
        return costOf(*entry.files);
    return kEntryBytes + entry.bytes.size() + entry.pieces.size() * kPieceBytes;
}

std::size_t UndoHistory::heldBytes() const
{
    std::size_t total = 0;
    for (const std::deque<Entry>* entries : {&m_entries, &m_redo})
        for (const Entry& entry : *entries)
            total += costOf(entry);
    return total;
}

void UndoHistory::keepWithinBudget()
{
    // New entries come only with redo dropped, so what can go is the oldest undo entries.
    std::size_t held = heldBytes();
    // The last remaining entry stays even when it alone exceeds the budget, so a large change can
    // still be undone. With a budget of 100 and undo entries costing 60, 30 and 40, the first goes
    // and 70 remain.
    while (held > m_budget && m_entries.size() + m_redo.size() > 1 && !m_entries.empty()) {
        if (m_entries.size() == 1) {
            // Only undone entries beside it: the oldest undone one goes.
            held -= costOf(m_redo.front());
            // Redo runs from the back, so dropping the front shortens its far end and leaves no
            // gap in the steps before it.
            m_redo.pop_front();
            continue;
        }
        held -= costOf(m_entries.front());
        m_entries.pop_front();
    }
}

bool UndoHistory::changesNothing(bool redo) const
{
    const std::deque<Entry>& entries = redo ? m_redo : m_entries;
    if (entries.empty())
        return false;
    const Entry& entry = entries.back();
    // An entry can end up empty when a gesture's moves cancel out, such as 3 and then -3, or when
    // its rectangle lay outside the item. Pixels held count as a change even if they equal the
    // item's.
    return !entry.files && entry.region.isEmpty() && entry.centerXDelta == 0 && entry.centerYDelta == 0;
}

void UndoHistory::recordFiles(FramePlan plan)
{
    // Plans of one gesture join into one undo step. Redo is empty here already: append cleared it,
    // and an undo or redo would have ended the gesture.
    if (m_gestureHasEntry && !m_entries.empty() && m_entries.back().files) {
        joinPlans(*m_entries.back().files, std::move(plan));
        keepWithinBudget();
        return;
    }
    Entry entry;
    entry.files = std::make_shared<FramePlan>(std::move(plan));
    append(std::move(entry));
    m_gestureHasEntry = true;
}

void UndoHistory::joinPlans(FramePlan& first, FramePlan later)
{
    // Each file keeps the bytes it had before the first plan and takes the later plan's new ones.
    for (PlannedFile& file : later.files) {
        // Files are matched by path: a file changed from A to B and then from B to C is kept as A
        // to C, so one undo brings back A.
        const auto same = std::find_if(first.files.begin(), first.files.end(),
                                       [&file](const PlannedFile& f) { return f.path == file.path; });
        if (same == first.files.end())
            first.files.push_back(std::move(file));
        else
            same->newBytes = std::move(file.newBytes);
    }
    first.report = std::move(later.report);
}

const FramePlan* UndoHistory::filesToUndo() const
{
    return m_entries.empty() ? nullptr : m_entries.back().files.get();
}

const FramePlan* UndoHistory::filesToRedo() const
{
    return m_redo.empty() ? nullptr : m_redo.back().files.get();
}

void UndoHistory::add(const Bitmap& loaded)
{
    if (loaded.width() < m_width || loaded.height() < m_height)
        throw failures::invalidImageSize();
    // The entry notes the storage but holds no pixels, and the gesture ends with it, so the next
    // change gets an entry of its own.
    Entry entry;
    entry.itemWidth = loaded.width();
    entry.itemHeight = loaded.height();
    entry.bitsPerPixel = loaded.format().bitsPerPixel;
    append(std::move(entry));
    m_gestureHasEntry = false;
}

void UndoHistory::beginGesture()
{
    m_gestureHasEntry = false;
}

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
    // The start rounds down and the end up. At 4 bits per pixel, columns 3 to 5 (right is 6) give
    // bytes 1 to 2, which also hold column 2.
    region.firstByte = static_cast<std::size_t>(left) * bits / 8;
    region.endByte = (static_cast<std::size_t>(right) * bits + 7) / 8;
    return region;
}

bool UndoHistory::fits(const Entry& entry, const Bitmap& item)
{
    return entry.itemWidth == item.width() && entry.itemHeight == item.height()
        && entry.bitsPerPixel == item.format().bitsPerPixel;
}

void UndoHistory::keep(Entry& entry, const Bitmap& item, const Region& piece)
{
    if (piece.isEmpty())
        return;
    const std::size_t rowBytes = piece.rowBytes();
    const std::size_t start = entry.bytes.size();
    // Rows are packed without the stride's padding, piece after piece. swapInto walks the bytes in
    // the same order, so bytes and pieces must be appended together.
    entry.bytes.resize(start + rowBytes * static_cast<std::size_t>(piece.bottom - piece.top));
    std::uint8_t* out = entry.bytes.data() + start;
    const std::uint8_t* source = item.bits();
    const std::size_t stride = item.stride();
    for (int y = piece.top; y < piece.bottom; ++y, out += rowBytes)
        std::memcpy(out, source + static_cast<std::size_t>(y) * stride + piece.firstByte, rowBytes);
    entry.pieces.push_back(piece);
}

void UndoHistory::widen(Entry& entry, const Bitmap& item, const Region& added)
{
    const Region old = entry.region;
    if (old.isEmpty()) {
        keep(entry, item, added);
        entry.region = added;
        return;
    }
    // Say the old region is rows 2 to 4, bytes 4 to 7, and the added one rows 4 to 8, bytes 6 to
    // 11. The wide one is 7 rows of 8 bytes, 56 in all: 12 held, 32 from the band below and 12
    // from the strip on the right. The pieces do not overlap, so a swap touches each byte once.
    Region wide;
    wide.top = std::min(old.top, added.top);
    wide.bottom = std::max(old.bottom, added.bottom);
    wide.firstByte = std::min(old.firstByte, added.firstByte);
    wide.endByte = std::max(old.endByte, added.endByte);
    // What the entry holds already is the state before the gesture; the rest of the wider
    // rectangle has not been changed by it yet, so the item still holds its former state
    // there. Only that rest is copied: the bands above and below, the strips left and right.
    keep(entry, item, {wide.top, old.top, wide.firstByte, wide.endByte});
    keep(entry, item, {old.bottom, wide.bottom, wide.firstByte, wide.endByte});
    keep(entry, item, {old.top, old.bottom, wide.firstByte, old.firstByte});
    keep(entry, item, {old.top, old.bottom, old.endByte, wide.endByte});
    entry.region = wide;
}

void UndoHistory::record(const Bitmap& item, int left, int top, int right, int bottom)
{
    // Thrown before the history is touched, so a refused item leaves both lists as they were.
    if (item.width() < m_width || item.height() < m_height)
        throw failures::invalidImageSize();
    // An entry that holds pixels only ever grows within the storage they were taken from.
    if (m_gestureHasEntry && !m_entries.empty() && !m_entries.back().region.isEmpty()
        && !fits(m_entries.back(), item))
        m_gestureHasEntry = false;
    Entry& entry = gestureEntry();
    // An entry begun by recordMove has no storage noted yet; it takes that of the first item
    // recorded into it.
    if (entry.region.isEmpty()) {
        entry.itemWidth = item.width();
        entry.itemHeight = item.height();
        entry.bitsPerPixel = item.format().bitsPerPixel;
    }
    const Region added = regionOf(item, left, top, right, bottom);
    if (!added.isEmpty()) {
        widen(entry, item, added);
        keepWithinBudget();
    }
}

void UndoHistory::recordMove(int centerXDelta, int centerYDelta)
{
    Entry& entry = gestureEntry();
    // Moves of one gesture add up: 2 and then 3 are kept as 5, and undo reports -5.
    entry.centerXDelta += centerXDelta;
    entry.centerYDelta += centerYDelta;
}

UndoHistory::Entry& UndoHistory::gestureEntry()
{
    // A files operation's entry holds nothing of the item.
    if (!m_gestureHasEntry || m_entries.empty() || m_entries.back().files) {
        append(Entry{});
        m_gestureHasEntry = true;
    }
    // A new entry survives the budget trimming in append: redo is empty by then, and the trimming
    // goes from the front and leaves one entry.
    return m_entries.back();
}

void UndoHistory::append(Entry entry)
{
    // A new change: what was undone before it can no longer be brought back.
    m_redo.clear();
    if (!m_entries.empty()) {
        // The newest gesture is over: its storage no longer grows.
        m_entries.back().bytes.shrink_to_fit();
        m_entries.back().pieces.shrink_to_fit();
    }
    // Neither reset nor resetItem touches m_numbered, so entries made after them do not repeat
    // earlier numbers.
    entry.number = ++m_numbered;
    m_entries.push_back(std::move(entry));
    while (count() > kCapacity)
        m_entries.pop_front();
    keepWithinBudget();
}

UndoHistory::Step UndoHistory::swapInto(Entry& entry, Bitmap& item)
{
    Step step;
    step.done = true;
    // Centre moves and files operations have no pixels to swap, but still count as a step done.
    if (entry.region.isEmpty())
        return step;
    // A region only ever goes back into the storage it was taken from.
    if (!fits(entry, item))
        throw failures::invalidImageSize();
    std::uint8_t* target = item.bits();
    const std::size_t stride = item.stride();
    std::uint8_t* held = entry.bytes.data();
    std::vector<std::uint8_t> row(entry.region.rowBytes());
    for (const Region& piece : entry.pieces) {
        const std::size_t rowBytes = piece.rowBytes();
        for (int y = piece.top; y < piece.bottom; ++y, held += rowBytes) {
            std::uint8_t* at = target + static_cast<std::size_t>(y) * stride + piece.firstByte;
            if (!step.pixelsChanged && std::memcmp(at, held, rowBytes) != 0)
                step.pixelsChanged = true;
            // After the exchange the entry holds what the item showed a moment ago, which is what
            // the opposite step needs.
            std::memcpy(row.data(), at, rowBytes);
            std::memcpy(at, held, rowBytes);
            std::memcpy(held, row.data(), rowBytes);
        }
    }
    // The region's whole bytes as pixel columns.
    const std::size_t bits = static_cast<std::size_t>(entry.bitsPerPixel);
    // Bytes widen back to whole pixels, so the columns can reach past what was painted. At 4 bits
    // per pixel, bytes 1 to 2 give columns 2 to 5; in an item 5 wide the right end is cut from 6
    // to 5.
    step.left = static_cast<int>(entry.region.firstByte * 8 / bits);
    step.right = static_cast<int>(std::min<std::size_t>(entry.region.endByte * 8 / bits,
                                                        static_cast<std::size_t>(entry.itemWidth)));
    step.top = entry.region.top;
    step.bottom = entry.region.bottom;
    return step;
}

UndoHistory::Step UndoHistory::takeNewest(std::deque<Entry>& from, std::deque<Entry>& to, int sign, Bitmap& item)
{
    if (from.empty())
        return {};
    Entry& entry = from.back();
    // The swap comes before the entry changes lists: if it throws over a storage that does not
    // fit, the entry stays where it was.
    Step step = swapInto(entry, item);
    step.centerXDelta = sign * entry.centerXDelta;
    step.centerYDelta = sign * entry.centerYDelta;
    // Read before the move below, which leaves the entry's files pointer null.
    step.files = entry.files != nullptr;
    to.push_back(std::move(entry));
    from.pop_back();
    return step;
}

UndoHistory::Step UndoHistory::undoInto(Bitmap& item)
{
    const Step step = takeNewest(m_entries, m_redo, -1, item);
    // Without this the next record would grow the older entry now at the back, and redo would not
    // be cleared.
    m_gestureHasEntry = false;
    return step;
}

UndoHistory::Step UndoHistory::redoInto(Bitmap& item)
{
    const Step step = takeNewest(m_redo, m_entries, 1, item);
    // A change after a redo likewise starts its own entry instead of joining the one just brought
    // back.
    m_gestureHasEntry = false;
    return step;
}

std::size_t UndoHistory::storedBytes() const
{
    // Counts the pixel bytes alone; heldBytes, which the budget uses, adds file plans and the
    // overhead per entry and piece.
    std::size_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.bytes.size();
    for (const Entry& entry : m_redo)
        total += entry.bytes.size();
    return total;
}

} // namespace zarvel::core
