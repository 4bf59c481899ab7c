// The grid's tools beyond the legacy buttons: keys, the right-click menu, one undo step per
// gesture, the live preview of a line, the selection and the system clipboard.
#include "EditorFixture.h"

#include "core/editing/PixelTools.h"
#include "ui/controls/SpeedButton.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace zarvel;
using namespace zarvel::ui;
using namespace zarvel::ui::test;
using GridTool = TForm1::GridTool;

namespace {

// The item as rows of letters: '.' white, 'c' coat, 'r' red, 'k' near-black, '?' other.
std::vector<std::string> rowsOf(const Bitmap& item)
{
    std::vector<std::string> rows;
    for (int y = 0; y < item.height(); ++y) {
        std::string row;
        for (int x = 0; x < item.width(); ++x) {
            const TColor c = item.pixel(x, y);
            // A colour outside the four becomes '?', so a wrongly painted pixel shows up in the
            // compared rows instead of passing for a known one.
            row += c == core::clWhite ? '.' : c == kCoat ? 'c' : c == core::clRed ? 'r' : c == 0x010101 ? 'k' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The editor with the item loaded and red as the colour to paint with. What a test paints
// therefore stands out from the coat and the white. Changed is cleared after the setup, so a true
// value later comes from the test's own gesture.
struct Tools : Editor {
    void SetUp() override
    {
        Editor::SetUp();
        load();
        form.ColorDialog1.Color = core::clRed;
        form.Changed = false;
    }
    std::vector<std::string> rows() { return rowsOf(form.ImageItem->picture()); }
    // Sends a press at `from`, one move straight to `to` and a release there, directly to the
    // grid's viewport. There are no cells in between, so the tool has to work from the two ends
    // alone.
    void drag(std::pair<int, int> from, std::pair<int, int> to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Puts at least 1000 between this press and the event before it, and each event then gets
        // a later stamp than the last, so code that reads timestamps sees separate gestures in the
        // right order.
        time += 1000;
        const auto at = [&](std::pair<int, int> cell) { return cellPoint(cell.first, cell.second); };
        for (auto [type, pos] : {std::pair{QEvent::MouseButtonPress, at(from)}, std::pair{QEvent::MouseMove, at(to)},
                                 std::pair{QEvent::MouseButtonRelease, at(to)}}) {
            // Qt reports the buttons still held after the event, so the release carries none while
            // the press and the move carry the left one.
            QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
            event.setTimestamp(time++);
            QApplication::sendEvent(viewport(), &event);
        }
    }
    void putImageOnClipboard(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
};

// The 6 x 5 item as load() leaves it: one row of coat over four white rows. Tests compare with it
// both to show that nothing was painted and to show that undo went all the way back.
const std::vector<std::string> kLoaded = {"cccccc", "......", "......", "......", "......"};

} // namespace

TEST_F(Tools, KeysChooseToolsAndTheLegacyButtonsFollow)
{
    const struct { int key; Qt::KeyboardModifiers mods; GridTool tool; SpeedButton* down; } cases[] = {
        {Qt::Key_G, Qt::NoModifier, GridTool::Fill, nullptr},
        {Qt::Key_L, Qt::NoModifier, GridTool::Line, nullptr},
        {Qt::Key_U, Qt::NoModifier, GridTool::Rectangle, nullptr},
        {Qt::Key_U, Qt::ShiftModifier, GridTool::FilledRectangle, nullptr},
        {Qt::Key_M, Qt::NoModifier, GridTool::Select, nullptr},
        {Qt::Key_B, Qt::NoModifier, GridTool::Legacy, form.sbDraw},
        {Qt::Key_E, Qt::NoModifier, GridTool::Legacy, form.sbDel},
        {Qt::Key_I, Qt::NoModifier, GridTool::Legacy, form.sbSelect},
    };
    for (const auto& c : cases) {
        key(Qt::Key_G); // from another tool each time
        key(c.key, c.mods);
        EXPECT_EQ(form.gridTool(), c.tool) << c.key;
        if (c.down) {
            EXPECT_TRUE(c.down->isDown()) << c.key;
        }
    }
    // A legacy button clicked ends the grid's tool; a key with Alt is not a tool's.
    key(Qt::Key_L);
    form.sbMouse->click();
    EXPECT_EQ(form.gridTool(), GridTool::Legacy);
    key(Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(form.gridTool(), GridTool::Legacy);
    // Choosing tools alone must neither paint nor mark the item as changed.
    EXPECT_EQ(rows(), kLoaded);
    EXPECT_FALSE(form.Changed);
}

// Each gesture changes the item, marks it changed, shows in the preview, and one undo
// takes exactly it back.
TEST_F(Tools, EachGestureIsOneUndoStepAndMarksTheItem)
{
    // Each gesture starts from kLoaded, and `result` is the whole item after it. With Shift the
    // line from (0,1) to (3,3) has 3 columns and 2 rows to go; it takes the longer way on both
    // axes and ends at (3,4). The filled rectangle is dragged from its bottom right to its top
    // left, which must give the same area as the other direction.
    const struct {
        const char* name;
        std::function<void()> gesture;
        std::vector<std::string> result;
    } cases[] = {
        {"fill of white", [&] { key(Qt::Key_G); click(2, 3); },
         {"cccccc", "rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}},
        {"line", [&] { key(Qt::Key_L); drag({0, 1}, {4, 3}); },
         {"cccccc", "rr....", "..rr..", "....r.", "......"}},
        {"line, Shift snaps to 45 degrees", [&] { key(Qt::Key_L); drag({0, 1}, {3, 3}, Qt::ShiftModifier); },
         {"cccccc", "r.....", ".r....", "..r...", "...r.."}},
        {"rectangle", [&] { key(Qt::Key_U); drag({1, 1}, {4, 3}); },
         {"cccccc", ".rrrr.", ".r..r.", ".rrrr.", "......"}},
        {"filled rectangle", [&] { key(Qt::Key_U, Qt::ShiftModifier); drag({4, 3}, {1, 2}); },
         {"cccccc", "......", ".rrrr.", ".rrrr.", "......"}},
        {"mirror of the whole item", [&] { key(Qt::Key_V, Qt::ShiftModifier); },
         {"......", "......", "......", "......", "cccccc"}},
        {"selection moved by dragging, Enter", [&] { key(Qt::Key_M); drag({0, 0}, {1, 0}); drag({0, 0}, {2, 2}); key(Qt::Key_Return); },
         {"..cccc", "......", "..cc..", "......", "......"}},
        {"selection moved by the arrows, a click outside", [&] {
             // Cells 3 to 5 of row 0 go down twice and left once, so they land on cells 2 to 4 of
             // row 2. The click at (0,4) lies outside them and commits the move without painting
             // anything itself.
             key(Qt::Key_M); drag({3, 0}, {5, 0}); key(Qt::Key_Down); key(Qt::Key_Down); key(Qt::Key_Left); click(0, 4); },
         {"ccc...", "......", "..ccc.", "......", "......"}},
        {"selection mirrored", [&] {
             // No Enter follows: mirroring a selection that has not been moved changes the item at
             // once. Only columns 0 and 1 of rows 0 and 1 swap places, and the coat beside them
             // stays.
             key(Qt::Key_M); drag({0, 0}, {1, 1}); key(Qt::Key_V, Qt::ShiftModifier); },
         {"..cccc", "cc....", "......", "......", "......"}},
        {"selection deleted", [&] { key(Qt::Key_M); drag({2, 0}, {3, 4}); key(Qt::Key_Delete); },
         {"cc..cc", "......", "......", "......", "......"}},
        {"selection cut", [&] { key(Qt::Key_M); drag({4, 0}, {5, 0}); sendKey(QEvent::KeyPress, Qt::Key_X, false, Qt::ControlModifier); },
         {"cccc..", "......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one editor, so a case whose undo did not restore the item stops the test
        // here instead of spoiling the results of the later ones.
        ASSERT_EQ(rows(), kLoaded);
        const int entries = form.ImageList1.count();
        form.Changed = false;
        c.gesture();
        EXPECT_EQ(rows(), c.result);
        EXPECT_TRUE(form.Changed);
        // ImageList1 grows by one entry for each undo step. A move made of a selecting drag,
        // several arrow keys and a commit must still add just one.
        EXPECT_EQ(form.ImageList1.count(), entries + 1);
        // The preview shows the item as changed.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(previewOfItem(x, y) == core::clRed || previewOfItem(x, y) == kCoat, item(x, y) != core::clWhite)
                    << x << "," << y;
        form.sbundoClick();
        EXPECT_EQ(rows(), kLoaded);
        // Ends the grid's tool, so the next case does not begin with the tool of this one.
        form.sbMouse->click();
    }
}

// shown() looks at what the grid displays and rows() at the item's own pixels. During the drag the
// two must differ, and only the release brings them together.
TEST_F(Tools, LineShowsWhileDraggingAndTouchesTheItemOnlyOnRelease)
{
    key(Qt::Key_L);
    press(0, 2);
    moveTo(3, 2);
    // The line from (0,2) to (3,2) passes through cell (2,2).
    EXPECT_EQ(shown(2, 2), core::clRed);
    moveTo(0, 4); // the preview follows the pointer
    // With the pointer at (0,4) the line runs down column 0, so the cell painted by the earlier
    // preview must be restored in the display.
    EXPECT_NE(shown(2, 2), core::clRed);
    EXPECT_EQ(shown(0, 3), core::clRed);
    EXPECT_EQ(rows(), kLoaded);
    EXPECT_FALSE(form.Changed);
    release(0, 4);
    EXPECT_EQ(rows(), (std::vector<std::string>{"cccccc", "......", "r.....", "r.....", "r....."}));
}

// A line or rectangle being dragged when the grid loses the focus (a box opening, which
// takes the release) is painted where it stood, once, as one step of undo.
TEST_F(Tools, DragEndedByTheFocusGoingIsPaintedOnce)
{
    // Both cases drag from (0,1) to (4,3), and the expected shape ends at (4,3), the last place
    // the pointer was before the focus went.
    const struct {
        int key;
        std::vector<std::string> result;
    } cases[] = {
        {Qt::Key_L, {"cccccc", "rr....", "..rr..", "....r.", "......"}},
        {Qt::Key_U, {"cccccc", "rrrrr.", "r...r.", "rrrrr.", "......"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_L ? "line" : "rectangle");
        key(c.key);
        const int entries = form.ImageList1.count();
        form.Changed = false;
        press(0, 1);
        moveTo(4, 3);
        // Sent straight to the grid, this stands for a box taking the focus without the test
        // having to open one.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(form.DrawGrid1, &out);
        EXPECT_EQ(rows(), c.result);
        // The release comes at another cell than the last move, so a second painting would give a
        // different shape and show in the rows.
        release(1, 4); // should the release still come, it paints nothing more
        EXPECT_EQ(rows(), c.result);
        EXPECT_TRUE(form.Changed);
        EXPECT_EQ(form.ImageList1.count(), entries + 1);
        form.sbundoClick();
        EXPECT_EQ(rows(), kLoaded);
    }
}

// Cancelling has to undo the display only: a floating selection has not reached the item yet, so
// its pixels, the Changed flag and the undo list must all be as they were before.
TEST_F(Tools, EscapeCancelsAMoveAndAPaste)
{
    key(Qt::Key_M);
    drag({0, 0}, {2, 0});
    key(Qt::Key_Down);
    EXPECT_TRUE(form.selection().isFloating());
    // The right and bottom edges are exclusive: cells 0 to 2 of row 1 are {0, 1, 3, 2}.
    EXPECT_EQ(form.selection().rect(), (core::PixelRect{0, 1, 3, 2}));
    EXPECT_NE(shown(0, 0), kCoat); // lifted, shown white
    EXPECT_EQ(shown(0, 1), kCoat);
    key(Qt::Key_Escape);
    EXPECT_EQ(shown(0, 0), kCoat);
    EXPECT_NE(shown(0, 1), kCoat);

    // What the pixels hold does not matter here, since the paste is cancelled before it reaches
    // the item.
    putImageOnClipboard(QImage(2, 2, QImage::Format_RGB32));
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    EXPECT_TRUE(form.selection().isFloating());
    key(Qt::Key_Escape);
    EXPECT_FALSE(form.selection().isActive());
    EXPECT_EQ(rows(), kLoaded);
    EXPECT_FALSE(form.Changed);
    // The one entry was there before; neither the cancelled move nor the cancelled paste has added
    // another.
    EXPECT_EQ(form.ImageList1.count(), 1);
}

// An image from another program: alpha below 128 white, pure black near-black with a note,
// floating at the top-left of the visible grid until committed.
TEST_F(Tools, PasteFromAnotherProgramFloatsThenCommits)
{
    // The pixels cover both sides of the alpha limit: 100 becomes white, while 128 and 200 keep
    // their red. The black pixel at (1,1) has alpha 0, so it turns white and is not counted in the
    // note, which speaks of one black pixel only.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 255, 100));
    image.setPixel(0, 1, qRgba(255, 0, 0, 200));
    image.setPixel(1, 1, qRgba(0, 0, 0, 0));
    image.setPixel(2, 1, qRgba(255, 0, 0, 128));
    putImageOnClipboard(image);
    // The current cell is put away from the corner, so the rectangle checked below shows that the
    // paste does not follow it.
    form.DrawGrid1->setCurrentCell(0, 2);
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    EXPECT_EQ(form.gridTool(), GridTool::Select);
    EXPECT_EQ(form.selection().rect(), (core::PixelRect{0, 0, 3, 2}));
    EXPECT_EQ(rows(), kLoaded);
    // The colour is already replaced while the image floats, so the user sees what a commit will
    // write.
    EXPECT_EQ(shown(1, 0), 0x010101u);
    ASSERT_EQ(dialogs.notes.size(), 1);
    EXPECT_TRUE(dialogs.notes[0].contains("1 pure black pixel became 010101")) << dialogs.notes[0].toStdString();
    // Moved by a drag inside it, then committed with Enter: the white pixels leave the coat.
    drag({0, 0}, {0, 1});
    key(Qt::Key_Return);
    // Moved down by one, the 3 x 2 image covers rows 1 and 2: "rk." from its first row and "r.r"
    // from its second.
    EXPECT_EQ(rows(), (std::vector<std::string>{"cccccc", "rk....", "r.r...", "......", "......"}));
    EXPECT_TRUE(form.Changed);
    form.sbundoClick();
    EXPECT_EQ(rows(), kLoaded);
}

// A paste while another floats first commits that one where it was moved; Enter then
// commits the second. Each is one step of undo.
TEST_F(Tools, SecondPasteCommitsTheFirstWhereItWasMoved)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    putImageOnClipboard(image);
    const int entries = form.ImageList1.count();
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    // Two presses of Down took the first paste to row 2, and it is in the item there before the
    // second one is committed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"cccccc", "......", "rr....", "......", "......"}));
    EXPECT_EQ(form.selection().rect(), (core::PixelRect{0, 0, 2, 1}));
    key(Qt::Key_Return);
    EXPECT_EQ(rows(), (std::vector<std::string>{"rrcccc", "......", "rr....", "......", "......"}));
    // Two commits make two entries; the pastes and the arrow keys add none of their own. The undos
    // below take them back one at a time, the latest first.
    EXPECT_EQ(form.ImageList1.count(), entries + 2);
    form.sbundoClick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"cccccc", "......", "rr....", "......", "......"}));
    form.sbundoClick();
    EXPECT_EQ(rows(), kLoaded);
}

TEST_F(Tools, CopyPutsAnImageWithAlphaAndPastesBackWhereItCameFrom)
{
    key(Qt::Key_M);
    drag({4, 0}, {5, 1});
    sendKey(QEvent::KeyPress, Qt::Key_C, false, Qt::ControlModifier);
    // The clipboard may hand the image back in another format; converting it gives pixel() a known
    // layout with alpha.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(copied.size(), QSize(2, 2));
    // The coat with its channels written out as red, green and blue, so a copy that swapped red
    // and blue would fail here.
    EXPECT_EQ(copied.pixel(0, 0), qRgba(0xA0, 0x60, 0x30, 255));
    // White is copied as transparent, the counterpart of the paste, which turns transparent pixels
    // white.
    EXPECT_EQ(qAlpha(copied.pixel(1, 1)), 0);
    // Nothing selected: the whole item.
    key(Qt::Key_Escape);
    sendKey(QEvent::KeyPress, Qt::Key_C, false, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(6, 5));

    // Selected and copied again because the clipboard now holds the whole item, which came from
    // the corner and could not show where a paste returns to.
    key(Qt::Key_M);
    drag({4, 0}, {5, 1});
    sendKey(QEvent::KeyPress, Qt::Key_C, false, Qt::ControlModifier);
    form.DrawGrid1->setCurrentCell(0, 4);
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    // Unlike an image from another program, the editor's own copy returns to the cells it was
    // taken from, wherever the current cell is.
    EXPECT_EQ(form.selection().rect(), (core::PixelRect{4, 0, 6, 2}));
    EXPECT_TRUE(dialogs.notes.isEmpty());
}

namespace {

// The CRC-32 that ends each PNG chunk, worked out bit by bit from the lowest bit: it starts with
// all bits set and is inverted at the end. The decoder checks it, so the made-up header needs a
// correct one for its size to be read.
std::uint32_t crc32Of(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0x89 would be widened with ones and
        // spoil the upper 24 bits.
        crc ^= std::uint8_t(c);
        // For each bit, 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The start of a PNG file of the given size: its header chunk, then pixel data cut short.
QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
    // The length is passed on because the bytes may be zero and have no terminator.
    const auto be32 = [](std::uint32_t v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    QByteArray header = "IHDR" + be32(width) + be32(height);
    // The explicit length keeps the zero bytes, which would otherwise end the string. With two
    // sizes of 4 bytes each these 5 make the 13 bytes declared below.
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA
    // Only the two bytes that open a zlib stream, with no pixels behind them: the size can be
    // read, but decoding must fail.
    QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x01", 2);
    // A chunk is its length, type, data and CRC. The length counts the data alone, 13 and 2, while
    // the CRC covers the type too, which is why `header` and `idat` begin with their type names.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + header + be32(crc32Of(header)) + be32(2) + idat
           + be32(crc32Of(idat));
}

} // namespace

// An image too large for an item is refused in the error box with its size, whether the
// clipboard holds it decoded or only as a file that cannot be decoded; nothing is pasted.
TEST_F(Tools, PasteOfAnImageTooLargeSaysWhy)
{
    const struct {
        const char* name;
        // A function rather than a ready object, because the clipboard takes ownership of the
        // QMimeData it is given; each case makes its own when it is needed.
        std::function<QMimeData*()> data;
        std::string error;
    } cases[] = {
        {"an image wider than a bitmap can be",
         [] {
             auto* data = new QMimeData;
             // Breaks only the limit on a side: 70000 is over 65535, but 70000 pixels in all are
             // far below the total allowed.
             data->setImageData(QImage(70000, 1, QImage::Format_RGB32));
             return data;
         },
         "The clipboard's image of 70000 x 1 pixels is larger than an item can be (65535 pixels on a side, "
         "268435456 in all)"},
        {"a PNG of 20000 x 20000",
         [] {
             auto* data = new QMimeData;
             // Breaks only the limit on the total: each side is below 65535, but 20000 x 20000 is
             // 400000000 pixels, more than 268435456.
             data->setData(QStringLiteral("image/png"), pngHeaderOnly(20000, 20000));
             return data;
         },
         "The clipboard's image of 20000 x 20000 pixels is larger than an item can be (65535 pixels on a side, "
         "268435456 in all)"},
        {"a PNG that cannot be decoded",
         [] {
             auto* data = new QMimeData;
             // 30 x 20 is well within both limits, so the message must blame the reading and not
             // the size.
             data->setData(QStringLiteral("image/png"), pngHeaderOnly(30, 20));
             return data;
         },
         "The clipboard's image of 30 x 20 pixels cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        dialogs.notes.clear();
        QGuiApplication::clipboard()->setMimeData(c.data());
        sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
        EXPECT_EQ(dialogs.errors.join("\n").toStdString(), c.error);
        EXPECT_TRUE(dialogs.notes.isEmpty()) << dialogs.notes.join("\n").toStdString();
        EXPECT_FALSE(form.selection().isActive());
        EXPECT_EQ(rows(), kLoaded);
    }
    // A clipboard without any image says so in a note.
    dialogs.errors.clear();
    // Having no image to paste is not a failure, so the error box must stay empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    sendKey(QEvent::KeyPress, Qt::Key_V, false, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(dialogs.notes.join("\n").toStdString(), "The clipboard holds no image.");
}

TEST_F(Tools, RightClickMenuOffersEveryToolWithItsKeys)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, cellPoint(1, 1), viewport()->mapToGlobal(cellPoint(1, 1)));
    QApplication::sendEvent(viewport(), &event);
    // The menu is visible after sendEvent has returned, so it opens without waiting for a choice;
    // a menu that blocked would hold the test here.
    ASSERT_TRUE(form.ToolsMenu->isVisible());
    QStringList texts;
    for (QAction* action : form.ToolsMenu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        EXPECT_FALSE(action->toolTip().isEmpty()) << action->text().toStdString();
    }
    for (const char* expected : {"Fill\tG", "Line\tL", "Rectangle\tU", "Filled rectangle\tShift+U", "Select\tM",
                                 "Draw\tB", "Erase\tE", "Pipette\tI", "Mirror horizontally\tShift+H",
                                 "Mirror vertically\tShift+V", "Copy\tCtrl+C", "Cut\tCtrl+X", "Paste\tCtrl+V"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    // Matching the start of the text leaves out "Filled rectangle", which must not be triggered as
    // well.
    for (QAction* action : form.ToolsMenu->actions())
        if (action->text().startsWith("Rectangle"))
            action->trigger();
    EXPECT_EQ(form.gridTool(), GridTool::Rectangle);
    // trigger() runs the action without closing the menu, so it is closed here before the grid is
    // used again.
    form.ToolsMenu->hide();
    // The legacy right click with draw still marks the item, as it always did.
    form.sbDraw->click();
    press(1, 1, Qt::RightButton);
    EXPECT_TRUE(form.Changed);
}

TEST_F(Tools, ArrowsMoveTheCurrentCellUnlessASelectionIsThere)
{
    // The select tool alone, with nothing selected yet, must leave the arrows to the current cell.
    key(Qt::Key_M);
    form.DrawGrid1->setCurrentCell(2, 2);
    key(Qt::Key_Right);
    EXPECT_EQ(form.DrawGrid1->col(), 3);
    // A press and release on one cell leaves nothing selected. If it did select the cell, the next
    // drag would start inside the selection and move it instead of selecting cells 0 and 1.
    drag({0, 0}, {0, 0});
    drag({0, 0}, {1, 0});
    // Read after the drags, as only the effect of the arrow key is to be compared. The key moves
    // the selection from {0, 0, 2, 1} to {1, 0, 3, 1} instead.
    const int col = form.DrawGrid1->col();
    key(Qt::Key_Right);
    EXPECT_EQ(form.DrawGrid1->col(), col);
    EXPECT_EQ(form.selection().rect(), (core::PixelRect{1, 0, 3, 1}));
}
