// The Frames view while a frame is edited: presses and drags on its pictures, another
// folder loaded, a new tint, files written from outside, the item folder gone, and the
// guard and reload that operations across frames run.
#include "FramesViewFixture.h"

#include "core/anchors/AnchorList.h"

#include <QFileInfo>

#include <filesystem>
#include <fstream>

namespace zarvel::ui::test {

namespace {

// Writes a bitmap into the file itself, as a paint program saving in place does: the same
// file, truncated and written again, never replaced through a rename.
void writeInPlace(const Bitmap& bitmap, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = core::encodeBmp(bitmap);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

// A press on the edited frame's own picture keeps the edited frame and its unsaved changes:
// no question, at 4x also when it moves less than a preview pixel; on its other puppy only
// the variant changes.
TEST_F(FramesViewTest, PressesOnTheEditedFrameNeverSwitchOrAsk)
{
    open();
    switchTo(0);
    stroke(4, 1);
    ASSERT_TRUE(form.Changed);
    const core::AnchorCenters centers = form.itemCenters();
    canvas.setScale(4);
    QCoreApplication::processEvents();
    for (const QPoint way : {QPoint(0, 0), QPoint(3, -3)}) {
        mouse(QEvent::MouseButtonPress, pictureCenter(0, 0));
        mouse(QEvent::MouseMove, pictureCenter(0, 0) + way);
        mouse(QEvent::MouseButtonRelease, pictureCenter(0, 0) + way);
    }
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.itemCenters(), centers);
    EXPECT_TRUE(form.CheckBox1->isChecked());

    clickPicture(0, 1);
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.PuppyFolder, fixture.male);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 1), form.ColorDialog1.Color); // the stroke stays
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Dragging down moves the item down: ItemY grows, CenterY falls, CenterX stays.
TEST_F(FramesViewTest, StraightDownDragMovesTheItemDown)
{
    open();
    switchTo(1);
    const core::AnchorCenters centers = form.itemCenters();
    const int itemX = form.ItemX;
    const int itemY = form.ItemY;
    const QPoint from = pictureCenter(1, 0);
    mouse(QEvent::MouseButtonPress, from);
    for (const int down : {2, 4, 6})
        mouse(QEvent::MouseMove, from + QPoint(0, down));
    mouse(QEvent::MouseButtonRelease, from + QPoint(0, 6));
    EXPECT_EQ(form.ItemY, itemY + 6);
    EXPECT_EQ(form.ItemX, itemX);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{centers.x, centers.y - 6}));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(1, 0), toQImage(form.Image1->picture()));
}

// A paint program writing an item bitmap in place, twice: the picture shows each write.
TEST_F(FramesViewTest, EachInPlaceWriteOfABitmapShows)
{
    open();
    switchTo(0);
    for (const TColor colour : {TColor(0x20C020), TColor(0xC02080)}) {
        SCOPED_TRACE(colour);
        const QImage before = shown(1, 0);
        writeInPlace(itemBitmap(colour), fixture.items + "a_2.bmp");
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const sheet::RenderedSheet sheet = render();
            return view.pendingPictures() == 0 && shown(1, 0) == cellOf(sheet, 1, 0) && shown(1, 1) == cellOf(sheet, 1, 1);
        }, 5000));
        EXPECT_NE(shown(1, 0), before);
    }
}

// Another folder loaded while a frame is edited: its rows have no edited frame, even where
// a file name is the same, and no picture shows the edited item.
TEST_F(FramesViewTest, AnotherFolderLoadedLeavesNoEditedRowNorOldItem)
{
    const std::string other = fixture.root + "hut/";
    std::filesystem::create_directories(other);
    for (const char* name : {"a_1.bmp", "a_2.bmp"}) {
        SpriteFixture::write(itemBitmap(0xA0A020), other + name);
        SpriteFixture::addAnchors(other, core::frameKey(name), 4, 20);
    }
    open();
    switchTo(0);
    stroke(4, 1);
    form.FilenameEdit1->setText(QString::fromStdString(other + "liste.txt"));
    form.Button1->click();
    finish();
    ASSERT_EQ(canvas.rows(), 2);
    EXPECT_EQ(canvas.editedRow(), -1);
    EXPECT_EQ(form.ItemFile, fixture.items + "a_1.bmp"); // still edited, in its own folder
    const sheet::RenderedSheet sheet = render(other);
    for (int variant = 0; variant < 2; ++variant)
        EXPECT_EQ(shown(0, variant), cellOf(sheet, 0, variant)) << variant;
    EXPECT_NE(shown(0, 0), toQImage(form.Image1->picture()));
}

// A new tint after the switch: the edited frame's two pictures take it, as the core
// composes the frame from its files with that tint.
TEST_F(FramesViewTest, NewTintWhileEditingReachesTheEditedFrame)
{
    open();
    switchTo(1);
    const QImage before = shown(1, 1);
    dialogs.colors = {kTint};
    form.Panel2->onClick();
    finish();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    const sheet::RenderedSheet sheet = render();
    for (int variant = 0; variant < 2; ++variant)
        EXPECT_EQ(shown(1, variant), cellOf(sheet, 1, variant)) << firstDifference(shown(1, variant), cellOf(sheet, 1, variant));
    EXPECT_NE(shown(1, 1), before);
    EXPECT_EQ(shown(1, 0), toQImage(form.Image1->picture()));
}

// The item folder renamed away (and back), then deleted: the progress line names it and
// every picture from its files shows the failure.
TEST_F(FramesViewTest, ItemFolderGoneShowsAsFailures)
{
    std::string folder = fixture.items;
    folder.pop_back();
    const std::string away = fixture.root + "away";
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "renamed");
        open();
        ASSERT_FALSE(canvas.picture(0, 0).image.isNull());
        if (deleted)
            std::filesystem::remove_all(folder);
        else
            std::filesystem::rename(folder, away);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.progressText().contains("gone") && view.pendingPictures() == 0; },
                                    5000))
            << view.progressText().toStdString();
        EXPECT_TRUE(view.progressText().startsWith(
            QString("The item folder \"%1\" is gone (renamed or deleted). 3 frames").arg(QString::fromStdString(folder))))
            << view.progressText().toStdString();
        for (int row = 0; row < 3; ++row) {
            for (int variant = 0; variant < 2; ++variant) {
                EXPECT_TRUE(canvas.picture(row, variant).image.isNull()) << row << variant;
                EXPECT_TRUE(canvas.picture(row, variant).failure.startsWith("Cannot open file")) << row << variant;
            }
        }
        if (!deleted) { // back under its name, it is read anew
            std::filesystem::rename(away, folder);
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return !view.progressText().contains("gone") && view.pendingPictures() == 0
                       && !canvas.picture(0, 0).image.isNull();
            }, 5000)) << view.progressText().toStdString();
        }
        view.close();
    }
}

// What an operation across frames runs around its writes: the guard (asking, or Autosave
// saving), then the edited frame read again from the files it wrote.
TEST_F(FramesViewTest, GuardAndReloadAroundWritesOfOtherPrograms)
{
    open();
    switchTo(0);
    stroke(4, 1);
    dialogs.answers = {ScriptedDialogs::Answer::No, ScriptedDialogs::Answer::Yes};
    EXPECT_FALSE(form.guardChanges());
    EXPECT_TRUE(form.Changed);
    EXPECT_TRUE(form.guardChanges());
    EXPECT_EQ(dialogs.questions, 2);

    // The operation writes the edited frame's bitmap and anchors.
    SpriteFixture::write(itemBitmap(0x20C020), fixture.items + "a_1.bmp");
    SpriteFixture::writeText(fixture.items + "liste.txt", "a:1\r\nCenterX: 7\r\nCenterY: 15\r\n");
    form.filesChanged();
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{7, 15}));
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 1), TColor(0x20C020));
    finish();
    EXPECT_EQ(shown(0, 1), cellOf(render(), 0, 1));

    // With Autosave the guard saves, and asks nothing.
    stroke(2, 2);
    form.cbAutosave->setChecked(true);
    EXPECT_TRUE(form.guardChanges());
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Only one row fits at 4x: the view scrolls to a newly edited frame, and keeps it in view
// when the scale changes with other rows at the top.
TEST_F(FramesViewTest, EditedFrameIsScrolledIntoViewAlsoAtAnotherScale)
{
    open();
    canvas.setScale(4);
    const auto inView = [this](int row) {
        const int top = canvas.framesLayout().cell(row).top() - canvas.verticalScrollBar()->value();
        return top >= 0 && top < canvas.viewport()->height();
    };
    ASSERT_FALSE(inView(2));
    switchTo(2);
    finish();
    EXPECT_TRUE(inView(2));
    canvas.verticalScrollBar()->setValue(0);
    ASSERT_FALSE(inView(2));
    canvas.setScale(3);
    EXPECT_TRUE(inView(2));
}

} // namespace zarvel::ui::test
