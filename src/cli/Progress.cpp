/*
 * Draws a one-line bar on standard error, rewriting it in place; progressBar wraps it in a
 * copyable callback that restarts it for each step.
 */
#include "cli/Progress.h"

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace zarvel::cli {

Progress::Progress(std::string label, int total)
    : m_label(std::move(label))
    , m_total(total)
    , m_terminal(::isatty(STDERR_FILENO) == 1)
    , m_start(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    // Erases only a line that was drawn, so quick work leaves no trace.
    if (m_shown)
        std::fprintf(stderr, "\r\033[K");
}

std::function<void(int done, int total)> progressBar(const std::string& label)
{
    // std::function needs a copyable target, so copies of the callback share one holder.
    auto bar = std::make_shared<std::unique_ptr<Progress>>();
    return [bar, label](int done, int total) {
        if (!*bar || done == 0) // a step starts
            *bar = std::make_unique<Progress>(label, total);
        (*bar)->step(done);
    };
}

void Progress::step(int done)
{
    // Also keeps a total of 0 from the division below.
    if (!m_terminal || m_total <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_start < std::chrono::milliseconds(500) || (m_shown && now - m_lastDraw < std::chrono::milliseconds(100)))
        return;
    m_shown = true;
    m_lastDraw = now;
    constexpr int kWidth = 30;
    // 50 of 200 fills 7 of 30; done must stay within 0..m_total.
    const int filled = int(static_cast<long long>(done) * kWidth / m_total);
    std::fprintf(stderr, "\r%s [%s%s] %d/%d", m_label.c_str(), std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(kWidth - filled), ' ').c_str(), done, m_total);
    std::fflush(stderr);
}

} // namespace zarvel::cli
