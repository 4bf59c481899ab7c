// DrawGrid: the current cell moved by the keys and the wheel.
#include "ui/controls/DrawGrid.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace zarvel::ui {

constexpr int wheelNotch = 120; // angle delta of one notch of the wheel

void DrawGrid::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    m_wheelDelta += delta;
    // Positive rotation is away from the user: one row up per notch.
    while (m_wheelDelta >= wheelNotch) {
        m_wheelDelta -= wheelNotch;
        gestureStarts();
        if (m_row > 0)
            selectCell(m_col, m_row - 1, Reveal::Scroll);
    }
    while (m_wheelDelta <= -wheelNotch) {
        m_wheelDelta += wheelNotch;
        gestureStarts();
        if (m_row < m_rowCount - 1)
            selectCell(m_col, m_row + 1, Reveal::Scroll);
    }
}

void DrawGrid::keyReleaseEvent(QKeyEvent* event)
{
    m_keyRepeat.release(*event);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void DrawGrid::keyPressEvent(QKeyEvent* event)
{
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    if (mods != Qt::NoModifier && !ctrl) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int colPage = std::max(1, visibleColCount() - 1);
    const int rowPage = std::max(1, visibleRowCount() - 1);
    int col = m_col;
    int row = m_row;
    int dLeft = 0; // page moves shift the view along with the current cell
    int dTop = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = (event->key() == Qt::Key_Left ? -1 : 1) * (ctrl ? colPage : 1);
        col += step;
        dLeft = ctrl ? step : 0;
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        if (ctrl) { // scrolls only
            verticalScrollBar()->setValue(topRow() + step);
            event->accept();
            return;
        }
        row += step;
        break;
    }
    case Qt::Key_Home:
        col = 0;
        row = ctrl ? 0 : row;
        break;
    case Qt::Key_End:
        col = m_colCount - 1;
        row = ctrl ? m_rowCount - 1 : row;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = event->key() == Qt::Key_PageUp;
        if (ctrl) {
            row = up ? topRow() : topRow() + visibleRowCount() - 1;
        } else {
            dTop = up ? -rowPage : rowPage;
            row += dTop;
        }
        break;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // A key held down repeats its press: the press and its repeats are one gesture.
    if (!m_keyRepeat.press(*event))
        gestureStarts();
    col = std::clamp(col, 0, m_colCount - 1);
    row = std::clamp(row, 0, m_rowCount - 1);
    if (col != m_col || row != m_row)
        selectCell(col, row, Reveal::Scroll, dLeft, dTop);
}

} // namespace zarvel::ui
