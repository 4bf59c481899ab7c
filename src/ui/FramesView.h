#pragma once

#include "core/Bitmap.h"
#include "core/Color.h"
#include "core/FrameCheck.h"
#include "core/FrameSheet.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;

namespace zarvel::ui {

class FramesCanvas;
class TForm1;

// The window "Frames": every row of the main window's item list composed on both puppies
// with the main window's background and tint, each picture as zarvel-cli render composes
// it. The edited frame shows the item being edited, unsaved changes included; the others
// follow their files. Composing never blocks the window: pictures are composed a few at a
// time between events, those in view first. Everything is dropped when the window closes.
class FramesView : public QWidget {
    Q_OBJECT
public:
    // At most this many pictures are composed between two events.
    static constexpr int kSliceFrames = 8;

    explicit FramesView(TForm1& form, QWidget* parent = nullptr);
    ~FramesView() override;

    FramesCanvas* canvas() const { return m_canvas; }
    // Composes at most kSliceFrames pictures still to be composed, those in view first.
    // Returns how many it composed.
    int composeSlice();
    // Pictures still to be composed (or, of the edited frame, checked).
    int pendingPictures() const { return m_pendingCount; }
    QString progressText() const;

    // Opens the window, or closes it when open.
    void toggle();

signals:
    // A drag on the edited frame's picture began to move the item.
    void itemMoveStarted();
    // The drag moves the item by dx, dy more preview pixels (right and down positive).
    void itemMoved(int dx, int dy);
    void visibilityChanged(bool visible);

public slots:
    // The main window composed its preview again: the edited item, its place, the
    // background, the tint or the edited row may have changed.
    void editedItemChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a watched path is: a bitmap of a row, or an anchor list (row -1), of the item
    // folder (variant -1) or of a puppy folder.
    struct Watched {
        int variant = -1;
        int row = -1;
    };

    // Picture 0 is on the female puppy, 1 on the male one.
    static core::Variant variantOf(int variant) { return variant == 0 ? core::Variant::Female : core::Variant::Male; }
    void rebuild();
    void clear();
    void followForm();
    int editedRowOfForm() const;
    void markPending(int row, int variant);
    void composeFromFiles(int row, int variant);
    void composeEdited();
    void watchEditedRow();
    // The findings of zarvel-cli check for a picture's frame and puppy, from the files.
    void checkPicture(int row, int variant);
    void schedule();
    void updateProgress();
    void watchFiles();
    void watchBitmaps(int row, int variant);
    QString pathOf(int variant, int row) const;
    void fileChanged(const QString& path);
    void directoryChanged(const QString& path);
    void sourceChanged(const Watched& watched);
    void pictureClicked(int row, int variant);

    TForm1& m_form;
    FramesCanvas* m_canvas;
    QLabel* m_progress;
    QFileSystemWatcher m_watcher;
    QTimer m_sliceTimer;   // composes the next slice
    QTimer m_formTimer;    // follows the main window once its handler is done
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
    bool m_placed = false;
    std::optional<core::PlacedPuppy> m_editedPuppies[core::kVariants];
    core::Bitmap m_preview;
    std::unordered_map<QString, Watched> m_watched;
};

} // namespace zarvel::ui
