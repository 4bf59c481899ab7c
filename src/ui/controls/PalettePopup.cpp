/*
 * Lays out two colour lists as one grid of swatches and turns a mouse or key choice into a call of
 * onPick. A single index runs through both lists, and entryRect() maps it to a place that
 * painting, hit testing and tooltips share. setEntries() computes the size from both lists and
 * resets the focus, so it has to run before popup(), which uses that size to stay on the screen.
 * Pointer and arrow keys move the same m_focus, while m_current changes only in setEntries().
 */
#include "ui/controls/PalettePopup.h"

#include "ui/controls/ColorConvert.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace zarvel::ui {

namespace {

constexpr int kCell = 14;   // an entry's swatch
constexpr int kPitch = 16;  // swatch plus gap
constexpr int kMargin = 4;
constexpr int kRecentColumns = 8;
constexpr int kRecentGap = 10; // between the table and the recent colours

} // namespace

PalettePopup::PalettePopup(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

int PalettePopup::columns() const
{
    // A 16-colour table in two rows of eight, a larger one sixteen to the row.
    const int count = static_cast<int>(m_entries.size());
    // Five entries give 5 columns, 16 give 8 and 256 give 16. The lower bound of 1 keeps an empty
    // table from causing a division by zero in setEntries().
    return std::max(1, count <= 16 ? std::min(count, 8) : 16);
}

void PalettePopup::setEntries(const std::vector<core::TColor>& entries, int current)
{
    m_entries = entries;
    const int total = count();
    // The bound is the joint count, so a recent colour can be the current entry too.
    m_current = current >= 0 && current < total ? current : -1;
    // Without a current entry the focus starts at the first one, which gives the arrow keys a
    // place to move from; -1 means there is nothing to focus.
    m_focus = m_current >= 0 ? m_current : (total > 0 ? 0 : -1);
    const int tableCount = static_cast<int>(m_entries.size());
    const int rows = std::max((tableCount + columns() - 1) / columns(),
                              (static_cast<int>(m_recent.size()) + kRecentColumns - 1) / kRecentColumns);
    const int gap = kPitch - kCell;
    // The last column has no gap after it, hence the subtraction. With 16 table entries the width
    // is 8 + 8 * 16 - 2 = 134; with recent colours too, recentLeft() is 140 and the width 140 +
    // 128 - 2 + 4 = 270.
    const int width = m_recent.empty() ? 2 * kMargin + columns() * kPitch - gap
                                       : recentLeft() + kRecentColumns * kPitch - gap + kMargin;
    setFixedSize(width, 2 * kMargin + std::max(rows, 1) * kPitch - gap);
    update();
}

int PalettePopup::recentLeft() const
{
    return m_entries.empty() ? kMargin : kMargin + columns() * kPitch - (kPitch - kCell) + kRecentGap;
}

// The index must lie in 0 to count() - 1; callers check this, as nothing here does.
core::TColor PalettePopup::colourOf(int index) const
{
    const int table = static_cast<int>(m_entries.size());
    return index < table ? m_entries[std::size_t(index)] : m_recent[std::size_t(index - table)];
}

QRect PalettePopup::entryRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const int table = static_cast<int>(m_entries.size());
    if (index >= table) {
        // With 16 table entries, index 25 is recent colour 9: column 1, row 1, at (156, 20).
        const int i = index - table;
        return QRect(recentLeft() + (i % kRecentColumns) * kPitch, kMargin + (i / kRecentColumns) * kPitch, kCell, kCell);
    }
    return QRect(kMargin + (index % columns()) * kPitch, kMargin + (index / columns()) * kPitch, kCell, kCell);
}

// The gaps between swatches belong to no entry and give -1.
int PalettePopup::entryAt(QPoint pos) const
{
    for (int i = 0; i < count(); ++i) {
        if (entryRect(i).contains(pos))
            return i;
    }
    return -1;
}

void PalettePopup::popup(QPoint globalPos)
{
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. The inner max keeps the upper
        // bound from falling below the lower one when the popup is wider than the screen, as
        // std::clamp requires.
        globalPos.setX(std::clamp(globalPos.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        globalPos.setY(std::clamp(globalPos.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(globalPos);
    show();
    setFocus(Qt::PopupFocusReason);
}

void PalettePopup::pick(int index)
{
    if (index < 0 || index >= count())
        return;
    // The colour is copied and the popup closed before the handler runs, so the handler may refill
    // the lists.
    const core::TColor entry = colourOf(index);
    close();
    if (onPick)
        onPick(entry);
}

void PalettePopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_recent.empty() && !m_entries.empty()) { // a line between the table and the recent colours
        const int x = recentLeft() - kRecentGap / 2;
        painter.drawLine(x, kMargin, x, height() - kMargin - 1);
    }
    for (int i = 0; i < count(); ++i) {
        const QRect cell = entryRect(i);
        painter.fillRect(cell, toQColor(colourOf(i)));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    // The entry the pen stores now, and the one the keys or the pointer are on.
    // A 2-pixel frame over the gap around the swatch and its edge pixel.
    const auto frame = [&](int index, const QColor& color) {
        if (index < 0)
            return;
        QPen pen(color, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(entryRect(index)).adjusted(-0.5, -0.5, 0.5, 0.5));
    };
    frame(m_current, palette().color(QPalette::WindowText));
    // When both are the same entry, the current entry's frame colour stays visible.
    if (m_focus != m_current)
        frame(m_focus, palette().color(QPalette::Highlight));
}

void PalettePopup::mouseMoveEvent(QMouseEvent* event)
{
    const int index = entryAt(event->position().toPoint());
    // Leaving the swatches keeps the last focus, so Enter still picks that entry.
    if (index >= 0 && index != m_focus) {
        m_focus = index;
        update();
    }
}

void PalettePopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    // A release in a gap passes -1, which pick() ignores, and the popup stays open.
    pick(entryAt(event->position().toPoint()));
}

void PalettePopup::keyPressEvent(QKeyEvent* event)
{
    const int total = count();
    const bool inRecent = m_focus >= static_cast<int>(m_entries.size());
    // Steps run over the joint index. With 16 table entries, Down from 10 reaches 18, the third
    // recent colour, and Up from there returns to 10.
    const int rowStep = inRecent ? kRecentColumns : columns();
    int focus = m_focus;
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: pick(m_focus); return;
    case Qt::Key_Left: focus -= 1; break;
    case Qt::Key_Right: focus += 1; break;
    case Qt::Key_Up: focus -= rowStep; break;
    case Qt::Key_Down: focus += rowStep; break;
    case Qt::Key_Home: focus = 0; break;
    case Qt::Key_End: focus = total - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // A step past either end is dropped, without wrapping or stopping at the nearest entry.
    if (focus >= 0 && focus < total && focus != m_focus) {
        m_focus = focus;
        update();
    }
}

bool PalettePopup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = entryAt(help->pos());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const core::TColor c = colourOf(index);
        const QString hex = QString::asprintf("%02X%02X%02X", core::redOf(c), core::greenOf(c), core::blueOf(c));
        const int table = static_cast<int>(m_entries.size());
        // Table entries are numbered from 0 and recent colours from 1: index 18 after a 16-entry
        // table reads as recent colour 3.
        const QString text = index < table ? QStringLiteral("Entry %1: #%2").arg(index).arg(hex)
                                           : QStringLiteral("Recent colour %1: #%2").arg(index - table + 1).arg(hex);
        QToolTip::showText(help->globalPos(), text, this, entryRect(index));
        return true;
    }
    return QWidget::event(event);
}

} // namespace zarvel::ui
