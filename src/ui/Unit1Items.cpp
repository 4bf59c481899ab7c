// TForm1: the item list, switching to an item, the preview's colours and puppy variant, Save.
#include "ui/Unit1.h"

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/Frame.h"
#include "core/files/ItemSave.h"
#include "core/pack/PackFile.h"
#include "core/files/PTools.h"
#include "core/files/SafeFile.h"
#include "core/files/StagingJournal.h"
#include "ui/Dialogs.h"
#include "ui/FramesView.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QFile>

#include <optional>
#include <string_view>

namespace zarvel::ui {

void TForm1::Button1Click()
{
    const std::string text = FilenameEdit1->fileName();
    const std::string folder = core::folderPart(text);
    // A folder that is not there or cannot be listed is reported, and list and editor
    // stay as they were.
    if (!folder.empty()) {
        if (const int error = core::folderOpenError(folder))
            throw core::failures::cannotOpenFile(folder, error);
    }
    // The puppies of the item's pack, if it is in one; a pack file that cannot be read fails
    // the load before anything changed.
    const std::string puppies = core::figureFolderFor(folder.empty() ? std::string(".") : folder, m_programFolder);
    recoverFolder(folder.empty() ? "./" : folder);
    std::vector<std::string> files;
    core::FindFiles(folder, "*.bmp", files);
    if (puppies != m_puppiesFolder) {
        m_puppiesFolder = puppies;
        PuppyFolder = core::WithBackslash(m_puppiesFolder + core::namePart(PuppyFolder.substr(0, PuppyFolder.size() - 1)));
    }
    ItemFolder = core::WithBackslash(folder);
    for (std::string& file : files)
        file = core::namePart(file);
    ListBox1->setFileNames(files);
    if (itemLoaded())
        showEditedFile(); // the caption names the folder listed when it is another
}

void TForm1::ListBox1Click()
{
    LoadItem(ListBox1->itemIndex());
}

void TForm1::LoadItem(int Index)
{
    guardedSwitch([&] { switchTo(Index); });
}

void TForm1::guardedSwitch(const std::function<void()>& switches)
{
    try {
        if (keepChanges()) {
            showEditedRow();
            return;
        }
        switches();
    } catch (...) {
        showEditedRow();
        throw;
    }
}

void TForm1::switchTo(int Index)
{
    if (Index < 0 || Index >= ListBox1->rowCount())
        throw core::failures::listIndexOutOfBounds(Index);
    const std::string name = rowFileName(Index);
    // The item file is stamped before it is read: a write by another program while it is
    // read counts as a change at the next Save.
    const core::FileStamp stamp = core::fileStamp(ItemFolder + name);
    // Anchors and bitmaps are read into a frame of their own, so that a failure leaves the
    // edited item where it was placed and ItemFile and PuppyFile naming its own files.
    core::PlacedFrame frame =
        core::readFrame(core::FrameAnchorReader(ItemFolder, PuppyFolder), ItemFolder, PuppyFolder, name);
    ItemFile = ItemFolder + name;
    m_itemFileStamp = stamp;
    PuppyFile = PuppyFolder + name;
    ItemX = frame.itemX;
    ItemY = frame.itemY;
    PuppyX = frame.puppyX;
    PuppyY = frame.puppyY;

    ImageItem->setPicture(std::move(frame.item));
    ImagePuppy->setPicture(std::move(frame.puppy));
    penWidthFromButtons();
    itemCentersLoaded({frame.itemCenterX, frame.itemCenterY});
    loadNeighbours();
    loadOutfit();
    // The composition of core::composeFrame (tint, clear, puppy, item), on the window's images.
    TintPuppy();
    recomposePreview();

    const core::Bitmap& loaded = ImageItem->picture();
    DrawGrid1->setRowCount(loaded.height());
    DrawGrid1->setColCount(loaded.width());
    DrawGrid1->repaintNow();

    ImageList1.resetItem(loaded.width(), loaded.height());
    ImageList1.add(loaded);
    m_savedPosition = ImageList1.position();

    Changed = false;
    CurrentIndex = Index;
    ListBox1->setItemIndex(Index);
    showEditedFile();
    showPenColor();
}

int TForm1::editedRow() const
{
    if (ItemFile.empty() || core::folderPart(ItemFile) != ItemFolder)
        return -1;
    const std::string name = core::namePart(ItemFile);
    if (CurrentIndex >= 0 && CurrentIndex < ListBox1->rowCount() && rowFileName(CurrentIndex) == name)
        return CurrentIndex;
    // The folder was loaded again since and its rows moved.
    for (int row = 0; row < ListBox1->rowCount(); ++row)
        if (rowFileName(row) == name)
            return row;
    return -1;
}

void TForm1::showEditedRow()
{
    ListBox1->setItemIndex(editedRow());
}

void TForm1::showEditedFile()
{
    // "FILE[*] - FOLDER - Zarvel MainForm"; Qt shows "[*]" as the modified mark while the
    // window is modified, which Changed keeps in step. While the list shows another folder:
    // "FILE[*] - FOLDER (listed: OTHER) - Zarvel MainForm", so that the item edited cannot
    // be taken for one of the rows.
    const auto shown = [](std::string folder) {
        if (folder.size() > 1)
            folder.pop_back(); // the separator after the folder's name
        return QFile::decodeName(QByteArray::fromStdString(folder));
    };
    const std::string folder = core::folderPart(ItemFile);
    QString listed;
    if (folder != ItemFolder)
        listed = QStringLiteral(" (listed: ") + shown(ItemFolder) + QLatin1Char(')');
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(core::namePart(ItemFile))) + QStringLiteral("[*] - ")
                   + shown(folder) + listed + QStringLiteral(" - Zarvel MainForm"));
}

void TForm1::TintPuppy()
{
    core::tintPuppy(ImagePuppy->picture(), Panel2->color());
    ImagePuppy->pictureChanged();
}

void TForm1::SetBackground(core::TColor color)
{
    BackColor = color;
    recomposePreview();
}

void TForm1::SpeedButton1Click() { SetBackground(core::clWhite); }
void TForm1::SpeedButton2Click() { SetBackground(core::clBlack); }
void TForm1::SpeedButton3Click() { SetBackground(core::clBlue); }

void TForm1::CheckBox1Click()
{
    const std::string folder = puppyFolderOfVariant();
    if (!itemLoaded()) {
        PuppyFolder = folder; // the next switch reads the new variant
        return;
    }
    // The edited frame's puppy of the new variant, placed by that variant's own anchors as
    // a switch places it. A failure leaves the box, the folder and the preview on the
    // variant shown.
    const std::string name = core::namePart(ItemFile);
    core::PlacedPuppy puppy;
    try {
        puppy = core::readFramePuppy(core::FrameAnchorReader(core::folderPart(ItemFile), folder), folder, name);
    } catch (...) {
        CheckBox1->setChecked(!CheckBox1->isChecked());
        throw;
    }
    PuppyFolder = folder;
    PuppyFile = folder + name;
    PuppyX = puppy.x;
    PuppyY = puppy.y;
    loadNeighbours();
    loadOutfit();
    ImagePuppy->setPicture(std::move(puppy.bitmap));
    TintPuppy();
    recomposePreview();
    DrawGrid1->repaintNow();
}

void TForm1::Panel2Click()
{
    if (!m_dialogs.chooseColor(this, ColorDialog2.Color))
        return;
    Panel2->setColor(ColorDialog2.Color);
    // The puppy is read again from its file, so tints never accumulate.
    if (PuppyFile.empty())
        throw core::failures::unknownPictureExtension("");
    ImagePuppy->setPicture(core::readBmpFile(PuppyFile));
    TintPuppy();
    drawPuppyAndItem();
    DrawGrid1->repaintNow();
}

void TForm1::BtnSaveClick()
{
    settleSelection(); // what floats is saved with the item
    // Everything is worked out and asked before anything is written; a question answered
    // No, or a failure, writes nothing and keeps the edits unsaved. The bitmap is written
    // only when its bytes differ from the file's, the list only when the anchors moved, so
    // an unchanged file keeps its identity and time.
    const std::vector<std::uint8_t> encoded = core::encodeBmp(ImageItem->picture());
    const std::string_view bitmap(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    const bool writeBitmap = !core::fileHolds(ItemFile, bitmap);
    std::optional<core::AnchorListSave> list;
    if (m_itemCenters != m_savedCenters)
        list = core::anchorListSave(core::folderPart(ItemFile), core::namePart(ItemFile), m_savedCenters,
                                    m_itemCenters, puppyFolders());

    // A file another program wrote since it was read or saved here, or a frame's block it
    // changed, is overwritten only on the user's word. A file deleted meanwhile is written
    // back: nothing is overwritten.
    if (writeBitmap && core::changedOnDisk(m_itemFileStamp, ItemFile) && !overwriteAllowed(ItemFile))
        return;
    if (list && list->changedByAnother && !overwriteAllowed(list->path))
        return;

    // The bitmap and the list together, all or nothing.
    // Never onto a puppy's file, whatever link leads there.
    core::StagedFiles files(core::ProtectedFiles::puppiesOf(m_programFolder));
    if (writeBitmap)
        files.stage(ItemFile, bitmap);
    if (list)
        files.stage(list->path, list->bytes);
    tellRecovered(files.recovered());
    files.commit();
    // This editor's own writes: an operation's undo does not ask about them.
    if (writeBitmap)
        m_ownWrites.wrote(ItemFile, bitmap);
    if (list)
        m_ownWrites.wrote(list->path, list->bytes);
    m_itemFileStamp = core::fileStamp(ItemFile);
    m_savedCenters = m_itemCenters;
    m_savedPosition = ImageList1.position();
    Changed = false;
}

void TForm1::recoverFolder(const std::string& folder)
{
    std::vector<std::string> messages;
    for (const core::RecoveredWrite& done : core::recoverInterruptedWrites(folder).recovered)
        messages.push_back(done.message());
    tellRecovered(messages);
}

void TForm1::tellRecovered(const std::vector<std::string>& messages)
{
    if (messages.empty())
        return;
    QStringList lines;
    for (const std::string& message : messages)
        lines << QFile::decodeName(QByteArray::fromStdString(message)) + QLatin1Char('.');
    const QString text = lines.join(QLatin1Char('\n'));
    if (Frames->isVisible())
        Frames->showStatus(lines.join(QLatin1Char(' ')));
    m_dialogs.showReport(this, QStringLiteral("Interrupted write"), text);
}

bool TForm1::overwriteAllowed(const std::string& path)
{
    return m_dialogs.askOverwriteChanged(this, QString::fromLocal8Bit(core::absolutePath(path).c_str()))
        == Dialogs::Answer::Yes;
}

} // namespace zarvel::ui
