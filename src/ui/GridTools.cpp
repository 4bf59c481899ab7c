// GridTools: fill, line, rectangle, selection and mirror, through keys while the grid has
// the focus and the grid's right-click menu.
#include "ui/GridTools.h"

#include "ui/Shortcuts.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/SpeedButton.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace zarvel::ui {

namespace {

constexpr int kMarchMs = 120; // one step of the selection's marching outline

// A tool's entry in the grid's keys and menu; its key comes from the key table. A tool
// without a Shift entry of its key is also chosen with Shift, but leaves that key to the grid.
struct ToolEntry {
    GridTool tool;
    SpeedButton* GridTools::LegacyButtons::*button; // a legacy button the key presses, or none
    Command command;
    const char* name; // in the menu
    const char* word; // in the grid's tooltip
    const char* tip;
};

const ToolEntry kTools[] = {
    {GridTool::Fill, nullptr, Command::Fill, "Fill", "fill",
     "Click: the area of exactly that colour takes the drawing colour (white too)"},
    {GridTool::Line, nullptr, Command::Line, "Line", "line",
     "Press, drag, release: a straight line in the pen width; Shift snaps to 0, 45, 90 degrees"},
    {GridTool::Rectangle, nullptr, Command::Rectangle, "Rectangle", "rectangle",
     "Press, drag, release: a rectangle's outline in the pen width"},
    {GridTool::FilledRectangle, nullptr, Command::FilledRectangle, "Filled rectangle", "filled",
     "Press, drag, release: a filled rectangle"},
    {GridTool::Select, nullptr, Command::Select, "Select", "select",
     "Drag a rectangle; drag inside it or use the arrows to move its pixels;\n"
     "Enter or a click outside commits, Escape cancels"},
    {GridTool::Legacy, &GridTools::LegacyButtons::draw, Command::Draw, "Draw", "draw", "The draw button: paints with the pen"},
    {GridTool::Legacy, &GridTools::LegacyButtons::erase, Command::Erase, "Erase", "erase", "The erase button: paints white"},
    {GridTool::Legacy, &GridTools::LegacyButtons::pipette, Command::Pipette, "Pipette", "pipette",
     "The pipette button: picks the drawing colour"},
};

bool withShift(Command command)
{
    return shortcutOf(command).keys.keyboardModifiers() & Qt::ShiftModifier;
}

// The entry of a key: the exact one, else (with Shift) the plain one of that key.
const ToolEntry* entryOf(int key, bool shift)
{
    const ToolEntry* plain = nullptr;
    for (const ToolEntry& entry : kTools) {
        if (shortcutOf(entry.command).keys.key() != key)
            continue;
        if (withShift(entry.command) == shift)
            return &entry;
        if (!withShift(entry.command))
            plain = &entry;
    }
    return plain;
}

// Whether a key press is that of `command`, with its modifiers.
bool pressed(Command command, const QKeyEvent& event, Qt::KeyboardModifiers mods)
{
    return shortcutOf(command).keys == QKeyCombination(mods, Qt::Key(event.key()));
}

} // namespace

GridTools::GridTools(GridToolsHost& host, Dialogs& dialogs, DrawGrid& grid, LegacyButtons legacy, QWidget& window)
    : QObject(&window), m_host(host), m_dialogs(dialogs), m_grid(grid), m_legacy(legacy)
{
    m_grid.onKey = [this](QKeyEvent* event) {
        bool taken = false;
        m_host.handle([&] { taken = key(event); });
        return taken;
    };
    m_grid.onDragEnd = [this] { m_host.handle([this] { dragEnd(); }); };
    m_grid.onContextMenu = [this](QPoint globalPos) { showMenu(globalPos); };
    m_grid.onPaintOver = [this](QPainter& painter) { paintOutline(painter); };

    m_marchTimer = new QTimer(this);
    m_marchTimer->setInterval(kMarchMs);
    connect(m_marchTimer, &QTimer::timeout, this, [this] {
        if (!m_selection.isActive())
            return;
        m_marchOffset = (m_marchOffset + 1) % 8;
        m_grid.viewport()->update();
    });
    createMenu(window);
    m_grid.setToolTip(keysTip());
}

void GridTools::createMenu(QWidget& window)
{
    m_menu = new QMenu(&window);
    m_menu->setToolTipsVisible(true);
    const auto add = [this](const QString& text, const QString& keys, const QString& tip, auto action) {
        QAction* item = m_menu->addAction(text + QLatin1Char('\t') + keys);
        item->setToolTip(tip);
        connect(item, &QAction::triggered, this, [this, action] { m_host.handle(action); });
        return item;
    };
    bool legacySeen = false;
    for (const ToolEntry& entry : kTools) {
        const QString name = QString::fromLatin1(entry.name);
        const QString tip = QString::fromLatin1(entry.tip);
        QAction* item = nullptr;
        if (entry.button) {
            if (!legacySeen)
                m_menu->addSeparator();
            legacySeen = true;
            SpeedButton* button = m_legacy.*entry.button;
            item = add(name, keysText(entry.command), tip, [button] { button->click(); });
            item->setData(QVariant::fromValue(static_cast<void*>(button)));
        } else {
            const GridTool t = entry.tool;
            item = add(name, keysText(entry.command), tip, [this, t] { choose(t); });
            item->setData(static_cast<int>(t));
        }
        item->setCheckable(true);
    }
    m_menu->addSeparator();
    add(QStringLiteral("Mirror horizontally"), keysText(Command::MirrorHorizontally),
        QStringLiteral("The selection, or the whole item when nothing is selected"), [this] { mirror(true); });
    add(QStringLiteral("Mirror vertically"), keysText(Command::MirrorVertically),
        QStringLiteral("The selection, or the whole item when nothing is selected"), [this] { mirror(false); });
    m_menu->addSeparator();
    add(QStringLiteral("Copy"), keysText(Command::Copy),
        QStringLiteral("The selection, or the whole item, to the clipboard (white transparent)"), [this] { copy(); });
    add(QStringLiteral("Cut"), keysText(Command::Cut), QStringLiteral("The selection to the clipboard, leaving white"),
        [this] { cut(); });
    add(QStringLiteral("Paste"), keysText(Command::Paste),
        QStringLiteral("An image from the clipboard floats in a selection until Enter or a click outside"),
        [this] { paste(); });
    add(QStringLiteral("Delete"), keysText(Command::Delete), QStringLiteral("The selection becomes white"),
        [this] { deleteSelection(); });
}

QString GridTools::keysTip()
{
    QString tools;
    for (const ToolEntry& entry : kTools) {
        const QString item = keysText(entry.command) + QLatin1Char(' ') + QString::fromLatin1(entry.word);
        if (withShift(entry.command))
            tools += QStringLiteral(" (") + item + QLatin1Char(')');
        else
            tools += (tools.isEmpty() ? QString() : QStringLiteral(", ")) + item;
    }
    return QStringLiteral("Keys: ") + tools + QStringLiteral(",\n") + keysText(Command::MirrorHorizontally)
           + QStringLiteral(" / ") + keysText(Command::MirrorVertically) + QStringLiteral(" mirror, ")
           + keysText(Command::Copy) + QStringLiteral(" / ") + keysText(Command::Cut) + QStringLiteral(" / ")
           + keysText(Command::Paste) + QStringLiteral(" clipboard. Right-click: the tools.");
}

void GridTools::showMenu(const QPoint& globalPos)
{
    for (QAction* item : m_menu->actions()) {
        if (!item->isCheckable())
            continue;
        if (auto* button = static_cast<SpeedButton*>(item->data().value<void*>()))
            item->setChecked(m_tool == GridTool::Legacy && button->isDown());
        else
            item->setChecked(item->data().toInt() == static_cast<int>(m_tool));
    }
    m_menu->popup(globalPos);
}

void GridTools::choose(GridTool tool)
{
    if (tool == m_tool)
        return;
    settle();
    m_selection.reset();
    m_preview.clear();
    m_pressed = false;
    m_tool = tool;
    if (tool == GridTool::Select)
        m_marchTimer->start();
    else
        m_marchTimer->stop();
    if (tool != GridTool::Legacy)
        m_grid.setGridCursor(tool == GridTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    m_grid.viewport()->update();
}

bool GridTools::key(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    if (mods == Qt::ControlModifier) {
        if (pressed(Command::Copy, *event, mods))
            copy();
        else if (pressed(Command::Cut, *event, mods))
            cut();
        else if (pressed(Command::Paste, *event, mods))
            paste();
        else
            return false;
        return true;
    }
    if (!plain && !shift)
        return false;
    if (const ToolEntry* entry = entryOf(event->key(), shift)) {
        if (entry->button)
            (m_legacy.*entry->button)->click();
        else
            choose(entry->tool);
        return withShift(entry->command) == shift;
    }
    if (pressed(Command::MirrorHorizontally, *event, mods) || pressed(Command::MirrorVertically, *event, mods)) {
        if (!event->isAutoRepeat())
            mirror(pressed(Command::MirrorHorizontally, *event, mods));
        return true;
    }
    // Delete takes Shift as well.
    if (event->key() == shortcutOf(Command::Delete).keys.key()) {
        if (!selecting())
            return false;
        deleteSelection();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_selection.isFloating())
            return false;
        commitSelection();
        return true;
    case Qt::Key_Escape:
        if (m_selection.isFloating())
            cancelSelection();
        else if (selecting())
            m_selection.reset();
        else
            return false;
        m_grid.repaintNow();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows move the selection's pixels while there is one; otherwise the cell.
        if (!selecting() || !m_host.toolItemLoaded())
            return false;
        const int step = shift ? 10 : 1;
        const int dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
        const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
        m_selection.moveBy(dx, dy, m_host.toolItem());
        m_grid.repaintNow();
        return true;
    }
    default:
        return false;
    }
}

core::Shape GridTools::dragShape() const
{
    if (m_tool == GridTool::Line)
        return core::lineShape(m_dragStart, m_dragEnd, m_host.toolPenWidth());
    return core::rectangleShape(m_dragStart, m_dragEnd, m_host.toolPenWidth(), m_tool == GridTool::FilledRectangle);
}

void GridTools::mouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !m_host.toolItemLoaded())
        return;
    const std::optional<QPoint> cell = m_grid.cellAt(QPoint(x, y));
    if (!cell) {
        // A click beside the cells commits what floats.
        if (m_tool == GridTool::Select)
            commitSelection();
        return;
    }
    core::Bitmap& item = m_host.toolItem();
    const core::PixelPoint at{cell->x(), cell->y()};
    m_dragStart = m_dragEnd = at;
    switch (m_tool) {
    case GridTool::Legacy:
        return;
    case GridTool::Fill: {
        // The area is known only once filled: the item as it was is what undo keeps.
        const core::Bitmap before = item;
        const core::PixelRect filled = core::floodFill(item, at.x, at.y, m_host.drawingColour());
        m_host.drawnWith();
        if (filled.isEmpty())
            return;
        m_host.recordChanged(before, filled);
        m_host.toolChangedItem();
        return;
    }
    case GridTool::Line:
    case GridTool::Rectangle:
    case GridTool::FilledRectangle:
        m_pressed = true;
        m_previewColor = item.storedColor(m_host.drawingColour());
        m_preview = dragShape();
        return;
    case GridTool::Select:
        m_pressed = true;
        m_movingSelection = m_selection.isActive() && m_selection.rect().contains(at.x, at.y);
        if (!m_movingSelection) {
            // A press outside commits what floats and starts a new rectangle.
            commitSelection();
            m_selection.reset();
        }
        return;
    }
}

bool GridTools::selectCell(int col, int row)
{
    if (m_tool == GridTool::Legacy)
        return false;
    if (!m_pressed || !m_host.toolItemLoaded())
        return true; // keys and the wheel only move the current cell
    const core::PixelPoint at{col, row};
    switch (m_tool) {
    case GridTool::Line:
        m_dragEnd = m_grid.pointerModifiers() & Qt::ShiftModifier ? core::snapToAngle(m_dragStart, at) : at;
        m_preview = dragShape();
        break;
    case GridTool::Rectangle:
    case GridTool::FilledRectangle:
        m_dragEnd = at;
        m_preview = dragShape();
        break;
    case GridTool::Select:
        if (m_movingSelection)
            m_selection.moveBy(col - m_dragEnd.x, row - m_dragEnd.y, m_host.toolItem());
        else if (!(at == m_dragStart) || m_selection.isActive())
            m_selection.select(core::spanning(m_dragStart, at), m_host.toolItem());
        m_dragEnd = at;
        break;
    default:
        break;
    }
    m_grid.repaintNow();
    return true;
}

void GridTools::dragEnd()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    m_movingSelection = false;
    if (m_tool == GridTool::Line || m_tool == GridTool::Rectangle || m_tool == GridTool::FilledRectangle) {
        const core::Shape shape = dragShape();
        m_preview.clear();
        core::Bitmap& item = m_host.toolItem();
        const core::PixelRect bounds = core::shapeBounds(shape, item);
        if (!bounds.isEmpty()) {
            m_host.recordChange(bounds.left, bounds.top, bounds.right, bounds.bottom);
            core::paintShape(item, shape, m_host.drawingColour());
            m_host.drawnWith();
            m_host.toolChangedItem();
            return;
        }
    }
    m_grid.repaintNow();
}

void GridTools::drawCells(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked) const
{
    const core::Bitmap& item = m_host.toolItem();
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
        std::fill(fills + first, fills + last, m_grid.color());
        std::fill(changed + first, changed + last, false);
        std::fill(marked + first, marked + last, false);
    }
    // The floating pixels, white ones transparent.
    if (const core::Bitmap* floating = m_selection.floating()) {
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

void GridTools::paintOutline(QPainter& painter) const
{
    if (!m_selection.isActive())
        return;
    const core::PixelRect& r = m_selection.rect();
    const QRect first = m_grid.cellRect(r.left, r.top);
    const QRect last = m_grid.cellRect(r.right - 1, r.bottom - 1);
    const QRect outline = QRect(first.topLeft(), last.bottomRight()).adjusted(-1, -1, 0, 0);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    QPen dashes(Qt::black, 1);
    dashes.setDashPattern({4.0, 4.0});
    dashes.setDashOffset(m_marchOffset);
    painter.setPen(dashes);
    painter.drawRect(outline);
    painter.restore();
}

void GridTools::mirror(bool horizontally)
{
    if (!m_host.toolItemLoaded())
        return;
    if (m_selection.isFloating()) {
        m_selection.mirrorFloating(horizontally);
        m_grid.repaintNow();
        return;
    }
    core::Bitmap& item = m_host.toolItem();
    const core::PixelRect r = m_tool == GridTool::Select && m_selection.isActive()
                                  ? m_selection.rect()
                                  : core::PixelRect{0, 0, item.width(), item.height()};
    if (r.isEmpty())
        return;
    m_host.beginGesture();
    m_host.recordChange(r.left, r.top, r.right, r.bottom);
    if (horizontally)
        core::mirrorHorizontally(item, r);
    else
        core::mirrorVertically(item, r);
    m_host.toolChangedItem();
}

void GridTools::commitSelection()
{
    if (!m_selection.isFloating())
        return;
    core::Bitmap& item = m_host.toolItem();
    changeItem(m_selection.commitBounds(item), [&] { m_selection.commit(item); });
}

void GridTools::cancelSelection()
{
    m_selection.cancel();
    m_grid.repaintNow();
}

void GridTools::deleteSelection()
{
    if (!m_host.toolItemLoaded() || !m_selection.isActive())
        return;
    core::Bitmap& item = m_host.toolItem();
    changeItem(m_selection.clearBounds(item), [&] { m_selection.clear(item); });
}

void GridTools::changeItem(const core::PixelRect& bounds, const std::function<void()>& change)
{
    m_host.beginGesture();
    if (!bounds.isEmpty())
        m_host.recordChange(bounds.left, bounds.top, bounds.right, bounds.bottom);
    change();
    m_host.toolChangedItem();
}

void GridTools::settle()
{
    if (m_host.toolItemLoaded())
        commitSelection();
}

} // namespace zarvel::ui
