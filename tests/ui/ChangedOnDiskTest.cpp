// Save and Autosave do not overwrite blindly a file another program changed since the
// editor read or saved it.
#include "EditorFixture.h"

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/files/FileStamp.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace zarvel::ui::test {
namespace {

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct ChangedOnDisk : Editor {
    std::string file() const { return fixture.items + "a_1.bmp"; }
    std::string list() const { return fixture.items + "liste.txt"; }

    // A move of the edited frame's item, as the move keys make it.
    static void move(TForm1& editor, int right, int up)
    {
        editor.handle([&] {
            editor.beginItemMove();
            editor.moveItem(right, up);
        });
    }

    // The frame's anchors in the list on disk.
    core::AnchorCenters listCenters() const
    {
        return {core::ReadCenterX(fixture.items, "a_1.bmp"), core::ReadCenterY(fixture.items, "a_1.bmp")};
    }

    // Another program writes the item: one pixel changed, a second later.
    std::string otherProgramWrites()
    {
        Bitmap other = core::readBmpFile(file());
        other.setPixel(5, 4, kBlue);
        core::writeBmpFile(other, file());
        struct stat info {};
        ::stat(file().c_str(), &info);
        const timespec later[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
        ::utimensat(AT_FDCWD, file().c_str(), later, 0);
        return bytesOf(file());
    }

    void paint()
    {
        form.sbDraw->click();
        click(2, 2);
        ASSERT_TRUE(form.Changed);
    }

    void addSecondFrame()
    {
        SpriteFixture::write(SpriteFixture::solid(20, 20, kGrey), fixture.female + "b_1.bmp");
        SpriteFixture::addAnchors(fixture.female, "b:1", 10, 0);
        SpriteFixture::write(SpriteFixture::solid(6, 5, kCoat), fixture.items + "b_1.bmp");
        SpriteFixture::addAnchors(fixture.items, "b:1", 3, 10);
        form.Button1->click();
    }
};

} // namespace

TEST_F(ChangedOnDisk, SaveAsksAndNoKeepsTheEditsUnsaved)
{
    load();
    paint();
    const std::string theirs = otherProgramWrites();

    // No: the other program's file stays, the edits stay marked.
    form.BtnSave->click();
    ASSERT_EQ(dialogs.overwriteAsked.size(), 1);
    EXPECT_EQ(dialogs.overwriteAsked[0].toStdString(), file());
    EXPECT_EQ(bytesOf(file()), theirs);
    EXPECT_TRUE(form.Changed);
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // Yes: written; from then on the file is the editor's own and Save asks nothing.
    dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
    form.BtnSave->click();
    EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(core::readBmpFile(file()).pixel(2, 2), core::clBlack);
    EXPECT_EQ(core::readBmpFile(file()).pixel(5, 4), core::clWhite);
    click(3, 3);
    form.BtnSave->click();
    form.BtnSave->click();
    EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ChangedOnDisk, AnUntouchedOrDeletedFileIsWrittenWithoutAQuestion)
{
    load();
    paint();
    form.BtnSave->click(); // read, then unchanged on disk
    EXPECT_FALSE(form.Changed);

    click(3, 3);
    std::filesystem::remove(file());
    form.BtnSave->click(); // gone meanwhile: written back, nothing is overwritten
    EXPECT_TRUE(dialogs.overwriteAsked.isEmpty());
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(core::readBmpFile(file()).pixel(3, 3), core::clBlack);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Autosave on a switch and on closing asks as Save does; No keeps the edited item and
// stops the switch or the close, which would otherwise go on as if it had saved.
TEST_F(ChangedOnDisk, AutosaveAsksAndNoStopsTheSwitchAndTheClose)
{
    addSecondFrame();
    load();
    form.cbAutosave->setChecked(true);
    paint();
    const std::string theirs = otherProgramWrites();

    form.ListBox1->setItemIndex(1);
    form.ListBox1->onClick();
    EXPECT_EQ(dialogs.overwriteAsked.size(), 1);
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_EQ(form.ListBox1->itemIndex(), 0);
    EXPECT_EQ(form.ItemFile, file());
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(item(2, 2), core::clBlack);
    EXPECT_EQ(bytesOf(file()), theirs);

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_EQ(bytesOf(file()), theirs);

    // Yes: saved over it, and the switch goes on.
    dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
    form.ListBox1->setItemIndex(1);
    form.ListBox1->onClick();
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(core::readBmpFile(file()).pixel(2, 2), core::clBlack);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// The anchors of the edited frame are written only while its block on disk still holds the
// values the editor last read or wrote; otherwise Save asks, and No writes nothing at all,
// the bitmap included. Edits of other blocks, or the same values in another notation, are
// no change of the frame's block.
TEST_F(ChangedOnDisk, AnOutsideEditOfTheFramesBlockIsOverwrittenOnlyOnTheUsersWord)
{
    const std::string loaded = "a:1\r\nCenterX: 3\r\nCenterY: 10\r\n";
    const std::string moved = "a:1\r\nCenterX: 2\r\nCenterY: 11\r\n";
    const std::string blockB = "b:1\r\nCenterX: 1\r\nCenterY: 1\r\n";
    const struct {
        const char* what;
        std::string outside; // the list as another program leaves it after the move
        bool asks;
        std::string saved; // the list after Save (on Yes where it asks)
    } cases[] = {
        {"the frame's values changed", "a:1\r\nCenterX: 40\r\nCenterY: 9\r\n", true, moved},
        {"the frame's block removed", blockB, true, blockB + moved},
        {"a value line removed", "a:1\r\nCenterX: 3\r\n", true, moved},
        {"the same values in another notation", "a:1\r\nCenterX: $3\r\nCenterY: +10\r\n", false,
         "a:1\r\nCenterX: $2\r\nCenterY: +11\r\n"},
        {"another block added", loaded + blockB, false, moved + blockB},
    };
    form.sbDraw->click();
    int col = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteFixture::writeText(list(), loaded);
        load();
        click(col, 2);
        move(form, 1, 1);
        ASSERT_EQ(form.itemCenters(), (core::AnchorCenters{2, 11}));
        SpriteFixture::writeText(list(), c.outside);
        dialogs.overwriteAsked.clear();

        form.BtnSave->click();
        if (c.asks) {
            ASSERT_EQ(dialogs.overwriteAsked.size(), 1);
            EXPECT_EQ(dialogs.overwriteAsked[0].toStdString(), list());
            EXPECT_EQ(bytesOf(list()), c.outside);
            EXPECT_EQ(core::readBmpFile(file()).pixel(col, 2), core::clWhite); // all or nothing
            EXPECT_TRUE(form.Changed);
            dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
            form.BtnSave->click();
            EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
        } else {
            EXPECT_TRUE(dialogs.overwriteAsked.isEmpty());
        }
        EXPECT_FALSE(form.Changed);
        EXPECT_EQ(bytesOf(list()), c.saved);
        EXPECT_EQ(core::readBmpFile(file()).pixel(col, 2), core::clBlack);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        // From then on the block is the editor's own again.
        move(form, 1, 0);
        form.BtnSave->click();
        EXPECT_EQ(listCenters(), (core::AnchorCenters{1, 11}));
        EXPECT_EQ(dialogs.overwriteAsked.size(), c.asks ? 2 : 0);
        ++col;
    }
}

// The undo of a saved move is a move like any other: saved over an outside edit of the block
// only on the user's word; Autosave on a switch and on closing asks the same, and No stops
// them.
TEST_F(ChangedOnDisk, TheUndoOfASavedMoveAndAutosaveAskTheSame)
{
    addSecondFrame();
    load();
    move(form, 1, 0);
    form.BtnSave->click();
    ASSERT_EQ(listCenters(), (core::AnchorCenters{2, 10}));
    form.sbundo->click();
    ASSERT_EQ(form.itemCenters(), (core::AnchorCenters{3, 10}));
    const std::string theirs = "a:1\r\nCenterX: 40\r\nCenterY: 9\r\nb:1\r\nCenterX: 3\r\nCenterY: 10\r\n";
    SpriteFixture::writeText(list(), theirs);

    form.cbAutosave->setChecked(true);
    form.ListBox1->setItemIndex(1);
    form.ListBox1->onClick();
    ASSERT_EQ(dialogs.overwriteAsked.size(), 1);
    EXPECT_EQ(dialogs.overwriteAsked[0].toStdString(), list());
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_TRUE(form.Changed);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(dialogs.overwriteAsked.size(), 2);
    EXPECT_EQ(bytesOf(list()), theirs);

    dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
    form.ListBox1->setItemIndex(1);
    form.ListBox1->onClick();
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_EQ(listCenters(), (core::AnchorCenters{3, 10}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Two editors on one frame: the first save of a move is written, the second one asks, and
// neither writes the bitmap, which no one changed.
TEST_F(ChangedOnDisk, OfTwoEditorsOnOneFrameTheSecondSaveAsks)
{
    load();
    ScriptedDialogs secondDialogs;
    TForm1 second{fixture.programFile, secondDialogs};
    second.FilenameEdit1->setText(QString::fromStdString(list()));
    second.Button1->click();
    second.ListBox1->setItemIndex(0);
    second.ListBox1->onClick();
    const core::FileStamp bitmap = core::fileStamp(file());

    move(form, 1, 0);
    move(second, 0, 1);
    form.BtnSave->click();
    EXPECT_EQ(listCenters(), (core::AnchorCenters{2, 10}));
    second.BtnSave->click();
    ASSERT_EQ(secondDialogs.overwriteAsked.size(), 1);
    EXPECT_EQ(listCenters(), (core::AnchorCenters{2, 10}));
    EXPECT_TRUE(second.Changed);

    secondDialogs.overwriteAnswers = {Dialogs::Answer::Yes};
    second.BtnSave->click();
    EXPECT_EQ(listCenters(), (core::AnchorCenters{3, 11}));
    EXPECT_FALSE(second.Changed);
    EXPECT_EQ(core::fileStamp(file()), bitmap);
    EXPECT_TRUE(dialogs.overwriteAsked.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(secondDialogs.errors.isEmpty());
}

// Save writes the bitmap only when its bytes differ from the file's and the list only after
// a move: a file it does not change keeps its identity and time, so no other program is told
// it changed.
TEST_F(ChangedOnDisk, SaveLeavesAFileItDoesNotChangeAsItWas)
{
    // Both files dated back, so that a rewrite shows in the time as well as the identity.
    const auto dateBack = [](const std::string& path) {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    };
    load();
    dateBack(file());
    dateBack(list());
    const core::FileStamp bitmap = core::fileStamp(file());
    const core::FileStamp anchors = core::fileStamp(list());

    move(form, 1, 0); // a move alone
    form.BtnSave->click();
    EXPECT_EQ(core::fileStamp(file()), bitmap);
    EXPECT_NE(core::fileStamp(list()), anchors);
    EXPECT_FALSE(form.Changed);

    dateBack(list());
    const core::FileStamp moved = core::fileStamp(list());
    paint(); // a stroke alone
    form.BtnSave->click();
    EXPECT_EQ(core::fileStamp(list()), moved);
    EXPECT_NE(core::fileStamp(file()), bitmap);
    EXPECT_EQ(core::readBmpFile(file()).pixel(2, 2), core::clBlack);

    // Nothing to write: a second Save, and a stroke taken back, leave both files alone.
    dateBack(file());
    const core::FileStamp painted = core::fileStamp(file());
    form.BtnSave->click();
    form.sbDraw->click();
    click(4, 4);
    form.sbundo->click();
    form.BtnSave->click();
    EXPECT_EQ(core::fileStamp(file()), painted);
    EXPECT_EQ(core::fileStamp(list()), moved);
    EXPECT_FALSE(form.Changed);

    // Pure black turned white at loading: Save writes that, as it always has.
    Bitmap black = core::readBmpFile(file());
    black.setPixel(0, 4, core::clBlack);
    core::writeBmpFile(black, file());
    load();
    form.BtnSave->click();
    EXPECT_EQ(core::readBmpFile(file()).pixel(0, 4), core::clWhite);
    EXPECT_TRUE(dialogs.overwriteAsked.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

} // namespace zarvel::ui::test
