// Placing the edited frame's item: the move keys, undo with strokes, the guard, and the
// anchors Save writes into the item folder's liste.txt.
#include "EditorFixture.h"

#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QLineEdit>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;

namespace {

struct Placement : Editor {
    std::string list() const { return fixture.items + "liste.txt"; }
    std::string listBytes() const
    {
        std::ifstream in(list(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void SetUp() override
    {
        Editor::SetUp();
        // Shortcuts work in the active window.
        form.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(form.isActiveWindow());
    }

    // Alt (and Shift) with an arrow, pressed with the grid focused or `focus`.
    void alt(int code, bool shift = false, QWidget* focus = nullptr, int repeats = 0, bool flagged = true)
    {
        hold(code, repeats, flagged, Qt::AltModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier), focus);
    }

    // The puppy's grey as the start tint (0x0080FF) leaves it.
    static constexpr TColor kTinted = 0x008080;

    // The grid shows the tinted puppy through a white item pixel exactly where the puppy
    // (20 x 20 at left 70, top 61) lies under it, the grid's white elsewhere.
    static TColor puppyOrBackground(int x, int y)
    {
        return x >= 70 && x < 90 && y >= 61 && y < 81 ? kTinted : core::clWhite;
    }
    void expectShowThrough(int col, int row)
    {
        EXPECT_EQ(shown(col, row), puppyOrBackground(form.ItemX + col, form.ItemY + row)) << "cell " << col << ", " << row;
    }
};

} // namespace

// Alt+arrows move the item one preview pixel, with Shift ten: right lowers CenterX, up
// raises CenterY. The preview and the grid's show-through follow at once; the item is
// marked changed, and the move is one step of undo.
TEST_F(Placement, MoveKeysMoveTheItemByOneOrTenPixels)
{
    load();
    // The item (6 x 5, anchors 3 and 10) lies at left 78, top 66, inside the puppy.
    ASSERT_EQ(form.ItemX, 78);
    ASSERT_EQ(form.ItemY, 66);
    const struct {
        int key;
        bool shift;
        int right;
        int up;
    } cases[] = {
        {Qt::Key_Right, false, 1, 0}, {Qt::Key_Left, false, -1, 0},  {Qt::Key_Up, false, 0, 1},
        {Qt::Key_Down, false, 0, -1}, {Qt::Key_Right, true, 10, 0},  {Qt::Key_Left, true, -10, 0},
        {Qt::Key_Up, true, 0, 10},    {Qt::Key_Down, true, 0, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + (c.shift ? " with Shift" : ""));
        const int x = form.ItemX;
        const int y = form.ItemY;
        const core::AnchorCenters centers = form.itemCenters();
        const int steps = form.ImageList1.count();
        form.Changed = false;

        alt(c.key, c.shift);
        EXPECT_EQ(form.ItemX, x + c.right);
        EXPECT_EQ(form.ItemY, y - c.up);
        EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{centers.x - c.right, centers.y + c.up}));
        EXPECT_TRUE(form.Changed);
        EXPECT_EQ(form.ImageList1.count(), steps + 1);
        EXPECT_EQ(previewOfItem(0, 0), kCoat);
        // Composed in full: where the coat row was, the puppy or the background shows unless
        // the coat covers it again.
        const bool coatStays = form.ItemY == y && x >= form.ItemX && x < form.ItemX + 6;
        EXPECT_EQ(form.Image1->picture().pixel(x, y), coatStays ? kCoat : puppyOrBackground(x, y));
        expectShowThrough(5, 2);
        expectShowThrough(0, 4);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    }
    // Far to the right, the item's right part has left the puppy: the grid shows white there.
    alt(Qt::Key_Right, true);
    EXPECT_EQ(form.ItemX, 88);
    EXPECT_EQ(shown(5, 2), core::clWhite);
    EXPECT_EQ(shown(0, 2), kTinted);
    // The list on disk is untouched until Save.
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 3\r\nCenterY: 10\r\n");
}

// The keys are the window's wherever its focus is, except Alt+Down in the file-name edit,
// which opens the edit's browse dialog. Without an edited item they do nothing.
TEST_F(Placement, MoveKeysWorkWhereverTheFocusIsButTheEditKeepsAltDown)
{
    alt(Qt::Key_Right);
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.ImageList1.count(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty());

    load();
    QLineEdit* const edit = form.FilenameEdit1->edit();
    const struct {
        QWidget* focus;
        int key;
        int right;
        int up;
    } cases[] = {
        {form.ListBox1, Qt::Key_Down, 0, -1}, {form.ListBox1, Qt::Key_Up, 0, 1}, {edit, Qt::Key_Right, 1, 0},
        {edit, Qt::Key_Left, -1, 0},          {edit, Qt::Key_Up, 0, 1},          {form.CheckBox1, Qt::Key_Down, 0, -1},
        {edit, Qt::Key_Down, 0, 0},
    };
    const int row = form.ListBox1->itemIndex();
    const QString fileName = edit->text();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focus->metaObject()->className()) + " " + QKeySequence(c.key).toString().toStdString());
        const core::AnchorCenters centers = form.itemCenters();
        dialogs.browseStartFolder = QStringLiteral("not asked");
        alt(c.key, false, c.focus);
        EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{centers.x - c.right, centers.y + c.up}));
        const bool browsed = dialogs.browseStartFolder != QStringLiteral("not asked");
        EXPECT_EQ(browsed, c.right == 0 && c.up == 0);
        EXPECT_EQ(form.ListBox1->itemIndex(), row);
        EXPECT_EQ(edit->text(), fileName);
    }

    // The puppies' lists are never written: an item taken from a puppy folder stays put.
    form.BtnSave->click();
    edit->setText(QString::fromStdString(fixture.female + "liste.txt"));
    form.Button1->click();
    load();
    const core::AnchorCenters puppy = form.itemCenters();
    alt(Qt::Key_Right);
    EXPECT_EQ(form.itemCenters(), puppy);
    EXPECT_FALSE(form.Changed);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A key held down moves on each repeat and is one step of undo, also when the platform
// does not flag its repeats; a new press is a step of its own.
TEST_F(Placement, AHeldKeyIsOneUndoStep)
{
    load();
    const int x = form.ItemX;
    const int steps = form.ImageList1.count();
    for (const bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "repeats flagged" : "repeats as X11 sends them");
        alt(Qt::Key_Right, false, nullptr, 3, flagged);
        EXPECT_EQ(form.ItemX, x + 4);
        EXPECT_EQ(form.ImageList1.count(), steps + 1);
        form.sbundo->click();
        EXPECT_EQ(form.ItemX, x);
        EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{3, 10}));
    }
    alt(Qt::Key_Up);
    alt(Qt::Key_Up);
    EXPECT_EQ(form.ImageList1.count(), steps + 2);

    // A key held while another window took the keys: its release is not seen, and its next
    // press is a step of its own.
    form.DrawGrid1->setFocus();
    time += 1000;
    sendKey(QEvent::KeyPress, Qt::Key_Left, false, Qt::AltModifier);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&form, &deactivate);
    time += 1000;
    sendKey(QEvent::KeyPress, Qt::Key_Left, false, Qt::AltModifier);
    sendKey(QEvent::KeyRelease, Qt::Key_Left, false, Qt::AltModifier);
    EXPECT_EQ(form.ImageList1.count(), steps + 4);
}

// Moves and strokes share one history: undo takes them back newest first and redo brings
// them back oldest first, each re-placing the item and composing the preview again, and
// marks the item changed.
TEST_F(Placement, UndoAndRedoTakeMovesAndStrokesInOrder)
{
    load();
    const int x = form.ItemX;
    const int y = form.ItemY;
    form.sbDraw->click();
    click(1, 2); // stroke
    alt(Qt::Key_Right, true);
    click(2, 3); // stroke
    ASSERT_EQ(form.ItemX, x + 10);
    ASSERT_EQ(item(1, 2), core::clBlack);
    ASSERT_EQ(item(2, 3), core::clBlack);
    form.BtnSave->click();
    ASSERT_EQ(listBytes(), "a:1\r\nCenterX: -7\r\nCenterY: 10\r\n");
    ASSERT_FALSE(form.Changed);

    form.sbundo->click(); // the second stroke
    EXPECT_EQ(item(2, 3), core::clWhite);
    EXPECT_EQ(item(1, 2), core::clBlack);
    EXPECT_EQ(form.ItemX, x + 10);
    form.sbundo->click(); // the move
    EXPECT_EQ(item(1, 2), core::clBlack);
    EXPECT_EQ(form.ItemX, x);
    EXPECT_EQ(form.ItemY, y);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{3, 10}));
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(previewOfItem(1, 2), core::clBlack);
    EXPECT_EQ(previewOfItem(0, 0), kCoat);
    form.sbundo->click(); // the first stroke
    EXPECT_EQ(item(1, 2), core::clWhite);
    EXPECT_EQ(form.ItemX, x);

    // Saved after the undos: the list holds the anchors as loaded again.
    form.BtnSave->click();
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 3\r\nCenterY: 10\r\n");

    // Redo brings them back in the order they were made, the move included.
    form.Redo(); // the first stroke
    EXPECT_EQ(item(1, 2), core::clBlack);
    EXPECT_EQ(form.ItemX, x);
    form.BtnSave->click();
    form.Redo(); // the move
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ItemX, x + 10);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{-7, 10}));
    EXPECT_EQ(previewOfItem(0, 0), kCoat);
    EXPECT_EQ(item(2, 3), core::clWhite);
    form.Redo(); // the second stroke
    EXPECT_EQ(item(2, 3), core::clBlack);
    EXPECT_EQ(form.ItemX, x + 10);
    form.BtnSave->click();
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: -7\r\nCenterY: 10\r\n");
}

// Save writes the bitmap and then, when the anchors moved since the switch or the last
// save, the item folder's list: read afresh, so that an outside edit stays, with only the
// frame's value texts changed. A list whose anchors did not move is not written.
TEST_F(Placement, SaveWritesTheMovedAnchorsIntoTheList)
{
    SpriteFixture::writeText(list(), "; hats\nx:1\nCenterX:  $1a\nCenterY: -4\na:1\n  CenterX: 3\nCenterY:10\n");
    load();
    alt(Qt::Key_Right, false, nullptr, 1);  // CenterX 1
    alt(Qt::Key_Down, true);                // CenterY 0
    alt(Qt::Key_Up);                        // CenterY 1
    // An outside edit after the switch: a block added at the end.
    SpriteFixture::addAnchors(fixture.items, "b:2", 7, 8);
    const std::string edited = listBytes();
    form.BtnSave->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(listBytes(), "; hats\nx:1\nCenterX:  $1a\nCenterY: -4\na:1\n  CenterX: 1\nCenterY:1\n"
                           "b:2\r\nCenterX: 7\r\nCenterY: 8\r\n");
    // Switching to the frame again reads the saved place.
    const int x = form.ItemX;
    const int y = form.ItemY;
    load();
    EXPECT_EQ(form.ItemX, x);
    EXPECT_EQ(form.ItemY, y);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{1, 1}));

    // No move since: Save writes the bitmap only, and leaves an outside edit of the values.
    SpriteFixture::writeText(list(), "a:1\nCenterX: 5\nCenterY: 6\n");
    form.sbDraw->click();
    click(0, 4);
    form.BtnSave->click();
    EXPECT_EQ(listBytes(), "a:1\nCenterX: 5\nCenterY: 6\n");
    EXPECT_EQ(core::readBmpFile(fixture.items + "a_1.bmp").pixel(0, 4), core::clBlack);
    // Moved and moved back: nothing to write either.
    alt(Qt::Key_Left);
    alt(Qt::Key_Right);
    form.BtnSave->click();
    EXPECT_EQ(listBytes(), "a:1\nCenterX: 5\nCenterY: 6\n");
    // A list gone since the switch is created with the frame's block.
    alt(Qt::Key_Up, true);
    std::filesystem::remove(list());
    form.BtnSave->click();
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 1\r\nCenterY: 11\r\n");
}

// The unsaved-changes guard covers a move alone: a switch and closing ask, and keep the
// move on No; with Autosave the switch saves the bitmap and the list first.
TEST_F(Placement, TheGuardAndAutosaveCoverMoves)
{
    load();
    alt(Qt::Key_Left, true);
    dialogs.answers = {Dialogs::Answer::No};
    form.ListBox1->setItemIndex(0);
    form.ListBox1->onClick();
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{13, 10}));
    EXPECT_TRUE(form.Changed);
    dialogs.answers = {Dialogs::Answer::No};
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 3\r\nCenterY: 10\r\n");

    form.cbAutosave->setChecked(true);
    load();
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 13\r\nCenterY: 10\r\n");
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{13, 10}));
    EXPECT_FALSE(form.Changed);
    // Closing with a move autosaves it too.
    alt(Qt::Key_Down);
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_EQ(listBytes(), "a:1\r\nCenterX: 13\r\nCenterY: 9\r\n");
}

// A list that cannot be written: Save shows the system's text and writes nothing, neither
// the list nor the bitmap (they are written together, all or nothing); the edits stay
// unsaved. A read-only folder fails already at the bitmap.
TEST_F(Placement, AFailingListSaveKeepsTheMoveUnsaved)
{
    const std::string old = listBytes();
    const std::string bitmap = fixture.items + "a_1.bmp";
    const struct {
        const char* name;
        const char* path; // of the file or folder made read-only
        std::string failure;
        int col;          // of the dot painted before the move
    } cases[] = {
        {"read-only list", "liste.txt", "Cannot create file \"" + list() + "\". Permission denied.", 1},
        {"read-only folder", "", "Cannot create file \"" + bitmap + "\". Permission denied.", 2},
    };
    load();
    form.sbDraw->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        click(c.col, 3);
        alt(Qt::Key_Right);
        const std::string target = fixture.items + c.path;
        const bool listFails = *c.path != '\0';
        ASSERT_EQ(::chmod(target.c_str(), listFails ? 0444 : 0555), 0);
        form.BtnSave->click();
        ASSERT_EQ(::chmod(target.c_str(), listFails ? 0644 : 0755), 0);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0].toStdString(), c.failure);
        EXPECT_TRUE(form.Changed);
        EXPECT_EQ(listBytes(), old);
        EXPECT_EQ(core::readBmpFile(bitmap).pixel(c.col, 3), core::clWhite);
        // Written once the list may be written again.
        form.BtnSave->click();
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(form.Changed);
        EXPECT_NE(listBytes(), old);
        EXPECT_EQ(core::readBmpFile(bitmap).pixel(c.col, 3), core::clBlack);
        SpriteFixture::writeText(list(), old);
        dialogs.errors.clear();
        load();
    }
}

// A list that is a symbolic link is written through to the file it names and stays a link,
// unless it leads to a puppy's list, which is never written, or to no file at all: then the
// error box says so, nothing is written (the bitmap neither) and the move stays unsaved.
TEST_F(Placement, ALinkedListIsWrittenThroughUnlessItLeadsToAPuppysListOrNowhere)
{
    namespace fs = std::filesystem;
    const std::string old = listBytes();
    const std::string elsewhere = fixture.root + "shared/";
    fs::create_directories(elsewhere);
    SpriteFixture::writeText(elsewhere + "liste.txt", old);
    SpriteFixture::writeText(fixture.male + "liste.txt", "a:1\r\nCenterX: 10\r\nCenterY: 0\r\n");
    fs::create_symlink(fixture.male + "liste.txt", fixture.root + "chain");
    const std::string female = fs::canonical(fixture.female + "liste.txt").string();
    const std::string male = fs::canonical(fixture.male + "liste.txt").string();
    const std::string never = ": the puppies' lists are never written.";
    const struct {
        const char* what;
        std::string linkTo;
        std::string failure; // empty: written through
        std::string target;  // the file the link names, as it must stay or become
    } cases[] = {
        {"a list elsewhere", "../shared/liste.txt", "", elsewhere + "liste.txt"},
        {"a puppy's list", "../puppy_f/liste.txt",
         "The file \"" + list() + "\" is a link to the puppy's anchor list \"" + female + "\"" + never,
         fixture.female + "liste.txt"},
        {"a chain of links to a puppy's list", fixture.root + "chain",
         "The file \"" + list() + "\" is a link to the puppy's anchor list \"" + male + "\"" + never,
         fixture.male + "liste.txt"},
        {"nowhere", "../gone/liste.txt", "Cannot open file \"" + list() + "\". No such file or directory.", ""},
    };
    form.sbDraw->click();
    int col = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteFixture::writeText(list(), old);
        dialogs.errors.clear();
        dialogs.answers = {Dialogs::Answer::Yes}; // a move the last case kept unsaved is given up
        load();
        dialogs.answers.clear();
        const std::string puppyList = c.target.empty() ? "" : SpriteFixture::readText(c.target);
        fs::remove(list());
        fs::create_symlink(c.linkTo, list());
        click(col, 1);
        alt(Qt::Key_Right);
        form.BtnSave->click();
        EXPECT_TRUE(fs::is_symlink(list()));
        EXPECT_EQ(fs::read_symlink(list()).string(), c.linkTo);
        const TColor saved = core::readBmpFile(fixture.items + "a_1.bmp").pixel(col, 1);
        if (c.failure.empty()) {
            EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
            EXPECT_EQ(SpriteFixture::readText(c.target), "a:1\r\nCenterX: 2\r\nCenterY: 10\r\n");
            EXPECT_FALSE(form.Changed);
            EXPECT_EQ(saved, core::clBlack);
        } else {
            ASSERT_EQ(dialogs.errors.size(), 1);
            EXPECT_EQ(dialogs.errors[0].toStdString(), c.failure);
            if (!c.target.empty()) {
                EXPECT_EQ(SpriteFixture::readText(c.target), puppyList);
            }
            EXPECT_TRUE(form.Changed);
            EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{2, 10}));
            EXPECT_EQ(saved, core::clWhite);
        }
        fs::remove(list());
        ++col;
    }
    EXPECT_FALSE(fs::exists(fixture.root + "gone"));
}

// A move that would take an anchor, or the item's top, out of the 32-bit range is refused
// with "Integer overflow": nothing moves, no step of undo, nothing marked.
TEST_F(Placement, AMoveBeyondThe32BitRangeIsRefused)
{
    const struct {
        const char* name;
        int centerX;
        int centerY;
        int key;
        bool shift;
    } cases[] = {
        {"CenterX above the range", INT_MAX, 0, Qt::Key_Left, false},
        {"CenterX below the range", INT_MIN + 9, 0, Qt::Key_Right, true},
        {"CenterY above the range", 0, INT_MAX, Qt::Key_Up, false},
        // The item's top is worked out as 121 - 5 - CenterY - 40: its second step is at the
        // limit already.
        {"top below the range", 0, 116 - INT_MAX, Qt::Key_Down, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "a:1\nCenterX: " + std::to_string(c.centerX) + "\nCenterY: " + std::to_string(c.centerY) + "\n";
        SpriteFixture::writeText(list(), text);
        dialogs.errors.clear();
        load();
        const int x = form.ItemX;
        const int y = form.ItemY;
        const int steps = form.ImageList1.count();
        alt(c.key, c.shift);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0], QStringLiteral("Integer overflow."));
        EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{c.centerX, c.centerY}));
        EXPECT_EQ(form.ItemX, x);
        EXPECT_EQ(form.ItemY, y);
        EXPECT_EQ(form.ImageList1.count(), steps);
        EXPECT_FALSE(form.Changed);
        // The other way is free, and up to the limit itself.
        dialogs.errors.clear();
        alt(c.key == Qt::Key_Left ? Qt::Key_Right : c.key == Qt::Key_Right ? Qt::Key_Left
            : c.key == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_TRUE(dialogs.errors.isEmpty());
        EXPECT_TRUE(form.Changed);
        form.BtnSave->click();
        EXPECT_NE(listBytes(), text);
    }
}
