#pragma once

// Whole files in and out, with the rules every reader and writer of the program keeps:
// only regular files are read, never blocking on a FIFO or device, and writes go on until
// every byte is taken.

#include "core/files/Failure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct iovec;
struct stat;

namespace zarvel::core {

// The bytes of a file, in a buffer that is not cleared first (large items and lists of
// thousands of blocks are read on every item switch).
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(data.get()); }
};

// The failure of a read call on a file that could be opened.
using ReadFailure = Failure (*)(const std::string& path, int errnum);

// Opens a file for reading without blocking, so that a FIFO without a writer cannot hold the
// program, and keeps it only when it is a regular file: a FIFO, socket or device could
// block or never end. Returns the descriptor with `info` filled; -1 with errno set when it
// cannot be opened, or is a folder (EISDIR) or no regular file (ENOTSUP).
int openRegularFile(const std::string& path, struct stat& info);

// A regular file open for reading (openRegularFile). Opened without blocking, so that a FIFO without a
// writer cannot hold the program, and kept only when it is a regular file: a FIFO, socket
// or device could block or never end. Fails with "Cannot open file ..." when it cannot be
// opened or is not a regular file; a read that fails throws `readFailure`.
class RegularFile {
public:
    RegularFile(const std::string& path, ReadFailure readFailure);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The file's size when it was opened.
    std::size_t size() const { return m_size; }
    // Reads the next bytes into the `count` buffers of `parts`, in order; fewer bytes only
    // at the file's end. Returns how many were read.
    std::size_t read(const struct iovec* parts, int count);
    std::size_t read(void* to, std::size_t size);
    // Appends the rest of the file (what has not been read yet) to `bytes`, however much it
    // has grown since it was opened.
    void readRest(FileBytes& bytes);

private:
    std::string m_path;
    ReadFailure m_readFailure;
    int m_fd = -1;
    std::size_t m_size = 0;
    std::size_t m_read = 0; // bytes read so far
};

// Reads a whole regular file, as RegularFile opens and reads it.
FileBytes readRegularFile(const std::string& path, ReadFailure readFailure);

// What resolveLinks does with a symbolic link whose chain leads to no file (or cannot be
// followed).
enum class BrokenLink {
    KeepPath, // returns the path itself: the staging of a save then replaces the link
    Fail,     // fails with "Cannot open file PATH" and realpath's error, as opening it would
};

// The file a path finally names: the path itself when it is no symbolic link (or names
// nothing), else the file at the end of its chain of links, as an absolute path, so that a
// save writes that file and the link stays a link. A broken link is handled by `broken`:
// the staging of files keeps the path (SafeFile.h), an anchor list's save fails before it
// writes anything (ItemSave.h).
std::string resolveLinks(const std::string& path, BrokenLink broken);

// Writes all `size` bytes to the descriptor, again after an interruption; false with
// errno set when a write fails.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace zarvel::core
