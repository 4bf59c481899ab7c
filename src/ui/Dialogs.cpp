/*
 * Shows the program's modal boxes with Qt's own dialogs, each run to its end before the method
 * returns, and turns the button pressed into an Answer. Several yes-or-no questions share
 * askYesNo, which has No as its default and Escape button. showNote is the exception: it puts up a
 * tool tip and returns at once.
 */
#include "ui/Dialogs.h"

#include "ui/controls/ColorConvert.h"

#include <algorithm>

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>
#include <QWidget>

namespace zarvel::ui {

void Dialogs::showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zarvelpix"), text, QMessageBox::Ok, parent);
    box.exec();
}

// The time is 60 ms per character, held between 4 and 15 seconds: 100 characters stay for 6
// seconds, up to 66 for 4, and 250 or more for 15. `anchor` must not be null, as its position is
// read.
void Dialogs::showNote(QWidget* anchor, const QString& text)
{
    // Under the anchor's bottom-left corner, as long as it takes to read.
    const int ms = std::clamp(int(text.size()) * 60, 4000, 15000);
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), text, anchor, QRect(), ms);
}

Dialogs::Answer Dialogs::askLooseChanges(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("You made changes you did not save yet. Loose Changes?"), QMessageBox::NoButton,
                    parent);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.addButton(QStringLiteral("&Abort"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Buttons added with a text and a role have no standard code for exec() to return, so the
    // clicked one is compared by pointer.
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Abort; // also when the box was closed
}

Dialogs::Answer Dialogs::askOverwriteChanged(QWidget* parent, const QString& path)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("The file \"%1\" was changed by another program. Overwrite it?").arg(path),
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

namespace {

// Whatever ends the box other than a click on Yes counts as No, so a stray Enter or Escape does
// not agree to anything.
Dialogs::Answer askYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? Dialogs::Answer::Yes : Dialogs::Answer::No;
}

} // namespace

Dialogs::Answer Dialogs::askOverwriteChangedFiles(QWidget* parent, const QStringList& paths)
{
    // A single path goes through the virtual askOverwriteChanged, so a subclass that overrides
    // that one answers this case too.
    if (paths.size() == 1)
        return askOverwriteChanged(parent, paths.front());
    return askYesNo(parent, QStringLiteral("These %1 files were changed by another program:\n%2\nOverwrite them?")
                                .arg(paths.size())
                                .arg(paths.join(QLatin1Char('\n'))));
}

Dialogs::Answer Dialogs::askStepInOtherFolder(QWidget* parent, const QString& folder, int files, bool redo)
{
    // The number goes in first and the folder last: each arg() replaces the lowest place marker
    // left in the text, so a folder with "%1" in its name, put in earlier, would be taken for one.
    return askYesNo(parent, (redo ? QStringLiteral("Redo writes %1 files again in the folder \"%2\", which is not "
                                                   "the folder shown. Redo there?")
                                  : QStringLiteral("Undo writes %1 files back in the folder \"%2\", which is not "
                                                   "the folder shown. Undo there?"))
                                .arg(files)
                                .arg(folder));
}

Dialogs::Answer Dialogs::askCannotUndo(QWidget* parent, const QString& text)
{
    return askYesNo(parent, text);
}

Dialogs::Answer Dialogs::askConvertFrames(QWidget* parent, const QString& source, const QStringList& frames)
{
    // Both texts go in by one arg() call, which does not search what it has inserted: a "%2"
    // within `source` stays as it is.
    return askYesNo(parent, QStringLiteral("The colour tables of these frames cannot hold the colours of %1:\n%2\n"
                                           "Convert them to the format of %1?")
                                .arg(source, frames.join(QLatin1Char('\n'))));
}

void Dialogs::showReport(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool Dialogs::chooseColor(QWidget* parent, core::TColor& color)
{
    QColorDialog dialog(toQColor(color), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written on acceptance alone, so a cancelled dialog leaves the caller's colour untouched.
    color = fromQColor(dialog.selectedColor());
    return true;
}

int Dialogs::execModal(QDialog& dialog)
{
    return dialog.exec();
}

QString Dialogs::browseAnchorList(QWidget* parent, const QString& startFolder, const QString& preselected)
{
    QFileDialog dialog(parent, QStringLiteral("Browse"), startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("liste.txt (liste.txt)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!preselected.isEmpty())
        dialog.selectFile(preselected);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The ExistingFile mode lets the user confirm a single file, so the first entry is the whole
    // result.
    return dialog.selectedFiles().first();
}

} // namespace zarvel::ui
