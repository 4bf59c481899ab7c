#pragma once

// Work on many items spread over worker threads, its results handed over in the items'
// order: the output of a run is the same on one core and on many.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvel::core {

// Runs work(i) for every i below `count` on `jobs` threads (below 1: one) and calls
// done(i, result) on the calling thread for i = 0, 1, ... in turn. Workers run at most
// 2 x jobs items ahead of the last handed over, so the results held at once are bounded by
// the items in flight, not by the count. The first exception of a work or of done stops
// the run and is rethrown here once every worker stopped.
template <typename Result>
void runInOrder(std::size_t count, int jobs, const std::function<Result(std::size_t)>& work,
                const std::function<void(std::size_t, Result&&)>& done)
{
    const std::size_t workers = std::min<std::size_t>(std::size_t(std::max(jobs, 1)), std::max<std::size_t>(count, 1));
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            done(i, work(i));
        return;
    }
    const std::size_t window = 2 * workers;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, Result> results;
    std::size_t next = 0;
    std::size_t handedOver = 0;
    bool stopped = false;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr error) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = error;
        stopped = true;
        changed.notify_all();
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            for (;;) {
                std::size_t index = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return stopped || next >= count || next < handedOver + window; });
                    if (stopped || next >= count)
                        return;
                    index = next++;
                }
                try {
                    Result result = work(index);
                    const std::lock_guard<std::mutex> lock(mutex);
                    results.emplace(index, std::move(result));
                    changed.notify_all();
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        Result result;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stopped || results.count(i) > 0; });
            if (stopped)
                break;
            const auto found = results.find(i);
            result = std::move(found->second);
            results.erase(found);
        }
        try {
            done(i, std::move(result));
        } catch (...) {
            fail(std::current_exception());
            break;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ++handedOver;
        changed.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zarvel::core
