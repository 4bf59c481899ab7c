// The other items of an outfit shown while an item of it is edited: in the outfit's order in
// the preview, faint over the edited item's pixels in the grid, live from their files, and
// never part of the edited item.
#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/controls/ColorConvert.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zarvel::ui::test {

namespace {

using core::Bitmap;
using core::TColor;

constexpr TColor kCoat = 0xC04020;
constexpr TColor kScarf = 0x2020C0;

// A pack with a figure of frames a_1 and a_2, a coat (a_1 only) and a scarf over it (a_1,
// a_2), both 6 x 5 at the same anchors; the scarf's top row is red, the rest white.
struct OutfitGuide : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    std::string pack = fixture.root + "pack/";
    std::string coat = pack + "coats/coat/";
    std::string scarf = pack + "scarf/";

    void SetUp() override
    {
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            std::filesystem::create_directories(pack + "figure/" + variant);
            for (const char* key : {"a:1", "a:2"}) {
                SpriteFixture::write(SpriteFixture::solid(30, 24, 0x808080),
                                     pack + "figure/" + variant + key[0] + "_" + key[2] + ".bmp");
                SpriteFixture::addAnchors(pack + "figure/" + variant, key, 10, 0);
            }
        }
        std::filesystem::create_directories(coat);
        std::filesystem::create_directories(scarf);
        SpriteFixture::write(SpriteFixture::solid(6, 5, kCoat), coat + "a_1.bmp");
        SpriteFixture::addAnchors(coat, "a:1", 3, 10);
        for (const char* key : {"a:1", "a:2"}) {
            Bitmap band = SpriteFixture::solid(6, 5, core::clWhite);
            band.fillRect(0, 0, 6, 1, kScarf);
            SpriteFixture::write(band, scarf + key[0] + "_" + key[2] + ".bmp");
            SpriteFixture::addAnchors(scarf, key, 3, 10);
        }
        SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                            "[outfits.winter]\n"
                                                            "items = [\"coats/coat\", \"scarf\"]\n");
    }

    void open(const std::string& folder, int row = 0)
    {
        form.FilenameEdit1->setText(QString::fromStdString(folder + "liste.txt"));
        form.Button1->click();
        form.ListBox1->setItemIndex(row);
        form.ListBox1->onClick();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }
    // The preview at the edited item's pixel (x, y).
    TColor shown(int x, int y) { return form.Image1->picture().pixel(form.ItemX + x, form.ItemY + y); }
    // The grid's cell (x, y) as it is painted.
    TColor cell(int x, int y)
    {
        TColor fill = form.DrawGrid1->color();
        bool changed = false;
        bool marked = false;
        form.DrawGrid1DrawCell(y, x, 1, &fill, &changed, &marked);
        return fill;
    }
};

} // namespace

TEST_F(OutfitGuide, OtherItemsShowInTheOutfitsOrderAndNeverInTheItem)
{
    open(scarf);
    const std::string scarfBytes = SpriteFixture::readText(scarf + "a_1.bmp");
    const TColor puppy = shown(2, 2);
    EXPECT_NE(puppy, kCoat);
    form.toggleOutfit();
    ASSERT_TRUE(form.outfitShown());
    EXPECT_EQ(form.shownOutfit(), "winter");
    // The coat under the scarf: its body shows where the scarf is empty, the scarf on top.
    EXPECT_EQ(shown(2, 2), kCoat);
    EXPECT_EQ(shown(2, 0), kScarf);
    // Never part of the item: the pipette picks the scarf's own white, the grid without
    // show-through shows the item alone, and Save writes nothing.
    EXPECT_EQ(form.ImageItem->picture().pixel(2, 2), core::clWhite);
    form.BtnSaveClick();
    EXPECT_EQ(SpriteFixture::readText(scarf + "a_1.bmp"), scarfBytes);
    // Ctrl+Shift+W again hides it.
    form.toggleOutfit();
    EXPECT_EQ(shown(2, 2), puppy);
}

TEST_F(OutfitGuide, ItemsDrawnOverTheEditedOneAreFaintInTheGridAndFollowTheirFiles)
{
    open(coat);
    EXPECT_EQ(cell(2, 0), kCoat);
    form.toggleOutfit();
    // The scarf covers the coat's top row: the coat's pixel stays there, the scarf faint
    // over it; below, the coat alone.
    const TColor covered = cell(2, 0);
    EXPECT_NE(covered, kCoat);
    EXPECT_NE(covered, kScarf);
    EXPECT_EQ(cell(2, 2), kCoat);
    EXPECT_EQ(form.ImageItem->picture().pixel(2, 0), kCoat);
    EXPECT_EQ(shown(2, 0), kScarf);

    // Another program saves the scarf green: the preview follows.
    Bitmap green = SpriteFixture::solid(6, 5, core::clWhite);
    green.fillRect(0, 0, 6, 2, 0x20C020);
    SpriteFixture::write(green, scarf + "a_1.bmp");
    for (int waited = 0; waited < 5000 && shown(2, 1) != TColor(0x20C020); waited += 20)
        QTest::qWait(20);
    EXPECT_EQ(shown(2, 1), TColor(0x20C020));
}

TEST_F(OutfitGuide, AFrameAnItemLacksIsDrawnWithoutItAndTheLineSaysSo)
{
    form.BtnFrames->click();
    open(scarf, 1);
    form.toggleOutfit();
    EXPECT_NE(shown(2, 2), kCoat);
    EXPECT_TRUE(form.Frames->statusText().contains("a_2.bmp drawn without coats/coat")) << form.Frames->statusText().toStdString();
    // The Frames window's menu lists the item's outfits.
    std::unique_ptr<QMenu> menu(form.Frames->contextMenu(QPoint(), false));
    QStringList entries;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == "Outfit")
            for (QAction* entry : action->menu()->actions())
                entries << entry->text();
    EXPECT_TRUE(entries.contains("winter")) << entries.join(", ").toStdString();
}

// An outfit that wears an item in one of the pack's colourways shows it so in the preview.
TEST_F(OutfitGuide, AnItemWornInAColourwayShowsInItsColours)
{
    // kCoat is 0xC04020 as TColor (BGR): "2040C0" in the pack's RGB; green takes its place.
    SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                        "[outfits.winter]\n"
                                                        "items = [\"coats/coat@green\", \"scarf\"]\n"
                                                        "[colourways.green]\n"
                                                        "\"2040C0\" = \"00FF00\"\n");
    open(scarf);
    form.toggleOutfit();
    ASSERT_TRUE(form.outfitShown());
    EXPECT_EQ(shown(2, 2), TColor(0x00FF00));
    EXPECT_EQ(shown(2, 0), kScarf);
}

// The Frames window draws the outfit and a colourway of the pack into its pictures, the
// edited frame's and the others', and nothing else changes.
TEST_F(OutfitGuide, TheFramesWindowShowsTheOutfitAndAColourwayAsAGuide)
{
    SpriteFixture::writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n"
                                                        "[outfits.winter]\n"
                                                        "items = [\"coats/coat\", \"scarf\"]\n"
                                                        "[colourways.red]\n"
                                                        "\"C02020\" = \"2020E0\"\n"
                                                        "[colourways.blue]\n"
                                                        "items = [\"coats/*\"]\n"
                                                        "\"C02020\" = \"2020FF\"\n");
    form.BtnFrames->click();
    open(scarf);
    FramesView& view = *form.Frames;
    const auto composed = [&] {
        QCoreApplication::processEvents(); // the view follows the window once its handler is done
        return QTest::qWaitFor([&] { return view.pendingPictures() == 0; }, 5000);
    };
    const auto pictured = [&](int row, int x, int y) {
        const QImage& image = view.canvas()->picture(row, 0).image;
        return image.isNull() ? core::clInvalid : fromQRgb(image.pixel(form.ItemX + x, form.ItemY + y));
    };
    const auto menuEntry = [&](const QString& menuName, const QString& entry) -> QAction* {
        QMenu* menu = view.contextMenu(QPoint(), false);
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == menuName)
                for (QAction* item : action->menu()->actions())
                    if (item->text() == entry)
                        return item;
        return nullptr;
    };
    ASSERT_TRUE(composed());
    const TColor puppy = pictured(0, 2, 2);
    EXPECT_NE(puppy, kCoat);

    form.toggleOutfit();
    ASSERT_TRUE(composed());
    EXPECT_EQ(pictured(0, 2, 2), kCoat); // the edited a_1
    EXPECT_EQ(pictured(0, 2, 0), kScarf);
    EXPECT_EQ(pictured(1, 2, 2), puppy); // a_2: the coat lacks it
    EXPECT_TRUE(view.guideText().contains("1 frame drawn without coats/coat: a_2")) << view.guideText().toStdString();

    // The menu offers the colourways that apply to the scarf.
    EXPECT_EQ(menuEntry("Colourway", "blue"), nullptr);
    ASSERT_NE(menuEntry("Colourway", "Own colours"), nullptr);
    QAction* red = menuEntry("Colourway", "red");
    ASSERT_NE(red, nullptr);
    red->trigger();
    ASSERT_TRUE(composed());
    EXPECT_EQ(pictured(0, 2, 0), TColor(0xE02020));
    EXPECT_EQ(pictured(1, 2, 0), TColor(0xE02020));
    EXPECT_EQ(pictured(0, 2, 2), kCoat);
    EXPECT_TRUE(view.guideText().contains("Colourway \"red\" shown")) << view.guideText().toStdString();
    EXPECT_TRUE(menuEntry("Colourway", "red")->isChecked());
    // The item, the grid and the main preview stay in their own colours; Save writes nothing.
    EXPECT_EQ(form.ImageItem->picture().pixel(2, 0), kScarf);
    EXPECT_EQ(shown(2, 0), kScarf);
    EXPECT_EQ(cell(2, 0), kScarf);
    const std::string scarfBytes = SpriteFixture::readText(scarf + "a_1.bmp");
    form.BtnSaveClick();
    EXPECT_EQ(SpriteFixture::readText(scarf + "a_1.bmp"), scarfBytes);

    // The outfit hidden, then the own colours again: the pictures follow.
    form.toggleOutfit();
    ASSERT_TRUE(composed());
    EXPECT_EQ(pictured(0, 2, 2), puppy);
    EXPECT_EQ(pictured(0, 2, 0), TColor(0xE02020));
    menuEntry("Colourway", "Own colours")->trigger();
    ASSERT_TRUE(composed());
    EXPECT_EQ(pictured(0, 2, 0), kScarf);
    EXPECT_EQ(pictured(1, 2, 0), kScarf);
    EXPECT_EQ(view.guideText(), "");
}

// Before a frame is edited there is no item to dress: the Frames window says what to do.
TEST_F(OutfitGuide, WithoutAnEditedFrameTheLineSaysToEditOne)
{
    form.BtnFrames->click();
    form.FilenameEdit1->setText(QString::fromStdString(scarf + "liste.txt"));
    form.Button1->click();
    ASSERT_LT(form.editedRow(), 0);
    form.toggleOutfit();
    EXPECT_FALSE(form.outfitShown());
    EXPECT_TRUE(form.Frames->statusText().startsWith("Click a frame to edit it")) << form.Frames->statusText().toStdString();
    EXPECT_EQ(form.Frames->guideText(), "");
}

} // namespace zarvel::ui::test
