/*
 * Turns a frame's file name into two placed bitmaps and draws them onto the preview. Anchor values
 * come out of FrameAnchorReader, and placementLeft and placementTop turn them into left and top
 * edges once each bitmap's size is known. readFrame strings these reads together; composeFrame and
 * composeLayer then tint the puppy and draw. Folder and file name are joined as they stand, so a
 * folder string must end with its own separator.
 */
#include "core/frame/Frame.h"

#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"

#include <utility>

namespace zarvel::core {

FrameAnchorReader::FrameAnchorReader(std::string itemFolder, std::string puppyFolder)
    : m_itemFolder(std::move(itemFolder))
    , m_puppyFolder(std::move(puppyFolder))
{
}

// Only the addresses are kept, so both lists must outlive the reader. The folder strings stay
// empty and are not consulted, since both pointers are set.
FrameAnchorReader::FrameAnchorReader(const AnchorList& itemList, const AnchorList& puppyList)
    : m_itemList(&itemList)
    , m_puppyList(&puppyList)
{
}

int FrameAnchorReader::center(bool puppy, const std::string& fileName, Axis axis) const
{
    const AnchorList* list = puppy ? m_puppyList : m_itemList;
    if (list)
        return list->center(fileName, axis);
    return ReadCenter(puppy ? m_puppyFolder : m_itemFolder, fileName, axis);
}

void FrameAnchorReader::read(const std::string& fileName, int& itemX, int& itemY, int& puppyX, int& puppyY) const
{
    readItem(fileName, itemX, itemY);
    readPuppy(fileName, puppyX, puppyY);
}

void FrameAnchorReader::readItem(const std::string& fileName, int& itemX, int& itemY) const
{
    itemX = center(false, fileName, Axis::X);
    itemY = center(false, fileName, Axis::Y);
}

void FrameAnchorReader::readPuppy(const std::string& fileName, int& puppyX, int& puppyY) const
{
    puppyX = center(true, fileName, Axis::X);
    puppyY = center(true, fileName, Axis::Y);
}

PlacedPuppy readPlacedPuppy(const std::string& path, int centerX, int centerY)
{
    PlacedPuppy puppy;
    // The bitmap has to be read first because both edges depend on its size. A 100 x 50 puppy with
    // anchors (10, 5) gets left 30 + 50 - 10 = 70 (30.5 rounds to the even 30) and top 121 - 50 -
    // 5 - 40 = 26.
    puppy.bitmap = readBmpFile(path);
    puppy.x = placementLeft(puppy.bitmap.width(), centerX);
    puppy.y = placementTop(puppy.bitmap.height(), centerY);
    return puppy;
}

PlacedPuppy readFramePuppy(const FrameAnchorReader& anchors, const std::string& puppyFolder,
                           const std::string& fileName)
{
    int x = 0;
    int y = 0;
    anchors.readPuppy(fileName, x, y);
    return readPlacedPuppy(puppyFolder + fileName, x, y);
}

Bitmap readPlacedItem(const std::string& path, int& x, int& y, std::size_t* blackPixels)
{
    // positionsWanted stays 0 here, so the scan for positions is skipped and only the count is
    // taken.
    BlackPixels black;
    Bitmap item = readPlacedItem(path, x, y, black);
    if (blackPixels)
        *blackPixels = black.count;
    return item;
}

Bitmap readPlacedItem(const std::string& path, int& x, int& y, BlackPixels& black)
{
    Bitmap item = readBmpFile(path);
    black.positions.clear();
    // The positions must be noted before blackToWhite, which leaves no black to find. Both loops
    // stop once enough are noted, while the count covers the whole bitmap: with 5 black pixels and
    // 2 wanted, positions holds the first 2 and count is 5.
    if (black.positionsWanted > 0) {
        std::vector<TColor> row(static_cast<std::size_t>(item.width()));
        for (int py = 0; py < item.height() && black.positions.size() < black.positionsWanted; ++py) {
            item.readRow(py, row.data());
            for (int px = 0; px < item.width() && black.positions.size() < black.positionsWanted; ++px) {
                if (row[std::size_t(px)] == clBlack)
                    black.positions.push_back({px, py});
            }
        }
    }
    black.count = blackToWhite(item);
    // x and y come in as anchor values and leave as edges, so the same variables cannot be passed
    // again without reloading the anchors.
    x = placementLeft(item.width(), x);
    y = placementTop(item.height(), y);
    return item;
}

PlacedFrame readFrame(const FrameAnchorReader& anchors, const std::string& itemFolder,
                      const std::string& puppyFolder, const std::string& fileName, std::string* reading)
{
    std::string unused;
    std::string& file = reading ? *reading : unused;
    PlacedFrame frame;
    file = itemFolder + "liste.txt";
    anchors.readItem(fileName, frame.itemX, frame.itemY);
    // Saved now because readPlacedItem overwrites itemX and itemY with edges.
    // FrameSheet::composeWithItem needs the anchors to place a bitmap of another size.
    frame.itemCenterX = frame.itemX;
    frame.itemCenterY = frame.itemY;
    file = puppyFolder + "liste.txt";
    anchors.readPuppy(fileName, frame.puppyX, frame.puppyY);
    file = puppyFolder + fileName;
    PlacedPuppy puppy = readPlacedPuppy(file, frame.puppyX, frame.puppyY);
    frame.puppy = std::move(puppy.bitmap);
    frame.puppyX = puppy.x;
    frame.puppyY = puppy.y;
    file = itemFolder + fileName;
    frame.item = readPlacedItem(file, frame.itemX, frame.itemY);
    return frame;
}

void composeFrame(Bitmap& preview, PlacedFrame& frame, TColor back, TColor tint)
{
    composeLayer(preview, frame, back, tint, Layer::Both);
}

void composePlaced(Bitmap& preview, TColor back, const PlacedLayers& layers)
{
    // A preview that already has the right size is kept and merely cleared by composePreview,
    // which saves an allocation for each frame.
    if (preview.width() != kPreviewWidth || preview.height() != kPreviewHeight)
        preview = Bitmap(kPreviewWidth, kPreviewHeight, back);
    composePreview(preview, back, layers.puppy, layers.puppyX, layers.puppyY, layers.item, layers.itemX, layers.itemY);
}

void composeLayer(Bitmap& preview, PlacedFrame& frame, TColor back, TColor tint, Layer layer)
{
    if (layer == Layer::Both || layer == Layer::Outfit) {
        // The tint changes the frame itself. Composing the same frame again with another tint ANDs
        // onto tinted pixels: 0xC0C0C0 under 0xFF00FF and then 0x00FFFF ends as 0x0000C0. Read the
        // frame anew to change its tint.
        tintPuppy(frame.puppy, tint);
        composePlaced(preview, back, {frame.puppy, frame.puppyX, frame.puppyY, frame.item, frame.itemX, frame.itemY});
        return;
    }
    if (preview.width() != kPreviewWidth || preview.height() != kPreviewHeight)
        preview = Bitmap(kPreviewWidth, kPreviewHeight, back);
    // Needed even after the size check, since a preview that was kept still shows the last
    // picture.
    preview.fillRect(0, 0, preview.width(), preview.height(), back);
    if (layer == Layer::Puppy) {
        tintPuppy(frame.puppy, tint);
        preview.drawTransparent(frame.puppy, frame.puppyX, frame.puppyY);
    } else {
        preview.drawTransparent(frame.item, frame.itemX, frame.itemY);
    }
}

} // namespace zarvel::core
