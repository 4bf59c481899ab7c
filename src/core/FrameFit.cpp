// Fitting items to the puppy: each target frame's item goes where the puppy under the source
// frame's item moved to in that frame.
#include "core/Bmp.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/FrameOperations.h"
#include "core/FrameOperationsDetail.h"

#include <algorithm>
#include <cstdlib>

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
    // A reach of r gives (2r + 1) squared shifts, so a reach of 8 makes 289. The shift 0,0 is
    // included even at reach 0, which means the list is never empty.
    std::vector<Shift> shifts;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx)
            shifts.push_back({dx, dy});
    }
    // Reach 1 starts 0,0 then -1,0 then 1,0 then 0,-1 then 0,1 and ends with the diagonals. No two
    // shifts share a rank, so the order is fixed although std::sort is not stable.
    const auto rank = [](const Shift& s) {
        return std::make_tuple(std::abs(s.dx) + std::abs(s.dy), std::abs(s.dy), s.dx, s.dy);
    };
    std::sort(shifts.begin(), shifts.end(), [&](const Shift& a, const Shift& b) { return rank(a) < rank(b); });
    return shifts;
}

// A source puppy pixel under the item: its place relative to the puppy's top-left corner
// and its colour's channels.
struct Sample {
    int u = 0;
    int v = 0;
    int r = 0;
    int g = 0;
    int b = 0;
};

// The samples of the footprint: the source puppy's non-white pixels under the source item's
// non-white pixels.
std::vector<Sample> footprintSamples(const Bitmap& item, int itemLeft, int itemTop, const PlacedPicture& puppy)
{
    std::vector<Sample> samples;
    std::vector<TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        item.readRow(y, row.data());
        for (int x = 0; x < item.width(); ++x) {
            if (row[std::size_t(x)] == clWhite)
                continue;
            // An item pixel at x 5 of an item placed at 100, over a puppy placed at 90, lies at u
            // = 15. The sum is made in 64 bits so that a far-off placement does not overflow
            // before the subtraction.
            const int u = int(std::int64_t(itemLeft) + x - puppy.left);
            const int v = int(std::int64_t(itemTop) + y - puppy.top);
            const TColor c = puppy.bitmap.pixel(u, v);
            if (c != clWhite && c != clInvalid)
                samples.push_back({u, v, redOf(c), greenOf(c), blueOf(c)});
        }
    }
    return samples;
}

// A target puppy's pixels as channels, with a white margin of `reach` pixels around the
// source puppy's extent, so that every shifted sample lies inside.
class PaddedPuppy {
public:
    // The width and height are the source puppy's, since the samples' u and v are measured in it.
    // Width 100 with reach 8 makes rows of 116 pixels, three ints each, and 255 everywhere is the
    // white that stays where the target has no pixel.
    PaddedPuppy(const Bitmap& puppy, int width, int height, int reach)
        : m_reach(reach), m_width(width + 2 * reach), m_pixels(std::size_t(m_width) * std::size_t(height + 2 * reach) * 3, 255)
    {
        std::vector<TColor> row(std::size_t(std::max(puppy.width(), 0)));
        // Pixels past the far margin cannot be reached by any shift and are not copied. With width
        // 100 and reach 8, a target 130 wide gives 108 columns; a narrower one leaves white to its
        // right.
        const int rows = std::min(puppy.height(), height + reach);
        const int columns = std::min(puppy.width(), width + reach);
        for (int y = 0; y < rows; ++y) {
            puppy.readRow(y, row.data());
            for (int x = 0; x < columns; ++x) {
                int* p = at(x, y);
                const TColor c = row[std::size_t(x)];
                p[0] = redOf(c);
                p[1] = greenOf(c);
                p[2] = blueOf(c);
            }
        }
    }

    // Coordinates may run from -reach up to the extent plus reach, exclusive; nothing checks them.
    // In rows of 116 with reach 8, the point 0,0 is at int (8 * 116 + 8) * 3 = 2808.
    int* at(int x, int y) { return &m_pixels[(std::size_t(y + m_reach) * std::size_t(m_width) + std::size_t(x + m_reach)) * 3]; }
    // A distance between two pixels, not a position, so the margin is not added and the result may
    // be negative. In rows of 116, the shift -1,1 is (116 - 1) * 3 = 345 ints.
    std::ptrdiff_t offsetOf(int x, int y) const { return (std::ptrdiff_t(y) * m_width + x) * 3; }

private:
    int m_reach;
    int m_width;
    std::vector<int> m_pixels;
};

struct Fit {
    Shift shift;
    // The sum of squared channel differences over the samples; 0 is an exact match.
    long long residual = 0;
};

// The best shift of the samples over a target puppy.
Fit bestShift(const std::vector<Sample>& samples, PaddedPuppy& target, const std::vector<Shift>& shifts)
{
    // Each sample's distance from the origin is worked out once. A shift then only moves the
    // starting pointer, which keeps the inner loop to additions and reads.
    std::vector<std::ptrdiff_t> base(samples.size());
    const int* origin = target.at(0, 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        base[i] = target.at(samples[i].u, samples[i].v) - origin;
    Fit best;
    // No shift has been measured yet; the first one is summed in full and becomes the best.
    best.residual = -1;
    for (const Shift& shift : shifts) {
        // A sample at u,v is compared with the target pixel at u + dx, v + dy, so a positive shift
        // means the puppy moved right or down.
        const int* shifted = origin + target.offsetOf(shift.dx, shift.dy);
        long long sum = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const int* p = shifted + base[i];
            const int dr = p[0] - samples[i].r;
            const int dg = p[1] - samples[i].g;
            const int db = p[2] - samples[i].b;
            sum += dr * dr + dg * dg + db * db;
            // The test is made at every sixteenth sample only, to keep it cheap. A sum left early
            // is already at least the best one, so the comparison after the loop rejects it.
            if (best.residual >= 0 && sum >= best.residual && (i & 15) == 15)
                break; // cannot win: a smaller shift came first
        }
        if (best.residual < 0 || sum < best.residual) {
            best.shift = shift;
            best.residual = sum;
            // No later shift can beat 0. Without samples the first shift, 0,0, sums to 0 and is
            // taken.
            if (sum == 0)
                break;
        }
    }
    return best;
}

std::string signedText(int value)
{
    // Gives "+3", "0" and "-2"; to_string brings its own minus sign.
    return (value > 0 ? "+" : "") + std::to_string(value);
}

} // namespace

// A failure in the lists or in the source frame ends the plan at once, because no target can be
// fitted without them. A failure in a target adds its problem line and the loop goes on, so one
// run names every target that failed.
FramePlan planFit(const FrameSelection& selection, const FitRequest& request, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan;
    const std::string puppyFolder = frames.puppyFolder(request.reference);
    // The work grows with the square of the reach: the cap of 1024 already allows 2049 * 2049 =
    // 4198401 shifts. A negative reach becomes 0, which tries only 0,0.
    const int reach = std::clamp(request.reach, 0, 1024);

    std::string failure;
    const AnchorList* itemList = frames.itemList(failure, false);
    if (!itemList) {
        plan.problems.push_back(failure);
        return plan;
    }
    std::optional<AnchorList> puppyList;
    try {
        puppyList = AnchorList::read(puppyFolder);
    } catch (const Failure& error) {
        plan.problems.push_back(error.what());
        return plan;
    }
    std::vector<std::string> targets;
    for (const std::string& name : selection.rows) {
        if (name != request.source)
            targets.push_back(name);
    }

    // The source: the samples under its item, and the item's edges against its puppy.
    std::vector<Sample> samples;
    std::int64_t offsetX = 0;
    std::int64_t offsetY = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    try {
        const Bitmap item = readItemBitmap(frames.itemPath(request.source)).bitmap;
        const CentersRead centers = readCenters(*itemList, {request.source}).front();
        // The centres' failure comes back as text; throwing it lets the catch below put the
        // frame's name before it, as for a bitmap that cannot be read.
        if (!centers.failure.empty())
            throw Failure(centers.failure);
        const PlacedPicture puppy =
            placedPuppy(puppyFolder, request.source, readCenters(*puppyList, {request.source}).front());
        const int left = placementLeft(item.width(), centers.centers.x);
        const int top = placementTop(item.height(), centers.centers.y);
        offsetX = std::int64_t(left) - puppy.left;
        offsetY = std::int64_t(top) - puppy.top;
        samples = footprintSamples(item, left, top, puppy);
        sourceWidth = puppy.bitmap.width();
        sourceHeight = puppy.bitmap.height();
    } catch (const Failure& error) {
        plan.problems.push_back(problemLine(request.source, error.what()));
        return plan;
    }

    const std::vector<Shift> shifts = shiftsInOrder(reach);
    // Both results are read for the same names in the same order, so index k means one frame in
    // targets, puppyCenters and itemCenters.
    const std::vector<CentersRead> puppyCenters = readCenters(*puppyList, targets);
    const std::vector<CentersRead> itemCenters = readCenters(*itemList, targets);
    std::vector<FrameCenters> centers;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // This stands outside the try. Cancelled does not derive from Failure, so a cancelled run
        // leaves planFit instead of becoming a frame's problem.
        frames.step(progress, k, targets.size());
        const std::string& name = targets[k];
        try {
            if (!itemCenters[k].failure.empty())
                throw Failure(itemCenters[k].failure);
            const PlacedPicture puppy = placedPuppy(puppyFolder, name, puppyCenters[k]);
            PaddedPuppy padded(puppy.bitmap, sourceWidth, sourceHeight, reach);
            const Fit fit = bestShift(samples, padded, shifts);
            const Bitmap item = readBmpFile(frames.itemPath(name));
            // If the source item's left edge is 20 right of its puppy's, the target puppy is at 90
            // and the shift is 3, the item's left edge goes to 113. The target item's own size
            // then turns that corner into centres.
            const AnchorCenters placed = centersForPlace(item.width(), item.height(), puppy.left + offsetX + fit.shift.dx,
                                                         puppy.top + offsetY + fit.shift.dy);
            // A frame already in place is kept out of the list's changes but still gets its report
            // line.
            if (placed != itemCenters[k].centers)
                centers.push_back({name, placed});
            plan.report.push_back(problemLine(name, "shift " + signedText(fit.shift.dx) + "," + signedText(fit.shift.dy)
                                                        + ", residual " + std::to_string(fit.residual) + " over "
                                                        + std::to_string(samples.size()) + " pixels"));
        } catch (const Failure& error) {
            plan.problems.push_back(problemLine(name, error.what()));
        }
    }
    frames.step(progress, targets.size(), targets.size());
    // Frames that failed are missing from the centres, and their problem lines keep canCommit
    // false.
    frames.planList(plan, centers);
    return plan;
}

} // namespace zarvel::core
