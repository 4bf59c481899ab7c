// Operations across frames and their undo against what is on disk: a frame another
// program saves while an operation runs, the editor's own saves, steps of another folder,
// the undo budget, and the status line at the end of each.
#include "FramesViewFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/BackgroundJob.h"
#include "ui/controls/PalettePopup.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace zarvel::ui::test {

struct FramesOnDisk : FramesViewTest {
    static std::string bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string list() { return bytesOf(fixture.items + "liste.txt"); }
    std::string item(int row) { return bytesOf(fixture.items + kNames[row]); }
    void waitForWork()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.FramesWork->isRunning(); }, 10000));
        QCoreApplication::processEvents();
    }
    // Replaces the coat colour of a_2 (the only frame holding it) by a green pen.
    void recolourA2()
    {
        dialogs.colors.push_back(TColor(0x10E020));
        form.Panel1Click();
        // The replace dialog offers the pen colour as the colour written; OK takes it.
        dialogs.modal = [](QDialog&) { return int(QDialog::Accepted); };
        form.FramesColours->onPick(kCoat + 1);
        dialogs.modal = nullptr;
        waitForWork();
    }
    // Another program's save of a frame: the item with a few pixels painted.
    void saveOutside(int row, TColor paint = 0x0000F0)
    {
        Bitmap painted = itemBitmap(kCoat + TColor(row));
        painted.fillRect(6, 1, 8, 3, paint);
        SpriteFixture::write(painted, fixture.items + kNames[row]);
    }
    QString absolute(int row) { return QString::fromStdString(core::absolutePath(fixture.items + kNames[row])); }
};

// Another program saves a frame while an operation runs, after its plan read the frame and
// before the renames (the commit's seam): the editor asks with Save's question. No writes
// nothing and adds no step; Yes writes over it, and undo then brings back the other
// program's save, not the bytes from before it.
TEST_F(FramesOnDisk, FrameSavedByAnotherProgramDuringAnOperationIsAskedAbout)
{
    open();
    switchTo(1);
    canvas.selectAll();
    const std::string list0 = list();
    int saves = 0;
    form.FramesStagedHook = [&] {
        if (saves++ == 0)
            saveOutside(1);
    };
    const int steps = form.ImageList1.count();
    recolourA2();
    ASSERT_EQ(saves, 1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    ASSERT_EQ(dialogs.overwriteAsked, QStringList{absolute(1)}) << view.statusText().toStdString();
    EXPECT_EQ(core::readBmpFile(fixture.items + kNames[1]).pixel(6, 1), TColor(0x0000F0));
    EXPECT_EQ(core::readBmpFile(fixture.items + kNames[1]).pixel(4, 3), kCoat + 1);
    EXPECT_EQ(form.ImageList1.count(), steps);
    EXPECT_EQ(view.statusText(), "Replacing A16030 by 20E010: nothing was written");
    EXPECT_EQ(list(), list0);

    // Another save of other pixels, while the next run's plan is made from the first.
    form.FramesStagedHook = [&] {
        if (saves++ == 0)
            saveOutside(1, 0x00F000);
    };
    saves = 0;
    dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
    recolourA2();
    ASSERT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(view.statusText().startsWith("Replaced A16030 by 20E010")) << view.statusText().toStdString();
    const Bitmap written = core::readBmpFile(fixture.items + kNames[1]);
    EXPECT_EQ(written.pixel(4, 3), TColor(0x10E020));
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(core::readBmpFile(fixture.items + kNames[1]).pixel(6, 1), TColor(0x00F000));
    EXPECT_EQ(core::readBmpFile(fixture.items + kNames[1]).pixel(4, 3), kCoat + 1);
    EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// The editor's own Save of a frame an operation wrote is its own: undoing the operation
// after it asks only whether to give up the unsaved state, never whether to overwrite
// another program's change; a write by another program after the Save is still asked about.
struct OwnSave : FramesOnDisk {
    void undoAfterSave(bool outsideAfterSave)
    {
        open();
        switchTo(1);
        canvas.selectAll();
        const std::string before = item(1);
        recolourA2();
        ASSERT_EQ(form.editedRow(), 1);
        ASSERT_EQ(form.ImageItem->picture().pixel(4, 3), TColor(0x10E020));
        dialogs.colors.push_back(TColor(0x2050A0));
        form.Panel1Click();
        stroke(2, 3);
        ASSERT_TRUE(form.Changed);
        form.BtnSaveClick();
        ASSERT_FALSE(form.Changed);
        if (outsideAfterSave)
            saveOutside(1);
        const std::string onDisk = item(1);
        form.handle([&] { form.sbundoClick(); }); // the stroke, in the editor
        dialogs.answers = {Dialogs::Answer::Yes}; // its undone state given up
        form.handle([&] { form.sbundoClick(); });
        waitForWork();
        EXPECT_EQ(dialogs.questions, 1);
        EXPECT_EQ(dialogs.overwriteAsked, outsideAfterSave ? QStringList{absolute(1)} : QStringList{});
        EXPECT_EQ(item(1), outsideAfterSave ? onDisk : before);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }
};

TEST_F(OwnSave, UndoAfterTheEditorsOwnSaveAsksNothingOfAnotherProgram)
{
    undoAfterSave(false);
    EXPECT_EQ(view.statusText(), "Undone: 1 files written back");
}

// The bytes an undo wrote back are the editor's own as well: the saved frame, recoloured by
// a second operation and that undone, is no other program's change for the first's undo.
TEST_F(OwnSave, WhatAnUndoWroteBackIsTheEditorsOwn)
{
    open();
    switchTo(1);
    canvas.selectAll();
    const std::string before = item(1);
    recolourA2();
    dialogs.colors.push_back(TColor(0x2050A0));
    form.Panel1Click();
    stroke(2, 3);
    form.BtnSaveClick();
    // The saved file's identity stays taken, so that no file written later gets it again.
    std::filesystem::create_hard_link(fixture.items + kNames[1], fixture.root + "saved.bmp");
    dialogs.colors.push_back(TColor(0x804020));
    form.Panel1Click();
    dialogs.modal = [](QDialog&) { return int(QDialog::Accepted); };
    form.FramesColours->onPick(TColor(0x2050A0));
    dialogs.modal = nullptr;
    waitForWork();
    ASSERT_EQ(form.ImageItem->picture().pixel(2, 3), TColor(0x804020));
    form.handle([&] { form.sbundoClick(); }); // the second recolour: the saved frame again
    waitForWork();
    ASSERT_EQ(form.ImageItem->picture().pixel(2, 3), TColor(0x2050A0));
    form.handle([&] { form.sbundoClick(); }); // the stroke, in the editor
    dialogs.answers = {Dialogs::Answer::Yes};
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_TRUE(dialogs.overwriteAsked.isEmpty()) << dialogs.overwriteAsked.join("\n").toStdString();
    EXPECT_EQ(item(1), before);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(OwnSave, AnotherProgramsWriteAfterTheSaveIsStillAskedAbout)
{
    undoAfterSave(true);
    // No: nothing written, and the line says so instead of "Undoing (Escape cancels)".
    EXPECT_EQ(view.statusText(), "Undoing: nothing was written");
}

// The status line ends with its operation: a failure replaces the progress line, and while
// the files are renamed (no longer cancellable) Escape claims no cancelling.
TEST_F(FramesOnDisk, StatusLineEndsWithItsOperationAndRenamesCannotBeCancelled)
{
    open();
    switchTo(0);
    canvas.selectAll();
    std::atomic<bool> inSeam{false};
    std::atomic<bool> release{false};
    form.FramesStagedHook = [&] {
        inSeam = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSeam.load(); }, 5000));
    QTest::qWait(150); // a progress tick
    view.activateWindow();
    QTest::keyClick(&view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.statusText(), "Moving 3 frames: writing the files");
    release = true;
    waitForWork();
    EXPECT_EQ(view.statusText(), "Moved 3 frames (Ctrl+Z undoes)");
    form.FramesStagedHook = nullptr;

    // A list that cannot be replaced: the error box, and the line tells the failure.
    const std::string path = fixture.items + "liste.txt";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot create file")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(view.statusText(), "Moving 3 frames: failed");
}

// A files step of another folder than the one shown (recolour in one folder, Load another,
// undo): the first undo already reaches it, names its folder and asks; No writes nothing
// and keeps the step, Yes writes it back and says where.
TEST_F(FramesOnDisk, UndoOfAStepInAnotherFolderNamesItAndAsks)
{
    open();
    switchTo(1);
    canvas.selectAll();
    const std::string before = item(1);
    recolourA2();
    const std::string recoloured = item(1);
    const std::string other = fixture.root + "other/";
    std::filesystem::create_directories(other);
    for (const char* name : {"a_1.bmp", "a_2.bmp", "b_10.bmp", "liste.txt"})
        std::filesystem::copy_file(fixture.items + name, other + name);
    form.FilenameEdit1->setText(QString::fromStdString(other + "liste.txt"));
    form.Button1->click();
    switchTo(0);
    std::string folder = fixture.items;
    folder.pop_back();
    const QString named = QString::fromStdString(core::absolutePath(folder));

    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    ASSERT_EQ(dialogs.folderAsked, QStringList{named + ": 1"});
    EXPECT_EQ(item(1), recoloured);
    EXPECT_NE(form.ImageList1.filesToUndo(), nullptr);
    EXPECT_EQ(view.statusText(), "Undo: nothing was written in " + named);

    dialogs.folderAnswers = {Dialogs::Answer::Yes};
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(dialogs.folderAsked.size(), 2);
    EXPECT_EQ(item(1), before);
    EXPECT_EQ(view.statusText(), "Undone: 1 files written back in " + named);

    // Redo asks the same, and brings back the entry above the step with it: nothing is left
    // for an invisible redo.
    dialogs.folderAnswers = {Dialogs::Answer::Yes};
    form.handle([&] { form.Redo(); });
    waitForWork();
    EXPECT_EQ(dialogs.folderAsked.size(), 3);
    EXPECT_EQ(item(1), recoloured);
    EXPECT_EQ(view.statusText(), "Redone: 1 files written again in " + named);
    EXPECT_FALSE(form.ImageList1.canRedo());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// An operation whose undo alone exceeds the undo budget asks before it runs: No writes
// nothing, Yes writes it and leaves no step of undo reaching back past it.
TEST_F(FramesOnDisk, OperationBeyondTheUndoBudgetAsksBeforeItRuns)
{
    open();
    switchTo(1);
    canvas.selectAll();
    stroke(2, 2);
    form.BtnSaveClick();
    ASSERT_FALSE(form.ImageList1.isEmpty());
    form.ImageList1.setBudget(100);
    const std::string before = item(1);
    recolourA2();
    ASSERT_EQ(dialogs.cannotUndoAsked.size(), 1);
    EXPECT_TRUE(dialogs.cannotUndoAsked[0].startsWith("This operation cannot be undone: its undo would keep "))
        << dialogs.cannotUndoAsked[0].toStdString();
    EXPECT_TRUE(dialogs.cannotUndoAsked[0].contains(" bytes of 1 files, more than the undo budget of 100 bytes. Run it anyway?"))
        << dialogs.cannotUndoAsked[0].toStdString();
    EXPECT_EQ(item(1), before);
    EXPECT_EQ(view.statusText(), "Replacing A16030 by 20E010: nothing was written");

    dialogs.cannotUndoAnswers = {Dialogs::Answer::Yes};
    recolourA2();
    EXPECT_NE(item(1), before);
    EXPECT_TRUE(form.ImageList1.isEmpty());
    EXPECT_FALSE(form.sbundo->isEnabled());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

} // namespace zarvel::ui::test
