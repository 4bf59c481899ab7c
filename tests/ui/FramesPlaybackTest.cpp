// Playback in the Frames view: every animation in place at its delay, the edited frame live,
// and Space again back on the frames shown before.
#include "FramesViewFixture.h"

#include "ui/controls/TrackBar.h"

#include <QElapsedTimer>
#include <QLabel>

namespace zarvel::ui::test {

struct FramesPlayback : FramesViewTest {
    // The picture painted in a row's female place, as the viewport shows it.
    QImage painted(int row)
    {
        const QRect place = canvas.framesLayout().picture(row, 0);
        return canvas.viewport()->grab().toImage().copy(place).convertToFormat(QImage::Format_RGB32);
    }
    QImage own(int row) { return canvas.picture(row, 0).image.convertToFormat(QImage::Format_RGB32); }
};

TEST_F(FramesPlayback, SpacePlaysEachAnimationInPlaceLiveAndSpaceStopsOnTheFramesBefore)
{
    open();
    switchTo(0);
    finish();
    // a_1 and a_2 are the animation "a", b_10 one of its own.
    EXPECT_EQ(view.delaysText(), "a 250 ms, b 250 ms");
    ASSERT_NE(own(0), own(1));

    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(&view, Qt::Key_Space);
    ASSERT_TRUE(view.isPlaying());
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Playing: a 250 ms, b 250 ms"; }));
    EXPECT_EQ(canvas.shownRow(0), 0);

    // After one delay each row of "a" shows the other; b_10 stays.
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas.shownRow(0) == 1; }, 2000));
    EXPECT_GE(clock.elapsed(), 240);
    EXPECT_EQ(canvas.shownRow(1), 0);
    EXPECT_EQ(canvas.shownRow(2), 2);
    EXPECT_EQ(painted(0), own(1));
    EXPECT_EQ(painted(1), own(0));
    EXPECT_EQ(painted(2), own(2));

    // A stroke on the edited frame shows at once where its pictures play (row 1 now).
    const QImage before = own(0);
    stroke(4, 3);
    QCoreApplication::processEvents();
    ASSERT_NE(own(0), before);
    ASSERT_EQ(canvas.shownRow(1), 0) << "the stroke took a whole delay";
    EXPECT_EQ(painted(1), own(0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas.shownRow(0) == 0; }, 2000));
    EXPECT_EQ(painted(0), own(0));
    EXPECT_LT(view.playbackLatenessMs(), 250);

    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(view.isPlaying());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(canvas.shownRow(row), row);
    QCoreApplication::processEvents();
    EXPECT_EQ(painted(1), own(1));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Delays: a 250 ms, b 250 ms"; }));
}

TEST_F(FramesPlayback, TheLegacySpeedSliderNamesItsMilliseconds)
{
    EXPECT_TRUE(form.TrackBar1->toolTip().contains("250 ms")) << form.TrackBar1->toolTip().toStdString();
    form.TrackBar1->setPosition(120);
    form.TrackBar1Change();
    EXPECT_TRUE(form.TrackBar1->toolTip().contains("120 ms")) << form.TrackBar1->toolTip().toStdString();
}

} // namespace zarvel::ui::test
