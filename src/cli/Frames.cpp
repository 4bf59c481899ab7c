/*
 * Reads the arguments of the frames command and carries out its actions on the chosen rows of an
 * item folder. parseFrames sets the action first, since the callbacks of framesTable check each
 * option against it as they are called; the table's last callback then asks for what the action
 * still lacks. runFrames turns the rows into a selection, gets a plan for it from core, prints the
 * plan's report and commits it unless it has problems, is empty or is a dry run. Wrong arguments
 * leave as exceptions, while a plan or commit that fails gives exit code 1.
 */
#include "cli/Frames.h"

#include "cli/HelpText.h"
#include "cli/ItemRows.h"
#include "cli/Progress.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/check/Finding.h"
#include "core/operations/FrameApply.h"
#include "core/operations/FrameOperations.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace zarvel::cli {

namespace {

// Never returns, so the code after a failed check in the callbacks can rely on what was checked.
[[noreturn]] void fail(const std::string& text)
{
    failUsage("frames", text);
}

// "DX,DY": two whole numbers, each with an optional sign.
bool parseShift(const std::string& text, int& right, int& down)
{
    // Splits at the first comma: "-2,3" gives right = -2 and down = 3. When the second number
    // fails, `right` may already be changed; the caller then ends with a usage error, so the
    // half-read shift is not used.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    // Takes the text by value because it strips the sign. parseInt then sees only what follows,
    // and the minus is applied to its result; "+4" gives 4.
    const auto signedInt = [](std::string part, int& value) {
        const bool negative = !part.empty() && part[0] == '-';
        if (!part.empty() && (part[0] == '-' || part[0] == '+'))
            part.erase(0, 1);
        if (!parseInt(part, value))
            return false;
        value = negative ? -value : value;
        return true;
    };
    return signedInt(text.substr(0, comma), right) && signedInt(text.substr(comma + 1), down);
}

// The action as typed on the command line, for messages. The switch has no default, so a compiler
// can warn when a new action lacks a name; the empty text after it is for a value outside the
// enum.
const char* actionName(FramesAction action)
{
    switch (action) {
    case FramesAction::Move:
        return "move";
    case FramesAction::Copy:
        return "copy";
    case FramesAction::Fit:
        return "fit";
    case FramesAction::Recolour:
        return "recolour";
    case FramesAction::Apply:
        return "apply";
    }
    return "";
}

// ---- frames apply ----
// The changes of --changed against the source's file, planned into the rows. The changed
// bitmap is read as the editor reads an item (pure black turned white); it is an input of
// the run, so it may not be one of the frames written.
core::FramePlan planApplyChanged(const FramesOptions& options, const core::FrameSelection& selection,
                                 core::Variant variant, const core::StepProgress& step)
{
    core::ApplyRequest request;
    request.source = options.source;
    request.againstPuppy = options.againstPuppy;
    request.reference = variant;
    // A Failure gets the path put before its text, so that the message tells which file could not
    // be read. It goes on as a runtime_error, which suits a bad input file better than a usage
    // error.
    try {
        request.edited = core::readBmpFile(options.changedFile);
    } catch (const core::Failure& failure) {
        throw std::runtime_error(options.changedFile + ": " + failure.what());
    }
    // Has to come before planApply, so that the changes are worked out from the converted pixels.
    core::blackToWhite(request.edited);
    // `equivalent` compares the files and not their names, so another spelling of the path or a
    // link to a frame is found too. The source's row is passed over because apply writes only into
    // the other frames. With the error code, a path that cannot be looked up counts as different
    // instead of throwing.
    for (const std::string& row : selection.rows) {
        std::error_code error;
        if (row != options.source && std::filesystem::equivalent(selection.itemFolder + row, options.changedFile, error))
            throw UsageError("frames", "the changed bitmap '" + core::escapeControls(options.changedFile)
                                           + "' is one of the frames it would write");
    }
    return core::planApply(selection, request, step);
}
// ---- end of frames apply ----

} // namespace

// The callbacks write into the caller's `options`, which must outlive the table. They look at
// options.action when they are called and not while the table is built, so the action must be set
// before readArguments runs.
CommandTable framesTable(FramesOptions& options)
{
    // Which of the options each action needs were given.
    struct Given {
        // Flags are needed because the values cannot tell: a shift of 0,0 or the colour 000000 may
        // be what the user typed or just what the option started with.
        bool by = false;
        bool from = false;
        bool to = false;
    };
    // Shared, because the rows and `finish` are called after this function has returned and must
    // see the same flags. Each callback that captures it holds a copy of the pointer.
    const auto given = std::make_shared<Given>();
    // Refuses an option that the chosen action would not heed, instead of dropping it silently.
    // Rows call it before they look at the value, so the wrong action is reported ahead of a wrong
    // value.
    const auto only = [&options](const std::string& option, bool allowed) {
        if (!allowed)
            fail("option '" + option + "' is not one of frames " + actionName(options.action));
    };
    // A callback that captures `&o` refers to the caller's object and not to this local name, so
    // it stays valid after the return.
    FramesOptions& o = options;
    CommandTable table;
    table.name = "frames";
    table.usage = "frames ACTION ITEMFOLDER [--rows FROM..TO] [--dry-run] [--puppies DIR]\n"
                  "       (move --by DX,DY | copy --from NAME [--variant f|m] [--convert]\n"
                  "       | fit --from NAME [--variant f|m] | recolour --from RRGGBB --to RRGGBB [--nearest]\n"
                  "       | apply --from NAME --changed FILE [--against-puppy] [--variant f|m])\n";
    table.about = "Work on the items of many frames of ITEMFOLDER at once, as the editor's Frames\n"
                  "window does. Every file that changes is written together: first each to a\n"
                  "temporary file, then all renamed; when one fails, none stays changed. Bitmaps\n"
                  "keep their format and are written as the editor saves them (pure black, which\n"
                  "the editor shows as empty, becomes white); anchors go into the item folder's\n"
                  "liste.txt, a frame without a block getting one. The puppies' files are never\n"
                  "written. One line is printed for each file written; a frame that cannot be\n"
                  "done is named on standard error, and then nothing is written.\n";
    // The labels here also document --by, --from and --to, whose own rows have no help text: what
    // --from takes depends on the action, a frame's name or a colour.
    table.actions = {
        {"move ITEMFOLDER --by DX,DY", "move the items by DX preview pixels to the right and DY\n"
                                       "downwards, as the move keys do (right lowers CenterX,\n"
                                       "up raises CenterY)"},
        {"copy ITEMFOLDER --from NAME", "copy the item of frame NAME into the other frames, each\n"
                                        "placed against its own puppy as NAME's is against its\n"
                                        "puppy; each bitmap keeps its format and takes NAME's size"},
        {"fit ITEMFOLDER --from NAME", "place the item of every other frame where the puppy under\n"
                                       "NAME's item moved (searched within 16 pixels each way);\n"
                                       "prints each frame's shift, its residual (the sum of squared\n"
                                       "colour differences left) and how many pixels still differ;\n"
                                       "\"poor fit\" marks a frame where more than a quarter do or\n"
                                       "that stands out against the other frames; where the other\n"
                                       "variant's puppy moved otherwise, \"the puppies disagree\"\n"
                                       "names both shifts (the --variant one places the items);\n"
                                       "an empty NAME item is refused"},
        {"recolour ITEMFOLDER --from RRGGBB --to RRGGBB", "replace one exact colour by another in the items (never\n"
                                                          "by pure black 000000, which turns transparent at the next\n"
                                                          "load)"},
        {"apply ITEMFOLDER --from NAME --changed FILE", "write the pixels in which FILE differs from frame NAME's\n"
                                                        "bitmap into the other frames, at the same item\n"
                                                        "coordinates (with --against-puppy: at the same place\n"
                                                        "against each frame's puppy); every other pixel and the\n"
                                                        "anchors stay; changes outside a frame's bitmap are named\n"
                                                        "and left out"},
    };
    table.options = {
        {"--rows", "FROM..TO",
         "work on rows FROM to TO of the item list, counted from 1\n"
         "in the editor's row order; either end may be left out\n"
         "(default: every row)",
         [&o](const std::string& v) { parseRows("frames", v, o.firstRow, o.lastRow); }},
        {"--variant", "f|m",
         "copy, fit, apply: the puppy variant the place is kept\n"
         "against\n"
         "(default: f)",
         [&o, only](const std::string& v) {
             only("--variant", o.action == FramesAction::Copy || o.action == FramesAction::Fit
                                   || o.action == FramesAction::Apply);
             // Only the exact letters f and m pass; anything else, an empty value included, is
             // refused and leaves the variant as it was.
             if (v != "f" && v != "m")
                 fail("invalid variant '" + v + "': expected f or m");
             o.variant = v == "m" ? core::Variant::Male : core::Variant::Female;
         }},
        {"--changed", "FILE", "apply: NAME's item as edited, a bitmap",
         [&o, only](const std::string& v) {
             // The path is only stored here; planApplyChanged reads the file during the run. An
             // empty value, as in "--changed=", is reported by `finish` as missing.
             only("--changed", o.action == FramesAction::Apply);
             o.changedFile = v;
         }},
        {"--against-puppy", "", "apply: the changes keep their place against the puppy",
         [&o, only](const std::string&) {
             only("--against-puppy", o.action == FramesAction::Apply);
             o.againstPuppy = true;
         }},
        {"--convert", "",
         "copy: a frame whose colour table cannot hold the source's\n"
         "colours takes the source's format (else nothing is written)",
         [&o, only](const std::string&) {
             // Changes a refusal into a conversion: without it runFrames names the frames that
             // would need the source's format and writes nothing.
             only("--convert", o.action == FramesAction::Copy);
             o.convert = true;
         }},
        {"--nearest", "",
         "recolour: a frame whose colour table cannot hold the new\n"
         "colour takes the table's nearest entry (never white), named\n"
         "in the report (else nothing is written)",
         [&o, only](const std::string&) {
             only("--nearest", o.action == FramesAction::Recolour);
             o.nearest = true;
         }},
        {"--dry-run", "", "print what would be written, and write nothing", [&o](const std::string&) { o.dryRun = true; }},
        puppiesRow("folder holding puppy_f and puppy_m (default: the folder\n"
                   "of the program)",
                   o.puppiesFolder),
        {"--by", "DX,DY", "", [&o, only, given](const std::string& v) {
             only("--by", o.action == FramesAction::Move);
             // The flag is set only after the value has been read. When the option is given twice,
             // the last shift counts.
             if (!parseShift(v, o.right, o.down))
                 fail("invalid shift '" + v + "': expected DX,DY in preview pixels, such as 1,0 or -2,3");
             given->by = true;
         }},
        {"--from", "NAME", "", [&o, only, given](const std::string& v) {
             only("--from", o.action != FramesAction::Move);
             // The same option fills one of two fields: for recolour a colour in `fromColor`, for
             // copy, fit and apply a frame's name in `source`. Whether a frame of that name exists
             // is checked later, in runFrames, where the folder is listed.
             if (o.action == FramesAction::Recolour) {
                 if (!parseHexColor(v, o.fromColor))
                     fail("invalid colour '" + v + "': expected RRGGBB");
             } else {
                 o.source = v;
             }
             given->from = true;
         }},
        {"--to", "RRGGBB", "", [&o, only, given](const std::string& v) {
             only("--to", o.action == FramesAction::Recolour);
             if (!parseHexColor(v, o.toColor))
                 fail("invalid colour '" + v + "': expected RRGGBB");
             given->to = true;
         }},
    };
    // A second argument without a dash is an error and does not replace the first. The folder goes
    // through WithBackslash because file names are later appended to it directly.
    table.operand = [&o](const std::string& arg) {
        if (!o.itemFolder.empty())
            fail("one item folder only: '" + arg + "'");
        o.itemFolder = core::WithBackslash(arg);
    };
    // Runs after the last argument, so options may come in any order. The checks go from the
    // folder to the action's own options, and only the first thing missing is reported.
    table.finish = [&o, given] {
        const FramesAction a = o.action;
        if (o.itemFolder.empty())
            fail("missing ITEMFOLDER");
        if (a == FramesAction::Move && !given->by)
            fail("missing --by DX,DY");
        // Move is the one action without --from. The message names the value as the action takes
        // it, a colour or a frame's name.
        if (a != FramesAction::Move && !given->from)
            fail(a == FramesAction::Recolour ? "missing --from RRGGBB" : "missing --from NAME");
        if (a == FramesAction::Recolour && !given->to)
            fail("missing --to RRGGBB");
        if (a == FramesAction::Apply && o.changedFile.empty())
            fail("missing --changed FILE");
    };
    return table;
}

void parseFrames(const std::vector<std::string>& args, FramesOptions& options)
{
    // Must come first, since args[0] is read next.
    if (args.empty())
        fail("missing ACTION: move, copy, fit, recolour or apply");
    const std::string& action = args[0];
    // The words must match exactly. "recolor" is accepted as well as "recolour", though messages
    // and help use the second.
    if (action == "move")
        options.action = FramesAction::Move;
    else if (action == "copy")
        options.action = FramesAction::Copy;
    else if (action == "fit")
        options.action = FramesAction::Fit;
    else if (action == "recolour" || action == "recolor")
        options.action = FramesAction::Recolour;
    else if (action == "apply")
        options.action = FramesAction::Apply;
    else
        fail("unknown action '" + action + "': expected move, copy, fit, recolour or apply");
    // The action's word is left out, as the table would otherwise take it for ITEMFOLDER.
    readArguments(framesTable(options), {args.begin() + 1, args.end()});
}

// Returns 0 when the files were written, when nothing needs changing and after a dry run that
// found no problem; 1 when the plan has problems or the commit fails. A source that is not in the
// folder throws instead. `staged` is handed on to commitPlan, so it is not used in a dry run.
int runFrames(const FramesOptions& options, std::ostream& out, std::ostream& errors,
              const std::function<void()>& staged)
{
    const ItemRows chosen = listItemRows("frames", options.itemFolder, options.firstRow, options.lastRow);
    const std::vector<std::string>& files = chosen.files;
    core::FrameSelection selection{options.itemFolder, options.puppiesFolder, {}};
    // Rows count from 1 and both ends are included: rows 3 to 5 take files[2] to files[4]. The
    // selection holds bare file names, with the folder kept beside them.
    for (int row = chosen.first; row <= chosen.last; ++row)
        selection.rows.push_back(core::namePart(files[std::size_t(row - 1)]));
    // Looks through the whole folder and not just the chosen rows, so --rows may leave out the
    // frame that is copied from. Move and recolour have no source and skip the test.
    if (!options.source.empty()
        && std::none_of(files.begin(), files.end(),
                        [&](const std::string& file) { return core::namePart(file) == options.source; }))
        throw std::runtime_error("no bitmap '" + core::escapeControls(options.source) + "' in the item folder '"
                                 + options.itemFolder + "'");

    const core::Variant variant = options.variant;
    core::FramePlan plan;
    // Filled only by copy: the frames that --convert would let through.
    std::vector<std::string> needConversion;
    {
        // The inner block ends the progress display before the report is printed.
        Progress progress("frames", int(selection.rows.size()));
        // Passes on the count of rows done and ignores the total, which Progress was given at the
        // start. It returns true each time, so this callback never asks the planning to stop.
        const core::StepProgress step = [&progress](std::size_t done, std::size_t) {
            progress.step(int(done));
            return true;
        };
        switch (options.action) {
        case FramesAction::Move:
            plan = core::planMove(selection, options.right, options.down, step);
            break;
        case FramesAction::Copy: {
            core::CopyPlan copy = core::planCopy(selection, {options.source, variant, options.convert}, step);
            plan = std::move(copy.plan);
            needConversion = std::move(copy.needConversion);
            break;
        }
        case FramesAction::Fit:
            // The 16 is how far fit searches each way, in pixels. The help of the fit action
            // states the same number, so the two must change together.
            plan = core::planFit(selection, {options.source, variant, 16}, step);
            break;
        case FramesAction::Recolour:
            plan = core::planRecolour(selection, options.fromColor, options.toColor, step, options.nearest);
            break;
        case FramesAction::Apply:
            plan = planApplyChanged(options, selection, variant, step);
            break;
        }
    }

    // Printed before the plan is judged, so the shifts that fit found appear even when problems
    // stop the writing. Control characters are escaped because file names can hold them and would
    // disturb the one-line-each output.
    for (const std::string& line : plan.report)
        out << core::escapeControls(line) << "\n";
    // Tested before the empty plan below: a plan with problems may have no files either, and would
    // otherwise end as "nothing to change" with exit code 0.
    if (!plan.canCommit()) {
        for (const std::string& problem : plan.problems)
            errors << help::kProgram << ": " << core::escapeControls(problem) << "\n";
        if (!needConversion.empty())
            errors << help::kProgram << ": --convert gives " << (needConversion.size() == 1 ? "that frame" : "those frames")
                   << " the source's format\n";
        errors << help::kProgram << ": nothing was written\n";
        return 1;
    }
    // Not an error, hence 0; the message goes to `errors` so that `out` carries only the report
    // and the files.
    if (plan.files.empty()) {
        errors << help::kProgram << ": nothing to change\n";
        return 0;
    }
    // A dry run differs only from here on, after the same planning and checks, so it lists the
    // files that a real run would write.
    if (!options.dryRun) {
        try {
            // A Failure becomes a message and exit code 1; other exceptions pass on to the caller.
            core::commitPlan(plan, {}, {}, staged);
        } catch (const core::Failure& failure) {
            errors << help::kProgram << ": " << core::escapeControls(failure.what()) << "; nothing was written\n";
            return 1;
        }
    }
    // Comes after the commit, so no file is called written when the commit failed.
    for (const core::PlannedFile& file : plan.files)
        out << core::escapeControls(file.path) << (options.dryRun ? ": would be written\n" : ": written\n");
    return 0;
}

} // namespace zarvel::cli
