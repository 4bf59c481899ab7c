#pragma once

#include "core/bmp/Bitmap.h"
#include "core/files/FileStamp.h"
#include "core/operations/FrameOperations.h"
#include "core/editing/UndoHistory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarvel::ui {

class Dialogs;
class BackgroundJob;
class FramesView;

// What the operations across frames need of the editor: the folder shown and its edited
// row, the edited item's pixels that an undo or redo of a files step changes with them, and
// the editor's own steps (the unsaved-changes guard, a write interrupted in a folder put
// right, the edited frame read again). The main window implements it (Unit1Operations.cpp).
class FramesOperationsHost {
public:
    virtual ~FramesOperationsHost() = default;
    // The folder of the rows, ending in the separator.
    virtual std::string itemFolder() const = 0;
    // The edited row, -1 without one; a row's file name, as bytes.
    virtual int editedRow() const = 0;
    virtual std::string rowName(int row) const = 0;
    virtual core::Bitmap& editedPixels() = 0;
    // Runs the guard before files are written; true to go on. `itemGivenUp` tells whether
    // the edited item's unsaved changes were given up (its undo steps then go).
    virtual bool guardFilesWrite(bool& itemGivenUp) = 0;
    virtual void recoverFolder(const std::string& folder) = 0;
    // Whether a files step writes the edited frame's bitmap or the item folder's list: only
    // then its undo and redo run the guard and read the edited frame again.
    virtual bool writesEditedFrame(const core::FramePlan& plan) const = 0;
    // Reads the edited frame again from its files, keeping the undo history.
    virtual void rereadEditedFrame() = 0;
    // The history gained or lost steps: the undo button follows.
    virtual void historyChanged() = 0;
    // Runs a handler; a failure ends it and is shown in the error box.
    virtual void handle(const std::function<void()>& handler) = 0;
};

// The control flow of an operation across the frames selected in the Frames view: the
// guard, the plan made on the worker thread (BackgroundJob; Escape cancels before anything is
// written), a conversion asked about and the plan made again, the undo budget's question,
// the files written at once with the question about files another program changed, the
// step of undo of the old and new bytes, the edited frame read again; and the undo and redo
// of such a step. Failures are thrown as core::Failure through the host's handle().
class FramesOperations : public QObject {
    Q_OBJECT
public:
    // `planned` and `staged` are the window's test seams, read when they are due.
    FramesOperations(FramesOperationsHost& host, Dialogs& dialogs, BackgroundJob& work, FramesView& view,
                     core::UndoHistory& history, core::WrittenFiles& ownWrites, const std::function<void()>& planned,
                     const std::function<void()>& staged, QObject* parent);

    // Plans an operation; `convert` once the user agreed to convert frames whose colour
    // tables cannot hold the new colours.
    using Planner = std::function<core::CopyPlan(const core::StepProgress&, bool convert)>;
    // Runs one operation from its plan to its step of undo; `report` tells its outcome. A
    // move key held down is one step of undo: `startsGesture` on its first press.
    void run(const QString& what, Planner planner, bool startsGesture, bool convert,
             std::function<void(const core::FramePlan&)> report);
    // Undo or redo of a files step: a step of another folder than the one shown is asked
    // about first, naming its folder.
    void writeStep(bool undo);
    // Writes `plan` on the worker, `overwrite` taken as the files are now. Files another
    // program changed since the plan read them are asked about (Save's question): Yes
    // writes over them, No writes nothing. Once written, `written` runs.
    void commit(const QString& what, std::shared_ptr<core::FramePlan> plan, std::vector<std::string> overwrite,
                std::function<void()> written);
    // Writes a previewed plan, as it was planned: files another program changed since are
    // asked about first (Save's question), and Yes writes over them. Once written, the plan
    // is one step of undo and `written` runs.
    void writeApplied(std::shared_ptr<const core::FramePlan> plan, bool overwrite, std::function<void()> written);
    // Starts `work` on the worker. Once it ended, through handle(): a failure shows in the
    // error box, a cancelled run shows `cancelled` in the Frames window's status, and a
    // finished one runs `finished`.
    void startWork(const QString& what, std::function<void(const core::StepProgress&)> work, const QString& cancelled,
                   std::function<void()> finished);
    // For an operation whose undo alone exceeds the undo budget: the user's word to run it.
    bool undoBudgetAllows(const core::FramePlan& plan);
    bool isRunning() const;
    static std::vector<std::string> pathsOf(const core::FramePlan& plan);
    // The texts of the status line and the boxes: a file name's bytes, and lines of them.
    static QString fromBytes(const std::string& bytes);
    static QString joinedLines(const std::vector<std::string>& lines);

private:
    // An operation written: its step of undo (or, when its undo alone exceeds the budget,
    // none, and the history before it goes), the edited frame read again.
    void done(const core::FramePlan& plan, bool startsGesture, bool itemGivenUp, bool undoable);
    // The commit's staged hook: from then on the work cannot be cancelled.
    std::function<void()> staged();

    FramesOperationsHost& m_host;
    Dialogs& m_dialogs;
    BackgroundJob& m_work;
    FramesView& m_view;
    core::UndoHistory& m_history;
    core::WrittenFiles& m_ownWrites;
    const std::function<void()>& m_planned;
    const std::function<void()>& m_stagedHook;
};

} // namespace zarvel::ui
