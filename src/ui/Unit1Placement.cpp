// TForm1: placing the edited frame's item. Alt+arrows (and a drag in the Frames view) move
// it by whole preview pixels; a move is one gesture of the undo history and marks the item
// changed; Save writes its anchors into the item folder's anchor list.
#include "ui/Unit1.h"

#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "core/frame/Variant.h"
#include "ui/controls/ArrowShortcuts.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <filesystem>
#include <system_error>

namespace zarvel::ui {

namespace {

constexpr int kShiftStep = 10; // preview pixels of a move key with Shift

} // namespace

void TForm1::createMoveKeys()
{
    new ArrowShortcuts(*this, Qt::AltModifier, [this](int right, int up, bool shift, bool startsGesture) {
        handle([&] { moveKeyPressed(right, up, shift, startsGesture); });
    });
}

void TForm1::moveKeyPressed(int right, int up, bool shift, bool startsGesture)
{
    if (startsGesture)
        beginItemMove();
    const int step = shift ? kShiftStep : 1;
    moveItem(right * step, up * step);
}

void TForm1::beginItemMove()
{
    ImageList1.beginGesture();
}

void TForm1::moveItem(int right, int up)
{
    if (!itemLoaded() || m_itemInPuppyFolder)
        return;
    // Everything that can fail is worked out before anything moves.
    // Right lowers CenterX, up raises CenterY: the deltas the history records.
    const int centerXDelta = core::checkedSub(0, right);
    const core::AnchorCenters moved = core::movedCenters(m_itemCenters, centerXDelta, up);
    const core::Bitmap& item = ImageItem->picture();
    const int left = core::placementLeft(item.width(), moved.x);
    const int top = core::placementTop(item.height(), moved.y);

    ImageList1.recordMove(centerXDelta, up);
    m_itemCenters = moved;
    ItemX = left;
    ItemY = top;
    Changed = true;
    sbundo->setEnabled(true);
    recomposePreview();
    // The grid shows a move only through its show-through; it is painted with the preview,
    // in the same pass, and a held key's repeats between two passes cost one painting.
    if (sbShowPuppy->isDown())
        DrawGrid1->viewport()->update();
}

void TForm1::itemCentersLoaded(core::AnchorCenters centers)
{
    m_itemCenters = centers;
    m_savedCenters = centers;
    m_itemInPuppyFolder = itemFolderIsPuppyFolder();
}

void TForm1::followMove(const core::UndoHistory::Step& step)
{
    if (!step.moved())
        return;
    m_itemCenters = core::movedCenters(m_itemCenters, step.centerXDelta, step.centerYDelta);
    const core::Bitmap& item = ImageItem->picture();
    ItemX = core::placementLeft(item.width(), m_itemCenters.x);
    ItemY = core::placementTop(item.height(), m_itemCenters.y);
}

std::vector<std::string> TForm1::puppyFolders() const
{
    return {core::puppyFolderOf(m_puppiesFolder, core::Variant::Female), core::puppyFolderOf(m_puppiesFolder, core::Variant::Male)};
}

bool TForm1::itemFolderIsPuppyFolder() const
{
    // The puppies' anchor lists are never written, so an item taken from a puppy folder
    // does not move.
    const std::filesystem::path folder = core::folderPart(ItemFile);
    for (const std::string& puppies : puppyFolders()) {
        std::error_code error;
        if (std::filesystem::equivalent(folder, puppies, error))
            return true;
    }
    return false;
}

} // namespace zarvel::ui
