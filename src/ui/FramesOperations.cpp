// FramesOperations: the control flow of an operation across frames, from its guard and plan
// on the worker thread to its files written and its step of undo, and the undo and redo of
// such a step, which write the files back.
#include "ui/FramesOperations.h"

#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "ui/Dialogs.h"
#include "ui/BackgroundJob.h"
#include "ui/FramesView.h"

#include <QFile>
#include <QStringList>

namespace zarvel::ui {

// Frame names and lines of problems come from the core as raw bytes and are decoded here the way
// Qt decodes file names. File paths shown in the boxes go through absolutePath() and
// fromLocal8Bit() instead.
QString FramesOperations::fromBytes(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString FramesOperations::joinedLines(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << fromBytes(line);
    return texts.join(QLatin1Char('\n'));
}

FramesOperations::FramesOperations(FramesOperationsHost& host, Dialogs& dialogs, BackgroundJob& work, FramesView& view,
                                   core::UndoHistory& history, core::WrittenFiles& ownWrites,
                                   const std::function<void()>& planned, const std::function<void()>& staged,
                                   QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_work(work), m_view(view), m_history(history),
      m_ownWrites(ownWrites), m_planned(planned), m_stagedHook(staged)
{
}

bool FramesOperations::isRunning() const
{
    return m_work.isRunning();
}

// In the plan's own order. commit() moves nothing out of the plan, so this still works in the
// finishing callbacks, after the files are written.
std::vector<std::string> FramesOperations::pathsOf(const core::FramePlan& plan)
{
    std::vector<std::string> paths;
    for (const core::PlannedFile& file : plan.files)
        paths.push_back(file.path);
    return paths;
}

// The frame shared by every operation here: work goes to the background job, and finished runs
// only when the job neither failed nor was cancelled. All of the ending happens inside
// m_host.handle(), so finished may throw a core::Failure, as run() does.
void FramesOperations::startWork(const QString& what, std::function<void(const core::StepProgress&)> work,
                             const QString& cancelled, std::function<void()> finished)
{
    const auto ended = [this, what, cancelled, finished](BackgroundJob::Outcome outcome, const QString& failure) {
        m_host.handle([&] {
            if (outcome == BackgroundJob::Outcome::Failed) {
                // The progress line goes with the work; the box tells what failed.
                m_view.showStatus(what + QStringLiteral(": failed"));
                // Thrown inside the callable given to m_host.handle(), which also keeps finished
                // from being called.
                throw core::Failure(failure.toLocal8Bit().toStdString());
            }
            if (outcome == BackgroundJob::Outcome::Cancelled) {
                m_view.showStatus(cancelled);
                return;
            }
            finished();
        });
    };
    m_work.start(what, std::move(work), ended);
}

// Handed to commitPlan() as its last argument. Cancelling is switched off before the hook is
// called, so the hook already finds a job that can no longer be cancelled.
std::function<void()> FramesOperations::staged()
{
    return [this] {
        m_work.cannotCancel();
        if (m_stagedHook)
            m_stagedHook();
    };
}

// Writes a plan, and starts itself again when files turn out to have changed on disk. With three
// files of which one changed, the first pass writes none and puts that one into changed; on Yes
// the second pass gets it as overwrite. The plan is shared and not const because the work may
// alter it through takeFilesOnDisk(), and written must see the altered one.
void FramesOperations::commit(const QString& what, std::shared_ptr<core::FramePlan> plan,
                              std::vector<std::string> overwrite, std::function<void()> written)
{
    // Results of the work for its end: the two callbacks are separate objects, so they share these
    // through pointers. m_ownWrites itself is touched only at the end, not by the work.
    auto changed = std::make_shared<std::vector<std::string>>();
    auto own = std::make_shared<core::WrittenFiles>();
    startWork(
        what,
        [plan, overwrite, changed, own, staged = staged(),
         planned = m_planned](const core::StepProgress& progress) {
            if (planned)
                planned();
            // Files the user let be overwritten are taken as they are now: the step's undo
            // puts back what the other program saved.
            core::takeFilesOnDisk(*plan, overwrite);
            try {
                // A false return becomes an exception, so the loop below cannot record files as
                // written when they were not.
                if (!core::commitPlan(*plan, progress, {}, staged))
                    throw core::Cancelled();
            } catch (const core::FilesChangedOnDisk& found) {
                *changed = found.paths();
                // Returns normally, so the job ends as finished and the end below can ask about
                // the files, where an exception would only report a failure.
                return;
            }
            for (const core::PlannedFile& file : plan->files) {
                // A planned file without new bytes has no content to remember and is left out.
                if (file.newBytes)
                    own->wrote(file.path, *file.newBytes);
            }
        },
        what + QStringLiteral(": cancelled, nothing was written"),
        [=] {
            if (changed->empty()) {
                // Merged before written() is called, so whatever follows already sees these files
                // as the editor's own; writeStep() relies on that record.
                m_ownWrites.add(*own);
                written();
                return;
            }
            QStringList paths;
            for (const std::string& path : *changed)
                paths << QString::fromLocal8Bit(core::absolutePath(path).c_str());
            if (m_dialogs.askOverwriteChangedFiles(&m_view, paths) != Dialogs::Answer::Yes) {
                m_view.showStatus(what + QStringLiteral(": nothing was written"));
                return;
            }
            commit(what, plan, *changed, written);
        });
}

// Like commit(), but the changed files are looked for before anything is written, and the step is
// recorded here instead of by the caller. With overwrite set, that search is skipped.
void FramesOperations::writeApplied(std::shared_ptr<const core::FramePlan> plan, bool overwrite,
                                    std::function<void()> written)
{
    auto changed = std::make_shared<std::vector<std::string>>();
    startWork(
        QStringLiteral("Writing the changes"),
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
        [this, plan, changed, written] {
            if (!changed->empty()) {
                QStringList paths;
                for (const std::string& path : *changed)
                    paths << QString::fromLocal8Bit(core::absolutePath(path).c_str());
                // The second call passes true, so the question is asked once at most for each
                // plan.
                if (m_dialogs.askOverwriteChangedFiles(&m_view, paths) == Dialogs::Answer::Yes)
                    writeApplied(plan, true, written);
                else
                    m_view.showStatus(QStringLiteral("Nothing was written"));
                return;
            }
            // The step enters the history only now that the files are written; a failed or
            // cancelled write leaves nothing to undo.
            m_history.beginGesture();
            m_history.recordFiles(*plan);
            m_host.historyChanged();
            m_view.filesWritten(pathsOf(*plan));
            written();
        });
}

// True without a question when the undo fits the budget exactly or with room to spare; otherwise
// the user decides.
bool FramesOperations::undoBudgetAllows(const core::FramePlan& plan)
{
    const std::size_t cost = core::UndoHistory::costOf(plan);
    if (cost <= m_history.budget())
        return true;
    // Below 10240 bytes the number is exact, above it is rounded up to whole units: 10240 gives 10
    // KB and 10241 gives 11 KB. So a cost one byte over a budget of 10 MB reads as 11 MB against
    // 10 MB, not as two equal sizes.
    const auto size = [](std::size_t bytes) {
        if (bytes < 10u << 10)
            return QStringLiteral("%1 bytes").arg(bytes);
        if (bytes < 10u << 20)
            return QStringLiteral("%1 KB").arg((bytes + 1023) >> 10);
        return QStringLiteral("%1 MB").arg((bytes + (1u << 20) - 1) >> 20);
    };
    const QString text = QStringLiteral("This operation cannot be undone: its undo would keep %1 of the old and new "
                                        "bytes of %2 files, more than the undo budget of %3. Run it anyway? "
                                        "Undo then cannot reach back past it.")
                             .arg(size(cost))
                             .arg(plan.files.size())
                             .arg(size(m_history.budget()));
    return m_dialogs.askCannotUndo(&m_view, text) == Dialogs::Answer::Yes;
}

// Plans on the worker, then decides at the end of that job: ask for a conversion, report problems,
// report nothing to change, or start a second job through commit(). The planner only fills result;
// files are written by commit() alone.
void FramesOperations::run(const QString& what, Planner planner, bool startsGesture, bool convert,
                                std::function<void(const core::FramePlan&)> report)
{
    if (m_work.isRunning())
        return;
    bool itemGivenUp = false;
    // A conversion asked for goes on from the guard already passed.
    if (!convert && !m_host.guardFilesWrite(itemGivenUp))
        return;
    // Done before the job starts, so the planner does not run on a folder still to be recovered.
    m_host.recoverFolder(m_host.itemFolder());
    auto result = std::make_shared<core::CopyPlan>();
    startWork(
        what, [result, planner, convert](const core::StepProgress& progress) { *result = planner(progress, convert); },
        what + QStringLiteral(": cancelled, nothing was written"),
        [=] {
            const core::FramePlan& plan = result->plan;
            if (!plan.canCommit()) {
                // Asked only when convert is off, so a conversion that still cannot be committed
                // ends with its problems and does not ask again.
                if (!result->needConversion.empty() && !convert) {
                    QStringList frames;
                    for (const std::string& name : result->needConversion)
                        frames << fromBytes(name);
                    const int edited = m_host.editedRow();
                    const QString source = edited >= 0 ? fromBytes(m_host.rowName(edited)) : QString();
                    if (m_dialogs.askConvertFrames(&m_view, source, frames) == Dialogs::Answer::Yes) {
                        // The new run skips the guard and starts with its own itemGivenUp at
                        // false, so done() would not learn of it: the item's steps must go here.
                        if (itemGivenUp)
                            m_history.resetItem(m_history.width(), m_history.height());
                        run(what, planner, startsGesture, true, report);
                        return;
                    }
                }
                m_view.showStatus(what + QStringLiteral(": nothing was written"));
                throw core::Failure("Nothing was written:\n" + joinedLines(plan.problems).toLocal8Bit().toStdString());
            }
            if (plan.files.empty()) {
                m_view.showStatus(what + QStringLiteral(": nothing to change"));
                if (report && !plan.report.empty()) // a fit that moves nothing still tells how well
                    report(plan);
                return;
            }
            // Worked out while the plan is still in result, and kept for done(), which chooses by
            // it between recording the step and resetting the history.
            const bool undoable = core::UndoHistory::costOf(plan) <= m_history.budget();
            if (!undoable && !undoBudgetAllows(plan)) {
                m_view.showStatus(what + QStringLiteral(": nothing was written"));
                return;
            }
            // plan refers into result and is emptied by this move; from here on only *written may
            // be read.
            auto written = std::make_shared<core::FramePlan>(std::move(result->plan));
            commit(what, written, {}, [=] {
                done(*written, startsGesture, itemGivenUp, undoable);
                if (report)
                    report(*written);
            });
        });
}

// Runs after a successful write only. The history is settled before the view and the host are
// told, and the edited frame is reread last, from the new files.
void FramesOperations::done(const core::FramePlan& plan, bool startsGesture, bool itemGivenUp, bool undoable)
{
    // The item's own steps undo changes given up at the guard: they go.
    if (itemGivenUp)
        m_history.resetItem(m_history.width(), m_history.height());
    if (!undoable) {
        // Undo cannot reach back past an operation it cannot take back.
        m_history.reset(m_history.width(), m_history.height());
    } else {
        if (startsGesture)
            m_history.beginGesture();
        m_history.recordFiles(plan);
    }
    m_host.historyChanged();
    m_view.filesWritten(pathsOf(plan));
    m_host.rereadEditedFrame();
}

// Runs two jobs in a row: the first finds which changed files hold the editor's own writes, the
// second is commit(). The history moves only after the files are written, so a refusal or failure
// leaves the step where it was.
void FramesOperations::writeStep(bool undo)
{
    if (m_work.isRunning())
        return;
    const core::FramePlan* step = undo ? m_history.filesToUndo() : m_history.filesToRedo();
    if (!step || step->files.empty())
        return;
    // A step of another folder than the one shown is never written back unseen.
    std::string folder = core::folderPart(step->files.front().path);
    // Compared before the last character is cut off below, which serves the displayed text only.
    // The first file's folder stands for the whole step.
    const bool elsewhere = folder != m_host.itemFolder();
    // The length test keeps a root folder of one character whole and avoids pop_back() on an empty
    // string.
    if (folder.size() > 1)
        folder.pop_back();
    const QString folderText = QString::fromLocal8Bit(core::absolutePath(folder).c_str());
    if (elsewhere
        && m_dialogs.askStepInOtherFolder(&m_view, folderText, int(step->files.size()), !undo) != Dialogs::Answer::Yes) {
        m_view.showStatus((undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                           + QStringLiteral(": nothing was written in %1").arg(folderText));
        return;
    }
    bool itemGivenUp = false;
    // A step that writes neither the edited frame's bitmap nor the list leaves the edited
    // item as it is, unsaved changes and all.
    const bool rereads = m_host.writesEditedFrame(*step);
    if (rereads && !m_host.guardFilesWrite(itemGivenUp))
        return;
    if (!step->files.empty())
        m_host.recoverFolder(core::folderPart(step->files.front().path));
    // Undo writes every file back to its bytes before the operation, redo writes them again;
    // a file changed on disk since is overwritten only on the user's word, except where it
    // holds what this editor saved there itself.
    // Made once and shared by the work and its end: a plan holds the bytes of every file.
    auto plan = std::make_shared<core::FramePlan>(undo ? core::undoPlan(*step) : *step);
    for (core::PlannedFile& file : plan->files)
        file.stamp = {}; // taken of files written over since: only the bytes tell
    const QString what = undo ? QStringLiteral("Undoing") : QStringLiteral("Redoing");
    auto own = std::make_shared<std::vector<std::string>>();
    startWork(
        what,
        [plan, own, written = m_ownWrites](const core::StepProgress&) {
            *own = written.ownOf(core::filesChangedOnDisk(*plan));
        },
        what + QStringLiteral(": cancelled, nothing was written"),
        [=] {
            commit(what, plan, *own, [=] {
                if (itemGivenUp)
                    m_history.resetItem(m_history.width(), m_history.height());
                if (undo) {
                    m_history.undoInto(m_host.editedPixels());
                } else {
                    m_history.redoInto(m_host.editedPixels());
                    // Entries above it that change nothing come back with it.
                    while (m_history.changesNothing(true))
                        m_history.redoInto(m_host.editedPixels());
                }
                m_view.filesWritten(pathsOf(*plan));
                if (rereads)
                    m_host.rereadEditedFrame();
                // Inserted last, after the count, so a percent sign followed by a digit in the
                // folder's name is not taken for a place to fill.
                const QString where = elsewhere ? QStringLiteral(" in %1").arg(folderText) : QString();
                m_view.showStatus(undo ? QStringLiteral("Undone: %1 files written back%2").arg(plan->files.size()).arg(where)
                                        : QStringLiteral("Redone: %1 files written again%2").arg(plan->files.size()).arg(where));
            });
        });
}

} // namespace zarvel::ui
