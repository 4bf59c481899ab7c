// The onion skin and the line on where the edited item sits, against the frames as a switch
// reads them: the neighbour rows' items, of their own colours, sizes and places.
#include "FramesViewFixture.h"

#include "core/frame/Frame.h"
#include "core/frame/OnionSkin.h"
#include "ui/OnionSkinPopup.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>

#include <memory>
#include <vector>

namespace zarvel::ui::test {

namespace {

constexpr TColor kPreviousItem = 0xC03020;
constexpr TColor kNextItem = 0x2020C0;

} // namespace

struct FramesOnionSkin : FramesViewTest {
    // A row's frame as a switch reads it, on the puppy shown.
    core::PlacedFrame frameOf(int row)
    {
        return core::readFrame(core::FrameAnchorReader(form.ItemFolder, form.PuppyFolder), form.ItemFolder,
                               form.PuppyFolder, kNames[row]);
    }
    // A neighbour as the skin shows it: its frame, opacity and tint.
    struct Skin {
        core::PlacedFrame frame;
        int percent = core::kOnionSkinPercent;
        TColor tint = core::kOnionPreviousTint;
    };
    // `under` with the neighbours' item pixels at a preview point laid on it, in order.
    static TColor skinned(TColor under, const std::vector<Skin>& neighbours, int x, int y)
    {
        for (const Skin& skin : neighbours) {
            const TColor over = skin.frame.item.pixel(x - skin.frame.itemX, y - skin.frame.itemY);
            if (over != core::clInvalid && over != core::clWhite)
                under = core::onionSkinColor(under, skin.tint == core::clInvalid ? over : core::onionSkinTinted(over, skin.tint),
                                             skin.percent);
        }
        return under;
    }
};

// Editing a_2: the other frame of its animation, a_1, shows faintly and tinted as its
// previous frame (in a loop of two it is not also the next), where its own anchors place
// it, in the preview and the grid, wherever the edited item has no pixel; b_10, of another
// animation, does not show. The pipette picks the item's own white there.
TEST_F(FramesOnionSkin, NeighbourRowsShowAtTheirOwnPlacesInPreviewAndGridAndAreNeverPicked)
{
    // Larger than the edited item and of other shapes, so that each sticks out on its own
    // sides; a colour per row, so that a row shown at another height shows.
    const auto striped = [](int width, int height, TColor colour) {
        Bitmap item = SpriteFixture::solid(width, height, colour);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                item.setPixel(x, y, colour + TColor(y * 0x0C00));
        return item;
    };
    SpriteFixture::write(striped(21, 11, kPreviousItem), fixture.items + kNames[0]);
    SpriteFixture::write(striped(11, 17, kNextItem), fixture.items + kNames[2]);
    // And placed higher and lower than it.
    SpriteFixture::writeText(fixture.items + "liste.txt", "a:1\r\nCenterX: 4\r\nCenterY: 23\r\n"
                                                          "a:2\r\nCenterX: 3\r\nCenterY: 20\r\n"
                                                          "b:10\r\nCenterX: 2\r\nCenterY: 16\r\n");
    open();
    switchTo(1);
    const Bitmap plain = form.Image1->picture();
    const std::vector<Skin> neighbours = {{frameOf(0)}};
    const std::vector<Skin> otherAnimation = {{frameOf(2)}};
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    ASSERT_TRUE(form.onionSkin());

    const Bitmap& item = form.ImageItem->picture();
    const Bitmap& shown = form.Image1->picture();
    bool skinShown = false;
    bool otherWouldShow = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const TColor own = item.pixel(x - form.ItemX, y - form.ItemY);
            const bool empty = own == core::clWhite || own == core::clInvalid;
            const TColor want = empty ? skinned(plain.pixel(x, y), neighbours, x, y) : plain.pixel(x, y);
            ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
            skinShown |= empty && want != plain.pixel(x, y);
            otherWouldShow |= empty && want == plain.pixel(x, y)
                              && skinned(plain.pixel(x, y), otherAnimation, x, y) != plain.pixel(x, y);
        }
    }
    EXPECT_TRUE(skinShown);
    EXPECT_TRUE(otherWouldShow) << "b_10 sticks out where a_1 does not: its absence is seen";

    // The grid without show-through: the item's pixels, and the skin over the grid's own
    // colour where it has none.
    form.sbShowPuppy->setDown(false);
    constexpr TColor kGridColour = 0xF0F0F0;
    const int width = item.width();
    bool gridSkinned = false;
    for (int row = 0; row < item.height(); ++row) {
        std::vector<TColor> fills(std::size_t(width), kGridColour);
        std::unique_ptr<bool[]> changed(new bool[std::size_t(width)]());
        std::unique_ptr<bool[]> marked(new bool[std::size_t(width)]());
        form.DrawGrid1DrawCell(row, 0, width, fills.data(), changed.get(), marked.get());
        for (int col = 0; col < width; ++col) {
            const TColor own = item.pixel(col, row);
            const TColor want =
                own != core::clWhite ? own : skinned(kGridColour, neighbours, form.ItemX + col, form.ItemY + row);
            EXPECT_EQ(fills[std::size_t(col)], want) << col << "," << row;
            gridSkinned |= own == core::clWhite && want != kGridColour;
        }
    }
    ASSERT_TRUE(gridSkinned);

    // The item's white corner shows the skin; the pipette takes the white.
    ASSERT_NE(skinned(kGridColour, neighbours, form.ItemX, form.ItemY), kGridColour);
    form.sbSelect->click();
    form.DrawGrid1SelectCell(0, 0);
    EXPECT_EQ(form.ColorDialog1.Color, core::clWhite);
    EXPECT_FALSE(form.Changed);
}

// The popup of the Frames window sets the skin: shown, its opacity, its tints; in a loop of
// three frames the previous frame is tinted one colour and the next another.
TEST_F(FramesOnionSkin, PopupSetsOpacityAndTintsOfPreviousAndNextFrames)
{
    for (const std::string& puppy : {fixture.female, fixture.male}) {
        SpriteFixture::write(SpriteFixture::solid(30, 40, kSkin), puppy + "a_3.bmp");
        SpriteFixture::addAnchors(puppy, "a:3", 12, 3);
    }
    Bitmap third = SpriteFixture::solid(13, 5, kNextItem); // wider than a_2's item: it sticks out
    SpriteFixture::write(third, fixture.items + "a_3.bmp");
    SpriteFixture::addAnchors(fixture.items, "a:3", 4, 20);
    form.Button1->click();
    open();
    switchTo(1); // a_2, between a_1 and a_3
    const Bitmap plain = form.Image1->picture();
    const core::PlacedFrame previous = frameOf(0);
    const core::PlacedFrame next = core::readFrame(core::FrameAnchorReader(form.ItemFolder, form.PuppyFolder),
                                                   form.ItemFolder, form.PuppyFolder, "a_3.bmp");

    QPushButton* button = nullptr;
    for (QPushButton* b : view.findChildren<QPushButton*>())
        button = b->text().startsWith("Onion skin") ? b : button;
    ASSERT_NE(button, nullptr);
    button->click();
    OnionSkinPopup& popup = *form.OnionPopup;
    ASSERT_TRUE(popup.isVisible());
    popup.showBox()->setChecked(true);
    ASSERT_TRUE(form.onionSkin());
    popup.opacitySlider()->setValue(60);
    popup.framesBox()->setValue(3); // no more than one each way in a loop of three
    EXPECT_EQ(form.onionSkinSettings().percent, 60);

    const auto expectShown = [&](const std::vector<Skin>& skins) {
        const Bitmap& item = form.ImageItem->picture();
        const Bitmap& shown = form.Image1->picture();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const TColor own = item.pixel(x - form.ItemX, y - form.ItemY);
                const bool empty = own == core::clWhite || own == core::clInvalid;
                ASSERT_EQ(shown.pixel(x, y), empty ? skinned(plain.pixel(x, y), skins, x, y) : plain.pixel(x, y))
                    << x << "," << y;
            }
        }
    };
    expectShown({{previous, 60, core::kOnionPreviousTint}, {next, 60, core::kOnionNextTint}});
    // a_3 sticks out right of a_2's item: there it shows in the next frames' tint.
    const int x = next.itemX + 12;
    const int y = next.itemY + 2;
    EXPECT_EQ(form.Image1->picture().pixel(x, y),
              core::onionSkinColor(plain.pixel(x, y), core::onionSkinTinted(kNextItem, core::kOnionNextTint), 60));

    popup.tintBox()->setChecked(false);
    expectShown({{previous, 60, core::clInvalid}, {next, 60, core::clInvalid}});
    popup.showBox()->setChecked(false);
    EXPECT_FALSE(form.onionSkin());
    EXPECT_TRUE(form.Image1->picture().pixel(x, y) == plain.pixel(x, y));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// The place line: the edited frame's anchors, the item's offset from the shown puppy's
// top-left, and its change from the previous row's offset on the same puppy; when the
// window opens, and after a switch of the frame and of the variant alike.
TEST_F(FramesOnionSkin, PlaceLineComparesWithThePreviousRowOnTheShownPuppy)
{
    const auto placeOf = [this](int row, bool female) {
        const core::PlacedFrame frame = frameOf(row);
        const int offsetX = frame.itemX - frame.puppyX;
        const int offsetY = frame.itemY - frame.puppyY;
        QString text = QStringLiteral("CenterX %1, CenterY %2; item at %3,%4 from the %5 puppy's top-left")
                           .arg(frame.itemCenterX)
                           .arg(frame.itemCenterY)
                           .arg(offsetX)
                           .arg(offsetY)
                           .arg(female ? "female" : "male");
        if (row > 0) {
            const core::PlacedFrame previous = frameOf(row - 1);
            text += QStringLiteral("; %1,%2 from the previous row's")
                        .arg(offsetX - (previous.itemX - previous.puppyX))
                        .arg(offsetY - (previous.itemY - previous.puppyY));
        }
        return text;
    };
    switchTo(1);
    open();
    EXPECT_EQ(view.placeText(), placeOf(1, true));
    const struct {
        int row;
        bool female;
    } steps[] = {{0, true}, {2, true}, {1, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.row) + (step.female ? " female" : " male"));
        switchTo(step.row);
        if (form.CheckBox1->isChecked() != step.female) {
            form.CheckBox1->setChecked(step.female);
            form.CheckBox1Click();
        }
        EXPECT_EQ(view.placeText(), placeOf(step.row, step.female));
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

} // namespace zarvel::ui::test
