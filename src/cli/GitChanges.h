#pragma once

#include <string>
#include <vector>

namespace zarvel::cli {

// The files that changed in the git work tree holding `folder` since the commit `ref`:
// committed, staged and unstaged changes and untracked files, each as an absolute path.
// git runs with an argument vector (never a shell), `ref` checked to name a commit first.
// Fails (std::runtime_error) when git cannot run, the folder is in no repository or `ref`
// names no commit.
std::vector<std::string> changedFilesSince(const std::string& folder, const std::string& ref);

} // namespace zarvel::cli
