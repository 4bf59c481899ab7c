#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs `rescue` every 10 ms from ten seconds on until disarmed, so that a test whose code
// blocks (on a FIFO, say) is freed and fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue)
        : m_thread([this, rescue = std::move(rescue)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              const auto disarmed = [this] { return m_disarmed; };
              if (m_done.wait_for(lock, std::chrono::seconds(10), disarmed))
                  return;
              m_fired = true;
              while (!m_disarmed) {
                  lock.unlock();
                  rescue();
                  lock.lock();
                  m_done.wait_for(lock, std::chrono::milliseconds(10), disarmed);
              }
          })
    {
    }
    ~Watchdog() { disarm(); }

    // True when the rescue had to run.
    bool disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};
