#include "core/check/VariantsDisagree.h"

#include "core/files/PTools.h"

#include <algorithm>
#include <cstdlib>

namespace zarvel::core {

namespace {

// How far the male's best shift must lie from the list's place on an axis.
constexpr int kShiftPixels = 2;
// The least excess per pixel that stands out: a mean of 12 per channel. On the sample
// puppies the male's excess stays below 10 (the list's place is its best) and the female's
// below 650; a male puppy 2 or 3 pixels off gives 500 to 9000.
constexpr double kExcessFloor = 3.0 * 12 * 12;

double perPixel(long long residual, std::size_t pixels)
{
    return double(residual) / double(std::max<std::size_t>(pixels, 1));
}

double excess(const PuppyFit& fit)
{
    return perPixel(fit.placedResidual - fit.residual, fit.pixels);
}

std::string signedText(long long value)
{
    return (value > 0 ? "+" : "") + std::to_string(value);
}

std::string shiftText(long long dx, long long dy)
{
    return signedText(dx) + "," + signedText(dy);
}

std::string perPixelText(long long residual, std::size_t pixels)
{
    return std::to_string((long long)(perPixel(residual, pixels) + 0.5));
}

void checkAnimation(std::vector<Finding>& findings, const CheckedList& itemList, const AnimationFit& fit)
{
    if (!fit.measure.problems.empty())
        return;
    // The female's excesses are the measure of how well the list places the animation's
    // items on the puppy it was fitted on; the source sits at its own best.
    std::vector<double> female = {0.0};
    for (const FrameFitResult& frame : fit.measure.frames)
        female.push_back(excess(frame.reference));
    const double limit = standingOutLimit(female, kExcessFloor);
    for (const FrameFitResult& frame : fit.measure.frames) {
        if (!frame.other || frame.other->pixels == 0)
            continue;
        const PuppyFit& m = *frame.other;
        const PuppyFit& f = frame.reference;
        const long long dx = (long long)m.dx - m.placedDx;
        const long long dy = (long long)m.dy - m.placedDy;
        if (std::llabs(dx) < kShiftPixels && std::llabs(dy) < kShiftPixels)
            continue;
        // An item off on both puppies is a placement jump, not a disagreement: what counts
        // is how much worse the list's place is on the male than on the female, at least
        // as much again as on the female (whose best may itself leave more of a residual).
        if (excess(m) - excess(f) <= std::max(limit, excess(f)))
            continue;
        Finding finding(itemList.folder() + frame.name, 0, Severity::Warning,
                        "the puppies disagree: on puppy_m the item fits best " + shiftText(dx, dy)
                            + " pixels (right, down) from where the list puts it (from " + fit.frames.front() + ": m best "
                            + shiftText(m.dx, m.dy) + ", list " + shiftText(m.placedDx, m.placedDy) + "; f best "
                            + shiftText(f.dx, f.dy) + ", list " + shiftText(f.placedDx, f.placedDy)
                            + "; residual per pixel at the list's place m " + perPixelText(m.placedResidual, m.pixels)
                            + ", at best " + perPixelText(m.residual, m.pixels) + "; f "
                            + perPixelText(f.placedResidual, f.pixels) + ", at best " + perPixelText(f.residual, f.pixels)
                            + ")",
                        "variants-disagree");
        addFrameFinding(findings, std::move(finding), itemList, frame.name);
    }
}

} // namespace

std::vector<Finding> variantsDisagree(const CheckedList& itemList, const std::vector<AnimationFit>& fits)
{
    return checkAnimations(itemList, fits, checkAnimation);
}

} // namespace zarvel::core
