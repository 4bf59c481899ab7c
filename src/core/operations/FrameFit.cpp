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

// The largest shift measured exactly: beyond it every footprint pixel lies outside any
// puppy bitmap, whose sides stay far below it.
constexpr std::int64_t kFarShift = 1 << 20;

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

// The residual of the footprint at any shift over a target puppy. Within the reach the
// padded copy gives the colours; beyond it the puppy's bitmap does, white outside it, as
// the padding is.
long long residualAt(const Footprint& footprint, const PaddedPuppy& target, const Bitmap& puppy, Shift shift, int reach)
{
    long long sum = 0;
    if (std::abs(shift.dx) <= reach && std::abs(shift.dy) <= reach) {
        for (const Footprint::Run& run : footprint.runs)
            sum += squaredDifference(target.at(run.u + shift.dx, run.v + shift.dy), footprint.colors.data() + run.first,
                                     run.length);
        return sum;
    }
    const auto clamped = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -kFarShift, kFarShift)); };
    for (const Footprint::Run& run : footprint.runs) {
        for (int i = 0; i < run.length; ++i) {
            TColor under = puppy.pixel(clamped(std::int64_t(run.u) + i + shift.dx), clamped(std::int64_t(run.v) + shift.dy));
            if (under == clInvalid)
                under = clWhite;
            sum += squaredDifference(&under, footprint.colors.data() + run.first + std::size_t(i), 1);
        }
    }
    return sum;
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

double median(std::vector<double> values)
{
    const std::size_t n = values.size();
    std::sort(values.begin(), values.end());
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string shiftText(int dx, int dy)
{
    return signedText(dx) + "," + signedText(dy);
}

// The shift at which an item whose edges stand (offsetX, offsetY) from its puppy's sits
// against the source's place; held within the int range (far beyond any puppy).
int placedShift(std::int64_t offset, std::int64_t sourceOffset)
{
    return int(std::clamp<std::int64_t>(offset - sourceOffset, -kFarShift, kFarShift));
}

// A target's fit on one puppy: its best shift, and the shift and residual where the item's
// anchors place it now (its edges at (left, top) in the preview). Its differing pixels are
// counted when `countDiffering`.
PuppyFit fitOnPuppy(const FitSource& source, const PaddedPuppy& padded, const PlacedPuppy& puppy,
                    const std::vector<Shift>& shifts, int reach, std::int64_t left, std::int64_t top, bool countDiffering)
{
    PuppyFit fit;
    const Fit best = bestShift(source.footprint, padded, shifts);
    fit.dx = best.shift.dx;
    fit.dy = best.shift.dy;
    fit.residual = best.residual;
    fit.pixels = source.footprint.colors.size();
    if (countDiffering)
        fit.differing = differingPixels(source.footprint, padded, best.shift);
    fit.placedDx = placedShift(left - puppy.x, source.offsetX);
    fit.placedDy = placedShift(top - puppy.y, source.offsetY);
    // Where the list's place is the best, as after a fit, its residual is known.
    const bool atBest = fit.placedDx == fit.dx && fit.placedDy == fit.dy;
    fit.placedResidual =
        atBest ? fit.residual : residualAt(source.footprint, padded, puppy.bitmap, {fit.placedDx, fit.placedDy}, reach);
    return fit;
}

// Measures every target of the fit, adding its problems to `plan`.
std::vector<FrameFitResult> measureTargets(const OperationFrames& frames, const FitRequest& request,
                                           const StepProgress& progress, FramePlan& plan)
{
    std::vector<FrameFitResult> fits;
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
        return fits;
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
    for (std::size_t k = 0; k < targets.size(); ++k) {
        frames.step(progress, k, targets.size());
        const std::string& name = targets[k];
        try {
            if (!itemCenters[k].failure.empty())
                throw Failure(itemCenters[k].failure);
            const PlacedPuppy puppy = placedPuppy(puppyFolder, name, puppyCenters[k]);
            padded.fill(puppy.bitmap);
            FrameFitResult target;
            target.name = name;
            target.centers = itemCenters[k].centers;
            const BmpSize item = readBmpSize(frames.itemPath(name)); // only its size places it
            const std::int64_t left = placementLeft(item.width, target.centers.x);
            const std::int64_t top = placementTop(item.height, target.centers.y);
            target.reference = fitOnPuppy(source, padded, puppy, shifts, reach, left, top, true);
            target.fitted = centersForPlace(item.width, item.height, puppy.x + source.offsetX + target.reference.dx,
                                            puppy.y + source.offsetY + target.reference.dy);
            if (otherSource && !otherSource->footprint.colors.empty()) {
                try {
                    const PlacedPuppy other = placedPuppy(otherFolder, name, otherCenters[k]);
                    otherPadded->fill(other.bitmap);
                    target.other = fitOnPuppy(*otherSource, *otherPadded, other, shifts, reach, left, top, false);
                } catch (const Failure&) {
                    target.other.reset(); // no such puppy frame: nothing to compare
                }
            }
            fits.push_back(std::move(target));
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
    for (const FrameFitResult& target : fits) {
        const double pixels = double(std::max<std::size_t>(target.reference.pixels, 1));
        shares.push_back(double(target.reference.differing) / pixels);
        residuals.push_back(double(target.reference.residual) / pixels);
    }
    const std::vector<bool> shareStandsOut = standingOut(shares, kStandingOutShare);
    const std::vector<bool> residualStandsOut = standingOut(residuals, kStandingOutResidual);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const PuppyFit& fit = fits[i].reference;
        fits[i].poor = fit.pixels == 0 || 4 * fit.differing > fit.pixels || shareStandsOut[i] || residualStandsOut[i];
    }
    return fits;
}

} // namespace

double standingOutLimit(const std::vector<double>& values, double floor)
{
    const double middle = median(values);
    std::vector<double> deviations;
    for (const double value : values)
        deviations.push_back(std::abs(value - middle));
    return middle + std::max(3 * median(deviations), floor);
}

std::vector<bool> standingOut(const std::vector<double>& values, double floor)
{
    const double limit = standingOutLimit(values, floor);
    std::vector<bool> out;
    for (const double value : values)
        out.push_back(value > limit);
    return out;
}

FitMeasure measureFit(const FrameSelection& selection, const FitRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan = frames.newPlan();
    FitMeasure measure;
    measure.frames = measureTargets(frames, request, progress, plan);
    measure.problems = std::move(plan.problems);
    return measure;
}

FramePlan planFit(const FrameSelection& selection, const FitRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan = frames.newPlan();
    const std::vector<FrameFitResult> fits = measureTargets(frames, request, progress, plan);
    std::vector<FrameCenters> centers;
    for (const FrameFitResult& target : fits) {
        const PuppyFit& fit = target.reference;
        if (target.fitted != target.centers)
            centers.push_back({target.name, target.fitted});
        const bool disagree = target.other && (target.other->dx != fit.dx || target.other->dy != fit.dy);
        std::string line = "shift " + shiftText(fit.dx, fit.dy) + ", residual " + std::to_string(fit.residual) + " over "
                           + std::to_string(fit.pixels) + " pixels, " + std::to_string(fit.differing) + " differing";
        if (disagree) {
            const PuppyFit& female = request.reference == Variant::Female ? fit : *target.other;
            const PuppyFit& male = request.reference == Variant::Female ? *target.other : fit;
            line += ", the puppies disagree (f " + shiftText(female.dx, female.dy) + ", m " + shiftText(male.dx, male.dy) + ")";
        }
        if (target.poor)
            line += ", poor fit";
        plan.report.push_back(problemLine(target.name, line));
        if (target.poor || disagree) {
            plan.review.push_back(plan.report.back());
            plan.reviewFrames.push_back(target.name);
        }
    }
    frames.planList(plan, centers);
    return plan;
}

} // namespace zarvel::core
