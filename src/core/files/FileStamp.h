#pragma once

#include <cstdint>
#include <string>

namespace zarvel::core {

// What tells one state of a file from another without reading it: its identity (device
// and inode), size and modification time. Taken when the editor reads or writes an item,
// compared before it writes the item again.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // The file was written so shortly before the stamp was taken (kRecentSeconds) that a
    // later write within the same tick of the file system's clock, in place and at the same
    // size, would leave the same stamp: only the file's bytes tell. Not compared.
    bool recent = false;

    // Older writes than this before the stamp is taken are told apart by the stamp alone:
    // it spans the coarsest file times of the file systems in use (two seconds).
    static constexpr std::int64_t kRecentSeconds = 2;

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file a path names (links followed); `exists` false when there is none
// or it cannot be looked at.
FileStamp fileStamp(const std::string& path);

// Whether another program wrote, replaced or truncated the file since `recorded` was
// taken. A file that is gone counts as unchanged: writing it back overwrites nothing.
bool changedOnDisk(const FileStamp& recorded, const std::string& path);

} // namespace zarvel::core
