// TForm1: the onion skin (the neighbouring frames' items within the edited frame's animation
// as a faint, tinted guide in the preview and the grid) and the line on where the edited
// item sits, shown in the Frames window.
#include "ui/Unit1.h"

#include "core/frame/Animations.h"
#include "core/frame/OnionSkin.h"
#include "ui/FramesView.h"
#include "ui/OnionSkinPopup.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>

namespace zarvel::ui {

void TForm1::toggleOnionSkin()
{
    setOnionSkin(!m_onionSkin, m_onionSettings);
}

// The one place that changes the onion skin's state, for the key, the popup and toggleOnionSkin
// alike. The settings are stored clamped, because loadNeighbours takes their frame count as its
// loop bound. OnionPopup is null until the Frames view is built.
void TForm1::setOnionSkin(bool shown, const core::OnionSkinSettings& settings)
{
    m_onionSkin = shown;
    m_onionSettings = settings.clamped();
    if (OnionPopup)
        OnionPopup->setState(m_onionSkin, m_onionSettings);
    // Before any redraw: drawOnionSkin and onionSkinCells draw from m_neighbours as it stands and
    // never reload it.
    loadNeighbours();
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
}

// Refills m_neighbours and m_previousRow from the files. Both are emptied first, so an early
// return leaves no guide of an earlier frame. A switch, a change of variant, a change of the
// settings and the opening of the Frames window each call it again.
void TForm1::loadNeighbours()
{
    m_neighbours.clear();
    m_previousRow.reset();
    const int row = editedRow();
    // The previous row is needed for itemPlaceText even with the skin off, as long as the Frames
    // window shows. No edited row, as when another folder is listed, leaves both empty.
    if (row < 0 || !(m_onionSkin || Frames->isVisible()))
        return;
    // The other rows as a switch reads them; one that cannot be read shows nothing.
    const auto read = [this](int other) -> std::optional<core::PlacedFrame> {
        try {
            return core::readFrame(core::FrameAnchorReader(ItemFolder, PuppyFolder), ItemFolder, PuppyFolder,
                                   rowFileName(other));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // The row above in the list, whatever its animation; the first row has none and does not wrap
    // round.
    if (row > 0)
        m_previousRow = read(row - 1);
    if (!m_onionSkin)
        return;
    // Within the edited frame's animation, looping; the farthest first, so that the nearest
    // lie on top.
    std::vector<std::string> names;
    for (int r = 0; r < rowCount(); ++r)
        names.push_back(rowFileName(r));
    const core::NeighbourRows rows = core::neighbourRows(names, row, m_onionSettings.frames);
    // With 3 frames set the distances run 3, 2, 1, and entry distance - 1 of a side is the
    // neighbour that far away. A side with only 2 rows is skipped at distance 3. At equal distance
    // the next frame is stored after the previous one and so drawn over it.
    for (int distance = m_onionSettings.frames; distance >= 1; --distance) {
        const std::pair<const std::vector<int>*, core::TColor> sides[] = {{&rows.previous, core::kOnionPreviousTint},
                                                                          {&rows.next, core::kOnionNextTint}};
        for (const auto& [side, tint] : sides) {
            if (int(side->size()) < distance)
                continue;
            // clInvalid as the tint stands for "own colours"; onionSkinCells tests for it.
            if (std::optional<core::PlacedFrame> frame = read((*side)[std::size_t(distance - 1)]))
                m_neighbours.push_back({std::move(*frame), m_onionSettings.percentAt(distance),
                                        m_onionSettings.tinted ? tint : core::clInvalid});
        }
    }
}

void TForm1::drawOnionSkin()
{
    if (!m_onionSkin)
        return;
    for (const OnionNeighbour& neighbour : m_neighbours)
        core::drawOnionSkin(preview(), neighbour.frame.item, neighbour.frame.itemX, neighbour.frame.itemY,
                            ImageItem->picture(), ItemX, ItemY, neighbour.percent, neighbour.tint);
}

// Lays the skin over count cells of one grid row, starting at col. It blends into the colours
// already in fills and only ever sets changed, so the caller fills both arrays beforehand.
void TForm1::onionSkinCells(int row, int col, int count, core::TColor* fills, bool* changed) const
{
    // With show-through the preview brings the skin along; without, it is laid over the cells.
    if (!m_onionSkin || sbShowPuppy->isDown())
        return;
    for (const OnionNeighbour& neighbour : m_neighbours) {
        const core::PlacedFrame& frame = neighbour.frame;
        const int y = ItemY + row - frame.itemY;
        for (int i = 0; i < count; ++i) {
            // From the edited item's cell to the neighbour's own pixel, through the place both
            // share. With ItemX 10, col 5 and a neighbour at itemX 12, the first cell takes its
            // pixel 3. White and clInvalid leave the cell alone.
            const core::TColor over = frame.item.pixel(ItemX + col + i - frame.itemX, y);
            if (over != core::clWhite && over != core::clInvalid) {
                fills[i] = core::onionSkinColor(
                    fills[i], neighbour.tint == core::clInvalid ? over : core::onionSkinTinted(over, neighbour.tint),
                    neighbour.percent);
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
    // Both offsets are measured from each frame's own puppy, so a puppy placed elsewhere does not
    // count as a move of the item. Item at 20 and puppy at 5 give 15; 18 and 5 in the previous row
    // give 13; the text says 2.
    if (const auto& previous = m_previousRow)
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
