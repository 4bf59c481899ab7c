// Save and Autosave do not overwrite blindly a file another program changed since the
// editor read or saved it.
#include "EditorFixture.h"

#include "core/Bmp.h"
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

} // namespace zarvel::ui::test
