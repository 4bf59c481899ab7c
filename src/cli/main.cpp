// zarvel-cli: checks an item folder, renders its frames as the editor composes them,
// starts a new one, works on many of its frames at once, or brings its frames out to
// PNG files and back.
#include "cli/Check.h"
#include "cli/Diff.h"
#include "cli/Frames.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/OutOfMemory.h"
#include "cli/PngTransfer.h"
#include "cli/Recovery.h"
#include "cli/RefitCommand.h"
#include "cli/RenderRun.h"
#include "cli/RenderWatch.h"
#include "sheet/SheetJson.h"
#include "core/files/Failure.h"
#include "core/files/NewItem.h"
#include "core/files/PTools.h"
#include "core/pack/PackFile.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

using namespace zarvel::cli;

// Creates the item folder's files and reports how many bitmaps were made. A Failure is thrown on
// as a runtime_error with a longer text, which main prints before returning 1.
int runNew(const zarvel::core::NewItemRequest& request)
{
    std::size_t bitmaps = 0;
    try {
        bitmaps = zarvel::core::writeNewItem(request);
    } catch (const zarvel::core::Failure& failure) {
        // This promise holds only while writeNewItem leaves nothing behind when it throws a
        // Failure; keep the two in step.
        throw std::runtime_error(std::string(failure.what()) + "; nothing was written");
    }
    std::cout << request.folder << ": liste.txt and " << bitmaps << (bitmaps == 1 ? " blank bitmap" : " blank bitmaps")
              << " written\n";
    return 0;
}

// Whether the command line gives an option (as "--name VALUE" or "--name=VALUE").
bool givesOption(const std::vector<std::string>& args, const std::string& name)
{
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& arg) { return arg == name || arg.rfind(name + "=", 0) == 0; });
}

// The pack's [delays] for render without --delay: its default, and each animation's that
// the rendered items have (so that none is warned about as naming no animation).
void usePacksDelays(RenderOptions& options, const std::vector<std::string>& args)
{
    if (givesOption(args, "--delay"))
        return;
    const std::optional<std::string> folder =
        zarvel::core::findPackFolder(options.itemFolder.empty() ? std::string(".") : options.itemFolder);
    if (!folder)
        return;
    const zarvel::core::PackFile pack = zarvel::core::readPackFile(*folder);
    if (pack.defaultDelay > 0)
        options.delayMs = pack.defaultDelay;
    for (const std::string& item : options.itemFolders.empty() ? std::vector<std::string>{options.itemFolder} : options.itemFolders) {
        std::vector<std::string> files;
        zarvel::core::FindFiles(zarvel::core::WithBackslash(item), "*.bmp", files);
        for (const std::string& file : files) {
            const std::string animation = zarvel::sheet::animationOf(zarvel::core::namePart(file));
            if (const auto delay = pack.delays.find(animation); delay != pack.delays.end())
                options.animationDelays[animation] = delay->second;
        }
    }
}

// The figure of the pack that the command's folder lies in, as the puppies folder of a
// command that was given none (check finds its pack itself); render's delays.
void usePack(Invocation& invocation, const std::vector<std::string>& args, const std::string& programFolder)
{
    if (invocation.command == Command::Render)
        usePacksDelays(invocation.render, args);
    if (givesOption(args, "--puppies"))
        return;
    const auto figure = [&](const std::string& folder) {
        return zarvel::core::figureFolderFor(folder.empty() ? std::string(".") : folder, programFolder);
    };
    switch (invocation.command) {
    case Command::Render:
        invocation.render.puppiesFolder = figure(invocation.render.itemFolder);
        break;
    case Command::Frames:
        invocation.frames.puppiesFolder = figure(invocation.frames.itemFolder);
        break;
    case Command::New:
        invocation.start.puppiesFolder = figure(invocation.start.folder);
        break;
    case Command::Diff:
        invocation.diff.puppiesFolder = figure(invocation.diff.itemFolder);
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string programFolder = zarvel::core::folderPart(zarvel::core::programPath());
    try {
        Invocation invocation = parseArguments(args, programFolder);
        usePack(invocation, args, programFolder);
        // A write of several files that was interrupted there is put right before anything.
        recoverCommandFolders(invocation, std::cerr);
        switch (invocation.command) {
        case Command::Help:
            std::cout << help::general();
            return 0;
        case Command::Version:
            std::cout << help::version();
            return 0;
        case Command::CommandHelp:
            std::cout << help::command(invocation.commandName);
            return 0;
        // Memory that runs out is told with the step it ran out in, the command's own at least.
        case Command::Check:
            return duringStep(invocation.check.paths.size() == 1
                                  ? "checking the item folder '" + invocation.check.itemFolder + "'"
                                  : std::string("checking the pack"),
                              [&] { return runCheck(invocation.check, programFolder, std::cout, std::cerr); });
        case Command::Render:
            // Qt writes the image files only; no application object or display is needed.
            return duringStep(invocation.render.itemFolders.size() == 1
                                  ? "rendering the item folder '" + invocation.render.itemFolder + "'"
                                  : std::string("rendering the items"),
                              [&] {
                                  return invocation.render.watch
                                             ? runRenderWatch(invocation.render, std::cout, std::cerr)
                                             : runRender(invocation.render, std::cerr);
                              });
        case Command::New:
            return duringStep("starting the item folder '" + invocation.start.folder + "'",
                              [&] { return runNew(invocation.start); });
        case Command::Export:
            return duringStep("exporting the item folder '" + invocation.exportPng.itemFolder + "'",
                              [&] { return runExport(invocation.exportPng, std::cout, std::cerr); });
        case Command::Import:
            return duringStep("importing into the item folder '" + invocation.importPng.itemFolder + "'",
                              [&] { return runImport(invocation.importPng, std::cout, std::cerr); });
        case Command::Refit:
            return duringStep("refitting the items", [&] {
                return runRefit(invocation.refit, programFolder, std::cout, std::cerr);
            });
        case Command::Frames:
            return duringStep("working on the frames of '" + invocation.frames.itemFolder + "'",
                              [&] { return runFrames(invocation.frames, std::cout, std::cerr); });
        case Command::Diff:
            return duringStep("comparing the item folder '" + invocation.diff.itemFolder + "'",
                              [&] { return runDiff(invocation.diff, std::cout, std::cerr); });
        }
    } catch (const UsageError& error) {
        std::cerr << help::kProgram << ": " << error.what() << "\n" << help::tryHelp(error.command());
        return 2;
    } catch (const std::bad_alloc&) {
        std::cerr << help::kProgram << ": Out of memory while reading the command line\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << help::kProgram << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
