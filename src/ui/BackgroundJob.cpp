/*
 * Runs one piece of work at a time on a worker thread while an application-wide event filter
 * swallows the user's input. start() resets the shared state, installs the filter and starts the
 * thread; the worker reports through atomics, which a timer in the object's own thread turns into
 * progress text. When the work returns or throws, the worker queues finish(), which joins the
 * thread, lifts the filter and then calls the callback.
 */
#include "ui/BackgroundJob.h"

#include <QApplication>
#include <QKeyEvent>

#include <exception>
#include <new>

namespace zarvel::ui {

namespace {

constexpr int kProgressMilliseconds = 100;

} // namespace

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent)
{
    m_progressTimer.setInterval(kProgressMilliseconds);
    connect(&m_progressTimer, &QTimer::timeout, this, &BackgroundJob::tellProgress);
}

// Joining waits until the work stops at one of its progress calls or runs to its end; the callback
// given to start() is then not called.
BackgroundJob::~BackgroundJob()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_running)
        qApp->removeEventFilter(this);
}

bool BackgroundJob::start(const QString& what, Work work, Done done)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_cancel = false;
    m_final = false;
    m_done = 0;
    m_total = 0;
    m_what = what;
    m_onDone = std::move(done);
    qApp->installEventFilter(this);
    m_progressTimer.start();
    tellProgress();
    m_thread = std::thread([this, work = std::move(work)] {
        const core::StepProgress progress = [this](std::size_t done, std::size_t total) {
            m_done = done;
            m_total = total;
            return !m_cancel.load();
        };
        Outcome outcome = Outcome::Done;
        QString failure;
        try {
            work(progress);
        } catch (const core::Cancelled&) {
            outcome = Outcome::Cancelled;
        } catch (const std::bad_alloc&) {
            outcome = Outcome::Failed;
            failure = QStringLiteral("Out of memory");
        } catch (const std::exception& error) {
            outcome = Outcome::Failed;
            failure = QString::fromLocal8Bit(error.what());
        }
        // Queued, so that finish() runs in this object's thread: it joins the worker, which a
        // thread cannot do to itself.
        QMetaObject::invokeMethod(this, [this, outcome, failure] { finish(outcome, failure); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundJob::finish(Outcome outcome, const QString& failure)
{
    m_thread.join();
    m_running = false;
    m_progressTimer.stop();
    qApp->removeEventFilter(this);
    emit progress(QString());
    // Moved out first: m_running is already false, so the callback may call start(), which stores
    // a new m_onDone.
    const Done done = std::move(m_onDone);
    m_onDone = nullptr;
    if (done)
        done(outcome, failure);
}

void BackgroundJob::tellProgress()
{
    if (m_final) {
        emit progress(m_what + QStringLiteral(": writing the files"));
        return;
    }
    // Read once, so that the test and the text use the same total; a total of 0, as before the
    // first step, leaves the count out.
    const std::size_t total = m_total;
    QString text = m_what;
    if (total > 0)
        text += QStringLiteral(": %1 of %2").arg(m_done.load()).arg(total);
    emit progress(text + (m_cancel ? QStringLiteral(" (cancelling)") : QStringLiteral(" (Escape cancels)")));
}

bool BackgroundJob::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut runs; the press then comes here as well.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (!m_final)
                cancel();
            tellProgress();
        }
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace zarvel::ui
