// Every change of the item's pixels through the grid is one step of undo per gesture.
#include "EditorFixture.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/SpeedButton.h"

#include <functional>
#include <utility>
#include <vector>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;

namespace {

using Cells = std::vector<std::pair<int, int>>;

bool samePixels(const Bitmap& a, const Bitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

// Keys (with auto-repeat), one wheel notch, the auto-scroll while the button is held and
// a drag that began with a pipette pick each mark the item changed and add exactly one
// snapshot, taken before the gesture's first pixel changed: one undo takes the whole
// gesture back and leaves the stroke before it.
TEST_F(Editor, EveryGestureIsOneUndoStep)
{
    const QPoint beyondTheCells(200, 0); // right of the last column, inside the viewport
    const struct {
        const char* name;
        SpeedButton* tool;
        std::function<void()> gesture;
        Cells painted;
    } cases[] = {
        {"arrow key held", form.sbDraw,
         [&] {
             form.DrawGrid1->setCurrentCell(0, 1);
             hold(Qt::Key_Right, 2);
         },
         {{1, 1}, {2, 1}, {3, 1}}},
        {"arrow key held, repeats not flagged", form.sbDraw,
         [&] {
             form.DrawGrid1->setCurrentCell(0, 1);
             hold(Qt::Key_Right, 2, false);
         },
         {{1, 1}, {2, 1}, {3, 1}}},
        {"End key", form.sbDel,
         [&] {
             form.DrawGrid1->setCurrentCell(1, 0);
             key(Qt::Key_End);
         },
         {{5, 0}}},
        {"wheel notch", form.sbDraw,
         [&] {
             form.DrawGrid1->setCurrentCell(2, 1);
             wheel(-1);
         },
         {{2, 2}}},
        {"pipette press, then drag", form.sbSelect,
         [&] {
             press(0, 0); // picks the coat colour and turns the tool to draw
             moveTo(1, 1);
             moveTo(2, 1);
             release(2, 1);
         },
         {{1, 1}, {2, 1}}},
        {"pipette press, then auto-scroll", form.sbSelect,
         [&] {
             press(0, 4); // picks the blue of the earlier stroke
             mouse(QEvent::MouseMove, QPoint(beyondTheCells.x(), cellPoint(0, 4).y()));
             form.DrawGrid1->autoScrollStep();
             form.DrawGrid1->autoScrollStep();
             mouse(QEvent::MouseButtonRelease, QPoint(beyondTheCells.x(), cellPoint(0, 4).y()));
         },
         {{1, 4}, {2, 4}}},
        {"draw press, drag and auto-scroll", form.sbDraw,
         [&] {
             press(1, 3);
             moveTo(2, 3);
             mouse(QEvent::MouseMove, QPoint(beyondTheCells.x(), cellPoint(2, 3).y()));
             form.DrawGrid1->autoScrollStep();
             mouse(QEvent::MouseButtonRelease, QPoint(beyondTheCells.x(), cellPoint(2, 3).y()));
         },
         {{1, 3}, {2, 3}, {3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        dialogs.colors = {kBlue};
        form.Panel1->onClick();
        form.sbDraw->click();
        click(0, 4); // an earlier stroke
        form.BtnSave->click();
        ASSERT_FALSE(form.Changed);
        const int snapshots = form.ImageList1.count();
        const Bitmap before = form.ImageItem->picture();
        form.sbundo->setEnabled(false);

        c.tool->click();
        form.DrawGrid1->setFocus();
        c.gesture();
        for (const auto& [x, y] : c.painted)
            EXPECT_NE(item(x, y), before.pixel(x, y)) << x << "," << y;
        EXPECT_TRUE(form.Changed);
        EXPECT_TRUE(form.sbundo->isEnabled());
        EXPECT_EQ(form.ImageList1.count(), snapshots + 1);

        form.sbundo->click();
        EXPECT_TRUE(samePixels(form.ImageItem->picture(), before));
        EXPECT_EQ(item(0, 4), kBlue); // the earlier stroke stays
        EXPECT_EQ(form.ImageList1.count(), snapshots);
    }
}

TEST_F(Editor, EachNotchAndEachKeyPressIsAStepOfItsOwn)
{
    load();
    form.sbDraw->click();
    form.DrawGrid1->setFocus();
    wheel(-2);
    EXPECT_EQ(form.ImageList1.count(), 3);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(form.ImageList1.count(), 5);
    EXPECT_EQ(item(2, 2), core::clBlack);
    form.sbundo->click();
    EXPECT_EQ(item(2, 2), core::clWhite);
    EXPECT_EQ(item(1, 2), core::clBlack);

    // Moves that paint nothing add nothing: the pointer tool, or a key at the edge.
    form.sbMouse->click();
    key(Qt::Key_Left);
    form.sbDraw->click();
    form.DrawGrid1->setCurrentCell(0, 2);
    key(Qt::Key_Left);
    EXPECT_EQ(form.ImageList1.count(), 4);
}

// A key still down when the grid lost the focus (a message box took it, say) sends no
// release to the grid: its next press there starts a stroke of its own, so that one undo
// never takes back two strokes.
TEST_F(Editor, AKeyHeldWhileTheFocusWentStartsANewStrokeOnItsNextPress)
{
    load();
    form.sbDraw->click();
    form.DrawGrid1->setFocus();
    form.DrawGrid1->setCurrentCell(0, 2);
    const int snapshots = form.ImageList1.count();
    time += 1000;
    sendKey(QEvent::KeyPress, Qt::Key_Right, false); // paints (1, 2), and stays down
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form.DrawGrid1, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form.DrawGrid1, &in);
    time += 1000;
    sendKey(QEvent::KeyPress, Qt::Key_Right, false); // paints (2, 2)
    sendKey(QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_EQ(form.ImageList1.count(), snapshots + 2);

    form.sbundo->click();
    EXPECT_EQ(item(2, 2), core::clWhite);
    EXPECT_EQ(item(1, 2), core::clBlack);
}

// The second press of a double click does nothing only on the cell of the first press.
TEST_F(Editor, QuickPressesOnNeighbouringCellsAllPaint)
{
    load();
    form.sbDraw->click();
    ASSERT_EQ(form.DrawGrid1->defaultColWidth(), 5);
    const auto quickPress = [&](int col, int row, QEvent::Type type) {
        time += 100; // well within the double-click time
        send(type, cellPoint(col, row));
    };
    // The platform reports the press on the neighbouring cell, 5 pixels away, as the
    // second press of a double click.
    click(1, 2);
    quickPress(2, 2, QEvent::MouseButtonDblClick);
    release(2, 2);
    EXPECT_EQ(item(1, 2), core::clBlack);
    EXPECT_EQ(item(2, 2), core::clBlack);

    // On the same cell it paints nothing and starts no drag, however the platform saw it.
    for (const QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonPress}) {
        click(3, 3);
        quickPress(3, 3, type);
        moveTo(4, 3);
        release(4, 3);
        EXPECT_EQ(item(4, 3), core::clWhite);
    }
    // A third quick press is a first press again, and so is a late one.
    click(3, 3);
    quickPress(3, 3, QEvent::MouseButtonDblClick);
    release(3, 3);
    quickPress(3, 3, QEvent::MouseButtonPress);
    moveTo(4, 3);
    release(4, 3);
    EXPECT_EQ(item(4, 3), core::clBlack);
    click(1, 4);
    time += 5000;
    press(1, 4);
    moveTo(2, 4);
    release(2, 4);
    EXPECT_EQ(item(2, 4), core::clBlack);
}
