/*
 * Paints a colour panel and reports clicks through two handlers, which may be left empty. The
 * setters store state and queue a repaint; paintEvent fills the face, adds the mark and lets
 * QFrame draw its raised border on top.
 */
#include "ui/controls/ColorSwatch.h"

#include "ui/controls/ColorConvert.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zarvel::ui {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
}

void ColorSwatch::setColor(core::TColor color)
{
    m_color = color;
    update();
}

void ColorSwatch::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event)
{
    {
        // This painter must be gone before QFrame::paintEvent opens its own on the same widget,
        // hence the inner block.
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(m_color));
        if (m_marked) {
            // The grid's mark of a cell, at the size of a middle zoom: a fifth of the face.
            const int w = std::max(3, width() / 5);
            const int h = std::max(3, height() / 5);
            // The XOR inverts the three channels: 0x0000FF gives 0xFFFF00.
            painter.fillRect((width() - w) / 2, (height() - h) / 2, w, h, toQColor(m_color ^ 0xFFFFFF));
        }
    }
    QFrame::paintEvent(event);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the panel cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

void ColorSwatch::contextMenuEvent(QContextMenuEvent* event)
{
    if (onContextMenu) {
        onContextMenu();
        event->accept();
    }
}

} // namespace zarvel::ui
