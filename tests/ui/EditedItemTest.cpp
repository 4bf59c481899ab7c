// The window names the item it edits: in its caption, with the modified mark, and by the
// list's highlight whenever a click did not switch.
#include "ItemSwitchFixture.h"

#include "core/bmp/Bmp.h"
#include "core/files/PTools.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QWindow>

#include <filesystem>
#include <functional>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;

namespace {

// A second item folder holding the frames f_0 to f_3 (f_0 without a puppy).
std::string writeOtherFolder(const SpriteFixture& fixture)
{
    const std::string other = fixture.root + "other/";
    std::filesystem::create_directories(other);
    for (int frame = 0; frame <= 3; ++frame) {
        SpriteFixture::write(ItemSwitch::item(frame), other + "f_" + std::to_string(frame) + ".bmp");
        SpriteFixture::addAnchors(other, "f:" + std::to_string(frame), 2, 6);
    }
    return other;
}

} // namespace

// From the first switch on the caption names the edited file and its folder, and the folder
// listed when it is another, with the modified mark exactly while Changed is set.
TEST_F(ItemSwitch, CaptionNamesTheEditedFileWithItsMark)
{
    form.show();
    EXPECT_EQ(form.windowTitle(), "Zarvel MainForm");
    const std::string other = writeOtherFolder(fixture);
    const auto stroke = [&] {
        form.sbDraw->click();
        form.DrawGrid1->onMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
        form.DrawGrid1->onSelectCell(2, 1);
    };
    const auto load = [&](const std::string& folder) {
        form.FilenameEdit1->setText(QString::fromStdString(folder + "liste.txt"));
        form.Button1->click();
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::string file; // the edited file expected afterwards
        bool changed;
        std::string listed = {}; // the folder listed, when not the edited file's
    } steps[] = {
        {"first switch", [&] { clickRow(0); }, fixture.items + "f_1.bmp", false},
        {"stroke", stroke, fixture.items + "f_1.bmp", true},
        {"save", [&] { form.BtnSave->click(); }, fixture.items + "f_1.bmp", false},
        {"undo after save", [&] { form.sbundo->click(); }, fixture.items + "f_1.bmp", true},
        {"failed switch", [&] {
             std::filesystem::remove(fixture.female + "f_2.bmp");
             dialogs.answers = {Dialogs::Answer::Yes};
             clickRow(1);
         }, fixture.items + "f_1.bmp", true},
        {"question refused", [&] {
             dialogs.answers = {Dialogs::Answer::No};
             clickRow(2);
         }, fixture.items + "f_1.bmp", true},
        {"another folder loaded", [&] { load(other); }, fixture.items + "f_1.bmp", true, other},
        {"switch in that folder", [&] {
             dialogs.answers = {Dialogs::Answer::Yes};
             clickRow(3);
         }, other + "f_3.bmp", false},
        {"autosave on switching", [&] {
             stroke();
             form.cbAutosave->setChecked(true);
             clickRow(1);
         }, other + "f_1.bmp", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        const QString file = QString::fromStdString(core::namePart(s.file));
        QString folder = QString::fromStdString(core::folderPart(s.file));
        folder.chop(1);
        if (!s.listed.empty())
            folder += " (listed: " + QString::fromStdString(s.listed).chopped(1) + ")";
        EXPECT_EQ(form.windowTitle(), file + "[*] - " + folder + " - Zarvel MainForm");
        EXPECT_EQ(form.isWindowModified(), s.changed);
        EXPECT_EQ(form.Changed, s.changed);
        // What the window system shows: the placeholder as the mark, or nothing.
        EXPECT_EQ(form.windowHandle()->title(),
                  file + (s.changed ? "*" : "") + " - " + folder + " - Zarvel MainForm");
    }
    EXPECT_EQ(dialogs.errors.size(), 1); // the failed switch's
}

// Whenever a click does not switch, the highlight goes back to the row of the edited item,
// also when its folder was loaded again and its rows moved; while the list shows another
// folder, no row is highlighted.
TEST_F(ItemSwitch, HighlightReturnsToTheEditedRow)
{
    clickRow(1); // f_2
    form.Changed = true;
    const std::string other = writeOtherFolder(fixture);
    const struct {
        const char* name;
        std::string folder; // loaded before the click
        bool refuse;        // No to the question, else Yes and a failing switch
        int clicked;
        int highlighted;
    } cases[] = {
        {"refused in its own folder", fixture.items, true, 2, 1},
        {"failed in its own folder", fixture.items, false, 0, 1},
        {"refused in another folder", other, true, 3, -1},
        {"failed in another folder", other, false, 0, -1},
        {"refused after its folder gained a row", fixture.items, true, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.highlighted == 2) // a new first row moves f_2 to row 2
            SpriteFixture::write(item(0), fixture.items + "f_0.bmp");
        form.FilenameEdit1->setText(QString::fromStdString(c.folder + "liste.txt"));
        form.Button1->click();
        dialogs.errors.clear();
        dialogs.answers = {c.refuse ? Dialogs::Answer::No : Dialogs::Answer::Yes};
        if (!c.refuse) // the clicked frame has no puppy
            std::filesystem::remove(fixture.female + form.ListBox1->fileName(c.clicked));

        clickRow(c.clicked);
        EXPECT_EQ(dialogs.errors.size(), c.refuse ? 0 : 1);
        EXPECT_EQ(form.ListBox1->itemIndex(), c.highlighted);
        EXPECT_EQ(form.ItemFile, fixture.items + "f_2.bmp");
        EXPECT_TRUE(form.Changed);
        SetUp(); // puppies back
    }
}
