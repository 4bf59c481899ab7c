/*
 * Reads regular files whole or in pieces, writes buffers out completely and resolves symbolic
 * links. openRegularFile does the opening and checking and reports through errno; RegularFile
 * turns that into an exception and owns the descriptor until it is destroyed. Its reads advance
 * one shared file position, counted in m_read, so readRest continues where earlier reads stopped.
 * Interrupted reads and writes are repeated.
 */
#include "core/files/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zarvel::core {

std::string resolveLinks(const std::string& path, BrokenLink broken)
{
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. A path that names nothing yet
    // fails here and is returned unchanged.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        if (broken == BrokenLink::Fail)
            throw failures::cannotOpenFile(path, errno);
        return path;
    }
    return resolved;
}

int openRegularFile(const std::string& path, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // The open descriptor is examined, not the path again, so the answer and `info` belong to the
    // very file that will be read.
    const int refusal = ::fstat(fd, &info) != 0 ? errno
                        : S_ISDIR(info.st_mode)  ? EISDIR
                        : !S_ISREG(info.st_mode) ? ENOTSUP
                                                 : 0;
    if (refusal != 0) {
        ::close(fd);
        // Set after close(), which may change errno itself.
        errno = refusal;
        return -1;
    }
    return fd;
}

RegularFile::RegularFile(const std::string& path, ReadFailure readFailure)
    : m_path(path)
    , m_readFailure(readFailure)
{
    struct stat info {};
    m_fd = openRegularFile(path, info);
    // No descriptor leaks on this throw: the destructor does not run for a half-built object, but
    // openRegularFile has already closed what it refused.
    if (m_fd < 0)
        throw failures::cannotOpenFile(path, errno);
    m_size = static_cast<std::size_t>(info.st_size);
}

RegularFile::~RegularFile() { ::close(m_fd); }

std::size_t RegularFile::read(const struct iovec* parts, int count)
{
    // A copy, because the loop moves the buffers' starts and lengths on as they fill.
    std::vector<struct iovec> rest(parts, parts + count);
    std::size_t done = 0;
    std::size_t next = 0; // the first part not yet filled
    while (next < rest.size()) {
        // readv refuses more than IOV_MAX buffers in one call, so longer lists go in batches.
        const int batch = static_cast<int>(std::min<std::size_t>(rest.size() - next, IOV_MAX));
        const ssize_t n = ::readv(m_fd, rest.data() + next, batch);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw m_readFailure(m_path, errno);
        }
        if (n == 0)
            break; // the end of the file
        done += static_cast<std::size_t>(n);
        m_read += static_cast<std::size_t>(n);
        // Past the parts filled, into the one a short read ended in.
        for (std::size_t left = static_cast<std::size_t>(n); left > 0;) {
            // With buffers of 4 and 8 bytes and 6 read, the first is finished and the second then
            // starts 2 bytes further with 6 left.
            const std::size_t taken = std::min(left, rest[next].iov_len);
            rest[next].iov_base = static_cast<char*>(rest[next].iov_base) + taken;
            rest[next].iov_len -= taken;
            left -= taken;
            if (rest[next].iov_len == 0)
                ++next;
        }
        while (next < rest.size() && rest[next].iov_len == 0)
            ++next;
    }
    return done;
}

std::size_t RegularFile::read(void* to, std::size_t size)
{
    const struct iovec part {to, size};
    return read(&part, 1);
}

void RegularFile::readRest(FileBytes& bytes)
{
    // One byte more than the rest's size is asked for, so that a single read both takes
    // it all and shows that it ended.
    std::size_t capacity = bytes.size + (m_size > m_read ? m_size - m_read : 0) + 1;
    for (;;) {
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (bytes.size > 0)
            std::memcpy(grown.get(), bytes.data.get(), bytes.size);
        // Handed over before the read, so that if it throws, `bytes` still holds its earlier
        // content and size.
        bytes.data = std::move(grown);
        bytes.size += read(bytes.data.get() + bytes.size, capacity - bytes.size);
        // A 10-byte file read into an empty buffer gets a capacity of 11; 10 bytes arrive, and the
        // gap proves the end. Had all 11 been filled, the next round would offer 4096.
        if (bytes.size < capacity)
            return; // the end of the file
        capacity = std::max<std::size_t>(capacity * 2, 4096); // the file grew meanwhile, or tells no size
    }
}

FileBytes readRegularFile(const std::string& path, ReadFailure readFailure)
{
    RegularFile file(path, readFailure);
    FileBytes bytes;
    file.readRest(bytes);
    return bytes;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    // write may take only part: of 10 bytes with 4 taken, the next call starts at the fifth with 6
    // left. After a failure, the bytes already taken stay written.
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
