// FramesView: the guide drawn into the pictures: the other items of an outfit worn with the
// rows' item, read from their files and followed live, and a colourway of the pack the
// rows' item is drawn in. Nothing of it reaches the item, its files or an operation.
#include "ui/FramesView.h"

#include "core/frame/Composition.h"
#include "core/frame/Frame.h"
#include "ui/FramesCanvas.h"
#include "ui/controls/ColorConvert.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <exception>
#include <map>

namespace zarvel::ui {

namespace {

// How many frames the line names for an item before it counts the rest.
constexpr int kLineFrames = 6;

// Turns stored file-name bytes into a path the way FramesView::pathOf does. The keys of
// m_guideWatched are made here, so they must match the paths the watcher reports.
QString decoded(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString frameName(const std::string& fileName)
{
    // "Run.BMP" gives "Run"; a name with another ending is kept whole.
    const QString name = decoded(fileName);
    return name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

} // namespace

void FramesView::createGuideLine(QBoxLayout& layout)
{
    m_guideLine = new QLabel(this);
    m_guideLine->setToolTip(QStringLiteral("A guide only, drawn into the pictures: the outfit's other items (the "
                                           "main window's outfit) and the colourway of the menu's \"Colourway\"; "
                                           "never saved, picked or part of an operation"));
    m_guideLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_guideLine->setWordWrap(true);
    m_guideLine->hide();
    layout.addWidget(m_guideLine);
    connect(&m_guideWatcher, &QFileSystemWatcher::fileChanged, this, &FramesView::guideFileChanged);
    connect(&m_guideWatcher, &QFileSystemWatcher::directoryChanged, this, &FramesView::guideDirectoryChanged);
}

QString FramesView::guideText() const
{
    // isHidden() tells only of the line's own hide(), so the text is still given while the window
    // around it isn't shown.
    return m_guideLine->isHidden() ? QString() : m_guideLine->text();
}

void FramesView::guideChanged()
{
    if (!m_sheet)
        return;
    FramesGuide guide = m_source.framesGuide(); // reads the pack file: once per change
    // An equal guide keeps the sheets, watches and layers already read, and no picture is composed
    // again.
    if (guide == m_guide)
        return;
    // Clearing comes first: takeGuide() appends to m_guideSheets, and sheets left from the old
    // guide would shift the indices it shares with m_guide.items.
    clearGuide();
    takeGuide(std::move(guide));
    for (int row = 0; row < int(m_names.size()); ++row)
        markRowPending(row);
    if (m_editedRow >= 0)
        composeEdited();
    schedule();
    updateProgress();
}

void FramesView::clearGuide()
{
    // QFileSystemWatcher warns when asked to remove an empty list, hence the checks.
    if (!m_guideWatcher.files().isEmpty())
        m_guideWatcher.removePaths(m_guideWatcher.files());
    if (!m_guideWatcher.directories().isEmpty())
        m_guideWatcher.removePaths(m_guideWatcher.directories());
    m_guideWatched.clear();
    m_guideUnwatched.clear();
    m_guideSheets.clear();
    m_guideLacking.clear();
    forgetEditedGuide();
    m_guide = FramesGuide();
    m_canvas->clearNotes(QStringLiteral("outfit"));
    // updateGuideLine() returns at once unless the line is marked stale, so the mark goes before
    // the call.
    m_guideLineStale = true;
    updateGuideLine();
}

// Expects the state clearGuide() leaves. Builds one entry of m_guideSheets per item of the guide,
// so that an index means the same item in both, and in GuideWatched::item too.
void FramesView::takeGuide(FramesGuide guide)
{
    m_guide = std::move(guide);
    QStringList paths;
    for (std::size_t i = 0; i < m_guide.items.size(); ++i) {
        const FramesGuide::Item& item = m_guide.items[i];
        if (item.own) {
            // The rows' own item is drawn from the editor or m_sheet; its empty entry only keeps
            // the indices in step.
            m_guideSheets.emplace_back();
            continue;
        }
        m_guideSheets.emplace_back(std::in_place, item.folder, m_source.puppiesFolder());
        const QString folder = decoded(item.folder);
        if (QFileInfo::exists(folder))
            paths << folder;
        // Row -1 stands for the item's list. With 3 rows an item gives 4 file paths, besides its
        // folder when that exists.
        for (int row = -1; row < int(m_names.size()); ++row) {
            const QString path = decoded(item.folder + (row < 0 ? std::string("liste.txt") : m_names[std::size_t(row)]));
            m_guideWatched[path] = GuideWatched{int(i), row};
            paths << path;
        }
    }
    if (!paths.isEmpty()) {
        // A file missing now is watched once its folder tells it appeared.
        for (const QString& failed : m_guideWatcher.addPaths(paths))
            if (m_guideWatched.count(failed))
                m_guideUnwatched.insert(failed);
    }
    m_guideLineStale = true;
    updateGuideLine();
}

// Drops the layers kept for the edited frame on both puppies; the next composeEditedGuided() of
// each column reads them again.
void FramesView::forgetEditedGuide()
{
    for (auto& layers : m_editedGuide)
        layers.reset();
}

// The result has one entry per item of the guide, at the same index. The rows' own item and those
// that could not be read keep an entry without a bitmap, which outfitLayers() relies on.
std::vector<FramesView::GuideLayer> FramesView::readGuideLayers(const std::string& name, core::Variant variant,
                                                                QStringList& lacking) const
{
    std::vector<GuideLayer> layers(m_guide.items.size());
    for (std::size_t i = 0; i < m_guide.items.size(); ++i) {
        const FramesGuide::Item& item = m_guide.items[i];
        if (item.own || !m_guideSheets[i])
            continue;
        try {
            // Caught per item: one that fails is named in `lacking`, and the loop goes on with the
            // rest.
            core::PlacedFrame frame = m_guideSheets[i]->frame(name, variant);
            if (!item.colours.empty())
                core::applyColourway(frame.item, item.colours);
            layers[i] = {std::move(frame.item), frame.itemX, frame.itemY};
        } catch (const std::exception&) {
            // Its bitmap, or its anchors, of this frame are missing: drawn without it.
            lacking << QString::fromStdString(item.name);
        }
    }
    return layers;
}

// Puts the rows' item among the others in the guide's order. The layers hold pointers into
// `others` and `own`, not copies, so both must outlive the use of the result.
std::vector<core::OutfitLayer> FramesView::outfitLayers(const std::vector<GuideLayer>& others, const core::Bitmap& own,
                                                        int x, int y) const
{
    std::vector<core::OutfitLayer> layers;
    if (m_guide.items.empty()) { // a colourway alone
        layers.push_back({&own, x, y, false});
        return layers;
    }
    layers.reserve(m_guide.items.size());
    for (std::size_t i = 0; i < m_guide.items.size(); ++i) {
        const FramesGuide::Item& item = m_guide.items[i];
        if (item.own)
            layers.push_back({&own, x, y, item.behind});
        else if (others[i].item)
            layers.push_back({&*others[i].item, others[i].x, others[i].y, item.behind});
        else
            layers.push_back({nullptr, 0, 0, item.behind});
    }
    return layers;
}

// A failure of the row's own frame shows as the picture's failure, while one of another item is
// only noted by readGuideLayers(). The row's frame is read from its files even for a preview,
// since the puppy and the anchors come from there.
void FramesView::composeGuided(int row, core::Variant variant, const core::Bitmap* item)
{
    const int column = columnOf(variant);
    const std::string& name = m_names[std::size_t(row)];
    try {
        core::PlacedFrame frame = m_sheet->frame(name, variant);
        if (item) {
            frame.item = *item;
            // The preview's bitmap may differ in size from the file's, so its corner is worked out
            // anew from the same anchor centre.
            frame.itemX = core::placementLeft(item->width(), frame.itemCenterX);
            frame.itemY = core::placementTop(item->height(), frame.itemCenterY);
        }
        // Applied after a preview's bitmap is put in, so that a preview is drawn in the colourway
        // too.
        if (!m_guide.colours.empty())
            core::applyColourway(frame.item, m_guide.colours);
        core::tintPuppy(frame.puppy, m_tint);
        QStringList lacking;
        const std::vector<GuideLayer> others = readGuideLayers(name, variant, lacking);
        core::composeOutfit(m_preview, m_back, frame.puppy, frame.puppyX, frame.puppyY,
                            outfitLayers(others, frame.item, frame.itemX, frame.itemY));
        m_canvas->setPicture(row, column, toCompactImage(m_preview));
        noteLacking(row, column, lacking);
    } catch (const std::exception& failure) {
        m_canvas->setFailure(row, column, QString::fromLocal8Bit(failure.what()));
        // No item was drawn at all, so an earlier note of lacking items no longer holds for this
        // picture.
        noteLacking(row, column, {});
    }
}

// Leaves the result in m_preview and doesn't give it to the canvas. Neither the tint nor the
// colourway is applied here: `puppy` and `item` are drawn as passed. m_editedRow must be a valid
// row.
void FramesView::composeEditedGuided(int column, const core::PlacedPuppy& puppy, const core::Bitmap& item,
                                     QPoint place)
{
    // The other items are read at the first picture after a switch or a change of their
    // files; a stroke or a move composes the layers alone.
    std::optional<std::vector<GuideLayer>>& others = m_editedGuide[column];
    if (!others) {
        QStringList lacking;
        others = readGuideLayers(m_names[std::size_t(m_editedRow)], variantOf(column), lacking);
        noteLacking(m_editedRow, column, lacking);
    }
    core::composeOutfit(m_preview, m_back, puppy.bitmap, puppy.x, puppy.y,
                        outfitLayers(*others, item, place.x(), place.y()));
}

void FramesView::noteLacking(int row, int column, const QStringList& lacking)
{
    // Row 3 on the male puppy (column 1) is picture 7; halving it gives row 3 back, as
    // updateGuideLine() does.
    const int picture = row * 2 + column;
    const auto found = m_guideLacking.find(picture);
    const bool had = found != m_guideLacking.end();
    if (lacking.isEmpty() && !had)
        return;
    // An unchanged list leaves the note alone and doesn't make the guide's line stale.
    if (had && found->second == lacking)
        return;
    if (lacking.isEmpty())
        m_guideLacking.erase(found);
    else
        m_guideLacking[picture] = lacking;
    // The row's note names what either of its pictures lacks.
    QStringList names;
    for (int other = row * 2; other < row * 2 + 2; ++other) {
        const auto entry = m_guideLacking.find(other);
        if (entry != m_guideLacking.end())
            for (const QString& item : entry->second)
                if (!names.contains(item))
                    names << item;
    }
    // The word after the labels names each item by its folder's own name, the tooltip in full.
    QStringList shortNames;
    // An item named "a/b" is shortened to "b"; a name without a slash stays whole.
    for (const QString& item : names)
        shortNames << item.section(QLatin1Char('/'), -1);
    m_canvas->setNote(row, QStringLiteral("outfit"), names.isEmpty() ? QString() : QStringLiteral("without ") + shortNames.join(", "),
                      QStringLiteral("Drawn without %1: the item lacks this frame").arg(names.join(", ")),
                      QColor(0xC0, 0x80, 0x20));
    // Only marked here: the line is rebuilt at the next updateGuideLine(), so many pictures
    // composed in between cost one rebuild.
    m_guideLineStale = true;
}

void FramesView::updateGuideLine()
{
    if (!m_guideLineStale || m_guideLine == nullptr)
        return;
    m_guideLineStale = false;
    if (!m_guide.shown()) {
        m_guideLine->clear();
        m_guideLine->hide();
        return;
    }
    QStringList parts;
    if (!m_guide.items.empty()) {
        QString text = QStringLiteral("Outfit \"%1\" shown").arg(QString::fromStdString(m_guide.outfit));
        // The frames drawn without each item, in row order.
        std::map<QString, QStringList> without;
        std::vector<int> pictures;
        for (const auto& entry : m_guideLacking)
            pictures.push_back(entry.first);
        // The hash map has no order. Sorting gives row order and puts a row's two pictures side by
        // side, which the check against the last frame below needs to name a frame once.
        std::sort(pictures.begin(), pictures.end());
        for (const int picture : pictures) {
            const QString frame = frameName(m_names[std::size_t(picture / 2)]);
            for (const QString& item : m_guideLacking.at(picture)) {
                QStringList& frames = without[item];
                if (frames.isEmpty() || frames.back() != frame)
                    frames << frame;
            }
        }
        for (const auto& [item, frames] : without) {
            QStringList named = frames.mid(0, kLineFrames);
            // With 8 frames the first six are named, followed by "and 2 more".
            if (frames.size() > kLineFrames)
                named << QStringLiteral("and %1 more").arg(frames.size() - kLineFrames);
            // The last three values go in through one arg() call, so that a "%1" inside an item's
            // or frame's name isn't taken for a placeholder.
            text += QStringLiteral("; %1 frame%2 drawn without %3: %4")
                        .arg(frames.size())
                        .arg(frames.size() == 1 ? "" : "s", item, named.join(", "));
        }
        parts << text;
    }
    if (!m_guide.colourway.empty())
        parts << QStringLiteral("Colourway \"%1\" shown").arg(QString::fromStdString(m_guide.colourway));
    m_guideLine->setText(parts.join(QStringLiteral(". ")) + QStringLiteral(" (a guide only: nothing is saved)"));
    m_guideLine->show();
}

// Also called by guideDirectoryChanged() for files that appeared. A changed list concerns every
// row, as it may move the item in any frame; a changed bitmap concerns its own row alone.
void FramesView::guideFileChanged(const QString& path)
{
    const auto found = m_guideWatched.find(path);
    if (found == m_guideWatched.end() || !m_sheet)
        return;
    const GuideWatched watched = found->second;
    // A file replaced through a rename leaves the watch on the old one: watch the path anew.
    m_guideWatcher.removePath(path);
    if (QFileInfo::exists(path) && m_guideWatcher.addPath(path))
        m_guideUnwatched.remove(path);
    else
        m_guideUnwatched.insert(path);
    if (watched.row < 0) {
        if (std::optional<core::FrameSheet>& sheet = m_guideSheets[std::size_t(watched.item)])
            sheet->reloadItemList();
        for (int row = 0; row < int(m_names.size()); ++row)
            markRowPending(row);
    } else if (watched.row != m_editedRow) {
        markRowPending(watched.row);
    }
    if (m_editedRow >= 0 && (watched.row < 0 || watched.row == m_editedRow)) {
        // Forgotten before composing, or composeEditedGuided() would draw the old layers again.
        forgetEditedGuide();
        composeEdited();
    }
    schedule();
    updateProgress();
}

void FramesView::guideDirectoryChanged(const QString& path)
{
    // With the slash added, folder "/a" doesn't match a file in "/ab".
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    // A copy, because guideFileChanged() changes m_guideUnwatched during the loop.
    const QStringList unwatched(m_guideUnwatched.begin(), m_guideUnwatched.end());
    for (const QString& file : unwatched) {
        // Only files directly in the folder count: for "/a/", "/a/x.bmp" passes and "/a/b/x.bmp"
        // doesn't.
        if (file.startsWith(folder) && file.indexOf(QLatin1Char('/'), folder.size()) < 0 && QFileInfo::exists(file))
            guideFileChanged(file); // appeared: watched and followed
    }
}

// Called from sourceChanged(), which afterwards marks the variant's pictures and composes the
// edited one; the sheets must be reloaded and the kept layers dropped by then. The other variant's
// layers stay.
void FramesView::guidePuppyListChanged(core::Variant variant)
{
    for (std::optional<core::FrameSheet>& sheet : m_guideSheets)
        if (sheet)
            sheet->reloadPuppyList(variant);
    m_editedGuide[columnOf(variant)].reset();
}

} // namespace zarvel::ui
