#pragma once

#include "core/bmp/Color.h"

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace zarvel::ui {

// The one seam for every modal question the program asks. The windows call it for each
// box and dialog; tests replace it with a scripted one.
class Dialogs {
public:
    enum class Answer { Yes, No, Abort };

    virtual ~Dialogs() = default;

    // The error box: caption "Zarvelpix", stop icon, one OK button, the text as given.
    virtual void showError(QWidget* parent, const QString& text);
    // The unsaved-changes question; closing the box answers Abort.
    virtual Answer askLooseChanges(QWidget* parent);
    // Before Save writes over a file another program changed since it was read or saved:
    // "The file "PATH" was changed by another program. Overwrite it?", Yes or No (the
    // default, also Escape and closing the box).
    virtual Answer askOverwriteChanged(QWidget* parent, const QString& path);
    // Before an operation across frames, or its undo or redo, writes over files another
    // program changed since they were read or written: one file is asked about as Save asks;
    // several are listed in one question. Yes or No (the default, also Escape).
    virtual Answer askOverwriteChangedFiles(QWidget* parent, const QStringList& paths);
    // Before an undo or redo writes the files of a step in another folder than the one
    // shown: names the folder and the number of files. Yes or No (the default, also Escape).
    virtual Answer askStepInOtherFolder(QWidget* parent, const QString& folder, int files, bool redo);
    // Before an operation whose undo alone exceeds the undo budget: `text` says why and the
    // sizes ("This operation cannot be undone: ..."). Yes or No (the default, also Escape).
    virtual Answer askCannotUndo(QWidget* parent, const QString& text);
    // Before a copy of an item into frames whose colour tables cannot hold its colours: "Convert
    // these frames to the format of SOURCE?" listing them. Yes or No (the default, also Escape).
    virtual Answer askConvertFrames(QWidget* parent, const QString& source, const QStringList& frames);
    // An information box titled `title`: what an operation found worth a look.
    virtual void showReport(QWidget* parent, const QString& title, const QString& text);
    // A colour dialog opened with `color`; on confirmation `color` becomes the choice.
    virtual bool chooseColor(QWidget* parent, core::TColor& color);
    // Shows a dialog of the program modally and returns its result.
    virtual int execModal(QDialog& dialog);
    // A short note that needs no answer (what a paste changed), shown beside `anchor` for
    // a few seconds without a modal box.
    virtual void showNote(QWidget* anchor, const QString& text);
    // The "Browse" file-open dialog for an anchor list; an empty result means cancelled.
    virtual QString browseAnchorList(QWidget* parent, const QString& startFolder, const QString& preselected);
};

} // namespace zarvel::ui
