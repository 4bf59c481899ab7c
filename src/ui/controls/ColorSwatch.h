#pragma once

#include "core/bmp/Color.h"

#include <QFrame>

#include <functional>

namespace zarvel::ui {

// A panel with an empty caption whose face shows a colour; a click runs its handler, a
// right click (or the context-menu key) its context handler. It takes no keyboard focus.
// A marked swatch carries a small dot in the colour opposite to its face in its middle.
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    core::TColor color() const { return m_color; }
    void setColor(core::TColor color);
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

    std::function<void()> onClick;
    std::function<void()> onContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    core::TColor m_color = core::clWhite;
    bool m_marked = false;
};

} // namespace zarvel::ui
