#pragma once

#include "core/Color.h"

#include <QFrame>

#include <functional>

namespace zarvel::ui {

// A panel with an empty caption whose face shows a colour; a click runs its handler.
// It takes no keyboard focus.
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    core::TColor color() const { return m_color; }
    void setColor(core::TColor color);

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    core::TColor m_color = core::clWhite;
};

} // namespace zarvel::ui
