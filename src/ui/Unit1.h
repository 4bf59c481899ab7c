#pragma once

#include "core/anchors/AnchorListWrite.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/files/FileStamp.h"
#include "core/frame/Frame.h"
#include "core/frame/FrameList.h"
#include "core/operations/FrameOperations.h"
#include "core/frame/OnionSkin.h"
#include "core/editing/PixelTools.h"
#include "core/editing/RecentColours.h"
#include "core/editing/Selection.h"
#include "core/editing/UndoHistory.h"
#include "ui/ChangedFlag.h"
#include "ui/FramesOperations.h"
#include "ui/FramesSource.h"
#include "ui/GridTools.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFileSystemWatcher;
class QKeyEvent;
class QMenu;
class QPainter;
class QPushButton;
class QTimer;

namespace zarvel::ui {

class ColorSwatch;
class Dialogs;
class BackgroundJob;
class DrawGrid;
class FilenameEdit;
class FramesView;
class OnionSkinPopup;
class ImageView;
class ListBox;
class PalettePopup;
class SpeedButton;
class Timer;
class TrackBar;

// A standard colour dialog's remembered colour; the dialog itself is opened through Dialogs.
struct ColorDialog {
    core::TColor Color = core::clBlack;
};

// The main window "Zarvel MainForm": every control of the editor, all editor state and
// every handler. Handlers are thin: they read controls, call the core, write controls.
// A handler that fails throws core::Failure; handle() runs it and shows the error box.
// The Frames view sees it as its FramesSource, the grid's tools as their GridToolsHost, the
// operations across frames as their FramesOperationsHost.
class TForm1 : public QWidget, public FramesSource, public GridToolsHost, public FramesOperationsHost {
    Q_OBJECT
public:
    // `programFile` is the path of the program file; the puppy folders lie beside it.
    TForm1(const std::string& programFile, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs a handler; a failure ends it and is shown in the error box.
    void handle(const std::function<void()>& handler) override;

    // ---- controls ----
    FilenameEdit* FilenameEdit1;  // path of the item folder's liste.txt, with a browse button
    QPushButton* Button1;         // "Load": lists the bitmaps of the edit's folder in ListBox1
    QCheckBox* CheckBox1;         // "Female": the puppy variant, puppy_f (ticked) or puppy_m
    ImageView* Image1;            // the 161 x 121 preview: background, tinted puppy, item
    ImageView* ImageItem;         // the edited item at its own size: the grid edits it, Save writes it
    ImageView* ImagePuppy;        // the frame's puppy, tinted; hidden, drawn into the preview
    QPushButton* BtnSave;         // "Save": writes the edited item, after a move its anchors (Ctrl+S)
    QCheckBox* cbAutosave;        // "Autosave": a switch or close saves changes without asking
    SpeedButton* SpeedButton1;    // "W": white preview background
    SpeedButton* SpeedButton2;    // "B": black preview background
    SpeedButton* SpeedButton3;    // "Bl": blue preview background
    SpeedButton* SpeedButton4;    // builds the animation from a range of rows
    SpeedButton* SpeedButton7;    // plays the animation in the preview
    SpeedButton* SpeedButton8;    // stops playback
    SpeedButton* SpeedButton9;    // "?": the About box
    ListBox* ListBox1;            // the item list, one row per frame; a click switches to it
    TrackBar* TrackBar1;          // playback speed, 50 to 500 ms per frame
    ColorSwatch* Panel1;          // drawing colour (right click: the item's colour table)
    ColorSwatch* Panel2;          // the puppy's tint colour
    ColorSwatch* Panel3;          // the grid's background colour
    SpeedButton* sbMouse;         // no tool: the grid only selects cells
    SpeedButton* sbDraw;          // draws with the drawing colour
    SpeedButton* sbDel;           // erases to white (transparent)
    SpeedButton* sbSelect;        // pipette: picks the drawing colour from the item
    SpeedButton* sbPen1;          // pen width 1
    SpeedButton* sbPen2;          // pen width 3
    SpeedButton* sbPen3;          // pen width 5
    SpeedButton* sbShowPuppy;     // the preview shows through the grid's empty cells
    SpeedButton* sbGutter;        // grid lines, from 5-pixel cells on
    SpeedButton* sbzoomin;        // grid cells one pixel larger (up to 20)
    SpeedButton* sbZoomOut;       // grid cells one pixel smaller (down to 2)
    SpeedButton* sbundo;          // undoes the latest gesture (Ctrl+Z)
    DrawGrid* DrawGrid1;          // the item's pixels magnified, where the tools apply
    PalettePopup* PenPalette;     // the edited item's colour table, under Panel1

    // ---- beyond the legacy controls ----
    QPushButton* BtnFrames; // opens and closes the Frames view, as Ctrl+Shift+F does
    FramesView* Frames = nullptr; // the window of every frame on both puppies
    BackgroundJob* FramesWork;  // runs an operation across frames between events
    // Test seam: runs on FramesWork's thread when an operation's planned files start to be
    // written, before any is staged; empty in the program, tests cancel the work there.
    std::function<void()> FramesPlanned;
    // Test seam: runs on FramesWork's thread once an operation's files are staged, just
    // before they are compared with what its plan read and renamed into place.
    std::function<void()> FramesStagedHook;
    PalettePopup* FramesColours; // the edited item's colours, for a colour replaced across frames

    // ---- components without a place on the window ----
    ColorDialog ColorDialog1;            // draw colour
    ColorDialog ColorDialog2;            // puppy tint
    ColorDialog ColorDialog3;            // grid background
    core::UndoHistory ImageList1;        // undo and redo of the item's gestures
    core::FrameList ImageList2{161, 121}; // animation frames
    Timer* Timer1;                       // playback: one frame per tick

    // ---- editor state ----
    std::string ItemFolder;
    std::string PuppyFolder;
    core::TColor BackColor = 0;
    int PuppyX = 0;
    int PuppyY = 0;
    int ItemX = 0;
    int ItemY = 0;
    std::string PuppyFile;
    std::string ItemFile;
    ChangedFlag Changed{*this}; // also the window's modified mark
    int CurrentIndex = 0;
    int AnimFrame = 0;
    int AnimStart = 0;
    int PenWidth = 1; // the drawing tools' pen: 1, 3 or 5, as the pen button that is down

    // ---- handlers of the window (Unit1.cpp) ----
    void FormCreate();
    // Whether the window may close: unsaved changes are saved (Autosave) or, on the
    // user's word, given up.
    bool FormCloseQuery();
    // Starts on an item folder or a file in it given on the command line: the path goes
    // into the file-name edit and Load runs (a failure is shown).
    void startOn(const std::string& path);

    // ---- the item list, item switching, preview colours and variant, Save (Unit1Items.cpp) ----
    void Button1Click();
    void ListBox1Click();
    void LoadItem(int Index);
    void TintPuppy();
    void SetBackground(core::TColor color);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void CheckBox1Click();
    void Panel2Click();
    void BtnSaveClick();

    // ---- grid, tools and undo (Unit1Editor.cpp) ----
    // Decides the fills of `count` cells of grid row `row` from column `col` on.
    // Pure black item pixels are marked: they turn transparent when the item is loaded.
    void DrawGrid1DrawCell(int row, int col, int count, core::TColor* fills, bool* changed, bool* marked);
    bool DrawGrid1SelectCell(int col, int row);
    void DrawGrid1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A gesture on the grid begins: its changes are undone together.
    void DrawGrid1GestureStart();
    void sbzoominClick();
    void sbZoomOutClick();
    void sbShowPuppyClick();
    void Panel3Click();
    void sbMouseClick();
    void sbDrawClick();
    void sbDelClick();
    void sbSelectClick();
    void sbPen1Click();
    void sbPen2Click();
    void sbPen3Click();
    void SetPenWidth(int width);
    void Panel1Click();
    // Opens the colour table of an item that has one under Panel1; a pick sets the
    // drawing colour.
    void showPenPalette();
    // The drawing colour was chosen or drawn with: first among the recent colours, which
    // the pen swatch's popup offers beside the colour table (or alone, without one).
    void noteDrawingColour();
    const core::RecentColours& recentColours() const { return m_recentColours; }
    void sbundoClick();
    // Ctrl+Shift+Z, Ctrl+Y: brings back what undo took back, one gesture at a time.
    void Redo();

    // ---- the grid's tools beyond the legacy buttons (GridTools; Unit1Tools.cpp forwards) ----
    // Keys while the grid has the focus, and the grid's right-click menu ToolsMenu: G fill,
    // L line, U rectangle (Shift+U filled), M selection; B, E, I press the draw, erase and
    // pipette buttons, which choose Legacy. Each gesture of a tool is one step of undo.
    using GridTool = ui::GridTool;
    GridTool gridTool() const { return m_tools->tool(); }
    void chooseTool(GridTool tool);
    // A key of the tools; true when it was one.
    bool DrawGrid1Key(QKeyEvent* event);
    void DrawGrid1DragEnd();
    void showToolsMenu(const QPoint& globalPos);
    // Shift+H, Shift+V: the floating pixels, the selection, or the whole item.
    void mirrorItem(bool horizontally);
    // Enter: floating pixels go into the item (one step of undo); Escape drops them.
    void commitSelection();
    void cancelSelection();
    // Delete: the selection becomes white.
    void deleteSelection();
    // Ctrl+C, Ctrl+X, Ctrl+V with the system clipboard: the selection (or the whole item)
    // as an image with alpha, white transparent; a pasted image floats in the selection.
    void copySelection();
    void cutSelection();
    void pasteClipboard();
    const core::Selection& selection() const { return m_tools->selection(); }
    QMenu* ToolsMenu;

    // ---- the Frames view (Unit1Frames.cpp) ----
    void BtnFramesClick();
    // What the Frames view asks of the editor (FramesSource).
    int rowCount() const override;
    std::string rowName(int row) const override;
    std::string itemFolder() const override { return ItemFolder; }
    std::string puppiesFolder() const override { return m_puppiesFolder; }
    int highlightedRow() const override;
    // The row of the item list showing the edited item; -1 when it shows another folder or
    // no item was switched to.
    int editedRow() const override;
    const core::Bitmap& editedItem() const override;
    QPoint editedItemPlace() const override { return {ItemX, ItemY}; }
    core::PlacedPuppy placedPuppy(core::Variant variant) const override;
    core::TColor background() const override { return BackColor; }
    core::TColor tint() const override;
    // The outfit shown (Ctrl+Shift+W) and the colourway chosen in the Frames window's menu
    // (Unit1Outfit.cpp).
    FramesGuide framesGuide() const override;
    void activate(int row, core::Variant variant) override;
    void dragItem(int right, int down) override;
    bool guardChanges() override;
    void filesChanged() override;

    // ---- operations on the frames selected in the Frames view (Unit1Operations.cpp) ----
    // Each first runs the unsaved-changes guard of a switch, then plans and writes its files
    // on a worker thread (FramesWork; Escape cancels before anything is written), all of them
    // at once; it is one step of undo, and the edited frame is read again from its files.
    // Problems stop it with nothing written, shown in the error box.
    // Moves the selected frames' items `right` preview pixels to the right and `up` upwards.
    // A move key held down is one step of undo: `startsGesture` on its first press.
    void moveSelectedFrames(int right, int up, bool startsGesture);
    // The edited frame's item into the selected frames, in its place against each frame's
    // puppy (of the variant shown); frames whose colour tables cannot hold its colours are
    // converted on the user's word.
    void copyItemToSelectedFrames();
    // The selected frames' items placed where their puppies moved against the edited frame's;
    // the status line reports each shift and residual, a box lists the poor fits.
    void fitSelectedFramesToPuppy();
    // Asks for the colour that replaces `from` (a colour of the edited item) in the selected
    // frames, starting with the drawing colour, and replaces it.
    void askReplacementColour(core::TColor from);
    // Replaces `from` by `to` in the selected frames; pure black is refused.
    void replaceColourInSelectedFrames(core::TColor from, core::TColor to);
    // Opens the edited item's colours at a global point; a pick asks for its replacement.
    void chooseColourToReplace(QPoint globalPos);
    // The edited item's colours other than white, in the order they first appear.
    std::vector<core::TColor> editedItemColours() const;

    // ---- the edited frame's changes into the selected frames (Unit1Apply.cpp) ----
    // Ctrl+Shift+E (Ctrl+Alt+Shift+E against each puppy) in the Frames window: the pixels
    // in which the edited item differs from its file are planned into the selected frames,
    // whose pictures show the result; the next key writes it (one step of undo; the edited
    // frame keeps its unsaved changes and its own steps), Escape drops it.
    void applyChangesToSelectedFrames(bool againstPuppy);
    void confirmApplyPreview();
    void dropApplyPreview();
    bool isApplyPreviewShown() const { return m_pendingApply != nullptr; }
    // Whether a files step writes the edited frame's bitmap or the item folder's list: only
    // then its undo and redo run the unsaved-changes guard and read the edited frame again.
    bool writesEditedFrame(const core::FramePlan& plan) const override;
    // Whether the edited item's pixels and place are again those of its files, as Save
    // would find them (its changes undone): then nothing unsaved is lost.
    bool editedFrameAsInFiles() const;

    // ---- the other items of an outfit worn with the edited one (Unit1Outfit.cpp) ----
    // Ctrl+Shift+W in either window: the other items of an outfit of the item's pack that
    // holds the edited item (the first one, or the one chosen in the Frames window's menu),
    // each frame placed by its own anchors, in the outfit's order, the items behind the
    // figure under it: in the preview and the grid's show-through; where an item drawn after
    // the edited one covers its pixels, the grid shows it faintly over them, so that they
    // stay editable. Read from their files and followed live. A guide only: never in the
    // item, never picked, filled or selected, never saved or rendered with the item.
    void toggleOutfit();
    bool outfitShown() const { return m_outfitShown; }
    // The outfits of the pack that hold the edited item; an empty list without a pack.
    QStringList outfitNames() const;
    // Shows the outfit of that name (one of outfitNames()).
    void showOutfit(const QString& name);
    QString shownOutfit() const { return QString::fromStdString(m_outfitShownName); }
    // The colourways of the pack that apply to the item folder, in the pack file's order; an
    // empty list without a pack.
    QStringList colourwayNames() const;
    // The Frames window's pictures drawn in that colourway (one of colourwayNames()), or in
    // the item's own colours for an empty name. A guide only: the item, the grid and the
    // preview stay as they are, and nothing is saved.
    void showColourway(const QString& name);
    QString shownColourway() const { return QString::fromStdString(framesGuide().colourway); }

    // ---- the onion skin, and where the item sits (Unit1Onion.cpp) ----
    // Ctrl+Shift+O in either window: the items of the frames before and after the edited one
    // within its animation (looping), placed by their own anchors, faintly and tinted (the
    // previous red, the next blue) in the preview and the grid where the edited item is
    // empty. A guide only: never in the item, never picked, never saved or rendered.
    void toggleOnionSkin();
    bool onionSkin() const { return m_onionSkin; }
    // Shown or not, and how: from the Frames window's popup (OnionPopup).
    const core::OnionSkinSettings& onionSkinSettings() const { return m_onionSettings; }
    void setOnionSkin(bool shown, const core::OnionSkinSettings& settings);
    OnionSkinPopup* OnionPopup = nullptr;
    // For the Frames window's status line: the edited frame's CenterX and CenterY, the
    // item's offset from the shown puppy's top-left, and its change from the previous row's.
    QString itemPlaceText() const;

    // ---- placing the item (Unit1Placement.cpp) ----
    // Alt+Left/Right/Up/Down move the edited frame's item by one preview pixel, with Shift
    // by 10; a key press with its repeats is one gesture. Another window (the Frames view's
    // drag) moves it the same way: beginItemMove() when the drag starts, then moveItem()
    // for each step, each run through handle().
    // A gesture that moves the item begins: its moves are one step of undo.
    void beginItemMove() override;
    // Moves the edited frame's item `right` preview pixels to the right and `up` upwards
    // (negative: left, down): CenterX lowers by `right`, CenterY rises by `up`. The item is
    // placed again, the preview composed and the grid repainted at once; the move joins the
    // gesture's undo step and marks the item changed. Save then writes the anchors into the
    // item folder's list. Does nothing without an edited item or for an item of a puppy
    // folder (whose list is never written). A value that would leave the 32-bit range fails
    // with "Integer overflow", and nothing moves.
    void moveItem(int right, int up);
    // The edited frame's item anchors as moved (CenterX, CenterY).
    core::AnchorCenters itemCenters() const { return m_itemCenters; }

    // ---- animation, and the About box (Unit1Animation.cpp) ----
    void SpeedButton4Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void Timer1Timer();
    void TrackBar1Change();
    // The speed slider's tooltip names its milliseconds.
    void showSpeedToolTip();
    void SpeedButton9Click();

    // The preview's bitmap; an image without one first gets a white 161 x 121 bitmap.
    core::Bitmap& preview();
    // Folder of the program file, ending in the separator.
    const std::string& programFolder() const { return m_programFolder; }

signals:
    // The preview was composed again: the edited item or its place, the puppy, the
    // background or the tint may have changed, or another row is being edited.
    void editedItemChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createFramesView();
    // Save, undo and redo keys of a window: the main window and the Frames view.
    void createEditShortcuts(QWidget& window);
    void connectHandlers();
    void setTabOrder();
    std::string rowFileName(int row) const;
    std::string puppyFolderOfVariant() const;
    // The puppy and item drawn over the preview as it is (core::drawOver).
    void drawPuppyAndItem();
    // The preview composed in full from the puppy and item images (core::composePlaced).
    void recomposePreview();
    // The preview's picture was drawn again: shown, and told to the Frames view.
    void previewChanged();
    void penWidthFromButtons();
    // The unsaved-changes guard of a switch and of closing: with Changed set, Autosave
    // saves (a failure throws), otherwise the user is asked. True when the changes stay:
    // the user keeps them (No, Abort, Escape), or Autosave did not write them because the
    // user declined to overwrite a file another program changed.
    bool keepChanges();
    // Runs the guard once, then `switches` (one item switch or several) unless the user
    // keeps the changes. When the item was not switched, or a failure (of the autosave or a
    // switch) ends it, the list shows the edited row again; the failure is passed on.
    void guardedSwitch(const std::function<void()>& switches);
    // Steps of an item switch after its guard: reads and places the frame of row Index,
    // and only once all of it was read replaces the edited item, its place and its files.
    void switchTo(int Index);
    void showEditedRow();
    // The caption names the edited item's file and its folder, with the modified mark.
    void showEditedFile();
    // Before pixels left..right-1, top..bottom-1 of the item change: kept for undo, the
    // item marked changed.
    void recordChange(int left, int top, int right, int bottom) override;
    bool itemLoaded() const { return !ItemFile.empty(); }
    // After an undo or redo that was done: the item marked changed when it now differs
    // from before, the preview composed again in full, the grid repainted.
    void followHistory(const core::UndoHistory::Step& step);
    // Panel1 shows the colour painting will store (the nearest entry of a colour table),
    // marked while that is pure black.
    void showPenColor();
    // Save's question before it writes over another program's change of the file: true
    // on Yes.
    bool overwriteAllowed(const std::string& path);
    // A write of several files that was interrupted in the folder (a crash, a kill) is put
    // right before the folder is used (core::recoverInterruptedWrites), and told: in a box
    // on the main window, and in the Frames view's status line while it is open.
    void recoverFolder(const std::string& folder) override;
    void tellRecovered(const std::vector<std::string>& messages);
    // Placement: the move keys; the anchors of a switched-to item, as read and as saved,
    // and whether its folder is a puppy folder (one of puppyFolders(), whose lists are
    // never written); an undone or redone move followed (anchors and place).
    void createMoveKeys();
    // A press of a move key (with Shift: 10 pixels); `startsGesture` unless it repeats.
    void moveKeyPressed(int right, int up, bool shift, bool startsGesture);
    void itemCentersLoaded(core::AnchorCenters centers);
    void followMove(const core::UndoHistory::Step& step);
    std::vector<std::string> puppyFolders() const;
    bool itemFolderIsPuppyFolder() const;
    // Operations across frames: the selected rows as core frames (fails when none are
    // selected); the flow of a run and of the undo and redo of its files step
    // (FramesOperations), and what that flow asks of the window (Unit1Operations.cpp).
    core::FrameSelection selectedFrames() const;
    core::Bitmap& editedPixels() override;
    bool guardFilesWrite(bool& itemGivenUp) override;
    void rereadEditedFrame() override;
    void historyChanged() override;
    FramesOperations* m_operations = nullptr;

    // The outfit's other items for the edited frame, read at a switch, a variant switch and
    // when their files change, while the outfit is shown; the Frames view is then told that
    // its guide may have changed (framesGuide).
    void loadOutfit();
    void readOutfit(); // loadOutfit's reading alone
    // Composes the preview with the outfit; false when none is shown.
    bool composeOutfitPreview();
    void outfitCells(int row, int col, int count, core::TColor* fills, bool* changed) const;
    struct OutfitGuideItem {
        std::string folder;
        bool behind = false;
        bool edited = false;                   // the item being edited: drawn from memory
        std::optional<core::PlacedFrame> frame; // none: the item lacks the frame
    };
    bool m_outfitShown = false;
    std::string m_outfitChosen;    // the outfit picked in the menu; empty: the first
    std::string m_outfitShownName; // the outfit shown, empty when none could be
    std::vector<OutfitGuideItem> m_outfitItems;
    QFileSystemWatcher* m_outfitWatch = nullptr;
    QTimer* m_outfitReload = nullptr;
    std::string m_framesColourway; // the Frames window's colourway; empty: the item's own colours

    // The onion skin's neighbours (previous and next rows), read at a switch while the skin
    // or the Frames view is shown; drawn over the preview and in the grid.
    void loadNeighbours();
    void drawOnionSkin();
    void onionSkinCells(int row, int col, int count, core::TColor* fills, bool* changed) const;
    void showItemPlace();
    bool m_onionSkin = false;
    core::OnionSkinSettings m_onionSettings;
    // The neighbours within the edited frame's animation, farthest first (drawn in that
    // order), each with its opacity and tint; and the row before, for the place line.
    struct OnionNeighbour {
        core::PlacedFrame frame;
        int percent = core::kOnionSkinPercent;
        core::TColor tint = core::clInvalid;
    };
    std::vector<OnionNeighbour> m_neighbours;
    std::optional<core::PlacedFrame> m_previousRow;

    std::string m_programFolder;
    // The folder holding puppy_f/ and puppy_m/: the figure of the loaded folder's pack, else
    // the program folder.
    std::string m_puppiesFolder;
    // The item file as it was when read or last saved, to tell another program's writes.
    core::FileStamp m_itemFileStamp;
    // What Save and the operations wrote, so that no later question takes it for another
    // program's write.
    core::WrittenFiles m_ownWrites;
    // The history's position when the item was switched to or saved: undo back to it
    // clears the modified mark.
    std::uint64_t m_savedPosition = 0;
    core::AnchorCenters m_itemCenters;  // the edited frame's item anchors, moved
    core::AnchorCenters m_savedCenters; // and as its list holds them since the switch or Save
    bool m_itemInPuppyFolder = false;   // the edited item is a puppy's: it does not move
    std::vector<core::TColor> m_pixelRow; // one row of pixels, read for the grid

    // The grid's tools, and what they ask of the window (GridToolsHost, Unit1Tools.cpp).
    void createTools();
    bool toolItemLoaded() const override { return itemLoaded(); }
    core::Bitmap& toolItem() override;
    core::TColor drawingColour() const override { return ColorDialog1.Color; }
    int toolPenWidth() const override { return PenWidth; }
    void recordChanged(const core::Bitmap& before, const core::PixelRect& area) override;
    void beginGesture() override { ImageList1.beginGesture(); }
    void drawnWith() override { noteDrawingColour(); }
    void toolChangedItem() override;
    // Commits floating pixels before undo, redo, Save or a switch use the item.
    void settleSelection() { m_tools->settle(); }
    GridTools* m_tools = nullptr;
    Dialogs& m_dialogs;
    core::RecentColours m_recentColours;
    // The planned changes of a preview shown in the Frames view (Unit1Apply.cpp).
    struct PendingApply;
    std::shared_ptr<PendingApply> m_pendingApply;
    void commitApply(std::shared_ptr<PendingApply> pending);
};

} // namespace zarvel::ui
