#pragma once

#include <string>
#include <vector>

namespace zarvel::core {

// Reading a folder's files as a git commit holds them, through the `git` program run with
// an argument vector (never a shell); a commit text that could pass for an option is
// refused before git sees it.

// What git printed on standard output, and its exit status (-1 when it could not be run).
struct GitOutput {
    int status = -1;
    std::string out;
};

// Runs `git -C folder ARGS...`; standard error goes to /dev/null.
GitOutput runGit(const std::string& folder, const std::vector<std::string>& args);

// Writes the regular files directly inside `folder` (a folder in a git work tree) as the
// commit `ref` holds them into `destination` (an existing empty folder, ending in '/').
// Returns how many files it wrote. Fails with a Failure naming the folder or the commit:
// not in a git work tree, an unknown commit, a ref that starts with '-'.
int writeFolderAtCommit(const std::string& folder, const std::string& ref, const std::string& destination);

} // namespace zarvel::core
