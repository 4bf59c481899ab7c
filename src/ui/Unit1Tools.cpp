// TForm1: the grid's tools beyond the legacy buttons: fill, line, rectangle, selection and
// mirror, through keys while the grid has the focus and the grid's right-click menu.
#include "ui/Unit1.h"

#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>

namespace zarvel::ui {

namespace {

constexpr int kMarchMs = 120; // one step of the selection's marching outline

} // namespace

// Needs DrawGrid1 and the three legacy buttons to exist already: the callbacks are set on the
// grid, and the menu entries keep the buttons' pointers.
void TForm1::createTools()
{
    // The answer leaves the handled call through taken, which stays false until DrawGrid1Key has
    // returned.
    DrawGrid1->onKey = [this](QKeyEvent* event) {
        bool taken = false;
        handle([&] { taken = DrawGrid1Key(event); });
        return taken;
    };
    DrawGrid1->onDragEnd = [this] { handle([this] { DrawGrid1DragEnd(); }); };
    DrawGrid1->onContextMenu = [this](QPoint globalPos) { showToolsMenu(globalPos); };
    DrawGrid1->onPaintOver = [this](QPainter& painter) { paintSelectionOutline(painter); };

    m_marchTimer = new QTimer(this);
    m_marchTimer->setInterval(kMarchMs);
    connect(m_marchTimer, &QTimer::timeout, this, [this] {
        if (!m_selection.isActive())
            return;
        // The dash pattern is 4 on and 4 off, so it repeats after 8 pixels and the wrap does not
        // show. At 120 ms a step, one round takes 960 ms.
        m_marchOffset = (m_marchOffset + 1) % 8;
        DrawGrid1->viewport()->update();
    });

    ToolsMenu = new QMenu(this);
    ToolsMenu->setToolTipsVisible(true);
    // The keys after the tab are only text in the menu's shortcut column. No shortcut is set on
    // the action; DrawGrid1Key does the work, so a changed key has to be changed in both places.
    const auto add = [this](const QString& text, const QString& keys, const QString& tip, auto action) {
        QAction* item = ToolsMenu->addAction(text + QLatin1Char('\t') + keys);
        item->setToolTip(tip);
        connect(item, &QAction::triggered, this, [this, action] { handle(action); });
        return item;
    };
    const auto tool = [this, &add](GridTool t, const QString& text, const QString& keys, const QString& tip) {
        QAction* item = add(text, keys, tip, [this, t] { chooseTool(t); });
        item->setCheckable(true);
        // An int here and a button pointer in the legacy entries: showToolsMenu tells the two
        // kinds apart by the type of this data.
        item->setData(static_cast<int>(t));
    };
    tool(GridTool::Fill, QStringLiteral("Fill"), QStringLiteral("G"),
         QStringLiteral("Click: the area of exactly that colour takes the drawing colour (white too)"));
    tool(GridTool::Line, QStringLiteral("Line"), QStringLiteral("L"),
         QStringLiteral("Press, drag, release: a straight line in the pen width; Shift snaps to 0, 45, 90 degrees"));
    tool(GridTool::Rectangle, QStringLiteral("Rectangle"), QStringLiteral("U"),
         QStringLiteral("Press, drag, release: a rectangle's outline in the pen width"));
    tool(GridTool::FilledRectangle, QStringLiteral("Filled rectangle"), QStringLiteral("Shift+U"),
         QStringLiteral("Press, drag, release: a filled rectangle"));
    tool(GridTool::Select, QStringLiteral("Select"), QStringLiteral("M"),
         QStringLiteral("Drag a rectangle; drag inside it or use the arrows to move its pixels;\n"
                        "Enter or a click outside commits, Escape cancels"));
    ToolsMenu->addSeparator();
    const auto legacy = [&add](SpeedButton* button, const QString& text, const QString& keys, const QString& tip) {
        QAction* item = add(text, keys, tip, [button] { button->click(); });
        item->setCheckable(true);
        item->setData(QVariant::fromValue(static_cast<void*>(button)));
    };
    legacy(sbDraw, QStringLiteral("Draw"), QStringLiteral("B"), QStringLiteral("The draw button: paints with the pen"));
    legacy(sbDel, QStringLiteral("Erase"), QStringLiteral("E"), QStringLiteral("The erase button: paints white"));
    legacy(sbSelect, QStringLiteral("Pipette"), QStringLiteral("I"),
           QStringLiteral("The pipette button: picks the drawing colour"));
    ToolsMenu->addSeparator();
    add(QStringLiteral("Mirror horizontally"), QStringLiteral("Shift+H"),
        QStringLiteral("The selection, or the whole item when nothing is selected"), [this] { mirrorItem(true); });
    add(QStringLiteral("Mirror vertically"), QStringLiteral("Shift+V"),
        QStringLiteral("The selection, or the whole item when nothing is selected"), [this] { mirrorItem(false); });
    ToolsMenu->addSeparator();
    add(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"),
        QStringLiteral("The selection, or the whole item, to the clipboard (white transparent)"),
        [this] { copySelection(); });
    add(QStringLiteral("Cut"), QStringLiteral("Ctrl+X"), QStringLiteral("The selection to the clipboard, leaving white"),
        [this] { cutSelection(); });
    add(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"),
        QStringLiteral("An image from the clipboard floats in a selection until Enter or a click outside"),
        [this] { pasteClipboard(); });
    add(QStringLiteral("Delete"), QStringLiteral("Del"), QStringLiteral("The selection becomes white"),
        [this] { deleteSelection(); });
    DrawGrid1->setToolTip(QStringLiteral(
        "Keys: G fill, L line, U rectangle (Shift+U filled), M select, B draw, E erase, I pipette,\n"
        "Shift+H / Shift+V mirror, Ctrl+C / Ctrl+X / Ctrl+V clipboard. Right-click: the tools."));
}

// The check marks are set anew at each opening, because Qt flips a checkable action's mark itself
// when it is triggered, whatever tool is then in use.
void TForm1::showToolsMenu(const QPoint& globalPos)
{
    for (QAction* item : ToolsMenu->actions()) {
        if (!item->isCheckable())
            continue;
        // An entry holding an int yields a null pointer here and goes to the tool branch. A legacy
        // button can still be down while a grid tool is chosen, so its entry also asks for
        // GridTool::Legacy.
        if (auto* button = static_cast<SpeedButton*>(item->data().value<void*>()))
            item->setChecked(m_tool == GridTool::Legacy && button->isDown());
        else
            item->setChecked(item->data().toInt() == static_cast<int>(m_tool));
    }
    ToolsMenu->popup(globalPos);
}

void TForm1::chooseTool(GridTool tool)
{
    // Choosing the current tool again changes nothing, so a second M keeps the selection and
    // whatever floats in it.
    if (tool == m_tool)
        return;
    // Floating pixels are written into the item first; resetting the selection before that would
    // lose them.
    settleSelection();
    m_selection.reset();
    m_preview.clear();
    // Drops a drag under way: DrawGrid1DragEnd then returns at once, and the release does not draw
    // with the new tool.
    m_toolPressed = false;
    m_tool = tool;
    if (tool == GridTool::Select)
        m_marchTimer->start();
    else
        m_marchTimer->stop();
    if (tool != GridTool::Legacy)
        DrawGrid1->setGridCursor(tool == GridTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    DrawGrid1->viewport()->update();
}

// True means that the key is used up here, false leaves it to the grid. Some keys depend on the
// state: Delete, Enter, Escape and the arrows are taken only when there is a selection or floating
// pixels for them to act on.
bool TForm1::DrawGrid1Key(QKeyEvent* event)
{
    // Qt adds KeypadModifier to keys of the number pad; without removing it, the pad's Enter and
    // arrows would count as neither plain nor shifted.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool selecting = m_tool == GridTool::Select && m_selection.isActive();
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_C: copySelection(); return true;
        case Qt::Key_X: cutSelection(); return true;
        case Qt::Key_V: pasteClipboard(); return true;
        default: return false;
        }
    }
    // Other modifiers are passed on, among them Alt with the arrows, which moves the whole item
    // instead of the selection.
    if (!plain && !shift)
        return false;
    switch (event->key()) {
    case Qt::Key_G: chooseTool(GridTool::Fill); return plain;
    case Qt::Key_L: chooseTool(GridTool::Line); return plain;
    case Qt::Key_U: chooseTool(shift ? GridTool::FilledRectangle : GridTool::Rectangle); return true;
    case Qt::Key_M: chooseTool(GridTool::Select); return plain;
    case Qt::Key_B: sbDraw->click(); return plain;
    case Qt::Key_E: sbDel->click(); return plain;
    case Qt::Key_I: sbSelect->click(); return plain;
    case Qt::Key_H:
    case Qt::Key_V:
        if (!shift)
            return false;
        // A held key is still taken, but it mirrors once: each repeat would flip the pixels back
        // again.
        if (!event->isAutoRepeat())
            mirrorItem(event->key() == Qt::Key_H);
        return true;
    case Qt::Key_Delete:
        if (!selecting)
            return false;
        deleteSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_selection.isFloating())
            return false;
        commitSelection();
        return true;
    case Qt::Key_Escape:
        // Escape works in stages: floating pixels are given up first, a selection with nothing
        // floating is dropped, and with neither the key is passed on.
        if (m_selection.isFloating())
            cancelSelection();
        else if (selecting)
            m_selection.reset();
        else
            return false;
        DrawGrid1->repaintNow();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows move the selection's pixels while there is one; otherwise the cell.
        if (!selecting || !itemLoaded())
            return false;
        const int step = shift ? 10 : 1;
        // Shift+Left gives dx -10 and dy 0, a plain Down dx 0 and dy 1. No undo step is recorded
        // for these moves; commitSelection records one for the final place.
        const int dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
        const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
        m_selection.moveBy(dx, dy, ImageItem->picture());
        DrawGrid1->repaintNow();
        return true;
    }
    default:
        return false;
    }
}

// Both the preview during a drag and the final painting take their shape from here, so what is
// stored covers the cells that were shown. Any tool but Line gets a rectangle, so callers check
// the tool first.
core::Shape TForm1::dragShape() const
{
    if (m_tool == GridTool::Line)
        return core::lineShape(m_dragStart, m_dragEnd, PenWidth);
    return core::rectangleShape(m_dragStart, m_dragEnd, PenWidth, m_tool == GridTool::FilledRectangle);
}

void TForm1::toolMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !itemLoaded())
        return;
    const std::optional<QPoint> cell = DrawGrid1->cellAt(QPoint(x, y));
    if (!cell) {
        // A click beside the cells commits what floats.
        if (m_tool == GridTool::Select)
            commitSelection();
        return;
    }
    core::Bitmap& item = ImageItem->picture();
    const core::PixelPoint at{cell->x(), cell->y()};
    // Both ends begin at the pressed cell, so a press and release without a drag still draws a
    // shape there.
    m_dragStart = m_dragEnd = at;
    switch (m_tool) {
    case GridTool::Legacy:
        return;
    case GridTool::Fill: {
        // The area is known only once filled: the item as it was is what undo keeps.
        const core::Bitmap before = item;
        const core::PixelRect filled = core::floodFill(item, at.x, at.y, ColorDialog1.Color);
        noteDrawingColour();
        // An empty area leaves no undo step and does not mark the item changed.
        if (filled.isEmpty())
            return;
        // The other tools know their bounds and call recordChange before they paint. Here the item
        // is already filled, so the copy made beforehand is handed over with the filled area.
        ImageList1.record(before, filled.left, filled.top, filled.right, filled.bottom);
        Changed = true;
        sbundo->setEnabled(true);
        toolChangedItem();
        return;
    }
    case GridTool::Line:
    case GridTool::Rectangle:
    case GridTool::FilledRectangle:
        m_toolPressed = true;
        m_previewColor = item.storedColor(ColorDialog1.Color);
        m_preview = dragShape();
        return;
    case GridTool::Select:
        m_toolPressed = true;
        // Decides the whole drag at the press: inside the selection it moves the pixels, elsewhere
        // it draws a new rectangle.
        m_movingSelection = m_selection.isActive() && m_selection.rect().contains(at.x, at.y);
        if (!m_movingSelection) {
            // A press outside commits what floats and starts a new rectangle.
            commitSelection();
            m_selection.reset();
        }
        return;
    }
}

// False leaves the cell change to the legacy tools; true says that the current tool has dealt with
// it, even if it had nothing to do.
bool TForm1::toolSelectCell(int col, int row)
{
    if (m_tool == GridTool::Legacy)
        return false;
    if (!m_toolPressed || !itemLoaded())
        return true; // keys and the wheel only move the current cell
    const core::PixelPoint at{col, row};
    switch (m_tool) {
    case GridTool::Line:
        // The snapped cell is what m_dragEnd keeps, so the release draws the line last shown.
        // Pressing or letting go of Shift counts from the next call of this method.
        m_dragEnd = DrawGrid1->pointerModifiers() & Qt::ShiftModifier ? core::snapToAngle(m_dragStart, at) : at;
        m_preview = dragShape();
        break;
    case GridTool::Rectangle:
    case GridTool::FilledRectangle:
        m_dragEnd = at;
        m_preview = dragShape();
        break;
    // A press that stays on its cell selects nothing. Once a rectangle has been drawn, though,
    // dragging back to the first cell shrinks it instead of leaving the old one.
    case GridTool::Select:
        if (m_movingSelection)
            m_selection.moveBy(col - m_dragEnd.x, row - m_dragEnd.y, ImageItem->picture());
        else if (!(at == m_dragStart) || m_selection.isActive())
            m_selection.select(core::spanning(m_dragStart, at), ImageItem->picture());
        // moveBy takes the distance from the previous cell, so the end has to follow. From column
        // 4 over 6 to 7 the moves are 2 and 1, together 3; measured from the press each time they
        // would add up to 5.
        m_dragEnd = at;
        break;
    default:
        break;
    }
    DrawGrid1->repaintNow();
    return true;
}

void TForm1::DrawGrid1DragEnd()
{
    // Nothing to finish after a fill, a press beside the cells or a drag dropped by chooseTool.
    if (!m_toolPressed)
        return;
    m_toolPressed = false;
    m_movingSelection = false;
    if (m_tool == GridTool::Line || m_tool == GridTool::Rectangle || m_tool == GridTool::FilledRectangle) {
        const core::Shape shape = dragShape();
        // Cleared before the repaint, or toolDrawCells would go on drawing the preview over the
        // stored pixels.
        m_preview.clear();
        core::Bitmap& item = ImageItem->picture();
        const core::PixelRect bounds = core::shapeBounds(shape, item);
        if (!bounds.isEmpty()) {
            // Has to come before paintShape, since undo needs the pixels as they were. A shape
            // with empty bounds records nothing and only has its preview wiped by the repaint
            // below.
            recordChange(bounds.left, bounds.top, bounds.right, bounds.bottom);
            core::paintShape(item, shape, ColorDialog1.Color);
            noteDrawingColour();
            toolChangedItem();
            return;
        }
    }
    DrawGrid1->repaintNow();
}

// Lays the tool's state over one row of cells without touching the item. The order matters:
// floating pixels go over the place they were lifted from, and a dragged shape over both.
void TForm1::toolDrawCells(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked)
{
    const core::Bitmap& item = ImageItem->picture();
    // Turns a rectangle into the range of indexes it covers in this row, right and bottom
    // excluded, and returns false when there is none. With col 3, count 4 and a rectangle from 5
    // to 9, first is 2 and last is 4: columns 5 and 6.
    const auto cellsOf = [&](const core::PixelRect& r, int& first, int& last) {
        if (row < r.top || row >= r.bottom)
            return false;
        first = std::max(r.left, col) - col;
        last = std::min(r.right, col + count) - col;
        return first < last;
    };
    int first = 0;
    int last = 0;
    // Pixels lifted by a move show the grid's background until the commit clears them (the
    // preview seen through the grid still holds them).
    if (const std::optional<core::PixelRect>& lifted = m_selection.liftedFrom();
        lifted && cellsOf(core::clippedTo(*lifted, item), first, last)) {
        std::fill(fills + first, fills + last, DrawGrid1->color());
        std::fill(changed + first, changed + last, false);
        std::fill(marked + first, marked + last, false);
    }
    // The floating pixels, white ones transparent.
    if (const core::Bitmap* floating = m_selection.floating()) {
        // Drawing is limited to the clipped rectangle, but the floating picture is read from the
        // unclipped one. With at.left at -2, the item's column 0 shows the picture's column 2.
        const core::PixelRect at = m_selection.rect();
        if (cellsOf(core::clippedTo(at, item), first, last)) {
            for (int i = first; i < last; ++i) {
                const core::TColor c = floating->pixel(col + i - at.left, row - at.top);
                if (c != core::clWhite) {
                    fills[i] = c;
                    changed[i] = true;
                    marked[i] = c == core::clBlack;
                }
            }
        }
    }
    // A line or rectangle being dragged, in the colour it will store.
    for (const core::PixelRect& r : m_preview) {
        if (!cellsOf(core::clippedTo(r, item), first, last))
            continue;
        std::fill(fills + first, fills + last, m_previewColor);
        std::fill(changed + first, changed + last, true);
        std::fill(marked + first, marked + last, m_previewColor == core::clBlack);
    }
}

void TForm1::paintSelectionOutline(QPainter& painter)
{
    if (!m_selection.isActive())
        return;
    const core::PixelRect& r = m_selection.rect();
    const QRect first = DrawGrid1->cellRect(r.left, r.top);
    // The selection's right and bottom lie one past its last cell, hence the -1.
    const QRect last = DrawGrid1->cellRect(r.right - 1, r.bottom - 1);
    // Puts the line just outside the cells on all four sides, as a one-pixel pen draws the right
    // and bottom edges one pixel beyond the QRect. Cells over pixels 10 to 29 get lines at 9 and
    // 30.
    const QRect outline = QRect(first.topLeft(), last.bottomRight()).adjusted(-1, -1, 0, 0);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // A solid white line goes under the black dashes, so the gaps are white and the outline shows
    // on dark and light cells alike.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    QPen dashes(Qt::black, 1);
    dashes.setDashPattern({4.0, 4.0});
    dashes.setDashOffset(m_marchOffset);
    painter.setPen(dashes);
    painter.drawRect(outline);
    painter.restore();
}

// Common last step once the item's pixels have changed. It records nothing for undo; callers do
// that beforehand, while the old pixels are still there.
void TForm1::toolChangedItem()
{
    ImageItem->pictureChanged();
    recomposePreview();
    DrawGrid1->repaintNow();
}

void TForm1::mirrorItem(bool horizontally)
{
    if (!itemLoaded())
        return;
    // Mirroring what floats leaves the item untouched, so it gets no undo step of its own;
    // commitSelection records the result.
    if (m_selection.isFloating()) {
        m_selection.mirrorFloating(horizontally);
        DrawGrid1->repaintNow();
        return;
    }
    core::Bitmap& item = ImageItem->picture();
    // A selection counts only while the Select tool is chosen; otherwise the whole item is
    // mirrored.
    const core::PixelRect r = m_tool == GridTool::Select && m_selection.isActive()
                                  ? m_selection.rect()
                                  : core::PixelRect{0, 0, item.width(), item.height()};
    if (r.isEmpty())
        return;
    // Begins a gesture of its own, so that undo does not join the mirroring to the strokes before
    // it. recordChange then has to run before the pixels are swapped.
    ImageList1.beginGesture();
    recordChange(r.left, r.top, r.right, r.bottom);
    if (horizontally)
        core::mirrorHorizontally(item, r);
    else
        core::mirrorVertically(item, r);
    toolChangedItem();
}

// Does nothing unless pixels float, so callers need not check for that. An item must be loaded
// when some do.
void TForm1::commitSelection()
{
    if (!m_selection.isFloating())
        return;
    core::Bitmap& item = ImageItem->picture();
    // The bounds are asked for and recorded while the item still holds its old pixels; commit
    // overwrites them. With empty bounds no change is recorded, but commit still runs.
    const core::PixelRect bounds = m_selection.commitBounds(item);
    ImageList1.beginGesture();
    if (!bounds.isEmpty())
        recordChange(bounds.left, bounds.top, bounds.right, bounds.bottom);
    m_selection.commit(item);
    toolChangedItem();
}

// The item keeps the lifted pixels until a commit, so there is nothing to undo and no preview to
// compose; repainting the grid is enough.
void TForm1::cancelSelection()
{
    m_selection.cancel();
    DrawGrid1->repaintNow();
}

void TForm1::deleteSelection()
{
    if (!itemLoaded() || !m_selection.isActive())
        return;
    core::Bitmap& item = ImageItem->picture();
    // Same order as in commitSelection: bounds, gesture, record, and only then the change to the
    // item.
    const core::PixelRect bounds = m_selection.clearBounds(item);
    ImageList1.beginGesture();
    if (!bounds.isEmpty())
        recordChange(bounds.left, bounds.top, bounds.right, bounds.bottom);
    m_selection.clear(item);
    toolChangedItem();
}

// The check belongs here because commitSelection reads the item's picture without asking whether
// one is loaded, and tools can be chosen without an item.
void TForm1::settleSelection()
{
    if (itemLoaded())
        commitSelection();
}

} // namespace zarvel::ui
