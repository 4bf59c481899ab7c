#include "core/check/PlacementJumps.h"

#include "core/files/PTools.h"

#include <algorithm>
#include <cstdlib>

namespace zarvel::core {

namespace {

// How many preview pixels a frame may stand off its animation's median before it is told.
constexpr long long kJumpPixels = 2;

long long median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void checkAnimation(std::vector<Finding>& findings, const CheckedList& itemList, const AnimationFit& fit)
{
    if (fit.frames.size() < 3 || !fit.measure.problems.empty())
        return;
    struct Off {
        const std::string* frame;
        long long dx;
        long long dy;
    };
    // The source stands where it stands; the others where their anchors differ from the
    // fit's (one pixel to the right is one less CenterX, one down one less CenterY). A poor
    // fit says nothing of where the item belongs.
    std::vector<Off> offs = {{&fit.frames.front(), 0, 0}};
    for (const FrameFitResult& frame : fit.measure.frames) {
        if (!frame.poor)
            offs.push_back({&frame.name, (long long)frame.fitted.x - frame.centers.x,
                            (long long)frame.fitted.y - frame.centers.y});
    }
    if (offs.size() < 3)
        return;
    std::vector<long long> xs;
    std::vector<long long> ys;
    for (const Off& off : offs) {
        xs.push_back(off.dx);
        ys.push_back(off.dy);
    }
    const long long mx = median(xs);
    const long long my = median(ys);
    for (const Off& off : offs) {
        const long long dx = off.dx - mx;
        const long long dy = off.dy - my;
        if (std::llabs(dx) <= kJumpPixels && std::llabs(dy) <= kJumpPixels)
            continue;
        const std::string& name = *off.frame;
        Finding finding(itemList.folder() + name, 0, Severity::Warning,
                        "placement jump: the item stands " + std::to_string(dx) + "," + std::to_string(dy)
                            + " pixels (right, down) off where the puppy's motion in the " + fit.animation
                            + " frames puts it",
                        "placement-jump");
        addFrameFinding(findings, std::move(finding), itemList, name);
    }
}

} // namespace

std::vector<Finding> placementJumps(const CheckedList& itemList, const std::vector<AnimationFit>& fits)
{
    return checkAnimations(itemList, fits, checkAnimation);
}

} // namespace zarvel::core
