/*
 * Turns a command's paths into one list of item folders plus a figure folder, from either a pack
 * or the folders themselves. Both ways fill the same result, and the warnings and the figure are
 * then settled once from whatever pack was read.
 */
#include "cli/PackItems.h"

#include "cli/Options.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <set>

#include <sys/stat.h>

namespace zarvel::cli {

bool holdsPackFile(const std::string& folder)
{
    // stat follows links, so a link to a regular file counts as well.
    struct stat info {};
    return ::stat((core::WithBackslash(folder) + core::kPackFileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

PackItems resolvePackItems(const std::string& command, const std::vector<std::string>& paths,
                           const std::string& puppies, const std::string& programFolder, std::ostream& errors)
{
    PackItems resolved;
    // Only a single path can name a pack: two paths are taken as item folders even when both hold
    // a pack file.
    if (paths.empty() || (paths.size() == 1 && holdsPackFile(paths[0]))) {
        const std::optional<std::string> folder = paths.empty() ? core::findPackFolder(".") : core::WithBackslash(paths[0]);
        if (!folder)
            throw UsageError(command, "missing PACK or ITEMFOLDER: no " + std::string(core::kPackFileName)
                                          + " in the current folder or above");
        resolved.pack = core::readPackFile(*folder);
        resolved.items = core::packItemFolders(*resolved.pack);
        resolved.wholePack = true;
    } else {
        // Finding no pack here is no error, since the items are already named.
        if (const std::optional<std::string> folder = core::findPackFolder(paths[0]))
            resolved.pack = core::readPackFile(*folder);
        std::set<std::string> seen;
        for (const std::string& path : paths) {
            // "hat" and "hat/" both become "hat/", so the second is dropped.
            if (seen.insert(core::WithBackslash(path)).second)
                resolved.items.push_back(core::WithBackslash(path));
        }
        std::sort(resolved.items.begin(), resolved.items.end(), core::naturalLess);
    }
    if (resolved.pack) {
        for (const core::PackWarning& warning : resolved.pack->warnings)
            errors << resolved.pack->path << ":" << warning.line << ":" << warning.column
                   << ": warning: " << warning.message << "\n";
    }
    // programFolder is used as given, so the caller passes it ending in '/'.
    resolved.figure = !puppies.empty()                                ? core::WithBackslash(puppies)
                      : resolved.pack && !resolved.pack->figure.empty() ? resolved.pack->figure
                                                                        : programFolder;
    return resolved;
}

} // namespace zarvel::cli
