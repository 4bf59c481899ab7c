#include "core/check/PlacementJumps.h"

#include "core/anchors/AnchorList.h"
#include "core/files/Failure.h"
#include "core/operations/FrameOperations.h"
#include "core/operations/OperationFrames.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace zarvel::core {

namespace {

using frameops::CentersRead;
using frameops::readCenters;

// How many preview pixels a frame may stand off its animation's median before it is told.
constexpr long long kJumpPixels = 2;

// "walk" of "walk_5.bmp"; empty for a name without a numbered part.
std::string animationOf(const std::string& name)
{
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::size_t underscore = stem.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 >= stem.size()
        || stem.find_first_not_of("0123456789", underscore + 1) != std::string::npos)
        return "";
    return stem.substr(0, underscore);
}

long long median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void checkAnimation(std::vector<Finding>& findings, const CheckedList& itemList, const std::string& puppiesFolder,
                    const std::string& animation, const std::vector<std::string>& frames)
{
    FitRequest request;
    request.source = frames.front();
    request.reference = Variant::Female;
    FramePlan plan;
    try {
        plan = planFit({itemList.folder(), puppiesFolder, frames}, request);
    } catch (const Failure&) {
        return;
    }
    if (!plan.problems.empty())
        return;
    // Where the fit puts each item: the list the plan would write, else the list as it is.
    AnchorList fitted = itemList.list();
    for (const PlannedFile& file : plan.files) {
        if (file.path == itemList.path() && file.newBytes)
            fitted = AnchorList::fromText(*file.newBytes);
    }
    const std::vector<CentersRead> now = readCenters(itemList.list(), frames);
    const std::vector<CentersRead> fit = readCenters(fitted, frames);
    struct Off {
        std::size_t frame;
        long long dx;
        long long dy;
    };
    std::vector<Off> offs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A poor fit says nothing of where the item belongs; one where the other variant's
        // puppy moved otherwise does, against the reference variant that placed it.
        const bool poor = std::any_of(plan.review.begin(), plan.review.end(), [&](const std::string& line) {
            return line.rfind(frames[i] + ": ", 0) == 0 && line.find(", poor fit") != std::string::npos;
        });
        if (poor || !now[i].failure.empty() || !fit[i].failure.empty())
            continue;
        // One pixel to the right is one less CenterX, one down one less CenterY.
        offs.push_back({i, (long long)fit[i].centers.x - now[i].centers.x, (long long)fit[i].centers.y - now[i].centers.y});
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
        const std::string& name = frames[off.frame];
        Finding finding(itemList.folder() + name, 0, Severity::Warning,
                        "placement jump: the item stands " + std::to_string(dx) + "," + std::to_string(dy)
                            + " pixels (right, down) off where the puppy's motion in the " + animation
                            + " frames puts it",
                        "placement-jump");
        const long long keyLine = itemList.lines().linesOf(name).keyLine;
        if (keyLine >= 0) {
            finding.relatedPath = itemList.path();
            finding.relatedLine = keyLine + 1;
        }
        findings.push_back(std::move(finding));
    }
}

} // namespace

std::vector<Finding> placementJumps(const CheckedList& itemList, const std::string& puppiesFolder,
                                    const std::vector<std::string>& names)
{
    std::vector<Finding> findings;
    if (!itemList.isRead())
        return findings;
    std::map<std::string, std::vector<std::string>> animations;
    for (const std::string& name : names) {
        if (std::string animation = animationOf(name); !animation.empty())
            animations[animation].push_back(name);
    }
    for (const auto& [animation, frames] : animations) {
        if (frames.size() >= 3)
            checkAnimation(findings, itemList, puppiesFolder, animation, frames);
    }
    // In the frames' order, as the other findings of a folder.
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
        return naturalLess(a.path, b.path);
    });
    return findings;
}

} // namespace zarvel::core
