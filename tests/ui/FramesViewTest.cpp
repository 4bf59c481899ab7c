// The Frames view: its pictures against zarvel-cli render, live for the edited frame,
// following the files for the others, clicks, drags, scale and composing in slices.
#include "FramesViewFixture.h"

namespace zarvel::ui::test {

TEST_F(FramesViewTest, OpensAndClosesByButtonAndShortcutWithoutCoveringAControl)
{
    EXPECT_EQ(view.windowTitle(), "Frames");
    EXPECT_TRUE(form.BtnFrames->toolTip().contains("Ctrl+Shift+F"));
    for (QObject* child : form.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && control != form.BtnFrames && !control->isWindow()) {
            EXPECT_FALSE(control->geometry().intersects(form.BtnFrames->geometry())) << control->metaObject()->className();
        }
    }
    EXPECT_TRUE(QRect(0, 0, 699, 488).contains(form.BtnFrames->geometry()));

    form.BtnFrames->click();
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(form.BtnFrames->isChecked());
    form.BtnFrames->click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(form.BtnFrames->isChecked());

    // The shortcut works in the main window and in the Frames window.
    const QKeySequence shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, shortcut);
    ASSERT_TRUE(view.isVisible());
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keySequence(&view, shortcut);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(form.BtnFrames->isChecked());
}

// Both puppies, a failing frame, then another background and tint: every picture is
// render's, and the labels name the frames.
TEST_F(FramesViewTest, PicturesEqualRenderAndFollowBackgroundAndTint)
{
    open();
    ASSERT_EQ(canvas.rows(), 3);
    expectPicturesOfRender();
    EXPECT_EQ(view.progressText(), "3 frames on both puppies at 1x; 1 could not be composed; findings: 1 pictures "
                                   "with errors, 6 with warnings");
    EXPECT_EQ(canvas.picture(0, 0).warnings.size(), 1); // the item's black pixels

    form.SpeedButton3->click(); // blue
    dialogs.colors = {kTint};
    form.Panel2->onClick();
    ASSERT_EQ(dialogs.errors, QStringList{"Unknown picture file extension (.)"}); // no switch yet
    dialogs.errors.clear();
    finish();
    ASSERT_EQ(form.BackColor, core::clBlue);
    expectPicturesOfRender();

    // The edited frame too, composed from the item in memory.
    switchTo(1);
    finish();
    EXPECT_EQ(canvas.editedRow(), 1);
    EXPECT_EQ(canvas.highlightedRow(), 1);
    expectPicturesOfRender();

    // Playback moves the highlight, not the edited frame.
    form.ListBox1->setItemIndex(2);
    EXPECT_EQ(canvas.highlightedRow(), 2);
    EXPECT_EQ(canvas.editedRow(), 1);
}

// Each picture carries check's findings for its frame and puppy: the item's black pixels on
// every picture, the female list's byte-order mark and missing keys on the female ones, a
// duplicate key and the missing bitmap on male ones; the tooltip gives the messages.
TEST_F(FramesViewTest, PicturesCarryTheFindingsOfCheck)
{
    SpriteFixture::writeText(fixture.female + "liste.txt", "\xEF\xBB\xBF" "a:1\nCenterX: 1\nCenterY: 0\n");
    SpriteFixture::addAnchors(fixture.male, "a:1", 0, 0); // never used
    open();
    for (int row = 0; row < 3; ++row) {
        for (int variant = 0; variant < 2; ++variant) {
            const FramePicture& picture = canvas.picture(row, variant);
            SCOPED_TRACE(std::to_string(row) + (variant ? " male" : " female"));
            QStringList warnings = {QString("6 pure black pixels (000000) turn transparent when the editor loads "
                                            "the item: (0, 0), (1, 0), (2, 0), (0, 1), (1, 1) and 1 more (%1)")
                                        .arg(kNames[row])};
            QStringList errors;
            if (variant == 1 && row == 0)
                warnings << "duplicate key \"a:1\": the block on line 1 is used (liste.txt:7)";
            if (variant == 0) {
                warnings.prepend("byte-order mark at the start of line 1: a key on that line never matches (liste.txt:1)");
                errors << QString("no key \"%1\" for %2: the frame would be placed at 0 (liste.txt)")
                              .arg(QString::fromStdString(core::frameKey(kNames[row])), kNames[row]);
            }
            EXPECT_EQ(picture.warnings.join("\n").toStdString(), warnings.join("\n").toStdString());
            if (variant == 0) {
                EXPECT_EQ(picture.errors.join("\n").toStdString(), errors.join("\n").toStdString());
            } else {
                EXPECT_EQ(picture.errors.size(), row == 2 ? 2 : 0); // no key, no bitmap
            }
        }
    }
    ASSERT_EQ(canvas.picture(2, 1).errors.size(), 2);
    EXPECT_TRUE(canvas.picture(2, 1).errors[0].startsWith("no key \"b:10\" for b_10.bmp"));
    EXPECT_TRUE(canvas.picture(2, 1).errors[1].startsWith("puppy frame of b_10.bmp: Cannot open file"));

    const QPoint at = pictureCenter(2, 1);
    QHelpEvent help(QEvent::ToolTip, at, canvas.viewport()->mapToGlobal(at));
    QApplication::sendEvent(canvas.viewport(), &help);
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith("b_10 on the male puppy\n")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("error: puppy frame of b_10.bmp: Cannot open file")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("warning: 6 pure black pixels")) << tip.toStdString();
}

TEST_F(FramesViewTest, EditedFrameShowsStrokesAndUndoAtOnce)
{
    open();
    switchTo(0);
    const sheet::RenderedSheet before = render();
    stroke(4, 1);
    ASSERT_TRUE(form.Changed);
    // The female picture is the main window's preview; both show the painted pixel.
    EXPECT_EQ(shown(0, 0), toQImage(form.Image1->picture()));
    for (int variant = 0; variant < 2; ++variant) {
        EXPECT_EQ(shown(0, variant).pixel(form.ItemX + 4, form.ItemY + 1) & 0xFFFFFF, 0u) << variant;
        EXPECT_NE(shown(0, variant), cellOf(before, 0, variant)) << variant;
    }
    expectPicturesOfRender({0}); // the other frames follow their files

    form.sbundo->click();
    QCoreApplication::processEvents();
    expectPicturesOfRender();

    // A move of the item shows as soon as the main window composes its preview again.
    form.ItemX += 3;
    form.SetBackground(form.BackColor);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(0, 0), toQImage(form.Image1->picture()));
    EXPECT_NE(shown(0, 1), cellOf(before, 0, 1));
}

TEST_F(FramesViewTest, FilesChangedOnDiskUpdateTheirFrames)
{
    open();
    switchTo(0);
    const QImage editedMale = shown(0, 1);

    // An item bitmap written in place, and one replaced through a rename.
    SpriteFixture::write(itemBitmap(0x20C020), fixture.items + "a_2.bmp");
    SpriteFixture::write(itemBitmap(0xC02020), fixture.items + "b_10.tmp");
    std::rename((fixture.items + "b_10.tmp").c_str(), (fixture.items + "b_10.bmp").c_str());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const sheet::RenderedSheet sheet = render();
        return view.pendingPictures() == 0 && shown(1, 0) == cellOf(sheet, 1, 0) && shown(1, 1) == cellOf(sheet, 1, 1)
               && shown(2, 0) == cellOf(sheet, 2, 0);
    }, 5000));
    expectPicturesOfRender();

    // A file replaced is watched anew: written again, or deleted and then written again, it
    // shows each time.
    SpriteFixture::write(itemBitmap(0x2020C0), fixture.items + "a_2.bmp");
    std::remove((fixture.items + "b_10.bmp").c_str());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.pendingPictures() == 0 && canvas.picture(2, 0).image.isNull(); }, 5000));
    SpriteFixture::write(itemBitmap(0x20C0C0), fixture.items + "b_10.bmp");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const sheet::RenderedSheet sheet = render();
        return view.pendingPictures() == 0 && shown(1, 0) == cellOf(sheet, 1, 0) && shown(2, 0) == cellOf(sheet, 2, 0);
    }, 5000));
    expectPicturesOfRender();

    // The male list moves every male puppy; the edited frame's too, its item staying.
    SpriteFixture::writeText(fixture.male + "liste.txt", "a:1\nCenterX: 3\nCenterY: 0\na:2\nCenterX: 3\nCenterY: 9\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.pendingPictures() == 0 && shown(1, 1) == cellOf(render(), 1, 1); }, 5000));
    expectPicturesOfRender();
    EXPECT_NE(shown(0, 1), editedMale);

    // A missing male puppy that appears is composed.
    SpriteFixture::write(SpriteFixture::solid(20, 20, kMaleSkin), fixture.male + "b_10.bmp");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.picture(2, 1).image.isNull(); }, 5000));
    finish();
    expectPicturesOfRender();
}

TEST_F(FramesViewTest, ClickSwitchesToTheFrameAndVariantThroughTheGuard)
{
    open();
    clickPicture(1, 1);
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_EQ(form.ListBox1->itemIndex(), 1);
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.PuppyFolder, fixture.male);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas.editedRow(), 1);

    // Unsaved changes: the guard asks; No keeps the edited frame.
    stroke(1, 1);
    dialogs.answers = {ScriptedDialogs::Answer::No};
    clickPicture(0, 0);
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(form.CurrentIndex, 1);
    EXPECT_EQ(form.ListBox1->itemIndex(), 1);
    EXPECT_TRUE(form.Changed);
    dialogs.answers = {ScriptedDialogs::Answer::Yes};
    clickPicture(0, 0);
    EXPECT_EQ(form.CurrentIndex, 0);
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.Changed);
}

TEST_F(FramesViewTest, DragOnTheEditedFrameMovesByWholePreviewPixelsAtScale2)
{
    open();
    switchTo(0);
    canvas.setScale(2);
    QSignalSpy started(&canvas, &FramesCanvas::itemMoveStarted);
    QSignalSpy moved(&canvas, &FramesCanvas::itemMoved);
    QSignalSpy clicked(&canvas, &FramesCanvas::pictureClicked);
    const core::AnchorCenters before = form.itemCenters();
    const int undoSteps = form.ImageList1.count();

    const QPoint from = pictureCenter(0, 1);
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, from + QPoint(1, -1)); // half a preview pixel
    EXPECT_EQ(started.count(), 0);
    mouse(QEvent::MouseMove, from + QPoint(5, -4));
    mouse(QEvent::MouseMove, from + QPoint(7, -5));
    mouse(QEvent::MouseMove, from + QPoint(-2, 0));
    mouse(QEvent::MouseButtonRelease, from + QPoint(-2, 0));
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(moved.count(), 3);
    const QList<int> steps[] = {{2, -2}, {1, 0}, {-4, 2}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((QList<int>{moved[i][0].toInt(), moved[i][1].toInt()}), steps[i]) << i;
    EXPECT_EQ(clicked.count(), 0);
    // The main window moved its item by the drag's sum, one pixel left: one step of undo.
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{before.x + 1, before.y}));
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ImageList1.count(), undoSteps + 1);
    form.handle([&] { form.sbundoClick(); });
    EXPECT_EQ(form.itemCenters(), before);

    // A drag on another frame moves nothing (released on its picture, it is a click); on
    // the edited frame, less than a preview pixel of way is a click.
    mouse(QEvent::MouseButtonPress, pictureCenter(1, 0));
    mouse(QEvent::MouseMove, pictureCenter(1, 0) + QPoint(9, 9));
    mouse(QEvent::MouseButtonRelease, pictureCenter(1, 0) + QPoint(9, 9));
    mouse(QEvent::MouseButtonPress, pictureCenter(0, 0));
    mouse(QEvent::MouseMove, pictureCenter(0, 0) + QPoint(1, 0));
    mouse(QEvent::MouseButtonRelease, pictureCenter(0, 0) + QPoint(1, 0));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(moved.count(), 3);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(clicked[1][0].toInt(), 0);
}

TEST_F(FramesViewTest, ScaleKeysAndCtrlWheelScaleOneToFour)
{
    open();
    const auto key = [&](int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::ControlModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    const auto wheel = [&](int notches) {
        const QPointF pos(5, 5);
        QWheelEvent event(pos, canvas.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.viewport(), &event);
    };
    EXPECT_EQ(canvas.scale(), 1);
    key(Qt::Key_Plus);
    EXPECT_EQ(canvas.scale(), 2);
    key(Qt::Key_Equal);
    EXPECT_EQ(canvas.scale(), 3);
    wheel(3);
    EXPECT_EQ(canvas.scale(), 4);
    key(Qt::Key_Minus);
    EXPECT_EQ(canvas.scale(), 3);
    wheel(-5);
    EXPECT_EQ(canvas.scale(), 1);
    key(Qt::Key_Minus);
    EXPECT_EQ(canvas.scale(), 1);

    // At 2x every preview pixel is two by two screen pixels of the picture.
    canvas.setScale(2);
    const QImage grab = canvas.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect target = canvas.framesLayout().picture(0, 0);
    const QImage picture = shown(0, 0);
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 70), QPoint(160, 120), QPoint(77, 45)}) {
        for (const QPoint d : {QPoint(0, 0), QPoint(1, 1)})
            EXPECT_EQ(grab.pixel(target.topLeft() + 2 * p + d), picture.pixel(p)) << p.x() << "," << p.y();
    }
}

// Opening composes nothing but the edited frame; each slice composes at most a few
// pictures, those in view first, and the progress line counts them.
TEST_F(FramesViewTest, ComposesInSlicesThoseInViewFirst)
{
    for (int k = 0; k < 40; ++k) {
        const std::string name = "z_" + std::to_string(k) + ".bmp";
        SpriteFixture::write(itemBitmap(kCoat), fixture.items + name);
        SpriteFixture::write(SpriteFixture::solid(20, 20, kSkin), fixture.female + name);
        SpriteFixture::write(SpriteFixture::solid(20, 20, kSkin), fixture.male + name);
    }
    form.Button1->click();
    switchTo(20);
    view.show();
    const int total = 2 * 43;
    EXPECT_EQ(view.pendingPictures(), total);
    EXPECT_EQ(view.progressText(), QString("Composing pictures: 0 of %1 done").arg(total));
    EXPECT_FALSE(canvas.picture(20, 1).image.isNull()); // the edited frame at once

    canvas.verticalScrollBar()->setValue(canvas.framesLayout().cell(30).top());
    const auto [first, last] = canvas.visibleRows();
    ASSERT_GT(first, 0);
    const int composed = view.composeSlice();
    EXPECT_GE(composed, 1);
    EXPECT_LE(composed, FramesView::kSliceFrames);
    EXPECT_EQ(view.pendingPictures(), total - composed);
    for (int i = 0; i < composed; ++i)
        EXPECT_FALSE(canvas.picture(first + i / 2, i % 2).image.isNull()) << i;
    EXPECT_TRUE(canvas.picture(0, 0).image.isNull());

    finish();
    EXPECT_TRUE(view.progressText().startsWith("43 frames on both puppies at 1x; 1 could not be composed; findings:"))
        << view.progressText().toStdString();
    view.close();
    EXPECT_EQ(canvas.rows(), 0); // nothing kept
}

} // namespace zarvel::ui::test
