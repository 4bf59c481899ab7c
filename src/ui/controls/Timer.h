#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace zarvel::ui {

// A periodic timer: setting a value it already holds does nothing; changing the interval
// or the enabled state while it runs restarts the wait; enabling a running timer does not.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int interval() const { return m_interval; }
    void setInterval(int milliseconds);

    // The underlying timer, for tests that drive ticks directly.
    QTimer& qtimer() { return m_timer; }

    std::function<void()> onTimer;

private:
    void update();

    QTimer m_timer;
    bool m_enabled = false;
    int m_interval = 1000;
};

} // namespace zarvel::ui
