// FramesView: a fit's notes on its frames' pictures (poor fits, puppies that disagree), kept
// until the frame moves.
#include "ui/FramesView.h"

#include "core/anchors/AnchorList.h"
#include "core/files/Failure.h"
#include "ui/FramesCanvas.h"

#include <QColor>
#include <QFile>

#include <optional>

namespace zarvel::ui {

namespace {

const QString kFitNote = QStringLiteral("fit");
const QColor kFitNoteColour(0xE8, 0x80, 0x00);

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

void FramesView::showFitNotes(const std::vector<std::string>& fitted, const std::vector<std::string>& frames,
                              const std::vector<std::string>& lines)
{
    std::unordered_map<std::string, int> rows;
    for (int row = 0; row < int(m_names.size()); ++row)
        rows.emplace(m_names[std::size_t(row)], row);
    for (const std::string& name : fitted) {
        const auto found = rows.find(name);
        if (found != rows.end())
            removeFitNote(found->second);
    }
    std::optional<core::AnchorList> list;
    try {
        list = core::AnchorList::read(m_source.itemFolder());
    } catch (const core::Failure&) {
        return; // no values to follow: no notes
    }
    for (std::size_t i = 0; i < frames.size() && i < lines.size(); ++i) {
        const auto found = rows.find(frames[i]);
        if (found == rows.end())
            continue;
        const int row = found->second;
        const std::string& line = lines[i];
        FitNote note;
        try {
            note.centers = {list->center(frames[i], core::Axis::X), list->center(frames[i], core::Axis::Y)};
        } catch (const core::Failure&) {
            continue;
        }
        if (row == m_editedRow)
            note.editedPlace = m_source.editedItemPlace();
        m_fitNotes[row] = note;
        m_canvas->setNote(row, kFitNote,
                          endsWith(line, ", poor fit") ? QStringLiteral("poor fit") : QStringLiteral("puppies disagree"),
                          QStringLiteral("Fit: ") + QFile::decodeName(QByteArray::fromStdString(line))
                              + QStringLiteral(" (until the frame is moved or fitted again)"),
                          kFitNoteColour);
    }
}

void FramesView::removeFitNote(int row)
{
    m_fitNotes.erase(row);
    m_canvas->setNote(row, kFitNote, {}, {}, {});
}

void FramesView::followFitNotes(bool listChanged)
{
    if (m_fitNotes.empty())
        return;
    // The edited frame's item moved in memory.
    if (m_editedRow >= 0) {
        const auto edited = m_fitNotes.find(m_editedRow);
        if (edited != m_fitNotes.end()) {
            if (!edited->second.editedPlace)
                edited->second.editedPlace = m_source.editedItemPlace();
            else if (*edited->second.editedPlace != m_source.editedItemPlace())
                removeFitNote(m_editedRow);
        }
    }
    if (!listChanged || m_fitNotes.empty())
        return;
    // The others by the list's values.
    std::optional<core::AnchorList> list;
    try {
        list = core::AnchorList::read(m_source.itemFolder());
    } catch (const core::Failure&) {
        list.reset();
    }
    std::vector<int> moved;
    for (const auto& [row, note] : m_fitNotes) {
        const std::string& name = m_names[std::size_t(row)];
        try {
            if (!list || core::AnchorCenters{list->center(name, core::Axis::X), list->center(name, core::Axis::Y)}
                             != note.centers)
                moved.push_back(row);
        } catch (const core::Failure&) {
            moved.push_back(row);
        }
    }
    for (const int row : moved)
        removeFitNote(row);
}

} // namespace zarvel::ui
