// TForm1: the grid's tools (GridTools) under the window's handler names, and what the tools
// ask of the window (GridToolsHost).
#include "ui/Unit1.h"

#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

namespace zarvel::ui {

void TForm1::createTools()
{
    m_tools = new GridTools(*this, m_dialogs, *DrawGrid1, {sbDraw, sbDel, sbSelect}, *this);
    ToolsMenu = m_tools->menu();
}

void TForm1::chooseTool(GridTool tool) { m_tools->choose(tool); }
bool TForm1::DrawGrid1Key(QKeyEvent* event) { return m_tools->key(event); }
void TForm1::DrawGrid1DragEnd() { m_tools->dragEnd(); }
void TForm1::showToolsMenu(const QPoint& globalPos) { m_tools->showMenu(globalPos); }
void TForm1::mirrorItem(bool horizontally) { m_tools->mirror(horizontally); }
void TForm1::commitSelection() { m_tools->commitSelection(); }
void TForm1::cancelSelection() { m_tools->cancelSelection(); }
void TForm1::deleteSelection() { m_tools->deleteSelection(); }
void TForm1::copySelection() { m_tools->copy(); }
void TForm1::cutSelection() { m_tools->cut(); }
void TForm1::pasteClipboard() { m_tools->paste(); }

core::Bitmap& TForm1::toolItem() { return ImageItem->picture(); }

void TForm1::recordChanged(const core::Bitmap& before, const core::PixelRect& area)
{
    ImageList1.record(before, area.left, area.top, area.right, area.bottom);
    Changed = true;
    sbundo->setEnabled(true);
}

void TForm1::toolChangedItem()
{
    ImageItem->pictureChanged();
    recomposePreview();
    DrawGrid1->repaintNow();
}

} // namespace zarvel::ui
