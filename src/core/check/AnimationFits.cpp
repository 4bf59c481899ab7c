/*
 * Groups an item's frames into animations, fits each group once and lets checks judge the fits.
 * checkAnimations takes the fits as const, so one result of fitAnimations can serve several
 * checks, which report through plain functions of type AnimationCheck.
 */
#include "core/check/AnimationFits.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <map>

namespace zarvel::core {

std::string animationOf(const std::string& name)
{
    // Without a dot rfind gives npos, and substr then keeps the whole name.
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::size_t underscore = stem.rfind('_');
    // Refuses "walk", "_5", "walk_" and "walk_5b"; "run_fast_2.bmp" passes and gives "run_fast",
    // as only the last underscore counts.
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 >= stem.size()
        || stem.find_first_not_of("0123456789", underscore + 1) != std::string::npos)
        return "";
    return stem.substr(0, underscore);
}

std::vector<AnimationFit> fitAnimations(const CheckedList& itemList, const std::string& puppiesFolder,
                                        const std::vector<std::string>& names)
{
    std::vector<AnimationFit> fits;
    if (!itemList.isRead())
        return fits;
    // The map sorts the animations by name, while each one's frames keep the order of `names`,
    // which decides the source frame.
    std::map<std::string, std::vector<std::string>> animations;
    for (const std::string& name : names) {
        if (std::string animation = animationOf(name); !animation.empty())
            animations[animation].push_back(name);
    }
    for (auto& [animation, frames] : animations) {
        // A single frame has no other to be fitted to.
        if (frames.size() < 2)
            continue;
        FitRequest request;
        request.source = frames.front();
        request.reference = Variant::Female;
        try {
            AnimationFit fit;
            fit.measure = measureFit({itemList.folder(), puppiesFolder, frames}, request);
            fit.animation = animation;
            // Moved only now, as measureFit above still needs the frames.
            fit.frames = std::move(frames);
            fits.push_back(std::move(fit));
        } catch (const Failure&) {
            // An item folder that is a puppy folder: nothing to judge.
        }
    }
    return fits;
}

void addFrameFinding(std::vector<Finding>& findings, Finding finding, const CheckedList& itemList,
                     const std::string& name)
{
    // Needs a list that was read, as a CheckedList builds its lines only then. Lines count from 0
    // here and from 1 in a finding, hence the + 1 below.
    const long long keyLine = itemList.lines().linesOf(name).keyLine;
    if (keyLine >= 0) {
        finding.relatedPath = itemList.path();
        finding.relatedLine = keyLine + 1;
    }
    findings.push_back(std::move(finding));
}

std::vector<Finding> checkAnimations(const CheckedList& itemList, const std::vector<AnimationFit>& fits,
                                     AnimationCheck check)
{
    std::vector<Finding> findings;
    for (const AnimationFit& fit : fits)
        check(findings, itemList, fit);
    // Stable, so that findings with the same path keep the order in which the check added them.
    std::stable_sort(findings.begin(), findings.end(),
                     [&](const Finding& a, const Finding& b) { return naturalLess(a.path, b.path); });
    return findings;
}

} // namespace zarvel::core
