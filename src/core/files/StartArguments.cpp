/*
 * Turns the editor's command line into a single action, and supplies the texts and the starting
 * path that go with it. parseStartArguments goes through the arguments twice, first for help and
 * version, then for options and the path, and the second pass stops at the first error. It does
 * not look at the disk; startFileNameText does that later, when it has to tell a folder from a
 * file.
 */
#include "core/files/StartArguments.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"

#include <sys/stat.h>

#ifndef ZARVEL_VERSION
#define ZARVEL_VERSION "0"
#endif

namespace zarvel::core {

StartArguments parseStartArguments(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        // What follows "--" is a path even if it reads "--help", so the search ends here.
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return {StartArguments::Action::Help, {}, {}};
        if (arg == "--version")
            return {StartArguments::Action::Version, {}, {}};
    }
    StartArguments result;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // A lone "-" is too short to be an option and is taken as a path.
        if (options && arg.size() > 1 && arg[0] == '-')
            return {StartArguments::Action::UsageError, {}, "unknown option '" + arg + "'"};
        // An empty result.path stands for "none yet", which is why an empty argument is refused
        // rather than stored.
        if (!result.path.empty() || arg.empty())
            return {StartArguments::Action::UsageError, {},
                    arg.empty() ? "empty path" : "more than one path: '" + arg + "'"};
        result.path = arg;
    }
    return result;
}

std::string helpText()
{
    return "Usage: zarvel [PATH]\n"
           "Edit the pixels of animated sprite overlays (items drawn over the puppy).\n"
           "\n"
           "  PATH         an item folder, or a file in it (normally its liste.txt): the\n"
           "               editor starts with it in the file-name edit and its bitmaps\n"
           "               listed, as Load does. Without PATH the edit names the bundled\n"
           "               sample item and the list stays empty until Load.\n"
           "  -h, --help   display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "The companion program zarvel-cli checks and renders item folders.\n";
}

std::string versionText()
{
    return std::string("zarvel (Zarvel) ") + ZARVEL_VERSION + "\n";
}

std::string startFileNameText(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    struct stat info {};
    // stat follows links, so a link to a folder counts as one. When it fails, as for a path that
    // does not exist, the path is kept as a file's.
    if (::stat(absolute.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return WithBackslash(absolute) + "liste.txt";
    return absolute;
}

} // namespace zarvel::core
