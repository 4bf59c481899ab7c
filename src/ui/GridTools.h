#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/editing/PixelTools.h"
#include "core/editing/Selection.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QKeyEvent;
class QMenu;
class QPainter;
class QTimer;
class QWidget;

namespace zarvel::ui {

class Dialogs;
class DrawGrid;
class SpeedButton;

// The grid's tools beyond the legacy buttons. Legacy leaves the grid to the draw, erase and
// pipette buttons.
enum class GridTool { Legacy, Fill, Line, Rectangle, FilledRectangle, Select };

// What the grid's tools need of the editor that owns the grid: the edited item's pixels,
// the pen, and the editor's own steps when a tool changes them (undo, the modified mark,
// preview and grid following). The main window implements it (Unit1Editor.cpp).
class GridToolsHost {
public:
    virtual ~GridToolsHost() = default;
    // Whether an item is being edited; without one, tools change nothing.
    virtual bool toolItemLoaded() const = 0;
    // The edited item's pixels (empty without an item).
    virtual core::Bitmap& toolItem() = 0;
    virtual core::TColor drawingColour() const = 0;
    virtual int toolPenWidth() const = 0;
    // Before pixels left..right-1, top..bottom-1 of the item change: kept for undo, the item
    // marked changed.
    virtual void recordChange(int left, int top, int right, int bottom) = 0;
    // After a change whose area was known only once made: `before` is the item as it was.
    virtual void recordChanged(const core::Bitmap& before, const core::PixelRect& area) = 0;
    // The tool's next change is a step of undo of its own.
    virtual void beginGesture() = 0;
    // The drawing colour was drawn with.
    virtual void drawnWith() = 0;
    // After a tool changed the item: preview, Frames view and grid follow.
    virtual void toolChangedItem() = 0;
    // Runs a handler; a failure ends it and is shown in the error box.
    virtual void handle(const std::function<void()>& handler) = 0;
};

// The grid's tools: which one is chosen, a press-drag under way (where it began, where it
// is, the line's or rectangle's pixels shown in the colour they will store), the selection
// with its marching outline, the system clipboard (GridToolsClipboard.cpp), the keys while
// the grid has the focus and the grid's right-click menu. Each tool's name, key and
// description come from a table of tools (GridTools.cpp) over the key table (Shortcuts.h),
// for the menu, the keys and the tooltip.
// Each gesture of a tool is one step of undo.
class GridTools : public QObject {
    Q_OBJECT
public:
    // The legacy buttons the keys B, E, I press, and which choose Legacy.
    struct LegacyButtons {
        SpeedButton* draw;
        SpeedButton* erase;
        SpeedButton* pipette;
    };
    // Takes the grid's keys, drag end, context menu and overlay; the menu's parent is `window`.
    GridTools(GridToolsHost& host, Dialogs& dialogs, DrawGrid& grid, LegacyButtons legacy, QWidget& window);

    GridTool tool() const { return m_tool; }
    void choose(GridTool tool);
    const core::Selection& selection() const { return m_selection; }
    QMenu* menu() const { return m_menu; }

    // A key of the tools; true when it was one.
    bool key(QKeyEvent* event);
    // The grid's mouse: a press with a tool other than Legacy, and the cells it passes (true
    // when a tool took the cell; Legacy leaves it to the buttons).
    void mouseDown(Qt::MouseButton button, int x, int y);
    bool selectCell(int col, int row);
    void dragEnd();
    // The tools' fills of `count` cells of grid row `row` from column `col` on, over the item's.
    void drawCells(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked) const;
    void showMenu(const QPoint& globalPos);

    // Shift+H, Shift+V: the floating pixels, the selection, or the whole item.
    void mirror(bool horizontally);
    // Enter: floating pixels go into the item (one step of undo); Escape drops them.
    void commitSelection();
    void cancelSelection();
    // Delete: the selection becomes white.
    void deleteSelection();
    // Commits floating pixels before undo, redo, Save or a switch use the item.
    void settle();
    // Forgets the selection (the item it belongs to is left).
    void dropSelection() { m_selection.reset(); }
    // Ctrl+C, Ctrl+X, Ctrl+V with the system clipboard: the selection (or the whole item)
    // as an image with alpha, white transparent; a pasted image floats in the selection.
    void copy();
    void cut();
    void paste();

    // The grid's tooltip: every key of the tools.
    static QString keysTip();

private:
    void createMenu(QWidget& window);
    void paintOutline(QPainter& painter) const;
    core::Shape dragShape() const;
    // One step of undo: `bounds` (which may be empty) kept, `change` made, the editor told.
    void changeItem(const core::PixelRect& bounds, const std::function<void()>& change);
    bool selecting() const { return m_tool == GridTool::Select && m_selection.isActive(); }

    GridToolsHost& m_host;
    Dialogs& m_dialogs;
    DrawGrid& m_grid;
    LegacyButtons m_legacy;
    QMenu* m_menu = nullptr;
    GridTool m_tool = GridTool::Legacy;
    bool m_pressed = false;
    bool m_movingSelection = false;
    core::PixelPoint m_dragStart;
    core::PixelPoint m_dragEnd;
    core::Shape m_preview;
    core::TColor m_previewColor = core::clBlack;
    core::Selection m_selection;
    QTimer* m_marchTimer = nullptr;
    int m_marchOffset = 0;
};

} // namespace zarvel::ui
