#pragma once

// The main window on one small frame, driven by recorded input events on its grid.

#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "ui/Unit1.h"
#include "ui/controls/ColorConvert.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace zarvel::ui::test {

using core::Bitmap;
using core::TColor;

inline constexpr TColor kCoat = 0x3060A0;
inline constexpr TColor kGrey = 0x808080;
inline constexpr TColor kBlue = 0xFF0000;

// One frame: a puppy 20 x 20 grey, an item 6 x 5 with a coat-coloured top row and white
// below, placed over the puppy. The grid shows it at cell size 5 without lines, so cell
// (c, r) covers viewport pixels 5c .. 5c + 4.
struct Editor : ::testing::Test {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};

    void SetUp() override
    {
        SpriteFixture::write(SpriteFixture::solid(20, 20, kGrey), fixture.female + "a_1.bmp");
        SpriteFixture::addAnchors(fixture.female, "a:1", 10, 0);
        Bitmap item = SpriteFixture::solid(6, 5, core::clWhite);
        item.fillRect(0, 0, 6, 1, kCoat);
        SpriteFixture::write(item, fixture.items + "a_1.bmp");
        SpriteFixture::addAnchors(fixture.items, "a:1", 3, 10);
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
        form.show(); // lays out the grid's viewport
    }

    void load()
    {
        form.ListBox1->setItemIndex(0);
        form.ListBox1->onClick();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }

    QWidget* viewport() { return form.DrawGrid1->viewport(); }
    QPoint cellPoint(int col, int row) { return form.DrawGrid1->cellRect(col, row).center(); }

    // Events carry a time; presses come a second apart unless a test sets `time` itself.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        if (type == QEvent::MouseButtonPress)
            time += 1000;
        send(type, pos, button);
    }
    // An event at `time` as it stands.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const bool release = type == QEvent::MouseButtonRelease;
        const Qt::MouseButtons held = release ? Qt::MouseButtons(Qt::NoButton)
                                      : type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton)
                                                                  : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), button, held, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(viewport(), &event);
    }
    void press(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, cellPoint(col, row), button);
    }
    void moveTo(int col, int row) { mouse(QEvent::MouseMove, cellPoint(col, row)); }
    void release(int col, int row) { mouse(QEvent::MouseButtonRelease, cellPoint(col, row)); }
    void click(int col, int row)
    {
        press(col, row);
        release(col, row);
    }
    // A key pressed and let go.
    void key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier) { hold(code, 0, true, mods); }
    // A key held down for `repeats` repeats of its press, then let go, with the grid focused
    // or `focus`. The repeats come flagged, or else as X11 sends them: each a release and a
    // press at the same time.
    void hold(int code, int repeats, bool flagged = true, Qt::KeyboardModifiers mods = Qt::NoModifier,
              QWidget* focus = nullptr)
    {
        QWidget* to = focus ? focus : form.DrawGrid1;
        to->setFocus();
        time += 1000;
        sendKey(QEvent::KeyPress, code, false, mods, to);
        for (int i = 0; i < repeats; ++i) {
            time += 30;
            if (!flagged)
                sendKey(QEvent::KeyRelease, code, false, mods, to);
            sendKey(QEvent::KeyPress, code, flagged, mods, to);
        }
        time += 30;
        sendKey(QEvent::KeyRelease, code, false, mods, to);
    }
    // As the platform delivers a key: a press goes to the window's shortcuts first (a
    // shortcut override to the focused widget, which may claim it), and reaches the widget
    // only when no shortcut takes it.
    void sendKey(QEvent::Type type, int code, bool autoRepeat, Qt::KeyboardModifiers mods = Qt::NoModifier,
                 QWidget* to = nullptr)
    {
        if (!to)
            to = form.DrawGrid1;
        if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(to, time, code, mods, QString(), autoRepeat))
            return;
        QKeyEvent event(type, code, mods, QString(), autoRepeat);
        event.setTimestamp(time);
        QApplication::sendEvent(to, &event);
    }
    // Notches of the wheel; negative turns toward the user (down).
    void wheel(int notches)
    {
        const QPointF pos(5, 5);
        QWheelEvent event(pos, viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }

    ulong time = 0;

    TColor item(int x, int y) { return form.ImageItem->picture().pixel(x, y); }
    TColor previewOfItem(int x, int y) { return form.Image1->picture().pixel(form.ItemX + x, form.ItemY + y); }
    // The colour the grid shows in the middle of a cell, read from its rendering.
    TColor shown(int col, int row)
    {
        const QImage image = viewport()->grab().toImage();
        return fromQRgb(image.pixel(cellPoint(col, row)));
    }
};

} // namespace zarvel::ui::test
