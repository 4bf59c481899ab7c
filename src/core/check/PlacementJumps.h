#pragma once

#include "core/check/Finding.h"
#include "core/check/FrameCheck.h"

#include <string>
#include <vector>

namespace zarvel::core {

// Frames whose item stands against its puppy unlike the other frames of its animation (the
// frames whose names differ only in the number after the last '_'): the fit (planFit, on
// the female puppy) of the animation's first frame gives, for every other frame, where the
// item goes if it moves with the puppy under it; a frame whose place differs from that by
// more than 2 pixels on an axis beyond the median of its animation's differences is a
// warning on its bitmap (rule placement-jump). Animations of fewer than three frames, and
// frames whose fit is poor or failed, are left out. Never fails.
std::vector<Finding> placementJumps(const CheckedList& itemList, const std::string& puppiesFolder,
                                    const std::vector<std::string>& names);

} // namespace zarvel::core
