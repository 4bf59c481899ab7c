/*
 * Draws a flat button and tracks two separate states, pressed by the mouse and down in its group.
 * A left press sets only the first; a release inside the button calls click, which updates the
 * down state, raises the group's other buttons and then runs the handler. Painting sinks the
 * button for either state.
 */
#include "ui/controls/SpeedButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace zarvel::ui {

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void SpeedButton::setGroupIndex(int group)
{
    m_groupIndex = group;
    if (group == 0)
        setDown(false);
}

void SpeedButton::setDown(bool down)
{
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down)
        return;
    if (m_down && !m_allowAllUp)
        return;
    m_down = down;
    if (down)
        raiseOthersOfGroup();
    update();
}

void SpeedButton::raiseOthersOfGroup()
{
    if (!parentWidget())
        return;
    for (SpeedButton* other : parentWidget()->findChildren<SpeedButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
            // Written directly, because setDown would refuse to raise a button whose group may not
            // be all up.
            other->m_down = false;
            other->update();
        }
    }
}

void SpeedButton::click()
{
    if (!isEnabled())
        return;
    if (m_groupIndex != 0) {
        if (!m_down) {
            m_down = true;
            raiseOthersOfGroup();
        } else if (m_allowAllUp) {
            m_down = false;
        }
        update();
    }
    // Runs even when the state did not change, as on a click on the down button of a group that
    // may not be all up.
    if (onClick)
        onClick();
}

void SpeedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_pressed = true;
    update();
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the position is tested, so a release outside the button ends the sunk look
    // without a click.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        click();
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    const bool sunk = m_down || m_pressed;
    const QPalette& pal = palette();
    // The lighter fill marks a button resting down; while the mouse presses it, the normal button
    // colour is used.
    painter.fillRect(r, sunk && m_down && !m_pressed ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
    const QColor topLeft = sunk ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    const QColor bottomRight = sunk ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());

    QRect content = r.adjusted(2, 2, -2, -2);
    // The picture or text moves with the sunk edges.
    if (sunk)
        content.translate(1, 1);
    if (m_glyph) {
        m_glyph(painter, content, isEnabled());
    } else if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(content, Qt::AlignCenter, text());
    }
}

} // namespace zarvel::ui
