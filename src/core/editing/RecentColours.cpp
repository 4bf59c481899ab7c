/*
 * Keeps a short list of colours in order of last use, moving or inserting the used one at the
 * front.
 */
#include "core/editing/RecentColours.h"

#include <algorithm>

namespace zarvel::core {

void RecentColours::use(TColor colour)
{
    colour &= 0x00FFFFFF;
    const auto found = std::find(m_colours.begin(), m_colours.end(), colour);
    // An empty list also gives begin here, and must go on to the insert.
    if (found == m_colours.begin() && found != m_colours.end())
        return;
    if (found != m_colours.end())
        m_colours.erase(found);
    m_colours.insert(m_colours.begin(), colour);
    if (m_colours.size() > kCapacity)
        m_colours.resize(kCapacity);
}

} // namespace zarvel::core
