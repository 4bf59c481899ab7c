// The guide in the Frames view's pictures, driven through a fake source: the other items of
// an outfit placed by their own anchors in the outfit's order, a frame an item lacks, the
// item's files followed, a colourway drawn through its map, and the guide turned off.
#include "FakeFramesSource.h"
#include "SpriteFixture.h"

#include "core/frame/Composition.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/controls/ColorConvert.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zarvel::ui::test {

namespace {

using core::Bitmap;
using core::TColor;

constexpr TColor kSkin = 0x808080;
constexpr TColor kItem = 0xA06030;
constexpr TColor kCoat = 0x2020C0;
constexpr TColor kCape = 0x20C0C0;
constexpr TColor kBack = core::clWhite;

// Where a bitmap of that size lies in the preview at those anchors.
QPoint placed(int width, int height, int cx, int cy)
{
    return {core::placementLeft(width, cx), core::placementTop(height, cy)};
}

// Rows a_1, a_2, a_3 of a 6 x 6 item over a 20 x 30 puppy; beside it a coat (10 x 3, its
// lower rows over the item's top, lacking a_3) and a cape (40 x 4, wider than the puppy and
// level with its upper body).
struct FramesGuideTest : ::testing::Test {
    SpriteFixture fixture;
    std::string coat = fixture.root + "coat/";
    std::string cape = fixture.root + "cape/";
    FakeSource source;
    FramesView view{source};
    FramesCanvas& canvas = *view.canvas();

    const QPoint puppyAt = placed(20, 30, 10, 0);
    const QPoint itemAt = placed(6, 6, 3, 10);
    const QPoint coatAt = placed(10, 3, 5, 14);
    const QPoint capeAt = placed(40, 4, 20, 20);
    // The picture's points that tell the layers apart.
    const QPoint itemUnderCoat = itemAt + QPoint(2, 0);  // item and coat
    const QPoint itemAlone = itemAt + QPoint(2, 4);      // the item only
    const QPoint coatOverPuppy = coatAt + QPoint(0, 0);  // coat and puppy, no item
    const QPoint capeBeside = capeAt + QPoint(1, 1);     // the cape only
    const QPoint capeOverPuppy = QPoint(puppyAt.x() + 1, capeAt.y() + 1); // cape and puppy

    void SetUp() override
    {
        std::filesystem::create_directories(coat);
        std::filesystem::create_directories(cape);
        for (const char* name : {"a_1.bmp", "a_2.bmp", "a_3.bmp"}) {
            const std::string key = core::frameKey(name);
            for (const std::string& folder : {fixture.female, fixture.male}) {
                SpriteFixture::write(SpriteFixture::solid(20, 30, kSkin), folder + name);
                SpriteFixture::addAnchors(folder, key, 10, 0);
            }
            SpriteFixture::write(SpriteFixture::solid(6, 6, kItem), fixture.items + name);
            SpriteFixture::addAnchors(fixture.items, key, 3, 10);
            SpriteFixture::write(SpriteFixture::solid(40, 4, kCape), cape + name);
            SpriteFixture::addAnchors(cape, key, 20, 20);
            if (std::string(name) != "a_3.bmp") {
                SpriteFixture::write(SpriteFixture::solid(10, 3, kCoat), coat + name);
                SpriteFixture::addAnchors(coat, key, 5, 14);
            }
            source.names.push_back(name);
        }
        source.folder = fixture.items;
        source.puppies = fixture.root;
        source.back = kBack;
        source.tintColor = core::clWhite; // the puppy as it is
        view.show();
        finish();
    }

    void finish()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([this] { return view.pendingPictures() == 0; }, 5000));
    }
    // The outfit of the rows' item, the coat and the cape, in `order` ('o' the own item, 'c'
    // the coat, 'k' the cape; upper case: behind the figure).
    void wear(const std::string& order)
    {
        source.guide.outfit = "winter";
        source.guide.items.clear();
        for (const char letter : order) {
            FramesGuide::Item item;
            const char lower = char(std::tolower(letter));
            item.own = lower == 'o';
            item.folder = lower == 'c' ? coat : lower == 'k' ? cape : fixture.items;
            item.name = lower == 'c' ? "coat" : lower == 'k' ? "cape" : "kleid";
            item.behind = letter != lower;
            source.guide.items.push_back(item);
        }
        view.guideChanged();
        finish();
    }
    TColor at(int row, int column, QPoint point) const
    {
        return fromQRgb(canvas.picture(row, column).image.pixel(point));
    }
};

} // namespace

TEST_F(FramesGuideTest, OtherItemsAreDrawnByTheirOwnAnchorsInTheOutfitsOrder)
{
    EXPECT_EQ(at(0, 0, capeBeside), kBack);
    EXPECT_EQ(view.guideText(), "");
    const struct {
        const char* order;
        TColor itemUnderCoat, coatOverPuppy, capeBeside, capeOverPuppy;
    } outfits[] = {
        {"Koc", kCoat, kCoat, kCape, kSkin}, // the cape behind the figure, the coat over the item
        {"coK", kItem, kCoat, kCape, kSkin}, // the coat drawn before the item
        {"oCk", kItem, kSkin, kCape, kCape}, // the coat behind, the cape in front of all
    };
    for (const auto& outfit : outfits) {
        SCOPED_TRACE(outfit.order);
        wear(outfit.order);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                EXPECT_EQ(at(row, column, itemUnderCoat), outfit.itemUnderCoat) << row << column;
                EXPECT_EQ(at(row, column, coatOverPuppy), outfit.coatOverPuppy) << row << column;
                EXPECT_EQ(at(row, column, capeBeside), outfit.capeBeside) << row << column;
                EXPECT_EQ(at(row, column, capeOverPuppy), outfit.capeOverPuppy) << row << column;
                EXPECT_EQ(at(row, column, itemAlone), kItem) << row << column;
            }
        }
        EXPECT_TRUE(view.guideText().startsWith("Outfit \"winter\" shown")) << view.guideText().toStdString();
    }
}

TEST_F(FramesGuideTest, AFrameAnItemLacksIsDrawnWithoutItAndTheLineSaysSo)
{
    wear("Koc");
    // a_3 has no coat: the item shows where the coat would be, the cape is there.
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(at(2, column, itemUnderCoat), kItem);
        EXPECT_EQ(at(2, column, coatOverPuppy), kSkin);
        EXPECT_EQ(at(2, column, capeBeside), kCape);
    }
    EXPECT_TRUE(view.guideText().contains("1 frame drawn without coat: a_3")) << view.guideText().toStdString();
    ASSERT_NE(canvas.note(2, "outfit"), nullptr);
    EXPECT_EQ(canvas.note(2, "outfit")->word, "without coat");
    EXPECT_EQ(canvas.note(0, "outfit"), nullptr);

    // The coat's a_3 appears (another program saves it): the picture and the line follow.
    SpriteFixture::write(SpriteFixture::solid(10, 3, 0x10E010), coat + "a_3.bmp");
    SpriteFixture::addAnchors(coat, "a:3", 5, 14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingPictures() == 0 && at(2, 0, itemUnderCoat) == 0x10E010; }, 5000));
    EXPECT_EQ(at(2, 1, itemUnderCoat), TColor(0x10E010));
    EXPECT_EQ(canvas.note(2, "outfit"), nullptr);
    EXPECT_FALSE(view.guideText().contains("drawn without")) << view.guideText().toStdString();
    // And a change of its bitmap is followed.
    SpriteFixture::write(SpriteFixture::solid(10, 3, 0xE010E0), coat + "a_1.bmp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingPictures() == 0 && at(0, 0, itemUnderCoat) == 0xE010E0; }, 5000));
}

TEST_F(FramesGuideTest, TheEditedFrameShowsTheOutfitOverItsItemInMemory)
{
    // The edited a_2, its puppies placed as the files place them.
    for (int column = 0; column < 2; ++column)
        source.puppyOf[column] = {SpriteFixture::solid(20, 30, kSkin), puppyAt.x(), puppyAt.y()};
    source.item = SpriteFixture::solid(6, 6, kItem);
    source.place = itemAt;
    source.edited = 1;
    view.editedItemChanged();
    finish();
    wear("Koc");
    EXPECT_EQ(at(1, 0, itemUnderCoat), kCoat);
    EXPECT_EQ(at(1, 1, capeBeside), kCape);
    // A stroke shows under the coat, and the coat stays over it.
    source.item.fillRect(0, 0, 6, 6, 0x10E010);
    view.editedItemChanged();
    finish();
    EXPECT_EQ(at(1, 0, itemAlone), TColor(0x10E010));
    EXPECT_EQ(at(1, 0, itemUnderCoat), kCoat);
    EXPECT_EQ(at(1, 0, capeOverPuppy), kSkin);
    // Its coat file changes: the edited picture follows.
    SpriteFixture::write(SpriteFixture::solid(10, 3, 0xE010E0), coat + "a_2.bmp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingPictures() == 0 && at(1, 0, itemUnderCoat) == 0xE010E0; }, 5000));
}

// An operation's result shown before it is written is drawn with the outfit as well.
TEST_F(FramesGuideTest, AnOperationsPreviewShowsWithTheOutfit)
{
    wear("Koc");
    std::vector<std::pair<int, Bitmap>> items;
    items.emplace_back(0, SpriteFixture::solid(6, 6, 0x10E010));
    view.showPreview(std::move(items), "preview");
    finish();
    EXPECT_EQ(at(0, 0, itemAlone), TColor(0x10E010));
    EXPECT_EQ(at(0, 0, itemUnderCoat), kCoat);
    EXPECT_EQ(at(0, 1, capeBeside), kCape);
    view.endPreview();
    finish();
    EXPECT_EQ(at(0, 0, itemAlone), kItem);
}

TEST_F(FramesGuideTest, AColourwayMapsTheItemsColoursAsRenderDoes)
{
    // a_2 holds a colour table without the colourway's colour: the nearest entry shows.
    core::PixelFormat table;
    table.bitsPerPixel = 8;
    table.palette = {core::clWhite, kItem, 0x0000F0, 0x00F000};
    Bitmap indexed(6, 6, table);
    indexed.fillRect(0, 0, 6, 6, kItem);
    SpriteFixture::write(indexed, fixture.items + "a_2.bmp");
    source.puppyOf[0] = {SpriteFixture::solid(20, 30, kSkin), puppyAt.x(), puppyAt.y()};
    source.puppyOf[1] = source.puppyOf[0];
    source.item = SpriteFixture::solid(6, 6, kItem);
    source.place = itemAt;
    source.edited = 2;
    view.editedItemChanged();
    finish();
    source.guide.colourway = "red";
    source.guide.colours = {{kItem, 0x1010E0}, {kSkin, 0x000000}};
    wear("Koc");
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(at(0, column, itemAlone), TColor(0x1010E0)) << column;
        EXPECT_EQ(at(1, column, itemAlone), TColor(0x0000F0)) << column;
        EXPECT_EQ(at(2, column, itemAlone), TColor(0x1010E0)) << column; // the edited one, from memory
        // The other items and the puppy keep their colours: the map is the item's.
        EXPECT_EQ(at(0, column, itemUnderCoat), kCoat) << column;
        EXPECT_EQ(at(0, column, capeOverPuppy), kSkin) << column;
    }
    EXPECT_EQ(source.item.pixel(2, 4), kItem); // the item in memory stays as it is
    EXPECT_TRUE(view.guideText().contains("Colourway \"red\" shown")) << view.guideText().toStdString();

    // The colourway alone, without the outfit.
    source.guide.items.clear();
    view.guideChanged();
    finish();
    EXPECT_EQ(at(0, 0, itemAlone), TColor(0x1010E0));
    EXPECT_EQ(at(0, 0, itemUnderCoat), TColor(0x1010E0));
    EXPECT_EQ(at(0, 0, capeBeside), kBack);
    EXPECT_FALSE(view.guideText().contains("Outfit")) << view.guideText().toStdString();
}

TEST_F(FramesGuideTest, TurningTheGuideOffDrawsTheFilesAlone)
{
    const QImage before = canvas.picture(0, 0).image.convertToFormat(QImage::Format_RGB32);
    source.guide.colourway = "red";
    source.guide.colours = {{kItem, 0x1010E0}};
    wear("Koc");
    ASSERT_NE(canvas.picture(0, 0).image.convertToFormat(QImage::Format_RGB32), before);
    source.guide = FramesGuide();
    view.guideChanged();
    finish();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(canvas.picture(row, 0).image.convertToFormat(QImage::Format_RGB32), before) << row;
    EXPECT_EQ(canvas.note(2, "outfit"), nullptr);
    EXPECT_EQ(view.guideText(), "");
    // Its files are no longer followed.
    SpriteFixture::write(SpriteFixture::solid(10, 3, 0xE010E0), coat + "a_1.bmp");
    QTest::qWait(100);
    EXPECT_EQ(view.pendingPictures(), 0);
}

} // namespace zarvel::ui::test
