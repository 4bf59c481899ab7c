// The editor under resource limits: out of memory and a file-size limit are failures shown
// in the error box, never a crash, and the edited item and its file stay as they were.
// Each scenario runs in a child process (this program again, with only that test), which
// sets the limit on itself.

#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "core/Bmp.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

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
