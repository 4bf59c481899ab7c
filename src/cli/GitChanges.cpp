/*
 * Runs git four times: the first two calls find the repository's top folder and turn the ref into
 * a commit hash, the last two list tracked and untracked changes from that folder. Names come back
 * relative to the top, so addNames puts the top before each.
 */
#include "cli/GitChanges.h"

#include "core/files/Failure.h"
#include "core/files/GitFiles.h"
#include "core/files/PTools.h"

#include <stdexcept>

namespace zarvel::cli {

namespace {

void addNames(std::vector<std::string>& files, const std::string& top, const std::string& out)
{
    // "a\0b\0" gives top + "a" and top + "b"; a last name without a NUL is taken too, and empty
    // ones are skipped.
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\0', start);
        const std::size_t stop = end == std::string::npos ? out.size() : end;
        if (stop > start)
            files.push_back(top + out.substr(start, stop - start));
        start = stop + 1;
    }
}

} // namespace

std::vector<std::string> changedFilesSince(const std::string& folder, const std::string& ref)
{
    const core::GitOutput top = core::runGit(folder, {"rev-parse", "--show-toplevel"});
    if (top.status != 0 || top.out.empty())
        throw std::runtime_error("--changed-since: '" + folder + "' is in no git repository");
    std::string topFolder = top.out.substr(0, top.out.find('\n'));
    topFolder = core::WithBackslash(topFolder);
    // The suffix makes an annotated tag yield its commit; --end-of-options keeps a ref that begins
    // with a dash from being read as an option.
    const core::GitOutput commit = core::runGit(folder, {"rev-parse", "--verify", "--quiet", "--end-of-options", ref + "^{commit}"});
    if (commit.status != 0 || commit.out.empty())
        throw std::runtime_error("--changed-since: '" + ref + "' names no commit");
    const std::string hash = commit.out.substr(0, commit.out.find('\n'));
    // The diff of the work tree against the commit (committed, staged and unstaged changes),
    // renames as a deletion and an addition so that both items are checked.
    const core::GitOutput diff = core::runGit(topFolder, {"diff", "--name-only", "--no-renames", "-z", hash, "--"});
    // Run at the top because ls-files lists only what lies beneath its working folder.
    const core::GitOutput untracked = core::runGit(topFolder, {"ls-files", "--others", "--exclude-standard", "-z"});
    if (diff.status != 0 || untracked.status != 0)
        throw std::runtime_error("--changed-since: git could not list the changes since '" + ref + "'");
    std::vector<std::string> files;
    addNames(files, topFolder, diff.out);
    addNames(files, topFolder, untracked.out);
    return files;
}

} // namespace zarvel::cli
