#pragma once

#include <QSlider>

#include <functional>

namespace zarvel::ui {

// A horizontal slider that reports every scroll notification of the user: each step of
// a drag, each key, each click on the channel, and the end of each such action (then with
// the position unchanged). Setting the position from code reports nothing.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    int position() const { return sliderPosition(); }
    void setPosition(int position) { setValue(position); }

    std::function<void()> onChange;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void notify();
    bool m_actionRunning = false;
};

} // namespace zarvel::ui
