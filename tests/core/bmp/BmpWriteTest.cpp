// Writing BMP files: every writable format saved, read back and compared; the safe
// replacement of the file on disk and its failures.

#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/files/SafeFile.h"

#include "BmpTestFiles.h"
#include "FileSizeLimit.h"
#include "EndedProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// A few pixels written as a tool would: white, black, a colour the storage may lack, a block.
void paintAFewPixels(Bitmap& b)
{
    b.setPixel(0, 0, clWhite);
    b.setPixel(b.width() - 1, b.height() - 1, clBlack);
    b.setPixel(1, 0, 0x123456);
    b.fillRect(2, 2, 5, 4, clRed);
}

struct RoundTrip {
    const char* name;
    const char* file; // in the suite
};

const RoundTrip kRoundTrips[] = {
    {"1-bit palette", "g/pal1.bmp"},
    {"2-bit palette", "q/pal2.bmp"},
    {"4-bit palette", "g/pal4.bmp"},
    {"8-bit palette", "g/pal8.bmp"},
    {"8-bit, read top-down", "g/pal8topdown.bmp"},
    {"8-bit, 124-byte header", "g/pal8v5.bmp"},
    {"RLE8", "g/pal8rle.bmp"},
    {"RLE4", "g/pal4rle.bmp"},
    {"16-bit 5-5-5", "g/rgb16.bmp"},
    {"16-bit 5-6-5", "g/rgb16-565.bmp"},
    {"16-bit 5-6-5 with a palette", "g/rgb16-565pal.bmp"},
    {"24-bit", "g/rgb24.bmp"},
    {"24-bit with a palette", "g/rgb24pal.bmp"},
    {"24-bit with an embedded profile", "q/rgb24prof.bmp"},
    {"32-bit", "g/rgb32.bmp"},
    {"32-bit with masks", "g/rgb32bf.bmp"},
    {"32-bit with alpha, 124-byte header", "q/rgba32-1.bmp"},
    {"32-bit with alpha bit fields", "q/rgba32abf.bmp"},
    {"OS/2 8-bit", "g/pal8os2.bmp"},
    {"OS/2 8-bit, short palette", "q/pal8os2sp.bmp"},
    {"OS/2 2.x 8-bit, 64-byte header", "q/pal8os2v2.bmp"},
};

} // namespace

// Untouched, every format saves back as it was read; painted, it keeps its headers, its
// compression and the pixels that were not painted.
TEST(BmpWrite, EveryFormatRoundTripsWithItsHeaderAndPixels)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> original = fileBytes(kSuite + c.file);
        Bitmap bitmap = decodeBmp(original.data(), original.size());
        EXPECT_EQ(encodeBmp(bitmap), original);

        paintAFewPixels(bitmap);
        const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
        const PixelFormat& format = bitmap.format();
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(u32(bytes, 2), bytes.size());
        const std::uint32_t headerSize = u32(bytes, 14);
        EXPECT_EQ(headerSize, u32(original, 14));
        EXPECT_EQ(u32(bytes, 10), u32(original, 10));
        if (headerSize >= 40) {
            EXPECT_EQ(u32(bytes, 30), u32(original, 30)); // compression
            // The image size follows run-length data; rows keep theirs.
            const std::uint32_t imageSize = u32(bytes, 34);
            if (bitmap.layout().isRunLength())
                EXPECT_EQ(imageSize, bytes.size() - u32(bytes, 10));
            else
                EXPECT_EQ(imageSize, u32(original, 34));
        }

        const Bitmap back = decodeBmp(bytes.data(), bytes.size());
        EXPECT_EQ(back.format(), format);
        ASSERT_EQ(back.width(), bitmap.width());
        ASSERT_EQ(back.height(), bitmap.height());
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                ASSERT_EQ(back.pixel(x, y), bitmap.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(back.pixel(2, 2), bitmap.pixel(4, 3));                    // the block is even
        EXPECT_EQ(back.pixel(back.width() - 1, back.height() - 1), clBlack); // black is kept exactly
    }
}

// Made in memory: the 40-byte header (12 for OS/2), masks for bit fields, rows bottom-up.
TEST(BmpWrite, BitmapsMadeInMemoryGetTheBasicHeader)
{
    const struct {
        const char* name;
        int bitsPerPixel;
        bool bitFields;
        BmpHeaderKind header;
    } cases[] = {
        {"8-bit", 8, false, BmpHeaderKind::Windows},
        {"16-bit masks", 16, true, BmpHeaderKind::Windows},
        {"24-bit", 24, false, BmpHeaderKind::Windows},
        {"OS/2 4-bit", 4, false, BmpHeaderKind::Os2Core},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PixelFormat format;
        format.bitsPerPixel = c.bitsPerPixel;
        if (c.bitFields) {
            format.bitFields = true;
            format.redMask = 0xF800;
            format.greenMask = 0x07E0;
            format.blueMask = 0x001F;
        }
        format.header = c.header;
        if (c.bitsPerPixel <= 8)
            format.palette = {clWhite, clRed, clBlack};
        Bitmap bitmap(5, 3, format);
        paintAFewPixels(bitmap);
        const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
        const bool core = c.header == BmpHeaderKind::Os2Core;
        EXPECT_EQ(u32(bytes, 2), bytes.size());
        EXPECT_EQ(u32(bytes, 14), core ? 12u : 40u);
        EXPECT_EQ(u32(bytes, 10), 14 + (core ? 12 : 40) + (c.bitFields ? 12 : 0) + format.palette.size() * (core ? 3 : 4));
        EXPECT_EQ(bytes.size(), u32(bytes, 10) + bitmap.stride() * 3);
        if (!core) {
            EXPECT_EQ(u32(bytes, 22), 3u); // bottom-up
            EXPECT_EQ(u32(bytes, 30), c.bitFields ? 3u : 0u);
        }
        const Bitmap back = decodeBmp(bytes.data(), bytes.size());
        EXPECT_EQ(back.format(), bitmap.format());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(back.pixel(x, y), bitmap.pixel(x, y)) << x << "," << y;
    }
}

TEST(BmpWrite, WhiteIsKeptExactlyAndAnEmptyBitmapIsAnEmptyFile)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    for (const char* file : {"g/pal1bg.bmp", "g/rgb16.bmp", "g/rgb32bf.bmp"}) {
        SCOPED_TRACE(file);
        Bitmap bitmap = readBmpFile(kSuite + file);
        bitmap.setPixel(3, 3, clWhite);
        const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
        const TColor expected = bitmap.format().palette.empty() ? clWhite : bitmap.pixel(3, 3);
        EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()).pixel(3, 3), expected);
    }
    EXPECT_TRUE(encodeBmp(Bitmap()).empty());

    // An OS/2 item keeps its 12-byte header and 3-byte colour entries.
    Bitmap os2 = readBmpFile(kSuite + "g/pal8os2.bmp");
    os2.setPixel(0, 0, clWhite);
    const std::vector<std::uint8_t> bytes = encodeBmp(os2);
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()).format().header, BmpHeaderKind::Os2Core);
}

namespace {

// A run-length file: 40-byte header, the colour table, the codes as given.
std::vector<std::uint8_t> runLengthFile(int width, int height, int bitsPerPixel, const std::vector<TColor>& palette,
                                        const std::vector<std::uint8_t>& codes)
{
    std::vector<std::uint8_t> out(54, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(14, 40);
    put(18, std::uint32_t(width));
    put(22, std::uint32_t(height));
    put(26, 1 | (std::uint32_t(bitsPerPixel) << 16));
    put(30, bitsPerPixel == 8 ? 1 : 2);
    put(34, std::uint32_t(codes.size()));
    put(46, std::uint32_t(palette.size()));
    for (const TColor c : palette) {
        out.push_back(blueOf(c));
        out.push_back(greenOf(c));
        out.push_back(redOf(c));
        out.push_back(0x5A); // the fourth byte is kept as it is
    }
    put(10, std::uint32_t(out.size()));
    out.insert(out.end(), codes.begin(), codes.end());
    put(2, std::uint32_t(out.size()));
    return out;
}

// Pixels of a bitmap as rows of colours.
std::vector<std::vector<TColor>> pixelsOf(const Bitmap& b)
{
    std::vector<std::vector<TColor>> rows(std::size_t(b.height()), std::vector<TColor>(std::size_t(b.width())));
    for (int y = 0; y < b.height(); ++y)
        b.readRow(y, rows[std::size_t(y)].data());
    return rows;
}

// Whether run-length codes use a delta or end a line or the bitmap before its last pixel.
bool skipsPixels(const std::vector<std::uint8_t>& file, int width, int bitsPerPixel)
{
    std::size_t at = u32(file, 10);
    int x = 0;
    while (at + 1 < file.size()) {
        const int count = file[at];
        const int value = file[at + 1];
        at += 2;
        if (count != 0) {
            x += count;
        } else if (value == 0) {
            if (x < width)
                return true;
            x = 0;
        } else if (value == 1) {
            return x < width;
        } else if (value == 2) {
            return true;
        } else {
            const std::size_t bytes = bitsPerPixel == 8 ? std::size_t(value) : (std::size_t(value) + 1) / 2;
            at += bytes + (bytes & 1);
            x += value;
        }
    }
    return true;
}

} // namespace

// Run-length items through edits: the codes are kept where they still fit the pixels (only
// the changed values differ), encoded afresh where they do not; either way the file keeps
// its compression and decodes to the edited pixels, and no code skips an edited picture's pixels.
TEST(BmpWrite, RunLengthItemsRoundTripThroughEdits)
{
    const std::vector<TColor> palette = {clGray, clRed, clBlue, clWhite, clBlack, 0x336699};
    const struct {
        const char* name;
        int width, height, bitsPerPixel;
        std::vector<std::uint8_t> codes;
    } files[] = {
        {"RLE8, odd width, delta, literal, run past the edge", 5, 3, 8,
         {3, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 9, 2, 0, 1}},
        {"RLE8, literals and runs only", 9, 2, 8,
         {0, 5, 1, 2, 3, 4, 5, 0, 4, 2, 0, 0, 2, 1, 0, 4, 4, 3, 2, 4, 5, 0, 0, 1}},
        {"RLE4, odd width, odd literal, delta", 7, 3, 4,
         {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 7, 0x01, 0x23, 0x45, 0x10, 0, 0, 0, 2, 2, 0, 1, 0x55, 0, 1}},
        {"RLE4, runs of pairs only", 6, 2, 4, {6, 0x12, 0, 0, 2, 0x33, 4, 0x45, 0, 1}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<std::uint8_t> original = runLengthFile(f.width, f.height, f.bitsPerPixel, palette, f.codes);
        const Bitmap read = decodeBmp(original.data(), original.size());
        EXPECT_EQ(encodeBmp(read), original);

        const struct {
            const char* name;
            void (*edit)(Bitmap&);
        } edits[] = {
            {"one pixel", [](Bitmap& b) { b.setPixel(b.width() - 1, 0, 0x336699); }},
            {"a colour replaced", [](Bitmap& b) { b.replaceColor(clRed, clWhite); }},
            {"a block", [](Bitmap& b) { b.fillRect(1, 0, 4, b.height(), clBlack); }},
            {"black to white", [](Bitmap& b) { b.replaceColor(clBlack, clWhite); }},
        };
        for (const auto& e : edits) {
            SCOPED_TRACE(e.name);
            Bitmap edited = read;
            e.edit(edited);
            const std::vector<std::uint8_t> saved = encodeBmp(edited);
            const Bitmap back = decodeBmp(saved.data(), saved.size());
            EXPECT_EQ(pixelsOf(back), pixelsOf(edited));
            EXPECT_EQ(back.layout().compression, read.layout().compression);
            EXPECT_TRUE(std::equal(saved.begin() + 6, saved.begin() + 34, original.begin() + 6)); // header kept
            EXPECT_TRUE(std::equal(saved.begin() + 38, saved.begin() + 78, original.begin() + 38)); // and colour table
            EXPECT_EQ(u32(saved, 2), saved.size());
            EXPECT_EQ(u32(saved, 34), saved.size() - 78);
            if (pixelsOf(edited) != pixelsOf(read)) {
                EXPECT_FALSE(skipsPixels(saved, f.width, f.bitsPerPixel));
            }
            EXPECT_EQ(encodeBmp(back), saved);
        }
    }

    // Codes that still fit: only the changed value differs.
    const std::vector<std::uint8_t> plain = runLengthFile(9, 2, 8, palette, files[1].codes);
    Bitmap item = decodeBmp(plain.data(), plain.size());
    item.replaceColor(clBlack, 0x336699); // entry 4, in a literal and a run, becomes entry 5
    const std::vector<std::uint8_t> saved = encodeBmp(item);
    ASSERT_EQ(saved.size(), plain.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != plain[i])
            changed.push_back(i);
    EXPECT_EQ(changed, (std::vector<std::size_t>{78 + 5, 78 + 16, 78 + 19}));
}

namespace {

// A scratch folder holding one old item file; removed, with any permission restored, after.
class BmpSafeWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldBytes = encodeBmp(Bitmap(2, 2, clRed));
        std::ofstream(m_item, std::ios::binary).write(reinterpret_cast<const char*>(m_oldBytes.data()),
                                                      std::streamsize(m_oldBytes.size()));
    }

    std::string failureOf(const Bitmap& bitmap, const std::string& path)
    {
        try {
            writeBmpFile(bitmap, path);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "";
    }

    // The old file is whole and nothing else was left in the folder.
    // Writes into the item in a child process that may write only a few bytes into any file.
    void expectWriteFailsPartWay(TemporaryFile way);

    void expectOldFileIntact()
    {
        EXPECT_EQ(fileBytes(m_item), m_oldBytes);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"item.bmp"});
    }

    TempFolder m_dir{"zarvel-bmp-write"};
    const std::string m_folder = m_dir.path();
    const std::string m_item = m_folder + "/item.bmp";
    std::vector<std::uint8_t> m_oldBytes;
};

} // namespace

TEST_F(BmpSafeWrite, ReplacesTheFileKeepingItsPermissionsAndLinks)
{
    ASSERT_EQ(::chmod(m_item.c_str(), 0640), 0);
    Bitmap bitmap(3, 1, clBlue);
    writeBmpFile(bitmap, m_item);
    EXPECT_EQ(fileBytes(m_item), encodeBmp(bitmap));
    struct stat st {};
    ASSERT_EQ(::stat(m_item.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);

    // Through a symbolic link: the file it names is replaced, the link stays.
    const std::string link = m_folder + "/link.bmp";
    fs::create_symlink("item.bmp", link);
    writeBmpFile(Bitmap(1, 1, clRed), link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileBytes(m_item), encodeBmp(Bitmap(1, 1, clRed)));

    // A new file next to it.
    writeBmpFile(bitmap, m_folder + "/new.bmp");
    EXPECT_EQ(readBmpFile(m_folder + "/new.bmp").pixel(2, 0), clBlue);
}

TEST_F(BmpSafeWrite, TargetsThatMayNotBeWrittenFailBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        const char* path;  // within the folder; "" for the empty path
        mode_t fileMode;
        mode_t folderMode;
        const char* reason;
    } cases[] = {
        {"read-only file", "item.bmp", 0444, 0700, "Permission denied"},
        {"file without any permission", "item.bmp", 0000, 0700, "Permission denied"},
        {"read-only folder", "item.bmp", 0644, 0555, "Permission denied"},
        {"new file in a read-only folder", "other.bmp", 0644, 0555, "Permission denied"},
        {"missing folder", "missing/item.bmp", 0644, 0700, "No such file or directory"},
        {"folder as target", ".", 0644, 0700, "Is a directory"},
        {"empty path", "", 0644, 0700, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(m_item.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(m_folder.c_str(), c.folderMode), 0);
        const std::string path = *c.path ? m_folder + "/" + c.path : "";
        EXPECT_EQ(failureOf(Bitmap(3, 3, clBlue), path),
                  "Cannot create file \"" + (*c.path ? fs::path(path).string() : std::string()) + "\". " + c.reason);
        ASSERT_EQ(::chmod(m_folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(m_item.c_str(), 0644), 0);
        expectOldFileIntact();
    }
}

// Both ways of making the temporary file: without a name where the file system allows it,
// and with a name from the start, as where it does not.
TEST_F(BmpSafeWrite, FailureWhileWritingKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    for (const TemporaryFile way : {TemporaryFile::UnnamedWherePossible, TemporaryFile::NamedOnly}) {
        SCOPED_TRACE(way == TemporaryFile::NamedOnly ? "named" : "unnamed");
        expectWriteFailsPartWay(way);
    }
}

void BmpSafeWrite::expectWriteFailsPartWay(TemporaryFile way)
{
    const std::vector<std::uint8_t> bmp = encodeBmp(Bitmap(64, 64, clBlue));
    const std::string_view bytes(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    // The child process may write only a few bytes into any file, so writing fails part way.
    const std::string text = failureUnderFileSizeLimit(100, [&] { writeFileSafely(m_item, bytes, ProtectedFiles(), way); });
    EXPECT_EQ(text, "Stream write error");
    expectOldFileIntact();
}

// A save killed while it writes leaves the old file whole and no temporary file beside it.
TEST_F(BmpSafeWrite, SaveKilledWhileWritingLeavesNoTemporaryFile)
{
    const Bitmap large(2048, 2048, clBlue); // 16 MB to write
    const std::string marker = m_folder + "/";
    // Folders that cannot hold a file without a name get a named temporary; the next save
    // of the item removes it.
    const int probe = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    const bool unnamed = probe >= 0;
    if (probe >= 0)
        ::close(probe);
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                writeBmpFile(large, m_item);
            } catch (...) {
            }
            ::_exit(0);
        }
        // Killed as soon as it has a file open in the folder: the save is writing.
        bool writing = false;
        const std::string fds = "/proc/" + std::to_string(child) + "/fd";
        for (int wait = 0; !writing && wait < 200000; ++wait) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(fds, error)) {
                const fs::path target = fs::read_symlink(entry.path(), error);
                if (!error && target.string().rfind(marker, 0) == 0)
                    writing = true;
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(writing) << "the save never opened its file";
        EXPECT_TRUE(WIFSIGNALED(status));
        const std::vector<std::uint8_t> bytes = fileBytes(m_item);
        EXPECT_TRUE(bytes == m_oldBytes || bytes == encodeBmp(large)); // never a part of either
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        if (unnamed) {
            EXPECT_EQ(names, std::vector<std::string>{"item.bmp"});
        }
    }
    // The next save leaves exactly the item.
    writeBmpFile(Bitmap(1, 1, clRed), m_item);
    m_oldBytes = encodeBmp(Bitmap(1, 1, clRed));
    expectOldFileIntact();
}

// Temporary files of saves that died are removed by the item's next save; those of other
// items, and of a process that still runs, are not.
TEST_F(BmpSafeWrite, NextSaveRemovesStaleTemporaryFilesOfTheItem)
{
    const std::string dead = std::to_string(endedProcessId());
    const std::string own = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());
    for (const std::string& name : {".item.bmp.tmp" + dead + "-3", ".item.bmp.tmp" + own + "-12",
                                    ".item.bmp.tmp" + running + "-0", ".other.bmp.tmp" + dead + "-1",
                                    ".item.bmp.tmp" + dead + "-x"})
        std::ofstream(m_folder + "/" + name) << "partial";
    writeBmpFile(Bitmap(1, 1, clRed), m_item);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {".item.bmp.tmp" + running + "-0", ".item.bmp.tmp" + dead + "-x",
                                         ".other.bmp.tmp" + dead + "-1", "item.bmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}
