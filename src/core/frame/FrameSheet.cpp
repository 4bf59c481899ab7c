/*
 * Composes the frames of one item folder while keeping its anchor lists in memory between calls.
 * frame() fetches both lists, wraps them in a FrameAnchorReader and lets readFrame do the reading;
 * compose recolours the item and hands the result to composeLayer. The const methods fill the
 * mutable list caches without a lock, so calls on one sheet must not overlap across threads.
 */
#include "core/frame/FrameSheet.h"

#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/Frame.h"

#include <utility>

namespace zarvel::core {

// The folders must stand in the order index() gives: Female at 0, Male at 1.
FrameSheet::FrameSheet(std::string itemFolder, std::string puppiesFolder)
    : m_itemFolder(std::move(itemFolder))
    , m_puppyFolders{puppyFolderOf(puppiesFolder, Variant::Female), puppyFolderOf(puppiesFolder, Variant::Male)}
{
}

const AnchorList& FrameSheet::itemList() const
{
    // The holder is built at the first use and destroyed by reloadItemList(), so do not keep the
    // returned reference across a reload.
    if (!m_itemList)
        m_itemList.emplace(m_itemFolder);
    return m_itemList->get();
}

const AnchorList& FrameSheet::puppyList(Variant variant) const
{
    std::optional<AnchorListOnce>& list = m_puppyLists[index(variant)];
    if (!list)
        list.emplace(puppyFolder(variant));
    return list->get();
}

void FrameSheet::compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                         std::string* reading, Layer layer) const
{
    ColourwayResult unused;
    compose(preview, fileName, variant, back, tint, ColourMap(), unused, reading, layer);
}

void FrameSheet::compose(Bitmap& preview, const std::string& fileName, Variant variant, TColor back, TColor tint,
                         const ColourMap& colours, ColourwayResult& applied, std::string* reading, Layer layer) const
{
    PlacedFrame frame = this->frame(fileName, variant, reading);
    // Recolouring follows readPlacedItem, so the map meets an item whose pure black is already
    // white. With an empty map, `applied` keeps whatever the caller had in it.
    if (!colours.empty())
        applied = applyColourway(frame.item, colours);
    composeLayer(preview, frame, back, tint, layer);
}

PlacedFrame FrameSheet::frame(const std::string& fileName, Variant variant, std::string* reading) const
{
    const auto read = [reading](const std::string& path) {
        if (reading != nullptr)
            *reading = path;
    };
    // The editor reads the item list before the puppy list.
    read(m_itemFolder + "liste.txt");
    // Fetched in a statement of its own, so that a failure here happens while `reading` still
    // names the item list. As two constructor arguments, the lists could load in either order.
    const AnchorList& items = itemList();
    read(puppyFolder(variant) + "liste.txt");
    const FrameAnchorReader anchors(items, puppyList(variant));
    return readFrame(anchors, m_itemFolder, puppyFolder(variant), fileName, reading);
}

void FrameSheet::composeWithItem(Bitmap& preview, const std::string& fileName, Variant variant, TColor back,
                                 TColor tint, const Bitmap& item) const
{
    const FrameAnchorReader anchors(itemList(), puppyList(variant));
    // The item's own bitmap is still read from its file, so that file must be readable although
    // its picture is replaced below.
    PlacedFrame frame = readFrame(anchors, m_itemFolder, puppyFolder(variant), fileName);
    frame.item = item;
    // itemX and itemY hold the edges for the file's bitmap, so the place is worked out again from
    // the anchors. With anchor y 0, a 40-row item has its top at 41, a 50-row one at 31.
    frame.itemX = placementLeft(item.width(), frame.itemCenterX);
    frame.itemY = placementTop(item.height(), frame.itemCenterY);
    composeFrame(preview, frame, back, tint);
}

Bitmap FrameSheet::placedItem(const std::string& fileName, int& x, int& y, const ColourMap& colours,
                              ColourwayResult& applied, std::string* reading) const
{
    std::string unused;
    std::string& file = reading ? *reading : unused;
    file = m_itemFolder + "liste.txt";
    const AnchorList& list = itemList();
    // x and y carry the anchors only until readPlacedItem replaces them with the edges.
    x = list.center(fileName, Axis::X);
    y = list.center(fileName, Axis::Y);
    file = m_itemFolder + fileName;
    Bitmap item = readPlacedItem(file, x, y);
    if (!colours.empty())
        applied = applyColourway(item, colours);
    return item;
}

PlacedPuppy FrameSheet::placedPuppy(const std::string& fileName, Variant variant, TColor tint,
                                    std::string* reading) const
{
    if (reading)
        *reading = puppyFolder(variant) + "liste.txt";
    const AnchorList& list = puppyList(variant);
    const int x = list.center(fileName, Axis::X);
    const int y = list.center(fileName, Axis::Y);
    if (reading)
        *reading = puppyFolder(variant) + fileName;
    PlacedPuppy puppy = readPlacedPuppy(puppyFolder(variant) + fileName, x, y);
    tintPuppy(puppy.bitmap, tint);
    return puppy;
}

} // namespace zarvel::core
