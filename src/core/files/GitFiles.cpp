/*
 * Copies a folder as a commit holds it by running git step by step and parsing what it prints.
 * runGit() spawns one child, collects its standard output through a pipe and then its exit status.
 * writeFolderAtCommit() uses it to check the work tree, resolve the ref to an id, list the
 * folder's entries and fetch each blob, writing one file before it fetches the next. A failure
 * part way leaves the files already written in the destination.
 */
#include "core/files/GitFiles.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "core/files/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvel::core {

GitOutput runGit(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"git", "-C", folder};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program that is run; the duplicate
    // made on its standard output does not carry the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, read() below would never report the end of the output.
    close(pipeEnds[1]);
    GitOutput output;
    if (spawned != 0) {
        close(pipeEnds[0]);
        return output;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
            output.out.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the output is drained: a child that fills the pipe blocks until someone
    // reads, so waiting first could hang both.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status; it gives -1, which the callers' tests against
    // 0 take as a failure.
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

namespace {

std::string trimmedLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

int writeFolderAtCommit(const std::string& folder, const std::string& ref, const std::string& destination)
{
    if (ref.empty() || ref[0] == '-')
        throw Failure("'" + ref + "' is not a commit");
    const GitOutput top = runGit(folder, {"rev-parse", "--show-toplevel"});
    if (top.status != 0)
        throw Failure("'" + folder + "' is not in a git work tree (or git cannot be run)");
    // "^{commit}" follows an annotated tag to its commit and fails for a name that leads to a tree
    // or a blob. The listing then uses the id, so a branch that moves meanwhile does not change
    // what is listed.
    const GitOutput commit = runGit(folder, {"rev-parse", "--verify", "--quiet", "--end-of-options", ref + "^{commit}"});
    if (commit.status != 0)
        throw Failure("'" + ref + "' is not a commit of the repository of '" + folder + "'");
    const std::string id = trimmedLine(commit.out);
    const std::string prefix = trimmedLine(runGit(folder, {"rev-parse", "--show-prefix"}).out);
    // Entries "MODE TYPE ID\tPATH", each ended by a NUL; the folder's own entries only.
    const GitOutput tree = runGit(folder, {"ls-tree", "-z", "--full-tree", id, "--", prefix.empty() ? "." : prefix});
    if (tree.status != 0)
        throw Failure("cannot list '" + folder + "' at '" + ref + "'");
    int written = 0;
    std::size_t start = 0;
    while (start < tree.out.size()) {
        // For a last entry without a NUL, find() gives npos and the minimum is the end of the
        // text; `start` then lies past it and the loop ends.
        const std::size_t end = std::min(tree.out.find('\0', start), tree.out.size());
        const std::string entry = tree.out.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = entry.find('\t');
        const bool regularFile = entry.compare(0, 12, "100644 blob ") == 0 || entry.compare(0, 12, "100755 blob ") == 0;
        if (tab == std::string::npos || !regularFile)
            continue; // folders, links and submodules are not an item's files
        // Both accepted beginnings are 12 characters long, so the id lies between position 12 and
        // the tab: "100644 blob ID\thats/a.bmp" gives "ID".
        const std::string blob = entry.substr(12, tab - 12);
        const std::string name = namePart(entry.substr(tab + 1));
        const GitOutput content = runGit(folder, {"cat-file", "blob", blob});
        if (content.status != 0)
            throw Failure("cannot read '" + name + "' at '" + ref + "'");
        // The destination is a folder of this run's own, holding no artwork.
        writeFileSafely(destination + name, content.out, ProtectedFiles());
        ++written;
    }
    return written;
}

} // namespace zarvel::core
