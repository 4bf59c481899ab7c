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

// A row callback made of a decision for each single cell.
auto cellByCell(std::function<bool(int col, int row, TColor& fill)> decide)
{
    return [decide](int row, int col, int count, TColor* fills, bool* changed) {
        for (int i = 0; i < count; ++i)
            changed[i] = decide(col + i, row, fills[i]);
    };
}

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

// The colour a grabbed pixel must have for a 0x00BBGGRR colour.
QRgb expectedRgb(TColor c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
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
    ulong time = 0; // of the mouse events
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
    key(Qt::Key_Right, Qt::NoModifier, true); // held: auto-repeat
    key(Qt::Key_Down, Qt::ControlModifier);   // scrolls only
    key(Qt::Key_A);                           // not a key of the grid
    wheel(-240);
    EXPECT_EQ(log, (Log{"gesture", "select 2,1", "select 3,1", "gesture", "select 3,2", "gesture", "select 3,3"}));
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

// With grid lines on, every column and row lies one pitch (cell plus line) after the one
// before it, far from the first as near it: a press at a cell's centre selects that cell,
// and the current cell's outline is drawn around it. Positions are worked out here.
TEST(DrawGridLines, PressAndOutlineUseThePitchAtEveryCell)
{
    struct Case {
        int zoom, left, top, col, row;
    };
    const Case cases[] = {
        {5, 0, 0, 30, 20},
        {5, 0, 0, 1, 1},
        {9, 12, 7, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " cell " << c.col << "," << c.row);
        DrawGrid grid;
        grid.resize(260, 200);
        grid.show();
        grid.setColCount(60);
        grid.setRowCount(50);
        grid.setDefaultColWidth(c.zoom);
        grid.setDefaultRowHeight(c.zoom);
        grid.setGridLines(true);
        grid.horizontalScrollBar()->setValue(c.left);
        grid.verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(grid.leftCol(), c.left);
        ASSERT_EQ(grid.topRow(), c.top);
        const int pitch = c.zoom + 1;
        const int x0 = (c.col - c.left) * pitch; // the cell's first pixel column and row
        const int y0 = (c.row - c.top) * pitch;
        ASSERT_LT(x0 + pitch, grid.viewport()->width());
        ASSERT_LT(y0 + pitch, grid.viewport()->height());

        std::vector<QPoint> selected;
        grid.onSelectCell = [&](int col, int row) {
            selected.emplace_back(col, row);
            return true;
        };
        const QPoint centre(x0 + c.zoom / 2, y0 + c.zoom / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(centre), grid.viewport()->mapToGlobal(QPointF(centre)),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(grid.viewport(), &event);
        }
        EXPECT_EQ(selected, std::vector<QPoint>{QPoint(c.col, c.row)});
        ASSERT_EQ(grid.col(), c.col);
        ASSERT_EQ(grid.row(), c.row);

        // Cells white, the current one black inside, its outline red.
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            fill = col == c.col && row == c.row ? 0x000000 : 0xFFFFFF;
            return true;
        });
        const QImage image = grid.viewport()->grab().toImage();
        const QColor red(255, 0, 0);
        const QColor white(255, 255, 255);
        const int midX = x0 + c.zoom / 2;
        const int midY = y0 + c.zoom / 2;
        // The outline covers the lines around the cell and the cell's edge pixels.
        for (const QPoint p : {QPoint(x0 - 1, midY), QPoint(x0 + 1, midY), QPoint(x0 + c.zoom, midY),
                               QPoint(midX, y0 - 1), QPoint(midX, y0 + c.zoom)})
            EXPECT_EQ(image.pixelColor(p), red) << "at " << p.x() << "," << p.y();
        // Just outside it the neighbouring cells are untouched.
        for (const QPoint p : {QPoint(x0 - 2, midY), QPoint(x0 + c.zoom + 1, midY),
                               QPoint(midX, y0 - 2), QPoint(midX, y0 + c.zoom + 1)})
            EXPECT_EQ(image.pixelColor(p), white) << "at " << p.x() << "," << p.y();
    }
}

// ---- rendering ---------------------------------------------------------------------

TEST(DrawGridRender, StartsAsFourByFourWhiteCellsOfFive)
{
    DrawGrid grid;
    EXPECT_EQ(grid.colCount(), 4);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.defaultColWidth(), 5);
    EXPECT_EQ(grid.defaultRowHeight(), 5);
    EXPECT_FALSE(grid.gridLines());
    EXPECT_EQ(grid.color(), 0xFFFFFFu);
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);
}

// Every pixel of the viewport, against the layout worked out independently: cells in
// the colours the owner gives, lines, and the background beyond the last column/row.
TEST(DrawGridRender, EveryPixelShowsItsCellLineOrBackground)
{
    struct Case {
        int cols, rows, zoom;
        bool lines;
        int left, top;
        TColor background, line;
    };
    const Case cases[] = {
        {30, 25, 2, false, 0, 0, 0xFFFFFF, 0},          // all shown, background beyond
        {100, 90, 3, true, 7, 5, 0xFFFFFF, 0xC0C0C0},   // scrolled
        {100, 90, 5, true, 3, 9, 0xC0C0C0, 0x808080},   // grey lines on silver
        {9, 40, 20, true, 0, 30, 0x123456, 0xC0C0C0},   // large cells, few columns
        {200, 200, 7, false, 150, 170, 0x00FF00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " lines " << c.lines);
        DrawGrid grid;
        grid.resize(230, 190);
        grid.show();
        grid.setColCount(c.cols);
        grid.setRowCount(c.rows);
        grid.setDefaultColWidth(c.zoom);
        grid.setDefaultRowHeight(c.zoom);
        grid.setGridLines(c.lines);
        grid.setColor(c.background);
        grid.horizontalScrollBar()->setValue(c.left);
        grid.verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(grid.leftCol(), c.left);
        ASSERT_EQ(grid.topRow(), c.top);
        auto cellColor = [](int col, int row) {
            return TColor(col * 5 % 256) | TColor(row * 7 % 256) << 8 | TColor(0x80) << 16;
        };
        // The current cell (0, 0) has its own test.
        const QRect currentArea = grid.cellRect(0, 0).adjusted(-1, -1, 1, 1);
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            if (col != 0 || row != 0) {
                EXPECT_EQ(fill, c.background);
            }
            if ((col + row) % 3 == 0)
                return false;
            fill = cellColor(col, row);
            return true;
        });
        const QImage image = grid.viewport()->grab().toImage();
        const int pitch = c.zoom + (c.lines ? 1 : 0);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int col = c.left + x / pitch;
                const int row = c.top + y / pitch;
                TColor want;
                if (currentArea.contains(x, y))
                    continue;
                if (col >= c.cols || row >= c.rows)
                    want = c.background;
                else if (x % pitch == c.zoom || y % pitch == c.zoom)
                    want = c.line;
                else
                    want = (col + row) % 3 == 0 ? c.background : cellColor(col, row);
                if ((image.pixel(x, y) & 0xFFFFFF) != (expectedRgb(want) & 0xFFFFFF) &&
                    wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The current cell's 3-pixel outline and its inside, by what the owner made of its fill;
// the fixed colours also pin red to the low byte of a colour.
TEST(DrawGridRender, CurrentCellOutlineFollowsTheFill)
{
    struct Case {
        bool change;
        TColor fill;
        QColor outline;
    };
    DrawGrid probe;
    const Case cases[] = {
        {true, 0x000000, QColor(255, 0, 0)},    // black: pure red
        {true, 0xFF0000, QColor(255, 0, 255)},  // blue: magenta
        {true, 0x00FF00, QColor(255, 255, 0)},  // green: yellow
        {false, probe.highlightColor(), QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.fill << " changed " << c.change);
        DrawGrid grid;
        grid.resize(120, 120);
        grid.show();
        grid.setDefaultColWidth(10);
        grid.setDefaultRowHeight(10);
        grid.setGridLines(true);
        grid.setCurrentCell(1, 1);
        TColor prepared = 0;
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            if (col != 1 || row != 1)
                return false;
            prepared = fill;
            if (c.change)
                fill = c.fill;
            return c.change;
        });
        const QImage image = grid.viewport()->grab().toImage();
        EXPECT_EQ(prepared, grid.highlightColor());
        const QRect r = grid.cellRect(1, 1);
        const int midY = r.center().y();
        // One pixel outside the cell (on the lines around it) and one inside its edge;
        // the edge pixel itself may carry the focus rectangle.
        EXPECT_EQ(image.pixelColor(r.left() - 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.left() + 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.right() + 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.center().x(), r.top() - 1), c.outline);
        EXPECT_EQ(image.pixelColor(r.center().x(), r.bottom() + 1), c.outline);
        EXPECT_EQ(image.pixelColor(r.center()).rgb() & 0xFFFFFF,
                  expectedRgb(c.fill) & 0xFFFFFF);
        // Two pixels outside, the neighbours are untouched.
        EXPECT_EQ(image.pixelColor(r.left() - 2, midY), QColor(255, 255, 255));
    }
}

// With the focus, the current cell's edge carries a dotted rectangle that inverts the
// outline beneath it; without, the edge is plain outline.
TEST(DrawGridRender, FocusRectangleDotsTheCurrentCellsEdge)
{
    DrawGrid grid;
    grid.resize(120, 120);
    grid.setDefaultColWidth(10);
    grid.setDefaultRowHeight(10);
    grid.setCurrentCell(1, 1);
    grid.onDrawCell = cellByCell([](int, int, TColor& fill) {
        fill = 0x000000; // outline pure red
        return true;
    });
    grid.show();
    grid.activateWindow();
    grid.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.hasFocus());
    const QRect r = grid.cellRect(1, 1);
    auto edge = [&] {
        const QImage image = grid.viewport()->grab().toImage();
        std::string dots;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, r.top());
            dots += c == QColor(255, 0, 0) ? 'o' : c == QColor(0, 255, 255) ? 'i' : '?';
        }
        return dots;
    };
    const std::string focused = edge();
    EXPECT_TRUE(focused == "ioioioioio" || focused == "oioioioioi") << focused;
    grid.clearFocus();
    EXPECT_EQ(edge(), "oooooooooo");
}

} // namespace
