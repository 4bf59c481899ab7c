#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zarvel::core {

// Waiting for files to change, through the kernel's file notifications (inotify): the
// folders watched are those of the inputs of a build (item folders, the figure's folders,
// the folder of the pack file). A file renamed into place, written and closed, created,
// deleted or moved away counts as a change of that file; a watched folder deleted or moved
// counts as a change of the folder.
class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches a folder (ending in the separator); false with the system's reason in
    // `error` when it cannot be watched.
    bool add(const std::string& folder, std::string& error);

    // Waits until something changed or `timeout` passed, then gathers what else changes
    // within `settle` (a save that writes several files is one change); returns the paths
    // that changed, in order, without repeats; empty when the time ran out. Names that
    // begin with '.' and files made without a name (temporary files of a safe write) are
    // left out.
    std::vector<std::string> wait(std::chrono::milliseconds timeout,
                                  std::chrono::milliseconds settle = std::chrono::milliseconds(30));

private:
    void readEvents(std::vector<std::string>& changed);

    int m_fd = -1;
    std::map<int, std::string> m_folders; // watch descriptor -> folder
};

} // namespace zarvel::core
