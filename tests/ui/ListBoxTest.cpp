// The item list changes its selection only when the user picks a row, and runs its click
// handler once for that row.
#include "ui/controls/ListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zarvel::ui::ListBox;

namespace {

// Five rows of 13 pixels in a list tall enough for ten.
struct ListBoxInput : ::testing::Test {
    ListBox list;
    std::vector<int> clicks; // the selected row each time the handler ran

    void SetUp() override
    {
        list.resize(121, 140);
        list.setRows({"a_1.bmp", "a_2.bmp", "a_3.bmp", "a_4.bmp", "a_5.bmp"});
        list.onClick = [this] { clicks.push_back(list.itemIndex()); };
        list.show();
    }

    QPoint rowPoint(int row) const { return list.visualItemRect(list.item(row)).center(); }
    QPoint belowTheRows() const { return QPoint(20, list.visualItemRect(list.item(4)).bottom() + 30); }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, list.viewport()->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, mods);
        QApplication::sendEvent(list.viewport(), &event);
    }
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pos, button, mods);
        mouse(QEvent::MouseButtonRelease, pos, button, mods);
    }
    void key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, code, mods, code == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(&list, &event);
    }
};

} // namespace

TEST_F(ListBoxInput, OnlyALeftClickOnARowOrTheKeysSelect)
{
    click(rowPoint(2));
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(clicks, (std::vector<int>{2}));
    click(rowPoint(2)); // the selected row counts
    EXPECT_EQ(clicks, (std::vector<int>{2, 2}));

    clicks.clear();
    const struct {
        const char* name;
        QPoint pos;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
    } others[] = {
        {"right click on another row", rowPoint(4), Qt::RightButton, Qt::NoModifier},
        {"middle click", rowPoint(0), Qt::MiddleButton, Qt::NoModifier},
        {"click below the last row", belowTheRows(), Qt::LeftButton, Qt::NoModifier},
        {"Ctrl+click on the selected row", rowPoint(2), Qt::LeftButton, Qt::ControlModifier},
        {"Ctrl+click on another row", rowPoint(3), Qt::LeftButton, Qt::ControlModifier},
        {"Shift+click on another row", rowPoint(0), Qt::LeftButton, Qt::ShiftModifier},
    };
    for (const auto& o : others) {
        click(o.pos, o.button, o.mods);
        EXPECT_EQ(list.itemIndex(), 2) << o.name;
        EXPECT_EQ(list.currentRow(), 2) << o.name;
    }
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(list.itemIndex(), 2) << "Ctrl+Space";
    EXPECT_TRUE(clicks.empty());

    key(Qt::Key_Down);
    key(Qt::Key_Home);
    key(Qt::Key_Space); // selects the row it is on: no change, no handler
    EXPECT_EQ(clicks, (std::vector<int>{3, 0}));
    EXPECT_EQ(list.itemIndex(), 0);
}

TEST_F(ListBoxInput, SelectionSetByCodeBetweenPressAndReleaseRunsNothing)
{
    // A playback tick selects another row while the button is down.
    mouse(QEvent::MouseButtonPress, rowPoint(1));
    list.setItemIndex(4);
    mouse(QEvent::MouseButtonRelease, rowPoint(1));
    EXPECT_EQ(clicks, (std::vector<int>{1}));

    // A drag reports the row it ends on once, at the release, also after a tick.
    clicks.clear();
    mouse(QEvent::MouseButtonPress, rowPoint(0));
    mouse(QEvent::MouseMove, rowPoint(1));
    mouse(QEvent::MouseMove, rowPoint(2));
    EXPECT_EQ(list.itemIndex(), 2);
    list.setItemIndex(4);
    mouse(QEvent::MouseButtonRelease, rowPoint(2));
    EXPECT_EQ(clicks, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.itemIndex(), 2);

    // The second press of a double click on the same row adds nothing; on another row
    // it is a click there.
    clicks.clear();
    click(rowPoint(3));
    mouse(QEvent::MouseButtonDblClick, rowPoint(3));
    mouse(QEvent::MouseButtonRelease, rowPoint(3));
    EXPECT_EQ(clicks, (std::vector<int>{3}));
    click(rowPoint(1));
    mouse(QEvent::MouseButtonDblClick, rowPoint(2));
    mouse(QEvent::MouseButtonRelease, rowPoint(2));
    EXPECT_EQ(clicks, (std::vector<int>{3, 1, 2}));
}

TEST(ListBoxRows, FileNamesKeepTheirBytes)
{
    ListBox list;
    const std::vector<std::string> names = {"kl\xE4id_1.bmp", "walk_1.bmp", "\xC3\xA9t\xC3\xA9_1.bmp"};
    list.setFileNames(names);
    ASSERT_EQ(list.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.fileName(row), names[static_cast<std::size_t>(row)]);
    EXPECT_EQ(list.rows()[1], "walk_1.bmp");
    EXPECT_EQ(list.rows()[2], QString::fromUtf8("\xC3\xA9t\xC3\xA9_1.bmp"));
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(list.fileName(3), "");

    list.setRows({"a_1.bmp"}); // rows given as text
    EXPECT_EQ(list.fileName(0), "a_1.bmp");
}
