#pragma once

#include "core/operations/FramePlan.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace zarvel::ui {

// Runs a long piece of work across frames (planning an operation, writing its files) on a
// worker thread, so that the windows keep answering events however many frames it reads.
// Meanwhile the user's input to the program is held back (mouse buttons, wheel, keys), so
// that nothing is edited under the work, except Escape, which cancels it: a plan being made
// stops, and a commit stops before its first rename (core::StepProgress). The work gets a
// StepProgress to call after each step; the progress is told a few times a second.
// `done` runs in the main thread once the work ended.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Cancelled, Failed };
    using Work = std::function<void(const core::StepProgress& progress)>;
    // The outcome, with the failure's text when Failed.
    using Done = std::function<void(Outcome outcome, const QString& failure)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    bool isRunning() const { return m_running; }
    // Starts `work`; `what` names it in the progress text ("Copying the item: 12 of 40").
    // Refused (returns false) while another runs.
    bool start(const QString& what, Work work, Done done);
    // Asks the work to stop where it can.
    void cancel() { m_cancel = true; }
    // Called by the work (on its thread) once it can no longer stop: its files are being
    // renamed into place. Escape then cancels nothing, and the progress says so.
    void cannotCancel() { m_final = true; }

signals:
    // "WHAT: DONE of TOTAL (Escape cancels)", while the work runs; "WHAT: writing the
    // files" once it can no longer stop.
    void progress(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(Outcome outcome, const QString& failure);
    void tellProgress();

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_final{false};
    std::atomic<std::size_t> m_done{0};
    std::atomic<std::size_t> m_total{0};
    bool m_running = false;
    QString m_what;
    Done m_onDone;
    QTimer m_progressTimer;
};

} // namespace zarvel::ui
