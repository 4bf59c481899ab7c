/*
 * Groups frame rows into animations by file name and works out which row's picture each row shows
 * at a given time. animationOfFrame supplies the grouping key used both for playback and for
 * finding neighbours. AnimationPlayback builds its tables once from the names and delays; its
 * queries then depend on nothing but the elapsed time passed in, so it keeps no clock. A change to
 * the list of names therefore needs a new AnimationPlayback.
 */
#include "core/frame/Animations.h"

#include "core/pack/PackFile.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

namespace zarvel::core {

std::string animationOfFrame(const std::string& fileName)
{
    std::string name = fileName;
    const std::size_t n = name.size();
    // Setting bit 0x20 lowers an ASCII letter, so "WALK_1.BMP" loses its ending too and gives
    // "WALK". A name that is just ".bmp" is kept whole.
    if (n > 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'b' && (name[n - 2] | 0x20) == 'm'
        && (name[n - 1] | 0x20) == 'p')
        name.resize(n - 4);
    const std::size_t underscore = name.rfind('_');
    // A leading '_' does not split, as that would leave an empty name: "_3.bmp" gives "_3".
    return underscore == std::string::npos || underscore == 0 ? name : name.substr(0, underscore);
}

int animationDelayMs(const std::string& itemFolder, const std::string& animation)
{
    try {
        if (const std::optional<std::string> pack = findPackFolder(itemFolder))
            return readPackFile(*pack).delayOf(animation, kDefaultAnimationDelayMs);
    } catch (const std::exception&) {
        // A pack file that cannot be read plays at the default; the editor's Load says why.
    }
    // Reached both when the folder has no pack and after a failed read.
    return kDefaultAnimationDelayMs;
}

std::vector<AnimationRows> animationsOfRows(const std::vector<std::string>& names, const AnimationDelay& delay)
{
    std::vector<AnimationRows> animations;
    std::unordered_map<std::string, std::size_t> index;
    for (int row = 0; row < int(names.size()); ++row) {
        const std::string name = animationOfFrame(names[std::size_t(row)]);
        // The index offered is the one a new entry is about to get; a known name keeps its old
        // one. "walk_1", "sit_1", "walk_2" give walk rows 0 and 2, and sit row 1.
        const auto [found, added] = index.emplace(name, animations.size());
        if (added) {
            // At least 1 ms, because playback divides by the delay. The callback is asked once per
            // animation, and an empty one gives the default.
            animations.push_back({name, {}, delay ? std::max(1, delay(name)) : kDefaultAnimationDelayMs});
        }
        animations[found->second].rows.push_back(row);
    }
    return animations;
}

NeighbourRows neighbourRows(const std::vector<std::string>& names, int row, int count)
{
    NeighbourRows neighbours;
    if (row < 0 || row >= int(names.size()))
        return neighbours;
    const std::string animation = animationOfFrame(names[std::size_t(row)]);
    std::vector<int> rows;
    for (int r = 0; r < int(names.size()); ++r) {
        if (animationOfFrame(names[std::size_t(r)]) == animation)
            rows.push_back(r);
    }
    const int n = int(rows.size());
    // The search always succeeds: the row's own name matches, so it is in the list.
    const int at = int(std::find(rows.begin(), rows.end(), row) - rows.begin());
    // Nearest first, the previous before the next at each distance; a frame already taken
    // (in a short loop the previous is also a next) is not taken again.
    std::vector<char> taken(std::size_t(n), 0);
    taken[std::size_t(at)] = 1;
    // Stopping below n keeps the loop from coming back to the row itself. With 4 frames, the first
    // one asked and a count of 2, distance 1 takes the 4th as previous and the 2nd as next;
    // distance 2 reaches the 3rd from both sides, and previous gets it.
    for (int k = 1; k <= count && k < n; ++k) {
        // In C++ the remainder of a negative number is not positive, hence the added n: for at 0,
        // k 1 and n 4, -1 becomes 3.
        const int before = ((at - k) % n + n) % n;
        const int after = (at + k) % n;
        if (!taken[std::size_t(before)]) {
            taken[std::size_t(before)] = 1;
            neighbours.previous.push_back(rows[std::size_t(before)]);
        }
        if (!taken[std::size_t(after)]) {
            taken[std::size_t(after)] = 1;
            neighbours.next.push_back(rows[std::size_t(after)]);
        }
    }
    return neighbours;
}

AnimationPlayback::AnimationPlayback(const std::vector<std::string>& names, const AnimationDelay& delay)
    : m_animations(animationsOfRows(names, delay)), m_animationOf(names.size()), m_positionOf(names.size())
{
    // Each row belongs to exactly one animation, so these loops fill both tables completely.
    for (int a = 0; a < int(m_animations.size()); ++a) {
        const std::vector<int>& rows = m_animations[std::size_t(a)].rows;
        for (int p = 0; p < int(rows.size()); ++p) {
            m_animationOf[std::size_t(rows[std::size_t(p)])] = a;
            m_positionOf[std::size_t(rows[std::size_t(p)])] = p;
        }
    }
}

// A row outside the list is returned unchanged, and a negative time counts as 0. With rows 0 and 2
// at 100 ms, row 2 (position 1) at 150 ms has made 1 step, and (1 + 1) % 2 gives position 0, so it
// shows row 0.
int AnimationPlayback::shownRow(int row, std::int64_t elapsedMs) const
{
    if (row < 0 || row >= int(m_animationOf.size()))
        return row;
    const AnimationRows& animation = m_animations[std::size_t(m_animationOf[std::size_t(row)])];
    const std::int64_t n = std::int64_t(animation.rows.size());
    const std::int64_t steps = std::max<std::int64_t>(elapsedMs, 0) / animation.delayMs;
    return animation.rows[std::size_t((m_positionOf[std::size_t(row)] + steps) % n)];
}

std::vector<int> AnimationPlayback::shownRows(std::int64_t elapsedMs) const
{
    std::vector<int> shown(m_animationOf.size());
    for (int row = 0; row < int(shown.size()); ++row)
        shown[std::size_t(row)] = shownRow(row, elapsedMs);
    return shown;
}

std::int64_t AnimationPlayback::nextChangeMs(std::int64_t elapsedMs) const
{
    std::int64_t next = -1;
    const std::int64_t now = std::max<std::int64_t>(elapsedMs, 0);
    for (const AnimationRows& animation : m_animations) {
        if (animation.rows.size() < 2)
            continue;
        // The next multiple of the delay strictly after now: at 100 ms per frame, both 200 and 250
        // give 300. A timer set from the result thus always moves forward.
        const std::int64_t change = (now / animation.delayMs + 1) * animation.delayMs;
        if (next < 0 || change < next)
            next = change;
    }
    return next;
}

std::string AnimationPlayback::delaysText() const
{
    std::string text;
    for (const AnimationRows& animation : m_animations) {
        if (!text.empty())
            text += ", ";
        text += animation.name + " " + std::to_string(animation.delayMs) + " ms";
    }
    return text;
}

} // namespace zarvel::core
