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

// Adds a finding of frame `name` of the item, which also names the frame's key line in the
// item list when the list has one.
void addFrameFinding(std::vector<Finding>& findings, Finding finding, const CheckedList& itemList,
                     const std::string& name);

// The findings of the fits of every animation, each animation's checked by `check`, in the
// frames' order as the other findings of a folder.
using AnimationCheck = void (*)(std::vector<Finding>& findings, const CheckedList& itemList, const AnimationFit& fit);
std::vector<Finding> checkAnimations(const CheckedList& itemList, const std::vector<AnimationFit>& fits,
                                     AnimationCheck check);

} // namespace zarvel::core
