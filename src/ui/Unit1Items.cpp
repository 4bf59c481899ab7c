// TForm1: the item list, switching to an item, the preview's colours and puppy variant, Save.
#include "ui/Unit1.h"

#include "core/AnchorList.h"
#include "core/Bmp.h"
#include "core/Composition.h"
#include "core/Failure.h"
#include "core/Frame.h"
#include "core/PTools.h"
#include "ui/Dialogs.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>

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
    std::vector<std::string> files;
    core::FindFiles(folder, "*.bmp", files);
    ItemFolder = core::WithBackslash(folder);
    for (std::string& file : files)
        file = core::namePart(file);
    ListBox1->setFileNames(files);
}

void TForm1::ListBox1Click()
{
    LoadItem(ListBox1->itemIndex());
}

void TForm1::LoadItem(int Index)
{
    // Unsaved changes: save them, or let the user keep them.
    if (keepChanges()) {
        ListBox1->setItemIndex(CurrentIndex);
        return;
    }

    if (Index < 0 || Index >= ListBox1->rowCount())
        throw core::failures::listIndexOutOfBounds(Index);
    const std::string name = rowFileName(Index);
    core::FrameAnchorReader(ItemFolder, PuppyFolder).read(name, ItemX, ItemY, PuppyX, PuppyY);
    const core::AnchorCenters itemCenters{ItemX, ItemY};

    PuppyFile = PuppyFolder + name;
    core::Bitmap puppy = core::readPlacedPuppy(PuppyFile, PuppyX, PuppyY);

    const std::string itemPath = ItemFolder + name;
    // Stamped before it is read: a write by another program while it is read counts as
    // a change at the next Save.
    const core::FileStamp stamp = core::fileStamp(itemPath);
    core::Bitmap item = core::readPlacedItem(itemPath, ItemX, ItemY);
    // Named only once the new item will replace the edited one, so that a Save after a
    // failed switch writes the edited item back to its own file.
    ItemFile = itemPath;
    m_itemFileStamp = stamp;

    ImageItem->setPicture(std::move(item));
    ImagePuppy->setPicture(std::move(puppy));
    penWidthFromButtons();
    // The composition of core::composeFrame (tint, clear, puppy, item), on the window's images.
    TintPuppy();
    composePreview();

    const core::Bitmap& loaded = ImageItem->picture();
    DrawGrid1->setRowCount(loaded.height());
    DrawGrid1->setColCount(loaded.width());
    DrawGrid1->repaintNow();

    ImageList1.reset(loaded.width(), loaded.height());
    ImageList1.add(loaded);

    itemCentersLoaded(itemCenters);
    Changed = false;
    CurrentIndex = Index;
    ListBox1->setItemIndex(Index);
    showPenColor();
}

void TForm1::TintPuppy()
{
    core::tintPuppy(ImagePuppy->picture(), Panel2->color());
    ImagePuppy->pictureChanged();
}

void TForm1::SetBackground(core::TColor color)
{
    BackColor = color;
    composePreview();
}

void TForm1::SpeedButton1Click() { SetBackground(core::clWhite); }
void TForm1::SpeedButton2Click() { SetBackground(core::clBlack); }
void TForm1::SpeedButton3Click() { SetBackground(core::clBlue); }

void TForm1::CheckBox1Click()
{
    PuppyFolder = puppyFolderOfVariant();
    const int row = ListBox1->itemIndex();
    if (row < 0)
        return;
    const std::string path = PuppyFolder + rowFileName(row);
    ImagePuppy->setPicture(core::readBmpFile(path));
    PuppyFile = path;
    TintPuppy();
    composePreview();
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
    // A file another program wrote since it was read or saved here is overwritten only on
    // the user's word; otherwise the edits stay unsaved. A file deleted meanwhile is
    // written back: nothing is overwritten.
    if (core::changedOnDisk(m_itemFileStamp, ItemFile)
        && m_dialogs.askOverwriteChanged(this, QString::fromLocal8Bit(core::absolutePath(ItemFile).c_str()))
               != Dialogs::Answer::Yes)
        return;
    core::writeBmpFile(ImageItem->picture(), ItemFile);
    m_itemFileStamp = core::fileStamp(ItemFile);
    // Then the anchors, when they moved; a failure keeps the move unsaved.
    saveItemCenters();
    Changed = false;
}

} // namespace zarvel::ui
