#pragma once

// Whole files in and out, with the rules every reader and writer of the program keeps:
// only regular files are read, never blocking on a FIFO or device, and writes go on until
// every byte is taken.

#include "core/Failure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// Reads a whole regular file. Opened without blocking, so that a FIFO without a writer
// cannot hold the program, and read only when it is a regular file: a FIFO, socket or
// device could block or never end. Fails with "Cannot open file ..." when it cannot be
// opened or is not a regular file, and with `readFailure` when a read fails.
FileBytes readRegularFile(const std::string& path, ReadFailure readFailure);

// Writes all `size` bytes to the descriptor, again after an interruption; false with
// errno set when a write fails.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace zarvel::core
