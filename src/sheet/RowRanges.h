#pragma once

// Work split into ranges (of rows, of frames) run on threads of their own, for the page
// work of a run: each range's result depends on its range alone, so the outputs are the
// same for any number of threads.

#include <algorithm>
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
// are done. An exception of a work other than the first's ends the program: works that can
// fail catch their own errors.
template <typename Work>
void inRanges(int count, int ranges, const Work& work)
{
    std::vector<std::thread> helpers;
    for (int r = 1; r < ranges; ++r)
        helpers.emplace_back([&, r] {
            work(r, int(static_cast<long long>(count) * r / ranges), int(static_cast<long long>(count) * (r + 1) / ranges));
        });
    try {
        work(0, 0, int(static_cast<long long>(count) / ranges));
    } catch (...) {
        for (std::thread& helper : helpers)
            helper.join();
        throw;
    }
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace zarvel::sheet
