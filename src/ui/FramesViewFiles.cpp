// FramesView: following the files on disk. Every picture not of the edited frame follows
// its item bitmap, its puppy bitmap and the anchor lists it is composed from.
#include "ui/FramesView.h"

#include "ui/FramesCanvas.h"
#include "ui/Unit1.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zarvel::ui {

QString FramesView::pathOf(int variant, int row) const
{
    const std::string& folder = variant < 0 ? m_sheet->itemFolder() : m_sheet->puppyFolder(variantOf(variant));
    const std::string name = row < 0 ? std::string("liste.txt") : m_names[std::size_t(row)];
    return QFile::decodeName(QByteArray::fromStdString(folder + name));
}

void FramesView::watchFiles()
{
    // The folders and the lists now; each bitmap just before its first picture is read.
    QStringList paths;
    for (int variant = -1; variant < core::kVariants; ++variant) {
        const QString list = pathOf(variant, -1);
        m_watched[list] = Watched{variant, -1};
        paths << list;
        const QString folder = QFileInfo(list).path();
        if (QFileInfo::exists(folder))
            paths << folder;
    }
    m_watcher.addPaths(paths); // a missing file stays unwatched until its folder changes
}

void FramesView::watchBitmaps(int row, int variant)
{
    QStringList paths;
    for (const int source : {-1, variant}) {
        const QString path = pathOf(source, row);
        if (m_watched.emplace(path, Watched{source, row}).second)
            paths << path;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void FramesView::fileChanged(const QString& path)
{
    const auto found = m_watched.find(path);
    if (found == m_watched.end())
        return;
    // A file replaced through a rename leaves the watch on the old one: watch the path anew.
    m_watcher.removePath(path);
    if (QFileInfo::exists(path))
        m_watcher.addPath(path);
    sourceChanged(found->second);
}

void FramesView::directoryChanged(const QString& path)
{
    // Files that appeared in the folder (created, or renamed into place).
    const QStringList watchedList = m_watcher.files();
    const QSet<QString> watched(watchedList.begin(), watchedList.end());
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const auto& [file, what] : m_watched) {
        if (file.startsWith(folder) && file.indexOf(QLatin1Char('/'), folder.size()) < 0 && !watched.contains(file)
            && QFileInfo::exists(file)) {
            m_watcher.addPath(file);
            sourceChanged(what);
        }
    }
}

void FramesView::sourceChanged(const Watched& watched)
{
    if (!m_sheet)
        return;
    const int rows = int(m_names.size());
    if (watched.row < 0) // the check reads its lists anew too
        m_checkLists.emplace(m_sheet->itemFolder(), m_form.programFolder());
    if (watched.variant < 0) {
        if (watched.row < 0)
            m_sheet->reloadItemList();
        for (int row = watched.row < 0 ? 0 : watched.row; row < (watched.row < 0 ? rows : watched.row + 1); ++row) {
            markPending(row, 0);
            markPending(row, 1);
        }
    } else {
        if (watched.row < 0)
            m_sheet->reloadPuppyList(variantOf(watched.variant));
        for (int row = watched.row < 0 ? 0 : watched.row; row < (watched.row < 0 ? rows : watched.row + 1); ++row)
            markPending(row, watched.variant);
        if (m_editedRow >= 0 && (watched.row < 0 || watched.row == m_editedRow)) {
            m_editedPuppies[watched.variant].reset();
            composeEdited();
        }
    }
    schedule();
    updateProgress();
}

} // namespace zarvel::ui
