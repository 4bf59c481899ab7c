#include "cli/Frames.h"

#include "cli/ArgumentReader.h"
#include "cli/HelpText.h"
#include "cli/ItemRows.h"
#include "cli/Progress.h"
#include "core/Bmp.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/Finding.h"
#include "core/FrameApply.h"
#include "core/FrameOperations.h"
#include "core/PTools.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zarvel::cli {

namespace {

// "DX,DY": two whole numbers, each with an optional sign.
bool parseShift(const std::string& text, int& right, int& down)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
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
    try {
        request.edited = core::readBmpFile(options.changedFile);
    } catch (const core::Failure& failure) {
        throw std::runtime_error(options.changedFile + ": " + failure.what());
    }
    core::blackToWhite(request.edited);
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

void parseFrames(ArgumentReader& reader, FramesOptions& options)
{
    if (reader.done())
        reader.fail("missing ACTION: move, copy, fit, recolour or apply");
    const std::string action = reader.next();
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
        reader.fail("unknown action '" + action + "': expected move, copy, fit, recolour or apply");
    const FramesAction a = options.action;
    const auto only = [&](const std::string& option, bool allowed) {
        if (!allowed)
            reader.fail("option '" + option + "' is not one of frames " + actionName(a));
    };
    bool by = false;
    bool from = false;
    bool to = false;
    while (!reader.done()) {
        std::string arg = reader.next();
        const std::string name = ArgumentReader::nameOf(arg);
        if (name == "--puppies") {
            options.puppiesFolder = core::WithBackslash(reader.valueOf(arg));
        } else if (name == "--rows") {
            parseRows(reader, reader.valueOf(arg), options.firstRow, options.lastRow);
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (name == "--by") {
            only(name, a == FramesAction::Move);
            const std::string v = reader.valueOf(arg);
            if (!parseShift(v, options.right, options.down))
                reader.fail("invalid shift '" + v + "': expected DX,DY in preview pixels, such as 1,0 or -2,3");
            by = true;
        } else if (name == "--from") {
            only(name, a != FramesAction::Move);
            const std::string v = reader.valueOf(arg);
            if (a == FramesAction::Recolour) {
                if (!parseHexColor(v, options.fromColor))
                    reader.fail("invalid colour '" + v + "': expected RRGGBB");
            } else {
                options.source = v;
            }
            from = true;
        } else if (name == "--to") {
            only(name, a == FramesAction::Recolour);
            const std::string v = reader.valueOf(arg);
            if (!parseHexColor(v, options.toColor))
                reader.fail("invalid colour '" + v + "': expected RRGGBB");
            to = true;
        } else if (name == "--variant") {
            only(name, a == FramesAction::Copy || a == FramesAction::Fit || a == FramesAction::Apply);
            const std::string v = reader.valueOf(arg);
            if (v != "f" && v != "m")
                reader.fail("invalid variant '" + v + "': expected f or m");
            options.variant = v[0];
        } else if (arg == "--convert") {
            only(arg, a == FramesAction::Copy);
            options.convert = true;
        // ---- frames apply ----
        } else if (name == "--changed") {
            only(name, a == FramesAction::Apply);
            options.changedFile = reader.valueOf(arg);
        } else if (arg == "--against-puppy") {
            only(arg, a == FramesAction::Apply);
            options.againstPuppy = true;
        // ---- end of frames apply ----
        } else if (arg.size() > 1 && arg[0] == '-') {
            reader.fail("unknown option '" + arg + "'");
        } else if (options.itemFolder.empty()) {
            options.itemFolder = core::WithBackslash(arg);
        } else {
            reader.fail("one item folder only: '" + arg + "'");
        }
    }
    if (options.itemFolder.empty())
        reader.fail("missing ITEMFOLDER");
    if (a == FramesAction::Move && !by)
        reader.fail("missing --by DX,DY");
    if (a != FramesAction::Move && !from)
        reader.fail(a == FramesAction::Recolour ? "missing --from RRGGBB" : "missing --from NAME");
    if (a == FramesAction::Recolour && !to)
        reader.fail("missing --to RRGGBB");
    if (a == FramesAction::Apply && options.changedFile.empty())
        reader.fail("missing --changed FILE");
}

int runFrames(const FramesOptions& options, std::ostream& out, std::ostream& errors,
              const std::function<void()>& staged)
{
    const ItemRows chosen = listItemRows("frames", options.itemFolder, options.firstRow, options.lastRow);
    const std::vector<std::string>& files = chosen.files;
    core::FrameSelection selection{options.itemFolder, options.puppiesFolder, {}};
    for (int row = chosen.first; row <= chosen.last; ++row)
        selection.rows.push_back(core::namePart(files[std::size_t(row - 1)]));
    if (!options.source.empty()
        && std::none_of(files.begin(), files.end(),
                        [&](const std::string& file) { return core::namePart(file) == options.source; }))
        throw std::runtime_error("no bitmap '" + core::escapeControls(options.source) + "' in the item folder '"
                                 + options.itemFolder + "'");

    const core::Variant variant = options.variant == 'm' ? core::Variant::Male : core::Variant::Female;
    core::FramePlan plan;
    std::vector<std::string> needConversion;
    {
        Progress progress("frames", int(selection.rows.size()));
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
            plan = core::planFit(selection, {options.source, variant, 16}, step);
            break;
        case FramesAction::Recolour:
            plan = core::planRecolour(selection, options.fromColor, options.toColor, step);
            break;
        case FramesAction::Apply:
            plan = planApplyChanged(options, selection, variant, step);
            break;
        }
    }

    for (const std::string& line : plan.report)
        out << core::escapeControls(line) << "\n";
    if (!plan.canCommit()) {
        for (const std::string& problem : plan.problems)
            errors << help::kProgram << ": " << core::escapeControls(problem) << "\n";
        if (!needConversion.empty())
            errors << help::kProgram << ": --convert gives " << (needConversion.size() == 1 ? "that frame" : "those frames")
                   << " the source's format\n";
        errors << help::kProgram << ": nothing was written\n";
        return 1;
    }
    if (plan.files.empty()) {
        errors << help::kProgram << ": nothing to change\n";
        return 0;
    }
    if (!options.dryRun) {
        try {
            core::commitPlan(plan, {}, {}, staged);
        } catch (const core::Failure& failure) {
            errors << help::kProgram << ": " << core::escapeControls(failure.what()) << "; nothing was written\n";
            return 1;
        }
    }
    for (const core::PlannedFile& file : plan.files)
        out << core::escapeControls(file.path) << (options.dryRun ? ": would be written\n" : ": written\n");
    return 0;
}

} // namespace zarvel::cli
