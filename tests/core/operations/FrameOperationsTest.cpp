#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/bmp/BmpRle.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/operations/FrameOperations.h"
#include "core/files/SafeFile.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

void put32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = char(v >> (8 * i));
}

std::uint32_t get32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

PixelFormat formatOf(int bitsPerPixel, std::vector<TColor> palette = {})
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    format.palette = std::move(palette);
    return format;
}

Bitmap filled(int width, int height, const PixelFormat& format, TColor color)
{
    Bitmap bitmap(width, height, format);
    bitmap.fillRect(0, 0, width, height, color);
    return bitmap;
}

// A 40-byte-header file of a palette bitmap with its pixels run-length encoded.
std::string runLengthFile(const Bitmap& bitmap)
{
    std::string bytes = bytesOf(encodeBmp(bitmap));
    const std::size_t offBits = get32(bytes, 10);
    bytes.resize(offBits);
    std::vector<std::uint8_t> runs;
    rle::encode(bitmap, runs);
    bytes += bytesOf(runs);
    put32(bytes, 2, std::uint32_t(bytes.size()));
    put32(bytes, 30, bitmap.format().bitsPerPixel == 8 ? 1 : 2);
    put32(bytes, 34, std::uint32_t(runs.size()));
    return bytes;
}

// The file of an uncompressed bitmap with its rows stored top row first.
std::string topDownFile(const Bitmap& bitmap)
{
    std::string bytes = bytesOf(encodeBmp(bitmap));
    const std::size_t offBits = get32(bytes, 10);
    const std::size_t stride = bitmap.stride();
    std::string rows;
    for (int r = 0; r < bitmap.height(); ++r)
        rows.append(bytes, offBits + std::size_t(bitmap.height() - 1 - r) * stride, stride);
    bytes.replace(offBits, rows.size(), rows);
    put32(bytes, 22, std::uint32_t(-bitmap.height()));
    return bytes;
}

std::vector<TColor> pixelsOf(const Bitmap& bitmap)
{
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            pixels.push_back(bitmap.pixel(x, y));
    }
    return pixels;
}

Bitmap decoded(const std::string& bytes)
{
    return decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// A program folder with puppy_f/, puppy_m/ and items/.
class FrameOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"puppy_f/", "puppy_m/", "items/"})
            fs::create_directories(m_root + folder);
    }

    std::string items() const { return m_root + "items/"; }
    std::string puppies(Variant variant) const { return m_root + (variant == Variant::Female ? "puppy_f/" : "puppy_m/"); }
    FrameSelection selection(std::vector<std::string> rows) const { return {items(), m_root, std::move(rows)}; }

    // A puppy frame in both variants with the given anchors and a plain grey bitmap.
    void puppyFrame(const std::string& name, Variant variant, int width, int height, int cx, int cy)
    {
        writeBmpFile(filled(width, height, formatOf(24), clGray), puppies(variant) + name);
        m_puppyLists[variant == Variant::Female ? 0 : 1] += frameKey(name) + "\r\nCenterX: " + std::to_string(cx)
            + "\r\nCenterY: " + std::to_string(cy) + "\r\n";
        writeFile(puppies(variant) + "liste.txt", m_puppyLists[variant == Variant::Female ? 0 : 1]);
    }

    // The files of the item folder, name by name.
    std::map<std::string, std::string> itemFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(items()))
            files[entry.path().filename().string()] = readFile(entry.path().string());
        return files;
    }

    TempFolder m_dir{"zarvel-frame-ops"};
    const std::string m_root = m_dir.folder();
    std::string m_puppyLists[2];
};

// A move writes the list once: only the value texts of each frame's block change, in their
// own notation; a frame without a block gets one; the bitmaps are not touched.
TEST_F(FrameOperations, MoveWritesTheListOnceKeepingEveryOtherByte)
{
    for (const char* name : {"walk_1.bmp", "walk_2.bmp", "walk_3.bmp", "idle.bmp"})
        writeBmpFile(filled(4, 4, formatOf(24), 0x3060A0), items() + name);
    writeFile(items() + "liste.txt", "# hat\nwalk:1\nCenterX: 10\nCenterY:  -2\nwalk:2\nCenterX:  $1F\nCenterY: +0\nidle\nCenterX: 0\nCenterY: 0\n");
    const auto before = itemFiles();

    const FramePlan plan = planMove(selection({"walk_1.bmp", "walk_2.bmp", "walk_3.bmp"}), 2, -3, {});
    ASSERT_TRUE(plan.canCommit());
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].path, items() + "liste.txt");
    ASSERT_TRUE(commitPlan(plan));
    EXPECT_EQ(readFile(items() + "liste.txt"),
              "# hat\nwalk:1\nCenterX: 8\nCenterY:  1\nwalk:2\nCenterX:  $1D\nCenterY: +3\nidle\nCenterX: 0\nCenterY: 0\n"
              "walk:3\nCenterX: -2\nCenterY: 3\n");
    for (const char* name : {"walk_1.bmp", "walk_2.bmp", "walk_3.bmp", "idle.bmp"})
        EXPECT_EQ(readFile(items() + name), before.at(name));
}

// What cannot be done stops the whole operation before anything is written: a value leaving
// the 32-bit range, a value the reader refuses, an item folder that is a puppy folder, and a
// cancel.
TEST_F(FrameOperations, MoveRefusesAsAWholeAndWritesNothing)
{
    writeBmpFile(filled(4, 4, formatOf(24), 0x3060A0), items() + "a.bmp");
    writeBmpFile(filled(4, 4, formatOf(24), 0x3060A0), items() + "b.bmp");
    writeBmpFile(filled(4, 4, formatOf(24), 0x3060A0), items() + "c.bmp");
    const std::string list = "a\r\nCenterX: 5\r\nCenterY: 0\r\nb\r\nCenterX: -2147483648\r\nCenterY: 0\r\nc\r\nCenterX: x\r\n";
    writeFile(items() + "liste.txt", list);

    const FramePlan plan = planMove(selection({"a.bmp", "b.bmp", "c.bmp"}), 1, 0, {});
    ASSERT_EQ(plan.problems.size(), 2u);
    EXPECT_EQ(plan.problems[0], "b.bmp: Integer overflow");
    EXPECT_EQ(plan.problems[1], "c.bmp: ' x' is not a valid integer value");
    EXPECT_THROW(commitPlan(plan), Failure);
    EXPECT_EQ(readFile(items() + "liste.txt"), list);

    writeFile(puppies(Variant::Female) + "liste.txt", list);
    EXPECT_THROW(planMove({puppies(Variant::Female), m_root, {"a.bmp"}}, 1, 0), Failure);

    EXPECT_THROW(planMove(selection({"a.bmp"}), 1, 0, [](std::size_t, std::size_t) { return false; }), Cancelled);
    const FramePlan moveA = planMove(selection({"a.bmp"}), 1, 0);
    EXPECT_FALSE(commitPlan(moveA, [](std::size_t, std::size_t) { return false; }));
    EXPECT_EQ(readFile(items() + "liste.txt"), list);
    EXPECT_EQ(std::distance(fs::directory_iterator(items()), fs::directory_iterator()), 4);
}

// A copied item takes the source's pixels (black as the editor holds it: white) and size, in
// each target's own format: depth, colour table, masks, compression, row order.
TEST_F(FrameOperations, CopyKeepsEachTargetsFormat)
{
    const TColor ink = 0xFF0084; // exact in every storage below, 5-bit channels included
    const std::vector<TColor> palette16 = {clBlack, clRed, clGray, clBlue, 0x00FF00, 0x112233, 0x445566, ink,
                                           0x778899, 0xAABBCC, 0xDDEEFF, 0x010203, 0x040506, 0x070809, 0x0A0B0C, clWhite};
    std::vector<TColor> palette256(256, clSilver);
    palette256[17] = clWhite;
    palette256[200] = ink;
    Bitmap source = filled(6, 5, formatOf(24), clWhite);
    source.fillRect(1, 1, 5, 3, ink);
    source.setPixel(0, 4, clBlack);
    writeBmpFile(source, items() + "src.bmp");
    Bitmap expected = source;
    expected.setPixel(0, 4, clWhite);

    PixelFormat masked32 = formatOf(32);
    masked32.bitFields = true;
    masked32.redMask = 0x000000FF;
    masked32.greenMask = 0x0000FF00;
    masked32.blueMask = 0x00FF0000;
    const struct {
        const char* name;
        std::string bytes;
    } targets[] = {
        {"1bit.bmp", bytesOf(encodeBmp(filled(6, 5, formatOf(1, {ink, clWhite}), ink)))},
        {"1bit_other_size.bmp", bytesOf(encodeBmp(filled(9, 2, formatOf(1, {clWhite, ink}), ink)))},
        {"4bit.bmp", bytesOf(encodeBmp(filled(3, 7, formatOf(4, palette16), clRed)))},
        {"8bit.bmp", bytesOf(encodeBmp(filled(6, 5, formatOf(8, palette256), clSilver)))},
        {"8bit_same_width_shorter.bmp", bytesOf(encodeBmp(filled(6, 3, formatOf(8, palette256), clSilver)))},
        {"24bit_same_width_taller.bmp", bytesOf(encodeBmp(filled(6, 9, formatOf(24), clBlue)))},
        {"rle8.bmp", runLengthFile(filled(6, 5, formatOf(8, palette256), clSilver))},
        {"rle8_other_size.bmp", runLengthFile(filled(11, 3, formatOf(8, palette256), clSilver))},
        {"rle4_other_size.bmp", runLengthFile(filled(7, 8, formatOf(4, palette16), clGray))},
        {"16bit.bmp", bytesOf(encodeBmp(filled(2, 2, formatOf(16), clBlue)))},
        {"24bit_top_down.bmp", topDownFile(filled(4, 9, formatOf(24), clBlue))},
        {"32bit_masks.bmp", bytesOf(encodeBmp(filled(6, 5, masked32, clBlue)))},
    };
    std::vector<std::string> rows{"src.bmp"};
    for (const auto& target : targets) {
        writeFile(items() + target.name, target.bytes);
        rows.push_back(target.name);
    }
    puppyFrame("src.bmp", Variant::Female, 20, 20, 0, 0);
    for (const auto& target : targets)
        puppyFrame(target.name, Variant::Female, 20, 20, 0, 0);
    writeFile(items() + "liste.txt", "src\r\nCenterX: 0\r\nCenterY: 0\r\n");

    const CopyPlan copy = planCopy(selection(rows), {"src.bmp", Variant::Female, false});
    ASSERT_TRUE(copy.plan.canCommit()) << copy.plan.problems.front();
    ASSERT_TRUE(commitPlan(copy.plan));
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        const Bitmap before = decoded(target.bytes);
        const Bitmap after = readBmpFile(items() + target.name);
        EXPECT_EQ(after.format(), before.format());
        EXPECT_EQ(after.layout().compression, before.layout().compression);
        EXPECT_EQ(after.layout().topDown, before.layout().topDown);
        EXPECT_EQ(after.width(), 6);
        EXPECT_EQ(after.height(), 5);
        EXPECT_EQ(pixelsOf(after), pixelsOf(expected));
        const std::string bytes = readFile(items() + target.name);
        EXPECT_EQ(get32(bytes, 2), bytes.size());
        EXPECT_EQ(bytes.substr(get32(bytes, 10) - 8, 8), target.bytes.substr(get32(target.bytes, 10) - 8, 8))
            << "the end of the colour table or masks is kept";
    }
    EXPECT_EQ(readFile(items() + "src.bmp"), bytesOf(encodeBmp(source))) << "the source is not written";
}

// A target whose colour table cannot hold the source's colours is named and nothing is
// written; asked to convert, it takes the source's file as the editor would save it.
TEST_F(FrameOperations, CopyNamesTargetsThatCannotHoldTheColoursUnlessConverting)
{
    Bitmap source = filled(3, 3, formatOf(24), clWhite);
    source.setPixel(1, 1, 0x123456);
    source.setPixel(2, 2, clBlack);
    writeBmpFile(source, items() + "src.bmp");
    const std::string narrow = bytesOf(encodeBmp(filled(3, 3, formatOf(4, {clWhite, clRed}), clRed)));
    const std::string wide = bytesOf(encodeBmp(filled(3, 3, formatOf(24), clRed)));
    writeFile(items() + "narrow.bmp", narrow);
    writeFile(items() + "wide.bmp", wide);
    for (const char* name : {"src.bmp", "narrow.bmp", "wide.bmp"})
        puppyFrame(name, Variant::Female, 10, 10, 0, 0);
    writeFile(items() + "liste.txt", "src\r\nCenterX: 0\r\nCenterY: 0\r\n");
    const auto before = itemFiles();

    const CopyPlan refused = planCopy(selection({"src.bmp", "narrow.bmp", "wide.bmp"}), {"src.bmp", Variant::Female, false});
    ASSERT_EQ(refused.plan.problems.size(), 1u);
    EXPECT_EQ(refused.plan.problems[0], "narrow.bmp: its colours cannot hold 1 of the source's exactly (563412)");
    EXPECT_EQ(refused.needConversion, std::vector<std::string>{"narrow.bmp"});
    EXPECT_THROW(commitPlan(refused.plan), Failure);
    EXPECT_EQ(itemFiles(), before);

    const CopyPlan converted = planCopy(selection({"src.bmp", "narrow.bmp", "wide.bmp"}), {"src.bmp", Variant::Female, true});
    ASSERT_TRUE(commitPlan(converted.plan));
    Bitmap saved = source;
    saved.setPixel(2, 2, clWhite);
    EXPECT_EQ(readFile(items() + "narrow.bmp"), bytesOf(encodeBmp(saved)));
    EXPECT_EQ(readBmpFile(items() + "wide.bmp").format().bitsPerPixel, 24);
    EXPECT_EQ(pixelsOf(readBmpFile(items() + "wide.bmp")), pixelsOf(saved));
}

// The copied item stands against each target's puppy as the source's stands against its
// own, by the reference variant's puppies, whatever their sizes and anchors.
TEST_F(FrameOperations, CopyKeepsThePlaceAgainstTheReferencePuppy)
{
    const struct {
        const char* name;
        int width, height, cx, cy; // female puppy
        int maleWidth, maleHeight, maleCx, maleCy;
    } frames[] = {
        {"src.bmp", 20, 30, 2, 0, 30, 31, -4, 3},
        {"b.bmp", 24, 26, -3, 5, 18, 40, 7, -2},
        {"c.bmp", 21, 30, 0, 0, 30, 31, -4, 3},
    };
    for (const auto& f : frames) {
        puppyFrame(f.name, Variant::Female, f.width, f.height, f.cx, f.cy);
        puppyFrame(f.name, Variant::Male, f.maleWidth, f.maleHeight, f.maleCx, f.maleCy);
    }
    writeBmpFile(filled(7, 5, formatOf(24), 0x3060A0), items() + "src.bmp");
    writeBmpFile(filled(3, 3, formatOf(24), clWhite), items() + "b.bmp");
    writeBmpFile(filled(3, 3, formatOf(24), clWhite), items() + "c.bmp");
    writeFile(items() + "liste.txt", "src\r\nCenterX: 5\r\nCenterY: -6\r\n");

    for (Variant variant : {Variant::Female, Variant::Male}) {
        SCOPED_TRACE(variant == Variant::Female ? "female" : "male");
        const CopyPlan copy = planCopy(selection({"src.bmp", "b.bmp", "c.bmp"}), {"src.bmp", variant, false});
        ASSERT_TRUE(copy.plan.canCommit());
        const AnchorList list = AnchorList::fromText(*copy.plan.files.back().newBytes);
        const auto place = [&](const std::string& name) {
            const auto& f = *std::find_if(std::begin(frames), std::end(frames),
                                          [&](const auto& g) { return g.name == name; });
            const bool female = variant == Variant::Female;
            const int puppyLeft = placementLeft(female ? f.width : f.maleWidth, female ? f.cx : f.maleCx);
            const int puppyTop = placementTop(female ? f.height : f.maleHeight, female ? f.cy : f.maleCy);
            return std::make_pair(placementLeft(7, list.center(name, Axis::X)) - puppyLeft,
                                  placementTop(5, list.center(name, Axis::Y)) - puppyTop);
        };
        EXPECT_EQ(place("b.bmp"), place("src.bmp"));
        EXPECT_EQ(place("c.bmp"), place("src.bmp"));
    }
}

// Recolour stores the new colour through each bitmap's own storage; a frame whose colour
// table cannot hold it exactly is named (with what it would become) and nothing is written;
// frames without the colour stay untouched.
TEST_F(FrameOperations, RecolourGoesThroughEachPaletteAndNamesThoseThatCannotHoldTheColour)
{
    const TColor from = 0x2040C0;
    const TColor to = 0x30A050;
    Bitmap holding = filled(4, 4, formatOf(8, {clWhite, from, to, clBlack}), clWhite);
    holding.fillRect(0, 0, 2, 2, from);
    holding.setPixel(3, 3, clBlack);
    Bitmap lacking = filled(4, 4, formatOf(8, {clWhite, from, 0x30A051}), from);
    Bitmap trueColour = filled(4, 4, formatOf(24), from);
    trueColour.setPixel(0, 0, 0x2040C1);
    const Bitmap without = filled(4, 4, formatOf(8, {clWhite, clBlack}), clWhite);
    writeBmpFile(holding, items() + "p.bmp");
    writeBmpFile(lacking, items() + "q.bmp");
    writeBmpFile(trueColour, items() + "r.bmp");
    writeBmpFile(without, items() + "s.bmp");
    const auto before = itemFiles();

    const FramePlan refused = planRecolour(selection({"p.bmp", "q.bmp", "r.bmp", "s.bmp"}), from, to);
    EXPECT_EQ(refused.problems, std::vector<std::string>{"q.bmp: its colours cannot hold 50A030 exactly (it would become 51A030)"});
    EXPECT_THROW(commitPlan(refused), Failure);
    EXPECT_EQ(itemFiles(), before);

    const FramePlan plan = planRecolour(selection({"p.bmp", "r.bmp", "s.bmp"}), from, to);
    ASSERT_EQ(plan.files.size(), 2u);
    ASSERT_TRUE(commitPlan(plan));
    const Bitmap p = readBmpFile(items() + "p.bmp");
    EXPECT_EQ(p.format(), holding.format());
    EXPECT_EQ(p.pixel(1, 1), to);
    EXPECT_EQ(p.pixel(2, 2), clWhite);
    EXPECT_EQ(p.pixel(3, 3), clWhite) << "black is written as the editor holds it";
    const Bitmap r = readBmpFile(items() + "r.bmp");
    EXPECT_EQ(r.pixel(0, 0), 0x2040C1u) << "only the exact colour";
    EXPECT_EQ(r.pixel(3, 3), to);
    EXPECT_EQ(readFile(items() + "s.bmp"), before.at("s.bmp"));
}

// Several files go together: a rename that fails puts back every file already replaced
// and leaves no temporary file; undo puts every written file back byte for byte and names
// a file changed on disk since.
TEST_F(FrameOperations, FilesAreWrittenAllOrNothingAndUndoneByteForByte)
{
    Bitmap source = filled(3, 3, formatOf(24), 0x3060A0);
    writeBmpFile(source, items() + "a.bmp");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        puppyFrame(name, Variant::Female, 10, 10, 0, 0);
        if (name[0] != 'a')
            writeBmpFile(filled(3, 3, formatOf(24), clWhite), items() + name);
    }
    writeFile(items() + "liste.txt", "a\r\nCenterX: 1\r\nCenterY: 2\r\n");
    const auto before = itemFiles();
    const CopyPlan copy = planCopy(selection({"a.bmp", "b.bmp", "c.bmp"}), {"a.bmp", Variant::Female, false});
    ASSERT_EQ(copy.plan.files.size(), 3u); // b, c and the list

    for (std::size_t failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        EXPECT_THROW(commitPlan(copy.plan, {}, [&](std::size_t index, const std::string&) { return index == failing ? EIO : 0; }),
                     Failure);
        EXPECT_EQ(itemFiles(), before);
    }

    ASSERT_TRUE(commitPlan(copy.plan));
    EXPECT_NE(itemFiles(), before);
    const FramePlan undo = undoPlan(copy.plan);
    EXPECT_TRUE(filesChangedOnDisk(undo).empty());
    writeFile(items() + "c.bmp", "changed elsewhere");
    EXPECT_EQ(filesChangedOnDisk(undo), std::vector<std::string>{items() + "c.bmp"});
    std::string sameSize = readFile(items() + "b.bmp"); // a change that keeps the size
    sameSize.back() = char(sameSize.back() ^ 1);
    writeFile(items() + "b.bmp", sameSize);
    EXPECT_EQ(filesChangedOnDisk(undo), (std::vector<std::string>{items() + "b.bmp", items() + "c.bmp"}));
    // Written over only once the plan took them as they are now.
    FramePlan overwrite = undo;
    EXPECT_THROW(commitPlan(overwrite), FilesChangedOnDisk);
    takeFilesOnDisk(overwrite, filesChangedOnDisk(undo));
    // A full disk (here: a file size limit) names the file it could not write.
    const auto changed = itemFiles();
    EXPECT_EQ(failureUnderFileSizeLimit(60, [&] { commitPlan(overwrite); }),
              "Cannot write file \"" + items() + "b.bmp\". Stream write error");
    EXPECT_EQ(itemFiles(), changed);
    ASSERT_TRUE(commitPlan(overwrite));
    EXPECT_EQ(itemFiles(), before);
}

// Another program saves a file while an operation is under way, after the plan read it and
// before the renames (the seam between staging and renaming): the commit fails naming that
// file and writes nothing, whether the stamp shows the save or only the bytes can (rewritten
// in place at the same size and time). Taken as it is now, the file is overwritten, and the
// plan's undo puts back the other program's bytes.
TEST_F(FrameOperations, FileSavedByAnotherProgramDuringTheOperationIsNeverOverwritten)
{
    const auto setModified = [](const std::string& path, const timespec& when) {
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const struct {
        const char* what;
        const char* file;
        bool oldFiles; // the files were written long before the plan read them
        void (*save)(const std::string& path);
    } cases[] = {
        {"a bitmap replaced", "b.bmp", false, [](const std::string& p) {
             writeBmpFile(filled(3, 3, formatOf(24), 0x00FF00), p + ".new");
             fs::rename(p + ".new", p);
         }},
        {"a bitmap of another size, in place", "c.bmp", true, [](const std::string& p) { writeFile(p, "BM painted"); }},
        {"the list edited", "liste.txt", false, [](const std::string& p) { writeFile(p, readFile(p) + "x\r\n"); }},
        {"the list removed", "liste.txt", true, [](const std::string& p) { fs::remove(p); }},
        // The same size and time: only the bytes tell, and a recent stamp sends for them.
        {"a bitmap painted in place, same size and time", "b.bmp", false, [](const std::string& p) {
             std::string bytes = readFile(p);
             bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x40);
             struct stat info {};
             ::stat(p.c_str(), &info);
             std::fstream(p, std::ios::binary | std::ios::in | std::ios::out) << bytes;
             const timespec times[2] = {info.st_mtim, info.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), times, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            writeBmpFile(filled(3, 3, formatOf(24), name[0] == 'a' ? 0x3060A0 : 0x2050A0), items() + name);
        writeFile(items() + "liste.txt", "a\r\nCenterX: 1\r\nCenterY: 2\r\n");
        if (c.oldFiles) {
            for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "liste.txt"})
                setModified(items() + name, {1500000000, 0});
        }
        const std::vector<std::string> rows = {"a.bmp", "b.bmp", "c.bmp"};
        FramePlan plan = planRecolour(selection(rows), 0x2050A0, 0x10E020);
        const FramePlan move = planMove(selection(rows), 1, 0);
        plan.files.insert(plan.files.end(), move.files.begin(), move.files.end());
        ASSERT_EQ(plan.files.size(), 3u); // b, c and the list
        if (c.oldFiles) {
            EXPECT_FALSE(plan.files[0].stamp.recent);
        }
        const std::string path = items() + c.file;
        std::map<std::string, std::string> saved;
        try {
            commitPlan(plan, {}, {}, [&] {
                c.save(path);
                saved = itemFiles();
                for (auto file = saved.begin(); file != saved.end();)
                    file = file->first[0] == '.' ? saved.erase(file) : std::next(file); // staged temporaries
            });
            ADD_FAILURE() << "the commit wrote over the other program's save";
        } catch (const FilesChangedOnDisk& changed) {
            EXPECT_EQ(changed.paths(), std::vector<std::string>{path});
            EXPECT_NE(std::string(changed.what()).find(c.file), std::string::npos) << changed.what();
        }
        EXPECT_EQ(itemFiles(), saved);

        takeFilesOnDisk(plan, {path});
        ASSERT_TRUE(commitPlan(plan));
        EXPECT_NE(itemFiles(), saved);
        ASSERT_TRUE(commitPlan(undoPlan(plan)));
        EXPECT_EQ(itemFiles(), saved);
    }
}

// What this program wrote is known by the file's identity, whatever path leads there, and
// by its bytes where the stamp cannot tell: the same bytes written again by another program
// are still its own, other bytes at the same size and time are not.
TEST_F(FrameOperations, WrittenFilesKnowTheirOwnWritesByIdentityAndBytes)
{
    const std::string path = items() + "a.bmp";
    writeFileSafely(path, "own bytes", ProtectedFiles());
    WrittenFiles written;
    EXPECT_FALSE(written.holdsOwnWrite(path));
    written.wrote(path, "own bytes");
    fs::create_symlink(path, items() + "link.bmp");
    EXPECT_TRUE(written.holdsOwnWrite(path));
    EXPECT_TRUE(written.holdsOwnWrite(items() + "link.bmp"));

    struct stat info {};
    ::stat(path.c_str(), &info);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "own bytez";
    const timespec times[2] = {info.st_mtim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(written.holdsOwnWrite(path));
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "own bytes";
    EXPECT_TRUE(written.holdsOwnWrite(path));
    EXPECT_EQ(written.ownOf({path, items() + "b.bmp"}), std::vector<std::string>{path});
}

// Puppy frames made by shifting one picture by known amounts: the fit finds every shift,
// with no residual, also where a frame's puppy has other anchors; among equal sums the
// smallest shift wins.
TEST_F(FrameOperations, FitRecoversKnownShiftsOfThePuppy)
{
    // A picture with no two places alike: colours from the position.
    const auto picture = [](int dx, int dy) {
        Bitmap puppy = filled(60, 70, formatOf(24), clWhite);
        for (int y = 10; y < 50; ++y) {
            for (int x = 10; x < 45; ++x)
                puppy.setPixel(x + dx, y + dy, rgb(std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t((x * y) % 200)));
        }
        return puppy;
    };
    const struct {
        const char* name;
        int dx, dy, cx, cy;
    } frames[] = {
        {"src.bmp", 0, 0, 0, 0},  {"a.bmp", 3, -2, 0, 0}, {"b.bmp", -16, 16, 0, 0},
        {"c.bmp", 0, 5, 0, 0},    {"d.bmp", 7, 0, 4, -3}, {"e.bmp", -1, -1, -6, 2},
    };
    std::vector<std::string> rows;
    std::string puppyList;
    for (const auto& f : frames) {
        writeBmpFile(picture(f.dx, f.dy), puppies(Variant::Female) + f.name);
        puppyList += frameKey(f.name) + "\r\nCenterX: " + std::to_string(f.cx) + "\r\nCenterY: " + std::to_string(f.cy) + "\r\n";
        writeBmpFile(filled(6, 4, formatOf(24), clWhite), items() + f.name);
        rows.push_back(f.name);
    }
    writeFile(puppies(Variant::Female) + "liste.txt", puppyList);
    Bitmap hat = filled(12, 10, formatOf(24), clWhite);
    hat.fillRect(2, 3, 11, 9, 0x2040C0);
    writeBmpFile(hat, items() + "src.bmp");
    writeFile(items() + "liste.txt", "src\r\nCenterX: -20\r\nCenterY: 40\r\n");

    const FramePlan plan = planFit(selection(rows), {"src.bmp", Variant::Female, 16});
    ASSERT_TRUE(plan.canCommit()) << plan.problems.front();
    ASSERT_EQ(plan.report.size(), 5u);
    const AnchorList list = AnchorList::fromText(*plan.files.back().newBytes);
    const int sourceLeft = placementLeft(12, -20) - placementLeft(60, 0);
    const int sourceTop = placementTop(10, 40) - placementTop(70, 0);
    for (std::size_t k = 1; k < std::size(frames); ++k) {
        const auto& f = frames[k];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(plan.report[k - 1], std::string(f.name) + ": shift " + (f.dx > 0 ? "+" : "") + std::to_string(f.dx) + ","
                                          + (f.dy > 0 ? "+" : "") + std::to_string(f.dy) + ", residual 0 over 54 pixels, 0 differing");
        EXPECT_EQ(placementLeft(6, list.center(f.name, Axis::X)) - placementLeft(60, f.cx), sourceLeft + f.dx);
        EXPECT_EQ(placementTop(4, list.center(f.name, Axis::Y)) - placementTop(70, f.cy), sourceTop + f.dy);
    }

    // Ties: the puppy pixel under the item's pixel, found a little darker one to the left
    // and one to the right (the left wins: dx ascending), or one to the right and one below
    // (the right wins: the least |dy|).
    const auto single = [&](std::vector<std::pair<int, int>> dots, TColor color) {
        Bitmap puppy = filled(30, 30, formatOf(24), clWhite);
        for (auto [x, y] : dots)
            puppy.setPixel(x, y, color);
        return puppy;
    };
    Bitmap dot = filled(1, 1, formatOf(24), clBlue);
    writeBmpFile(dot, items() + "src.bmp");
    writeFile(items() + "liste.txt", "src\r\nCenterX: -10\r\nCenterY: 10\r\n");
    const int x = placementLeft(1, -10) - placementLeft(30, 0);
    const int y = placementTop(1, 10) - placementTop(30, 0);
    writeFile(puppies(Variant::Female) + "liste.txt", "");
    writeBmpFile(single({{x, y}}, clRed), puppies(Variant::Female) + "src.bmp");
    writeBmpFile(single({{x - 1, y}, {x + 1, y}}, 0x0000F0), puppies(Variant::Female) + "a.bmp");
    writeBmpFile(single({{x + 1, y}, {x, y + 1}}, 0x0000F0), puppies(Variant::Female) + "b.bmp");
    const FramePlan ties = planFit(selection({"src.bmp", "a.bmp", "b.bmp"}), {"src.bmp", Variant::Female, 16});
    EXPECT_EQ(ties.report, (std::vector<std::string>{"a.bmp: shift -1,0, residual 225 over 1 pixels, 0 differing",
                                                      "b.bmp: shift +1,0, residual 225 over 1 pixels, 0 differing"}));
    EXPECT_TRUE(ties.review.empty());

    // Poor fits: much of the footprint still unlike the source's (here all of it: the puppy
    // is gone), not a few pixels of another shape, however heavily those weigh in the sum.
    Bitmap line = filled(5, 1, formatOf(24), clBlue);
    writeBmpFile(line, items() + "src.bmp");
    Bitmap under = single({}, clWhite);
    under.fillRect(x, y, x + 5, y + 1, clRed);
    writeBmpFile(under, puppies(Variant::Female) + "src.bmp");
    under.setPixel(x + 2, y, clWhite);
    writeBmpFile(under, puppies(Variant::Female) + "a.bmp");
    writeBmpFile(single({}, clWhite), puppies(Variant::Female) + "b.bmp");
    const FramePlan poor = planFit(selection({"src.bmp", "a.bmp", "b.bmp"}), {"src.bmp", Variant::Female, 2});
    const std::vector<std::string> expected = {"a.bmp: shift 0,0, residual 130050 over 5 pixels, 1 differing",
                                               "b.bmp: shift 0,0, residual 650250 over 5 pixels, 5 differing, poor fit"};
    EXPECT_EQ(poor.report, expected);
    EXPECT_EQ(poor.review, std::vector<std::string>{expected[1]});

    // Nothing to match: the source item lies beside its puppy, so no fit can be told good.
    writeFile(items() + "liste.txt", "src\r\nCenterX: -200\r\nCenterY: 10\r\n");
    const FramePlan none = planFit(selection({"src.bmp", "a.bmp"}), {"src.bmp", Variant::Female, 2});
    EXPECT_EQ(none.report, std::vector<std::string>{"a.bmp: shift 0,0, residual 0 over 0 pixels, 0 differing, poor fit"});
    EXPECT_EQ(none.review, none.report);
    // Nothing to fit by: an empty source item (every frame would come out a poor fit).
    writeBmpFile(filled(5, 1, formatOf(24), clBlack), items() + "src.bmp"); // black is white to the editor
    const FramePlan empty = planFit(selection({"src.bmp", "a.bmp", "b.bmp"}), {"src.bmp", Variant::Female, 2});
    EXPECT_EQ(empty.problems, std::vector<std::string>{"src.bmp: the item is empty"});
    EXPECT_TRUE(empty.report.empty());
}

} // namespace
