#pragma once

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The message box a test waits for: its name for failure messages, and the icon that tells
// it from the others (the error box has the stop icon, the questions the warning icon).
struct ExpectedBox {
    const char* name;
    QMessageBox::Icon icon;
};

inline constexpr ExpectedBox kErrorBox{"the error box", QMessageBox::Critical};
inline constexpr ExpectedBox kUnsavedChangesQuestion{"the unsaved-changes question", QMessageBox::Warning};

// How long a test waits for the box it expects, and how long any modal box may stay open
// with nobody to answer it.
inline constexpr std::chrono::seconds kBoxWait{5};

inline void pressKey(QWidget& widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// "the error box "Zarvelpix": Cannot open file ..." for a failure message.
inline std::string describeModal(QWidget& modal)
{
    std::string text = "\"" + modal.windowTitle().toStdString() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(&modal))
        text += ": " + box->text().toStdString();
    return text;
}

// Closes a modal window that nobody answered, so that its nested event loop ends.
inline void closeModal(QWidget& modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(&modal))
        dialog->reject();
    else
        modal.close();
}

// Answers the expected box with `answer` as soon as it is open (polled, so no fixed wait).
// A different modal box that opens first fails the test at once, naming both, and is closed
// so that the code under test goes on; when no box has opened within kBoxWait the wait ends
// with a failure. Keep the returned object while the box may open: destroying it stops the
// wait, and fails the test when the expected box never opened.
class BoxExpectation {
public:
    BoxExpectation(ExpectedBox expected, std::function<void(QMessageBox&)> answer)
        : m_state(std::make_shared<State>())
    {
        m_state->expected = expected;
        m_state->answer = std::move(answer);
        m_state->since = std::chrono::steady_clock::now();
        auto state = m_state;
        QObject::connect(&m_state->poll, &QTimer::timeout, [state] { poll(*state); });
        m_state->poll.start(5);
    }
    BoxExpectation(BoxExpectation&&) = default;
    ~BoxExpectation()
    {
        if (!m_state)
            return;
        m_state->poll.stop();
        if (!m_state->done)
            ADD_FAILURE() << "expected " << m_state->expected.name << ", but none opened";
    }

    // Whether the expected box opened and was answered.
    bool answered() const { return m_state->answered; }

private:
    struct State {
        ExpectedBox expected{};
        std::function<void(QMessageBox&)> answer;
        std::chrono::steady_clock::time_point since;
        QTimer poll;
        bool done = false;
        bool answered = false;
    };

    static void poll(State& state)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (std::chrono::steady_clock::now() - state.since > kBoxWait) {
                state.poll.stop();
                state.done = true;
                ADD_FAILURE() << "expected " << state.expected.name << ", but none opened within "
                              << kBoxWait.count() << " s";
            }
            return;
        }
        state.poll.stop();
        state.done = true;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || box->icon() != state.expected.icon) {
            ADD_FAILURE() << "expected " << state.expected.name << ", but " << describeModal(*modal)
                          << " opened instead";
            closeModal(*modal);
            return;
        }
        state.answered = true;
        state.answer(*box);
    }

    std::shared_ptr<State> m_state;
};

[[nodiscard]] inline BoxExpectation whenBoxOpens(ExpectedBox expected, std::function<void(QMessageBox&)> answer)
{
    return BoxExpectation(expected, std::move(answer));
}

// The net under every widget test: a modal window that stays open kBoxWait with nobody to
// answer it fails the running test, naming the window, and is closed, so that a test whose
// code opens a box it did not expect ends instead of waiting for ever.
class UnansweredModalNet {
public:
    UnansweredModalNet()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { check(); });
        m_poll.start(100);
    }

private:
    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_modal) {
            m_modal = modal;
            m_since = std::chrono::steady_clock::now();
            return;
        }
        if (!modal || std::chrono::steady_clock::now() - m_since < kBoxWait)
            return;
        ADD_FAILURE() << "the modal window " << describeModal(*modal) << " stayed open " << kBoxWait.count()
                      << " s with nobody to answer it";
        m_modal = nullptr;
        closeModal(*modal);
    }

    QTimer m_poll;
    QPointer<QWidget> m_modal;
    std::chrono::steady_clock::time_point m_since;
};
