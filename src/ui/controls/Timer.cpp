/*
 * Wraps a QTimer whose enabled state and interval can be set in either order; both setters lead to
 * update, which stops it and starts a full wait only if enabled with a positive interval.
 */
#include "ui/controls/Timer.h"

namespace zarvel::ui {

Timer::Timer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (onTimer)
            onTimer();
    });
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void Timer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    update();
}

void Timer::update()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}

} // namespace zarvel::ui
