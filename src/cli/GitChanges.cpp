#include "cli/GitChanges.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvel::cli {

namespace {

struct GitResult {
    int status = -1;
    std::string out;
};

// Runs git with these arguments, its standard output read, its standard error kept as it is.
GitResult runGit(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::vector<std::string> all = {"git"};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot run git: " + core::systemErrorText(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot run git: " + core::systemErrorText(spawned));
    }
    GitResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
            result.out.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The NUL-separated names of git's -z output, each joined to `top`.
void addNames(std::vector<std::string>& files, const std::string& top, const std::string& out)
{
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
    const GitResult top = runGit({"-C", folder, "rev-parse", "--show-toplevel"});
    if (top.status != 0 || top.out.empty())
        throw std::runtime_error("--changed-since: '" + folder + "' is in no git repository");
    std::string topFolder = top.out.substr(0, top.out.find('\n'));
    topFolder = core::WithBackslash(topFolder);
    const GitResult commit = runGit({"-C", folder, "rev-parse", "--verify", "--quiet", "--end-of-options", ref + "^{commit}"});
    if (commit.status != 0 || commit.out.empty())
        throw std::runtime_error("--changed-since: '" + ref + "' names no commit");
    const std::string hash = commit.out.substr(0, commit.out.find('\n'));
    // The diff of the work tree against the commit (committed, staged and unstaged changes),
    // renames as a deletion and an addition so that both items are checked.
    const GitResult diff = runGit({"-C", topFolder, "diff", "--name-only", "--no-renames", "-z", hash, "--"});
    const GitResult untracked = runGit({"-C", topFolder, "ls-files", "--others", "--exclude-standard", "-z"});
    if (diff.status != 0 || untracked.status != 0)
        throw std::runtime_error("--changed-since: git could not list the changes since '" + ref + "'");
    std::vector<std::string> files;
    addNames(files, topFolder, diff.out);
    addNames(files, topFolder, untracked.out);
    return files;
}

} // namespace zarvel::cli
