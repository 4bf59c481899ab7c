#include "ui/controls/DrawGrid.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zarvel::core::TColor;
using zarvel::ui::DrawGrid;

namespace {

using Log = std::vector<std::string>;

std::string buttonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return "left";
    case Qt::RightButton: return "right";
    case Qt::MiddleButton: return "middle";
    default: return "other";
    }
}

std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
std::string sel(int col, int row) { return "select " + xy(col, row); }
std::string down(QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    return "down " + buttonName(b) + " " + xy(p.x(), p.y());
}

// A grid of 20 x 20 cells of 10 pixels whose viewport shows a few whole cells and one
// partly visible column and row; every report goes into one log, in order.
class DrawGridInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setColCount(20);
        grid.setRowCount(20);
        grid.setDefaultColWidth(10);
        grid.setDefaultRowHeight(10);
        grid.resize(97, 87);
        grid.show();
        ASSERT_GE(grid.visibleColCount(), 5);
        ASSERT_GE(grid.visibleRowCount(), 5);
        ASSERT_LT(grid.visibleColCount() * 10, vp()->width());
        ASSERT_LT(grid.visibleRowCount() * 10, vp()->height());
        grid.onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            log.push_back(down(QPoint(x, y), b));
        };
        grid.onSelectCell = [this](int c, int r) {
            log.push_back(sel(c, r));
            return accept;
        };
    }

    QWidget* vp() { return grid.viewport(); }
    QPoint centre(int c, int r) const { return grid.cellRect(c, r).center(); }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(pos), vp()->mapToGlobal(QPointF(pos)), button, held,
                          mods);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(vp(), &event);
    }
    void press(QPoint pos, Qt::MouseButton b = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pos, b, b, mods);
    }
    void moveHeld(QPoint pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, k, mods, QString(), autoRepeat);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&grid, &event);
    }
    void release(int k)
    {
        QKeyEvent event(QEvent::KeyRelease, k, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&grid, &event);
    }
    void wheel(int delta)
    {
        const QPointF pos = centre(0, 0);
        QWheelEvent event(pos, vp()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp(), &event);
    }
    QPoint current() const { return {grid.col(), grid.row()}; }

    DrawGrid grid;
    Log log;
    bool accept = true;
    ulong time = 0; // of the mouse and key events
};

TEST_F(DrawGridInput, PressDragReleaseReportOnlyTheCellsUnderReportedPositions)
{
    const QPoint a = centre(1, 1);
    press(a);
    EXPECT_TRUE(grid.autoScrollTimer()->isActive());
    moveHeld(a + QPoint(2, 2)); // same cell: nothing
    moveHeld(centre(4, 1));     // columns 2 and 3 are skipped
    moveHeld(centre(4, 4));
    release(centre(2, 2)); // release over another cell selects it
    EXPECT_FALSE(grid.autoScrollTimer()->isActive());
    moveHeld(centre(3, 3)); // the drag is over
    EXPECT_EQ(log, (Log{down(a), "select 1,1", "select 4,1", "select 4,4", "select 2,2"}));
    EXPECT_EQ(current(), QPoint(2, 2));

    // A press on the current cell, with Shift too, reports it again.
    log.clear();
    press(centre(2, 2), Qt::LeftButton, Qt::ShiftModifier);
    release(centre(2, 2));
    EXPECT_EQ(log, (Log{down(centre(2, 2)), "select 2,2"}));
}

TEST_F(DrawGridInput, PartlyVisibleCellIsSelectedWhereItStands)
{
    const int partial = grid.visibleColCount();
    const int y = centre(0, 2).y();
    const QPoint inside(partial * 10 + 2, y);
    ASSERT_LT(inside.x(), vp()->width());
    press(centre(partial - 1, 2));
    moveHeld(inside);
    EXPECT_EQ(current(), QPoint(partial, 2));
    // The view stays: the pointer, unmoved, is still over the cell it selected.
    EXPECT_EQ(grid.leftCol(), 0);
    moveHeld(inside + QPoint(1, 0));
    EXPECT_EQ(log, (Log{down(centre(partial - 1, 2)), sel(partial - 1, 2), sel(partial, 2)}));
    // Held there, right of the last whole column, the timer steps on and scrolls.
    grid.autoScrollStep();
    EXPECT_EQ(current(), QPoint(partial + 1, 2));
    EXPECT_EQ(grid.leftCol(), 2);
    // Beyond the viewport the pointer is over no cell: only the timer moves on from there.
    log.clear();
    moveHeld(QPoint(vp()->width() + 30, y));
    release(QPoint(vp()->width() + 30, y));
    EXPECT_TRUE(log.empty());

    // A click on the partly visible cell selects it once.
    grid.setCurrentCell(0, 0);
    log.clear();
    press(inside);
    release(inside);
    EXPECT_EQ(log, (Log{down(inside), sel(partial, 2)}));
}

TEST_F(DrawGridInput, OtherPressesReportMouseDownButSelectNothing)
{
    grid.setCurrentCell(3, 3);
    press(centre(1, 1), Qt::RightButton);
    release(centre(1, 1), Qt::RightButton);
    press(centre(1, 2), Qt::MiddleButton);
    release(centre(1, 2), Qt::MiddleButton);
    EXPECT_EQ(log, (Log{down(centre(1, 1), Qt::RightButton), down(centre(1, 2), Qt::MiddleButton)}));
    EXPECT_EQ(current(), QPoint(3, 3));
    EXPECT_FALSE(grid.autoScrollTimer()->isActive());

    // The second press of a double click.
    log.clear();
    const QPoint p = centre(2, 1);
    press(p);
    release(p);
    mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    moveHeld(centre(4, 1));
    release(centre(4, 1));
    EXPECT_EQ(log, (Log{down(p), "select 2,1", down(p)}));

    // A press beside the cells of a small grid.
    log.clear();
    grid.setColCount(3);
    const QPoint beside(35, 5);
    press(beside);
    release(beside);
    EXPECT_EQ(log, (Log{down(beside)}));
    EXPECT_FALSE(grid.autoScrollTimer()->isActive());
}

TEST_F(DrawGridInput, SecondPressOfADoubleClickIsOnlyOnTheSameCell)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const struct {
        const char* name;
        QPoint second;
        QEvent::Type type;
        ulong after; // ms after the first press
        bool selects;
    } cases[] = {
        {"neighbouring cell, seen as a double click", centre(3, 2), QEvent::MouseButtonDblClick, 50, true},
        {"same cell", centre(2, 2), QEvent::MouseButtonDblClick, 50, false},
        {"same cell, other pixel, not seen as a double click", centre(2, 2) + QPoint(3, 3),
         QEvent::MouseButtonPress, 50, false},
        {"same cell, too late", centre(2, 2), QEvent::MouseButtonPress, ulong(interval) + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        time += 10000;
        press(centre(2, 2));
        release(centre(2, 2));
        log.clear();
        time += c.after;
        mouse(c.type, c.second, Qt::LeftButton, Qt::LeftButton);
        moveHeld(centre(4, 4));
        release(centre(4, 4));
        const QPoint cell = *grid.cellAt(c.second);
        if (c.selects)
            EXPECT_EQ(log, (Log{down(c.second), sel(cell.x(), cell.y()), "select 4,4"}));
        else
            EXPECT_EQ(log, (Log{down(c.second)}));
    }
    // After a right press, a quick left press on the same cell is a first press.
    time += 10000;
    press(centre(1, 1));
    release(centre(1, 1));
    press(centre(1, 1), Qt::RightButton);
    release(centre(1, 1), Qt::RightButton);
    log.clear();
    time += 10;
    press(centre(1, 1));
    release(centre(1, 1));
    EXPECT_EQ(log, (Log{down(centre(1, 1)), "select 1,1"}));
}

TEST_F(DrawGridInput, GesturesStartAtPressesKeyPressesAndNotches)
{
    grid.onGestureStart = [this] { log.push_back("gesture"); };
    press(centre(1, 1), Qt::RightButton);
    release(centre(1, 1), Qt::RightButton);
    press(centre(1, 1));
    moveHeld(centre(2, 1));
    moveHeld(QPoint(-5, centre(2, 1).y()));
    grid.autoScrollStep();
    release(QPoint(-5, centre(2, 1).y()));
    EXPECT_EQ(log, (Log{"gesture", down(centre(1, 1), Qt::RightButton), "gesture", down(centre(1, 1)), "select 1,1",
                        "select 2,1", "select 1,1"}));

    log.clear();
    key(Qt::Key_Right);
    key(Qt::Key_Right, Qt::NoModifier, true); // held: a repeat
    key(Qt::Key_Right);                       // a repeat some platforms do not flag
    time = 50;
    release(Qt::Key_Right); // a repeat as X11 sends it, unflagged: released and pressed at once
    key(Qt::Key_Right);
    time = 90;
    release(Qt::Key_Right);
    time = 400;
    key(Qt::Key_Right); // pressed again: a gesture of its own
    release(Qt::Key_Right);
    key(Qt::Key_Left);
    release(Qt::Key_Left);
    key(Qt::Key_Down, Qt::ControlModifier); // scrolls only
    key(Qt::Key_A);                         // not a key of the grid
    wheel(-240);
    EXPECT_EQ(log, (Log{"gesture", "select 2,1", "select 3,1", "select 4,1", "select 5,1", "gesture", "select 6,1",
                        "gesture", "select 5,1", "gesture", "select 5,2", "gesture", "select 5,3"}));
}

TEST_F(DrawGridInput, AutoScrollStepsTowardThePointerInsideTheGrid)
{
    EXPECT_EQ(grid.autoScrollTimer()->interval(), 60);
    press(centre(2, 2));
    grid.autoScrollStep(); // pointer over the pressed cell: no step
    moveHeld(QPoint(-5, centre(2, 2).y()));
    for (int i = 0; i < 3; ++i)
        grid.autoScrollStep();
    EXPECT_EQ(log, (Log{down(centre(2, 2)), "select 2,2", "select 1,2", "select 0,2"}));

    // Right of and below the fully visible cells: diagonal steps that scroll the view,
    // until the last column and row.
    log.clear();
    moveHeld(QPoint(vp()->width() + 5, vp()->height() + 5));
    for (int i = 0; i < 25; ++i)
        grid.autoScrollStep();
    ASSERT_EQ(log.size(), 19u);
    EXPECT_EQ(log.front(), "select 1,3");
    EXPECT_EQ(log[16], "select 17,19");
    EXPECT_EQ(log.back(), "select 19,19");
    EXPECT_EQ(grid.leftCol(), 20 - grid.visibleColCount());
    EXPECT_EQ(grid.topRow(), 20 - grid.visibleRowCount());

    // After the release the timer stops and steps do nothing.
    log.clear();
    release(QPoint(-5, -5));
    EXPECT_FALSE(grid.autoScrollTimer()->isActive());
    grid.autoScrollStep();
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawGridInput, KeysMoveTheCurrentCell)
{
    const int h = grid.visibleColCount();
    const int v = grid.visibleRowCount();
    const auto ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QPoint from;
        QPoint to; // equal to `from`: no report
    };
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {2, 3}, {3, 3}},
        {Qt::Key_Right, Qt::ShiftModifier, {2, 3}, {3, 3}},
        {Qt::Key_Left, Qt::NoModifier, {0, 3}, {0, 3}},
        {Qt::Key_Up, Qt::NoModifier, {2, 3}, {2, 2}},
        {Qt::Key_Down, Qt::NoModifier, {2, 19}, {2, 19}},
        {Qt::Key_Home, Qt::NoModifier, {2, 3}, {0, 3}},
        {Qt::Key_End, Qt::NoModifier, {2, 3}, {19, 3}},
        {Qt::Key_Home, ctrl, {2, 3}, {0, 0}},
        {Qt::Key_End, ctrl, {2, 3}, {19, 19}},
        {Qt::Key_PageDown, Qt::NoModifier, {2, 3}, {2, 3 + v - 1}},
        {Qt::Key_PageDown, Qt::NoModifier, {2, 18}, {2, 19}},
        {Qt::Key_PageUp, Qt::NoModifier, {2, 0}, {2, 0}},
        {Qt::Key_PageDown, ctrl, {2, 1}, {2, v - 1}},
        {Qt::Key_PageUp, ctrl, {2, 3}, {2, 0}},
        {Qt::Key_Right, ctrl, {2, 3}, {2 + h - 1, 3}},
        {Qt::Key_Left, ctrl, {1, 3}, {0, 3}},
    };
    for (const Case& c : cases) {
        grid.setCurrentCell(0, 0);
        grid.setCurrentCell(c.from.x(), c.from.y());
        log.clear();
        key(c.key, c.mods);
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << " from "
                                          << c.from.x() << "," << c.from.y());
        EXPECT_EQ(current(), c.to);
        if (c.to == c.from)
            EXPECT_TRUE(log.empty());
        else
            EXPECT_EQ(log, Log{sel(c.to.x(), c.to.y())});
    }

    // Page Down moves the view with the cell; Ctrl+Down only scrolls.
    grid.setCurrentCell(0, 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(grid.topRow(), v - 1);
    log.clear();
    key(Qt::Key_Down, ctrl);
    EXPECT_EQ(grid.topRow(), v);
    EXPECT_EQ(current(), QPoint(0, v - 1));
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawGridInput, WheelMovesOneRowPerNotchInsideTheGrid)
{
    grid.setCurrentCell(3, 5);
    wheel(-120);
    wheel(120);
    wheel(-240);
    EXPECT_EQ(log, (Log{"select 3,6", "select 3,5", "select 3,6", "select 3,7"}));

    log.clear();
    grid.setCurrentCell(3, 0);
    wheel(120);
    grid.setCurrentCell(3, 19);
    wheel(-120);
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawGridInput, RefusedSelectionKeepsTheCurrentCell)
{
    accept = false;
    press(centre(3, 3));
    moveHeld(centre(4, 3));
    release(centre(4, 3));
    key(Qt::Key_Down);
    wheel(-120);
    EXPECT_EQ(log, (Log{down(centre(3, 3)), "select 3,3", "select 4,3", "select 4,3",
                        "select 0,1", "select 0,1"}));
    EXPECT_EQ(current(), QPoint(0, 0));
}

TEST_F(DrawGridInput, ShrinkingCountsMovesTheCurrentCellWithoutReport)
{
    grid.setCurrentCell(5, 7);
    grid.setColCount(3);
    EXPECT_EQ(current(), QPoint(2, 7));
    grid.setRowCount(-4);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(current(), QPoint(2, 0));
    grid.setColCount(0);
    EXPECT_EQ(grid.colCount(), 1);
    EXPECT_EQ(current(), QPoint(0, 0));
    EXPECT_TRUE(log.empty());
}

} // namespace
