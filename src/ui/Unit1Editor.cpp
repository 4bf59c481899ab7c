// TForm1: the magnified grid, the drawing tools and the undo history.
#include "ui/Unit1.h"

#include "core/editing/PenTool.h"
#include "ui/Dialogs.h"
#include "ui/FramesOperations.h"
#include "ui/Shortcuts.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/PalettePopup.h"
#include "ui/controls/SpeedButton.h"

#include <algorithm>

namespace zarvel::ui {

void TForm1::DrawGrid1DrawCell(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked)
{
    // Show-through: the preview pixel under the item, where it differs from BackColor.
    // Cells outside the preview keep the prepared colour.
    m_pixelRow.resize(static_cast<std::size_t>(count));
    // The cells i of [first, last) whose pixels at x = origin + i lie inside a bitmap's row y.
    const auto overlap = [count](const core::Bitmap& bitmap, long long origin, long long y, int& first, int& last) {
        if (y < 0 || y >= bitmap.height())
            return false;
        first = static_cast<int>(std::clamp<long long>(-origin, 0, count));
        last = static_cast<int>(std::clamp<long long>(bitmap.width() - origin, 0, count));
        return first < last;
    };
    int first = 0;
    int last = 0;
    const core::Bitmap& shown = Image1->picture();
    const long long previewX = static_cast<long long>(ItemX) + col;
    const long long previewY = static_cast<long long>(ItemY) + row;
    if (sbShowPuppy->isDown() && overlap(shown, previewX, previewY, first, last)) {
        shown.readSpan(static_cast<int>(previewY), static_cast<int>(previewX + first), last - first, m_pixelRow.data());
        for (int i = first; i < last; ++i) {
            const core::TColor under = m_pixelRow[static_cast<std::size_t>(i - first)];
            if (under != BackColor) {
                fills[i] = under;
                changed[i] = true;
            }
        }
    }
    onionSkinCells(row, col, count, fills, changed);
    // The item pixel wins where it is not white; pure black is marked, as it turns
    // transparent when the item is loaded.
    const core::Bitmap& item = ImageItem->picture();
    if (overlap(item, col, row, first, last)) {
        item.readSpan(row, col + first, last - first, m_pixelRow.data());
        for (int i = first; i < last; ++i) {
            const core::TColor pixel = m_pixelRow[static_cast<std::size_t>(i - first)];
            if (pixel != core::clWhite) {
                fills[i] = pixel;
                changed[i] = true;
                marked[i] = pixel == core::clBlack;
            }
        }
    }
    outfitCells(row, col, count, fills, changed);
    m_tools->drawCells(row, col, count, fills, changed, marked);
}

bool TForm1::DrawGrid1SelectCell(int col, int row)
{
    if (m_tools->selectCell(col, row))
        return true;
    if (sbDraw->isDown() || sbDel->isDown()) {
        if (!itemLoaded())
            return true;
        // The pen's footprint, clipped to the item, is kept for undo before it changes.
        const core::PenFootprint pen = core::penFootprint(ImageItem->picture(), col, row, PenWidth);
        if (!pen.isEmpty()) {
            recordChange(pen.left, pen.top, pen.right, pen.bottom);
            core::paintPen(ImageItem->picture(), col, row, PenWidth,
                           sbDraw->isDown() ? ColorDialog1.Color : core::clWhite);
            if (sbDraw->isDown())
                noteDrawingColour();
            ImageItem->pictureChanged();
        }
    } else if (sbSelect->isDown()) {
        const core::TColor picked = ImageItem->picture().pixel(col, row);
        if (picked != core::clInvalid) {
            ColorDialog1.Color = picked;
            showPenColor();
            sbDraw->setDown(true);
            DrawGrid1->setGridCursor(Qt::CrossCursor);
        }
    }
    // The preview is composed in full before the grid repaints, so that neither shows a
    // pixel that was just erased.
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
    return true;
}

void TForm1::DrawGrid1GestureStart()
{
    ImageList1.beginGesture();
}

void TForm1::DrawGrid1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (m_tools->tool() != GridTool::Legacy) {
        m_tools->mouseDown(button, x, y);
        return;
    }
    // Every press with draw or erase marks the item and is one step of undo, also one
    // that paints nothing (another button, outside the cells, the second press of a
    // double click); the cells it paints join that step.
    if (!(sbDraw->isDown() || sbDel->isDown()) || !itemLoaded())
        return;
    recordChange(0, 0, 0, 0);
}

void TForm1::recordChange(int left, int top, int right, int bottom)
{
    ImageList1.record(ImageItem->picture(), left, top, right, bottom);
    Changed = true;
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

// A legacy tool button also ends the grid's own tools.
void TForm1::sbMouseClick()
{
    chooseTool(GridTool::Legacy);
    DrawGrid1->setGridCursor(Qt::ArrowCursor);
}
void TForm1::sbDrawClick()
{
    chooseTool(GridTool::Legacy);
    DrawGrid1->setGridCursor(Qt::CrossCursor);
}
void TForm1::sbDelClick()
{
    chooseTool(GridTool::Legacy);
    DrawGrid1->setGridCursor(Qt::CrossCursor);
}
void TForm1::sbSelectClick()
{
    chooseTool(GridTool::Legacy);
    DrawGrid1->setGridCursor(Qt::PointingHandCursor);
}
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
    noteDrawingColour();
    showPenColor();
}

void TForm1::showPenColor()
{
    const core::Bitmap& item = ImageItem->picture();
    const bool table = itemLoaded() && !item.colorTable().empty();
    const core::TColor painted = table ? item.storedColor(ColorDialog1.Color) : ColorDialog1.Color;
    Panel1->setColor(painted);
    Panel1->setMarked(painted == core::clBlack);
    QString tip = QStringLiteral("Drawing colour: click to choose one.");
    if (table)
        tip += QStringLiteral("\nPainting stores the nearest entry of the item's colour table,\n"
                              "shown here. Right-click or ")
               + keysText(Command::PenPalette) + QStringLiteral(": pick an entry\nor one of the last 16 drawing colours.");
    else
        tip += QStringLiteral("\nRight-click or ") + keysText(Command::PenPalette)
               + QStringLiteral(": the last 16 drawing colours.");
    if (painted == core::clBlack)
        tip += QStringLiteral("\nPure black: these pixels turn transparent\nwhen the item is loaded.");
    Panel1->setToolTip(tip);
}

void TForm1::showPenPalette()
{
    const core::Bitmap& item = ImageItem->picture();
    const std::vector<core::TColor> table = itemLoaded() ? item.colorTable() : std::vector<core::TColor>();
    const std::vector<core::TColor>& recent = m_recentColours.colours();
    if (table.empty() && recent.empty())
        return;
    PenPalette->setRecent(recent);
    // Framed: the table's entry the pen stores, or, without a table, the recent colour it is.
    int current = -1;
    if (!table.empty()) {
        current = static_cast<int>(std::find(table.begin(), table.end(), item.storedColor(ColorDialog1.Color)) - table.begin());
    } else {
        const auto found = std::find(recent.begin(), recent.end(), ColorDialog1.Color & 0x00FFFFFF);
        current = found == recent.end() ? -1 : PenPalette->recentIndex(static_cast<int>(found - recent.begin()));
    }
    PenPalette->setEntries(table, current);
    PenPalette->popup(Panel1->mapToGlobal(QPoint(0, Panel1->height())));
}

void TForm1::noteDrawingColour()
{
    m_recentColours.use(ColorDialog1.Color);
}

void TForm1::sbundoClick()
{
    settleSelection();
    // No undo is invisible: entries that change nothing (the item as loaded) go together
    // with the step under them.
    while (ImageList1.count() > 1 && ImageList1.changesNothing(false))
        followHistory(ImageList1.undoInto(ImageItem->picture()));
    // A step of an operation across frames writes its files back.
    if (ImageList1.filesToUndo()) {
        m_operations->writeStep(true);
        return;
    }
    followHistory(ImageList1.undoInto(ImageItem->picture()));
}

void TForm1::Redo()
{
    settleSelection();
    if (ImageList1.filesToRedo()) {
        m_operations->writeStep(false);
        return;
    }
    followHistory(ImageList1.redoInto(ImageItem->picture()));
    while (ImageList1.changesNothing(true))
        followHistory(ImageList1.redoInto(ImageItem->picture()));
}

void TForm1::followHistory(const core::UndoHistory::Step& step)
{
    if (!step)
        return;
    // Back at the state last saved (or switched to), the item is unchanged again; away from
    // it, changed wherever its pixels or anchors moved (it may differ from its file).
    if (ImageList1.position() == m_savedPosition)
        Changed = false;
    else if (step.pixelsChanged || step.moved())
        Changed = true;
    followMove(step);
    ImageItem->pictureChanged();
    penWidthFromButtons();
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
    sbundo->setEnabled(!ImageList1.isEmpty());
}

} // namespace zarvel::ui
