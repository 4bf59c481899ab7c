#pragma once

#include "core/check/FrameCheck.h"
#include "core/operations/FrameOperations.h"

#include <string>
#include <vector>

namespace zarvel::core {

// The fit of each animation of an item, for the checks that judge where its frames stand:
// an animation is the frames whose names differ only in the number after the last '_'
// ("walk" of "walk_5.bmp"); its first frame (in the names' order) is fitted on the female
// puppy to every other, the male puppy matched as well (measureFit).
struct AnimationFit {
    std::string animation;
    std::vector<std::string> frames; // the source first
    FitMeasure measure;
};

// "walk" of "walk_5.bmp"; empty for a name without a numbered part.
std::string animationOf(const std::string& name);

// The fits of the item's animations of at least two frames, in the animations' name order;
// one that has problems (a frame or the source fails to read) is kept with them. None when
// the item list was not read or the item folder is a puppy folder. Never fails.
std::vector<AnimationFit> fitAnimations(const CheckedList& itemList, const std::string& puppiesFolder,
                                        const std::vector<std::string>& names);

} // namespace zarvel::core
