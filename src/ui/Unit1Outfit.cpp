// TForm1: the other items of an outfit worn with the edited one, as a guide in the preview
// and the grid, live from their files.
#include "ui/Unit1.h"

#include "core/frame/Colourway.h"
#include "core/frame/Composition.h"
#include "core/frame/Outfit.h"
#include "core/frame/OnionSkin.h"
#include "core/pack/PackFile.h"
#include "core/files/PTools.h"
#include "ui/FramesView.h"
#include "ui/Shortcuts.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <optional>

namespace zarvel::ui {

namespace {

// How much of an item drawn over the edited one shows over its pixels in the grid.
constexpr int kOutfitOverPercent = 30;

// An empty result stands for both cases, no pack folder found and a pack file that cannot be read,
// so callers simply show nothing. Each call reads the file afresh; callers keep the result in a
// local while they use the pointers its lookups return.
std::optional<core::PackFile> packOf(const std::string& itemFolder)
{
    try {
        if (const std::optional<std::string> folder = core::findPackFolder(itemFolder))
            return core::readPackFile(*folder);
    } catch (const std::exception&) {
        // Load tells of a pack file that cannot be read.
    }
    return std::nullopt;
}

} // namespace

QStringList TForm1::outfitNames() const
{
    QStringList names;
    if (ItemFolder.empty())
        return names;
    if (const std::optional<core::PackFile> pack = packOf(ItemFolder)) {
        for (const auto& [outfit, index] : pack->outfitsOf(ItemFolder))
            names << QString::fromStdString(outfit->name);
    }
    return names;
}

// The flag is flipped before loading because readOutfit stops early while it is false. An empty
// m_outfitShownName afterwards means that nothing was found to show.
void TForm1::toggleOutfit()
{
    m_outfitShown = !m_outfitShown;
    loadOutfit();
    if (m_outfitShown && m_outfitShownName.empty()) {
        // Falls back to hidden, so the next toggle tries again instead of hiding an outfit that
        // was not there. The preview held no outfit before this call, so it needs no new
        // composing.
        m_outfitShown = false;
        if (Frames->isVisible())
            Frames->showStatus(editedRow() < 0
                                   ? QStringLiteral("Click a frame to edit it: the outfit is shown with the edited item")
                                   : QStringLiteral("No outfit of the item's pack holds %1")
                                         .arg(QString::fromLocal8Bit(ItemFolder.c_str())));
        return;
    }
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
}

// Unlike toggleOutfit, this leaves m_outfitShown set even when nothing was found, and a later load
// can still show an outfit. The name is not checked here: readOutfit falls back to the item's
// first outfit when it matches none.
void TForm1::showOutfit(const QString& name)
{
    m_outfitChosen = name.toStdString();
    m_outfitShown = true;
    loadOutfit();
    if (itemLoaded())
        recomposePreview();
    DrawGrid1->repaintNow();
}

// Reading comes first, because framesGuide builds the view's guide from the m_outfitShownName that
// readOutfit sets.
void TForm1::loadOutfit()
{
    readOutfit();
    if (Frames)
        Frames->guideChanged(); // the view compares, and composes again only on a change
}

// Rebuilds the guide from nothing: the items, the shown name and the watched paths are all dropped
// before the first early return, so each of those returns leaves no outfit behind.
void TForm1::readOutfit()
{
    m_outfitItems.clear();
    m_outfitShownName.clear();
    if (!m_outfitWatch) {
        m_outfitWatch = new QFileSystemWatcher(this);
        m_outfitReload = new QTimer(this);
        m_outfitReload->setSingleShot(true);
        m_outfitReload->setInterval(20); // a save that writes several files is read once
        // Each report restarts the timer, so the 20 ms count from the last one: changes at 0, 5
        // and 12 ms give a single reload at about 32 ms.
        const auto changed = [this] { m_outfitReload->start(); };
        connect(m_outfitWatch, &QFileSystemWatcher::fileChanged, this, changed);
        connect(m_outfitWatch, &QFileSystemWatcher::directoryChanged, this, changed);
        connect(m_outfitReload, &QTimer::timeout, this, [this] {
            handle([this] {
                loadOutfit();
                if (itemLoaded())
                    recomposePreview();
                DrawGrid1->repaintNow();
            });
        });
    }
    // The old paths go even when the outfit is being hidden, or its files would keep starting
    // reloads. Qt warns about an empty list, hence the checks.
    if (!m_outfitWatch->files().isEmpty())
        m_outfitWatch->removePaths(m_outfitWatch->files());
    if (!m_outfitWatch->directories().isEmpty())
        m_outfitWatch->removePaths(m_outfitWatch->directories());
    if (!m_outfitShown)
        return;
    // editedRow() may look through every row: asked only when an outfit is to be shown.
    const int row = editedRow();
    if (row < 0)
        return;
    const std::optional<core::PackFile> pack = packOf(ItemFolder);
    if (!pack)
        return;
    const auto holding = pack->outfitsOf(ItemFolder);
    if (holding.empty())
        return;
    // The first outfit holding the item stands in when m_outfitChosen is empty or names an outfit
    // that does not hold it.
    std::pair<const core::PackOutfit*, std::size_t> chosen = holding.front();
    for (const auto& entry : holding)
        if (entry.first->name == m_outfitChosen)
            chosen = entry;
    const core::PackOutfit& outfit = *chosen.first;
    m_outfitShownName = outfit.name;
    // The other items are read under the edited row's file name, so all of them show the same
    // frame.
    const std::string name = rowFileName(row);
    QStringList lacking;
    for (std::size_t i = 0; i < outfit.items.size(); ++i) {
        OutfitGuideItem item;
        item.folder = pack->itemFolder(outfit.items[i]);
        item.behind = outfit.items[i].behind;
        // The second half of the chosen pair is the edited item's position in the outfit. That
        // item is neither watched nor read here, since its pixels come live from ImageItem.
        item.edited = i == chosen.second;
        if (!item.edited) {
            const QString folder = QString::fromLocal8Bit(item.folder.c_str());
            // The folder is watched besides the files because a file that does not exist yet, or
            // was replaced by a save, cannot be followed by its own path. Its appearance is
            // reported through the folder, and the reload then adds the file again.
            m_outfitWatch->addPath(folder);
            for (const std::string& file : {item.folder + name, item.folder + "liste.txt"})
                if (core::folderOpenError(item.folder) == 0)
                    m_outfitWatch->addPath(QString::fromLocal8Bit(file.c_str()));
            try {
                item.frame = core::readFrame(core::FrameAnchorReader(item.folder, PuppyFolder), item.folder,
                                             PuppyFolder, name);
                // The colours go onto the frame held in memory; an item without a colourway name
                // keeps the colours of its file.
                const std::string& worn = outfit.items[i].colourway;
                for (const core::PackColourway& colourway : pack->colourways)
                    if (!worn.empty() && colourway.name == worn)
                        core::applyColourway(item.frame->item, colourway.colours);
            } catch (const std::exception&) {
                // When readFrame throws, item.frame stays empty, but the item is still added
                // below. Positions in m_outfitItems therefore match the outfit's order, on which
                // outfitCells relies.
                lacking << QString::fromStdString(outfit.items[i].item);
            }
        }
        m_outfitItems.push_back(std::move(item));
    }
    if (Frames->isVisible()) {
        QString text = QStringLiteral("Outfit \"%1\" shown").arg(QString::fromStdString(outfit.name))
                       + keysNote(Command::Outfit, QStringLiteral("hides it"));
        if (!lacking.isEmpty())
            text += QStringLiteral("; %1 drawn without %2").arg(QString::fromLocal8Bit(name.c_str()), lacking.join(", "));
        Frames->showStatus(text);
    }
}

QStringList TForm1::colourwayNames() const
{
    QStringList names;
    if (ItemFolder.empty())
        return names;
    if (const std::optional<core::PackFile> pack = packOf(ItemFolder)) {
        for (const core::PackColourway* colourway : pack->colourwaysOf(ItemFolder))
            names << QString::fromStdString(colourway->name);
    }
    return names;
}

// Affects the Frames view alone: the main preview does not use m_framesColourway. A name the
// item's pack does not know leaves the guide without a colourway.
void TForm1::showColourway(const QString& name)
{
    m_framesColourway = name.toStdString();
    Frames->guideChanged();
}

// Describes the guide by folders, names and colours, without pixels, and reads the pack anew
// instead of using m_outfitItems. Without a colourway or a shown outfit it returns an empty guide
// before touching the pack file.
FramesGuide TForm1::framesGuide() const
{
    FramesGuide guide;
    if (ItemFolder.empty() || (m_framesColourway.empty() && (!m_outfitShown || m_outfitShownName.empty())))
        return guide;
    const std::optional<core::PackFile> pack = packOf(ItemFolder);
    if (!pack)
        return guide;
    // Looks for the name readOutfit settled on, not m_outfitChosen, so a fallback to the first
    // outfit reaches the Frames view too.
    if (m_outfitShown && !m_outfitShownName.empty()) {
        for (const auto& [outfit, index] : pack->outfitsOf(ItemFolder)) {
            if (outfit->name != m_outfitShownName)
                continue;
            guide.outfit = outfit->name;
            for (std::size_t i = 0; i < outfit->items.size(); ++i) {
                const core::OutfitItem& worn = outfit->items[i];
                FramesGuide::Item item;
                item.folder = pack->itemFolder(worn);
                item.name = worn.item;
                item.behind = worn.behind;
                item.own = i == index;
                for (const core::PackColourway& colourway : pack->colourways)
                    if (!worn.colourway.empty() && colourway.name == worn.colourway)
                        item.colours = colourway.colours;
                guide.items.push_back(std::move(item));
            }
            break;
        }
    }
    // Independent of the outfit above: the edited item's colourway is filled in even when no
    // outfit is shown.
    for (const core::PackColourway* colourway : pack->colourwaysOf(ItemFolder)) {
        if (colourway->name == m_framesColourway) {
            guide.colourway = colourway->name;
            guide.colours = colourway->colours;
        }
    }
    return guide;
}

// False tells the caller that nothing was composed. The layers only point at pictures owned by
// ImageItem and m_outfitItems, so neither may change before composeOutfit returns.
bool TForm1::composeOutfitPreview()
{
    if (!m_outfitShown || m_outfitItems.empty())
        return false;
    std::vector<core::OutfitLayer> layers;
    layers.reserve(m_outfitItems.size());
    // The edited item enters with its live picture and ItemX, ItemY, so unsaved strokes and moves
    // show. An item whose frame could not be read still gets a layer, with a null picture.
    for (const OutfitGuideItem& item : m_outfitItems) {
        if (item.edited)
            layers.push_back({&ImageItem->picture(), ItemX, ItemY, item.behind});
        else if (item.frame)
            layers.push_back({&item.frame->item, item.frame->itemX, item.frame->itemY, item.behind});
        else
            layers.push_back({nullptr, 0, 0, item.behind});
    }
    core::composeOutfit(preview(), BackColor, ImagePuppy->picture(), PuppyX, PuppyY, layers);
    return true;
}

// Tints count cells of one row, beginning at column col; index i in fills and changed belongs to
// column col + i.
void TForm1::outfitCells(int row, int col, int count, core::TColor* fills, bool* changed) const
{
    if (!m_outfitShown || m_outfitItems.empty())
        return;
    // The items drawn after the edited one: those in front of the figure after it in the
    // outfit's order, and every front item when the edited one is behind.
    bool editedBehind = false;
    std::size_t editedAt = 0;
    for (std::size_t i = 0; i < m_outfitItems.size(); ++i)
        if (m_outfitItems[i].edited) {
            editedBehind = m_outfitItems[i].behind;
            editedAt = i;
        }
    const core::Bitmap& item = ImageItem->picture();
    for (std::size_t k = 0; k < m_outfitItems.size(); ++k) {
        const OutfitGuideItem& over = m_outfitItems[k];
        if (over.edited || !over.frame)
            continue;
        // Take four items where only 0 and 3 are behind. With item 1 edited, just item 2 is drawn
        // after it; with item 0 edited, items 1, 2 and 3 all are.
        const bool drawnAfter = editedBehind ? (!over.behind || k > editedAt) : (!over.behind && k > editedAt);
        if (!drawnAfter)
            continue;
        const core::PlacedFrame& frame = *over.frame;
        // Goes from the edited item's row to the preview and on to the other frame's row: with
        // ItemY 40, row 5 and itemY 42 this gives 3. The columns below are converted the same way.
        const int y = ItemY + row - frame.itemY;
        for (int i = 0; i < count; ++i) {
            const core::TColor mine = item.pixel(col + i, row);
            if (mine == core::clWhite || mine == core::clInvalid)
                continue;
            const core::TColor other = frame.item.pixel(ItemX + col + i - frame.itemX, y);
            if (other == core::clWhite || other == core::clInvalid)
                continue;
            // Works on the colour already in fills, so where several items cover a pixel their
            // tints add up in the outfit's order.
            fills[i] = core::onionSkinColor(fills[i], other, kOutfitOverPercent);
            changed[i] = true;
        }
    }
}

} // namespace zarvel::ui
