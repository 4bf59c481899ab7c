/*
 * Takes a file's stamp with one stat call and a look at the real-time clock, and tells a change by
 * comparing a fresh stamp with a recorded one.
 */
#include "core/files/FileStamp.h"

#include <ctime>

#include <sys/stat.h>

namespace zarvel::core {

bool FileStamp::operator==(const FileStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

FileStamp fileStamp(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    // A time in the future (another machine's clock) is recent as well.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: with the clock at 100, a file written at 98 gives 2 and is
    // recent, one written at 97 gives 3 and is not.
    stamp.recent = static_cast<std::int64_t>(now.tv_sec) - stamp.modifiedSeconds <= FileStamp::kRecentSeconds;
    return stamp;
}

bool changedOnDisk(const FileStamp& recorded, const std::string& path)
{
    const FileStamp now = fileStamp(path);
    // A default `recorded` (no file then) differs from any file that exists now, so a file that
    // has appeared since counts as changed.
    return now.exists && now != recorded;
}

} // namespace zarvel::core
