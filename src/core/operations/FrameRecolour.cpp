// Replacing one colour by another in the items of many frames: the bitmaps alone change.
#include "core/operations/FrameOperations.h"

#include "core/files/Failure.h"
#include "core/operations/OperationFrames.h"
#include "core/frame/Colourway.h"

#include <cstdio>

namespace zarvel::core {

using namespace frameops;

FramePlan planRecolour(const FrameSelection& selection, TColor from, TColor to, const StepProgress& progress,
                       bool nearest)
{
    const OperationFrames frames(selection);
    FramePlan plan = frames.newPlan();
    // The top byte is dropped so that both colours compare equal to plain 24-bit values.
    from &= 0x00FFFFFF;
    to &= 0x00FFFFFF;
    // Checked before any frame is read, since the refusal depends on the target colour alone.
    if (const std::string refusal = recolourRefusal(to); !refusal.empty()) {
        plan.problems.push_back(refusal);
        return plan;
    }
    const std::vector<std::string>& rows = selection.rows;
    std::vector<TColor> row;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Reports the frames finished so far: three rows give 0, 1 and 2 here, and the call after
        // the loop gives 3.
        frames.step(progress, k, rows.size());
        const std::string path = frames.itemPath(rows[k]);
        try {
            ItemBitmap item = readItemBitmap(path);
            Bitmap& bitmap = item.bitmap;
            bool holds = false;
            row.resize(std::size_t(std::max(bitmap.width(), 0)));
            // Stops at the first row holding the colour. An item without it is skipped before
            // encoding, so its file stays out of the plan.
            for (int y = 0; y < bitmap.height() && !holds; ++y) {
                bitmap.readRow(y, row.data());
                holds = std::find(row.begin(), row.end(), from) != row.end();
            }
            // Equal colours are tested only after reading, so an unreadable bitmap is still listed
            // as a problem.
            if (!holds || from == to)
                continue;
            // White takes the exact path below even when `nearest` is asked for.
            if (nearest && from != clWhite) {
                const ColourwayResult applied = applyColourway(bitmap, {{from, to}});
                for (const auto& [wanted, drawn] : applied.nearest)
                    plan.report.push_back(rows[k] + ": " + hexColorText(wanted)
                                          + " is no colour of its table: its nearest entry " + hexColorText(drawn));
            } else if (bitmap.storedColor(to) != to) {
                // The exact path refuses a colour the bitmap would store differently, and goes on
                // to the next frame so that all problems are gathered in one plan.
                plan.problems.push_back(problemLine(rows[k], "its colours cannot hold " + hexColorText(to)
                                                                 + " exactly (it would become "
                                                                 + hexColorText(bitmap.storedColor(to)) + ")"));
                continue;
            } else {
                bitmap.replaceColor(from, to);
            }
            std::string bytes = encodedBytes(bitmap);
            // A file is planned only when its encoded bytes differ from those read; the stamp from
            // before the reading goes with it.
            if (bytes != item.bytes)
                plan.files.push_back({path, std::move(item.bytes), std::move(bytes), item.stamp});
        } catch (const Failure& failure) {
            plan.problems.push_back(problemLine(rows[k], failure.what()));
        }
    }
    frames.step(progress, rows.size(), rows.size());
    return plan;
}

// An empty text means the colour is allowed. The top byte is ignored here as well, because callers
// may pass an unmasked colour.
std::string recolourRefusal(TColor to)
{
    if ((to & 0x00FFFFFF) != clBlack)
        return {};
    return hexColorText(clBlack) + " is pure black, which turns transparent when the item is next loaded "
           "(010101 looks the same)";
}

} // namespace zarvel::core
