// A fit's notes on the Frames view's pictures: a poor fit is marked on its frame's pictures
// until the frame moves or is fitted again.
#include "FramesViewFixture.h"

#include "ui/BackgroundJob.h"

namespace zarvel::ui::test {

struct FramesFitNotes : FramesViewTest {
    void waitForWork()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.FramesWork->isRunning(); }, 10000));
        QCoreApplication::processEvents();
    }
    void fit()
    {
        form.handle([this] { form.fitSelectedFramesToPuppy(); });
        waitForWork();
        finish(); // the written list followed
    }
    const FramesCanvas::Note* fitNote(int row) { return canvas.note(row, "fit"); }
};

TEST_F(FramesFitNotes, APoorFitIsMarkedUntilItsFrameMovesOrIsFittedAgain)
{
    // a_2's female puppy is another colour under the whole item: nothing matches there.
    SpriteFixture::write(SpriteFixture::solid(31, 40, 0xF00000), fixture.female + kNames[1]);
    open();
    switchTo(0);
    canvas.setSelected(1, true);
    canvas.setSelected(2, true);
    fit();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    ASSERT_NE(fitNote(1), nullptr);
    EXPECT_EQ(fitNote(1)->word, "poor fit");
    EXPECT_TRUE(fitNote(1)->text.contains("a_2.bmp: shift")) << fitNote(1)->text.toStdString();
    EXPECT_EQ(fitNote(2), nullptr);
    EXPECT_EQ(dialogs.reports.size(), 1);
    // Drawn around the pictures, named in their tooltips' lines.
    const QImage shot = canvas.viewport()->grab().toImage();
    const QRect picture = canvas.framesLayout().picture(1, 0);
    int marked = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        marked += QColor(shot.pixel(picture.left() - 5, y)) == QColor(0xE8, 0x80, 0x00) ? 1 : 0;
    EXPECT_GT(marked, picture.height() / 2); // a dashed line
    EXPECT_NE(QColor(shot.pixel(canvas.framesLayout().picture(2, 0).left() - 5, picture.center().y())),
              QColor(0xE8, 0x80, 0x00));

    // Another frame moving leaves it; its own move takes it away.
    canvas.setSelected(1, false);
    form.handle([this] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    finish();
    EXPECT_NE(fitNote(1), nullptr);
    canvas.clearSelection();
    canvas.setSelected(1, true);
    form.handle([this] { form.moveSelectedFrames(0, 1, true); });
    waitForWork();
    finish();
    EXPECT_EQ(fitNote(1), nullptr);

    // Fitted again: marked again, and, the puppy mended, a fit takes the mark away.
    fit();
    ASSERT_NE(fitNote(1), nullptr);
    Bitmap mended = SpriteFixture::solid(31, 40, kSkin);
    mended.fillRect(2, 2, 6, 6, core::clWhite);
    SpriteFixture::write(mended, fixture.female + kNames[1]);
    finish();
    fit();
    EXPECT_EQ(fitNote(1), nullptr) << fitNote(1)->text.toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

} // namespace zarvel::ui::test
