#pragma once

#include "core/bmp/Color.h"
#include "ui/controls/KeyRepeat.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRgb>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QContextMenuEvent;
class QKeyEvent;
class QPainter;
class QTimer;

namespace zarvel::ui {

// A grid of square cells shown magnified, one cell per pixel of whatever the owner
// draws. It knows nothing about images or tools: the owner decides each cell's colour
// through onDrawCell and is told of every cell the user makes current through
// onSelectCell, and of every mouse press through onMouseDown.
//
// Layout: cells of colWidth x rowHeight pixels from the viewport's top-left corner,
// starting at leftCol()/topRow() (the view scrolls by whole cells). With grid lines on,
// a 1-pixel line follows every column and every row; a point on a line belongs to the
// cell left of it or above it.
class DrawGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit DrawGrid(QWidget* parent = nullptr);
    ~DrawGrid() override;

    int colCount() const { return m_colCount; }
    void setColCount(int count);
    int rowCount() const { return m_rowCount; }
    void setRowCount(int count);

    int defaultColWidth() const { return m_colWidth; }
    void setDefaultColWidth(int width);
    int defaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);

    bool gridLines() const { return m_gridLines; }
    void setGridLines(bool on);

    // Background colour, 0x00BBGGRR.
    core::TColor color() const { return m_color; }
    void setColor(core::TColor color);
    // The colour lines are drawn in: silver, or grey on a silver background.
    core::TColor lineColor() const;
    // The colour a current cell is prepared with (the palette's highlight colour).
    core::TColor highlightColor() const;

    // The current cell.
    int col() const { return m_col; }
    int row() const { return m_row; }
    // Makes a cell current from code: clamped into the grid, scrolled into view, no
    // onSelectCell.
    void setCurrentCell(int col, int row);

    int leftCol() const;
    int topRow() const;
    // Columns and rows shown whole from leftCol()/topRow() on; at least 1.
    int visibleColCount() const;
    int visibleRowCount() const;

    // The cell under a viewport point, or nothing outside the cells or the viewport.
    std::optional<QPoint> cellAt(QPoint viewportPos) const;
    // The rectangle of a cell in viewport coordinates (lines excluded); it may lie
    // partly or wholly outside the viewport.
    QRect cellRect(int col, int row) const;

    // Decides the colours of `count` cells of one row, from column `col` on, on every
    // repaint (a row at a time, so that the owner can read its pixels in runs). Each fill
    // arrives as the prepared colour (the highlight colour for the current cell, the
    // background colour otherwise) and each `changed` flag false; the owner sets the flag
    // of every fill it changes. It sets the `marked` flag (false on arrival) of a cell
    // that is to carry a mark: a small dot in the colour opposite to the fill, in the
    // cell's middle.
    std::function<void(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked)> onDrawCell;
    // The user makes a cell current; returning false refuses and keeps the old one.
    std::function<bool(int col, int row)> onSelectCell;
    // Every press of a mouse button on the grid, before it makes any cell current.
    // x and y are viewport coordinates.
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)>
        onMouseDown;
    // The start of a user's gesture, before any cell it makes current: a press of a mouse
    // button (before onMouseDown; the drag and the auto-scroll steps that follow belong to
    // it until the release), a key press that moves the current cell (its auto-repeats
    // belong to it), one notch of the wheel.
    std::function<void()> onGestureStart;
    // A key pressed while the grid has the focus, before the grid's own keys; returning
    // true takes the key.
    std::function<bool(QKeyEvent* event)> onKey;
    // The end of a drag that began with a left press on a cell: its release (after the
    // release's cell was made current), or the focus or the grid going away.
    std::function<void()> onDragEnd;
    // A right click (or the menu key) asks for the grid's menu at a global position.
    std::function<void(QPoint globalPos)> onContextMenu;
    // Draws over the cells, under the current cell's outline, on every repaint (outlines
    // of a tool, in viewport coordinates; cellRect() places them).
    std::function<void(QPainter& painter)> onPaintOver;

    // Repaints every visible cell before returning.
    void repaintNow();

    // One step of the scrolling that runs every 60 ms while the left button is held
    // after a press on a cell: for each axis on which the pointer is outside the fully
    // visible cells, the current cell steps one cell toward it.
    void autoScrollStep();
    QTimer* autoScrollTimer() const { return m_autoScrollTimer; }

    void setGridCursor(Qt::CursorShape shape);
    // The keyboard modifiers of the latest mouse event (Shift held during a drag).
    Qt::KeyboardModifiers pointerModifiers() const { return m_pointerModifiers; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int pitchX() const { return m_colWidth + (m_gridLines ? 1 : 0); }
    int pitchY() const { return m_rowHeight + (m_gridLines ? 1 : 0); }
    // Cells that fit whole in the viewport, however many the grid has; at least 1.
    int fittingCols() const;
    int fittingRows() const;

    // Whether a new current cell is scrolled into view. The mouse leaves the view where
    // it is: scrolling under a pointer that has not moved would put another cell under
    // it (the auto-scroll steps do the scrolling while the button is held).
    enum class Reveal { Scroll, Stay };
    // Asks the owner, then makes the cell current; the page keys also shift the view by
    // (dLeft, dTop) cells.
    bool selectCell(int col, int row, Reveal reveal, int dLeft = 0, int dTop = 0);
    // Makes a cell current without asking.
    void moveCurrent(int col, int row, Reveal reveal);
    // A press of a mouse button, whether or not the platform took it for the second
    // press of a double click: report it; a left press on a cell starts a drag there
    // unless it is the second press of a double click on that same cell.
    void press(QMouseEvent* event);
    bool isSecondPressOnSameCell(QMouseEvent* event, const std::optional<QPoint>& cell);
    void gestureStarts();
    void selectOtherCellAt(QPoint viewportPos);
    void scrollToCell(int left, int top);
    void ensureVisible(int col, int row);
    void updateScrollBars();
    void stopDragging();
    // Stops a drag and tells the owner, when one was under way.
    void endDrag();
    void layoutChanged();
    // The mark's dot inside a cell whose top-left pixel is (x, y) in the frame.
    QRect markRect(int x, int y) const;
    // What the owner decided for the current cell, for its outline.
    struct CurrentCell {
        core::TColor fill;
        bool changed;
        bool marked;
    };
    // The cell pass: every cell and line touching the viewport (cols x rows cells, taking
    // cellsWidth x cellsHeight pixels) into m_frame; returns the current cell's decision,
    // nothing when the frame could not be allocated.
    std::optional<CurrentCell> paintCells(int cols, int rows, int cellsWidth, int cellsHeight);
    // The current cell's outline, its fill and mark, and the focus rectangle.
    void paintCurrentCell(QPainter& painter, const CurrentCell& current);

    int m_colCount = 4;
    int m_rowCount = 4;
    int m_colWidth = 5;
    int m_rowHeight = 5;
    bool m_gridLines = false;
    core::TColor m_color = core::clWhite;
    int m_col = 0;
    int m_row = 0;

    bool m_dragging = false;   // left button held after a press on a cell
    bool m_selecting = false;  // inside onSelectCell
    QPoint m_pointer;          // last pointer position of the drag, viewport coordinates
    Qt::KeyboardModifiers m_pointerModifiers;
    // The last left press on a cell, to tell the second press of a double click: the cell,
    // the event's time, and whether it was itself such a second press.
    std::optional<QPoint> m_lastPressCell;
    quint64 m_lastPressTime = 0;
    bool m_lastPressWasSecond = false;
    int m_wheelDelta = 0;      // wheel rotation not yet turned into whole notches
    KeyRepeat m_keyRepeat;     // of the keys that move the current cell
    QTimer* m_autoScrollTimer = nullptr;
    // Reused between repaints: the cells and lines as painted, one cell row's colours,
    // and that row widened to pixels.
    QImage m_frame;
    std::vector<QRgb> m_rowColors;
    std::vector<core::TColor> m_rowFills;
    std::unique_ptr<bool[]> m_rowChanged; // the changed flags, then the marked flags
    std::size_t m_rowChangedSize = 0;
    std::vector<QRgb> m_scanline;
};

} // namespace zarvel::ui
