#include "ui/controls/TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zarvel::ui {

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::TicksBelow);
    // Each notification of an action: the position it reached is already in sliderPosition().
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        m_actionRunning = true;
        notify();
    });
}

void TrackBar::notify()
{
    if (onChange)
        onChange();
}

void TrackBar::keyReleaseEvent(QKeyEvent* event)
{
    QSlider::keyReleaseEvent(event);
    if (m_actionRunning && !event->isAutoRepeat()) {
        m_actionRunning = false;
        notify(); // end of the action
    }
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (m_actionRunning) {
        m_actionRunning = false;
        notify(); // end of the action
    }
}

} // namespace zarvel::ui
