/*
 * Runs the render once per round and then sleeps on kernel file notifications until something that
 * matters changes. A round works out the folders to watch, registers them, builds, prints one line
 * and filters the reported paths, dropping the files the build itself wrote. Little is carried
 * from one round to the next: the folder list, the watch and the output list are made anew, so an
 * edited pack file takes effect in the next round. A signal handler ends the loop through a shared
 * flag.
 */
#include "cli/RenderWatch.h"

#include "cli/HelpText.h"
#include "cli/OutputRecord.h"
#include "cli/RenderRun.h"
#include "cli/RenderPack.h"
#include "core/files/Failure.h"
#include "core/files/FolderWatch.h"
#include "core/frame/FrameSheet.h"
#include "core/files/PTools.h"
#include "core/pack/PackFile.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, as little else is allowed in a signal handler. The loop tests it between
// builds and between waits.
void stopWatching(int)
{
    g_stop = 1;
}

// What is watched for a build: the folders, and the names in the pack's folder that count.
struct Watched {
    std::vector<std::string> folders;
    std::string packFolder; // ends in '/', or empty
};

// Never throws for a pack that cannot be read: the folder list may then be empty, but the pack's
// folder is looked up separately, so that mending the pack file can start the next build.
Watched watchedFor(const RenderOptions& options)
{
    Watched watched;
    std::ostringstream ignored; // the build tells the pack file's warnings
    try {
        const RenderOptions resolved = withPackItems(options, ignored);
        watched.folders = {core::puppyFolderOf(resolved.puppiesFolder, core::Variant::Female),
                           core::puppyFolderOf(resolved.puppiesFolder, core::Variant::Male)};
        for (const std::string& folder : resolved.itemFolders)
            watched.folders.push_back(core::WithBackslash(folder));
    } catch (const std::exception&) {
        // the build fails and tells why; the pack's folder is still watched
    }
    // The pack is searched from the first item folder given, or from the current folder when there
    // is none.
    const std::string first = !options.itemFolders.empty() ? options.itemFolders[0] : options.itemFolder;
    try {
        if (const std::optional<std::string> pack = core::findPackFolder(first.empty() ? "." : first))
            watched.packFolder = *pack;
    } catch (const std::exception&) {
    }
    return watched;
}

// The first output path that is set decides, in the order sheet, GIF, GIF folder; the record's
// path is derived from it.
std::string recordOf(const RenderOptions& options)
{
    return recordPathFor(!options.sheetPath.empty() ? options.sheetPath
                         : !options.gifPath.empty() ? options.gifPath
                                                    : options.gifFolder);
}

} // namespace

int runRenderWatch(const RenderOptions& options, std::ostream& out, std::ostream& errors, int builds)
{
    struct sigaction action {};
    action.sa_handler = stopWatching; // no SA_RESTART: the wait ends at once
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    int done = 0;
    while (!g_stop) {
        // The watch is made before the build, so that a change during it starts another.
        const Watched watched = watchedFor(options);
        core::FolderWatch watch;
        std::string failure;
        for (const std::string& folder : watched.folders)
            if (!watch.add(folder, failure))
                errors << help::kProgram << ": warning: cannot watch " << folder << ": " << failure << "\n";
        if (!watched.packFolder.empty())
            watch.add(watched.packFolder, failure);

        const auto started = std::chrono::steady_clock::now();
        RenderSummary summary;
        // Stays 1 when the render throws, so that an exception is told as a failed build.
        int status = 1;
        try {
            status = runRender(options, errors, {}, &summary);
        } catch (const UsageError& error) {
            errors << help::kProgram << ": " << error.what() << "\n";
        } catch (const std::exception& error) {
            errors << help::kProgram << ": " << error.what() << "\n";
        }
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                   - started)
                                 .count();
        if (status != 0)
            out << "render: failed in " << ms << " ms; watching for changes" << std::endl;
        else if (!summary.written)
            out << "render: nothing changed (" << summary.items << " items, " << ms << " ms)" << std::endl;
        else
            out << "render: " << summary.items << " items (" << summary.composed << " composed) written in " << ms
                << " ms" << std::endl;
        // Failed builds count too. With `builds` at 2, the second round leaves here without
        // waiting; at 0 nothing is counted.
        if (builds > 0 && ++done >= builds)
            break;

        // The outputs this run wrote are no change of its inputs.
        std::set<std::string> outputs;
        const std::string record = recordOf(options);
        // The record is listed even when it cannot be read back. Paths are compared in absolute
        // form, since options and notifications may spell them differently.
        outputs.insert(core::absolutePath(record));
        if (const std::optional<OutputRecord> written = readOutputRecord(record))
            for (const RecordedFile& file : written->files)
                outputs.insert(core::absolutePath(core::folderPart(record) + file.path));
        const auto counts = [&](const std::string& path) {
            if (outputs.count(core::absolutePath(path)))
                return false;
            // Directly in the pack's folder only the pack file and existing folders count: with
            // "/p/" watched, "/p/notes.txt" is passed over, a new "/p/hat" starts a build, and
            // "/p/hat/liste.txt" lies deeper and counts below. A name already gone fails `stat`
            // and is passed over.
            if (!watched.packFolder.empty() && core::folderPart(path) == watched.packFolder) {
                struct stat info {};
                return core::namePart(path) == core::kPackFileName
                       || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
            }
            return true;
        };
        bool changed = false;
        // A wait that brings no path that counts goes round again, testing the stop flag first.
        while (!changed && !g_stop)
            for (const std::string& path : watch.wait(std::chrono::milliseconds(1000), std::chrono::milliseconds(10)))
                changed = changed || counts(path);
    }
    return 0;
}

} // namespace zarvel::cli
