#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/check/FrameCheck.h"
#include "core/frame/Colourway.h"
#include "core/frame/FrameSheet.h"

#include <QPoint>

#include <string>
#include <vector>

namespace zarvel::ui {

// What the Frames view shows and does, asked of the editor that owns it: the rows of the
// item list, the edited frame with its item in memory, the preview's colours, and the
// editor's own steps (a switch, a move, the unsaved-changes guard, reading the edited frame
// again). The main window implements it (Unit1Frames.cpp); tests drive the view with a fake.
// The owner tells the view of changes through its slots (FramesView::editedItemChanged,
// highlightedRowChanged, rowsChanged, guideChanged).

// What the Frames view draws into its pictures beside the rows' item, as a guide only (never
// in the item, its files or an operation): the other items of an outfit worn with it, and a
// colourway of the pack the rows' item is drawn in.
struct FramesGuide {
    // An item of the outfit, in the outfit's order.
    struct Item {
        std::string folder;      // its item folder, ending in the separator
        std::string name;        // as the outfit names it, for the view's line
        bool behind = false;     // drawn before the figure
        bool own = false;        // the rows' item itself: drawn from its files or the edited one
        core::ColourMap colours; // the colourway it is worn in; empty: its own colours
        bool operator==(const Item& other) const
        {
            return folder == other.folder && name == other.name && behind == other.behind && own == other.own
                   && colours == other.colours;
        }
    };
    std::string outfit;      // the outfit shown; empty: none
    std::vector<Item> items; // empty when no outfit is shown
    std::string colourway;   // the colourway the rows' item is drawn in; empty: its own colours
    core::ColourMap colours; // its map (applyColourway)

    bool shown() const { return !items.empty() || !colourway.empty(); }
    bool operator==(const FramesGuide& other) const
    {
        return outfit == other.outfit && items == other.items && colourway == other.colourway
               && colours == other.colours;
    }
    bool operator!=(const FramesGuide& other) const { return !(*this == other); }
};

class FramesSource {
public:
    virtual ~FramesSource() = default;

    // ---- the rows: the item list's bitmaps, one frame each ----
    virtual int rowCount() const = 0;
    // The file name of a row (0 <= row < rowCount()), as bytes.
    virtual std::string rowName(int row) const = 0;
    // The folder the rows are of, and the folder holding the puppy folders; each ends in
    // the separator.
    virtual std::string itemFolder() const = 0;
    virtual std::string puppiesFolder() const = 0;
    // The row highlighted in the list (playback moves it), -1 for none.
    virtual int highlightedRow() const = 0;

    // ---- the edited frame ----
    // The row being edited; -1 when no frame is, or the rows are of another folder.
    virtual int editedRow() const = 0;
    // The edited item as held in memory, unsaved changes included, and its left and top
    // in the preview.
    virtual const core::Bitmap& editedItem() const = 0;
    virtual QPoint editedItemPlace() const = 0;
    // The edited frame's puppy on `variant`, read, placed by that puppy's anchors and
    // tinted, as a switch to that variant places it. Fails as reading it fails.
    virtual core::PlacedPuppy placedPuppy(core::Variant variant) const = 0;
    virtual core::TColor background() const = 0;
    virtual core::TColor tint() const = 0;
    // The guide the pictures are drawn with; none by default. Asked again when the rows are
    // replaced and when the owner calls guideChanged().
    virtual FramesGuide framesGuide() const { return {}; }

    // ---- the editor's steps ----
    // Makes `row` on `variant`'s puppy the edited frame: a switch through the guard a click
    // on the row runs (changes kept on the user's word switch nothing). On the edited row
    // itself nothing is read again and nothing asked: only the variant changes, as the
    // Female box changes it. A failure is shown, and the edited frame stays as it was.
    virtual void activate(int row, core::Variant variant) = 0;
    // A drag moves the edited item: beginItemMove() when it starts (the drag is one step of
    // undo), then dragItem() for each step in preview pixels, right and down positive. A
    // failure is shown, and the item stays where it was.
    virtual void beginItemMove() = 0;
    virtual void dragItem(int right, int down) = 0;
    // Before an operation writes frames of the item folder: the unsaved-changes guard of a
    // switch (Autosave saves, otherwise the user is asked; a failure is shown). True when
    // the operation may go on: nothing unsaved, saved, or given up on the user's word.
    virtual bool guardChanges() = 0;
    // After an operation wrote frames of the item folder: the edited frame is read again
    // from its files (its unsaved changes were given up at the guard). A failure is shown.
    virtual void filesChanged() = 0;
};

} // namespace zarvel::ui
