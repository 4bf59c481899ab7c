#include "ItemSwitchFixture.h"

#include "Watchdog.h"

#include "core/bmp/Bmp.h"
#include "ui/Unit1.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvel;
using namespace zarvel::ui;
using core::Bitmap;
using core::TColor;

using namespace zarvel::ui::test;

TEST_F(ItemSwitch, ComposesTintedPuppyAndPreparedItem)
{
    clickRow(1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    // Puppy 10 x 8 with (0, 0): left 80 + 5 - 5 ... = 81 - 0 (width 10 leaves 2 by 4), top 81 - 8.
    EXPECT_EQ(form.PuppyX, 81);
    EXPECT_EQ(form.PuppyY, 73);
    // Item 4 x 3 with (2, 6): left 80 - 2, top 81 - 3 - 6; it overlaps the puppy's top left.
    EXPECT_EQ(form.ItemX, 78);
    EXPECT_EQ(form.ItemY, 72);

    EXPECT_EQ(previewAt(82, 73), kTintedGrey);
    EXPECT_EQ(previewAt(90, 80), kTintedGrey);
    EXPECT_EQ(previewAt(91, 80), core::clWhite);
    EXPECT_EQ(previewAt(82, 72), core::clWhite);  // background above the puppy
    EXPECT_EQ(previewAt(78, 72), core::clWhite);  // black item pixel turned see-through
    EXPECT_EQ(previewAt(79, 72), 0x010000u);      // almost black stays
    EXPECT_EQ(previewAt(81, 73), kRed + 2);       // item over the puppy's white corner
    EXPECT_EQ(previewAt(81, 74), kRed + 2);       // item over the tinted puppy

    EXPECT_EQ(form.ImageItem->picture().pixel(0, 0), core::clWhite);
    EXPECT_EQ(form.ImageItem->size(), QSize(4, 3));
    EXPECT_EQ(form.DrawGrid1->colCount(), 4);
    EXPECT_EQ(form.DrawGrid1->rowCount(), 3);
    EXPECT_EQ(form.ImageList1.count(), 1);
    EXPECT_FALSE(form.sbundo->isEnabled());
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_EQ(form.ListBox1->itemIndex(), 1);
    EXPECT_EQ(form.ItemFile, fixture.items + "f_2.bmp");
    EXPECT_EQ(form.PuppyFile, fixture.female + "f_2.bmp");

    // The file on disk keeps its black pixel until saved.
    EXPECT_EQ(core::readBmpFile(form.ItemFile).pixel(0, 0), core::clBlack);
}

TEST_F(ItemSwitch, GuardSavesAsksOrKeepsTheEditedItem)
{
    const struct {
        const char* name;
        bool autosave;
        std::optional<Dialogs::Answer> answer;
        bool switched;
        bool saved;
    } cases[] = {
        {"autosave", true, std::nullopt, true, true},
        {"yes", false, Dialogs::Answer::Yes, true, false},
        {"no", false, Dialogs::Answer::No, false, false},
        {"abort", false, Dialogs::Answer::Abort, false, false},
        {"autosave fails", true, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(0);
        form.ImageItem->picture().setPixel(3, 2, 0x00FF00);
        form.Changed = true;
        form.cbAutosave->setChecked(c.autosave);
        dialogs.questions = 0;
        if (c.answer)
            dialogs.answers.push_back(*c.answer);
        const bool fails = !c.switched && c.autosave;
        if (fails) { // a folder where the file was: overwriting it is allowed, and fails
            std::filesystem::remove(fixture.items + "f_1.bmp");
            std::filesystem::create_directory(fixture.items + "f_1.bmp");
            dialogs.overwriteAnswers = {Dialogs::Answer::Yes};
        }

        clickRow(2);
        EXPECT_EQ(dialogs.errors.size(), fails ? 1 : 0);
        dialogs.errors.clear();
        EXPECT_EQ(dialogs.questions, c.autosave ? 0 : 1);
        EXPECT_EQ(form.CurrentIndex, c.switched ? 2 : 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), c.switched ? 2 : 0);
        EXPECT_EQ(form.Changed, !c.switched);
        EXPECT_EQ(form.ItemFile, fixture.items + (c.switched ? "f_3.bmp" : "f_1.bmp"));
        if (!c.switched) {
            EXPECT_EQ(form.ImageItem->picture().pixel(3, 2), 0x00FF00u);
        }
        if (fails)
            std::filesystem::remove(fixture.items + "f_1.bmp");
        else
            EXPECT_EQ(core::readBmpFile(fixture.items + "f_1.bmp").pixel(3, 2), c.saved ? 0x00FF00u : kRed + 1);
        SpriteFixture::write(item(1), fixture.items + "f_1.bmp");
        form.Changed = false;
    }
}

// A switch that fails leaves the edited item as it was, where it was placed, with its own
// files, and the list's highlight back on its row.
TEST_F(ItemSwitch, FailedSwitchLeavesTheEditedItemAsPlaced)
{
    struct Case {
        const char* name;
        std::function<void()> breakFrame;
        std::string message;
    };
    const std::string frame = "f_2.bmp";
    const std::vector<Case> cases = {
        {"missing puppy", [&] { std::filesystem::remove(fixture.female + frame); },
         "Cannot open file \"" + fixture.female + frame + "\". No such file or directory."},
        {"missing item", [&] { std::filesystem::remove(fixture.items + frame); },
         "Cannot open file \"" + fixture.items + frame + "\". No such file or directory."},
        {"not a bitmap", [&] { SpriteFixture::writeText(fixture.items + frame, "GIF89a......................"); },
         "Bitmap image is not valid."},
        {"cut short", [&] { SpriteFixture::writeText(fixture.items + frame, "BM\x36\x00"); }, "Stream read error."},
        {"overflowing anchor", [&] {
             SpriteFixture::writeText(fixture.items + "liste.txt", "f:2\r\nCenterX: 0\r\nCenterY: -2147483648\r\n");
         }, "Integer overflow."},
        {"bad puppy anchor, item anchors read", [&] {
             SpriteFixture::writeText(fixture.items + "liste.txt", "f:1\r\nCenterX: 2\r\nCenterY: 6\r\n"
                                                                   "f:2\r\nCenterX: 30\r\nCenterY: 20\r\n");
             SpriteFixture::writeText(fixture.female + "liste.txt", "f:2\r\nCenterX: 1 \r\n");
         }, "' 1 ' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // fresh files
        form.Changed = false;
        clickRow(0);
        dialogs.errors.clear();
        form.ImageItem->picture().setPixel(2, 1, 0x00FF00); // an unsaved edit
        form.Changed = true;
        const int places[] = {form.ItemX, form.ItemY, form.PuppyX, form.PuppyY};
        const Bitmap shown = form.Image1->picture();
        c.breakFrame();
        dialogs.answers.push_back(Dialogs::Answer::Yes);

        clickRow(1);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0].toStdString(), c.message);
        EXPECT_EQ(form.CurrentIndex, 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), 0); // back on the edited row
        EXPECT_EQ(form.ItemFile, fixture.items + "f_1.bmp");
        EXPECT_EQ(form.PuppyFile, fixture.female + "f_1.bmp");
        EXPECT_EQ((std::vector<int>{form.ItemX, form.ItemY, form.PuppyX, form.PuppyY}),
                  (std::vector<int>(std::begin(places), std::end(places))));
        EXPECT_TRUE(form.Changed);
        EXPECT_EQ(form.ImageList1.count(), 1);
        EXPECT_EQ(form.ImageItem->picture().pixel(2, 1), 0x00FF00u);
        EXPECT_EQ(form.Image1->picture().pixel(78 + 2, 72 + 1), shown.pixel(78 + 2, 72 + 1));

        // A tint change afterwards redraws the edited frame's puppy where it stands.
        dialogs.colors = {core::clWhite};
        form.Panel2->onClick();
        EXPECT_EQ(previewAt(82, 73), kGrey);
        EXPECT_EQ(previewAt(78 + 2, 72 + 1), 0x00FF00u);
        form.Panel2->setColor(core::clOrange);
    }
}

// A key on the item list runs the switch once when it moves the selection, and not at
// all when it leaves it where it is: an edited item is neither asked about nor read again.
TEST_F(ItemSwitch, ListKeysSwitchOnlyWhenTheSelectionMoves)
{
    int switches = 0;
    const std::function<void()> handler = form.ListBox1->onClick;
    form.ListBox1->onClick = [&] {
        ++switches;
        handler();
    };
    const struct {
        int key;
        int from;
        int to; // equal to `from`: nothing runs
    } cases[] = {
        {Qt::Key_Up, 0, 0},   {Qt::Key_Home, 0, 0}, {Qt::Key_Down, 2, 2},
        {Qt::Key_End, 2, 2},  {Qt::Key_Down, 0, 1}, {Qt::Key_Up, 2, 1},
        {Qt::Key_End, 0, 2},  {Qt::Key_Home, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << " on row " << c.from);
        form.Changed = false;
        clickRow(c.from);
        ASSERT_EQ(form.CurrentIndex, c.from);
        form.ImageItem->picture().setPixel(3, 2, 0x00FF00); // an unsaved edit
        form.Changed = true;
        form.cbAutosave->setChecked(false);
        dialogs.questions = 0;
        dialogs.answers = {Dialogs::Answer::Yes};
        switches = 0;

        QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(form.ListBox1, &event);

        const bool moves = c.to != c.from;
        EXPECT_EQ(switches, moves ? 1 : 0);
        EXPECT_EQ(dialogs.questions, moves ? 1 : 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), c.to);
        EXPECT_EQ(form.CurrentIndex, c.to);
        EXPECT_EQ(form.Changed, !moves);
        if (!moves) {
            EXPECT_EQ(form.ImageItem->picture().pixel(3, 2), 0x00FF00u);
        }
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }
}

TEST_F(ItemSwitch, NoRowIsAListIndexFailure)
{
    form.handle([&] { form.LoadItem(-1); });
    form.handle([&] { form.LoadItem(3); });
    EXPECT_EQ(dialogs.errors, (QStringList{"List index out of bounds (-1)", "List index out of bounds (3)"}));
}

TEST_F(ItemSwitch, BackgroundButtonsRecomposeWithoutReading)
{
    form.SpeedButton2->click(); // "B" before any item: a black preview
    ASSERT_EQ(form.Image1->picture().width(), 161);
    ASSERT_EQ(form.Image1->picture().height(), 121);
    EXPECT_EQ(previewAt(0, 0), core::clBlack);
    EXPECT_EQ(previewAt(160, 120), core::clBlack);

    form.SpeedButton3->click();
    clickRow(0);
    EXPECT_EQ(form.BackColor, core::clBlue);
    EXPECT_EQ(previewAt(0, 0), core::clBlue);
    EXPECT_EQ(previewAt(82, 72), core::clBlue);

    // The puppy is drawn as it is, not read again: a file changed on disk does not show.
    SpriteFixture::write(SpriteFixture::solid(10, 8, 0x00FF00), fixture.female + "f_1.bmp");
    form.SpeedButton1->click();
    EXPECT_EQ(previewAt(0, 0), core::clWhite);
    EXPECT_EQ(previewAt(82, 73), kTintedGrey);
}

// The variant switch shows the edited frame as a switch to it, and the command line's
// render, would: the new variant's puppy placed by that variant's own anchors.
TEST_F(ItemSwitch, VariantSwitchPlacesThePuppyByItsOwnAnchors)
{
    // Without an edited item only the folder changes.
    form.CheckBox1->click();
    EXPECT_EQ(form.PuppyFolder, fixture.male);
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    form.CheckBox1->click();

    clickRow(1);
    form.ListBox1->setItemIndex(2); // highlighted elsewhere, as playback leaves it
    for (const bool female : {false, true}) {
        SCOPED_TRACE(female ? "female" : "male");
        const std::string folder = female ? fixture.female : fixture.male;
        form.CheckBox1->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(form.PuppyFolder, folder);
        EXPECT_EQ(form.PuppyFile, folder + "f_2.bmp"); // the edited frame
        EXPECT_EQ(form.PuppyX, female ? 81 : 78);
        EXPECT_EQ(form.PuppyY, female ? 73 : 72);
        EXPECT_EQ(differingPixels(form.Image1->picture(), rendered(folder, "f_2.bmp")), 0);
    }

    // The item, its file, its history and Changed stay as they are.
    form.sbDraw->click();
    form.DrawGrid1->onMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.DrawGrid1->onSelectCell(3, 2);
    const std::uintmax_t fileSize = std::filesystem::file_size(form.ItemFile);
    const auto fileTime = std::filesystem::last_write_time(form.ItemFile);
    form.CheckBox1->click();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(form.ItemFile, fixture.items + "f_2.bmp");
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ImageList1.count(), 2);
    EXPECT_EQ(form.ImageItem->picture().pixel(3, 2), core::clBlack);
    EXPECT_EQ(previewAt(form.ItemX + 3, form.ItemY + 2), core::clBlack);
    EXPECT_EQ(std::filesystem::file_size(form.ItemFile), fileSize);
    EXPECT_EQ(std::filesystem::last_write_time(form.ItemFile), fileTime);
    form.CheckBox1->click(); // female again
}

// When the other variant's puppy cannot be read and placed, nothing changes: the box, the
// puppy folder, the puppy and the preview stay on the variant shown.
TEST_F(ItemSwitch, FailedVariantSwitchKeepsTheVariantShown)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> breakMale;
        std::string message;
    } cases[] = {
        {"missing bitmap", [](const std::string& path) { std::filesystem::remove(path); },
         "Cannot open file \"" + fixture.male + "f_1.bmp\". No such file or directory."},
        {"not a bitmap", [](const std::string& path) { SpriteFixture::writeText(path, "GIF89a............"); },
         "Bitmap image is not valid."},
        {"bad anchor", [&](const std::string&) {
             SpriteFixture::writeText(fixture.male + "liste.txt", "f:1\r\nCenterX: 3\r\nCenterY: 1 \r\n");
         }, "' 1 ' is not a valid integer value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // fresh files
        clickRow(0);
        const Bitmap shown = form.Image1->picture();
        const int place[] = {form.PuppyX, form.PuppyY};
        c.breakMale(fixture.male + "f_1.bmp");
        dialogs.errors.clear();

        form.CheckBox1->click();
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0].toStdString(), c.message);
        EXPECT_TRUE(form.CheckBox1->isChecked());
        EXPECT_EQ(form.PuppyFolder, fixture.female);
        EXPECT_EQ(form.PuppyFile, fixture.female + "f_1.bmp");
        EXPECT_EQ(form.PuppyX, place[0]);
        EXPECT_EQ(form.PuppyY, place[1]);
        EXPECT_EQ(differingPixels(form.Image1->picture(), shown), 0);
        EXPECT_EQ(form.ImagePuppy->picture().pixel(1, 1), kTintedGrey);
    }
}

TEST_F(ItemSwitch, TintChangeReadsThePuppyAgain)
{
    // Before any item: the swatch takes the colour, the preview stays, the error names no extension.
    dialogs.colors = {TColor(0xFF0000)};
    form.Panel2->onClick();
    EXPECT_EQ(dialogs.colorDialogStarts.back(), core::clBlack); // not the swatch's orange
    EXPECT_EQ(form.Panel2->color(), 0xFF0000u);
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_EQ(dialogs.errors, QStringList{"Unknown picture file extension (.)"});

    clickRow(0);
    EXPECT_EQ(previewAt(82, 73), 0x800000u); // grey AND blue

    // Tints do not accumulate: each starts from the file. White keeps the file's colours.
    const struct { TColor tint; TColor shown; } tints[] = {{0x0080FF, kTintedGrey}, {core::clWhite, kGrey},
                                                           {core::clBlack, core::clBlack}};
    for (const auto& t : tints) {
        dialogs.colors = {t.tint};
        form.Panel2->onClick();
        EXPECT_EQ(previewAt(82, 73), t.shown) << std::hex << t.tint;
        EXPECT_EQ(form.ColorDialog2.Color, t.tint);
    }

    // Cancelling changes nothing.
    dialogs.colors = {std::nullopt};
    form.Panel2->onClick();
    EXPECT_EQ(form.Panel2->color(), core::clBlack);
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(ItemSwitch, SaveWritesTheItemInItsFormatAndClearsChanged)
{
    zarvel::core::PixelFormat palette8;
    palette8.bitsPerPixel = 8;
    palette8.palette = {core::clBlack, core::clWhite, 0x00FF00, kRed + 1};
    Bitmap indexed(4, 3, palette8);
    indexed.fillRect(0, 0, 4, 3, kRed + 1);
    indexed.setPixel(0, 0, core::clBlack);
    SpriteFixture::write(indexed, fixture.items + "f_1.bmp");
    clickRow(0);

    form.ImageItem->picture().setPixel(2, 2, 0x00FF00);
    form.Changed = true;
    form.BtnSave->click();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_FALSE(form.Changed);
    const Bitmap saved = core::readBmpFile(fixture.items + "f_1.bmp");
    EXPECT_EQ(saved.format().bitsPerPixel, 8);
    EXPECT_EQ(saved.format().palette, palette8.palette);
    EXPECT_EQ(saved.pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(saved.pixel(0, 0), core::clWhite); // the black pixel was turned white on loading

    // A failing save keeps Changed.
    form.Changed = true;
    form.ItemFile = fixture.root + "no/such/folder/f_1.bmp";
    form.BtnSave->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].toStdString().rfind("Cannot create file \"" + form.ItemFile + "\". ", 0), 0u)
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(form.Changed);
}

TEST_F(ItemSwitch, EmptyBitmapsSwitchAndDrawNothing)
{
    SpriteFixture::writeText(fixture.items + "f_1.bmp", "");
    SpriteFixture::writeText(fixture.female + "f_1.bmp", "");
    clickRow(0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_TRUE(form.ImageItem->picture().isEmpty());
    EXPECT_EQ(form.DrawGrid1->colCount(), 1);
    EXPECT_EQ(form.DrawGrid1->rowCount(), 1);
    EXPECT_EQ(form.ImageList1.count(), 1);
    EXPECT_EQ(previewAt(80, 80), core::clWhite);

    // Drawing on it changes nothing and fails nothing; Save writes an empty file.
    form.sbDraw->click();
    form.DrawGrid1->onMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.DrawGrid1->onSelectCell(0, 0);
    form.BtnSave->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(core::readBmpFile(fixture.items + "f_1.bmp").isEmpty());
}

// A file name that is not valid text (Latin-1 from an old pack) switches, composes, changes
// variant and saves like any other.
TEST_F(ItemSwitch, FileNamesAreBytes)
{
    const std::string name = "kl\xE4id_1.bmp";
    SpriteFixture::write(SpriteFixture::solid(10, 8, kGrey), fixture.female + name);
    SpriteFixture::write(SpriteFixture::solid(10, 8, 0x00FF00), fixture.male + name);
    SpriteFixture::write(item(1), fixture.items + name);
    for (const std::string& folder : {fixture.female, fixture.male, fixture.items})
        SpriteFixture::addAnchors(folder, "kl\xE4id:1", 0, 0);
    form.Button1->click();
    int row = -1;
    for (int r = 0; r < form.ListBox1->rowCount(); ++r)
        if (form.ListBox1->fileName(r) == name)
            row = r;
    ASSERT_GE(row, 0);

    clickRow(row);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.CurrentIndex, row);
    EXPECT_EQ(form.ItemFile, fixture.items + name);
    EXPECT_EQ(form.PuppyFile, fixture.female + name);
    EXPECT_EQ(form.ItemX, 80); // the anchors of its own key
    EXPECT_EQ(form.PuppyX, 81);
    EXPECT_EQ(previewAt(88, 75), kTintedGrey);

    form.CheckBox1->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.PuppyFile, fixture.male + name);

    form.ImageItem->picture().setPixel(3, 2, 0x00FF00);
    form.BtnSave->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(core::readBmpFile(fixture.items + name).pixel(3, 2), 0x00FF00u);
}

// An anchor list or puppy bitmap that is a FIFO fails at once instead of blocking.
TEST_F(ItemSwitch, FifoFailsAtOnce)
{
    const struct {
        std::string path;
        bool list;
    } fifos[] = {{fixture.items + "liste.txt", true}, {fixture.female + "f_2.bmp", false}};
    for (const auto& f : fifos) {
        SCOPED_TRACE(f.path);
        SetUp(); // fresh files
        clickRow(0);
        dialogs.errors.clear();
        std::filesystem::remove(f.path);
        ASSERT_EQ(mkfifo(f.path.c_str(), 0600), 0);
        Watchdog watchdog([&] {
            const int fd = ::open(f.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        clickRow(1);
        EXPECT_FALSE(watchdog.disarm()) << "the switch blocked";
        EXPECT_EQ(dialogs.errors, QStringList{QString::fromStdString("Cannot open file \"" + f.path
                                                                     + "\". Operation not supported.")});
        EXPECT_EQ(form.CurrentIndex, 0);
        EXPECT_EQ(form.ItemFile, fixture.items + "f_1.bmp");
        std::filesystem::remove(f.path);
    }
}
