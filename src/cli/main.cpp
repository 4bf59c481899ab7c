// zarvel-cli: checks an item folder, renders its frames as the editor composes them,
// starts a new one, works on many of its frames at once, or brings its frames out to
// PNG files and back.
#include "cli/Check.h"
#include "cli/Frames.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/OutOfMemory.h"
#include "cli/PngTransfer.h"
#include "cli/RefitCommand.h"
#include "cli/Render.h"
#include "cli/RenderWatch.h"
#include "core/Failure.h"
#include "core/NewItem.h"
#include "core/PTools.h"

#include <cstdlib>
#include <iostream>

namespace {

using namespace zarvel::cli;

int runNew(const zarvel::core::NewItemRequest& request)
{
    std::size_t bitmaps = 0;
    try {
        bitmaps = zarvel::core::writeNewItem(request);
    } catch (const zarvel::core::Failure& failure) {
        throw std::runtime_error(std::string(failure.what()) + "; nothing was written");
    }
    std::cout << request.folder << ": liste.txt and " << bitmaps << (bitmaps == 1 ? " blank bitmap" : " blank bitmaps")
              << " written\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string programFolder = zarvel::core::folderPart(zarvel::core::programPath());
    try {
        const Invocation invocation = parseArguments(args, programFolder);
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
