#include "core/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

FileBytes readRegularFile(const std::string& path, ReadFailure readFailure)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw failures::cannotOpenFile(path, errno);
    struct stat info {};
    const int refusal = ::fstat(fd, &info) != 0 ? errno
                        : S_ISDIR(info.st_mode)    ? EISDIR
                        : !S_ISREG(info.st_mode)   ? ENOTSUP
                                                   : 0;
    if (refusal != 0) {
        ::close(fd);
        throw failures::cannotOpenFile(path, refusal);
    }
    // One byte more than its size is asked for, so that a single read both takes it all
    // and shows that it ended.
    FileBytes bytes;
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    bytes.data.reset(new char[capacity]);
    for (;;) {
        if (bytes.size == capacity) { // the file grew meanwhile, or tells no size
            const std::size_t larger = std::max<std::size_t>(capacity * 2, 4096);
            std::unique_ptr<char[]> grown(new char[larger]);
            std::memcpy(grown.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(grown);
            capacity = larger;
        }
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw readFailure(path, err);
        }
        if (n == 0)
            break;
        bytes.size += static_cast<std::size_t>(n);
        if (bytes.size < capacity)
            break; // a short read of a regular file ends at its end
    }
    ::close(fd);
    return bytes;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, next, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false; // EFBIG beyond a file-size limit among others
        }
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace zarvel::core
