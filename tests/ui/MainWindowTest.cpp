/*
 * Drives the main window through its public controls and fields and checks what they show
 * afterwards. Most tests build a TForm1 on a SpriteFixture's folders and on ScriptedDialogs, which
 * records errors and supplies browse results in place of real boxes. The loading tests share one
 * path: a text goes into FilenameEdit1, Button1 lists its folder into ListBox1 and ItemFolder, and
 * failures land in dialogs.errors. That list keeps growing until a test clears it, so counts of
 * errors depend on the steps before them.
 */
#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"
#include "ui/controls/Timer.h"
#include "ui/controls/TrackBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zarvel;
using namespace zarvel::ui;

namespace {

// GoogleTest builds a fresh object of this type for each TEST_F, so no rows, errors or button
// states carry over between tests. Inside one test the loops do share the form.
struct MainWindow : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    // This member must stay last. Members are built in declaration order and form's initializer
    // reads fixture.programFile and dialogs; they are destroyed in reverse, so the form goes
    // first.
    TForm1 form{fixture.programFile, dialogs};
};

} // namespace

TEST_F(MainWindow, ControlsStandAtTheirPlaces)
{
    EXPECT_EQ(form.windowTitle(), "Zarvel MainForm");
    EXPECT_EQ(form.size(), QSize(699, 488)); // client area of the 707 x 515 window
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    // Each QRect is x, y, width, height within the control's parent. DrawGrid1, for example, spans
    // x 264 to 264 + 425 = 689 and y 32 to 32 + 449 = 481, just inside the 699 x 488 client area.
    const struct { QWidget* control; QRect place; } places[] = {
        {form.FilenameEdit1, {8, 8, 169, 21}},   {form.Button1, {184, 8, 52, 20}},
        {form.CheckBox1, {8, 33, 65, 17}},       {form.Image1, {8, 56, 161, 121}},
        {form.ImageItem, {192, 56, 49, 57}},     {form.ImagePuppy, {160, 344, 49, 57}},
        {form.BtnSave, {176, 128, 79, 25}},      {form.cbAutosave, {176, 160, 73, 17}},
        {form.SpeedButton1, {8, 184, 23, 22}},   {form.SpeedButton2, {32, 184, 23, 22}},
        {form.SpeedButton3, {56, 184, 23, 22}},  {form.SpeedButton4, {112, 184, 23, 22}},
        {form.SpeedButton7, {136, 184, 23, 22}}, {form.SpeedButton8, {160, 184, 23, 22}},
        {form.ListBox1, {8, 208, 121, 273}},     {form.TrackBar1, {128, 208, 57, 25}},
        {form.Panel1, {264, 8, 25, 25}},         {form.Panel3, {296, 8, 25, 25}},
        {form.sbMouse, {328, 8, 23, 22}},        {form.sbDraw, {352, 8, 23, 22}},
        {form.sbDel, {376, 8, 23, 22}},          {form.sbSelect, {400, 8, 23, 22}},
        {form.sbPen1, {432, 8, 23, 22}},         {form.sbPen2, {456, 8, 23, 22}},
        {form.sbPen3, {480, 8, 23, 22}},         {form.sbShowPuppy, {512, 0, 23, 22}},
        {form.Panel2, {512, 22, 23, 10}},        {form.sbGutter, {544, 8, 23, 22}},
        {form.sbzoomin, {576, 8, 23, 22}},       {form.sbZoomOut, {600, 8, 23, 22}},
        {form.sbundo, {632, 8, 23, 22}},         {form.SpeedButton9, {664, 8, 23, 22}},
        {form.DrawGrid1, {264, 32, 425, 449}},
    };
    // EXPECT rather than ASSERT lets one run report every misplaced control. The message gives
    // class and expected position, because many entries share the class SpeedButton.
    for (const auto& p : places)
        EXPECT_EQ(p.control->geometry(), p.place) << p.control->metaObject()->className() << " at " << p.place.x()
                                                  << "," << p.place.y();

    // Enlarging the window moves nothing.
    form.resize(900, 700);
    EXPECT_EQ(form.DrawGrid1->geometry(), QRect(264, 32, 425, 449));
    EXPECT_EQ(form.ListBox1->geometry(), QRect(8, 208, 121, 273));
}

TEST_F(MainWindow, StartsInItsInitialState)
{
    // Groups 1, 2, 3 and 5 each start with exactly one button down. Groups 4 and 8 hold a single
    // button each, and group 0 marks plain push buttons, which start up.
    const struct { SpeedButton* button; bool down; int group; } buttons[] = {
        {form.SpeedButton1, true, 1},  {form.SpeedButton2, false, 1}, {form.SpeedButton3, false, 1},
        {form.SpeedButton4, false, 0}, {form.SpeedButton7, false, 5}, {form.SpeedButton8, true, 5},
        {form.sbMouse, true, 2},       {form.sbDraw, false, 2},       {form.sbDel, false, 2},
        {form.sbSelect, false, 2},     {form.sbPen1, true, 3},        {form.sbPen2, false, 3},
        {form.sbPen3, false, 3},       {form.sbShowPuppy, true, 4},   {form.sbGutter, false, 8},
        {form.sbzoomin, false, 0},     {form.sbZoomOut, false, 0},    {form.sbundo, false, 0},
        {form.SpeedButton9, false, 0},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->isDown(), b.down) << b.button->geometry().x() << "," << b.button->geometry().y();
        EXPECT_EQ(b.button->groupIndex(), b.group);
    }
    // Each of these two is alone in its group. Without allowAllUp a click could press it but never
    // release it, as no other button in the group could raise it.
    EXPECT_TRUE(form.sbShowPuppy->allowAllUp());
    EXPECT_TRUE(form.sbGutter->allowAllUp());
    EXPECT_FALSE(form.sbundo->isEnabled());
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.cbAutosave->isChecked());
    EXPECT_EQ(form.ListBox1->rowCount(), 0);
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_TRUE(form.ImageItem->picture().isEmpty());
    EXPECT_TRUE(form.ImagePuppy->picture().isEmpty());
    // isHidden() tells the control's own state, while isVisible() would also be false merely
    // because the window around it is not shown.
    EXPECT_TRUE(form.ImagePuppy->isHidden());
    EXPECT_EQ(form.FilenameEdit1->text().toStdString(), fixture.root + "tep_kleider/kleid/liste.txt");

    EXPECT_EQ(form.Panel1->color(), core::clBlack);
    // The lowest byte of a colour is red: 0x0080FF is red 255, green 128, blue 0, an orange.
    // ColorDialog2 starts black instead, so the first tint dialog does not open on the swatch's
    // colour.
    EXPECT_EQ(form.Panel2->color(), 0x0080FFu);
    EXPECT_EQ(form.Panel3->color(), core::clWhite);
    EXPECT_EQ(form.ColorDialog1.Color, core::clBlack);
    EXPECT_EQ(form.ColorDialog2.Color, core::clBlack);
    EXPECT_EQ(form.ColorDialog3.Color, core::clWhite);

    EXPECT_EQ(form.TrackBar1->minimum(), 50);
    EXPECT_EQ(form.TrackBar1->maximum(), 500);
    EXPECT_EQ(form.TrackBar1->position(), 250);
    EXPECT_EQ(form.TrackBar1->tickInterval(), 100);
    EXPECT_FALSE(form.Timer1->enabled());
    EXPECT_EQ(form.Timer1->interval(), 250);

    // This 4 x 4 size comes from no item. A switch sets the grid to the item's own size, such as 4
    // x 3, and an empty bitmap gives 1 x 1.
    EXPECT_EQ(form.DrawGrid1->colCount(), 4);
    EXPECT_EQ(form.DrawGrid1->rowCount(), 4);
    EXPECT_EQ(form.DrawGrid1->defaultColWidth(), 5);
    EXPECT_EQ(form.DrawGrid1->defaultRowHeight(), 5);
    EXPECT_FALSE(form.DrawGrid1->gridLines());
    EXPECT_EQ(form.DrawGrid1->color(), core::clWhite);
    EXPECT_EQ(form.DrawGrid1->col(), 0);
    EXPECT_EQ(form.DrawGrid1->row(), 0);

    EXPECT_EQ(form.ItemFolder, "");
    // Must agree with CheckBox1, which starts checked: checked goes with the female folder,
    // unchecked with the male one.
    EXPECT_EQ(form.PuppyFolder, fixture.female);
    EXPECT_EQ(form.BackColor, core::clWhite);
    EXPECT_EQ(form.CurrentIndex, -1);
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.AnimFrame, 0);
    EXPECT_EQ(form.AnimStart, 0);
    EXPECT_TRUE(form.ImageList1.isEmpty());
    EXPECT_TRUE(form.ImageList2.isEmpty());
}

TEST_F(MainWindow, TabOrderRunsThroughTheFocusableControls)
{
    // The file name control is represented by its inner line edit, since that is the widget that
    // takes the focus.
    QWidget* expected[] = {form.FilenameEdit1->edit(), form.CheckBox1, form.Button1, form.ListBox1,
                           form.DrawGrid1, form.TrackBar1, form.BtnSave, form.cbAutosave};
    QWidget* w = expected[0];
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        // Step off the control just matched before filtering; otherwise the loop below would stop
        // on it again at once.
        w = w->nextInFocusChain();
        // Qt's focus chain links all widgets of the window, not just tab stops, so the others are
        // passed over here. isVisibleTo(&form) asks whether a widget would show if the form did,
        // which also works while the form is not shown.
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&form) || w == form.DrawGrid1->viewport()
               || w->focusProxy())
            w = w->nextInFocusChain();
        EXPECT_EQ(w, expected[i]) << "position " << i;
    }
    for (SpeedButton* b : form.findChildren<SpeedButton*>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
}

TEST(SpeedButtonGroups, FollowGroupAndAllowAllUpRules)
{
    QWidget parent;
    // The buttons are declared after their parent so that they are destroyed first and detach from
    // it. In the other order the parent would try to delete objects that live on the stack.
    SpeedButton a(&parent), b(&parent), toggle(&parent), plain(&parent);
    a.setGroupIndex(2);
    b.setGroupIndex(2);
    toggle.setGroupIndex(4);
    toggle.setAllowAllUp(true);
    std::vector<std::string> log;
    // The sign is read when the handler runs, so the log shows the state the button already has at
    // that moment: "+" for down, "-" for up.
    auto record = [&log](const char* name, SpeedButton& button) {
        button.onClick = [&log, name, &button] { log.push_back(std::string(name) + (button.isDown() ? "+" : "-")); };
    };
    record("a", a);
    record("b", b);
    record("t", toggle);
    record("p", plain);

    a.click();      // goes down
    b.click();      // b down, a raised
    b.click();      // already down: stays down, handler still runs
    toggle.click(); // toggle down
    toggle.click(); // toggle up again
    plain.click();  // group 0 never stays down
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+", "b+", "t+", "t-", "p-"}));
    EXPECT_FALSE(a.isDown());
    EXPECT_TRUE(b.isDown());

    // Setting the state from code: going down raises the group; a down button of a group
    // that may not be all up stays down.
    a.setDown(true);
    EXPECT_TRUE(a.isDown());
    EXPECT_FALSE(b.isDown());
    a.setDown(false);
    EXPECT_TRUE(a.isDown());

    // A disabled button ignores clicks.
    b.setEnabled(false);
    b.click();
    EXPECT_FALSE(b.isDown());
    // Still the six entries from the clicks above: neither setDown() nor a click on a disabled
    // button runs a handler.
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(MainWindow, LoadListsTheFolderAndReplacesTheRows)
{
    // The content is no bitmap, which does not matter here: loading the list goes by name and does
    // not read the pictures.
    for (const char* name : {"walk_10.bmp", "walk_2.bmp", "Sit_1.BMP", "notes.txt"})
        SpriteFixture::writeText(fixture.items + name, "x");
    std::filesystem::create_directories(fixture.items + "sub.bmp");

    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    form.Button1->click();
    // The extension matches in either case, numbers sort by value (2 before 10), and the text file
    // and the folder named sub.bmp are left out.
    EXPECT_EQ(form.ListBox1->rows(), (QStringList{"Sit_1.BMP", "walk_2.bmp", "walk_10.bmp"}));
    EXPECT_EQ(form.ItemFolder, fixture.items);
    EXPECT_EQ(form.ListBox1->itemIndex(), -1);

    // A file that does not exist in the same folder gives the same rows.
    form.ListBox1->setItemIndex(1);
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "missing.txt"));
    form.Button1->click();
    EXPECT_EQ(form.ListBox1->rowCount(), 3);
    EXPECT_EQ(form.ListBox1->itemIndex(), -1);

    // A text without a folder part empties the list.
    form.FilenameEdit1->setText("liste.txt");
    form.Button1->click();
    EXPECT_EQ(form.ListBox1->rowCount(), 0);
    // A lone slash, unlike the empty string ItemFolder holds before the first load.
    EXPECT_EQ(form.ItemFolder, "/");
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A folder that is missing or cannot be listed is reported, and the rows and ItemFolder
// stay; an existing folder without bitmaps still lists nothing, without a word.
TEST_F(MainWindow, LoadOfAFolderThatCannotBeListedSaysSoAndKeepsTheList)
{
    SpriteFixture::writeText(fixture.items + "walk_1.bmp", "x");
    SpriteFixture::writeText(fixture.root + "plain.txt", "x");
    std::filesystem::create_directories(fixture.root + "empty");
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    form.Button1->click();
    // Select a row so that the failing loads below have a selection, rows and a folder they could
    // wrongly reset.
    form.ListBox1->setItemIndex(0);

    const struct {
        std::string text;
        std::string error; // empty: none
    } cases[] = {
        {fixture.root + "gone/liste.txt",
         "Cannot open file \"" + fixture.root + "gone/\". No such file or directory."},
        {fixture.root + "plain.txt/liste.txt",
         "Cannot open file \"" + fixture.root + "plain.txt/\". Not a directory."},
    };
    for (const auto& c : cases) {
        // Errors pile up across the cases, so the count of one below needs an empty list.
        dialogs.errors.clear();
        form.FilenameEdit1->setText(QString::fromStdString(c.text));
        form.Button1->click();
        ASSERT_EQ(dialogs.errors.size(), 1) << c.text;
        EXPECT_EQ(dialogs.errors[0].toStdString(), c.error);
        EXPECT_EQ(form.ListBox1->rows(), QStringList{"walk_1.bmp"});
        EXPECT_EQ(form.ListBox1->itemIndex(), 0);
        EXPECT_EQ(form.ItemFolder, fixture.items);
    }

    dialogs.errors.clear();
    form.FilenameEdit1->setText(QString::fromStdString(fixture.root + "empty/liste.txt"));
    form.Button1->click();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(form.ListBox1->rowCount(), 0);
    EXPECT_EQ(form.ItemFolder, fixture.root + "empty/");
}

// Started on a path: an item folder or a file in it goes into the edit as Load takes it,
// and the folder is listed; a path that is not valid text keeps its bytes, as Load does
// when the edit is set from them, until the user types another text.
TEST_F(MainWindow, StartOnAPathListsItsFolderAndKeepsItsBytes)
{
    // A hex escape takes in as many hex digits as follow it. It ends here because "n" is not one;
    // a letter from a to f would be swallowed.
    const std::string odd = fixture.root + "m\xE4ntel/"; // Latin-1, not valid UTF-8
    std::filesystem::create_directories(odd);
    for (const std::string& folder : {fixture.items, odd})
        SpriteFixture::writeText(folder + "walk_1.bmp", "x");

    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        {fixture.items.substr(0, fixture.items.size() - 1), fixture.items}, // the folder
        {fixture.items + "liste.txt", fixture.items},
        {odd, odd},
        {odd + "liste.txt", odd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // All cases expect the same single row, so the list is emptied first; otherwise rows left
        // by the previous case would pass.
        form.ListBox1->setFileNames({});
        form.startOn(c.path);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(form.FilenameEdit1->fileName(), c.folder + "liste.txt");
        EXPECT_EQ(form.ItemFolder, c.folder);
        EXPECT_EQ(form.ListBox1->rows(), QStringList{"walk_1.bmp"});
    }

    // Text typed over it is taken as typed.
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    // The last case left the Latin-1 path in the edit, so this fails if the kept bytes outlive a
    // new text.
    EXPECT_EQ(form.FilenameEdit1->fileName(), fixture.items + "liste.txt");

    // A path that names nothing is reported by Load.
    form.startOn(fixture.root + "gone/liste.txt");
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].toStdString(),
              "Cannot open file \"" + fixture.root + "gone/\". No such file or directory.");
}

TEST_F(MainWindow, FailuresReachTheErrorBoxWithTheFullStopRule)
{
    SpriteFixture::writeText(fixture.items + "a_1.bmp", "x");
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    form.Button1->click();
    form.ListBox1->setItemIndex(0);
    // setItemIndex() only moves the highlight and runs no handler, so it is called by hand.
    // Loading succeeded without liste.txt; the switch is the first step that needs it.
    form.ListBox1->onClick(); // as a user's click on the row
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].toStdString(),
              "Cannot open file \"" + fixture.items + "liste.txt\". No such file or directory.");
    EXPECT_EQ(form.CurrentIndex, -1);
}

TEST_F(MainWindow, BrowseFillsTheEditOnlyWhenConfirmed)
{
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    dialogs.browseResult = QString::fromStdString(fixture.male + "liste.txt");
    form.FilenameEdit1->browseButton()->click();
    EXPECT_EQ(dialogs.browseStartFolder.toStdString(), fixture.items);
    EXPECT_EQ(dialogs.browsePreselected.toStdString(), fixture.items + "liste.txt");
    EXPECT_EQ(form.FilenameEdit1->text().toStdString(), fixture.male + "liste.txt");

    // Alt+Down in the edit opens it too; cancelling keeps the text.
    dialogs.browseResult.clear();
    // A marker value: cancelling leaves the text alone, so only the overwritten start folder
    // proves that the keys opened the dialog.
    dialogs.browseStartFolder = "unchanged";
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(form.FilenameEdit1->edit(), &altDown);
    EXPECT_EQ(dialogs.browseStartFolder.toStdString(), fixture.male);
    EXPECT_EQ(form.FilenameEdit1->text().toStdString(), fixture.male + "liste.txt");

    // A folder that does not exist is not offered as the start.
    form.FilenameEdit1->setText("/no/such/folder/liste.txt");
    form.FilenameEdit1->browse();
    EXPECT_EQ(dialogs.browseStartFolder, QString());
}

TEST_F(MainWindow, AboutBoxIsNewForEveryClick)
{
    std::vector<const QDialog*> shown;
    // Runs in place of the modal loop, while the dialog exists. Afterwards only the number of
    // stored pointers is used, never what they point to.
    dialogs.modal = [&shown](QDialog& dialog) {
        shown.push_back(&dialog);
        auto* about = dynamic_cast<TForm3*>(&dialog);
        // ASSERT_NE would not compile in a lambda that returns a value, hence EXPECT_NE followed
        // by a plain test.
        EXPECT_NE(about, nullptr);
        if (about) {
            EXPECT_EQ(about->windowTitle(), "Info");
            EXPECT_EQ(about->pos(), QPoint(311, 211));
            EXPECT_EQ(about->size(), QSize(172, 161));
            EXPECT_EQ(about->Label1->text(), "Zarvel 0.2");
            EXPECT_EQ(about->Label3->text(), "Mail:");
            EXPECT_EQ(about->BitBtn1->text(), "&Close");
            EXPECT_EQ(about->BitBtn1->geometry(), QRect(40, 104, 89, 25));
            // Escape does nothing; the access key C closes the box.
            int closed = 0;
            QObject::connect(about, &QDialog::finished, [&closed] { ++closed; });
            about->show();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(about, &escape);
            // A plain QDialog rejects itself on Escape and emits finished, which would make this
            // 1.
            EXPECT_EQ(closed, 0);
            // Sent without Alt: the bare letter marked in "&Close" is enough.
            QKeyEvent c(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
            QApplication::sendEvent(about, &c);
            EXPECT_EQ(closed, 1);
        }
        return int(QDialog::Rejected);
    };
    form.SpeedButton9->click();
    form.SpeedButton9->click();
    EXPECT_EQ(shown.size(), 2u);
}
