#pragma once

// A zlib stream (RFC 1950) compressed on several threads, as parallel gzip tools do: the
// data is cut into blocks of a size set by its own size, each block is deflated on its own with the 32 KiB
// before it as its dictionary and ended with a sync flush (the last one finished), and the
// blocks' streams are joined in order under one header and one Adler-32 of the whole. A
// plain inflate reads the result. The block size is fixed, so the bytes are the same for any
// number of threads.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::sheet {

// The bytes of each block, but the last: an eighth of the data, in whole 4 KiB, and at least
// 64 KiB. Each block costs its own code tables (some 100 bytes, a few percent of a sprite
// sheet that compresses 100:1) and the matches the cut breaks; eight keep as many threads
// busy. It depends on the data's size alone.
constexpr std::size_t kSmallestDeflateBlock = 64 * 1024;
std::size_t deflateBlockFor(std::size_t size);

// The zlib stream of `data` at zlib's `level` (1 to 9) and memory level 9, its blocks
// deflated on up to `threads` threads (0: one per core; the calling thread among them). The
// bytes are the same for any number of threads.
// Fails with std::bad_alloc when memory runs out, std::runtime_error when zlib fails.
std::string zlibCompress(std::string_view data, int level, int threads);

// The zlib streams of several inputs at once, their blocks sharing the threads: each the
// stream zlibCompress makes of it.
std::vector<std::string> zlibCompress(const std::vector<std::string_view>& inputs, int level, int threads);

} // namespace zarvel::sheet
