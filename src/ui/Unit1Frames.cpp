// TForm1: the Frames view, a second window of every frame on both puppies, and what it
// asks of the editor (FramesSource).
#include "ui/Unit1.h"

#include "core/frame/Composition.h"
#include "core/frame/Frame.h"
#include "core/files/PTools.h"
#include "core/files/StagingJournal.h"
#include "ui/BackgroundJob.h"
#include "ui/FramesOperations.h"
#include "ui/FramesView.h"
#include "ui/OnionSkinPopup.h"
#include "ui/Shortcuts.h"
#include "ui/controls/ArrowShortcuts.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PalettePopup.h"

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace zarvel::ui {

void TForm1::createFramesView()
{
    // Right of "Female", above the preview's right end: no legacy control is there.
    BtnFrames = new QPushButton(QStringLiteral("Frames"), this);
    BtnFrames->setGeometry(96, 31, 73, 22);
    BtnFrames->setCheckable(true);
    BtnFrames->setFocusPolicy(Qt::NoFocus); // the legacy tab order stays as it is
    BtnFrames->setToolTip(withKeys(QStringLiteral("Every frame on both puppies, live"), Command::FramesView));

    Frames = new FramesView(*this, this);
    showSpeedToolTip(); // the legacy slider's milliseconds, beside the Frames window's delays
    connect(BtnFrames, &QPushButton::clicked, this, [this] { handle([this] { BtnFramesClick(); }); });
    connect(Frames, &FramesView::visibilityChanged, BtnFrames, &QPushButton::setChecked);
    // What the view follows: the preview composed again, the list's highlight, its rows
    // (Load replaces them).
    connect(this, &TForm1::editedItemChanged, Frames, &FramesView::editedItemChanged);
    connect(ListBox1, &QListWidget::itemSelectionChanged, Frames, &FramesView::highlightedRowChanged);
    const QAbstractItemModel* rows = ListBox1->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, Frames, &FramesView::rowsChanged);
    connect(rows, &QAbstractItemModel::modelReset, Frames, &FramesView::rowsChanged);
    // The main window's keys work in the Frames window as well; there the move keys move
    // the selected frames, when there are any.
    createEditShortcuts(*Frames);
    new ArrowShortcuts(*Frames, Qt::AltModifier, [this](int right, int up, bool shift, bool startsGesture) {
        handle([&] {
            if (Frames->selectedRows().empty()) {
                moveKeyPressed(right, up, shift, startsGesture);
                return;
            }
            const int step = shift ? 10 : 1;
            moveSelectedFrames(right * step, up * step, startsGesture);
        });
    });

    // Operations on the selected frames, from the view's menu and shortcuts.
    FramesWork = new BackgroundJob(this);
    m_operations = new FramesOperations(*this, m_dialogs, *FramesWork, *Frames, ImageList1, m_ownWrites, FramesPlanned,
                                        FramesStagedHook, this);
    connect(FramesWork, &BackgroundJob::progress, Frames, [this](const QString& text) {
        if (!text.isEmpty())
            Frames->showStatus(text);
    });
    connect(Frames, &FramesView::moveSelectedRequested, this,
            [this](int right, int up) { handle([&] { moveSelectedFrames(right, up, true); }); });
    connect(Frames, &FramesView::copyItemRequested, this, [this] { handle([this] { copyItemToSelectedFrames(); }); });
    connect(Frames, &FramesView::fitRequested, this, [this] { handle([this] { fitSelectedFramesToPuppy(); }); });
    connect(Frames, &FramesView::replaceColourRequested, this,
            [this](QPoint at) { handle([&] { chooseColourToReplace(at); }); });
    connect(Frames, &FramesView::applyChangesRequested, this,
            [this](bool againstPuppy) { handle([&] { applyChangesToSelectedFrames(againstPuppy); }); });
    connect(Frames, &FramesView::previewConfirmed, this, [this] { handle([this] { confirmApplyPreview(); }); });
    connect(Frames, &FramesView::previewDropped, this, [this] { handle([this] { dropApplyPreview(); }); });
    FramesColours = new PalettePopup(Frames);
    FramesColours->setToolTip(
        QStringLiteral("The colour to replace in the selected frames; a dialog then asks for the colour written"));
    FramesColours->onPick = [this](core::TColor from) { handle([&] { askReplacementColour(from); }); };
    // The onion skin's settings, from the Frames window's button.
    OnionPopup = new OnionSkinPopup(Frames);
    OnionPopup->onChange = [this](bool shown, const core::OnionSkinSettings& settings) {
        handle([&] { setOnionSkin(shown, settings); });
    };
    connect(Frames, &FramesView::onionSkinPopupRequested, this, [this](QPoint at) {
        OnionPopup->setState(m_onionSkin, m_onionSettings);
        OnionPopup->popup(at);
    });
    // Ctrl+Shift+O in either window: the onion skin.
    for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frames)}) {
        auto* shortcut = new QShortcut(keysOf(Command::OnionSkin), window);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { handle([this] { toggleOnionSkin(); }); });
    }
    // Ctrl+Shift+W in either window: the other items of the edited item's outfit; the Frames
    // window's menu picks the outfit.
    for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frames)}) {
        auto* shortcut = new QShortcut(keysOf(Command::Outfit), window);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { handle([this] { toggleOutfit(); }); });
    }
    connect(Frames, &FramesView::menuOpening, this, [this](QMenu* menu) {
        const QStringList names = outfitNames();
        QMenu* outfits = menu->addMenu(QStringLiteral("Outfit"));
        outfits->setToolTipsVisible(true);
        outfits->setEnabled(!names.isEmpty());
        QAction* shown = outfits->addAction(QStringLiteral("Show the outfit\t") + keysText(Command::Outfit), this,
                                            [this] { handle([this] { toggleOutfit(); }); });
        shown->setCheckable(true);
        shown->setChecked(outfitShown());
        shown->setToolTip(QStringLiteral("The other items of the outfit worn with the edited one, as a guide: never "
                                         "saved, picked or rendered with it"));
        outfits->addSeparator();
        for (const QString& name : names) {
            QAction* pick = outfits->addAction(name, this, [this, name] { handle([&] { showOutfit(name); }); });
            pick->setCheckable(true);
            pick->setChecked(outfitShown() && shownOutfit() == name);
        }
        // The pack's colourways of the item, drawn into the Frames window's pictures alone.
        const QStringList colourways = colourwayNames();
        const QString shownWay = shownColourway();
        QMenu* ways = menu->addMenu(QStringLiteral("Colourway"));
        ways->setToolTipsVisible(true);
        ways->setEnabled(!colourways.isEmpty());
        auto* group = new QActionGroup(ways);
        for (const QString& name : QStringList{QString()} + colourways) {
            QAction* pick = ways->addAction(name.isEmpty() ? QStringLiteral("Own colours") : name, this,
                                            [this, name] { handle([&] { showColourway(name); }); });
            pick->setCheckable(true);
            pick->setChecked(shownWay == name);
            pick->setActionGroup(group);
            pick->setToolTip(name.isEmpty() ? QStringLiteral("The pictures in the item's own colours")
                                            : QStringLiteral("The pictures drawn in the pack's colourway \"%1\", as "
                                                             "render draws it: a guide only, the item and its files "
                                                             "stay as they are")
                                                  .arg(name));
        }
    });
    connect(Frames, &FramesView::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            loadNeighbours();
            showItemPlace();
        }
    });
    // Ctrl+Shift+F in either window.
    for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frames)}) {
        auto* shortcut = new QShortcut(keysOf(Command::FramesView), window);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, BtnFrames, &QPushButton::click);
    }
}

void TForm1::BtnFramesClick()
{
    // The folder is put right before the view reads it, and told once the view shows.
    std::vector<std::string> recovered;
    if (!Frames->isVisible() && !ItemFolder.empty()) {
        for (const core::RecoveredWrite& done : core::recoverInterruptedWrites(ItemFolder).recovered)
            recovered.push_back(done.message());
    }
    Frames->toggle();
    tellRecovered(recovered);
    BtnFrames->setChecked(Frames->isVisible());
}

int TForm1::rowCount() const
{
    return ListBox1->rowCount();
}

std::string TForm1::rowName(int row) const
{
    return rowFileName(row);
}

int TForm1::highlightedRow() const
{
    return ListBox1->itemIndex();
}

const core::Bitmap& TForm1::editedItem() const
{
    return ImageItem->picture();
}

core::TColor TForm1::tint() const
{
    return Panel2->color();
}

core::PlacedPuppy TForm1::placedPuppy(core::Variant variant) const
{
    // Read and placed as the Female box reads the edited frame's puppy of a variant.
    const std::string folder = core::puppyFolderOf(m_puppiesFolder, variant);
    core::PlacedPuppy puppy = core::readFramePuppy(core::FrameAnchorReader(core::folderPart(ItemFile), folder),
                                                   folder, core::namePart(ItemFile));
    core::tintPuppy(puppy.bitmap, Panel2->color());
    return puppy;
}

void TForm1::activate(int row, core::Variant variant)
{
    handle([&] {
        const bool female = variant == core::Variant::Female;
        if (row == editedRow()) {
            // The edited frame stays, unsaved changes and all: only its puppy changes.
            if (CheckBox1->isChecked() != female) {
                CheckBox1->setChecked(female);
                CheckBox1Click();
            }
            return;
        }
        guardedSwitch([&] {
            // The variant as the picture's puppy, put back when the switch fails.
            const bool wasFemale = CheckBox1->isChecked();
            const std::string puppyFolder = PuppyFolder;
            CheckBox1->setChecked(female);
            PuppyFolder = puppyFolderOfVariant();
            try {
                switchTo(row);
            } catch (...) {
                CheckBox1->setChecked(wasFemale);
                PuppyFolder = puppyFolder;
                throw;
            }
        });
    });
}

void TForm1::dragItem(int right, int down)
{
    // The view counts downwards as positive, the move upwards.
    handle([&] { moveItem(right, -down); });
}

bool TForm1::guardChanges()
{
    bool goOn = false;
    handle([&] { goOn = !keepChanges(); });
    return goOn;
}

void TForm1::filesChanged()
{
    handle([&] {
        const int row = editedRow();
        if (row >= 0)
            switchTo(row);
    });
}

} // namespace zarvel::ui
