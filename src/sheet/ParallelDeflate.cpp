/*
 * Compresses inputs into zlib streams by deflating their blocks on several threads and joining the
 * results. zlibCompress lists the blocks of all inputs, and the threads draw from that list
 * through an atomic counter. Each result lands in the slot of its own list position, so the
 * joining afterwards does not depend on which thread finished first. deflateBlock works out its
 * offsets again from deflateBlockFor, so both must cut by that same function.
 */
#include "sheet/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zarvel::sheet {

namespace {

constexpr std::size_t kWindow = 32 * 1024;

// `adler` and `size` describe the bytes before compression; adler32_combine needs both to join the
// checksums.
struct Block {
    std::string deflated;
    uLong adler = 1;
    std::size_t size = 0;
};

// Deflates block `index` of `count` (raw deflate: no header, no check value).
Block deflateBlock(std::string_view data, std::size_t index, std::size_t count, int level)
{
    const std::size_t block = deflateBlockFor(data.size());
    const std::size_t begin = index * block;
    // The last block takes what is left: 150000 bytes make blocks of 65536, 65536 and 18928.
    const std::size_t size = std::min(block, data.size() - begin);
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    Block deflated;
    deflated.size = size;
    deflated.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data() + begin), uInt(size));
    try {
        // Matches may reach back into the previous block. That works because an inflater reading
        // the joined stream has just produced those bytes and still holds them in its window.
        if (begin > 0) {
            const std::size_t from = begin - std::min(begin, kWindow);
            if (deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(data.data() + from), uInt(begin - from))
                != Z_OK)
                throw std::runtime_error("the PNG encoder failed");
        }
        // Room for the whole block in one go, with its flush marker.
        deflated.deflated.resize(deflateBound(&stream, uLong(size)) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + begin));
        stream.avail_in = uInt(size);
        stream.next_out = reinterpret_cast<Bytef*>(deflated.deflated.data());
        stream.avail_out = uInt(deflated.deflated.size());
        const bool last = index + 1 == count;
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush ends on a whole byte without closing the stream, so the next block can
        // follow directly; only the last block may carry the end mark. A full output buffer counts
        // as failure there, as part of the flush could still be pending.
        if (last ? result != Z_STREAM_END : (result != Z_OK || stream.avail_out == 0 || stream.avail_in != 0))
            throw std::runtime_error("the PNG encoder failed");
        deflated.deflated.resize(deflated.deflated.size() - stream.avail_out);
    } catch (...) {
        // The resize above can throw too, and zlib's state has no destructor to free it.
        deflateEnd(&stream);
        throw;
    }
    deflateEnd(&stream);
    return deflated;
}

} // namespace

std::size_t deflateBlockFor(std::size_t size)
{
    constexpr std::size_t kPart = 4096;
    // For 1000000 bytes an eighth is 125000, rounded up to 31 x 4096 = 126976: seven such blocks
    // and a last one of 111168.
    return std::max(kSmallestDeflateBlock, (size / 8 + kPart - 1) / kPart * kPart);
}

std::vector<std::string> zlibCompress(const std::vector<std::string_view>& inputs, int level, int threads)
{
    // Every block of every input, in one list the threads take from.
    std::vector<std::pair<std::size_t, std::size_t>> work; // input, block
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::size_t block = deflateBlockFor(inputs[i].size());
        // An empty input still gets one block, as its stream needs a finished deflate part.
        counts.push_back(std::max<std::size_t>(1, (inputs[i].size() + block - 1) / block));
        for (std::size_t k = 0; k < counts.back(); ++k)
            work.emplace_back(i, k);
    }
    // hardware_concurrency may return 0 when the number is not known.
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t workers = std::min<std::size_t>(std::size_t(threads), work.size());
    std::vector<Block> blocks(work.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::exception_ptr failure;
    const auto run = [&] {
        // Each index goes to one thread, and `blocks` already has its full size, so the results
        // are written without a lock.
        for (std::size_t k; (k = next++) < work.size();) {
            try {
                const auto [input, block] = work[k];
                blocks[k] = deflateBlock(inputs[input], block, counts[input], level);
            } catch (...) {
                // An exception leaving a helper thread would end the program, so the first one is
                // kept for the caller. Moving `next` to the end stops further blocks being handed
                // out; those under way still finish.
                const std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                next = work.size();
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < workers; ++t)
        helpers.emplace_back(run);
    run();
    // The helpers use this function's locals, so they must all be done before `failure` is read or
    // anything is thrown.
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);

    // Each stream: the header (deflate with a 32 KiB window, the level's class, the check
    // bits), the blocks, the Adler-32 of the whole.
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelClass << 6);
    // The two header bytes, read as one number, must be a multiple of 31. Level 8 gives 0x78C0,
    // which leaves 5, so 26 is added: 0x78DA.
    header += 31 - header % 31;
    std::vector<std::string> streams(inputs.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::size_t total = 2 + 4;
        for (std::size_t b = 0; b < counts[i]; ++b)
            total += blocks[k + b].deflated.size();
        std::string& stream = streams[i];
        stream.reserve(total);
        stream += char(header >> 8);
        stream += char(header & 0xFF);
        uLong adler = adler32(0, nullptr, 0);
        for (std::size_t b = 0; b < counts[i]; ++b, ++k) {
            stream += blocks[k].deflated;
            // The combination depends on order, so the blocks are taken first to last. `k` runs on
            // across the inputs, as `blocks` holds them one after another.
            adler = adler32_combine(adler, blocks[k].adler, z_off_t(blocks[k].size));
            // Frees each block once it is copied, so the compressed data is not held twice to the
            // end.
            blocks[k].deflated = std::string();
        }
        // The checksum is stored with its highest byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            stream += char((adler >> shift) & 0xFF);
    }
    return streams;
}

std::string zlibCompress(std::string_view data, int level, int threads)
{
    return std::move(zlibCompress(std::vector<std::string_view>{data}, level, threads).front());
}

} // namespace zarvel::sheet
