// FramesView: following the files on disk. Every picture not of the edited frame follows
// its item bitmap, its puppy bitmap and the anchor lists it is composed from; every
// picture's findings follow its files.
#include "ui/FramesView.h"

#include "core/files/PTools.h"
#include "ui/FramesCanvas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace zarvel::ui {

namespace {

// "MESSAGE (FILE:LINE)", the file by its name alone.
QString findingText(const core::Finding& finding)
{
    std::string place = core::namePart(finding.path);
    if (finding.line > 0)
        place += ":" + std::to_string(finding.line);
    return QString::fromLocal8Bit(finding.message.c_str()) + QStringLiteral(" (")
           + QFile::decodeName(QByteArray::fromStdString(place)) + QLatin1Char(')');
}

} // namespace

QString FramesView::pathOf(const Watched& file) const
{
    const std::string& folder =
        file.folder == Folder::Item ? m_sheet->itemFolder() : m_sheet->puppyFolder(file.variant);
    const std::string name = file.row < 0 ? std::string("liste.txt") : m_names[std::size_t(file.row)];
    return QFile::decodeName(QByteArray::fromStdString(folder + name));
}

void FramesView::watchFiles()
{
    // The folders and the lists now; each bitmap just before its first picture is read.
    QStringList paths;
    for (const Watched list : {Watched{Folder::Item, core::Variant::Female, -1},
                               Watched{Folder::Puppy, core::Variant::Female, -1},
                               Watched{Folder::Puppy, core::Variant::Male, -1}}) {
        const QString path = pathOf(list);
        m_watched[path] = list;
        paths << path;
        const QString folder = QFileInfo(path).path();
        if (QFileInfo::exists(folder))
            paths << folder;
    }
    // The folder holding the item folder tells when the item folder is renamed.
    const QString holder = QFileInfo(QDir::cleanPath(itemFolderPath())).path();
    if (!m_names.empty() && !paths.contains(holder) && QFileInfo::exists(holder))
        paths << holder;
    keepUnwatched(m_watcher.addPaths(paths)); // a missing file stays unwatched until its folder changes
}

void FramesView::keepUnwatched(const QStringList& failed)
{
    for (const QString& path : failed) {
        if (m_watched.count(path))
            m_unwatched.insert(path);
    }
}

QString FramesView::itemFolderPath() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_sheet->itemFolder()));
}

void FramesView::watchBitmaps(int row, core::Variant variant)
{
    QStringList paths;
    for (const Watched bitmap : {Watched{Folder::Item, variant, row}, Watched{Folder::Puppy, variant, row}}) {
        const QString path = pathOf(bitmap);
        if (m_watched.emplace(path, bitmap).second)
            paths << path;
    }
    if (!paths.isEmpty())
        keepUnwatched(m_watcher.addPaths(paths));
}

void FramesView::fileChanged(const QString& path)
{
    if (m_watched.count(path) == 0)
        return;
    // Followed between events (followChangedFiles): an operation tells of a thousand files
    // at once, and the watcher's own work on each path grows with the paths it holds.
    m_changedFiles.insert(path);
    schedule();
}

void FramesView::followChangedFiles(const QElapsedTimer& slice)
{
    if (m_changedFiles.isEmpty())
        return;
    while (!m_changedFiles.isEmpty() && slice.elapsed() < kSliceMilliseconds) {
        const QString path = *m_changedFiles.begin();
        m_changedFiles.erase(m_changedFiles.begin());
        // A file replaced through a rename leaves the watch on the old one: watch the path anew.
        m_watcher.removePath(path);
        if (QFileInfo::exists(path) && m_watcher.addPath(path))
            m_unwatched.remove(path);
        else
            m_unwatched.insert(path);
        sourceChanged(m_watched.at(path));
    }
    updateProgress();
}

void FramesView::directoryChanged(const QString& path)
{
    if (!m_sheet || m_names.empty())
        return;
    // The item folder renamed away or deleted (told by the folder itself, or by the one
    // holding it): every picture from its files is composed again, which fails naming what
    // is missing, and the progress line says so. Back under its name, it is read anew.
    const bool itemFolderThere = QFileInfo::exists(itemFolderPath());
    if (itemFolderThere == m_itemFolderGone) {
        if (itemFolderThere) {
            m_rebuildTimer.start();
        } else {
            m_itemFolderGone = true;
            sourceChanged(Watched{Folder::Item, core::Variant::Female, -1});
            updateProgress();
        }
        return;
    }
    if (!QFileInfo::exists(path))
        return;
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    // Files that appeared in the folder (created, or renamed into place). Only the files
    // not watched are looked at: an operation's writes tell every folder they touch many
    // times, and most of the files it shows are watched.
    const QStringList unwatched(m_unwatched.begin(), m_unwatched.end());
    for (const QString& file : unwatched) {
        if (file.startsWith(folder) && file.indexOf(QLatin1Char('/'), folder.size()) < 0 && QFileInfo::exists(file)
            && m_watcher.addPath(file)) {
            m_unwatched.remove(file);
            sourceChanged(m_watched.at(file));
        }
    }
    updateProgress();
}

void FramesView::sourceChanged(const Watched& watched)
{
    if (!m_sheet)
        return;
    const int rows = int(m_names.size());
    const int first = watched.row < 0 ? 0 : watched.row;
    const int end = watched.row < 0 ? rows : watched.row + 1;
    if (watched.row < 0) // the check reads its lists anew too
        m_checkLists.emplace(m_sheet->itemFolder(), m_source.puppiesFolder());
    if (watched.folder == Folder::Item) {
        if (watched.row < 0) {
            m_sheet->reloadItemList();
            followFitNotes(true); // a frame moved loses its fit's note
        }
        for (int row = first; row < end; ++row)
            markRowPending(row);
    } else {
        if (watched.row < 0) {
            m_sheet->reloadPuppyList(watched.variant);
            guidePuppyListChanged(watched.variant);
        }
        for (int row = first; row < end; ++row)
            markPending(row, watched.variant);
        if (m_editedRow >= 0 && (watched.row < 0 || watched.row == m_editedRow)) {
            m_editedPuppies[columnOf(watched.variant)].reset();
            composeEdited();
        }
    }
    schedule();
}

void FramesView::checkPicture(int row, core::Variant variant)
{
    std::vector<core::Finding> findings = m_checkLists->listFindings();
    // Those of the lists this picture is composed from.
    const std::string lists[] = {m_checkLists->item().path(), m_checkLists->puppy(variant).path()};
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&lists](const core::Finding& f) { return f.path != lists[0] && f.path != lists[1]; }),
                   findings.end());
    try {
        const std::string& name = m_names[std::size_t(row)];
        for (const std::vector<core::Finding>& more :
             {core::checkFrame(*m_checkLists, name, variant), core::duplicateKeys(m_checkLists->item(), name),
              core::duplicateKeys(m_checkLists->puppy(variant), name)})
            findings.insert(findings.end(), more.begin(), more.end());
    } catch (const std::bad_alloc&) {
        findings.push_back({m_names[std::size_t(row)], 0, core::Severity::Error, "Out of memory"});
    }
    QStringList errors;
    QStringList warnings;
    for (const core::Finding& finding : findings)
        (finding.severity == core::Severity::Error ? errors : warnings) << findingText(finding);
    m_canvas->setFindings(row, columnOf(variant), errors, warnings);
}

} // namespace zarvel::ui
