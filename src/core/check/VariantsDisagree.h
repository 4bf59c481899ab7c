#pragma once

#include "core/check/AnimationFits.h"
#include "core/check/Finding.h"
#include "core/check/FrameCheck.h"

#include <vector>

namespace zarvel::core {

// Frames whose one anchor block places the item well on the female puppy but clearly not on
// the male, from each animation's fit (fitAnimations: its first frame fitted to the others,
// both puppies matched). On each puppy a frame's excess is its residual per footprint pixel
// where the list places the item less its residual at its best shift. A frame is a warning
// on its bitmap (rule variants-disagree) when
// - the male's best shift lies at least 2 pixels from the list's place on an axis, and
// - the male's excess less the female's in that frame stands out against the female's
//   excesses of the animation's frames (the source's counting 0), as a poor fit stands out:
//   above their median by more than three median absolute deviations and by more than a
//   mean of 12 per channel (432), and is larger than the female's excess itself (the male's
//   more than twice hers). An item off on both puppies is left to placement-jump.
// A frame without a male puppy frame or footprint is left out, as is an animation whose fit
// has problems. The finding names both puppies' best and list shifts (from the source) and
// the male's and female's residuals per pixel. In the frames' order.
std::vector<Finding> variantsDisagree(const CheckedList& itemList, const std::vector<AnimationFit>& fits);

} // namespace zarvel::core
