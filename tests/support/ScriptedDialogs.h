/*
 * Stands in for the user in UI tests, so that no question or dialog waits for input. A test fills
 * the queues and results before it triggers an action; each question then records what it was
 * given and takes its answer from the front of its queue. A queue that runs dry falls back to a
 * refusal or cancel, so an unexpected question cannot approve anything. Records and unused answers
 * stay until the test clears or reassigns them.
 */
#pragma once

#include "ui/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Answers every modal question from a script and records what was asked.
struct ScriptedDialogs : zarvel::ui::Dialogs {
    QStringList errors;
    int questions = 0;
    std::deque<Answer> answers;                             // unsaved-changes question
    std::deque<Answer> overwriteAnswers;                    // changed-on-disk question; none left = No
    QStringList overwriteAsked;                             // the paths it was asked about
    std::deque<Answer> convertAnswers;                      // convert-frames question; none left = No
    QStringList convertAsked;                               // the frames it was asked about
    QStringList reports;                                    // information boxes: "TITLE: TEXT"
    std::deque<std::optional<zarvel::core::TColor>> colors; // colour dialogs; nullopt = cancel
    std::vector<zarvel::core::TColor> colorDialogStarts;
    std::function<int(QDialog&)> modal;                     // range dialog, About box
    QString browseResult;
    QString browseStartFolder;
    QString browsePreselected;
    QStringList notes;

    void showError(QWidget*, const QString& text) override { errors << text; }
    void showNote(QWidget*, const QString& text) override { notes << text; }

    // Counted even when no answer is left, so a test can detect a surplus question. The fallback
    // here is Abort, where the other questions fall back to No.
    Answer askLooseChanges(QWidget*) override
    {
        ++questions;
        if (answers.empty())
            return Answer::Abort;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    Answer askOverwriteChanged(QWidget*, const QString& path) override
    {
        overwriteAsked << path;
        if (overwriteAnswers.empty())
            return Answer::No;
        const Answer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }

    // Shares its queue and record with the single-file question. One answer covers the whole list,
    // but each path is appended separately: three paths add three entries and use up one answer.
    Answer askOverwriteChangedFiles(QWidget*, const QStringList& paths) override
    {
        overwriteAsked << paths;
        if (overwriteAnswers.empty())
            return Answer::No;
        const Answer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }

    Answer askConvertFrames(QWidget*, const QString&, const QStringList& frames) override
    {
        convertAsked << frames;
        if (convertAnswers.empty())
            return Answer::No;
        const Answer answer = convertAnswers.front();
        convertAnswers.pop_front();
        return answer;
    }

    std::deque<Answer> folderAnswers; // step-in-another-folder question; none left = No
    QStringList folderAsked;          // "FOLDER: FILES" it was asked about
    std::deque<Answer> cannotUndoAnswers; // cannot-be-undone question; none left = No
    QStringList cannotUndoAsked;          // its texts

    // The last argument is not recorded. Folder "a/" with 3 files is noted as "a/: 3".
    Answer askStepInOtherFolder(QWidget*, const QString& folder, int files, bool) override
    {
        folderAsked << folder + ": " + QString::number(files);
        return next(folderAnswers);
    }

    Answer askCannotUndo(QWidget*, const QString& text) override
    {
        cannotUndoAsked << text;
        return next(cannotUndoAnswers);
    }

    // Takes the queue by reference so that the answer is used up, and copies the front before
    // pop_front destroys it.
    static Answer next(std::deque<Answer>& answers)
    {
        if (answers.empty())
            return Answer::No;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void showReport(QWidget*, const QString& title, const QString& text) override { reports << title + ": " + text; }

    // The starting colour is recorded before it can be overwritten. On a cancel, scripted or from
    // an empty queue, `color` keeps its value.
    bool chooseColor(QWidget*, zarvel::core::TColor& color) override
    {
        colorDialogStarts.push_back(color);
        if (colors.empty())
            return false;
        const auto choice = colors.front();
        colors.pop_front();
        if (!choice)
            return false;
        color = *choice;
        return true;
    }

    // The handler acts on the dialog directly and its return value becomes the dialog's result. It
    // is not used up, so it serves later dialogs too.
    int execModal(QDialog& dialog) override { return modal ? modal(dialog) : QDialog::Rejected; }

    // Keeps only the latest call's arguments.
    QString browseAnchorList(QWidget*, const QString& startFolder, const QString& preselected) override
    {
        browseStartFolder = startFolder;
        browsePreselected = preselected;
        return browseResult;
    }
};
