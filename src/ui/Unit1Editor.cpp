// TForm1: the magnified grid, the drawing tools and the undo history.
#include "ui/Unit1.h"

#include "core/PenTool.h"
#include "ui/Dialogs.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

namespace zarvel::ui {

bool TForm1::DrawGrid1DrawCell(int col, int row, core::TColor& fill)
{
    bool changed = false;
    if (sbShowPuppy->isDown()) {
        // Cells outside the preview read no colour and keep the prepared one.
        const core::TColor under = Image1->picture().pixel(ItemX + col, ItemY + row);
        if (under != core::clInvalid && under != BackColor) {
            fill = under;
            changed = true;
        }
    }
    const core::TColor pixel = ImageItem->picture().pixel(col, row);
    if (pixel != core::clWhite && pixel != core::clInvalid) {
        fill = pixel;
        changed = true;
    }
    return changed;
}

bool TForm1::DrawGrid1SelectCell(int col, int row)
{
    if (sbDraw->isDown() || sbDel->isDown()) {
        if (!itemLoaded())
            return true;
        core::paintPen(ImageItem->picture(), col, row, PenWidth, sbDraw->isDown() ? ColorDialog1.Color : core::clWhite);
        ImageItem->pictureChanged();
    } else if (sbSelect->isDown()) {
        const core::TColor picked = ImageItem->picture().pixel(col, row);
        if (picked != core::clInvalid) {
            Panel1->setColor(picked);
            ColorDialog1.Color = Panel1->color();
            sbDraw->setDown(true);
            DrawGrid1->setGridCursor(Qt::CrossCursor);
        }
    }
    // The preview is composed in full before the grid repaints, so that neither shows a
    // pixel that was just erased.
    if (itemLoaded())
        composePreview();
    DrawGrid1->repaintNow();
    return true;
}

void TForm1::DrawGrid1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!(sbDraw->isDown() || sbDel->isDown()) || !itemLoaded())
        return;
    Changed = true;
    ImageList1.add(ImageItem->picture());
    sbundo->setEnabled(true);
}

void TForm1::sbzoominClick()
{
    const int size = DrawGrid1->defaultColWidth();
    if (size >= 20)
        return;
    DrawGrid1->setDefaultColWidth(size + 1);
    DrawGrid1->setDefaultRowHeight(size + 1);
    if (sbGutter->isDown()) {
        if (size + 1 >= 5)
            DrawGrid1->setGridLines(true);
    } else {
        DrawGrid1->setGridLines(false);
    }
}

void TForm1::sbZoomOutClick()
{
    const int size = DrawGrid1->defaultColWidth();
    if (size <= 2)
        return;
    DrawGrid1->setDefaultColWidth(size - 1);
    DrawGrid1->setDefaultRowHeight(size - 1);
    if (size - 1 <= 4)
        DrawGrid1->setGridLines(false);
}

void TForm1::sbShowPuppyClick()
{
    DrawGrid1->repaintNow();
}

void TForm1::Panel3Click()
{
    if (!m_dialogs.chooseColor(this, ColorDialog3.Color))
        return;
    Panel3->setColor(ColorDialog3.Color);
    DrawGrid1->setColor(Panel3->color());
}

void TForm1::sbMouseClick() { DrawGrid1->setGridCursor(Qt::ArrowCursor); }
void TForm1::sbDrawClick() { DrawGrid1->setGridCursor(Qt::CrossCursor); }
void TForm1::sbDelClick() { DrawGrid1->setGridCursor(Qt::CrossCursor); }
void TForm1::sbSelectClick() { DrawGrid1->setGridCursor(Qt::PointingHandCursor); }
void TForm1::sbPen1Click() { SetPenWidth(1); }
void TForm1::sbPen2Click() { SetPenWidth(3); }
void TForm1::sbPen3Click() { SetPenWidth(5); }
void TForm1::SetPenWidth(int width) { PenWidth = width; }

void TForm1::penWidthFromButtons()
{
    SetPenWidth(sbPen3->isDown() ? 5 : sbPen2->isDown() ? 3 : 1);
}

void TForm1::Panel1Click()
{
    if (!m_dialogs.chooseColor(this, ColorDialog1.Color))
        return;
    Panel1->setColor(ColorDialog1.Color);
}

void TForm1::sbundoClick()
{
    if (ImageList1.isEmpty())
        return;
    ImageItem->setPicture(ImageList1.takeNewest());
    penWidthFromButtons();
    if (itemLoaded())
        composePreview();
    DrawGrid1->repaintNow();
    sbundo->setEnabled(!ImageList1.isEmpty());
}

} // namespace zarvel::ui
