// The Frames view driven through its FramesSource alone: a fake editor gives the rows, the
// edited item and its puppies, and records the steps the view asks of it.
#include "FakeFramesSource.h"
#include "SpriteFixture.h"

#include "core/anchors/AnchorList.h"
#include "core/frame/Composition.h"
#include "core/frame/Frame.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/controls/ColorConvert.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zarvel::ui::test {

using core::Bitmap;
using core::TColor;
using core::Variant;

struct FramesSourceTest : ::testing::Test {
    SpriteFixture fixture;
    // Declared before the view, which keeps to this source: members are built in this order and
    // destroyed in reverse, so the source is there for the view's whole life.
    FakeSource source;
    FramesView view{source};
    FramesCanvas& canvas = *view.canvas();

    void SetUp() override
    {
        for (const char* name : {"a_1.bmp", "a_2.bmp"}) {
            SpriteFixture::write(SpriteFixture::solid(20, 30, 0x808080), fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(22, 28, 0x60A040), fixture.male + name);
            SpriteFixture::write(SpriteFixture::solid(5, 5, 0x3060A0), fixture.items + name);
            for (const std::string& folder : {fixture.female, fixture.male, fixture.items})
                SpriteFixture::addAnchors(folder, core::frameKey(name), 2, 3);
            source.names.push_back(name);
        }
        source.folder = fixture.items;
        source.puppies = fixture.root;
        // Row 1 has files too, but their sizes and colours differ from what the source gives (a
        // 5x5 item on disk, 7x9 here). A picture read from the files could therefore not equal
        // composed().
        source.edited = 1;
        source.item = SpriteFixture::solid(7, 9, 0x2040C0);
        source.place = QPoint(70, 60);
        source.puppyOf[0] = {SpriteFixture::solid(30, 40, 0x804020), 60, 45};
        source.puppyOf[1] = {SpriteFixture::solid(26, 44, 0x206080), 66, 41};
        view.show();
        finish();
    }

    void finish()
    {
        // Queued events run first, so that the count of pending pictures is not read before the
        // view has taken up a change. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([this] { return view.pendingPictures() == 0; }, 5000));
    }
    // The edited frame as the core composes it from what the source gives.
    QImage composed(int column) const
    {
        const core::PlacedPuppy& puppy = source.puppyOf[column];
        Bitmap preview;
        core::composePlaced(preview, source.back,
                            {puppy.bitmap, puppy.x, puppy.y, source.item, source.place.x(), source.place.y()});
        return toQImage(preview).convertToFormat(QImage::Format_RGB32);
    }
    // Converted to the same format as composed(), because images of different formats never
    // compare equal.
    QImage shown(int row, int column) const
    {
        return canvas.picture(row, column).image.convertToFormat(QImage::Format_RGB32);
    }

    // The layout counts from the top of the whole content and mouse events from the viewport's
    // corner, hence the scroll offsets are subtracted. The result holds until the next scroll or
    // change of scale.
    QPoint pictureCenter(int row, int column) const
    {
        return canvas.framesLayout().picture(row, column).center()
               - QPoint(canvas.horizontalScrollBar()->value(), canvas.verticalScrollBar()->value());
    }
    void mouse(QEvent::Type type, QPoint pos)
    {
        // On a release the button is already up, so it is missing from the held buttons; a press
        // and a move carry it.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, canvas.viewport()->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(canvas.viewport(), &event);
    }
    void scaleKey(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&canvas, &event);
    }
};

TEST_F(FramesSourceTest, EditedFrameIsComposedFromTheSourcesItemAndPuppies)
{
    ASSERT_EQ(canvas.rows(), 2);
    EXPECT_EQ(canvas.editedRow(), 1);
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(shown(1, column), composed(column)) << column;
    ASSERT_TRUE(canvas.picture(0, 0).failure.isEmpty()) << canvas.picture(0, 0).failure.toStdString();
    // Row 0 comes from its files and row 1 from the source, so equal pictures would mean that one
    // had taken the other's content.
    EXPECT_NE(shown(0, 0), shown(1, 0));

    // A stroke and a move in the editor show once it says its preview changed.
    source.item.fillRect(0, 0, 3, 3, 0x10E010);
    source.place += QPoint(-4, 7);
    source.back = core::clBlue;
    // One notification covers all three changes: the item's pixels, its place, now (66,67), and
    // the background.
    view.editedItemChanged();
    finish();
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(shown(1, column), composed(column)) << column;

    // The highlight and the rows follow the source when it says so; rows of another
    // folder have no edited frame.
    source.highlighted = 0;
    view.highlightedRowChanged();
    EXPECT_EQ(canvas.highlightedRow(), 0);
    // No files of these names were written. Row 0 still gets a picture because it is the edited
    // one and is composed from the source, while row 1 has to report that its file cannot be
    // opened.
    source.names = {"b_1.bmp", "b_2.bmp", "b_3.bmp"};
    source.edited = 0;
    source.highlighted = -1;
    view.rowsChanged();
    finish();
    EXPECT_EQ(canvas.rows(), 3);
    EXPECT_EQ(canvas.highlightedRow(), -1);
    EXPECT_EQ(canvas.editedRow(), 0);
    EXPECT_EQ(shown(0, 1), composed(1));
    EXPECT_TRUE(canvas.picture(1, 0).failure.startsWith("Cannot open file")) << canvas.picture(1, 0).failure.toStdString();
}

// Clicks ask the source to switch, whichever the frame; the source decides what a click on
// the edited frame does. Drags on the edited frame move its item in preview pixels.
TEST_F(FramesSourceTest, ClicksAndDragsAreTheSourcesSteps)
{
    // One click on a frame that is not edited and one on the edited frame, in different columns,
    // so that row and variant are both checked.
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 0}}) {
        mouse(QEvent::MouseButtonPress, pictureCenter(row, column));
        mouse(QEvent::MouseButtonRelease, pictureCenter(row, column));
    }
    const std::vector<std::pair<int, Variant>> clicks = {{0, Variant::Male}, {1, Variant::Female}};
    EXPECT_EQ(source.activated, clicks);
    EXPECT_EQ(source.moveStarts, 0);

    struct Drag {
        const char* what;
        int scale;
        std::vector<QPoint> way; // pointer positions after the press, from its place
        int scaleAfter;          // Ctrl+plus pressed after this many moves (-1: never)
        QPoint moved;            // preview pixels, right and down
        bool click;              // released as a click
    };
    // Whole preview pixels count: 11 pointer pixels at 3x give 3, and 3 at 4x give none, which
    // leaves a click. In the last case (4,6) at 2x gives (2,3). After the scale key the pointer
    // first stays put, which must add nothing, and its further (4,4) adds (1,1) at the larger
    // scale, (3,4) in all.
    const Drag drags[] = {
        {"straight down at 3x", 3, {{0, 4}, {0, 7}, {0, 11}}, -1, {0, 3}, false},
        {"less than a preview pixel at 4x", 4, {{3, -3}}, -1, {0, 0}, true},
        {"scaled up from 2x during the drag", 2, {{4, 6}, {4, 6}, {8, 10}}, 1, {3, 4}, false},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.what);
        canvas.setScale(drag.scale);
        // The source is shared by all cases, so records of the previous drag would otherwise count
        // towards this one.
        source.activated.clear();
        source.drags.clear();
        source.moveStarts = 0;
        // Taken after setScale, which changes where the picture lies, and kept for the whole drag
        // even when the scale changes on the way.
        const QPoint from = pictureCenter(1, 1);
        mouse(QEvent::MouseButtonPress, from);
        for (std::size_t i = 0; i < drag.way.size(); ++i) {
            if (int(i) == drag.scaleAfter)
                scaleKey(Qt::Key_Plus);
            mouse(QEvent::MouseMove, from + drag.way[i]);
        }
        mouse(QEvent::MouseButtonRelease, from + drag.way.back());
        EXPECT_EQ(source.dragged(), drag.moved);
        // A drag announces its move once, however many steps follow, and a click does not announce
        // one.
        EXPECT_EQ(source.moveStarts, drag.moved.isNull() ? 0 : 1);
        for (const QPoint step : source.drags) // never back against the pointer
            EXPECT_TRUE(step.x() >= 0 && step.y() >= 0) << step.x() << "," << step.y();
        EXPECT_EQ(source.activated.size(), drag.click ? 1u : 0u);
    }
}

} // namespace zarvel::ui::test
