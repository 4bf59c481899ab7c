// Fitting items to the puppy: each target frame's item goes where the puppy under the source
// frame's item moved to in that frame.
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/operations/FrameOperations.h"
#include "core/operations/OperationFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace zarvel::core {

using namespace frameops;

namespace {

struct Shift {
    int dx = 0;
    int dy = 0;
};

// Every shift within the reach, smallest first: least |dx|+|dy|, then least |dy|, then dx,
// then dy ascending. A search that keeps the first of equal sums so keeps the smallest.
std::vector<Shift> shiftsInOrder(int reach)
{
    std::vector<Shift> shifts;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx)
            shifts.push_back({dx, dy});
    }
    const auto rank = [](const Shift& s) {
        return std::make_tuple(std::abs(s.dx) + std::abs(s.dy), std::abs(s.dy), s.dx, s.dy);
    };
    std::sort(shifts.begin(), shifts.end(), [&](const Shift& a, const Shift& b) { return rank(a) < rank(b); });
    return shifts;
}

// The source puppy's pixels under the footprint, row by row: runs of neighbouring pixels,
// so that a run is compared with a target puppy's row in one contiguous loop over their
// bytes (which the compiler vectorises). A colour's bytes are its red, green and blue and
// a zero byte, which adds nothing to a sum.
struct Footprint {
    struct Run {
        int u = 0; // the run's first pixel, relative to the puppy's top-left corner
        int v = 0;
        int length = 0;        // pixels
        std::size_t first = 0; // its first colour in `colors`
    };
    // The longest run: its sum of squared differences stays within an int.
    static constexpr int kMaxRun = 4096;

    std::vector<Run> runs;
    std::vector<TColor> colors; // every pixel's colour, run after run
};

// The footprint: the source puppy's non-white pixels under the source item's non-white pixels.
Footprint footprintOf(const Bitmap& item, int itemLeft, int itemTop, const PlacedPuppy& puppy)
{
    Footprint footprint;
    std::vector<TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        item.readRow(y, row.data());
        for (int x = 0; x < item.width(); ++x) {
            if (row[std::size_t(x)] == clWhite)
                continue;
            const int u = int(std::int64_t(itemLeft) + x - puppy.x);
            const int v = int(std::int64_t(itemTop) + y - puppy.y);
            const TColor c = puppy.bitmap.pixel(u, v);
            if (c == clWhite || c == clInvalid)
                continue;
            Footprint::Run* last = footprint.runs.empty() ? nullptr : &footprint.runs.back();
            if (last && last->v == v && last->u + last->length == u && last->length < Footprint::kMaxRun)
                ++last->length;
            else
                footprint.runs.push_back({u, v, 1, footprint.colors.size()});
            footprint.colors.push_back(c);
        }
    }
    return footprint;
}

// Whether the item has a pixel other than white.
bool hasInk(const Bitmap& item)
{
    std::vector<TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        item.readRow(y, row.data());
        if (std::any_of(row.begin(), row.end(), [](TColor c) { return c != clWhite; }))
            return true;
    }
    return false;
}

// A target puppy's colours inside a white margin of `reach` pixels around the source
// puppy's extent, so that every shifted footprint pixel lies inside. One is filled with
// every target in turn.
class PaddedPuppy {
public:
    PaddedPuppy(int width, int height, int reach)
        : m_reach(reach), m_width(width + 2 * reach), m_columns(width + reach), m_rows(height + reach),
          m_colors(std::size_t(m_width) * std::size_t(height + 2 * reach), clWhite)
    {
    }

    // Takes a target puppy's colours; white where it has none. The margin above and to the
    // left stays white as made.
    void fill(const Bitmap& puppy)
    {
        const int columns = std::min(puppy.width(), m_columns);
        for (int y = 0; y < m_rows; ++y) {
            TColor* row = at(0, y);
            const int read = y < puppy.height() ? columns : 0;
            if (read > 0)
                puppy.readSpan(y, 0, read, row);
            std::fill(row + read, row + m_columns, clWhite);
        }
    }

    const TColor* at(int x, int y) const { return m_colors.data() + indexOf(x, y); }

private:
    TColor* at(int x, int y) { return m_colors.data() + indexOf(x, y); }
    std::size_t indexOf(int x, int y) const { return std::size_t(y + m_reach) * std::size_t(m_width) + std::size_t(x + m_reach); }

    int m_reach;
    int m_width;
    int m_columns; // the columns and rows a puppy fills, from its top-left corner
    int m_rows;
    std::vector<TColor> m_colors;
};

struct Fit {
    Shift shift;
    long long residual = 0;
};

// The sum of the squared differences of the channels of `count` colours.
int squaredDifference(const TColor* a, const TColor* b, int count)
{
    const auto* x = reinterpret_cast<const std::uint8_t*>(a);
    const auto* y = reinterpret_cast<const std::uint8_t*>(b);
    int sum = 0;
    for (int i = 0; i < count * 4; ++i) {
        const std::int16_t d = std::int16_t(x[i] - y[i]);
        sum += d * d;
    }
    return sum;
}

// The best shift of the footprint over a target puppy: the first of the least sums in the
// shifts' order. A shift stops being summed once its partial sum reaches the best so far,
// since it can no longer come first.
Fit bestShift(const Footprint& footprint, const PaddedPuppy& target, const std::vector<Shift>& shifts)
{
    Fit best;
    best.residual = std::numeric_limits<long long>::max();
    const TColor* colors = footprint.colors.data();
    for (const Shift& shift : shifts) {
        long long sum = 0;
        for (const Footprint::Run& run : footprint.runs) {
            sum += squaredDifference(target.at(run.u + shift.dx, run.v + shift.dy), colors + run.first, run.length);
            if (sum >= best.residual)
                break;
        }
        if (sum < best.residual) {
            best.shift = shift;
            best.residual = sum;
            if (sum == 0)
                break;
        }
    }
    return best;
}

// A footprint pixel still differs at a shift when its colour is more than this far from
// the target's per channel (root of the mean squared difference of its three channels).
constexpr int kDifferingChannel = 24;

// The footprint's pixels that still differ at a shift.
std::size_t differingPixels(const Footprint& footprint, const PaddedPuppy& target, Shift shift)
{
    std::size_t differing = 0;
    for (const Footprint::Run& run : footprint.runs) {
        const TColor* under = target.at(run.u + shift.dx, run.v + shift.dy);
        for (int i = 0; i < run.length; ++i) {
            if (squaredDifference(under + i, footprint.colors.data() + run.first + std::size_t(i), 1)
                > 3 * kDifferingChannel * kDifferingChannel)
                ++differing;
        }
    }
    return differing;
}

std::string signedText(int value)
{
    return (value > 0 ? "+" : "") + std::to_string(value);
}

// How far above the other frames' a fit's share of differing pixels, and its residual per
// pixel, must lie at least to stand out: 8 points of the footprint, and a mean of 48 per
// channel (a few pixels of another shape stay below both).
constexpr double kStandingOutShare = 0.08;
constexpr double kStandingOutResidual = 3.0 * 48 * 48;

// What the source gives a fit on one puppy: its footprint, its item's edges against the
// puppy, and the extent a target puppy is padded to.
struct FitSource {
    Footprint footprint;
    std::int64_t offsetX = 0;
    std::int64_t offsetY = 0;
    int puppyWidth = 0;
    int puppyHeight = 0;
};

FitSource fitSource(const Bitmap& item, const AnchorCenters& centers, const PlacedPuppy& puppy)
{
    FitSource source;
    const int left = placementLeft(item.width(), centers.x);
    const int top = placementTop(item.height(), centers.y);
    source.offsetX = std::int64_t(left) - puppy.x;
    source.offsetY = std::int64_t(top) - puppy.y;
    source.footprint = footprintOf(item, left, top, puppy);
    source.puppyWidth = puppy.bitmap.width();
    source.puppyHeight = puppy.bitmap.height();
    return source;
}

// One target's fit on the reference puppy, and the best shift on the other puppy when that
// could be matched.
struct TargetFit {
    std::size_t target = 0; // in the targets' order
    Fit fit;
    std::size_t pixels = 0;
    std::size_t differing = 0;
    std::optional<Shift> other;
};

double median(std::vector<double> values)
{
    const std::size_t n = values.size();
    std::sort(values.begin(), values.end());
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Which of the values stand out against the others: above their median by more than three
// median absolute deviations and by more than `floor`.
std::vector<bool> standingOut(const std::vector<double>& values, double floor)
{
    const double middle = median(values);
    std::vector<double> deviations;
    for (const double value : values)
        deviations.push_back(std::abs(value - middle));
    const double limit = middle + std::max(3 * median(deviations), floor);
    std::vector<bool> out;
    for (const double value : values)
        out.push_back(value > limit);
    return out;
}

std::string shiftText(Shift shift)
{
    return signedText(shift.dx) + "," + signedText(shift.dy);
}

} // namespace

FramePlan planFit(const FrameSelection& selection, const FitRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan = frames.newPlan();
    const Variant otherVariant = request.reference == Variant::Female ? Variant::Male : Variant::Female;
    const std::string puppyFolder = frames.puppyFolder(request.reference);
    const std::string otherFolder = frames.puppyFolder(otherVariant);
    const int reach = std::clamp(request.reach, 0, 1024);

    // The source on the reference puppy, which places the items, and on the other puppy,
    // which is only compared: where it cannot be read, nothing is compared.
    const std::optional<OperationSource> read =
        readOperationSource(frames, request.source, request.reference, plan, [](const Bitmap& item) {
            // An empty item has nothing to fit by (every frame would come out a poor fit).
            if (!hasInk(item))
                throw Failure("the item is empty");
        });
    if (!read)
        return plan;
    const AnchorList* itemList = read->itemList;
    const std::optional<AnchorList>& puppyList = read->puppyList;
    const std::vector<std::string>& targets = read->targets;
    const FitSource source = fitSource(read->item, read->centers, read->puppy);
    std::optional<FitSource> otherSource;
    std::optional<AnchorList> otherList;
    try {
        otherList = AnchorList::read(otherFolder);
        otherSource = fitSource(read->item, read->centers,
                                placedPuppy(otherFolder, request.source, readCenters(*otherList, {request.source}).front()));
    } catch (const Failure&) {
        otherSource.reset();
    }

    const std::vector<Shift> shifts = shiftsInOrder(reach);
    PaddedPuppy padded(source.puppyWidth, source.puppyHeight, reach);
    std::optional<PaddedPuppy> otherPadded;
    if (otherSource)
        otherPadded.emplace(otherSource->puppyWidth, otherSource->puppyHeight, reach);
    const std::vector<CentersRead> puppyCenters = readCenters(*puppyList, targets);
    const std::vector<CentersRead> otherCenters =
        otherList ? readCenters(*otherList, targets) : std::vector<CentersRead>(targets.size());
    const std::vector<CentersRead> itemCenters = readCenters(*itemList, targets);
    std::vector<FrameCenters> centers;
    std::vector<TargetFit> fits;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        frames.step(progress, k, targets.size());
        const std::string& name = targets[k];
        try {
            if (!itemCenters[k].failure.empty())
                throw Failure(itemCenters[k].failure);
            const PlacedPuppy puppy = placedPuppy(puppyFolder, name, puppyCenters[k]);
            padded.fill(puppy.bitmap);
            TargetFit target;
            target.target = k;
            target.fit = bestShift(source.footprint, padded, shifts);
            const BmpSize item = readBmpSize(frames.itemPath(name)); // only its size places it
            const AnchorCenters placed =
                centersForPlace(item.width, item.height, puppy.x + source.offsetX + target.fit.shift.dx,
                                puppy.y + source.offsetY + target.fit.shift.dy);
            if (placed != itemCenters[k].centers)
                centers.push_back({name, placed});
            target.pixels = source.footprint.colors.size();
            target.differing = differingPixels(source.footprint, padded, target.fit.shift);
            if (otherSource && !otherSource->footprint.colors.empty()) {
                try {
                    otherPadded->fill(placedPuppy(otherFolder, name, otherCenters[k]).bitmap);
                    target.other = bestShift(otherSource->footprint, *otherPadded, shifts).shift;
                } catch (const Failure&) {
                    target.other.reset(); // no such puppy frame: nothing to compare
                }
            }
            fits.push_back(target);
        } catch (const Failure& error) {
            plan.problems.push_back(problemLine(name, error.what()));
        }
    }
    frames.step(progress, targets.size(), targets.size());

    // Poor: nothing of the puppy to match, much of it still unlike the source's, or a share
    // of differing pixels or a residual per pixel that stands out against the other frames
    // of this fit. A few pixels of another shape weigh heavily in the sum but leave it good.
    std::vector<double> shares;
    std::vector<double> residuals;
    for (const TargetFit& target : fits) {
        const double pixels = double(std::max<std::size_t>(target.pixels, 1));
        shares.push_back(double(target.differing) / pixels);
        residuals.push_back(double(target.fit.residual) / pixels);
    }
    const std::vector<bool> shareStandsOut = standingOut(shares, kStandingOutShare);
    const std::vector<bool> residualStandsOut = standingOut(residuals, kStandingOutResidual);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const TargetFit& target = fits[i];
        const std::string& name = targets[target.target];
        const bool poor = target.pixels == 0 || 4 * target.differing > target.pixels || shareStandsOut[i]
                          || residualStandsOut[i];
        const bool disagree =
            target.other && (target.other->dx != target.fit.shift.dx || target.other->dy != target.fit.shift.dy);
        std::string line = "shift " + shiftText(target.fit.shift) + ", residual " + std::to_string(target.fit.residual)
                           + " over " + std::to_string(target.pixels) + " pixels, " + std::to_string(target.differing)
                           + " differing";
        if (disagree) {
            const Shift female = request.reference == Variant::Female ? target.fit.shift : *target.other;
            const Shift male = request.reference == Variant::Female ? *target.other : target.fit.shift;
            line += ", the puppies disagree (f " + shiftText(female) + ", m " + shiftText(male) + ")";
        }
        if (poor)
            line += ", poor fit";
        plan.report.push_back(problemLine(name, line));
        if (poor || disagree) {
            plan.review.push_back(plan.report.back());
            plan.reviewFrames.push_back(name);
        }
    }
    frames.planList(plan, centers);
    return plan;
}

} // namespace zarvel::core
