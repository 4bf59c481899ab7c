/*
 * Shows a scrolling grid of equal cells with one current cell, and leaves contents and rules to
 * handlers. Mouse presses, drags and auto-scroll ticks go through selectCell, which asks
 * onSelectCell and then has moveCurrent store the cell, scroll if asked and queue a repaint.
 * paintEvent has paintCells build the visible part in m_frame, with colours from onDrawCell, then
 * draws onPaintOver's layer and the current cell above it. The scroll bars count in cells and hold
 * the scroll position themselves. Losing the focus or being hidden ends a drag, so onDragEnd
 * follows even without a mouse release.
 */
#include "ui/controls/DrawGrid.h"

#include "ui/controls/ColorConvert.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace zarvel::ui {

constexpr int autoScrollIntervalMs = 60;

DrawGrid::DrawGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_autoScrollTimer(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of the viewport is painted by paintEvent.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    m_autoScrollTimer->setInterval(autoScrollIntervalMs);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &DrawGrid::autoScrollStep);
    updateScrollBars();
}

DrawGrid::~DrawGrid() = default;

// ---- properties -------------------------------------------------------------------

void DrawGrid::setColCount(int count)
{
    // At least one column is kept, so there is always a valid current cell. Pulling m_col back
    // does not ask onSelectCell.
    m_colCount = std::max(1, count);
    if (m_col >= m_colCount)
        m_col = m_colCount - 1;
    layoutChanged();
}

void DrawGrid::setRowCount(int count)
{
    m_rowCount = std::max(1, count);
    if (m_row >= m_rowCount)
        m_row = m_rowCount - 1;
    layoutChanged();
}

void DrawGrid::setDefaultColWidth(int width)
{
    // A width of at least 1 keeps the pitch, which serves as a divisor, above zero.
    m_colWidth = std::max(1, width);
    layoutChanged();
}

void DrawGrid::setDefaultRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    layoutChanged();
}

void DrawGrid::setGridLines(bool on)
{
    m_gridLines = on;
    layoutChanged();
}

void DrawGrid::setColor(core::TColor color)
{
    m_color = color;
    viewport()->update();
}

core::TColor DrawGrid::lineColor() const
{
    return m_color == core::clSilver ? core::clGray : core::clSilver;
}

core::TColor DrawGrid::highlightColor() const
{
    return fromQColor(palette().color(QPalette::Active, QPalette::Highlight));
}

void DrawGrid::setCurrentCell(int col, int row)
{
    // Unlike selectCell, this clamps the cell and does not consult onSelectCell.
    moveCurrent(std::clamp(col, 0, m_colCount - 1), std::clamp(row, 0, m_rowCount - 1),
                Reveal::Scroll);
}

int DrawGrid::leftCol() const { return horizontalScrollBar()->value(); }
int DrawGrid::topRow() const { return verticalScrollBar()->value(); }

int DrawGrid::fittingCols() const
{
    // Column i (from the left one) is whole when i * pitch + width <= viewport width.
    return std::max(1, (viewport()->width() + (m_gridLines ? 1 : 0)) / pitchX());
}

int DrawGrid::fittingRows() const
{
    // The last row needs no line below it: ten rows of 9 pixels take 99 with the lines between
    // them, and (99 + 1) / 10 still gives 10. The minimum of 1 covers a viewport smaller than a
    // cell.
    return std::max(1, (viewport()->height() + (m_gridLines ? 1 : 0)) / pitchY());
}

int DrawGrid::visibleColCount() const
{
    return std::max(1, std::min(fittingCols(), m_colCount - leftCol()));
}

int DrawGrid::visibleRowCount() const
{
    return std::max(1, std::min(fittingRows(), m_rowCount - topRow()));
}

std::optional<QPoint> DrawGrid::cellAt(QPoint p) const
{
    // Checked first because division truncates towards zero: x = -3 would count as the first
    // column. Past this test, with leftCol 5 and a pitch of 10, x = 37 gives column 8; a pixel on
    // a grid line belongs to the cell before it.
    if (!viewport()->rect().contains(p))
        return std::nullopt;
    const int col = leftCol() + p.x() / pitchX();
    const int row = topRow() + p.y() / pitchY();
    if (col >= m_colCount || row >= m_rowCount)
        return std::nullopt;
    return QPoint(col, row);
}

QRect DrawGrid::cellRect(int col, int row) const
{
    return QRect((col - leftCol()) * pitchX(), (row - topRow()) * pitchY(), m_colWidth,
                 m_rowHeight);
}

void DrawGrid::repaintNow() { viewport()->repaint(); }

void DrawGrid::setGridCursor(Qt::CursorShape shape) { viewport()->setCursor(shape); }

// ---- current cell and scrolling ----------------------------------------------------

bool DrawGrid::selectCell(int col, int row, Reveal reveal, int dLeft, int dTop)
{
    // A handler that causes another selection, through a nested event say, must not start one
    // inside its own call.
    if (m_selecting)
        return false;
    if (onSelectCell) {
        m_selecting = true;
        // Asked before anything moves, so a refusal leaves the current cell and the scroll
        // position as they were.
        const bool accepted = onSelectCell(col, row);
        m_selecting = false;
        if (!accepted)
            return false;
    }
    if (dLeft != 0 || dTop != 0)
        scrollToCell(leftCol() + dLeft, topRow() + dTop);
    moveCurrent(col, row, reveal);
    return true;
}

void DrawGrid::moveCurrent(int col, int row, Reveal reveal)
{
    m_col = col;
    m_row = row;
    if (reveal == Reveal::Scroll)
        ensureVisible(col, row);
    viewport()->update();
}

void DrawGrid::scrollToCell(int left, int top)
{
    // setValue clamps to the range set by updateScrollBars; a real change reaches
    // scrollContentsBy, which queues the repaint.
    horizontalScrollBar()->setValue(left);
    verticalScrollBar()->setValue(top);
}

void DrawGrid::ensureVisible(int col, int row)
{
    // Scrolls by the least that shows the whole cell: with left 0 and ten fitting columns, column
    // 12 gives left 3, showing 3 to 12. A cell already whole in view leaves the position alone.
    int left = leftCol();
    const int cols = fittingCols();
    if (col < left)
        left = col;
    else if (col >= left + cols)
        left = col - cols + 1;
    int top = topRow();
    const int rows = fittingRows();
    if (row < top)
        top = row;
    else if (row >= top + rows)
        top = row - rows + 1;
    scrollToCell(left, top);
}

void DrawGrid::updateScrollBars()
{
    // The range ends where the last cells fill the view: 64 columns with 20 fitting give 0 to 44.
    // When the range shrinks, Qt pulls the value back into it.
    const int cols = fittingCols();
    const int rows = fittingRows();
    horizontalScrollBar()->setRange(0, std::max(0, m_colCount - cols));
    horizontalScrollBar()->setPageStep(cols);
    verticalScrollBar()->setRange(0, std::max(0, m_rowCount - rows));
    verticalScrollBar()->setPageStep(rows);
}

void DrawGrid::layoutChanged()
{
    updateScrollBars();
    viewport()->update();
}

void DrawGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void DrawGrid::scrollContentsBy(int, int) { viewport()->update(); }

// ---- painting ------------------------------------------------------------------------

QRect DrawGrid::markRect(int x, int y) const
{
    // A third of the cell, at least one pixel, in its middle.
    const int w = std::max(1, (m_colWidth + 1) / 3);
    const int h = std::max(1, (m_rowHeight + 1) / 3);
    return QRect(x + (m_colWidth - w) / 2, y + (m_rowHeight - h) / 2, w, h);
}

void DrawGrid::paintEvent(QPaintEvent*)
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int px = pitchX();
    const int py = pitchY();
    // Cells touching the viewport, the partly visible ones included, and the pixels
    // they (and the lines after them) take.
    const int cols = std::clamp((width + px - 1) / px, 0, m_colCount - leftCol());
    // Rounded up to count a partly visible row: height 95 at a pitch of 10 gives 104 / 10 = 10.
    // The scroll range ends at m_rowCount - 1 at most, so the upper limit is not below the lower
    // one, as std::clamp requires.
    const int rows = std::clamp((height + py - 1) / py, 0, m_rowCount - topRow());
    const int cellsWidth = std::min(cols * px, width);
    const int cellsHeight = std::min(rows * py, height);

    QPainter painter(viewport());
    // The area right of the last column and below the last row.
    if (cellsWidth < width)
        painter.fillRect(cellsWidth, 0, width - cellsWidth, height, toQColor(m_color));
    if (cellsHeight < height)
        painter.fillRect(0, cellsHeight, cellsWidth, height - cellsHeight, toQColor(m_color));
    if (cellsWidth <= 0 || cellsHeight <= 0)
        return;
    // No value means the frame could not be allocated; then neither the overlay nor the current
    // cell is drawn.
    const std::optional<CurrentCell> current = paintCells(cols, rows, cellsWidth, cellsHeight);
    if (!current)
        return;
    painter.drawImage(0, 0, m_frame);
    if (onPaintOver)
        onPaintOver(painter);
    // Drawn last because its outline reaches a pixel into the neighbours and must cover the
    // overlay.
    const int currentX = m_col - leftCol();
    const int currentY = m_row - topRow();
    if (currentX >= 0 && currentX < cols && currentY >= 0 && currentY < rows)
        paintCurrentCell(painter, *current);
}

std::optional<DrawGrid::CurrentCell> DrawGrid::paintCells(int cols, int rows, int cellsWidth, int cellsHeight)
{
    // All cells and lines are drawn into one frame, which is then put on screen at once.
    // Each cell row is decided into a row of colours, widened into one scanline of cell
    // colours and line pixels, and copied down over the cell's height; a scanline of line
    // colour follows.
    const core::TColor highlight = highlightColor();
    CurrentCell current{highlight, false, false};
    if ((m_frame.width() != cellsWidth || m_frame.height() != cellsHeight)
        && !allocateImage(m_frame, cellsWidth, cellsHeight, QImage::Format_RGB32))
        return std::nullopt;
    m_rowColors.resize(std::size_t(cols));
    m_rowFills.resize(std::size_t(cols));
    // One array holds two rows of flags, changed in the first cols places and marked in the next;
    // it only grows. A vector<bool> would not do, as the handler is given plain bool pointers.
    if (m_rowChangedSize < std::size_t(cols)) {
        m_rowChanged = std::make_unique<bool[]>(2 * std::size_t(cols));
        m_rowChangedSize = std::size_t(cols);
    }
    const int px = pitchX();
    const int py = pitchY();
    const int left = leftCol();
    const int top = topRow();
    m_scanline.resize(std::size_t(cols) * std::size_t(px));
    uchar* const bits = m_frame.bits();
    const qsizetype stride = m_frame.bytesPerLine();
    // With the last column cut off, the scanline is longer than the frame: ten columns at a pitch
    // of 10 make 100 pixels, of which a 95-pixel frame takes 95.
    const std::size_t lineBytes = std::size_t(cellsWidth) * sizeof(QRgb);
    const QRgb lineRgb = toQRgb(lineColor());
    const int cellWidth = m_colWidth;
    const bool lines = m_gridLines;
    const core::TColor background = m_color;
    const int currentX = m_col - left;
    const int currentY = m_row - top;
    const bool decide = static_cast<bool>(onDrawCell);
    for (int y = 0; y < rows; ++y) {
        QRgb* const colors = m_rowColors.data();
        core::TColor* const fills = m_rowFills.data();
        bool* const changed = m_rowChanged.get();
        bool* const marked = changed + cols;
        std::fill_n(fills, cols, background);
        std::fill_n(changed, 2 * cols, false);
        const bool currentRow = y == currentY && currentX >= 0 && currentX < cols;
        if (currentRow)
            fills[currentX] = highlight;
        // One call decides a whole row. It gets the grid's row and left column, while the arrays
        // start at index 0 for that left column; entries it leaves alone keep the background, or
        // the highlight set above, and false flags.
        if (decide)
            onDrawCell(top + y, left, cols, fills, changed, marked);
        // Read back after the handler, so paintCurrentCell draws what it decided.
        if (currentRow)
            current = {fills[currentX], changed[currentX], marked[currentX]};
        for (int x = 0; x < cols; ++x)
            colors[x] = toQRgb(fills[x]);
        QRgb* out = m_scanline.data();
        if (lines) {
            for (int x = 0; x < cols; ++x) {
                out = std::fill_n(out, cellWidth, colors[x]);
                *out++ = lineRgb;
            }
        } else if (cellWidth == 2) { // the smallest zoom has the most cells
            for (int x = 0; x < cols; ++x, out += 2)
                out[0] = out[1] = colors[x];
        } else {
            for (int x = 0; x < cols; ++x)
                out = std::fill_n(out, cellWidth, colors[x]);
        }
        const int top0 = y * py;
        const int cellBottom = std::min(top0 + m_rowHeight, cellsHeight);
        for (int line = top0; line < cellBottom; ++line)
            std::memcpy(bits + line * stride, m_scanline.data(), lineBytes);
        // A cell that reaches the frame's lower edge has no room for its line.
        if (lines && cellBottom < cellsHeight)
            std::fill_n(reinterpret_cast<QRgb*>(bits + cellBottom * stride), cellsWidth, lineRgb);
        // Marks go into the same frame, clipped to it.
        for (int x = 0; x < cols; ++x) {
            if (!marked[x])
                continue;
            const QRect dot = markRect(x * px, top0) & QRect(0, 0, cellsWidth, cellsHeight);
            const QRgb dotRgb = toQRgb(fills[x] ^ 0xFFFFFF);
            for (int line = dot.top(); line <= dot.bottom(); ++line)
                std::fill_n(reinterpret_cast<QRgb*>(bits + line * stride) + dot.left(), dot.width(), dotRgb);
        }
    }
    return current;
}

void DrawGrid::paintCurrentCell(QPainter& painter, const CurrentCell& current)
{
    // The current cell: a 3-pixel outline centred on the cell's border (one pixel
    // outside, its edge pixel, one pixel inside), the inside in the fill colour.
    const QRect cell = cellRect(m_col, m_row);
    const core::TColor outline = current.changed ? (current.fill | core::clRed) : core::clBlack;
    // For a 10-pixel cell this fills 12 x 12 and the inside then takes 6 x 6, which leaves the rim
    // of 3.
    painter.fillRect(cell.adjusted(-1, -1, 1, 1), toQColor(outline));
    const QRect inside = cell.adjusted(2, 2, -2, -2);
    // Cells of up to 4 pixels have no inside and show as a solid block of outline colour.
    if (inside.isValid())
        painter.fillRect(inside, toQColor(current.fill));
    // The fills above covered the mark in the frame, so it is drawn again.
    if (current.marked)
        painter.fillRect(markRect(cell.left(), cell.top()), toQColor(current.fill ^ 0xFFFFFF));

    if (hasFocus()) {
        // Dotted focus rectangle on the cell's edge, inverting what lies beneath.
        QPen pen(Qt::white);
        pen.setCosmetic(true);
        pen.setDashPattern({1.0, 1.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // This mode flips the pixels beneath and stays set on the painter, so ordinary drawing has
        // to come before it.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void DrawGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void DrawGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // A window taking the focus (a message box, say) also takes the pointer and the keys:
    // the drag ends here, as its release will not arrive, and so does a held key.
    endDrag();
    m_keyRepeat.clear();
    viewport()->update();
}

void DrawGrid::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    endDrag();
}

void DrawGrid::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (onContextMenu)
        onContextMenu(event->globalPos());
}

// ---- mouse ---------------------------------------------------------------------------

void DrawGrid::mousePressEvent(QMouseEvent* event) { press(event); }

// The platform counts a press near the last one as the second press of a double click;
// at small cell sizes that press is often on a neighbouring cell, where it paints like
// any other press.
void DrawGrid::mouseDoubleClickEvent(QMouseEvent* event) { press(event); }

void DrawGrid::press(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    m_pointerModifiers = event->modifiers();
    const std::optional<QPoint> cell = cellAt(pos);
    // Worked out before the handlers run, and for every press, because it also records this press
    // for the next comparison.
    const bool second = isSecondPressOnSameCell(event, cell);
    gestureStarts();
    if (onMouseDown)
        onMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    // The second press of a double click selects nothing and starts no drag.
    if (event->button() != Qt::LeftButton || !cell || second)
        return;
    // Set before selectCell: if its handler makes the grid lose the focus, endDrag finds the drag
    // and closes it.
    m_dragging = true;
    m_pointer = pos;
    m_autoScrollTimer->start();
    selectCell(cell->x(), cell->y(), Reveal::Stay);
}

bool DrawGrid::isSecondPressOnSameCell(QMouseEvent* event, const std::optional<QPoint>& cell)
{
    // A third quick press counts as a first again. With an interval of 400 ms, presses on one cell
    // at 1000, 1200 and 1300 are first, second, first. The test time >= m_lastPressTime guards the
    // unsigned subtraction, which would otherwise wrap to a huge value.
    const quint64 time = event->timestamp();
    const bool second = event->button() == Qt::LeftButton && cell && !m_lastPressWasSecond
                        && m_lastPressCell == cell && time >= m_lastPressTime
                        && time - m_lastPressTime < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Only left presses on cells pair up; any other press breaks a pair.
    m_lastPressCell = event->button() == Qt::LeftButton ? cell : std::nullopt;
    m_lastPressTime = time;
    m_lastPressWasSecond = second;
    return second;
}

void DrawGrid::gestureStarts()
{
    if (onGestureStart)
        onGestureStart();
}

void DrawGrid::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    m_pointerModifiers = event->modifiers();
    if (!m_dragging)
        return;
    m_pointer = event->position().toPoint();
    selectOtherCellAt(m_pointer);
}

void DrawGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_pointerModifiers = event->modifiers();
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // Stopped before the last cell is selected, so a loss of focus in the handler finds no drag
    // and onDragEnd is not called twice.
    stopDragging();
    selectOtherCellAt(event->position().toPoint());
    if (onDragEnd)
        onDragEnd();
}

void DrawGrid::selectOtherCellAt(QPoint pos)
{
    const std::optional<QPoint> cell = cellAt(pos);
    if (cell && *cell != QPoint(m_col, m_row))
        selectCell(cell->x(), cell->y(), Reveal::Stay);
}

void DrawGrid::stopDragging()
{
    m_dragging = false;
    m_autoScrollTimer->stop();
}

void DrawGrid::endDrag()
{
    const bool dragging = m_dragging;
    stopDragging();
    if (dragging && onDragEnd)
        onDragEnd();
}

void DrawGrid::autoScrollStep()
{
    if (!m_dragging)
        return;
    // Steps start from the current cell, not the pointer, so the selection walks one cell a tick
    // to the edge and then scrolls. Both axes can step together.
    int col = m_col;
    int row = m_row;
    if (m_pointer.x() < 0)
        col = std::max(0, col - 1);
    else if (m_pointer.x() >= visibleColCount() * pitchX())
        col = std::min(m_colCount - 1, col + 1);
    if (m_pointer.y() < 0)
        row = std::max(0, row - 1);
    else if (m_pointer.y() >= visibleRowCount() * pitchY())
        row = std::min(m_rowCount - 1, row + 1);
    // At the grid's border nothing changes and no handler runs. If onSelectCell refuses, the cell
    // stays and the next tick asks again.
    if (col != m_col || row != m_row)
        selectCell(col, row, Reveal::Scroll);
}

} // namespace zarvel::ui
