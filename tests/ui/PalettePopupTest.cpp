// The colour-table popup and the swatch it is opened from.
#include "ui/controls/ColorConvert.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/PalettePopup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using zarvel::core::TColor;
using zarvel::ui::ColorSwatch;
using zarvel::ui::PalettePopup;

namespace {

// Each entry is its index times 0x010203, so entry 5 is 0x050A0F and no two entries are equal; a
// picked colour therefore tells which entry it came from.
std::vector<TColor> table(int count)
{
    std::vector<TColor> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(TColor(i * 0x010203));
    return entries;
}

// Sends only the release, with no press before it, so the tests that use it rely on the popup
// picking at the release.
void release(QWidget& widget, QPoint pos)
{
    QMouseEvent event(QEvent::MouseButtonRelease, pos, widget.mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack and the caller can check the result at once.
    QApplication::sendEvent(&widget, &event);
}

void key(QWidget& widget, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(PalettePopup, EveryEntryHasItsOwnSwatchInsideThePopup)
{
    for (const int count : {2, 16, 256}) {
        SCOPED_TRACE(count);
        PalettePopup popup;
        // Entry 1 exists even in the smallest table, the one with two entries.
        popup.setEntries(table(count), 1);
        EXPECT_EQ(popup.focusedEntry(), 1);
        for (int i = 0; i < count; ++i) {
            const QRect cell = popup.entryRect(i);
            ASSERT_TRUE(popup.rect().contains(cell)) << i;
            EXPECT_EQ(popup.entryAt(cell.center()), i);
            EXPECT_EQ(popup.entryAt(cell.topLeft()), i);
            // QRect::bottomRight() is the last pixel inside the rectangle, so both corners must
            // still map to the same entry.
            EXPECT_EQ(popup.entryAt(cell.bottomRight()), i);
        }
        EXPECT_EQ(popup.entryAt(QPoint(0, 0)), -1); // the margin
        // One past the last index gives a null rectangle.
        EXPECT_EQ(popup.entryRect(count), QRect());
        // Drawn in their colours.
        const QImage image = popup.grab().toImage();
        for (const int i : {0, count / 2, count - 1})
            EXPECT_EQ(image.pixel(popup.entryRect(i).center()), zarvel::ui::toQRgb(popup.entries()[std::size_t(i)])) << i;
    }
    // A 16-colour table in two rows of eight.
    PalettePopup sixteen;
    // With -1 for no current entry, the focus falls on entry 0, as checked below.
    sixteen.setEntries(table(16), -1);
    EXPECT_EQ(sixteen.entryRect(8).left(), sixteen.entryRect(0).left());
    EXPECT_GT(sixteen.entryRect(8).top(), sixteen.entryRect(7).top());
    EXPECT_EQ(sixteen.focusedEntry(), 0);
}

TEST(PalettePopup, AClickOrTheKeysPickAnEntryAndEscapePicksNothing)
{
    PalettePopup popup;
    std::optional<TColor> picked;
    popup.onPick = [&](TColor entry) { picked = entry; };
    const std::vector<TColor> entries = table(16);

    // Clears the last pick so that an earlier one can't satisfy the next check, and puts the focus
    // back on entry 2.
    const auto open = [&] {
        picked.reset();
        popup.setEntries(entries, 2);
        popup.popup(QPoint(10, 10));
    };
    open();
    ASSERT_TRUE(popup.isVisible());
    release(popup, popup.entryRect(5).center());
    EXPECT_EQ(picked, entries[5]);
    EXPECT_FALSE(popup.isVisible());

    // Right from entry 2, then down a row of eight: entry 11.
    open();
    key(popup, Qt::Key_Right);
    key(popup, Qt::Key_Down);
    // 2 + 1 = 3, then 3 + 8 = 11; another row would be 19, past the last index 15.
    key(popup, Qt::Key_Down); // no row below: stays
    EXPECT_EQ(popup.focusedEntry(), 11);
    key(popup, Qt::Key_Return);
    EXPECT_EQ(picked, entries[11]);
    EXPECT_FALSE(popup.isVisible());

    // End frames the last entry, Home the first; Enter picks the framed one.
    open();
    key(popup, Qt::Key_End);
    EXPECT_EQ(popup.focusedEntry(), 15);
    key(popup, Qt::Key_Home);
    EXPECT_EQ(popup.focusedEntry(), 0);
    key(popup, Qt::Key_End);
    key(popup, Qt::Key_Return);
    EXPECT_EQ(picked, entries[15]);

    open();
    // Moves the frame off the starting entry first, so that Escape is seen to drop a changed
    // choice too.
    key(popup, Qt::Key_End);
    key(popup, Qt::Key_Escape);
    EXPECT_FALSE(picked);
    EXPECT_FALSE(popup.isVisible());

    // A release outside the swatches (the margin) picks nothing and keeps it open.
    open();
    release(popup, QPoint(1, 1));
    EXPECT_FALSE(picked);
    EXPECT_TRUE(popup.isVisible());
    popup.close();
}

TEST(ColorSwatch, AMarkIsADotOfTheOppositeColourAndARightClickRunsItsOwnHandler)
{
    ColorSwatch swatch;
    swatch.resize(25, 25);
    swatch.setColor(0x000000);
    int clicks = 0;
    int menus = 0;
    swatch.onClick = [&] { ++clicks; };
    swatch.onContextMenu = [&] { ++menus; };

    // Each call draws the swatch afresh. In 25 x 25 pixels (12, 12) is the exact middle, where the
    // dot lies, and (5, 5) is inside the swatch but clear of the dot.
    const auto middleAndInside = [&] {
        const QImage image = swatch.grab().toImage();
        return std::pair(image.pixelColor(12, 12), image.pixelColor(5, 5));
    };
    EXPECT_EQ(middleAndInside(), std::pair(QColor(Qt::black), QColor(Qt::black)));
    swatch.setMarked(true);
    EXPECT_EQ(middleAndInside(), std::pair(QColor(Qt::white), QColor(Qt::black)));
    // TColor keeps blue in the high byte, so the opposite of 0xFF0000 is 0x00FFFF, yellow. The
    // mark set above stays on when the colour changes.
    swatch.setColor(0xFF0000); // blue: a yellow dot
    EXPECT_EQ(middleAndInside(), std::pair(QColor(Qt::yellow), QColor(Qt::blue)));

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), swatch.mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(&swatch, &menu);
    EXPECT_EQ(menus, 1);
    // The menu request must not count as a click as well.
    EXPECT_EQ(clicks, 0);
}
