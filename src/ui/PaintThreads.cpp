#include "ui/PaintThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace zarvel::ui {

namespace {

// A thread that starts within this time is taken as started; one that has not is lost.
constexpr int kStartMilliseconds = 2000;

int startPoolThreads()
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    if (!pool)
        return 0;
    pool->setExpiryTimeout(-1);
    const int wanted = std::max(1, pool->maxThreadCount());
    // Each task holds its thread until every task has run, so each takes a thread of its
    // own: an idle thread would otherwise be given a second task instead of a new thread
    // being started. The semaphores outlive this call: a task whose thread is slow to start
    // may still run after it.
    struct Gate {
        QSemaphore running;
        QSemaphore release;
        QSemaphore finished;
    };
    // One at a time, so that at most one task is lost to a thread that cannot start.
    const auto gate = std::make_shared<Gate>();
    int started = 0;
    while (started < wanted) {
        pool->start([gate] {
            gate->running.release();
            gate->release.acquire();
            gate->finished.release();
        });
        if (!gate->running.tryAcquire(1, kStartMilliseconds))
            break;
        ++started;
    }
    gate->release.release(started + 1); // the lost one's too, should it run after all
    gate->finished.acquire(started);
    // No more threads than those that run: the pool queues further work for them instead
    // of starting a thread that might fail.
    pool->setMaxThreadCount(std::max(1, started));
    return started;
}

} // namespace

int keepPaintThreadsStarted()
{
    static const int kept = startPoolThreads();
    return kept;
}

} // namespace zarvel::ui
