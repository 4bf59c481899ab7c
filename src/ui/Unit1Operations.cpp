// TForm1: operations on the frames selected in the Frames view (move, copy the item, fit to
// the puppy, replace a colour), planned and written by the core's frame operations on a
// worker thread, each one step of the undo history that keeps the bytes of every file it
// wrote.
#include "ui/Unit1.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "ui/Dialogs.h"
#include "ui/BackgroundJob.h"
#include "ui/FramesOperations.h"
#include "ui/FramesView.h"
#include "ui/ReplaceColourDialog.h"
#include "ui/Shortcuts.h"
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

constexpr auto fromBytes = &FramesOperations::fromBytes;
constexpr auto joinedLines = &FramesOperations::joinedLines;

} // namespace

// The selection as file names, copied out of the widgets, so that a plan can be made on the worker
// thread without touching the list. It throws rather than return an empty selection, which the
// callers rely on.
core::FrameSelection TForm1::selectedFrames() const
{
    core::FrameSelection frames;
    frames.itemFolder = ItemFolder;
    frames.puppiesFolder = m_puppiesFolder;
    for (const int row : Frames->selectedRows()) {
        // A selected row beyond the end of the list is dropped, since it has no file name.
        if (row < rowCount())
            frames.rows.push_back(rowFileName(row));
    }
    if (frames.rows.empty())
        throw core::Failure("No frames are selected: select them in the Frames view (Ctrl+click, Shift+click, Ctrl+A)");
    return frames;
}

core::Bitmap& TForm1::editedPixels()
{
    return ImageItem->picture();
}

void TForm1::historyChanged()
{
    sbundo->setEnabled(!ImageList1.isEmpty());
}

// Asks about the edited item's unsaved changes before files are written. False means the write
// must not go on, and itemGivenUp is then left as it was; it is set only when the result is true.
bool TForm1::guardFilesWrite(bool& itemGivenUp)
{
    // Changes all undone leave nothing to lose: no question, and their steps stay for redo.
    if (Changed && editedFrameAsInFiles())
        Changed = false;
    // Remembered before the guard, which may clear Changed. Only a mark that was there before and
    // is still there afterwards means the changes were given up.
    const bool hadChanges = Changed;
    if (keepChanges())
        return false;
    // Still marked after the guard: the user gave the changes up (Autosave clears the mark).
    itemGivenUp = hadChanges && Changed;
    return true;
}

// Plans on the worker thread from copies of the selection and the distances, so a later change of
// selection does not affect a running move. startsGesture comes from the arrow keys; the view's
// own move request passes true.
void TForm1::moveSelectedFrames(int right, int up, bool startsGesture)
{
    const core::FrameSelection frames = selectedFrames();
    m_operations->run(
        QStringLiteral("Moving %1 frames").arg(frames.rows.size()),
        [frames, right, up](const core::StepProgress& progress, bool) {
            // The move counts upwards as positive, the plan downwards: 10 up becomes -10. Only
            // planCopy makes a whole CopyPlan itself; the other operations wrap their frame plan
            // with an empty second part.
            return core::CopyPlan{core::planMove(frames, right, -up, progress), {}};
        },
        startsGesture, false, [this, frames](const core::FramePlan&) {
            Frames->showStatus(QStringLiteral("Moved %1 frames").arg(frames.rows.size()) + keysNote(Command::Undo, QStringLiteral("undoes")));
        });
}

// Copies the edited row's item to the selected frames. The source is handed over by file name, and
// the Female box decides which puppy variant is the reference.
void TForm1::copyItemToSelectedFrames()
{
    const int edited = editedRow();
    if (edited < 0)
        throw core::Failure("No frame is edited: click the frame whose item is copied");
    core::FrameSelection frames = selectedFrames();
    core::CopyRequest request;
    request.source = rowFileName(edited);
    request.reference = CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male;
    m_operations->run(
        QStringLiteral("Copying the item of %1").arg(fromBytes(request.source)),
        [frames, request](const core::StepProgress& progress, bool convert) mutable {
            // The choice to convert arrives only when the plan is made, so it is put into the
            // worker's own copy of the request; hence the mutable lambda. The closing message has
            // a separate copy.
            request.convert = convert;
            return core::planCopy(frames, request, progress);
        },
        true, false, [this, request](const core::FramePlan& plan) {
            Frames->showStatus(QStringLiteral("Copied the item of %1: %2 files written")
                                   .arg(fromBytes(request.source))
                                   .arg(plan.files.size())
                               + keysNote(Command::Undo, QStringLiteral("undoes")));
        });
}

// Places the selected frames' items by the edited frame, with the variant in the Female box as
// reference. The status counts the lines of the plan's report: 12 lines and 2 poor fits read
// "Fitted 12 frames to ...; 2 to review", with the lines themselves as the second text.
void TForm1::fitSelectedFramesToPuppy()
{
    const int edited = editedRow();
    if (edited < 0)
        throw core::Failure("No frame is edited: click the frame whose item is placed");
    const core::FrameSelection frames = selectedFrames();
    core::FitRequest request;
    request.source = rowFileName(edited);
    request.reference = CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male;
    m_operations->run(
        QStringLiteral("Fitting to the puppy"),
        [frames, request](const core::StepProgress& progress, bool) {
            return core::CopyPlan{core::planFit(frames, request, progress), {}};
        },
        true, false, [this, request, frames](const core::FramePlan& plan) {
            const std::vector<std::string>& poor = plan.review;
            QString text = QStringLiteral("Fitted %1 frames to %2").arg(plan.report.size()).arg(fromBytes(request.source));
            text += poor.empty() ? QStringLiteral("; all fit well") : QStringLiteral("; %1 to review").arg(poor.size());
            Frames->showStatus(text + keysNote(Command::Undo, QStringLiteral("undoes; point here for every shift")),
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

// Second step of replacing a colour, reached from the palette popup's pick. The early call of
// selectedFrames is for its exception alone; replaceColourInSelectedFrames collects the selection
// again once the dialog is accepted.
void TForm1::askReplacementColour(core::TColor from)
{
    selectedFrames(); // fails at once when none are selected
    ReplaceColourDialog dialog(m_dialogs, from, Panel1->color(), Frames);
    if (m_dialogs.execModal(dialog) != QDialog::Accepted)
        return;
    replaceColourInSelectedFrames(from, dialog.replacement());
}

void TForm1::replaceColourInSelectedFrames(core::TColor from, core::TColor to)
{
    // An empty refusal means the new colour may be written. Checked first, so a refused colour
    // starts no operation.
    if (const std::string refusal = core::recolourRefusal(to); !refusal.empty())
        throw core::Failure(refusal);
    const core::FrameSelection frames = selectedFrames();
    m_operations->run(
        QStringLiteral("Replacing %1 by %2").arg(QString::fromStdString(core::hexColorText(from)),
                                                  QString::fromStdString(core::hexColorText(to))),
        [frames, from, to](const core::StepProgress& progress, bool) {
            return core::CopyPlan{core::planRecolour(frames, from, to, progress), {}};
        },
        true, false, [this, from, to](const core::FramePlan& plan) {
            // Counts the files in the plan, not the frames selected.
            Frames->showStatus(QStringLiteral("Replaced %1 by %2 in %3 frames")
                                   .arg(QString::fromStdString(core::hexColorText(from)),
                                        QString::fromStdString(core::hexColorText(to)))
                                   .arg(plan.files.size())
                               + keysNote(Command::Undo, QStringLiteral("undoes")));
        });
}

// First step of replacing a colour: offers the edited item's colours at the given point. The
// popup's onPick, set in createFramesView, carries on with askReplacementColour.
void TForm1::chooseColourToReplace(QPoint globalPos)
{
    selectedFrames(); // fails at once when none are selected
    const std::vector<core::TColor> colours = editedItemColours();
    if (colours.empty())
        throw core::Failure("The edited item has no colour other than white");
    FramesColours->setEntries(colours, -1);
    FramesColours->popup(globalPos);
}

// The item's colours in the order they first appear, row by row from y = 0, read from the picture
// in the editor and so with unsaved edits. Without an item the list is empty.
std::vector<core::TColor> TForm1::editedItemColours() const
{
    std::vector<core::TColor> colours;
    if (!itemLoaded())
        return colours;
    const core::Bitmap& item = ImageItem->picture();
    // White counts as seen from the start and is never listed: a row of white, red, red, blue
    // gives red, blue.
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

// Brings the editor in line with its file after an operation wrote it. Without an edited row in
// the listed folder there is nothing to read again.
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
        // Without this a failed read would leave the editor with the moved-from history.
        ImageList1 = std::move(kept);
        throw;
    }
    const core::Bitmap& item = ImageItem->picture();
    // The kept steps belong to pictures of one size. If the item went from 40 by 30 to 42 by 30,
    // the history is reset to the new size instead.
    if (kept.width() != item.width() || kept.height() != item.height())
        kept.resetItem(item.width(), item.height());
    ImageList1 = std::move(kept);
    // switchTo took this position from the temporary history, so it is taken again from the one
    // put back; otherwise it would refer to the wrong steps.
    m_savedPosition = ImageList1.position(); // the item as its file holds it
    sbundo->setEnabled(!ImageList1.isEmpty());
}

} // namespace zarvel::ui
