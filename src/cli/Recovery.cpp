/*
 * Maps the parsed command to the folders it names, has the staging journal undo interrupted writes
 * in each, and prints one line per recovery. Folders are handled one at a time, and the messages
 * of one are printed before the next is looked at.
 */
#include "cli/Recovery.h"

#include "cli/HelpText.h"
#include "core/check/Finding.h"
#include "core/files/StagingJournal.h"

#include <sys/stat.h>

namespace zarvel::cli {

namespace {

// An entry may be an empty string, when the option behind it was not given; recoverCommandFolders
// skips those. The help and version commands yield no folder, so they touch no files.
std::vector<std::string> commandFolders(const Invocation& invocation)
{
    switch (invocation.command) {
    case Command::Check:
        return invocation.check.paths.empty() ? std::vector<std::string>{invocation.check.itemFolder}
                                              : invocation.check.paths;
    case Command::Render:
        return invocation.render.itemFolders.empty() ? std::vector<std::string>{invocation.render.itemFolder}
                                                     : invocation.render.itemFolders;
    case Command::New:
        return {invocation.start.folder};
    case Command::Export:
        return {invocation.exportPng.itemFolder, invocation.exportPng.outFolder};
    case Command::Import:
        return {invocation.importPng.itemFolder};
    case Command::Frames:
        return {invocation.frames.itemFolder};
    case Command::Diff:
        return {invocation.diff.itemFolder};
    case Command::Refit:
        return invocation.refit.paths; // a whole pack's items: the staging puts each right first
    case Command::Help:
    case Command::Version:
    case Command::CommandHelp:
        break;
    }
    return {};
}

} // namespace

// Messages can carry folder names, so control characters are escaped before they reach the
// terminal.
void tellRecovered(const std::vector<std::string>& recovered, std::ostream& errors)
{
    for (const std::string& message : recovered)
        errors << help::kProgram << ": " << core::escapeControls(message) << "\n";
}

void recoverCommandFolders(const Invocation& invocation, std::ostream& errors)
{
    for (const std::string& folder : commandFolders(invocation)) {
        struct stat info {};
        // stat follows symbolic links, so a link to a folder is recovered too; a path that does
        // not exist yet is passed over silently.
        if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue; // the command reports a folder it cannot use
        std::vector<std::string> messages;
        for (const core::RecoveredWrite& done : core::recoverInterruptedWrites(folder).recovered)
            messages.push_back(done.message());
        tellRecovered(messages, errors);
    }
}

} // namespace zarvel::cli
