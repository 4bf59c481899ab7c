#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/controls/ColorConvert.h"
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
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace zarvel;
using namespace zarvel::ui;
using core::Bitmap;
using core::TColor;

namespace {

// Six frames f_0 .. f_5; the item of frame k is a 3 x 3 square of colour kColor + k, placed
// with its top-left pixel at preview (80, 78) (anchors 0, 0, which are missing from the lists).
constexpr TColor kColor = 0x204060;
// The square covers x 80 to 82 and y 78 to 80, so the probe is the middle of its top row. An edit
// of item pixel (1, 1) lands at (81, 79) and leaves the probe alone.
constexpr int kProbeX = 81;
constexpr int kProbeY = 78;

// The order of the members matters: the form is built from the program file and the dialogs, so
// both must exist before it and outlive it.
struct Animation : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};

    // Writes the files first and loads the list last. One test calls this again in the middle of
    // its run to restore the files and reload the form.
    void SetUp() override
    {
        SpriteFixture::writeText(fixture.female + "liste.txt", "");
        SpriteFixture::writeText(fixture.items + "liste.txt", "");
        // The two folders hold files of the same names. The colour step per frame is one, so f_5
        // has 0x204065.
        for (int k = 0; k < 6; ++k) {
            const std::string name = "f_" + std::to_string(k) + ".bmp";
            SpriteFixture::write(SpriteFixture::solid(2, 2, 0x808080), fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(3, 3, kColor + TColor(k)), fixture.items + name);
        }
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
    }

    // Confirms the range dialog with the given rows selected (-1: leave as preselected, -2: none).
    void chooseRange(int start, int end, int result = TForm2::mrOk)
    {
        // Captured by value, because the handler runs only at a later click, when the arguments of
        // chooseRange are gone. The cast to a reference throws if some other dialog opens.
        dialogs.modal = [=](QDialog& dialog) {
            auto& range = dynamic_cast<TForm2&>(dialog);
            if (start != -1)
                range.ListBox1->setItemIndex(start);
            if (end != -1)
                range.ListBox2->setItemIndex(end);
            return result;
        };
    }

    void clickRow(int row)
    {
        // Selecting a row from code does not load its item, as the playback test shows, so the
        // click handler is called as well.
        form.ListBox1->setItemIndex(row);
        form.ListBox1->onClick();
    }

    // Gives the frame number back from the colour: 0x204063 - 0x204060 is 3. A picture without the
    // item at the probe gives a number outside 0 to 5.
    int frameShown(const Bitmap& frame) { return int(frame.pixel(kProbeX, kProbeY) - kColor); }
    int previewFrame() { return frameShown(form.Image1->picture()); }
    // Calls the handler directly, so playback tests step frame by frame without waiting for the
    // interval.
    void tick() { form.Timer1->onTimer(); }
};

} // namespace

TEST_F(Animation, RangeDialogOpensWithTheEditedRowPreselected)
{
    clickRow(3);
    bool asked = false;
    // Capturing by reference works here because the dialog runs inside the click below, while the
    // locals still exist.
    dialogs.modal = [&](QDialog& dialog) {
        asked = true;
        auto& range = dynamic_cast<TForm2&>(dialog);
        EXPECT_EQ(range.windowTitle(), "Animationselect");
        EXPECT_EQ(range.size(), QSize(287, 305));
        EXPECT_EQ(range.Label1->text(), "Startframe");
        EXPECT_EQ(range.Label2->text(), "Endframe");
        EXPECT_EQ(range.ListBox1->geometry(), QRect(8, 24, 121, 233));
        EXPECT_EQ(range.ListBox2->geometry(), QRect(152, 24, 121, 233));
        EXPECT_EQ(range.BitBtn1->text(), "Abort");
        EXPECT_EQ(range.BitBtn2->text(), "OK");
        EXPECT_TRUE(range.BitBtn2->isDefault());
        EXPECT_EQ(range.ListBox1->rows(), form.ListBox1->rows());
        EXPECT_EQ(range.ListBox1->itemIndex(), 3);
        EXPECT_EQ(range.ListBox2->itemIndex(), 3);
        EXPECT_TRUE(form.ImageList2.isEmpty()); // emptied before the dialog shows
        return TForm2::mrOk;
    };
    // A leftover frame, without which the list would be empty in the dialog anyway and the check
    // there would prove nothing.
    form.ImageList2.append(Bitmap(161, 121));
    form.SpeedButton4->click();
    // Without this a dialog that never opened would skip the expectations in the handler
    // unnoticed.
    EXPECT_TRUE(asked);
    ASSERT_EQ(form.ImageList2.count(), 1);
    EXPECT_EQ(frameShown(form.ImageList2.frame(0)), 3);
    EXPECT_EQ(form.AnimStart, 3);
}

TEST_F(Animation, RangeBuildsOneFrameForEachRow)
{
    // Both ends count: rows 2 to 5 give 5 - 2 + 1 = 4 frames, and frame k shows item 2 + k.
    chooseRange(2, 5);
    form.SpeedButton4->click();
    ASSERT_EQ(form.ImageList2.count(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(frameShown(form.ImageList2.frame(k)), 2 + k);
        EXPECT_EQ(form.ImageList2.frame(k).width(), 161);
        EXPECT_EQ(form.ImageList2.frame(k).height(), 121);
    }
    EXPECT_EQ(form.AnimStart, 2);
    // The build switches the editor from row to row, so the last row of the range is the edited
    // one afterwards.
    EXPECT_EQ(form.CurrentIndex, 5);
    EXPECT_EQ(form.ListBox1->itemIndex(), 5);

    // Abort afterwards: the animation is gone, AnimStart stays.
    chooseRange(0, 1, TForm2::mrAbort);
    // The four frames from above are still there at this click, so the empty list shows that they
    // were dropped.
    form.SpeedButton4->click();
    EXPECT_TRUE(form.ImageList2.isEmpty());
    EXPECT_EQ(form.AnimStart, 2);

    // The close box counts as not OK as well.
    chooseRange(0, 1, TForm2::mrCancel);
    form.SpeedButton4->click();
    EXPECT_TRUE(form.ImageList2.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(Animation, EmptyOrReversedRangesBuildNothing)
{
    chooseRange(5, 2); // end before start: silent, AnimStart stored
    form.SpeedButton4->click();
    EXPECT_TRUE(form.ImageList2.isEmpty());
    EXPECT_EQ(form.AnimStart, 5);

    // No end row means index -1, which lies before start 1, so this is a reversed range too and
    // raises no error.
    chooseRange(1, -2); // a start row without an end row
    form.SpeedButton4->click();
    EXPECT_TRUE(form.ImageList2.isEmpty());
    EXPECT_EQ(form.AnimStart, 1);
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // This case relies on the two before it having loaded no item, since the dialog preselects the
    // edited row. Start and end are then both -1, which is not reversed, and the one error names
    // that index.
    chooseRange(-1, -1); // nothing selected, nothing was edited
    form.SpeedButton4->click();
    EXPECT_TRUE(form.ImageList2.isEmpty());
    EXPECT_EQ(form.AnimStart, -1);
    EXPECT_EQ(dialogs.errors, QStringList{"List index out of bounds (-1)"});
}

// With unsaved changes the guard runs once, before the first frame: Autosave or Yes builds
// every frame, No or Abort (Escape) builds nothing and keeps the edited item.
TEST_F(Animation, GuardRunsOnceBeforeTheBuild)
{
    // The autosave case scripts Abort on purpose: had the question been asked, that answer would
    // have stopped the build. It also comes last, as it is the case that changes f_0.bmp on disk.
    const struct {
        const char* name;
        bool autosave;
        Dialogs::Answer answer;
        bool builds;
    } cases[] = {
        {"yes", false, Dialogs::Answer::Yes, true},
        {"no", false, Dialogs::Answer::No, false},
        {"abort", false, Dialogs::Answer::Abort, false},
        {"autosave", true, Dialogs::Answer::Abort, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(0);
        form.ImageItem->picture().setPixel(1, 1, 0x00FF00); // an unsaved edit
        // The pixel was written straight into the picture, so the flag is set by hand.
        form.Changed = true;
        form.cbAutosave->setChecked(c.autosave);
        dialogs.questions = 0;
        // One answer for each of the three rows, so that a guard asking before every frame would
        // show up in the count of questions.
        dialogs.answers = {c.answer, c.answer, c.answer};
        chooseRange(3, 5);

        form.SpeedButton4->click();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(dialogs.questions, c.autosave ? 0 : 1);
        ASSERT_EQ(form.ImageList2.count(), c.builds ? 3 : 0);
        for (int k = 0; k < form.ImageList2.count(); ++k)
            EXPECT_EQ(frameShown(form.ImageList2.frame(k)), 3 + k);
        EXPECT_EQ(form.CurrentIndex, c.builds ? 5 : 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), c.builds ? 5 : 0);
        EXPECT_EQ(form.Changed, !c.builds);
        if (!c.builds) {
            EXPECT_EQ(form.ImageItem->picture().pixel(1, 1), 0x00FF00u);
        }
        // Only autosave brings the edit to disk. Yes drops it, No and Abort leave it in the
        // editor, so in those cases the file keeps its old colour.
        EXPECT_EQ(core::readBmpFile(fixture.items + "f_0.bmp").pixel(1, 1), c.autosave ? 0x00FF00u : kColor);
        // Cleared so that the next pass can load row 0 without the guard stepping in.
        form.Changed = false;
    }
}

// An autosave that does not write the item builds nothing: a write that fails, or a file
// another program replaced that the user declines to overwrite.
TEST_F(Animation, AutosaveThatDoesNotWriteBuildsNothing)
{
    // With Yes the save goes ahead and fails on the directory, which gives one error. With No it
    // ends at the question, without an error.
    for (const auto overwrite : {Dialogs::Answer::Yes, Dialogs::Answer::No}) {
        const bool fails = overwrite == Dialogs::Answer::Yes;
        SCOPED_TRACE(fails ? "write fails" : "overwrite declined");
        // The pass before removed f_0.bmp, so the files are written anew and the list is loaded
        // again.
        SetUp();
        clickRow(0);
        form.Changed = true;
        form.cbAutosave->setChecked(true);
        std::filesystem::remove(fixture.items + "f_0.bmp");
        std::filesystem::create_directory(fixture.items + "f_0.bmp"); // cannot be replaced
        dialogs.overwriteAnswers = {overwrite};
        // The failing pass leaves its error behind, which would spoil the count of the second one.
        dialogs.errors.clear();
        chooseRange(3, 5);
        form.SpeedButton4->click();
        EXPECT_EQ(dialogs.errors.size(), fails ? 1 : 0);
        EXPECT_TRUE(form.ImageList2.isEmpty());
        EXPECT_EQ(form.CurrentIndex, 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), 0);
        EXPECT_TRUE(form.Changed);
        // Removes the empty directory, so that the next SetUp can write a file under that name.
        std::filesystem::remove(fixture.items + "f_0.bmp");
        form.Changed = false;
    }
}

TEST_F(Animation, AFailingSwitchEndsTheBuildAndKeepsItsFrames)
{
    // Removed after the list was loaded, so row 4 is still offered but cannot be opened. Rows 1 to
    // 3 are built, row 4 gives the error and row 5 is not tried.
    std::filesystem::remove(fixture.items + "f_4.bmp");
    chooseRange(1, 5);
    form.SpeedButton4->click();
    ASSERT_EQ(form.ImageList2.count(), 3);
    EXPECT_EQ(frameShown(form.ImageList2.frame(2)), 3);
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(form.CurrentIndex, 3);
}

TEST_F(Animation, PlaybackCyclesFramesAndMovesTheSelection)
{
    chooseRange(2, 5);
    form.SpeedButton4->click();
    form.SpeedButton7->click();
    EXPECT_TRUE(form.SpeedButton7->isDown());
    EXPECT_FALSE(form.SpeedButton8->isDown());
    EXPECT_TRUE(form.Timer1->enabled());

    std::vector<int> frames, rows;
    for (int i = 0; i < 5; ++i) {
        tick();
        frames.push_back(previewFrame() - 2);
        rows.push_back(form.ListBox1->itemIndex());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 2, 3}));
    EXPECT_EQ(form.CurrentIndex, 5); // no item was loaded

    // Stop shows the edited frame again and highlights its row; play starts again at frame 1.
    form.SpeedButton8->click();
    EXPECT_FALSE(form.Timer1->enabled());
    EXPECT_EQ(previewFrame(), 5);
    EXPECT_EQ(form.ListBox1->itemIndex(), 5);
    form.SpeedButton7->click();
    tick();
    EXPECT_EQ(form.AnimFrame, 1);

    // One frame: every tick shows frame 0 at row AnimStart.
    chooseRange(4, 4);
    form.SpeedButton4->click();
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_EQ(form.AnimFrame, 0);
        EXPECT_EQ(previewFrame(), 4);
        EXPECT_EQ(form.ListBox1->itemIndex(), 4);
    }
}

// Stop after playing frames built on the male puppy, with another frame edited since and the
// Female box ticked: the preview shows the edited frame as it is (its unsaved stroke, the
// female puppy), and the grid's show-through, redrawn by a zoom, comes from it.
TEST_F(Animation, StopShowsTheEditedFrameAsItIs)
{
    // Puppies as large as the preview, so that they lie under every item pixel.
    SpriteFixture::writeText(fixture.male + "liste.txt", "");
    for (int k = 0; k < 6; ++k) {
        const std::string name = "f_" + std::to_string(k) + ".bmp";
        SpriteFixture::write(SpriteFixture::solid(161, 121, 0x808080), fixture.female + name);
        SpriteFixture::write(SpriteFixture::solid(161, 121, 0x60A040), fixture.male + name);
    }
    form.show();
    form.CheckBox1->setChecked(false);
    form.CheckBox1Click();
    chooseRange(2, 5);
    form.SpeedButton4->click();
    const TColor male = form.ImagePuppy->picture().pixel(0, 0);
    clickRow(2);
    form.sbDel->click();
    const QPoint cell = form.DrawGrid1->cellRect(1, 1).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, cell, form.DrawGrid1->viewport()->mapToGlobal(cell), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.DrawGrid1->viewport(), &event);
    }
    ASSERT_TRUE(form.Changed);
    ASSERT_EQ(form.ImageItem->picture().pixel(1, 1), core::clWhite);
    form.CheckBox1->setChecked(true);
    form.CheckBox1Click();
    const TColor female = form.ImagePuppy->picture().pixel(0, 0);
    ASSERT_NE(female, male);
    if (!form.sbShowPuppy->isDown())
        form.sbShowPuppy->click();

    form.SpeedButton7->click();
    tick();
    tick();
    // A pixel of the puppy away from the item.
    const int puppyX = std::max(form.PuppyX, 0);
    const int puppyY = std::max(form.PuppyY, 0);
    ASSERT_EQ(previewFrame(), 4);
    ASSERT_EQ(form.Image1->picture().pixel(puppyX, puppyY), male);
    form.SpeedButton8->click();
    const Bitmap& preview = form.Image1->picture();
    EXPECT_EQ(preview.pixel(form.ItemX, form.ItemY), kColor + 2);
    EXPECT_EQ(preview.pixel(form.ItemX + 1, form.ItemY + 1), female); // erased: the puppy shows
    EXPECT_EQ(preview.pixel(puppyX, puppyY), female);
    EXPECT_EQ(form.ListBox1->itemIndex(), 2);
    form.sbzoominClick();
    const QImage grid = form.DrawGrid1->viewport()->grab().toImage();
    EXPECT_EQ(grid.pixel(form.DrawGrid1->cellRect(1, 1).center()), toQRgb(female));
    EXPECT_EQ(grid.pixel(form.DrawGrid1->cellRect(0, 0).center()), toQRgb(kColor + 2));
    EXPECT_TRUE(form.Changed);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// A click on a row during playback switches to that row once, even when a tick moves the
// selection between the press and the release.
TEST_F(Animation, TickBetweenPressAndReleaseKeepsTheClickedRow)
{
    chooseRange(0, 5);
    form.SpeedButton4->click();
    form.SpeedButton7->click();
    form.show();
    QWidget* rows = form.ListBox1->viewport();
    // The viewport is the widget that gets the mouse events of an item view. sendEvent returns
    // after the event was handled, so a tick can be placed exactly between press and release.
    const auto send = [rows](QEvent::Type type, QPoint pos) {
        QMouseEvent event(type, pos, rows->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &event);
    };
    for (const int row : {2, 4}) {
        const QPoint pos = form.ListBox1->visualItemRect(form.ListBox1->item(row)).center();
        // Blanks the preview, so that the frame found after the press must have been drawn by it.
        form.Image1->picture().fillRect(0, 0, 161, 121, core::clWhite);
        send(QEvent::MouseButtonPress, pos);
        EXPECT_EQ(form.CurrentIndex, row);
        EXPECT_EQ(previewFrame(), row); // composed by the switch
        tick();
        const int ticked = form.ListBox1->itemIndex();
        // The rest of the pass means something only if the tick really moved the selection off the
        // clicked row.
        ASSERT_NE(ticked, row);
        form.Image1->picture().fillRect(0, 0, 161, 121, core::clWhite);
        send(QEvent::MouseButtonRelease, pos);
        EXPECT_EQ(form.CurrentIndex, row);
        EXPECT_EQ(form.ListBox1->itemIndex(), ticked); // as the tick left it
        EXPECT_EQ(form.Image1->picture().pixel(kProbeX, kProbeY), core::clWhite); // no second switch
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(Animation, TickWithoutFramesLeavesThePreview)
{
    clickRow(1);
    // A start row and a frame number left over with no frames to show: the frame falls back to 0,
    // the selection goes to row 3 + 0, and the preview keeps item 1.
    form.AnimStart = 3;
    form.AnimFrame = 7;
    tick();
    EXPECT_EQ(form.AnimFrame, 0);
    EXPECT_EQ(previewFrame(), 1);
    EXPECT_EQ(form.ListBox1->itemIndex(), 3);
    EXPECT_EQ(form.Image1->picture().width(), 161);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(Animation, SliderSetsTheSpeedWithoutStartingOrStopping)
{
    form.TrackBar1->setFocus();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // The key passes through the control's own handling. Further down the position is set from
    // code and the change handler called by hand.
    QApplication::sendEvent(form.TrackBar1, &left);
    EXPECT_EQ(form.Timer1->interval(), 249);
    EXPECT_FALSE(form.Timer1->enabled());
    EXPECT_TRUE(form.SpeedButton8->isDown());
    EXPECT_FALSE(form.SpeedButton7->isDown());

    form.TrackBar1->setPosition(50);
    form.TrackBar1->onChange();
    EXPECT_EQ(form.Timer1->interval(), 50);

    form.SpeedButton7->click();
    form.TrackBar1->setPosition(500);
    form.TrackBar1->onChange();
    EXPECT_TRUE(form.Timer1->enabled());
    EXPECT_TRUE(form.SpeedButton7->isDown());
    EXPECT_EQ(form.Timer1->interval(), 500);
    EXPECT_TRUE(form.Timer1->qtimer().isActive());
    EXPECT_EQ(form.Timer1->qtimer().interval(), 500);
}

TEST(TimerRules, SettingTheSameValueKeepsTheWait)
{
    Timer timer;
    timer.setInterval(500);
    timer.setEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    timer.setEnabled(true); // play while playing: the wait goes on
    timer.setInterval(500);
    // After 120 ms of a 500 ms wait about 380 ms are left. A restart by either call would put this
    // back near 500.
    EXPECT_LE(timer.qtimer().remainingTime(), 400);
    timer.setInterval(300); // a change while running restarts the wait
    // A restarted wait has nearly the full 300 ms left, while one still counted from the first
    // start would have about 180.
    EXPECT_GT(timer.qtimer().remainingTime(), 250);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.qtimer().isActive());
    timer.setInterval(100); // stored while stopped
    EXPECT_FALSE(timer.qtimer().isActive());
    timer.setEnabled(true);
    EXPECT_EQ(timer.qtimer().interval(), 100);
}
