// Applying the edited frame's changes to the selected frames in the Frames view: the preview,
// the key that writes it or Escape that drops it, and its step of undo beside the edited
// frame's own.
#include "FramesViewFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/BackgroundJob.h"

#include <fstream>
#include <iterator>

namespace zarvel::ui::test {

namespace {

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr TColor kInk = 0x2050A0; // not pure black, which a read would turn white
constexpr TColor kOwnFix = 0x00C000;

} // namespace

struct FramesApply : FramesViewTest {
    void SetUp() override
    {
        FramesViewTest::SetUp();
        // a_2's own work, which an apply keeps.
        Bitmap own = itemBitmap(kCoat + 1);
        own.setPixel(8, 0, kOwnFix);
        SpriteFixture::write(own, fixture.items + kNames[1]);
    }
    std::string item(int row) { return bytesOf(fixture.items + kNames[row]); }
    Bitmap itemFile(int row) { return core::readBmpFile(fixture.items + kNames[row]); }
    void framesKeys(const QKeySequence& keys)
    {
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QTest::keySequence(&view, keys);
        waitForWork();
    }
    void framesKey(Qt::Key key)
    {
        QTest::keyClick(&view, key);
        waitForWork();
    }
    void waitForWork()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.FramesWork->isRunning(); }, 10000));
        QCoreApplication::processEvents();
    }
    void selectRows(std::initializer_list<int> rows)
    {
        canvas.clearSelection();
        for (const int row : rows)
            canvas.setSelected(row, true);
    }
    void drawWithInk(int col, int row)
    {
        dialogs.colors.push_back(kInk);
        form.Panel1Click();
        stroke(col, row);
    }
};

// The preview shows the result on the selected frames' pictures and writes nothing; Escape
// drops it, the next key writes it: the stroke's pixel alone, each frame's own work kept,
// the edited frame still unsaved. Undo takes the files back without a question and leaves
// the stroke; undo and redo then go on in order.
TEST_F(FramesApply, PreviewThenKeyWritesTheChangesAndUndoKeepsTheEditedFrame)
{
    open();
    switchTo(0);
    drawWithInk(4, 3);
    ASSERT_TRUE(form.Changed);
    selectRows({1, 2});
    const std::string before[] = {item(0), item(1), item(2), bytesOf(fixture.items + "liste.txt")};

    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    ASSERT_TRUE(view.isPreviewing());
    EXPECT_TRUE(view.statusText().startsWith("Preview: 1 changed pixels into 2 frames")) << view.statusText().toStdString();
    EXPECT_NE(canvas.note(1, "preview"), nullptr);
    EXPECT_EQ(canvas.note(0, "preview"), nullptr);
    EXPECT_EQ(item(1), before[1]);
    // The pictures show the result: not the file's, and the stroke's colour where it lands.
    finish();
    const sheet::RenderedSheet files = render();
    EXPECT_FALSE(shown(1, 0) == cellOf(files, 1, 0));
    EXPECT_TRUE(shown(1, 1) != cellOf(files, 1, 1));

    framesKey(Qt::Key_Escape);
    EXPECT_FALSE(view.isPreviewing());
    EXPECT_TRUE(view.selectedRows() == (std::vector<int>{1, 2})) << "Escape dropped the preview only";
    finish();
    expectPicturesOfRender({0});
    EXPECT_EQ(item(1), before[1]);

    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ASSERT_TRUE(view.isPreviewing());
    framesKey(Qt::Key_Return);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_FALSE(view.isPreviewing());
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        const Bitmap written = itemFile(row);
        EXPECT_EQ(written.pixel(4, 3), kInk);
        EXPECT_EQ(written.pixel(4, 2), kCoat + TColor(row));
    }
    EXPECT_EQ(itemFile(1).pixel(8, 0), kOwnFix);
    EXPECT_EQ(item(0), before[0]);
    EXPECT_EQ(bytesOf(fixture.items + "liste.txt"), before[3]);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), kInk);
    finish();
    expectPicturesOfRender({0});
    const std::string applied[] = {item(1), item(2)};

    // Undo: the files back, no question, the stroke still there; then the stroke.
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(item(1), before[1]);
    EXPECT_EQ(item(2), before[2]);
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), kInk);
    EXPECT_TRUE(form.Changed);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_NE(form.ImageItem->picture().pixel(4, 3), kInk);
    // Redo brings back the stroke, then the files.
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), kInk);
    EXPECT_EQ(item(1), before[1]);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(item(1), applied[0]);
    EXPECT_EQ(item(2), applied[1]);
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Against each puppy (Ctrl+Alt+Shift+E): the female puppies of a_2 and b_10 stand 3 and 5
// pixels further left against their items than a_1's, so the stroke at (4, 3) lands at
// (1, 3) in a_2 and outside b_10, which is named and not written. A stroke after the
// preview makes the key refuse, with nothing written.
TEST_F(FramesApply, AgainstThePuppyAndAnEditAfterThePreview)
{
    open();
    switchTo(0);
    drawWithInk(4, 3);
    selectRows({1, 2});
    const std::string before[] = {item(0), item(1), item(2)};

    framesKeys(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E));
    ASSERT_TRUE(view.isPreviewing()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(view.statusText().contains("into 1 frames against each puppy")) << view.statusText().toStdString();
    EXPECT_TRUE(view.statusDetails().contains("b_10.bmp: 1 of 1 changed pixels fall outside its bitmap, left out"))
        << view.statusDetails().toStdString();
    framesKey(Qt::Key_Space);
    EXPECT_EQ(itemFile(1).pixel(1, 3), kInk);
    EXPECT_EQ(itemFile(1).pixel(4, 3), kCoat + 1);
    EXPECT_EQ(item(2), before[2]);

    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(item(1), before[1]);
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ASSERT_TRUE(view.isPreviewing());
    stroke(6, 2); // a mouse stroke: no key
    framesKey(Qt::Key_Return);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("changed since the preview")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(item(1), before[1]);
    EXPECT_EQ(item(2), before[2]);
    EXPECT_FALSE(view.isPreviewing());

    // The edited frame's file written by another program since it was read: its changes
    // cannot be told, and nothing is planned.
    Bitmap outside = itemBitmap(kCoat);
    outside.setPixel(1, 4, kOwnFix);
    SpriteFixture::write(outside, fixture.items + kNames[0]);
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors[1].contains("changed on disk")) << dialogs.errors[1].toStdString();
    EXPECT_FALSE(view.isPreviewing());
    SpriteFixture::writeText(fixture.items + kNames[0], before[0]);
    dialogs.errors.clear();
    dialogs.answers = {Dialogs::Answer::Yes}; // read again, the strokes given up
    switchTo(0);
    drawWithInk(4, 3);

    // Closing the window drops a preview: nothing written, no key waited for.
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ASSERT_TRUE(view.isPreviewing());
    view.close();
    EXPECT_FALSE(form.isApplyPreviewShown());
    QTest::keyClick(&form, Qt::Key_Return);
    waitForWork();
    EXPECT_EQ(item(1), before[1]);
}

// A stroke undone leaves the item as its file holds it: undoing the frames step beneath it
// asks nothing and gives nothing up, so redo brings back exactly what undo took, in order:
// the frames step, then the stroke.
TEST_F(FramesApply, RedoBringsBackWhatUndoTookAfterAStrokeWasUndone)
{
    open();
    switchTo(0);
    selectRows({0, 1, 2});
    dialogs.colors.push_back(0x30A050);
    form.Panel1Click();
    form.handle([this] { form.replaceColourInSelectedFrames(kCoat, 0x30A050); }); // the edited frame too
    waitForWork();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    const std::string recoloured = item(0);
    drawWithInk(4, 3); // the tassel, not saved
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z)); // the tassel goes
    EXPECT_NE(form.ImageItem->picture().pixel(4, 3), kInk);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z)); // the recolour goes
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_NE(item(0), recoloured);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(item(0), recoloured);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), kInk) << "the tassel came back";
    EXPECT_EQ(dialogs.questions, 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

} // namespace zarvel::ui::test
