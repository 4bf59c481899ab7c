/*
 * Runs the folder checks of many items on worker threads and delivers the results in input order
 * on the calling thread. Workers take indexes from a shared queue, check without holding its lock
 * and put results back; the caller waits for the next index, passes that result to the callback
 * and then reports it handed over, which lets the workers go further. One mutex guards the queue's
 * state. A separate name hash splits items into stable parts.
 */
#include "core/check/ItemsCheck.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace zarvel::core {

namespace {

// What the workers and the handing-over thread share.
class CheckQueue {
public:
    CheckQueue(std::size_t count, std::size_t window) : m_count(count), m_window(window) {}

    // The next item to check, or false when every item is taken or the run stopped.
    bool take(std::size_t& index)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The window bounds how far workers run ahead: with a window of 8, index 8 is not given
        // out until item 0 has been handed over.
        m_changed.wait(lock, [&] { return m_stopped || m_next >= m_count || m_next < m_handedOver + m_window; });
        if (m_stopped || m_next >= m_count)
            return false;
        index = m_next++;
        return true;
    }

    void put(std::size_t index, ItemFolderCheck check)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_results.emplace(index, std::move(check));
        // One condition variable serves both waiting workers and the handing-over thread, so
        // waking just one could wake the wrong one.
        m_changed.notify_all();
    }

    void fail(std::exception_ptr failure)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The first failure is kept; later ones from other workers are dropped.
        if (!m_failure)
            m_failure = failure;
        m_stopped = true;
        m_changed.notify_all();
    }

    // Waits for the result of item `index` (the next one in order); false when the run stopped.
    bool result(std::size_t index, ItemFolderCheck& check)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_results.count(index) > 0; });
        // A stop wins even over a result that is already there.
        if (m_stopped)
            return false;
        const auto found = m_results.find(index);
        check = std::move(found->second);
        m_results.erase(found);
        return true;
    }

    void handedOver()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_handedOver;
        m_changed.notify_all();
    }

    void stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

    std::exception_ptr failure()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::size_t m_count;
    const std::size_t m_window;
    std::size_t m_next = 0;
    std::size_t m_handedOver = 0;
    bool m_stopped = false;
    std::map<std::size_t, ItemFolderCheck> m_results;
    std::exception_ptr m_failure;
};

} // namespace

void checkItemFolders(const std::vector<std::string>& folders, const std::string& puppiesFolder, int jobs,
                      const std::function<void(std::size_t, ItemFolderCheck&&)>& done)
{
    if (jobs <= 1 || folders.size() <= 1) {
        for (std::size_t i = 0; i < folders.size(); ++i)
            done(i, checkItemFolder(folders[i], puppiesFolder));
        return;
    }
    const std::size_t workers = std::min<std::size_t>(std::size_t(jobs), folders.size());
    // With 4 workers at most 8 items are taken beyond those handed over.
    CheckQueue queue(folders.size(), 2 * workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            std::size_t index = 0;
            while (queue.take(index)) {
                try {
                    queue.put(index, checkItemFolder(folders[index], puppiesFolder));
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it is
                    // kept here; the next take() then returns false and the worker ends.
                    queue.fail(std::current_exception());
                }
            }
        });
    }
    std::exception_ptr failure;
    try {
        ItemFolderCheck check;
        for (std::size_t i = 0; i < folders.size() && queue.result(i, check); ++i) {
            done(i, std::move(check));
            queue.handedOver();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed when `done` threw: workers waiting for the window would otherwise never wake, and
    // join() would hang.
    queue.stop();
    for (std::thread& thread : threads)
        thread.join();
    // An exception from `done` goes before a worker's failure.
    if (!failure)
        failure = queue.failure();
    if (failure)
        std::rethrow_exception(failure);
}

bool inShard(const std::string& name, int part, int parts)
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return parts <= 1 || hash % std::uint64_t(parts) == std::uint64_t(part - 1);
}

} // namespace zarvel::core
