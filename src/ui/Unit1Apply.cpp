// TForm1: the edited frame's changes into the frames selected in the Frames view. Planned by
// the core (FrameApply.h) on a worker thread, shown on the frames' pictures first, written
// on the next key as one step of undo that keeps the bytes of every file it wrote. The
// edited frame itself is not written: its unsaved changes and their undo steps stay.
#include "ui/Unit1.h"

#include "core/Bmp.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/FileStamp.h"
#include "core/FrameApply.h"
#include "core/ItemSave.h"
#include "core/PTools.h"
#include "ui/Dialogs.h"
#include "ui/FramesJob.h"
#include "ui/FramesView.h"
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

QString fromBytes(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString joinedLines(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << fromBytes(line);
    return texts.join(QLatin1Char('\n'));
}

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
    if (FramesWork->isRunning())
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
    startFramesWork(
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
        throw core::Failure("The edited frame changed since the preview; nothing was written: apply again "
                            "(Ctrl+Shift+E)");
    commitApply(std::move(pending), false);
}

void TForm1::commitApply(std::shared_ptr<PendingApply> pending, bool overwrite)
{
    auto changed = std::make_shared<std::vector<std::string>>();
    startFramesWork(
        QStringLiteral("Writing the changes"),
        [pending, changed, overwrite](const core::StepProgress& progress) {
            if (!overwrite) {
                *changed = core::filesChangedOnDisk(pending->plan);
                if (!changed->empty())
                    return;
            }
            if (!core::commitPlan(pending->plan, progress))
                throw core::Cancelled();
        },
        QStringLiteral("Cancelled: nothing was written"),
        [this, pending, changed] {
            if (!changed->empty()) {
                QStringList paths;
                for (const std::string& path : *changed)
                    paths << QString::fromLocal8Bit(core::absolutePath(path).c_str());
                if (m_dialogs.askOverwriteChangedFiles(Frames, paths) == Dialogs::Answer::Yes)
                    commitApply(pending, true);
                else
                    Frames->showStatus(QStringLiteral("Nothing was written"));
                return;
            }
            const core::FramePlan& plan = pending->plan;
            ImageList1.beginGesture();
            ImageList1.recordFiles(plan);
            sbundo->setEnabled(true);
            Frames->filesWritten(pathsOf(plan));
            Frames->showStatus(QStringLiteral("Applied %1 changed pixels to %2 frames (Ctrl+Z undoes)")
                                   .arg(pending->changedPixels)
                                   .arg(plan.files.size()),
                               joinedLines(plan.report));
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
