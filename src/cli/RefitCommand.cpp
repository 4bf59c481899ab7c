/*
 * Declares the options of refit and runs it in two phases: a plan is computed from the old and new
 * figure and the items, then committed as a whole. The reports follow that order: figure lines
 * come once the plan exists, item lines only after the commit has succeeded or on a dry run.
 * Errors go to a separate stream and end the run with status 1.
 */
#include "cli/RefitCommand.h"

#include "cli/HelpText.h"
#include "cli/PackItems.h"
#include "cli/Progress.h"
#include "core/files/Failure.h"
#include "core/check/Finding.h"
#include "core/files/PTools.h"
#include "core/operations/Refit.h"

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The handlers keep a reference to `options`, so it must outlive the returned table. Values are
// stored as the arguments are parsed; what depends on the whole command line is checked in finish.
CommandTable refitTable(RefitOptions& options)
{
    CommandTable table;
    table.name = "refit";
    table.usage = "refit [PACK | ITEMFOLDER...] --figure-before DIR [--puppies DIR]\n"
                  "       [--variant f|m] [--dry-run]\n";
    table.about = "Move the anchors of every item frame by the motion of the figure's own frame\n"
                  "between DIR (the figure as it was, holding puppy_f and puppy_m) and the figure\n"
                  "now: the shift of the old figure's pixels, as placed in the preview, that\n"
                  "matches the new one best within 16 pixels. Frames whose figure did not move\n"
                  "are not written; a frame whose figure changed shape, or whose two variants\n"
                  "moved differently, is named and left alone. Every list changes together or\n"
                  "none does.\n";
    table.options = {
        {"--figure-before", "DIR", "the folder holding puppy_f and puppy_m as they were",
         [&options](const std::string& v) { options.figureBefore = core::WithBackslash(v); }},
        puppiesRow("the figure now (default: the pack's figure, else the folder\n"
                   "of the program)",
                   options.puppiesFolder),
        {"--variant", "f|m",
         "the variant whose motion the items follow where the two\n"
         "disagree (default: such frames are left alone)",
         [&options](const std::string& v) {
             if (v != "f" && v != "m")
                 failUsage("refit", "invalid variant '" + v + "': expected f or m");
             // Left unset without --variant, which runRefit passes on as a request with no
             // reference variant.
             options.variant = v == "m" ? core::Variant::Male : core::Variant::Female;
         }},
        {"--dry-run", "", "print what would change and write nothing",
         [&options](const std::string&) { options.dryRun = true; }},
    };
    table.operand = [&options](const std::string& arg) { options.paths.push_back(arg); };
    table.finish = [&options] {
        if (options.figureBefore.empty())
            failUsage("refit", "missing --figure-before DIR");
    };
    return table;
}

int runRefit(const RefitOptions& options, const std::string& programFolder, std::ostream& out, std::ostream& errors)
{
    const PackItems target = resolvePackItems("refit", options.paths, options.puppiesFolder, programFolder, errors);
    // One of the two folders is enough; the run is refused only when both are missing.
    if (!isFolder(core::puppyFolderOf(options.figureBefore, core::Variant::Female))
        && !isFolder(core::puppyFolderOf(options.figureBefore, core::Variant::Male)))
        throw UsageError("refit", "--figure-before " + core::escapeControls(options.figureBefore)
                                      + " holds neither puppy_f nor puppy_m");
    core::RefitRequest request{options.figureBefore, target.figure, target.items, std::nullopt};
    if (options.variant)
        request.reference = *options.variant;

    // Declared outside the block so that the bar is destroyed, and its line erased, before the
    // report below is printed.
    core::RefitPlan refit;
    {
        Progress progress("refit", 1000);
        refit = core::planRefit(request, [&progress](std::size_t done, std::size_t total) {
            // Progress takes int, so the counts are scaled to thousandths: 3 of 8 becomes 375. The
            // max keeps a total of 0 from dividing by zero.
            progress.step(int(done * 1000 / std::max<std::size_t>(total, 1)));
            return true;
        });
    }
    std::size_t leftAlone = 0;
    for (const std::string& line : refit.figureLines) {
        out << core::escapeControls(line) << "\n";
        // Left-alone frames are counted by this text in the plan's lines, so its wording must stay
        // in step with what planRefit writes, or the summary loses them.
        leftAlone += line.find(": left alone: ") != std::string::npos ? 1 : 0;
    }
    // Checked on a dry run as well, which therefore also returns 1 for a plan that cannot be
    // committed. The figure lines have already been printed by then.
    if (!refit.plan.canCommit()) {
        for (const std::string& problem : refit.plan.problems)
            errors << help::kProgram << ": " << core::escapeControls(problem) << "\n";
        errors << help::kProgram << ": nothing was written\n";
        return 1;
    }
    if (!options.dryRun && !refit.plan.files.empty()) {
        try {
            core::commitPlan(refit.plan);
        } catch (const core::Failure& failure) {
            // Returning here skips the item lines, so no list is reported as written after a
            // failed commit.
            errors << help::kProgram << ": " << core::escapeControls(failure.what()) << "; nothing was written\n";
            return 1;
        }
    }
    for (const core::RefitPlan::Item& item : refit.items) {
        std::string frames;
        for (const std::string& frame : item.frames)
            frames += (frames.empty() ? "" : ", ") + frame;
        out << core::escapeControls(item.folder) << "liste.txt: " << core::escapeControls(frames)
            << (options.dryRun ? " (would be written)\n" : " (written)\n");
    }
    // Moved items are counted against all items read, so the summary also tells how many stayed as
    // they were.
    out << "refit: " << core::countText(refit.framesMoved, "frame") << " of "
        << core::countText(refit.itemsMoved, "item") << (options.dryRun ? " would move" : " moved") << " ("
        << core::countText(target.items.size(), "item") << " read";
    if (leftAlone > 0)
        out << "; " << core::countText(leftAlone, "frame") << " of the figure left alone";
    out << ")\n";
    // Frames left alone do not change the status: they are only named in the output.
    return 0;
}

} // namespace zarvel::cli
