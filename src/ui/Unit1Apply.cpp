// TForm1: the edited frame's changes into the frames selected in the Frames view. Planned by
// the core (FrameApply.h) on a worker thread, shown on the frames' pictures first, written
// on the next key as one step of undo that keeps the bytes of every file it wrote. The
// edited frame itself is not written: its unsaved changes and their undo steps stay.
#include "ui/Unit1.h"

#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/files/FileStamp.h"
#include "core/operations/FrameApply.h"
#include "core/files/ItemSave.h"
#include "core/files/PTools.h"
#include "ui/Dialogs.h"
#include "ui/BackgroundJob.h"
#include "ui/FramesOperations.h"
#include "ui/FramesView.h"
#include "ui/Shortcuts.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace zarvel::ui {

namespace {

constexpr auto fromBytes = &FramesOperations::fromBytes;
constexpr auto joinedLines = &FramesOperations::joinedLines;

// Whether two bitmaps hold the same stored pixels in the same format.
bool samePixels(const core::Bitmap& a, const core::Bitmap& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() && a.stride() == b.stride()
           && std::memcmp(a.bits(), b.bits(), a.stride() * std::size_t(std::max(a.height(), 0))) == 0;
}

} // namespace

// A plan waiting for its key, with what it was planned from: the edited item and its place.
struct TForm1::PendingApply {
    core::FramePlan plan;
    core::Bitmap edited;
    core::AnchorCenters centers;
    int row = -1;
    bool againstPuppy = false;
    std::size_t changedPixels = 0;
    std::vector<std::pair<int, core::Bitmap>> previews; // rows and their planned items
};

void TForm1::applyChangesToSelectedFrames(bool againstPuppy)
{
    if (m_operations->isRunning())
        return;
    dropApplyPreview();
    const int edited = editedRow();
    if (edited < 0)
        throw core::Failure("No frame is edited: click the frame whose changes are applied");
    const core::FrameSelection frames = selectedFrames();
    // The changes are those against the file as read or saved here: another program's
    // write since would count as changes of its own.
    if (core::changedOnDisk(m_itemFileStamp, ItemFile))
        throw core::Failure(core::namePart(ItemFile) + " changed on disk since it was read or saved here: its "
                            "changes cannot be told from that file; save it (or switch to it again) first");
    settleSelection(); // floating pixels are part of the changes
    auto pending = std::make_shared<PendingApply>();
    pending->edited = ImageItem->picture();
    pending->centers = m_itemCenters;
    pending->row = edited;
    pending->againstPuppy = againstPuppy;
    core::ApplyRequest request;
    request.source = rowFileName(edited);
    request.edited = pending->edited;
    request.sourceCenters = m_itemCenters;
    request.againstPuppy = againstPuppy;
    request.reference = CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male;
    const QString what = QStringLiteral("Applying the changes of %1").arg(fromBytes(request.source));
    auto rows = std::make_shared<std::unordered_map<std::string, int>>();
    for (int row = 0; row < rowCount(); ++row)
        rows->emplace(ItemFolder + rowFileName(row), row);
    m_operations->startWork(
        what,
        [pending, frames, rows, request = std::move(request)](const core::StepProgress& progress) {
            const std::string path = frames.itemFolder + request.source;
            core::Bitmap saved = core::readBmpFile(path);
            core::blackToWhite(saved); // as the editor read it
            pending->changedPixels = core::changedPixels(saved, request.edited).size();
            pending->plan = core::planApply(frames, request, progress);
            // The pictures of the preview, decoded here rather than between events.
            for (const core::PlannedFile& file : pending->plan.files) {
                const auto found = rows->find(file.path);
                if (found != rows->end() && file.newBytes)
                    pending->previews.emplace_back(
                        found->second, core::decodeBmp(reinterpret_cast<const std::uint8_t*>(file.newBytes->data()),
                                                       file.newBytes->size()));
            }
        },
        what + QStringLiteral(": cancelled, nothing was written"),
        [this, pending, what] {
            const core::FramePlan& plan = pending->plan;
            if (!plan.canCommit()) {
                Frames->showStatus(what + QStringLiteral(": nothing was written"));
                throw core::Failure("Nothing was written:\n" + joinedLines(plan.problems).toLocal8Bit().toStdString());
            }
            if (plan.files.empty()) {
                Frames->showStatus(what + QStringLiteral(": nothing to change")
                                       + (plan.report.empty() ? QString() : QStringLiteral(" (") + joinedLines(plan.report) + QLatin1Char(')')),
                                   joinedLines(plan.report));
                return;
            }
            if (editedRow() != pending->row)
                return; // another frame is edited by now: its changes were not planned
            m_pendingApply = pending;
            QString status = QStringLiteral("Preview: %1 changed pixels into %2 frames%3. Any key applies, Escape drops")
                                 .arg(pending->changedPixels)
                                 .arg(plan.files.size())
                                 .arg(pending->againstPuppy ? QStringLiteral(" against each puppy") : QString());
            if (!plan.review.empty())
                status += QStringLiteral(" (point here: %1 notes)").arg(plan.review.size());
            Frames->showPreview(std::move(pending->previews), status, joinedLines(plan.report));
        });
}

void TForm1::dropApplyPreview()
{
    if (!m_pendingApply)
        return;
    m_pendingApply.reset();
    Frames->endPreview();
    Frames->showStatus(QStringLiteral("Preview dropped: nothing was written"));
}

void TForm1::confirmApplyPreview()
{
    if (!m_pendingApply)
        return;
    std::shared_ptr<PendingApply> pending = std::move(m_pendingApply);
    Frames->endPreview();
    // What was planned must still be what is edited.
    if (editedRow() != pending->row || m_itemCenters != pending->centers || !samePixels(ImageItem->picture(), pending->edited))
        throw core::Failure("The edited frame changed since the preview; nothing was written: apply again ("
                            + keysText(Command::ApplyChanges).toStdString() + ")");
    commitApply(std::move(pending));
}

void TForm1::commitApply(std::shared_ptr<PendingApply> pending)
{
    // The plan lives as long as the pending preview it belongs to.
    std::shared_ptr<const core::FramePlan> plan(pending, &pending->plan);
    m_operations->writeApplied(plan, false, [this, pending] {
        Frames->showStatus(QStringLiteral("Applied %1 changed pixels to %2 frames")
                                   .arg(pending->changedPixels)
                                   .arg(pending->plan.files.size())
                               + keysNote(Command::Undo, QStringLiteral("undoes")),
                           joinedLines(pending->plan.report));
    });
}

bool TForm1::editedFrameAsInFiles() const
{
    if (!itemLoaded() || m_itemCenters != m_savedCenters)
        return false;
    const std::vector<std::uint8_t> encoded = core::encodeBmp(ImageItem->picture());
    return core::fileHolds(ItemFile, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
}

bool TForm1::writesEditedFrame(const core::FramePlan& plan) const
{
    const int row = editedRow();
    if (row < 0)
        return false;
    const std::string bitmap = ItemFolder + rowFileName(row);
    const std::string list = ItemFolder + "liste.txt";
    for (const core::PlannedFile& file : plan.files) {
        if (file.path == bitmap || file.path == list)
            return true;
    }
    return false;
}

} // namespace zarvel::ui
