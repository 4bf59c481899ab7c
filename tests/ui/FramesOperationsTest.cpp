// Working on many frames in the Frames view: the selection, the main window's keys in the
// Frames window, the menu of operations, their guard, and undo and redo of their files.
#include "FramesViewFixture.h"

#include "core/bmp/Bmp.h"
#include "core/frame/Frame.h"
#include "ui/BackgroundJob.h"
#include "ui/ReplaceColourDialog.h"
#include "ui/controls/PalettePopup.h"

#include <QMenu>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace zarvel::ui::test {

namespace {

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

struct FramesOperations : FramesViewTest {
    std::string list() { return bytesOf(fixture.items + "liste.txt"); }
    std::string item(int row) { return bytesOf(fixture.items + kNames[row]); }

    void clickWith(int row, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at = pictureCenter(row, 0);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, canvas.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
            QApplication::sendEvent(canvas.viewport(), &event);
        }
    }
    void framesKeys(const QKeySequence& keys)
    {
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QTest::keySequence(&view, keys);
        waitForWork();
    }
    void waitForWork()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.FramesWork->isRunning(); }, 10000));
        QCoreApplication::processEvents();
    }
    // What the list holds for a frame: its X and Y lines' values.
    std::pair<int, int> listCenters(int row)
    {
        const core::AnchorList anchors = core::AnchorList::read(fixture.items);
        return {anchors.center(kNames[row], core::Axis::X), anchors.center(kNames[row], core::Axis::Y)};
    }
    QAction* menuAction(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(FramesOperations, SelectionByCtrlShiftClickCtrlAAndEscapeLeavesTheListAlone)
{
    open();
    switchTo(0);
    using Rows = std::vector<int>;
    const struct {
        Qt::KeyboardModifiers modifiers;
        int row;
        Rows selected;
        int edited;
    } steps[] = {
        {Qt::ControlModifier, 1, {1}, 0},
        {Qt::ControlModifier, 2, {1, 2}, 0},
        {Qt::ControlModifier, 1, {2}, 0},                        // Ctrl+click takes a row out
        {Qt::ShiftModifier, 0, {0, 1}, 0},                        // from the last clicked row
        {Qt::NoModifier, 2, {0, 1}, 2},                           // a plain click switches, selection kept
        {Qt::ShiftModifier, 0, {0, 1, 2}, 2},                     // range from the switched-to row
        {Qt::ControlModifier | Qt::ShiftModifier, 1, {0, 1, 2}, 2}, // joins the selection
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        clickWith(step.row, step.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.selectedRows(), step.selected);
        EXPECT_EQ(form.editedRow(), step.edited);
        // The item list's single selection shows the edited row only.
        EXPECT_EQ(form.ListBox1->itemIndex(), step.edited);
    }
    EXPECT_EQ(dialogs.questions, 0);

    // Marked on both pictures of a selected row, not on others.
    clickWith(2, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QImage shot = canvas.viewport()->grab().toImage();
    const auto markAt = [&](int row, int variant) {
        const QRect picture = canvas.framesLayout().picture(row, variant);
        return QColor(shot.pixel(picture.left() - 2, picture.center().y())) == QColor(0x20, 0x60, 0xE0);
    };
    EXPECT_TRUE(markAt(0, 0) && markAt(0, 1) && markAt(1, 0) && markAt(1, 1));
    EXPECT_FALSE(markAt(2, 0) || markAt(2, 1));

    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keySequence(&view, QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(view.selectedRows(), (Rows{0, 1, 2}));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(view.selectedRows().empty());
    // Rows replaced (Load): the selection goes.
    canvas.selectAll();
    form.Button1->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.selectedRows().empty());
}

TEST_F(FramesOperations, MainWindowKeysWorkInTheFramesWindow)
{
    open();
    switchTo(0);
    const std::string saved = item(0);
    stroke(4, 3);
    ASSERT_TRUE(form.Changed);
    const TColor drawn = form.ImageItem->picture().pixel(4, 3);

    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_NE(form.ImageItem->picture().pixel(4, 3), drawn);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), drawn);
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); // nothing left to redo
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), drawn);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(form.Changed);
    EXPECT_NE(item(0), saved);

    // Alt+arrows: the edited frame without a selection, every selected frame with one.
    const core::AnchorCenters before = form.itemCenters();
    framesKeys(QKeySequence(Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{before.x - 1, before.y}));
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
    const std::string listBefore = list();
    const std::pair<int, int> centers[] = {listCenters(0), listCenters(1), listCenters(2)};
    canvas.selectAll();
    framesKeys(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(listCenters(row), std::make_pair(centers[row].first, centers[row].second + 10)) << row;
    // The edited frame was read again from its files.
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{centers[0].first, centers[0].second + 10}));
    EXPECT_FALSE(form.Changed);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(list(), listBefore);
    EXPECT_EQ(form.itemCenters(), (core::AnchorCenters{centers[0].first, centers[0].second}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(FramesOperations, HeldMoveKeyIsOneStepAndUndoRedoWriteTheFilesByteForByte)
{
    open();
    switchTo(1);
    canvas.selectAll();
    const std::string before = list();
    const int steps = form.ImageList1.count();
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    form.handle([&] { form.moveSelectedFrames(1, 0, false); }); // the key's repeat
    waitForWork();
    const std::string moved = list();
    EXPECT_EQ(listCenters(2).first, core::AnchorList::fromText(before).center(kNames[2], core::Axis::X) - 2);
    EXPECT_EQ(form.ImageList1.count(), steps + 1);

    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), before);
    form.handle([&] { form.Redo(); });
    waitForWork();
    EXPECT_EQ(list(), moved);

    // Another program changed the list since: undo asks, and No keeps its bytes and the step.
    const std::string outside = moved + "\r\n";
    writeBytes(fixture.items + "liste.txt", outside);
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    ASSERT_EQ(dialogs.overwriteAsked.size(), 1);
    EXPECT_TRUE(dialogs.overwriteAsked[0].endsWith("liste.txt"));
    EXPECT_EQ(list(), outside);
    EXPECT_NE(form.ImageList1.filesToUndo(), nullptr);
    dialogs.overwriteAnswers.push_back(Dialogs::Answer::Yes);
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), before);
    EXPECT_NE(form.ImageList1.filesToRedo(), nullptr);

    form.handle([&] { form.Redo(); });
    waitForWork();
    EXPECT_EQ(list(), moved);

    // An item switch keeps the step: it is of the folder, not of the edited item. Under the
    // switched-to item's own entry as loaded, undo reaches it.
    switchTo(0);
    form.handle([&] { form.sbundoClick(); });
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), before);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(FramesOperations, GuardRunsFirstAndAStrokeGivenUpIsNoLongerUndone)
{
    open();
    switchTo(0);
    canvas.selectAll();
    const std::string listBefore = list();
    // Not pure black, which the next read would turn white.
    dialogs.colors.push_back(TColor(0x2050A0));
    form.Panel1Click();
    stroke(4, 3);
    const std::string drawn = bytesOf(fixture.items + kNames[0]);

    // Kept on the user's word (Abort): nothing is written, the stroke stays.
    dialogs.answers = {Dialogs::Answer::Abort};
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(list(), listBefore);
    EXPECT_TRUE(form.Changed);

    // Given up (Yes): the move is written, the edited frame read again without the stroke,
    // and undo takes back the move, then nothing of the stroke.
    dialogs.answers = {Dialogs::Answer::Yes};
    const TColor stroked = form.ImageItem->picture().pixel(4, 3);
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    EXPECT_NE(list(), listBefore);
    EXPECT_FALSE(form.Changed);
    EXPECT_NE(form.ImageItem->picture().pixel(4, 3), stroked);
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), listBefore);
    const TColor loaded = form.ImageItem->picture().pixel(4, 3);
    while (!form.ImageList1.isEmpty())
        form.handle([&] { form.sbundoClick(); });
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), loaded);

    // Autosave saves the stroke first, and the stroke's step stays under the operation's.
    form.cbAutosave->setChecked(true);
    stroke(4, 3);
    form.handle([&] { form.moveSelectedFrames(0, 1, true); });
    waitForWork();
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), stroked);
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), listBefore);
    form.handle([&] { form.sbundoClick(); });
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), loaded);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// A right-click reaches the viewport as a context menu event, which the scroll area claims
// for itself: the menu must open from there, and only over a picture.
TEST_F(FramesOperations, RightClickOnAPictureOpensTheMenu)
{
    open();
    const auto openMenu = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                return menu;
        }
        return static_cast<QMenu*>(nullptr);
    };
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas.viewport()->mapToGlobal(at));
        QApplication::sendEvent(canvas.viewport(), &event);
        QCoreApplication::processEvents();
    };
    rightClick(QPoint(2, 2)); // in the first cell's margin
    EXPECT_EQ(openMenu(), nullptr) << "a menu opened beside the pictures";
    rightClick(pictureCenter(1, 0));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr) << "no menu on a right-click of a picture";
    EXPECT_NE(menuAction(*menu, "Copy item to selected frames"), nullptr);
    menu->close();
}

TEST_F(FramesOperations, MenuShowsShortcutsAndCopiesFitsAndRecoloursFromTheEditedFrame)
{
    open();
    {
        std::unique_ptr<QMenu> menu(view.contextMenu(QPoint(), false));
        for (const char* text : {"Copy item to selected frames", "Fit selected frames to the puppy",
                                 "Replace colour in selected frames..."}) {
            ASSERT_NE(menuAction(*menu, text), nullptr) << text;
            EXPECT_FALSE(menuAction(*menu, text)->isEnabled()) << text;
        }
    }
    switchTo(0);
    clickWith(1, Qt::ControlModifier);
    clickWith(2, Qt::ControlModifier);
    std::unique_ptr<QMenu> menu(view.contextMenu(QPoint(), false));
    QAction* copy = menuAction(*menu, "Copy item to selected frames");
    QAction* fit = menuAction(*menu, "Fit selected frames to the puppy");
    ASSERT_TRUE(copy && fit);
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    EXPECT_EQ(fit->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    EXPECT_TRUE(copy->isEnabled() && fit->isEnabled());
    QMenu* move = nullptr;
    for (QAction* action : menu->actions())
        move = action->menu() && action->text() == "Move selected frames" ? action->menu() : move;
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->title(), "Move selected frames");
    EXPECT_TRUE(move->actions().at(1)->text().endsWith("\tAlt+Right"));

    // Copy: the targets hold the edited item's pixels (pure black as the editor shows it).
    const Bitmap source = form.ImageItem->picture();
    const std::string list0 = list();
    const std::string items[] = {item(1), item(2)};
    copy->trigger();
    waitForWork();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    for (int row : {1, 2}) {
        const Bitmap copied = core::readBmpFile(fixture.items + kNames[row]);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{6, 6}})
            EXPECT_EQ(copied.pixel(x, y), source.pixel(x, y)) << row << " " << x << "," << y;
    }
    EXPECT_TRUE(view.statusText().startsWith("Copied the item of a_1.bmp")) << view.statusText().toStdString();
    // The pictures follow at once.
    finish();
    expectPicturesOfRender();
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(item(1), items[0]);
    EXPECT_EQ(item(2), items[1]);
    EXPECT_EQ(list(), list0);

    // Fit: each frame's shift and residual in the status line's tooltip.
    fit->trigger();
    waitForWork();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(view.statusText().startsWith("Fitted 2 frames to a_1.bmp")) << view.statusText().toStdString();
    const QStringList shifts = view.statusDetails().split('\n');
    ASSERT_EQ(shifts.size(), 2);
    EXPECT_TRUE(shifts[0].startsWith("a_2.bmp: shift ")) << shifts[0].toStdString();
}

// The menu's four moves, one after another on a selected row: Left raises CenterX, Right
// lowers it, Up raises CenterY, Down lowers it, each by one; a row not selected stays.
TEST_F(FramesOperations, MoveMenuGoesEachOfTheFourWays)
{
    open();
    clickWith(1, Qt::ControlModifier);
    const std::pair<int, int> unselected = listCenters(2);
    std::unique_ptr<QMenu> menu(view.contextMenu(QPoint(), false));
    QMenu* move = nullptr;
    for (QAction* action : menu->actions())
        move = action->menu() && action->text() == "Move selected frames" ? action->menu() : move;
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(listCenters(1), std::make_pair(3, 20));
    const struct {
        const char* text;
        std::pair<int, int> centers;
    } steps[] = {{"Left\tAlt+Left", {4, 20}}, {"Right\tAlt+Right", {3, 20}}, {"Up\tAlt+Up", {3, 21}}, {"Down\tAlt+Down", {3, 20}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        QAction* action = menuAction(*move, QString::fromLatin1(step.text));
        ASSERT_NE(action, nullptr);
        action->trigger();
        waitForWork();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(listCenters(1), step.centers);
        EXPECT_EQ(listCenters(2), unselected);
    }
}

// A picked colour opens the dialog of what is replaced and what is written; pure black (the
// pen's first colour) is refused with the reason until another is chosen there.
TEST_F(FramesOperations, ReplaceColourAsksForTheColourWrittenAndRefusesPureBlack)
{
    open();
    switchTo(1);
    canvas.selectAll();
    const std::vector<TColor> colours = form.editedItemColours();
    ASSERT_NE(std::find(colours.begin(), colours.end(), kCoat + 1), colours.end());
    EXPECT_EQ(std::count(colours.begin(), colours.end(), core::clWhite), 0);
    ASSERT_EQ(form.Panel1->color(), core::clBlack);
    form.handle([&] { form.chooseColourToReplace(QPoint(0, 0)); });
    ASSERT_TRUE(form.FramesColours->isVisible());
    EXPECT_EQ(form.FramesColours->entries(), colours);
    const std::string before[] = {item(0), item(1), item(2)};

    struct Shown {
        TColor from, to;
        bool ok;
        QString refusal;
    };
    std::vector<Shown> shown;
    bool choose = false;
    dialogs.modal = [&](QDialog& dialog) {
        auto& replace = dynamic_cast<ReplaceColourDialog&>(dialog);
        shown.push_back({replace.replaced(), replace.replacement(), replace.okButton()->isEnabled(), replace.refusal()});
        if (!choose)
            return int(QDialog::Rejected);
        replace.chooseReplacement();
        shown.push_back({replace.replaced(), replace.replacement(), replace.okButton()->isEnabled(), replace.refusal()});
        return int(replace.okButton()->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
    };
    form.FramesColours->onPick(kCoat + 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].from, kCoat + 1);
    EXPECT_EQ(shown[0].to, core::clBlack);
    EXPECT_FALSE(shown[0].ok);
    EXPECT_TRUE(shown[0].refusal.startsWith("000000 is pure black, which turns transparent when the item is next loaded"))
        << shown[0].refusal.toStdString();
    EXPECT_FALSE(form.FramesWork->isRunning());
    EXPECT_EQ(item(1), before[1]);

    choose = true;
    dialogs.colors.push_back(TColor(0x10E020));
    form.FramesColours->onPick(kCoat + 1);
    waitForWork();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(dialogs.colorDialogStarts.back(), core::clBlack);
    EXPECT_EQ(shown[2].to, TColor(0x10E020));
    EXPECT_TRUE(shown[2].ok);
    EXPECT_TRUE(shown[2].refusal.isEmpty());
    // Only the frame holding that colour changed; the edited item shows it at once; the pen
    // stays as it was.
    EXPECT_EQ(item(0), before[0]);
    EXPECT_EQ(item(2), before[2]);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), TColor(0x10E020));
    EXPECT_EQ(core::readBmpFile(fixture.items + kNames[1]).pixel(4, 3), TColor(0x10E020));
    EXPECT_EQ(form.Panel1->color(), core::clBlack);

    // Pure black is refused however it is asked for.
    const std::string now = item(1);
    form.handle([&] { form.replaceColourInSelectedFrames(0x10E020, core::clBlack); });
    EXPECT_FALSE(form.FramesWork->isRunning());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("000000 is pure black")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(item(1), now);
}

TEST_F(FramesOperations, NoSelectionOrNoEditedFrameIsToldAndWritesNothing)
{
    open();
    const std::string before = list();
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("No frames are selected"));
    canvas.selectAll();
    form.handle([&] { form.copyItemToSelectedFrames(); });
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors[1].startsWith("No frame is edited"));
    EXPECT_FALSE(form.FramesWork->isRunning());
    EXPECT_EQ(list(), before);
}

// The onion skin shows in the preview only: the item, its mark, the Frames view's pictures
// (render's) stay as they are; the place line follows a move.
TEST_F(FramesOperations, OnionSkinIsAGuideOnlyAndThePlaceLineFollowsMoves)
{
    open();
    switchTo(1);
    const auto previewPixels = [this] {
        std::vector<TColor> pixels;
        const Bitmap& preview = form.Image1->picture();
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                pixels.push_back(preview.pixel(x, y));
        return pixels;
    };
    const std::vector<TColor> plain = previewPixels();
    const std::vector<TColor> itemBefore = [this] {
        std::vector<TColor> pixels;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                pixels.push_back(form.ImageItem->picture().pixel(x, y));
        return pixels;
    }();
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    ASSERT_TRUE(form.onionSkin());
    EXPECT_NE(previewPixels(), plain);
    EXPECT_FALSE(form.Changed);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(form.ImageItem->picture().pixel(x, y), itemBefore[std::size_t(y * 9 + x)]);
    finish();
    expectPicturesOfRender();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    EXPECT_FALSE(form.onionSkin());
    EXPECT_EQ(previewPixels(), plain);

    // Frame a_2: item anchors (3, 20), the female puppy (31 x 40) at anchors (13, 3); the
    // previous row's item one pixel further right against a puppy one pixel narrower.
    const QString before = view.placeText();
    EXPECT_TRUE(before.startsWith("CenterX 3, CenterY 20; item at ")) << before.toStdString();
    EXPECT_TRUE(before.contains("from the female puppy's top-left; ")) << before.toStdString();
    form.handle([&] { form.moveItem(1, 0); });
    EXPECT_TRUE(view.placeText().startsWith("CenterX 2, CenterY 20")) << view.placeText().toStdString();
    EXPECT_NE(view.placeText(), before);
}

// While work runs, clicks are held back and Escape cancels it.
TEST_F(FramesOperations, EscapeCancelsRunningWorkAndInputIsHeldBack)
{
    open();
    switchTo(0);
    BackgroundJob::Outcome outcome = BackgroundJob::Outcome::Done;
    bool ended = false;
    ASSERT_TRUE(form.FramesWork->start(
        "Waiting",
        [](const core::StepProgress& progress) {
            for (std::size_t i = 0; i < 5000; ++i) {
                if (!progress(i, 5000))
                    throw core::Cancelled();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        [&](BackgroundJob::Outcome result, const QString&) {
            outcome = result;
            ended = true;
        }));
    EXPECT_FALSE(form.FramesWork->start("Another", [](const core::StepProgress&) {}, {}));
    clickWith(1, Qt::NoModifier);
    EXPECT_EQ(form.editedRow(), 0);
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(outcome, BackgroundJob::Outcome::Cancelled);
    clickWith(1, Qt::NoModifier);
    EXPECT_EQ(form.editedRow(), 1);
}

// Cancelled once planned, before its files are written: the operation says so, writes
// nothing and adds no step of undo.
TEST_F(FramesOperations, CancelBetweenPlanAndWritingWritesNothingAndAddsNoStep)
{
    open();
    switchTo(0);
    clickWith(1, Qt::ControlModifier);
    form.FramesPlanned = [this] { form.FramesWork->cancel(); };
    const struct {
        const char* name;
        std::function<void()> operation;
        std::string status;
    } cases[] = {
        {"move", [this] { form.moveSelectedFrames(1, 0, true); }, "Moving 1 frames: cancelled, nothing was written"},
        {"copy", [this] { form.copyItemToSelectedFrames(); }, "Copying the item of a_1.bmp: cancelled, nothing was written"},
    };
    const std::string before[] = {list(), item(1)};
    const int steps = form.ImageList1.count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.handle(c.operation);
        waitForWork();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        EXPECT_EQ(view.statusText().toStdString(), c.status);
        EXPECT_EQ(list(), before[0]);
        EXPECT_EQ(item(1), before[1]);
        EXPECT_EQ(form.ImageList1.count(), steps);
    }
}

// Alt+Right held in the Frames window moves the selected frames on every repeat, and the
// hold is one step of undo.
TEST_F(FramesOperations, HeldMoveKeyInTheFramesWindowIsOneUndoStep)
{
    open();
    switchTo(0);
    canvas.selectAll();
    const std::string before = list();
    const int centerX = listCenters(2).first;
    const int steps = form.ImageList1.count();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ulong time = 1000;
    for (const bool repeat : {false, true, true}) {
        // As the platform delivers a held key: its press, then repeats flagged as such.
        ASSERT_TRUE(qt_sendShortcutOverrideEvent(&view, time += 30, Qt::Key_Right, Qt::AltModifier, QString(), repeat));
        waitForWork();
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::AltModifier, QString(), false);
    release.setTimestamp(time += 30);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(listCenters(2).first, centerX - 3);
    EXPECT_EQ(form.ImageList1.count(), steps + 1);
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(list(), before);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// Copy and fit need an edited frame. The window's shortcuts run them from it against the
// puppy shown, the male one here; Ctrl+Shift+F closes the window from inside.
TEST_F(FramesOperations, ShortcutsCopyAndFitAgainstThePuppyShown)
{
    open();
    clickWith(1, Qt::ControlModifier);
    {
        std::unique_ptr<QMenu> menu(view.contextMenu(QPoint(), false));
        for (const char* text : {"Copy item to selected frames", "Fit selected frames to the puppy"}) {
            ASSERT_NE(menuAction(*menu, text), nullptr) << text;
            EXPECT_FALSE(menuAction(*menu, text)->isEnabled()) << text;
        }
        EXPECT_NE(menuAction(*menu, "Click a frame to edit it: the source of a copy or fit"), nullptr);
    }
    switchTo(0);
    form.CheckBox1->setChecked(false);
    form.CheckBox1Click();
    const auto offsetOn = [this](int row, const std::string& puppies) {
        const core::PlacedFrame frame =
            core::readFrame(core::FrameAnchorReader(fixture.items, puppies), fixture.items, puppies, kNames[row]);
        return std::make_pair(frame.itemX - frame.puppyX, frame.itemY - frame.puppyY);
    };
    const std::string before = list();
    ASSERT_NE(offsetOn(1, fixture.male), offsetOn(0, fixture.male));
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(offsetOn(1, fixture.male), offsetOn(0, fixture.male));
    // The puppies tell the variants apart: against the female ones the place differs.
    EXPECT_NE(offsetOn(1, fixture.female), offsetOn(0, fixture.female));

    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(list(), before);
    // The male puppies are plain: every shift fits alike, and the smallest, none, wins.
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(view.statusText().startsWith("Fitted 1 frames to a_1.bmp")) << view.statusText().toStdString();
    EXPECT_EQ(offsetOn(1, fixture.male), offsetOn(0, fixture.male));

    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    EXPECT_FALSE(view.isVisible());
}

// A fit from an item lying beside its puppy has nothing to match: the frame is told a poor
// fit, in the status line and a box, never that all fit well.
TEST_F(FramesOperations, FitWithNothingToMatchIsAPoorFit)
{
    std::string anchors;
    for (int k = 0; k < 3; ++k)
        anchors += core::frameKey(kNames[k]) + "\r\nCenterX: " + std::to_string(k == 0 ? -150 : 4 - k) + "\r\nCenterY: 20\r\n";
    writeBytes(fixture.items + "liste.txt", anchors);
    open();
    switchTo(0);
    clickWith(1, Qt::ControlModifier);
    framesKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(view.statusText().startsWith("Fitted 1 frames to a_1.bmp; 1 to review")) << view.statusText().toStdString();
    EXPECT_TRUE(view.statusDetails().endsWith(" over 0 pixels, 0 differing, poor fit")) << view.statusDetails().toStdString();
    ASSERT_EQ(dialogs.reports.size(), 1);
    EXPECT_TRUE(dialogs.reports[0].startsWith("Fits to review: ")) << dialogs.reports[0].toStdString();
    EXPECT_TRUE(dialogs.reports[0].contains("a_2.bmp: shift ")) << dialogs.reports[0].toStdString();
}

// The mark of a selected row lies around both of its pictures, on the male picture's outer
// side as well, and around no picture of another row.
TEST_F(FramesOperations, SelectedRowIsMarkedAroundBothPictures)
{
    open();
    clickWith(1, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QImage shot = canvas.viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        for (int variant = 0; variant < 2; ++variant) {
            const QRect picture = canvas.framesLayout().picture(row, variant);
            const int outside = variant == 0 ? picture.left() - 2 : picture.right() + 2;
            EXPECT_EQ(QColor(shot.pixel(outside, picture.center().y())) == QColor(0x20, 0x60, 0xE0), row == 1)
                << row << " " << variant;
        }
    }
}

// Undo of an operation runs the guard first as well. Here the item differs from its file
// once a saved stroke is undone: kept (Abort), nothing is written back; given up (Yes), the
// files are written back, the item is read again and none of its steps is left to redo.
TEST_F(FramesOperations, UndoOfAnOperationRunsTheGuardFirst)
{
    open();
    switchTo(0);
    canvas.selectAll();
    dialogs.colors.push_back(TColor(0x2050A0));
    form.Panel1Click();
    const std::string before = list();
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    stroke(4, 3);
    const TColor stroked = form.ImageItem->picture().pixel(4, 3);
    framesKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
    const std::string moved = list();
    form.handle([&] { form.sbundoClick(); });
    ASSERT_TRUE(form.Changed);
    const TColor undone = form.ImageItem->picture().pixel(4, 3);
    ASSERT_NE(undone, stroked);

    dialogs.answers = {Dialogs::Answer::Abort};
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(list(), moved);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), undone);
    EXPECT_TRUE(form.Changed);

    dialogs.answers = {Dialogs::Answer::Yes};
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_EQ(list(), before);
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), stroked); // as saved
    EXPECT_FALSE(form.Changed);
    form.handle([&] { form.Redo(); });
    waitForWork();
    EXPECT_EQ(list(), moved);
    EXPECT_FALSE(form.ImageList1.canRedo());
    EXPECT_EQ(form.ImageItem->picture().pixel(4, 3), stroked);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// A stroke given up at an operation's guard leaves no step behind: once the operation is
// undone, nothing is left to undo.
TEST_F(FramesOperations, StrokeGivenUpAtTheGuardLeavesNoStep)
{
    open();
    switchTo(0);
    canvas.selectAll();
    ASSERT_FALSE(form.sbundo->isEnabled());
    stroke(4, 3);
    dialogs.answers = {Dialogs::Answer::Yes};
    form.handle([&] { form.moveSelectedFrames(1, 0, true); });
    waitForWork();
    form.handle([&] { form.sbundoClick(); });
    waitForWork();
    EXPECT_FALSE(form.sbundo->isEnabled());
    EXPECT_TRUE(form.ImageList1.isEmpty());
    EXPECT_FALSE(form.Changed);
}

// With no frame edited, a move of the selected frames is undone by the button as well.
TEST_F(FramesOperations, MoveWithNoFrameEditedIsUndoneByTheButton)
{
    open();
    canvas.selectAll();
    const std::string before = list();
    form.handle([&] { form.moveSelectedFrames(0, 1, true); });
    waitForWork();
    ASSERT_NE(list(), before);
    ASSERT_TRUE(form.sbundo->isEnabled());
    form.sbundo->click();
    waitForWork();
    EXPECT_EQ(list(), before);
}

} // namespace zarvel::ui::test
