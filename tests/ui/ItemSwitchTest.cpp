#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/Bmp.h"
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
#include <filesystem>

using namespace zarvel;
using namespace zarvel::ui;
using core::Bitmap;
using core::TColor;

namespace {

constexpr TColor kGrey = 0x808080;
constexpr TColor kTintedGrey = 0x008080; // grey AND the orange start tint
constexpr TColor kRed = 0x0000C0;

// Three frames: each puppy 10 x 8 grey with a white corner, each item 4 x 3 red with one
// black and one almost-black pixel. Puppy anchors (0, 0), item anchors (2, 6).
struct ItemSwitch : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};

    void SetUp() override
    {
        for (const std::string& folder : {fixture.female, fixture.male, fixture.items})
            std::filesystem::remove(folder + "liste.txt");
        for (int frame = 1; frame <= 3; ++frame) {
            const std::string name = "f_" + std::to_string(frame) + ".bmp";
            Bitmap puppy = SpriteFixture::solid(10, 8, kGrey);
            puppy.setPixel(0, 0, core::clWhite);
            SpriteFixture::write(puppy, fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(10, 8, 0x00FF00), fixture.male + name);
            SpriteFixture::addAnchors(fixture.female, "f:" + std::to_string(frame), 0, 0);
            SpriteFixture::addAnchors(fixture.male, "f:" + std::to_string(frame), 3, 1);
            SpriteFixture::write(item(frame), fixture.items + name);
            SpriteFixture::addAnchors(fixture.items, "f:" + std::to_string(frame), 2, 6);
        }
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
    }

    static Bitmap item(int frame)
    {
        Bitmap bitmap = SpriteFixture::solid(4, 3, kRed + TColor(frame)); // each frame its own red
        bitmap.setPixel(0, 0, core::clBlack);
        bitmap.setPixel(1, 0, 0x010000);
        return bitmap;
    }

    // A user's click on a row.
    void clickRow(int row)
    {
        form.ListBox1->setItemIndex(row);
        form.ListBox1->onClick();
    }

    TColor previewAt(int x, int y) { return form.Image1->picture().pixel(x, y); }
};

} // namespace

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

        clickRow(2);
        EXPECT_TRUE(dialogs.errors.isEmpty());
        EXPECT_EQ(dialogs.questions, c.autosave ? 0 : 1);
        EXPECT_EQ(form.CurrentIndex, c.switched ? 2 : 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), c.switched ? 2 : 0);
        EXPECT_EQ(form.Changed, !c.switched);
        EXPECT_EQ(form.ItemFile, fixture.items + (c.switched ? "f_3.bmp" : "f_1.bmp"));
        if (!c.switched) {
            EXPECT_EQ(form.ImageItem->picture().pixel(3, 2), 0x00FF00u);
        }
        const Bitmap onDisk = core::readBmpFile(fixture.items + "f_1.bmp");
        EXPECT_EQ(onDisk.pixel(3, 2), c.saved ? 0x00FF00u : kRed + 1);
        SpriteFixture::write(item(1), fixture.items + "f_1.bmp");
        form.Changed = false;
    }
}

TEST_F(ItemSwitch, FailureLeavesTheLaterStepsUndone)
{
    struct Case {
        const char* name;
        std::function<void()> breakFrame;
        std::string message;
        bool puppyFileMoves;
    };
    const std::string frame = "f_2.bmp";
    const std::vector<Case> cases = {
        {"missing puppy", [&] { std::filesystem::remove(fixture.female + frame); },
         "Cannot open file \"" + fixture.female + frame + "\". No such file or directory.", true},
        {"missing item", [&] { std::filesystem::remove(fixture.items + frame); },
         "Cannot open file \"" + fixture.items + frame + "\". No such file or directory.", true},
        {"not a bitmap", [&] { SpriteFixture::writeText(fixture.items + frame, "GIF89a......................"); },
         "Bitmap image is not valid.", true},
        {"cut short", [&] { SpriteFixture::writeText(fixture.items + frame, "BM\x36\x00"); }, "Stream read error.", true},
        {"overflowing anchor", [&] {
             SpriteFixture::writeText(fixture.items + "liste.txt", "f:2\r\nCenterX: 0\r\nCenterY: -2147483648\r\n");
         }, "Integer overflow.", true},
        {"bad anchor", [&] { SpriteFixture::writeText(fixture.female + "liste.txt", "f:2\r\nCenterX: 1 \r\n"); },
         "' 1 ' is not a valid integer value.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // fresh files
        form.Changed = false;
        clickRow(0);
        dialogs.errors.clear();
        form.ImageItem->picture().setPixel(2, 1, 0x00FF00); // an unsaved edit
        form.Changed = true;
        c.breakFrame();
        dialogs.answers.push_back(Dialogs::Answer::Yes);

        clickRow(1);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0].toStdString(), c.message);
        EXPECT_EQ(form.CurrentIndex, 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), 1); // the clicked row stays selected
        EXPECT_EQ(form.ItemFile, fixture.items + "f_1.bmp");
        EXPECT_TRUE(form.Changed);
        EXPECT_EQ(form.ImageList1.count(), 1);
        EXPECT_EQ(form.ImageItem->picture().pixel(2, 1), 0x00FF00u);
        EXPECT_EQ(form.PuppyFile, fixture.female + (c.puppyFileMoves ? frame : "f_1.bmp"));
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

TEST_F(ItemSwitch, VariantSwitchReadsTheOtherPuppyAtTheSamePlace)
{
    // Without a selected row only the folder changes.
    form.CheckBox1->click();
    EXPECT_EQ(form.PuppyFolder, fixture.male);
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());

    clickRow(0); // placed by the male anchors (3, 1)
    EXPECT_EQ(form.PuppyX, 78);
    EXPECT_EQ(form.PuppyY, 72);
    EXPECT_EQ(previewAt(78, 72), 0x008000u); // green AND orange

    form.CheckBox1->click(); // female again, drawn where the male one stood
    EXPECT_EQ(form.PuppyFolder, fixture.female);
    EXPECT_EQ(form.PuppyFile, fixture.female + "f_1.bmp");
    EXPECT_EQ(form.PuppyX, 78);
    EXPECT_EQ(previewAt(78, 72), core::clWhite);
    EXPECT_EQ(previewAt(82, 72), kTintedGrey);
    EXPECT_EQ(previewAt(87, 79), kTintedGrey);

    // A missing bitmap of the other variant: the folder changes, the rest stays.
    std::filesystem::remove(fixture.male + "f_1.bmp");
    form.CheckBox1->click();
    EXPECT_EQ(form.PuppyFolder, fixture.male);
    EXPECT_EQ(form.PuppyFile, fixture.female + "f_1.bmp");
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].toStdString(),
              "Cannot open file \"" + fixture.male + "f_1.bmp\". No such file or directory.");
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
