#pragma once

#include "core/bmp/Color.h"

#include <cstddef>
#include <vector>

namespace zarvel::core {

// The colours drawn with lately, the latest first, each once: a colour used again moves to
// the front, the oldest goes beyond kCapacity.
class RecentColours {
public:
    static constexpr std::size_t kCapacity = 16;

    void use(TColor colour);
    const std::vector<TColor>& colours() const { return m_colours; }

private:
    std::vector<TColor> m_colours;
};

} // namespace zarvel::core
