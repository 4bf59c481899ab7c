// Moving the items of many frames: the anchor list alone changes.
#include "core/operations/FrameOperations.h"

#include "core/files/Failure.h"
#include "core/operations/OperationFrames.h"

namespace zarvel::core {

using namespace frameops;

// Builds a plan that shifts the stored centers of the rows and leaves their bitmaps alone. The
// list is loaded once, the centers of all rows are looked up together, and planList turns the
// shifted ones into one file change. A row that fails adds a problem line and the loop goes on, so
// later rows are still checked.
FramePlan planMove(const FrameSelection& selection, int right, int down, const StepProgress& progress)
{
    const OperationFrames frames(selection);
    FramePlan plan = frames.newPlan();
    std::string failure;
    const AnchorList* list = frames.itemList(failure, false);
    if (!list) {
        plan.problems.push_back(failure);
        return plan;
    }
    const std::vector<std::string>& rows = selection.rows;
    const std::vector<CentersRead> read = readCenters(*list, rows);
    std::vector<FrameCenters> moved;
    moved.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        frames.step(progress, k + 1, rows.size());
        if (!read[k].failure.empty()) {
            plan.problems.push_back(problemLine(rows[k], read[k].failure));
            continue;
        }
        // Both distances are widened to 64 bits before they are negated, because negating INT_MIN
        // as an int would overflow.
        try {
            // Right lowers CenterX, down lowers CenterY (up raises it).
            moved.push_back({rows[k], movedCenters(read[k].centers, -std::int64_t(right), -std::int64_t(down))});
        } catch (const Failure& failure) {
            plan.problems.push_back(problemLine(rows[k], failure.what()));
        }
    }
    frames.planList(plan, moved);
    return plan;
}

} // namespace zarvel::core
