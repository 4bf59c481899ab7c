#include "BmpSuite.h"
#include "EditorFixture.h"

#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;


TEST_F(Editor, StrokePaintsReportedCellsAndOneUndoRemovesIt)
{
    load();
    dialogs.colors = {kBlue};
    form.Panel1->onClick();
    EXPECT_EQ(form.Panel1->color(), kBlue);
    form.sbDraw->click();

    press(1, 2);
    moveTo(2, 2);
    moveTo(4, 3); // skips (3, 2) and (3, 3)
    release(5, 3);
    EXPECT_EQ(item(1, 2), kBlue);
    EXPECT_EQ(item(2, 2), kBlue);
    EXPECT_EQ(item(4, 3), kBlue);
    EXPECT_EQ(item(5, 3), kBlue);
    EXPECT_EQ(item(3, 2), core::clWhite);
    EXPECT_EQ(item(3, 3), core::clWhite);
    EXPECT_EQ(previewOfItem(4, 3), kBlue);
    EXPECT_EQ(shown(4, 3), kBlue);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(form.ImageList1.count(), 2);
    EXPECT_TRUE(form.sbundo->isEnabled());

    // One undo removes the whole stroke, in the item, the preview and the grid.
    form.sbundo->click();
    for (auto [x, y] : {std::pair{1, 2}, {2, 2}, {4, 3}, {5, 3}}) {
        EXPECT_EQ(item(x, y), core::clWhite);
        EXPECT_EQ(previewOfItem(x, y), kGrey & 0x0080FF); // the puppy shows again
        EXPECT_EQ(shown(x, y), kGrey & 0x0080FF);
    }
    EXPECT_FALSE(form.Changed); // back at the item as loaded
    EXPECT_TRUE(form.sbundo->isEnabled());
    EXPECT_EQ(form.ImageList1.count(), 1);
    // The restored image keeps the file's format.
    EXPECT_EQ(form.ImageItem->picture().format().bitsPerPixel, 24);

    form.sbundo->click(); // the snapshot taken at loading
    EXPECT_TRUE(form.ImageList1.isEmpty());
    EXPECT_FALSE(form.sbundo->isEnabled());
    EXPECT_EQ(item(0, 0), kCoat);
}

TEST_F(Editor, PressesTakeSnapshotsOnlyWithDrawOrErase)
{
    load();
    struct Step {
        SpeedButton* tool;
        Qt::MouseButton button;
        int snapshots;
        bool changed;
    };
    const Step steps[] = {
        {form.sbMouse, Qt::LeftButton, 1, false},  {form.sbSelect, Qt::LeftButton, 1, false},
        {form.sbDel, Qt::RightButton, 2, true},    {form.sbDraw, Qt::MiddleButton, 3, true},
        {form.sbDel, Qt::LeftButton, 4, true},
    };
    for (const Step& s : steps) {
        form.Changed = false;
        s.tool->click();
        press(0, 0, s.button);
        release(0, 0);
        EXPECT_EQ(form.ImageList1.count(), s.snapshots);
        EXPECT_EQ(form.Changed, s.changed);
    }
    // Right and middle presses changed no pixel; the last left press erased (0, 0).
    EXPECT_EQ(item(0, 0), core::clWhite);
    EXPECT_EQ(item(1, 0), kCoat);

    // A press outside the cells counts too.
    form.sbDraw->click();
    mouse(QEvent::MouseButtonPress, QPoint(200, 200));
    EXPECT_EQ(form.ImageList1.count(), 5);

    // The list keeps at most 50: the snapshot of the loaded item goes first.
    for (int i = 0; i < 60; ++i)
        click(1, 1);
    EXPECT_EQ(form.ImageList1.count(), 50);
}

TEST_F(Editor, PipettePicksAndSwitchesToDraw)
{
    load();
    form.sbSelect->click();
    press(2, 0); // the coat colour
    EXPECT_EQ(form.Panel1->color(), kCoat);
    EXPECT_EQ(form.ColorDialog1.Color, kCoat);
    EXPECT_TRUE(form.sbDraw->isDown());
    EXPECT_FALSE(form.sbSelect->isDown());
    EXPECT_EQ(form.DrawGrid1->viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.ImageList1.count(), 1); // no snapshot for the picking press
    EXPECT_FALSE(form.Changed);
    moveTo(2, 1); // same drag: now drawing with the picked colour
    release(2, 1);
    EXPECT_EQ(item(2, 1), kCoat);

    // Picking white makes drawing erase.
    form.sbSelect->click();
    click(4, 4);
    EXPECT_EQ(form.ColorDialog1.Color, core::clWhite);
    click(2, 0);
    EXPECT_EQ(item(2, 0), core::clWhite);
}

TEST_F(Editor, PenWidthFollowsThePenButtonAcrossSwitchAndUndo)
{
    load();
    form.sbPen3->click();
    EXPECT_EQ(form.PenWidth, 5);
    load(); // the item is replaced: the width stays 5
    form.sbDraw->click();
    click(0, 0); // width 5 at (0, 0) covers only columns 0-1, rows 0-1
    EXPECT_EQ(item(1, 1), core::clBlack);
    EXPECT_EQ(item(2, 1), core::clWhite);
    EXPECT_EQ(item(1, 2), core::clWhite);
    form.sbundo->click();
    EXPECT_EQ(form.PenWidth, 5);
    form.sbPen2->click();
    click(3, 3); // width 3: 2 x 2 with the selected pixel bottom-right
    EXPECT_EQ(item(2, 2), core::clBlack);
    EXPECT_EQ(item(3, 3), core::clBlack);
    EXPECT_EQ(item(4, 4), core::clWhite);
    EXPECT_EQ(item(4, 3), core::clWhite);
}

// Undo and redo follow the state last saved: back at it the title loses its modified mark,
// away from it (either way) the mark comes back.
TEST_F(Editor, UndoBackToTheSavedStateClearsTheModifiedMark)
{
    load();
    form.sbDraw->click();
    click(2, 2);
    form.BtnSave->click();
    click(4, 4);
    ASSERT_TRUE(form.isWindowModified());
    const struct {
        bool redo;
        bool modified;
    } steps[] = {
        {false, false}, // the saved state
        {true, true},   // the stroke after it again
        {false, false},
        {false, true},  // before the saved stroke: the file still holds it
        {true, false},
    };
    for (const auto& step : steps) {
        if (step.redo)
            form.Redo();
        else
            form.sbundo->click();
        EXPECT_EQ(form.Changed, step.modified);
        EXPECT_EQ(form.isWindowModified(), step.modified);
    }
    // A new stroke after an undo can never come back to the saved state by redo.
    form.sbundo->click();
    click(5, 5);
    form.Redo();
    EXPECT_TRUE(form.isWindowModified());
}

// An undo after Save marks the item changed again, so that the next switch asks or saves
// instead of dropping the undone state while the file keeps the stroke.
TEST_F(Editor, UndoAfterSaveMarksTheItemChanged)
{
    const std::string file = fixture.items + "a_1.bmp";
    for (const bool autosave : {false, true}) {
        SCOPED_TRACE(autosave ? "autosave" : "question");
        load();
        form.sbDraw->click();
        click(2, 2);
        form.BtnSave->click();
        ASSERT_FALSE(form.Changed);
        ASSERT_EQ(core::readBmpFile(file).pixel(2, 2), core::clBlack);

        form.sbundo->click();
        EXPECT_TRUE(form.Changed);
        EXPECT_TRUE(form.isWindowModified());

        form.cbAutosave->setChecked(autosave);
        dialogs.questions = 0;
        dialogs.answers = {Dialogs::Answer::No};
        form.ListBox1->setItemIndex(0);
        form.ListBox1->onClick();
        EXPECT_EQ(dialogs.questions, autosave ? 0 : 1);
        EXPECT_EQ(form.Changed, !autosave);
        EXPECT_EQ(core::readBmpFile(file).pixel(2, 2), autosave ? core::clWhite : core::clBlack);
        EXPECT_EQ(core::readBmpFile(file).format().bitsPerPixel, 24);
        form.Changed = false;
    }
}

// Ctrl+S and Ctrl+Z, typed as a user types them, click Save and undo wherever the focus
// is, except that the file-name edit keeps Ctrl+Z for its own text undo.
TEST_F(Editor, CtrlSSavesAndCtrlZUndoesLikeTheirButtons)
{
    load();
    form.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(form.isActiveWindow());
    QLineEdit* const edit = form.FilenameEdit1->edit();
    auto ctrl = [](QWidget* focus, Qt::Key key) {
        focus->setFocus();
        QTest::keyClick(focus, key, Qt::ControlModifier);
    };

    // Right after loading undo is disabled: Ctrl+Z leaves even an unrecorded change.
    form.ImageItem->picture().setPixel(0, 4, kBlue);
    ctrl(form.DrawGrid1, Qt::Key_Z);
    EXPECT_EQ(item(0, 4), kBlue);
    EXPECT_EQ(form.ImageList1.count(), 1);
    form.ImageItem->picture().setPixel(0, 4, core::clWhite);

    form.sbDraw->click();
    const QString fileName = edit->text();
    const struct {
        QWidget* focus;
        bool undoes;
    } undoCases[] = {{form.DrawGrid1, true}, {form.ListBox1, true}, {form.BtnSave, true}, {edit, false}};
    for (const auto& c : undoCases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        const TColor under = previewOfItem(2, 2); // the puppy, through the empty pixel
        click(2, 2);
        ASSERT_EQ(item(2, 2), core::clBlack);
        ASSERT_TRUE(form.sbundo->isEnabled());
        const int snapshots = form.ImageList1.count();
        c.focus->setFocus();
        QTest::keyClicks(c.focus, "x"); // typed text, undoable in the edit

        ctrl(c.focus, Qt::Key_Z);
        EXPECT_EQ(item(2, 2), c.undoes ? core::clWhite : core::clBlack);
        EXPECT_EQ(previewOfItem(2, 2), c.undoes ? under : core::clBlack);
        EXPECT_EQ(form.ImageList1.count(), c.undoes ? snapshots - 1 : snapshots);
        EXPECT_EQ(edit->text(), fileName);
        if (!c.undoes)
            form.sbundo->click();
        ASSERT_EQ(item(2, 2), core::clWhite);
    }

    // Save from the grid and from the edit, which gives Ctrl+S no meaning of its own.
    for (QWidget* focus : {static_cast<QWidget*>(form.DrawGrid1), static_cast<QWidget*>(edit)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        click(3, 1);
        form.ImageItem->picture().setPixel(4, 1, focus == edit ? kBlue : kCoat);
        ASSERT_TRUE(form.Changed);
        ctrl(focus, Qt::Key_S);
        EXPECT_FALSE(form.Changed);
        const Bitmap onDisk = core::readBmpFile(fixture.items + "a_1.bmp");
        EXPECT_EQ(onDisk.pixel(3, 1), core::clBlack);
        EXPECT_EQ(onDisk.pixel(4, 1), focus == edit ? kBlue : kCoat);
    }

    // A failing save shows its error box and keeps the change marked.
    form.ItemFile = fixture.root + "no/such/folder/a_1.bmp";
    click(1, 1);
    ctrl(form.DrawGrid1, Qt::Key_S);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0].toStdString().rfind("Cannot create file \"" + form.ItemFile + "\". ", 0), 0u)
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(form.Changed);
}

// Ctrl+Shift+Z and Ctrl+Y bring back what undo took back, as many steps as were undone,
// in the item, the preview and the grid, and mark the item changed; a new gesture or an
// item switch leaves nothing to redo; the file-name edit keeps the keys for its text.
TEST_F(Editor, RedoBringsBackWhatUndoTookBack)
{
    load();
    form.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(form.isActiveWindow());
    const auto ctrl = [](QWidget* focus, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
        focus->setFocus();
        QTest::keyClick(focus, key, Qt::ControlModifier | more);
    };
    const auto redoShift = [&] { ctrl(form.DrawGrid1, Qt::Key_Z, Qt::ShiftModifier); };
    const auto redoY = [&] { ctrl(form.ListBox1, Qt::Key_Y); };
    const auto undo = [&] { ctrl(form.DrawGrid1, Qt::Key_Z); };
    const TColor under = previewOfItem(1, 1); // the tinted puppy shows through
    const auto painted = [&](int cell) {
        return item(cell, cell) == kBlue && previewOfItem(cell, cell) == kBlue && shown(cell, cell) == kBlue;
    };
    const auto blank = [&](int cell) {
        return item(cell, cell) == core::clWhite && previewOfItem(cell, cell) == under && shown(cell, cell) == under;
    };

    dialogs.colors = {kBlue};
    form.Panel1->onClick();
    form.sbDraw->click();
    for (int cell = 1; cell <= 3; ++cell)
        click(cell, cell);
    undo();
    undo();
    undo();
    ASSERT_TRUE(blank(1) && blank(2) && blank(3));
    ASSERT_EQ(form.ImageList1.count(), 1);
    form.BtnSave->click();

    redoShift();
    EXPECT_TRUE(painted(1));
    EXPECT_TRUE(blank(2));
    EXPECT_TRUE(form.Changed);
    EXPECT_TRUE(form.sbundo->isEnabled());
    redoY();
    redoY();
    redoY(); // only three were undone
    EXPECT_TRUE(painted(2) && painted(3));
    EXPECT_EQ(form.ImageList1.count(), 4);
    EXPECT_FALSE(form.ImageList1.canRedo());

    // The file-name edit keeps Ctrl+Y for its own text.
    undo();
    ctrl(form.FilenameEdit1->edit(), Qt::Key_Y);
    EXPECT_TRUE(blank(3));

    // A new gesture leaves nothing to redo; so does an item switch.
    click(4, 4);
    redoY();
    EXPECT_TRUE(blank(3));
    undo();
    form.Changed = false;
    load();
    redoShift();
    EXPECT_TRUE(blank(4));
    EXPECT_FALSE(form.Changed);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Undo and redo mark the item changed exactly when they change its pixels: a press that
// painted nothing, taken back after Save, leaves the saved item unmarked.
TEST_F(Editor, UndoAndRedoMarkOnlyWhatChangesPixels)
{
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool paints;
    } cases[] = {{"left press", Qt::LeftButton, true}, {"right press", Qt::RightButton, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        form.sbDraw->click();
        press(2, 2, c.button);
        release(2, 2);
        ASSERT_TRUE(form.Changed);
        for (const auto step : {&TForm1::sbundoClick, &TForm1::Redo}) {
            form.BtnSave->click();
            (form.*step)();
            EXPECT_EQ(form.Changed, c.paints);
            EXPECT_EQ(form.isWindowModified(), c.paints);
        }
        form.Changed = false;
    }
}

TEST_F(Editor, ToolsBeforeAnyItemDoNothing)
{
    form.sbDraw->click();
    click(1, 1);
    key(Qt::Key_Right);
    form.sbSelect->click();
    click(0, 0);
    EXPECT_FALSE(form.Changed);
    EXPECT_TRUE(form.ImageList1.isEmpty());
    EXPECT_TRUE(form.ImageItem->picture().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(form.Panel1->color(), core::clBlack);
    EXPECT_EQ(shown(1, 1), core::clWhite); // the background colour
}

TEST_F(Editor, ZoomAndGridLinesFollowTheGutterButton)
{
    struct Step {
        bool gutter;
        bool zoomIn;
        int size;
        bool lines;
    };
    // Starting at 5 without lines.
    const Step steps[] = {
        {true, false, 4, false}, {true, true, 5, true},   {true, true, 6, true},   {true, false, 5, true},
        {false, false, 4, false}, {true, true, 5, true},  {false, false, 4, false}, {false, true, 5, false},
        {true, true, 6, true},   {false, true, 7, false},
    };
    for (const Step& s : steps) {
        if (form.sbGutter->isDown() != s.gutter)
            form.sbGutter->click();
        (s.zoomIn ? form.sbzoomin : form.sbZoomOut)->click();
        EXPECT_EQ(form.DrawGrid1->defaultColWidth(), s.size);
        EXPECT_EQ(form.DrawGrid1->defaultRowHeight(), s.size);
        EXPECT_EQ(form.DrawGrid1->gridLines(), s.lines) << "at size " << s.size;
    }
    // The ends of the range change nothing, lines included.
    form.sbGutter->click(); // down
    while (form.DrawGrid1->defaultColWidth() < 20)
        form.sbzoomin->click();
    form.sbGutter->click(); // up: lines stay until the next zoom
    EXPECT_TRUE(form.DrawGrid1->gridLines());
    form.sbzoomin->click();
    EXPECT_EQ(form.DrawGrid1->defaultColWidth(), 20);
    EXPECT_TRUE(form.DrawGrid1->gridLines());
    while (form.DrawGrid1->defaultColWidth() > 2)
        form.sbZoomOut->click();
    form.sbZoomOut->click();
    EXPECT_EQ(form.DrawGrid1->defaultColWidth(), 2);
}

TEST_F(Editor, CellsShowItemShowThroughOrBackground)
{
    load();
    form.sbzoomin->click(); // cells of 6 pixels
    form.DrawGrid1->setCurrentCell(5, 4);
    EXPECT_EQ(shown(0, 0), kCoat);             // the item pixel
    EXPECT_EQ(shown(1, 2), kGrey & 0x0080FF);  // the tinted puppy through an empty pixel

    form.sbShowPuppy->click(); // raised: empty pixels show the background
    EXPECT_FALSE(form.sbShowPuppy->isDown());
    EXPECT_EQ(shown(1, 2), core::clWhite);

    dialogs.colors = {TColor(0x00FFFF)};
    form.Panel3->onClick();
    EXPECT_EQ(form.Panel3->color(), 0x00FFFFu);
    EXPECT_EQ(form.DrawGrid1->color(), 0x00FFFFu);
    EXPECT_EQ(shown(1, 2), 0x00FFFFu);
    EXPECT_EQ(dialogs.colorDialogStarts.back(), core::clWhite);
}

// Show-through shows the puppy, not the preview's background: over any background colour
// a cell whose preview pixel is bare background shows the grid's own colour, as over white.
TEST_F(Editor, ShowThroughLeavesOutTheBackgroundWhateverItsColour)
{
    // The item placed two rows higher, so that its rows 0 and 1 lie above the puppy.
    std::filesystem::remove(fixture.items + "liste.txt");
    SpriteFixture::addAnchors(fixture.items, "a:1", 3, 17);
    load();
    form.sbzoomin->click(); // cells of 6 pixels
    form.DrawGrid1->setCurrentCell(5, 4);
    ASSERT_TRUE(form.sbShowPuppy->isDown());
    for (SpeedButton* background : {form.SpeedButton2, form.SpeedButton3, form.SpeedButton1}) {
        background->click();
        SCOPED_TRACE(form.BackColor);
        int bare = 0;
        int puppy = 0;
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 6; ++col) {
                if (item(col, row) != core::clWhite || (col == 5 && row == 4))
                    continue; // an item pixel, or the current cell's outline
                const TColor under = previewOfItem(col, row);
                if (under == form.BackColor) {
                    ++bare;
                    EXPECT_EQ(shown(col, row), form.DrawGrid1->color()) << col << "," << row;
                } else {
                    ++puppy;
                    EXPECT_EQ(shown(col, row), under) << col << "," << row;
                }
            }
        }
        EXPECT_GT(bare, 0);
        EXPECT_GT(puppy, 0);
    }
}

TEST_F(Editor, CurrentCellOutlineFollowsItsFill)
{
    load();
    while (form.DrawGrid1->defaultColWidth() < 20)
        form.sbzoomin->click();
    form.sbShowPuppy->click(); // nothing shows through
    form.sbDraw->click();
    click(1, 1); // black
    dialogs.colors = {kBlue};
    form.Panel1->onClick();
    click(3, 1); // blue
    ASSERT_EQ(item(1, 1), core::clBlack);
    ASSERT_EQ(item(3, 1), kBlue);

    const struct { int col; TColor fill; TColor outline; } cases[] = {
        {1, core::clBlack, core::clRed}, {3, kBlue, 0xFF00FFu}, {5, form.DrawGrid1->highlightColor(), core::clBlack}};
    for (const auto& c : cases) {
        form.DrawGrid1->setCurrentCell(c.col, 1);
        form.DrawGrid1->repaintNow();
        const QImage image = viewport()->grab().toImage();
        const QRect cell = form.DrawGrid1->cellRect(c.col, 1);
        // Inside, left of the middle, where a black cell's mark does not reach.
        EXPECT_EQ(fromQRgb(image.pixel(cell.left() + 3, cell.center().y())), c.fill) << "column " << c.col;
        EXPECT_EQ(fromQRgb(image.pixel(cell.left(), cell.center().y())), c.outline) << "column " << c.col;
    }
}

TEST_F(Editor, CellsOutsideThePreviewShowTheBackground)
{
    // An empty item 100 wide whose left edge lies 10 pixels left of the preview; the
    // puppy stands at preview columns 70 to 89, rows 61 to 80.
    SpriteFixture::write(SpriteFixture::solid(100, 5, core::clWhite), fixture.items + "a_1.bmp");
    SpriteFixture::writeText(fixture.items + "liste.txt", "a:1\r\nCenterX: 90\r\nCenterY: 10\r\n");
    load();
    ASSERT_EQ(form.ItemX, -10);
    ASSERT_EQ(form.ItemY, 66);
    form.DrawGrid1->setColor(0x00FFFF);
    EXPECT_EQ(shown(5, 2), 0x00FFFFu);           // left of the preview
    EXPECT_EQ(shown(20, 2), 0x00FFFFu);          // the preview shows BackColor there
    EXPECT_EQ(shown(82, 2), kGrey & 0x0080FF);   // the tinted puppy at preview column 72
}

// A stroke undone back to the loaded state, then Save: the file comes back as read, with
// only the black pixels that loading turned white changed, in every header and compression.
TEST_F(Editor, UndoBackToTheLoadedStateSavesTheFileAsRead)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    for (const char* name : {"g/pal8rle.bmp", "g/pal4rle.bmp", "q/rgba32-1.bmp", "g/pal8v5.bmp", "g/rgb16-565.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture.items + "a_1.bmp";
        std::filesystem::copy_file(kSuite + name, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        Bitmap expected = core::readBmpFile(path);
        core::blackToWhite(expected);
        const std::vector<std::uint8_t> expectedBytes = core::encodeBmp(expected);

        load();
        form.sbDraw->click();
        press(1, 1);
        moveTo(4, 3);
        release(4, 3);
        ASSERT_NE(form.ImageItem->picture().pixel(4, 3), expected.pixel(4, 3));
        form.sbundo->click();
        form.BtnSave->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(saved, expectedBytes);
        const Bitmap back = core::readBmpFile(path);
        EXPECT_EQ(back.layout().compression, expected.layout().compression);
        EXPECT_EQ(back.format(), expected.format());
    }
}
