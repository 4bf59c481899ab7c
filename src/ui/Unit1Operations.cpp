// TForm1: operations on the frames selected in the Frames view (move, copy the item, fit to
// the puppy, replace a colour), planned and written by the core's frame operations on a
// worker thread, each one step of the undo history that keeps the bytes of every file it
// wrote.
#include "ui/Unit1.h"

#include "core/Failure.h"
#include "core/PTools.h"
#include "ui/Dialogs.h"
#include "ui/FramesJob.h"
#include "ui/FramesView.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PalettePopup.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QFile>

#include <algorithm>
#include <memory>
#include <unordered_set>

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

} // namespace

core::FrameSelection TForm1::selectedFrames() const
{
    core::FrameSelection frames;
    frames.itemFolder = ItemFolder;
    frames.puppiesFolder = m_puppiesFolder;
    for (const int row : Frames->selectedRows()) {
        if (row < rowCount())
            frames.rows.push_back(rowFileName(row));
    }
    if (frames.rows.empty())
        throw core::Failure("No frames are selected: select them in the Frames view (Ctrl+click, Shift+click, Ctrl+A)");
    return frames;
}

std::vector<std::string> TForm1::pathsOf(const core::FramePlan& plan)
{
    std::vector<std::string> paths;
    for (const core::PlannedFile& file : plan.files)
        paths.push_back(file.path);
    return paths;
}

bool TForm1::guardFilesWrite(bool& itemGivenUp)
{
    // Changes all undone leave nothing to lose: no question, and their steps stay for redo.
    if (Changed && editedFrameAsInFiles())
        Changed = false;
    const bool hadChanges = Changed;
    if (keepChanges())
        return false;
    // Still marked after the guard: the user gave the changes up (Autosave clears the mark).
    itemGivenUp = hadChanges && Changed;
    return true;
}

void TForm1::moveSelectedFrames(int right, int up, bool startsGesture)
{
    const core::FrameSelection frames = selectedFrames();
    runFramesOperation(
        QStringLiteral("Moving %1 frames").arg(frames.rows.size()),
        [frames, right, up](const core::StepProgress& progress, bool) {
            return core::CopyPlan{core::planMove(frames, right, -up, progress), {}};
        },
        startsGesture, false, [this, frames](const core::FramePlan&) {
            Frames->showStatus(QStringLiteral("Moved %1 frames (Ctrl+Z undoes)").arg(frames.rows.size()));
        });
}

void TForm1::copyItemToSelectedFrames()
{
    const int edited = editedRow();
    if (edited < 0)
        throw core::Failure("No frame is edited: click the frame whose item is copied");
    core::FrameSelection frames = selectedFrames();
    core::CopyRequest request;
    request.source = rowFileName(edited);
    request.reference = CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male;
    runFramesOperation(
        QStringLiteral("Copying the item of %1").arg(fromBytes(request.source)),
        [frames, request](const core::StepProgress& progress, bool convert) mutable {
            request.convert = convert;
            return core::planCopy(frames, request, progress);
        },
        true, false, [this, request](const core::FramePlan& plan) {
            Frames->showStatus(QStringLiteral("Copied the item of %1: %2 files written (Ctrl+Z undoes)")
                                   .arg(fromBytes(request.source))
                                   .arg(plan.files.size()));
        });
}

void TForm1::fitSelectedFramesToPuppy()
{
    const int edited = editedRow();
    if (edited < 0)
        throw core::Failure("No frame is edited: click the frame whose item is placed");
    const core::FrameSelection frames = selectedFrames();
    core::FitRequest request;
    request.source = rowFileName(edited);
    request.reference = CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male;
    runFramesOperation(
        QStringLiteral("Fitting to the puppy"),
        [frames, request](const core::StepProgress& progress, bool) {
            return core::CopyPlan{core::planFit(frames, request, progress), {}};
        },
        true, false, [this, request, frames](const core::FramePlan& plan) {
            const std::vector<std::string>& poor = plan.review;
            QString text = QStringLiteral("Fitted %1 frames to %2").arg(plan.report.size()).arg(fromBytes(request.source));
            text += poor.empty() ? QStringLiteral("; all fit well") : QStringLiteral("; %1 to review").arg(poor.size());
            Frames->showStatus(text + QStringLiteral(" (Ctrl+Z undoes; point here for every shift)"),
                               joinedLines(plan.report));
            // Marked on their pictures until they move or are fitted again.
            Frames->showFitNotes(frames.rows, plan.reviewFrames, plan.review);
            if (!poor.empty())
                m_dialogs.showReport(Frames, QStringLiteral("Fits to review"),
                                     QStringLiteral("These frames' puppies match the edited frame's poorly or "
                                                    "moved otherwise on the other puppy; review their items:\n")
                                         + joinedLines(poor));
        });
}

void TForm1::replaceColourInSelectedFrames(core::TColor from)
{
    const core::FrameSelection frames = selectedFrames();
    const core::TColor to = Panel1->color();
    runFramesOperation(
        QStringLiteral("Replacing %1 by %2").arg(QString::fromStdString(core::hexColorText(from)),
                                                  QString::fromStdString(core::hexColorText(to))),
        [frames, from, to](const core::StepProgress& progress, bool) {
            return core::CopyPlan{core::planRecolour(frames, from, to, progress), {}};
        },
        true, false, [this, from, to](const core::FramePlan& plan) {
            Frames->showStatus(QStringLiteral("Replaced %1 by %2 in %3 frames (Ctrl+Z undoes)")
                                   .arg(QString::fromStdString(core::hexColorText(from)),
                                        QString::fromStdString(core::hexColorText(to)))
                                   .arg(plan.files.size()));
        });
}

void TForm1::chooseColourToReplace(QPoint globalPos)
{
    selectedFrames(); // fails at once when none are selected
    const std::vector<core::TColor> colours = editedItemColours();
    if (colours.empty())
        throw core::Failure("The edited item has no colour other than white");
    FramesColours->setEntries(colours, -1);
    FramesColours->popup(globalPos);
}

std::vector<core::TColor> TForm1::editedItemColours() const
{
    std::vector<core::TColor> colours;
    if (!itemLoaded())
        return colours;
    const core::Bitmap& item = ImageItem->picture();
    std::unordered_set<core::TColor> seen{core::clWhite};
    std::vector<core::TColor> row(std::size_t(std::max(item.width(), 0)));
    for (int y = 0; y < item.height(); ++y) {
        item.readRow(y, row.data());
        for (const core::TColor colour : row) {
            if (seen.insert(colour).second)
                colours.push_back(colour);
        }
    }
    return colours;
}

void TForm1::startFramesWork(const QString& what, std::function<void(const core::StepProgress&)> work,
                             const QString& cancelled, std::function<void()> finished)
{
    const auto ended = [this, cancelled, finished](FramesJob::Outcome outcome, const QString& failure) {
        handle([&] {
            if (outcome == FramesJob::Outcome::Failed)
                throw core::Failure(failure.toLocal8Bit().toStdString());
            if (outcome == FramesJob::Outcome::Cancelled) {
                Frames->showStatus(cancelled);
                return;
            }
            finished();
        });
    };
    FramesWork->start(what, std::move(work), ended);
}

void TForm1::runFramesOperation(const QString& what, FramesPlanner planner, bool startsGesture, bool convert,
                                std::function<void(const core::FramePlan&)> report)
{
    if (FramesWork->isRunning())
        return;
    bool itemGivenUp = false;
    // A conversion asked for goes on from the guard already passed.
    if (!convert && !guardFilesWrite(itemGivenUp))
        return;
    auto result = std::make_shared<core::CopyPlan>();
    startFramesWork(
        what,
        [result, planner, convert, planned = FramesPlanned](const core::StepProgress& progress) {
            *result = planner(progress, convert);
            if (planned)
                planned();
            if (result->plan.canCommit() && !result->plan.files.empty() && !core::commitPlan(result->plan, progress))
                throw core::Cancelled();
        },
        what + QStringLiteral(": cancelled, nothing was written"),
        [=] {
            const core::FramePlan& plan = result->plan;
            if (!plan.canCommit()) {
                if (!result->needConversion.empty() && !convert) {
                    QStringList frames;
                    for (const std::string& name : result->needConversion)
                        frames << fromBytes(name);
                    const int edited = editedRow();
                    const QString source = edited >= 0 ? fromBytes(rowFileName(edited)) : QString();
                    if (m_dialogs.askConvertFrames(Frames, source, frames) == Dialogs::Answer::Yes) {
                        if (itemGivenUp)
                            ImageList1.resetItem(ImageList1.width(), ImageList1.height());
                        runFramesOperation(what, planner, startsGesture, true, report);
                        return;
                    }
                }
                Frames->showStatus(what + QStringLiteral(": nothing was written"));
                throw core::Failure("Nothing was written:\n" + joinedLines(plan.problems).toLocal8Bit().toStdString());
            }
            if (plan.files.empty()) {
                Frames->showStatus(what + QStringLiteral(": nothing to change"));
                if (report && !plan.report.empty()) // a fit that moves nothing still tells how well
                    report(plan);
                return;
            }
            framesOperationDone(plan, startsGesture, itemGivenUp);
            if (report)
                report(plan);
        });
}

void TForm1::framesOperationDone(const core::FramePlan& plan, bool startsGesture, bool itemGivenUp)
{
    // The item's own steps undo changes given up at the guard: they go.
    if (itemGivenUp)
        ImageList1.resetItem(ImageList1.width(), ImageList1.height());
    if (startsGesture)
        ImageList1.beginGesture();
    ImageList1.recordFiles(plan);
    sbundo->setEnabled(true);
    Frames->filesWritten(pathsOf(plan));
    rereadEditedFrame();
}

void TForm1::rereadEditedFrame()
{
    const int row = editedRow();
    if (row < 0)
        return;
    // Read as a switch reads it, keeping the undo history: its steps before the operation
    // still apply once the operation is undone.
    core::UndoHistory kept = std::move(ImageList1);
    try {
        switchTo(row);
    } catch (...) {
        ImageList1 = std::move(kept);
        throw;
    }
    const core::Bitmap& item = ImageItem->picture();
    if (kept.width() != item.width() || kept.height() != item.height())
        kept.resetItem(item.width(), item.height());
    ImageList1 = std::move(kept);
    sbundo->setEnabled(!ImageList1.isEmpty());
}

void TForm1::writeFilesStep(bool undo, bool overwrite)
{
    if (FramesWork->isRunning())
        return;
    const core::FramePlan* step = undo ? ImageList1.filesToUndo() : ImageList1.filesToRedo();
    if (!step)
        return;
    bool itemGivenUp = false;
    // A step that writes neither the edited frame's bitmap nor the list leaves the edited
    // item as it is, unsaved changes and all.
    const bool rereads = writesEditedFrame(*step);
    if (!overwrite && rereads && !guardFilesWrite(itemGivenUp))
        return;
    // Undo writes every file back to its bytes before the operation, redo writes them again;
    // a file changed on disk since is overwritten only on the user's word.
    // Made once and shared by the work and its end: a plan holds the bytes of every file.
    const auto plan = std::make_shared<const core::FramePlan>(undo ? core::undoPlan(*step) : *step);
    auto changed = std::make_shared<std::vector<std::string>>();
    startFramesWork(
        undo ? QStringLiteral("Undoing") : QStringLiteral("Redoing"),
        [plan, changed, overwrite](const core::StepProgress& progress) {
            if (!overwrite) {
                *changed = core::filesChangedOnDisk(*plan);
                if (!changed->empty())
                    return;
            }
            if (!core::commitPlan(*plan, progress))
                throw core::Cancelled();
        },
        QStringLiteral("Cancelled: nothing was written"),
        [=] {
            if (!changed->empty()) {
                QStringList paths;
                for (const std::string& path : *changed)
                    paths << QString::fromLocal8Bit(core::absolutePath(path).c_str());
                if (m_dialogs.askOverwriteChangedFiles(Frames, paths) == Dialogs::Answer::Yes) {
                    if (itemGivenUp)
                        ImageList1.resetItem(ImageList1.width(), ImageList1.height());
                    writeFilesStep(undo, true);
                }
                return;
            }
            if (itemGivenUp)
                ImageList1.resetItem(ImageList1.width(), ImageList1.height());
            if (undo)
                ImageList1.undoInto(ImageItem->picture());
            else
                ImageList1.redoInto(ImageItem->picture());
            Frames->filesWritten(pathsOf(*plan));
            if (rereads)
                rereadEditedFrame();
            Frames->showStatus(undo ? QStringLiteral("Undone: %1 files written back").arg(plan->files.size())
                                    : QStringLiteral("Redone: %1 files written again").arg(plan->files.size()));
        });
}

} // namespace zarvel::ui
