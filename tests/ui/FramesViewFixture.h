/*
 * Builds a small set of sprites on disk, loads it into a real main window and gives the tests
 * steps to drive that window and read the Frames view's pictures back. SetUp writes files and
 * loads the item list but leaves the Frames view closed, so a test can still change files before
 * open(). After that a test acts through the form or through mouse events on the canvas, calls
 * finish() so that the pictures settle, and compares shown() with cellOf(render()). The form, its
 * view and the canvas are shared by all the helpers.
 */
#pragma once

// The main window with its Frames view on three frames of two puppies, and what the Frames
// view tests compare its pictures with: zarvel-cli render's cells.
#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/frame/Composition.h"
#include "sheet/Render.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/ColorConvert.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace zarvel::ui::test {

using core::Bitmap;
using core::TColor;

constexpr TColor kCoat = 0x3060A0;
constexpr TColor kSkin = 0x808080;
constexpr TColor kMaleSkin = 0x60A040;
constexpr TColor kTint = 0x40C0F0;

// Three frames on two puppies of their own sizes and anchors; the items have pure black
// pixels (see-through) and the last frame has no male puppy bitmap, so it fails there.
struct FramesViewTest : ::testing::Test {
    // Declaration order matters: the form is built from the fixture's program file and the
    // dialogs, and the two references below are taken from the form. Destruction runs in reverse,
    // so the form goes before the dialogs and files it uses.
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    FramesView& view = *form.Frames;
    FramesCanvas& canvas = *view.canvas();

    // The index here is the frame's row in the canvas and its column in the rendered sheet.
    static constexpr const char* kNames[] = {"a_1.bmp", "a_2.bmp", "b_10.bmp"};

    void SetUp() override
    {
        for (int k = 0; k < 3; ++k) {
            const std::string name = kNames[k];
            const std::string key = core::frameKey(name);
            Bitmap female = SpriteFixture::solid(30 + k, 40, kSkin);
            female.fillRect(2, 2, 6, 6, core::clWhite);
            SpriteFixture::write(female, fixture.female + name);
            SpriteFixture::addAnchors(fixture.female, key, 12 + k, 3);
            // Frame 2 gets neither a male bitmap nor a male key, so its male picture fails while
            // its female one is composed.
            if (k < 2) {
                SpriteFixture::write(SpriteFixture::solid(26, 50 + k, kMaleSkin), fixture.male + name);
                SpriteFixture::addAnchors(fixture.male, key, 10, 5 + k);
            }
            // Adding k gives each item its own colour (0x3060A0, 0x3060A1, 0x3060A2), so a picture
            // of the wrong frame cannot pass for the right one.
            SpriteFixture::write(itemBitmap(kCoat + TColor(k)), fixture.items + name);
            SpriteFixture::addAnchors(fixture.items, key, 4 - k, 20);
        }
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
        form.show();
    }

    static Bitmap itemBitmap(TColor colour)
    {
        // Black covers x 0 to 2, y 0 to 1, which is six pixels; white covers x 5 to 6, y 5 to 6. A
        // pixel such as (4, 1) keeps the given colour.
        Bitmap item = SpriteFixture::solid(9, 7, colour);
        item.fillRect(0, 0, 3, 2, core::clBlack);
        item.fillRect(5, 5, 2, 2, core::clWhite);
        return item;
    }

    void open()
    {
        form.BtnFrames->click();
        ASSERT_TRUE(view.isVisible());
        finish();
    }
    // Lets the view follow the main window, then compose every picture.
    void finish()
    {
        // Events run first because a change may not have reached the view yet; its pending count
        // could still be 0 from before, and the wait would end at once.
        QCoreApplication::processEvents();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return view.pendingPictures() == 0; }, 5000)) << view.pendingPictures();
        QCoreApplication::processEvents();
    }
    void switchTo(int row)
    {
        form.ListBox1->setItemIndex(row);
        // Setting the index alone only moves the highlight; the click handler is what switches the
        // edited frame.
        form.ListBox1->onClick();
        // Errors collected earlier fail here too, so a test that expects some clears them before
        // switching.
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        QCoreApplication::processEvents();
    }

    sheet::RenderedSheet render() { return render(fixture.items); }
    sheet::RenderedSheet render(const std::string& itemFolder)
    {
        sheet::SheetLayout options;
        options.itemFolder = itemFolder;
        options.puppiesFolder = fixture.root;
        options.variants = {core::Variant::Female, core::Variant::Male};
        // Background and tint are read from the form at each call, but items come from their
        // files: unsaved strokes are missing from the result.
        options.background = form.BackColor;
        options.tint = form.Panel2->color();
        std::ostringstream errors;
        return sheet::renderSheet(options, errors);
    }
    static QImage cellOf(const sheet::RenderedSheet& sheet, int row, int variant)
    {
        // The sheet lays frames out left to right and variants top to bottom, the canvas the other
        // way round. Row 2, variant 1 is thus cut at x = 2 * kPreviewWidth, y = kPreviewHeight.
        return sheet.image.copy(row * core::kPreviewWidth, variant * core::kPreviewHeight, core::kPreviewWidth,
                                core::kPreviewHeight)
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage shown(int row, int variant) { return canvas.picture(row, variant).image.convertToFormat(QImage::Format_RGB32); }

    // Every picture equals render's cell, or fails where render failed; rows in `except` are left out.
    void expectPicturesOfRender(std::initializer_list<int> except = {})
    {
        const sheet::RenderedSheet sheet = render();
        for (const sheet::SheetFrame& frame : sheet.frames) {
            if (std::find(except.begin(), except.end(), frame.column) != except.end())
                continue;
            const FramePicture& picture = canvas.picture(frame.column, frame.variant);
            SCOPED_TRACE(frame.name + (frame.variant ? " male" : " female"));
            if (frame.composed) {
                EXPECT_TRUE(picture.failure.isEmpty()) << picture.failure.toStdString();
                EXPECT_TRUE(shown(frame.column, frame.variant) == cellOf(sheet, frame.column, frame.variant))
                    << firstDifference(shown(frame.column, frame.variant), cellOf(sheet, frame.column, frame.variant));
            } else {
                EXPECT_TRUE(picture.image.isNull());
                EXPECT_TRUE(picture.failure.startsWith("Cannot open file")) << picture.failure.toStdString();
            }
        }
    }

    // Where two pictures first differ, for the failure message.
    static std::string firstDifference(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return "sizes differ";
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // Values are printed as decimal 0xAARRGGBB, so opaque black reads 4278190080.
                if (a.pixel(x, y) != b.pixel(x, y))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y))
                           + " against " + std::to_string(b.pixel(x, y));
            }
        }
        return "the same pixels";
    }

    QPoint pictureCenter(int row, int variant)
    {
        // The layout counts from the top of the scrolled content, mouse events from the viewport,
        // hence the scroll offset is taken off. Ask again after scrolling or scaling.
        return canvas.framesLayout().picture(row, variant).center()
               - QPoint(canvas.horizontalScrollBar()->value(), canvas.verticalScrollBar()->value());
    }
    void mouse(QEvent::Type type, QPoint pos)
    {
        // Qt reports the buttons still down after the event, so a release no longer includes the
        // left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, canvas.viewport()->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        // Sent, not posted: the canvas has handled the event when this returns.
        QApplication::sendEvent(canvas.viewport(), &event);
    }
    void clickPicture(int row, int variant)
    {
        mouse(QEvent::MouseButtonPress, pictureCenter(row, variant));
        mouse(QEvent::MouseButtonRelease, pictureCenter(row, variant));
    }
    void stroke(int col, int row)
    {
        // Needs an edited frame, so switchTo() comes first. The painted pixel is the one given to
        // SelectCell, column before row; the change stays in memory and marks the form as changed.
        form.sbDraw->click();
        form.DrawGrid1GestureStart();
        form.DrawGrid1MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
        form.DrawGrid1SelectCell(col, row);
        QCoreApplication::processEvents();
    }
};

} // namespace zarvel::ui::test
