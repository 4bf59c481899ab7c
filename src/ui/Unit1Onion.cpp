// TForm1: the onion skin (the neighbour rows' items as a faint guide in the preview and the
// grid) and the line on where the edited item sits, shown in the Frames window.
#include "ui/Unit1.h"

#include "core/OnionSkin.h"
#include "ui/FramesView.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>

namespace zarvel::ui {

void TForm1::toggleOnionSkin()
{
    m_onionSkin = !m_onionSkin;
    loadNeighbours();
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
}

void TForm1::loadNeighbours()
{
    for (auto& neighbour : m_neighbours)
        neighbour.reset();
    const int row = editedRow();
    if (row < 0 || !(m_onionSkin || Frames->isVisible()))
        return;
    // The other rows as a switch reads them; one that cannot be read shows nothing.
    for (int side = 0; side < 2; ++side) {
        const int other = row + (side == 0 ? -1 : 1);
        if (other < 0 || other >= rowCount())
            continue;
        try {
            m_neighbours[side] = core::readFrame(core::FrameAnchorReader(ItemFolder, PuppyFolder), ItemFolder,
                                                 PuppyFolder, rowFileName(other));
        } catch (const std::exception&) {
        }
    }
}

void TForm1::drawOnionSkin()
{
    if (!m_onionSkin)
        return;
    for (const auto& neighbour : m_neighbours) {
        if (neighbour)
            core::drawOnionSkin(preview(), neighbour->item, neighbour->itemX, neighbour->itemY, ImageItem->picture(),
                                ItemX, ItemY);
    }
}

void TForm1::onionSkinCells(int row, int col, int count, core::TColor* fills, bool* changed) const
{
    // With show-through the preview brings the skin along; without, it is laid over the cells.
    if (!m_onionSkin || sbShowPuppy->isDown())
        return;
    for (const auto& neighbour : m_neighbours) {
        if (!neighbour)
            continue;
        const int y = ItemY + row - neighbour->itemY;
        for (int i = 0; i < count; ++i) {
            const core::TColor over = neighbour->item.pixel(ItemX + col + i - neighbour->itemX, y);
            if (over != core::clWhite && over != core::clInvalid) {
                fills[i] = core::onionSkinColor(fills[i], over);
                changed[i] = true;
            }
        }
    }
}

QString TForm1::itemPlaceText() const
{
    if (editedRow() < 0)
        return {};
    const int offsetX = ItemX - PuppyX;
    const int offsetY = ItemY - PuppyY;
    QString text = QStringLiteral("CenterX %1, CenterY %2; item at %3,%4 from the %5 puppy's top-left")
                       .arg(m_itemCenters.x)
                       .arg(m_itemCenters.y)
                       .arg(offsetX)
                       .arg(offsetY)
                       .arg(CheckBox1->isChecked() ? QStringLiteral("female") : QStringLiteral("male"));
    if (const auto& previous = m_neighbours[0])
        text += QStringLiteral("; %1,%2 from the previous row's")
                    .arg(offsetX - (previous->itemX - previous->puppyX))
                    .arg(offsetY - (previous->itemY - previous->puppyY));
    return text;
}

void TForm1::showItemPlace()
{
    if (Frames && Frames->isVisible())
        Frames->showPlace(itemPlaceText());
}

} // namespace zarvel::ui
