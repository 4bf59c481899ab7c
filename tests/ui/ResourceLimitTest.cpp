// The editor under resource limits: out of memory and a file-size limit are failures shown
// in the error box, never a crash, and the edited item and its file stay as they were.
// Each scenario runs in a child process (this program again, with only that test), which
// sets the limit on itself; a child that has not ended after kChildSeconds is stopped by
// its alarm, so a paint that waits forever fails the test instead of hanging the suite.

#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/bmp/Bmp.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvel;
using namespace zarvel::ui;
using core::Bitmap;

namespace {

constexpr const char* kChildVariable = "ZARVEL_LIMITED_CHILD";
constexpr unsigned kChildSeconds = 20;

bool inChild() { return std::getenv(kChildVariable) != nullptr; }

// Runs the named test of this program in a child process; its output goes into `output`.
bool passesInChild(const std::string& test, std::string& output)
{
    char outputPath[] = "/tmp/zarvel-limit-XXXXXX";
    const int fd = ::mkstemp(outputPath);
    if (fd < 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::setenv(kChildVariable, "1", 1);
        ::alarm(kChildSeconds); // kept across exec
        const std::string filter = "--gtest_filter=" + test;
        ::execl("/proc/self/exe", "zarvel_ui_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(outputPath, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(outputPath);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        output += "\n(the child did not end within " + std::to_string(kChildSeconds) + " s and was stopped)";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

// A run-length 8-bit file of a few bytes that declares width x height pixels.
void writeDeclaredRle(const std::string& path, int width, int height)
{
    std::vector<std::uint8_t> file(14 + 40 + 8 + 2, 0);
    const auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    file[26] = 1;  // planes
    file[28] = 8;  // bits per pixel
    file[30] = 1;  // BI_RLE8
    put32(34, 2);  // data size
    put32(46, 2);  // colours used
    put32(58, 0x00FFFFFF);
    file[63] = 1;  // end of bitmap
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An editor with rows a_1.bmp (6 x 5, 24 bits), b_1.bmp (declares 16384 x 16384) and
// c_1.bmp (declares 4096 x 4096); a_1 is loaded and one of its pixels painted.
struct LimitedEditor {
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    std::string itemPath = fixture.items + "a_1.bmp";

    LimitedEditor()
    {
        for (const char* key : {"a:1", "b:1", "c:1"}) {
            SpriteFixture::addAnchors(fixture.female, key, 10, 0);
            SpriteFixture::addAnchors(fixture.items, key, 3, 10);
            SpriteFixture::write(SpriteFixture::solid(20, 20, 0x808080), fixture.female + key[0] + "_1.bmp");
        }
        SpriteFixture::write(SpriteFixture::solid(6, 5, 0x3060A0), itemPath);
        writeDeclaredRle(fixture.items + "b_1.bmp", 16384, 16384);
        writeDeclaredRle(fixture.items + "c_1.bmp", 4096, 4096);
        form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
        form.Button1->click();
        form.show();
        form.ListBox1->setItemIndex(0);
        form.ListBox1->onClick();
        form.sbDraw->click();
        const QPoint cell = form.DrawGrid1->cellRect(2, 1).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, cell, form.DrawGrid1->viewport()->mapToGlobal(cell), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form.DrawGrid1->viewport(), &event);
        }
    }

    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fixture.items))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::vector<std::uint8_t> storage(const Bitmap& bitmap)
{
    return {bitmap.bits(), bitmap.bits() + bitmap.stride() * std::size_t(bitmap.height())};
}

// The address space this process takes now, in bytes.
rlim_t addressSpaceInUse()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace

TEST(ResourceLimits, OutOfMemoryIsAFailureThatKeepsTheItem)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    if (!inChild()) {
        std::string output;
        EXPECT_TRUE(passesInChild("ResourceLimits.OutOfMemoryIsAFailureThatKeepsTheItem", output)) << output;
        return;
    }
    LimitedEditor editor;
    TForm1& form = editor.form;
    ASSERT_TRUE(editor.dialogs.errors.isEmpty()) << editor.dialogs.errors.join("\n").toStdString();
    ASSERT_TRUE(form.Changed);
    const std::vector<std::uint8_t> edited = storage(form.ImageItem->picture());
    const std::vector<char> file = fileBytes(editor.itemPath);

    // 40 MB more: the 4096 x 4096 item (16 MB) fits, its 64 MB screen image does not; the
    // 16384 x 16384 item (256 MB) does not fit at all.
    const rlimit limit{addressSpaceInUse() + (40u << 20), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);

    editor.dialogs.answers = {Dialogs::Answer::Yes}; // leave the changes
    form.ListBox1->setItemIndex(1);
    form.ListBox1->onClick();
    EXPECT_EQ(editor.dialogs.errors, QStringList{"Out of memory."});
    EXPECT_EQ(storage(form.ImageItem->picture()), edited);
    EXPECT_EQ(form.ItemFile, editor.itemPath);
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(fileBytes(editor.itemPath), file);

    // The item that fits is shown without its screen image; nothing crashes.
    editor.dialogs.errors.clear();
    editor.dialogs.answers = {Dialogs::Answer::Yes};
    form.ListBox1->setItemIndex(2);
    form.ListBox1->onClick();
    form.grab();
    QApplication::processEvents();
    EXPECT_TRUE(editor.dialogs.errors.isEmpty()) << editor.dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(form.ImageItem->picture().width(), 4096);
}

TEST(ResourceLimits, SaveBeyondTheFileSizeLimitFailsAndLeavesNothing)
{
    if (!inChild()) {
        std::string output;
        EXPECT_TRUE(passesInChild("ResourceLimits.SaveBeyondTheFileSizeLimitFailsAndLeavesNothing", output))
            << output;
        return;
    }
    LimitedEditor editor;
    TForm1& form = editor.form;
    ASSERT_TRUE(form.Changed);
    const std::vector<std::uint8_t> edited = storage(form.ImageItem->picture());
    const std::vector<char> file = fileBytes(editor.itemPath);
    const std::vector<std::string> entries = editor.folderEntries();

    std::signal(SIGXFSZ, SIG_IGN); // as the program does at start
    const rlimit small{100, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    form.BtnSave->click();
    EXPECT_EQ(editor.dialogs.errors, QStringList{"Stream write error."});
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(storage(form.ImageItem->picture()), edited);
    EXPECT_EQ(fileBytes(editor.itemPath), file);
    EXPECT_EQ(editor.folderEntries(), entries);

    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    form.BtnSave->click();
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(storage(core::readBmpFile(editor.itemPath)), edited);
    EXPECT_EQ(editor.folderEntries(), entries);
}

namespace {

// What a window's last paint left in its backing store (an image on the offscreen platform).
QImage painted(QWidget& window)
{
    QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
}

// Whether the part of `widget` in view shows the same in the two pictures of its window.
bool sameWhereShown(const QWidget& widget, const QImage& one, const QImage& other)
{
    const QWidget* window = widget.window();
    for (const QRect& rect : widget.visibleRegion()) {
        const QRect inWindow(widget.mapTo(window, rect.topLeft()), rect.size());
        if (one.copy(inWindow) != other.copy(inWindow))
            return false;
    }
    return !widget.visibleRegion().isEmpty();
}

} // namespace

// When no thread can start (the limit leaves less address space than one thread's stack),
// the window still paints everything in its own thread: a large item over the window, the
// preview, the grid, the Frames view at 3x; and a pasted image with alpha is converted. What
// was painted under the limit equals a paint without it.
TEST(ResourceLimits, PaintingNeedsNoThreadThatMightNotStart)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    if (!inChild()) {
        std::string output;
        EXPECT_TRUE(passesInChild("ResourceLimits.PaintingNeedsNoThreadThatMightNotStart", output)) << output;
        return;
    }
    SpriteFixture fixture;
    ScriptedDialogs dialogs;
    TForm1 form{fixture.programFile, dialogs};
    constexpr core::TColor kCoat = 0x3060A0;
    SpriteFixture::addAnchors(fixture.female, "big:1", 10, 0);
    SpriteFixture::addAnchors(fixture.male, "big:1", 12, 2);
    SpriteFixture::addAnchors(fixture.items, "big:1", 3, 10);
    SpriteFixture::write(SpriteFixture::solid(20, 30, 0x808080), fixture.female + "big_1.bmp");
    SpriteFixture::write(SpriteFixture::solid(24, 30, 0x60A040), fixture.male + "big_1.bmp");
    Bitmap item = SpriteFixture::solid(700, 600, kCoat);
    item.fillRect(0, 0, 40, 30, core::clWhite); // seen through
    SpriteFixture::write(item, fixture.items + "big_1.bmp");
    form.FilenameEdit1->setText(QString::fromStdString(fixture.items + "liste.txt"));
    form.Button1->click();
    form.ListBox1->setItemIndex(0);
    form.ListBox1->onClick();
    ASSERT_EQ(form.ImageItem->picture().width(), 700);
    QImage pasted(300, 200, QImage::Format_ARGB32_Premultiplied);
    pasted.fill(qRgba(0x20, 0x40, 0x60, 0xFF));
    QGuiApplication::clipboard()->setImage(pasted);

    // Nothing has been painted yet, so Qt has started no thread of its own either.
    const rlimit limit{addressSpaceInUse() + (7u << 20), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    form.show();
    form.BtnFrames->click();
    FramesView& view = *form.Frames;
    ASSERT_TRUE(view.isVisible());
    view.canvas()->setScale(3);
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.pendingPictures() == 0; }, 5000));
    QApplication::processEvents();
    form.pasteClipboard();
    form.repaint();
    view.repaint();
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &none), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    const QImage window = painted(form);
    const QImage frames = painted(view);
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(frames.isNull());
    const QImage window2 = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage frames2 = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QWidget* widget : {static_cast<QWidget*>(form.ImageItem), static_cast<QWidget*>(form.Image1),
                                  form.DrawGrid1->viewport()})
        EXPECT_TRUE(sameWhereShown(*widget, window, window2)) << widget->metaObject()->className();
    EXPECT_TRUE(sameWhereShown(*view.canvas()->viewport(), frames, frames2));
    // The paste floats at the grid's top-left cell.
    const QPoint cell = form.DrawGrid1->viewport()->mapTo(&form, form.DrawGrid1->cellRect(0, 0).center());
    EXPECT_EQ(window.pixel(cell), qRgb(0x20, 0x40, 0x60));
}
