// The pen swatch tells what painting will store: the nearest entry of an item's colour
// table, which a popup offers to pick exactly; pure black, which turns transparent at the
// next load, is marked on the swatch and in the grid.
#include "EditorFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/PalettePopup.h"
#include "ui/controls/SpeedButton.h"

#include <QContextMenuEvent>
#include <QTest>

namespace zarvel::ui::test {
namespace {

constexpr TColor kTeal = 0x808000;
constexpr TColor kGreen = 0x00FF00;

struct PenColor : Editor {
    const std::vector<TColor> table = {core::clWhite, core::clBlack, kTeal, kCoat};

    // The item rewritten as a 16-colour bitmap with the coat row, then switched to.
    void loadPaletteItem()
    {
        core::PixelFormat format;
        format.bitsPerPixel = 4;
        format.palette = table;
        Bitmap item(6, 5, format);
        item.fillRect(0, 0, 6, 5, core::clWhite);
        item.fillRect(0, 0, 6, 1, kCoat);
        SpriteFixture::write(item, fixture.items + "a_1.bmp");
        load();
    }
    void rightClickSwatch()
    {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), form.Panel1->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(form.Panel1, &menu);
    }
    void pickEntry(int index)
    {
        ASSERT_TRUE(form.PenPalette->isVisible());
        const QPoint pos = form.PenPalette->entryRect(index).center();
        QMouseEvent event(QEvent::MouseButtonRelease, pos, form.PenPalette->mapToGlobal(pos), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.PenPalette, &event);
    }
    QString tip() const { return form.Panel1->toolTip(); }
};

} // namespace

TEST_F(PenColor, TheSwatchShowsTheTableEntryThatPaintingStores)
{
    // Without a colour table the swatch shows the chosen colour as it is, and there is no
    // table to open: a right click offers the recent colours alone.
    load();
    dialogs.colors = {kGreen};
    form.Panel1->onClick();
    EXPECT_EQ(form.Panel1->color(), kGreen);
    EXPECT_TRUE(tip().contains("the last 16 drawing colours")) << tip().toStdString();
    rightClickSwatch();
    ASSERT_TRUE(form.PenPalette->isVisible());
    EXPECT_TRUE(form.PenPalette->entries().empty());
    EXPECT_EQ(form.PenPalette->recent(), std::vector<TColor>{kGreen});
    form.PenPalette->close();

    // In a 16-colour item green is stored as teal: the swatch shows teal, the chosen
    // colour stays green, and a stroke paints what the swatch shows.
    loadPaletteItem();
    EXPECT_EQ(form.ColorDialog1.Color, kGreen);
    EXPECT_EQ(form.Panel1->color(), kTeal);
    EXPECT_TRUE(tip().contains("Ctrl+Shift+P")) << tip().toStdString();
    form.sbDraw->click();
    click(2, 2);
    EXPECT_EQ(item(2, 2), form.Panel1->color());

    // The pipette takes a table entry as it is.
    form.sbSelect->click();
    click(0, 0);
    EXPECT_EQ(form.Panel1->color(), kCoat);
    EXPECT_EQ(form.ColorDialog1.Color, kCoat);
}

TEST_F(PenColor, APickFromTheTableSetsTheDrawingColourExactly)
{
    loadPaletteItem();
    dialogs.colors = {kGreen};
    form.Panel1->onClick();

    rightClickSwatch();
    ASSERT_TRUE(form.PenPalette->isVisible());
    EXPECT_EQ(form.PenPalette->entries(), table);
    EXPECT_EQ(form.PenPalette->focusedEntry(), 2); // teal, what green is stored as
    pickEntry(3);
    EXPECT_FALSE(form.PenPalette->isVisible());
    EXPECT_EQ(form.ColorDialog1.Color, kCoat);
    EXPECT_EQ(form.Panel1->color(), kCoat);
    EXPECT_EQ(dialogs.colorDialogStarts.size(), 1u); // no colour dialog on the way

    // Ctrl+Shift+P opens it as well, wherever the focus is in the window.
    form.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(form.isActiveWindow());
    form.ListBox1->setFocus();
    QTest::keyClick(form.ListBox1, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form.PenPalette->isVisible());
    pickEntry(2);
    EXPECT_EQ(form.ColorDialog1.Color, kTeal);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(PenColor, PureBlackIsMarkedOnTheSwatchAndInTheGrid)
{
    // The default pen is black: marked from the start.
    EXPECT_EQ(form.Panel1->color(), core::clBlack);
    EXPECT_TRUE(form.Panel1->isMarked());
    EXPECT_TRUE(tip().contains("Pure black: these pixels turn transparent\nwhen the item is loaded")) << tip().toStdString();

    load();
    form.sbDraw->click();
    click(2, 2);
    form.sbMouse->click();
    click(5, 4); // the current cell elsewhere
    const QImage image = viewport()->grab().toImage();
    const QRect cell = form.DrawGrid1->cellRect(2, 2);
    EXPECT_EQ(fromQRgb(image.pixel(cell.center())), core::clWhite); // the dot
    EXPECT_EQ(fromQRgb(image.pixel(cell.topLeft())), core::clBlack);
    // A coloured cell carries no mark.
    EXPECT_EQ(shown(1, 0), kCoat);

    // Another colour: no mark; an almost black one neither.
    for (const TColor color : {kGreen, TColor(0x010000)}) {
        dialogs.colors = {color};
        form.Panel1->onClick();
        EXPECT_FALSE(form.Panel1->isMarked());
        EXPECT_FALSE(tip().contains("transparent"));
    }

    // In a table item, a colour stored as black is marked, whatever was chosen.
    dialogs.answers = {Dialogs::Answer::Yes}; // the black stroke is given up
    loadPaletteItem();
    dialogs.colors = {TColor(0x101010)};
    form.Panel1->onClick();
    EXPECT_EQ(form.Panel1->color(), core::clBlack);
    EXPECT_TRUE(form.Panel1->isMarked());

    // The file format and the load rule stay: black is saved, and gone at the next load.
    form.sbDraw->click();
    click(3, 3);
    form.BtnSave->click();
    EXPECT_EQ(core::readBmpFile(fixture.items + "a_1.bmp").pixel(3, 3), core::clBlack);
    load();
    EXPECT_EQ(item(3, 3), core::clWhite);
}

// The recent colours: chosen in the dialog or drawn with, the latest first, each once; in a
// table item they stand beside the table, and a pick makes one the drawing colour again.
TEST_F(PenColor, RecentColoursStandBesideTheTableAndAreOneClickAway)
{
    load();
    const TColor chosen[] = {0x102030, 0x405060, 0x708090};
    for (const TColor colour : chosen) {
        dialogs.colors = {colour};
        form.Panel1->onClick();
        form.sbDraw->click();
        form.DrawGrid1GestureStart();
        form.DrawGrid1MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
        form.DrawGrid1SelectCell(1, 1);
    }
    dialogs.colors = {0x405060}; // again: to the front, not twice
    form.Panel1->onClick();
    const std::vector<TColor> recent = {0x405060, 0x708090, 0x102030};
    EXPECT_EQ(form.recentColours().colours(), recent);

    rightClickSwatch();
    ASSERT_TRUE(form.PenPalette->isVisible());
    EXPECT_EQ(form.PenPalette->recent(), recent);
    EXPECT_EQ(form.PenPalette->focusedEntry(), 0); // the drawing colour
    pickEntry(2);
    EXPECT_EQ(form.ColorDialog1.Color, 0x102030u);
    EXPECT_EQ(form.recentColours().colours().front(), 0x102030u);

    // Beside the table: the table's entries first, the recent colours right of them.
    dialogs.answers = {Dialogs::Answer::Yes}; // the strokes go
    loadPaletteItem();
    rightClickSwatch();
    ASSERT_TRUE(form.PenPalette->isVisible());
    EXPECT_EQ(form.PenPalette->entries(), table);
    const int first = form.PenPalette->recentIndex(0);
    EXPECT_GT(form.PenPalette->entryRect(first).left(), form.PenPalette->entryRect(int(table.size()) - 1).right());
    pickEntry(form.PenPalette->recentIndex(1));
    EXPECT_EQ(form.ColorDialog1.Color, 0x405060u);
    EXPECT_EQ(form.Panel1->color(), form.ImageItem->picture().storedColor(0x405060)); // what painting stores
}

} // namespace zarvel::ui::test
