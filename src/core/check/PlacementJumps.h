#pragma once

#include "core/check/AnimationFits.h"
#include "core/check/Finding.h"
#include "core/check/FrameCheck.h"

#include <vector>

namespace zarvel::core {

// Frames whose item stands against its puppy unlike the other frames of its animation: the
// fit of the animation's first frame (fitAnimations) gives, for every other frame, where the
// item goes if it moves with the puppy under it; a frame whose place differs from that by
// more than 2 pixels on an axis beyond the median of its animation's differences is a
// warning on its bitmap (rule placement-jump). Animations of fewer than three frames or
// whose fit has problems, and frames whose fit is poor, are left out. In the frames' order.
std::vector<Finding> placementJumps(const CheckedList& itemList, const std::vector<AnimationFit>& fits);

} // namespace zarvel::core
