#include "core/UndoHistory.h"

#include "core/Failure.h"

#include <utility>

namespace zarvel::core {

void UndoHistory::reset(int width, int height)
{
    m_snapshots.clear();
    m_width = width;
    m_height = height;
}

void UndoHistory::add(const Bitmap& snapshot)
{
    if (snapshot.width() < m_width || snapshot.height() < m_height)
        throw failures::invalidImageSize();
    m_snapshots.push_back(snapshot);
    while (count() > kCapacity)
        m_snapshots.pop_front();
}

Bitmap UndoHistory::takeNewest()
{
    if (m_snapshots.empty())
        return Bitmap();
    Bitmap newest = std::move(m_snapshots.back());
    m_snapshots.pop_back();
    return newest;
}

} // namespace zarvel::core
