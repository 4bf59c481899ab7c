#include "core/UndoHistory.h"

#include "core/Failure.h"

#include <utility>

namespace zarvel::core {

void UndoHistory::reset(int width, int height)
{
    m_snapshots.clear();
    m_width = width;
    m_height = height;
    m_gestureRecorded = false;
}

void UndoHistory::add(const Bitmap& snapshot)
{
    if (snapshot.width() < m_width || snapshot.height() < m_height)
        throw failures::invalidImageSize();
    m_snapshots.push_back(snapshot);
    while (count() > kCapacity)
        m_snapshots.pop_front();
    // A later change starts an entry of its own.
    m_gestureRecorded = false;
}

void UndoHistory::beginGesture()
{
    m_gestureRecorded = false;
}

void UndoHistory::record(const Bitmap& item, int, int, int, int)
{
    if (item.width() < m_width || item.height() < m_height)
        throw failures::invalidImageSize();
    // The full copy taken at the gesture's first change covers every later one.
    if (m_gestureRecorded)
        return;
    add(item);
    m_gestureRecorded = true;
}

bool UndoHistory::undoInto(Bitmap& item)
{
    if (m_snapshots.empty())
        return false;
    item = std::move(m_snapshots.back());
    m_snapshots.pop_back();
    m_gestureRecorded = false;
    return true;
}

} // namespace zarvel::core
