#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zarvel::cli {

// A progress bar on standard error: shown only when standard error is a terminal and the
// work has taken longer than half a second, redrawn at most ten times a second.
class Progress {
public:
    Progress(std::string label, int total);
    ~Progress();
    void step(int done);

private:
    std::string m_label;
    int m_total;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// A progress bar for the steps of the sheet library (sheet::ProgressSink): made anew when a
// step starts (done 0), labelled `label`, gone with the last copy of what is returned.
std::function<void(int done, int total)> progressBar(const std::string& label);

} // namespace zarvel::cli
