#pragma once

// The animations of an item's frames, and their playback in place: the frames of one
// animation are the rows whose names agree up to their last '_' ("walk_1.bmp", "walk_2.bmp"
// are of "walk"; a name without one is an animation of its own), in row order. Rows of one
// animation need not stand together.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zarvel::core {

// The delay of every animation the item's pack gives none, in milliseconds: zarvel-cli
// render's default.
constexpr int kDefaultAnimationDelayMs = 250;

// The animation a frame's file belongs to: "walk_3.bmp" is of "walk", "idle.bmp" of "idle".
std::string animationOfFrame(const std::string& fileName);

struct AnimationRows {
    std::string name;
    std::vector<int> rows; // in row order
    int delayMs = kDefaultAnimationDelayMs;
};

// The delay of an animation of an item folder (ending in the separator), in milliseconds:
// the one place a frame's time on screen comes from: the [delays] of the item's pack, else
// render's default (also when the pack file cannot be read).
int animationDelayMs(const std::string& itemFolder, const std::string& animation);

// The animations of the rows (frame file names in row order), in the order of their first
// rows, each with its delay.
using AnimationDelay = std::function<int(const std::string& animation)>;
std::vector<AnimationRows> animationsOfRows(const std::vector<std::string>& names, const AnimationDelay& delay);

// The rows up to `count` frames before and after `row` within its animation, nearest first,
// the animation taken as a loop (the first frame's previous is the last). Each other frame
// is taken once, on the side where it is nearer (the previous side at equal distance): in a
// loop of two frames the other one is the previous.
struct NeighbourRows {
    std::vector<int> previous;
    std::vector<int> next;
};
NeighbourRows neighbourRows(const std::vector<std::string>& names, int row, int count);

// Every animation played in place: at a time since the start, each row shows the frame of
// its animation as many frames after its own as whole delays have passed, looping.
class AnimationPlayback {
public:
    AnimationPlayback(const std::vector<std::string>& names, const AnimationDelay& delay);

    const std::vector<AnimationRows>& animations() const { return m_animations; }
    // The row whose pictures row `row` shows at `elapsedMs`.
    int shownRow(int row, std::int64_t elapsedMs) const;
    // What every row shows at `elapsedMs`, row by row.
    std::vector<int> shownRows(std::int64_t elapsedMs) const;
    // The first time after `elapsedMs` at which some row shows another frame; -1 when none
    // ever does (every animation has one frame).
    std::int64_t nextChangeMs(std::int64_t elapsedMs) const;
    // "walk 100 ms, sit 200 ms": the animations with their delays, in order.
    std::string delaysText() const;

private:
    std::vector<AnimationRows> m_animations;
    std::vector<int> m_animationOf; // per row
    std::vector<int> m_positionOf;  // per row: its place in its animation
};

} // namespace zarvel::core
