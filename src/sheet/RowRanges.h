#pragma once

// Work split into ranges (of rows, of frames) run on threads of their own, for the page
// work of a run: each range's result depends on its range alone, so the outputs are the
// same for any number of threads.

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace zarvel::sheet {

// The threads a layout's `jobs` stands for: itself, or one per core when 0 or less.
inline int threadsFor(int jobs)
{
    return jobs > 0 ? jobs : int(std::max(1u, std::thread::hardware_concurrency()));
}

// How many ranges `count` things are split into on `threads` threads: at most `threads`,
// each of at least `least` things (one range when there are fewer).
inline int rangesFor(int count, int threads, int least)
{
    return std::max(1, std::min(threads, count / std::max(1, least)));
}

// Runs work(range, first, last) for `ranges` ranges [first, last) that cover [0, count) in
// turn, each on a thread of its own (the first on the calling thread), and returns when all
// are done. The exception of the first range that failed is rethrown then.
template <typename Work>
void inRanges(int count, int ranges, const Work& work)
{
    const auto from = [&](int r) { return int(static_cast<long long>(count) * r / ranges); };
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(ranges, 1)));
    std::vector<std::thread> helpers;
    for (int r = 1; r < ranges; ++r)
        helpers.emplace_back([&, r] {
            try {
                work(r, from(r), from(r + 1));
            } catch (...) {
                failures[std::size_t(r)] = std::current_exception();
            }
        });
    try {
        work(0, 0, from(1));
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace zarvel::sheet
