#pragma once

#include "core/frame/Animations.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/frame/Composition.h"
#include "core/check/FrameCheck.h"
#include "core/frame/FrameSheet.h"
#include "core/frame/Outfit.h"
#include "ui/FramesSource.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QPoint>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QPushButton;

namespace zarvel::ui {

class FramesCanvas;

// The window "Frames": every row of the editor's item list composed on both puppies with
// the editor's background and tint, each picture as zarvel-cli render composes it. The
// edited frame shows the item being edited, unsaved changes included; the others follow
// their files. Composing never blocks the window: pictures are composed a few at a time
// between events, those in view first. Everything is dropped when the window closes.
// All it knows of the editor comes through its FramesSource.
class FramesView : public QWidget {
    Q_OBJECT
public:
    // At most this many pictures are composed between two events.
    static constexpr int kSliceFrames = 8;
    // A slice also ends once it has taken this long, so that large bitmaps keep events flowing
    // and whatever else runs in the same pass of the event loop (an operation's end, the
    // watcher's news of a thousand files) still has room beside it.
    static constexpr qint64 kSliceMilliseconds = 10;

    // `parent` is the editor's window: the view opens beside it.
    explicit FramesView(FramesSource& source, QWidget* parent = nullptr);
    ~FramesView() override;

    FramesCanvas* canvas() const { return m_canvas; }
    // The selected frames' rows, in row order (FramesCanvas keeps the selection).
    std::vector<int> selectedRows() const;
    // Follows the files changed since (watches them anew, marks their pictures), then
    // composes at most kSliceFrames pictures still to be composed, those in view first;
    // both within the slice's time. Returns how many it composed.
    int composeSlice();
    // Pictures still to be composed (or, of the edited frame, checked); a changed file not
    // yet followed counts as one.
    int pendingPictures() const { return m_pendingCount + int(m_changedFiles.size()); }
    QString progressText() const;

    // Opens the window, or closes it when open.
    void toggle();

    // The status line of operations across frames: their progress, then what they did;
    // `details` is its tooltip (a fit's shift and residual for every frame, say).
    void showStatus(const QString& text, const QString& details = {});
    QString statusText() const;
    QString statusDetails() const;
    // The line on where the edited frame's item sits.
    void showPlace(const QString& text);
    QString placeText() const;
    // The menu of a right click on a picture, with its actions enabled for the selection;
    // shown at a global point unless `show` is false (tests look at it).
    QMenu* contextMenu(QPoint globalPos, bool show = true);
    // The files an operation wrote: the pictures composed from them follow at once.
    void filesWritten(const std::vector<std::string>& paths);

    // ---- playback in place (FramesPlayback.cpp) ----
    // Space or the Play button: every animation plays in place, each row's pictures on both
    // puppies showing its animation's frames in turn at the animation's delay
    // (core::animationDelayMs), looping, the edited frame live; again: stops on the frames
    // shown before. The line beside the button names the delays.
    void togglePlayback();
    bool isPlaying() const { return m_playback.has_value(); }
    QString delaysText() const;
    // The most a change of frame came late since playback started, in milliseconds.
    qint64 playbackLatenessMs() const { return m_playLateness; }

    // ---- notes of a fit on its frames' pictures (FramesViewNotes.cpp) ----
    // After a fit of the frames `fitted`: their notes go, and each frame of `frames` gets
    // its line of `lines` (poor fit, the puppies disagree) as a note, which stays until the
    // frame moves: its values in the item list change, or, edited, its item moves.
    void showFitNotes(const std::vector<std::string>& fitted, const std::vector<std::string>& frames,
                      const std::vector<std::string>& lines);

    // ---- a preview of an operation's result (FramesViewPreview.cpp) ----
    // Shows the rows' pictures with these item bitmaps in place of their files', until
    // endPreview(); `status` says what the preview is. While it shows, the next key pressed
    // in either window (a modifier alone aside) is taken from its window: Escape emits
    // previewDropped(), any other key previewConfirmed(). Replaces a preview shown before.
    // The pictures are composed between events as the others are, those in view first.
    void showPreview(std::vector<std::pair<int, core::Bitmap>> items, const QString& status,
                     const QString& details = {});
    // The pictures follow their files again; the keys are the windows' own again.
    void endPreview();
    bool isPreviewing() const { return !m_previewRows.isEmpty(); }

    // ---- the guide drawn into the pictures (FramesViewGuide.cpp) ----
    // While the source gives a guide (FramesSource::framesGuide), every picture shows the
    // other items of its outfit, each frame of them placed by its own anchors and drawn in the
    // outfit's order (the behind items under the puppy), and the rows' item in the guide's
    // colourway. The other items follow their files; they are read once per frame (for the
    // edited frame once per switch or change of their files, not per stroke). A frame an
    // item lacks is drawn without it, with a note on its pictures.
    // The line naming the guide shown (the outfit, the frames drawn without one of its
    // items, the colourway); empty when none is.
    QString guideText() const;

signals:
    void visibilityChanged(bool visible);
    // The menu's operations on the selected frames (the edited frame being the source of a
    // copy, fit or recolour). A move is by preview pixels, right and up positive.
    void moveSelectedRequested(int right, int up);
    void copyItemRequested();
    void fitRequested();
    void replaceColourRequested(QPoint globalPos);
    // The edited frame's changes into the selected frames: at the same item coordinates, or
    // at the same place against each frame's puppy.
    void applyChangesRequested(bool againstPuppy);
    // The key after a preview: apply it, or drop it.
    void previewConfirmed();
    void previewDropped();
    // The onion skin's button: its settings' popup, at a global point.
    void onionSkinPopupRequested(QPoint globalPos);
    // The menu is about to show: the editor adds its entries (the outfit) at its end.
    void menuOpening(QMenu* menu);

public slots:
    // The editor composed its preview again: the edited item, its place, the background,
    // the tint or the edited row may have changed.
    void editedItemChanged();
    // Another row is highlighted in the list.
    void highlightedRowChanged();
    // The rows were replaced (a folder loaded).
    void rowsChanged();
    // The source's guide may have changed: when it did, every picture is composed again.
    void guideChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a preview shows: the next key of the application (FramesViewPreview.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The folder a watched file lies in: the item folder, or a puppy's.
    enum class Folder { Item, Puppy };
    // What a watched path is: a bitmap of a row, or an anchor list (row -1), of the item
    // folder or of a puppy's folder.
    struct Watched {
        Folder folder = Folder::Item;
        core::Variant variant = core::Variant::Female; // of a puppy's folder
        int row = -1;
    };

    // The canvas shows the female puppy in its column 0, the male one in column 1.
    static core::Variant variantOf(int column) { return column == 0 ? core::Variant::Female : core::Variant::Male; }
    static int columnOf(core::Variant variant) { return variant == core::Variant::Female ? 0 : 1; }
    void rebuild();
    void clear();
    void followSource();
    int editedRowOfSource() const;
    void markPending(int row, core::Variant variant);
    void markRowPending(int row);
    void composeFromFiles(int row, core::Variant variant);
    void composeEdited();
    void watchEditedRow();
    // The findings of zarvel-cli check for a picture's frame and puppy, from the files.
    void checkPicture(int row, core::Variant variant);
    void schedule();
    void updateProgress();
    void watchFiles();
    void watchBitmaps(int row, core::Variant variant);
    // Keeps the paths of m_watched among `failed` (those the watcher could not take) as unwatched.
    void keepUnwatched(const QStringList& failed);
    QString pathOf(const Watched& file) const;
    QString itemFolderPath() const;
    // A watched file changed: kept in m_changedFiles, followed by the next slices.
    void fileChanged(const QString& path);
    void followChangedFiles(const QElapsedTimer& slice);
    void directoryChanged(const QString& path);
    void sourceChanged(const Watched& watched);
    void pictureClicked(int row, int column);
    void createActions();

    FramesSource& m_source;
    FramesCanvas* m_canvas;
    QLabel* m_progress;
    QLabel* m_status;
    QLabel* m_place;
    QAction* m_copyAction;
    QAction* m_fitAction;
    QAction* m_applyAction;
    QAction* m_applyAgainstPuppyAction;
    QFileSystemWatcher m_watcher;
    QTimer m_sliceTimer;   // composes the next slice
    QTimer m_sourceTimer;    // follows the editor once its handler is done
    QTimer m_rebuildTimer; // rows replaced in the item list

    std::optional<core::FrameSheet> m_sheet;
    std::optional<core::FrameCheckLists> m_checkLists;
    std::vector<std::string> m_names;   // file names of the rows, as bytes
    std::vector<char> m_pending;        // per picture: still to be composed
    int m_pendingCount = 0;
    int m_scan = 0;                     // where the search for the next picture goes on
    core::TColor m_back = 0;
    core::TColor m_tint = 0;
    int m_editedRow = -1;
    bool m_itemFolderGone = false; // renamed away or deleted since the rows were taken
    bool m_placed = false;
    std::optional<core::PlacedPuppy> m_editedPuppies[core::kVariants];
    core::Bitmap m_preview;
    std::unordered_map<QString, Watched> m_watched;
    QSet<QString> m_unwatched; // paths of m_watched that the watcher does not hold: missing when asked
    QSet<QString> m_changedFiles; // paths of m_watched changed and not yet followed
    QSet<int> m_previewRows;      // rows showing a preview instead of their files
    std::unordered_map<int, core::Bitmap> m_previewItems; // their item bitmaps
    void composePreview(int row, core::Variant variant);
    // Playback: the animations of the rows, the clock since it started, the next change.
    void createPlaybackControls(QBoxLayout& layout);
    void stopPlayback();
    void playbackTick();
    void updateDelaysLine();
    std::optional<core::AnimationPlayback> m_playback;
    QElapsedTimer m_playClock;
    QTimer m_playTimer;
    qint64 m_playDue = 0;      // when the next change is due, on m_playClock
    qint64 m_playLateness = 0;
    QPushButton* m_playButton = nullptr;
    QLabel* m_delays = nullptr;
    // A fit's note on a row: the anchor values it was given, and the edited item's place.
    struct FitNote {
        core::AnchorCenters centers;
        std::optional<QPoint> editedPlace;
    };
    std::unordered_map<int, FitNote> m_fitNotes;
    // Removes the notes of frames that moved: the edited frame's item in memory, and, when
    // the item list changed, the frames whose values differ from the note's.
    void followFitNotes(bool listChanged);
    void removeFitNote(int row);

    // The guide (FramesViewGuide.cpp). An item of the outfit placed in one frame; no bitmap
    // when it lacks the frame.
    struct GuideLayer {
        std::optional<core::Bitmap> item;
        int x = 0;
        int y = 0;
    };
    void createGuideLine(QBoxLayout& layout);
    // Takes the guide (the source's): its items' folders, and their files watched.
    void takeGuide(FramesGuide guide);
    void clearGuide();
    void updateGuideLine();
    // Composes a picture from the files with the guide; with `item`, that bitmap in place of
    // the row's item, placed by the row's anchors (a preview).
    void composeGuided(int row, core::Variant variant, const core::Bitmap* item = nullptr);
    // The edited frame's picture on a variant with the guide, over its placed puppy.
    void composeEditedGuided(int column, const core::PlacedPuppy& puppy, const core::Bitmap& item, QPoint place);
    // The other items of the outfit in frame `name` on a variant, in the outfit's order (the
    // rows' own item left empty); the names of those lacking it into `lacking`.
    std::vector<GuideLayer> readGuideLayers(const std::string& name, core::Variant variant, QStringList& lacking) const;
    std::vector<core::OutfitLayer> outfitLayers(const std::vector<GuideLayer>& others, const core::Bitmap& own,
                                                int x, int y) const;
    void noteLacking(int row, int column, const QStringList& lacking);
    void guideFileChanged(const QString& path);
    void guideDirectoryChanged(const QString& path);
    // A puppy's list changed: the guide's items are placed against it anew.
    void guidePuppyListChanged(core::Variant variant);
    void forgetEditedGuide();

    FramesGuide m_guide;
    std::vector<std::optional<core::FrameSheet>> m_guideSheets; // per item of the guide; none for the own
    std::optional<std::vector<GuideLayer>> m_editedGuide[core::kVariants]; // read once per switch
    core::Bitmap m_colouredItem;                                         // the edited item in the colourway
    std::unordered_map<int, QStringList> m_guideLacking;                 // per picture: the items it lacks
    bool m_guideLineStale = false;
    QLabel* m_guideLine = nullptr;
    // The guide's files: an item's list (row -1) or a row's bitmap, of the item `item`.
    struct GuideWatched {
        int item = 0;
        int row = -1;
    };
    QFileSystemWatcher m_guideWatcher;
    std::unordered_map<QString, GuideWatched> m_guideWatched;
    QSet<QString> m_guideUnwatched;
};

} // namespace zarvel::ui
