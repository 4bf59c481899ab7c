/*
 * Checks how frame centres are written into a list text and saved to disk. The text cases hand a
 * list, a file name and a pair of centres to anchorListWithCenters, compare the result byte for
 * byte and parse it again with AnchorList::fromText, so writer and reader are held to the same
 * rules. movedCenters is checked on plain numbers, and writeCenters runs against a real folder,
 * where reading or replacing the file can fail. The last test takes repeated one-frame calls as
 * the reference for the call that writes many frames at once.
 */
#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/files/Failure.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace zarvel::core;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Marks a refusal in the string that written() returns. An expected list text must not begin with
// it, because the table loop tells the two apart by this prefix alone.
constexpr const char* kFailure = "failure: ";

// The new list, or kFailure and the failure's text.
std::string written(const std::optional<std::string>& list, const std::string& fileName, AnchorCenters centers)
{
    // The list is viewed, not copied, so the string has to outlive the call. A missing list goes
    // on as nullopt, distinct from an empty text.
    try {
        return anchorListWithCenters(list ? std::optional<std::string_view>(*list) : std::nullopt, fileName, centers);
    } catch (const Failure& f) {
        // Only Failure becomes text; an exception of another type escapes and fails the test.
        return kFailure + std::string(f.what());
    }
}

} // namespace

// Each list shape with the exact bytes expected: only the value texts of the frame's first
// block change (or the block is added), every other byte stays; and the reader gives back
// the values written.
TEST(AnchorListWrite, ChangesOnlyTheValueTextsOfTheFirstBlockOrAddsOne)
{
    const std::optional<std::string> missing;
    // X is the line after the key and Y the one after that, whatever their labels say. Labels are
    // cut out before the number is read: in "CenterX: 1CenterY:2" the digits join to 12, and
    // writing 345 puts the new digits where the first one stood, giving "CenterX: 345CenterY:".
    const struct {
        const char* name;
        // The text counts only up to its first NUL: a key behind it is not found, and a missing
        // block is inserted before it. Added lines follow the line ends already in the list, or
        // use CR LF where there are none.
        std::optional<std::string> list;
        // The name picks the key line: run_3.bmp looks for run:3, k.bmp for k. The name abc,
        // without an extension, gives an empty key. After a text ending in a lone CR the added
        // block then starts with CR LF, since a bare LF would merge with that CR into one line end
        // and the empty key line would be lost.
        const char* fileName;
        // The old text decides the notation: 27 over $1a gives $1b, 4095 over 0X0FF gives 0XFFF,
        // and 12 over +007 gives +012. A negative number over $FFFFFFE6, which is -26, stays a
        // 32-bit pattern, so -27 becomes $FFFFFFE5, while -1 over +$10 becomes -$1.
        AnchorCenters centers;
        std::string expected; // kFailure and the text for a refusal
    } cases[] = {
        {"CR LF, other blocks kept", "a:1\r\nCenterX: 12\r\nCenterY: 4\r\nrun:3\r\nCenterX: 5\r\nCenterY: -6\r\nend"s,
         "run_3.bmp", {7, -8}, "a:1\r\nCenterX: 12\r\nCenterY: 4\r\nrun:3\r\nCenterX: 7\r\nCenterY: -8\r\nend"s},
        {"LF, blanks and key padding kept", "# hat\n \trun:3 \nCenterX:   12\nCenterY:4\n"s, "run_3.bmp", {-1, 40},
         "# hat\n \trun:3 \nCenterX:   -1\nCenterY:40\n"s},
        {"lone CR", "run:3\rCenterX: 1\rCenterY: 2\r"s, "run_3.bmp", {10, 20}, "run:3\rCenterX: 10\rCenterY: 20\r"s},
        {"mixed line ends stay where they are", "run:3\nCenterX: 1\r\nCenterY: 2\r"s, "run_3.bmp", {3, 4},
         "run:3\nCenterX: 3\r\nCenterY: 4\r"s},
        {"byte-order mark kept before another line", "\xEF\xBB\xBF# list\r\nrun:3\r\nCenterX: 1\r\nCenterY: 2"s,
         "run_3.bmp", {5, 6}, "\xEF\xBB\xBF# list\r\nrun:3\r\nCenterX: 5\r\nCenterY: 6"s},
        {"byte-order mark hides a key on line 0: a block is added",
         "\xEF\xBB\xBFrun:3\r\nCenterX: 1\r\nCenterY: 2\r\n"s, "run_3.bmp", {5, 6},
         "\xEF\xBB\xBFrun:3\r\nCenterX: 1\r\nCenterY: 2\r\nrun:3\r\nCenterX: 5\r\nCenterY: 6\r\n"s},
        {"hexadecimal, each prefix and letter case", "k\nCenterX: $1a\nCenterY: 0X0FF\n"s, "k.bmp", {27, 4095},
         "k\nCenterX: $1b\nCenterY: 0XFFF\n"s},
        {"hexadecimal without letters: upper case", "k\nCenterX: x10\nCenterY:0x7\n"s, "k.bmp", {26, 0x2c},
         "k\nCenterX: x1A\nCenterY:0x2C\n"s},
        {"hexadecimal X prefix, lower-case letters", "k\nX1f\n 0xab\n"s, "k.bmp", {-26, 0}, "k\n-X1a\n 0x0\n"s},
        {"hexadecimal negative: sign and magnitude", "k\nCenterX: -$1A\nCenterY: +$10\n"s, "k.bmp", {5, -1},
         "k\nCenterX: $5\nCenterY: -$1\n"s},
        {"hexadecimal negative as a pattern stays a pattern", "k\nCenterX: $FFFFFFE6\nCenterY: $ffffffff\n"s,
         "k.bmp", {-27, 2}, "k\nCenterX: $FFFFFFE5\nCenterY: $2\n"s},
        {"32-bit limits, decimal", "k\nCenterX: 0\nCenterY: 0\n"s, "k.bmp", {INT_MIN, INT_MAX},
         "k\nCenterX: -2147483648\nCenterY: 2147483647\n"s},
        {"32-bit limits, hexadecimal", "k\nCenterX: $0\nCenterY: -$1\n"s, "k.bmp", {INT_MIN, INT_MAX},
         "k\nCenterX: -$80000000\nCenterY: $7FFFFFFF\n"s},
        {"plus sign and leading zeros kept", "k\nCenterX: +007\nCenterY: 0\n"s, "k.bmp", {12, -3},
         "k\nCenterX: +012\nCenterY: -3\n"s},
        {"labels swapped: the lines decide, not the labels", "run:3\nCenterY: 4\nCenterX: 9\n"s, "run_3.bmp", {1, 2},
         "run:3\nCenterY: 1\nCenterX: 2\n"s},
        {"labels missing", "run:3\n  12\n-4"s, "run_3.bmp", {5, 6}, "run:3\n  5\n6"s},
        {"labels doubled and among the digits", "k\nCenterX:CenterY: 1\nCenterX: 1CenterY:2\n"s, "k.bmp", {30, 345},
         "k\nCenterX:CenterY: 30\nCenterX: 345CenterY:\n"s},
        {"a sign after a label", "k\n-CenterX:5\nCenterY:-CenterX:5\n"s, "k.bmp", {7, 8},
         "k\nCenterX:7\nCenterY:CenterX:8\n"s},
        {"value lines far from the key: a blank line is the X line", "run:3\r\n\r\nCenterX: 1\r\nCenterY: 2\r\n"s,
         "run_3.bmp", {5, 6}, kFailure + "'' is not a valid integer value"s},
        {"value the reader refuses (trailing blank): nothing written", "k\nCenterX: 1\nCenterY: 12 \n"s, "k.bmp",
         {5, 6}, kFailure + "' 12 ' is not a valid integer value"s},
        {"X line looked at first", "k\ncenterx: 1\nCenterY: 1x\n"s, "k.bmp", {5, 6},
         kFailure + "'centerx: 1' is not a valid integer value"s},
        {"duplicate keys: only the first block changes", "k\n1\n2\nk\n3\n4\n"s, "k.bmp", {5, 6}, "k\n5\n6\nk\n3\n4\n"s},
        {"key missing: block added in the list's line ends", "a\nCenterX: 1\nCenterY: 2\n"s, "run_3.bmp", {5, -6},
         "a\nCenterX: 1\nCenterY: 2\nrun:3\nCenterX: 5\nCenterY: -6\n"s},
        {"key missing, no final line end", "a\rCenterX: 1\rCenterY: 2"s, "run_3.bmp", {5, 6},
         "a\rCenterX: 1\rCenterY: 2\rrun:3\rCenterX: 5\rCenterY: 6\r"s},
        {"key missing, no line end at all: CR LF", "# nothing yet"s, "run_3.bmp", {5, 6},
         "# nothing yet\r\nrun:3\r\nCenterX: 5\r\nCenterY: 6\r\n"s},
        {"key with other case is another key", "Run:3\nCenterX: 1\nCenterY: 2\n"s, "run_3.bmp", {5, 6},
         "Run:3\nCenterX: 1\nCenterY: 2\nrun:3\nCenterX: 5\nCenterY: 6\n"s},
        {"empty list", ""s, "run_3.bmp", {5, 6}, "run:3\r\nCenterX: 5\r\nCenterY: 6\r\n"s},
        {"list missing", missing, "run_3.bmp", {5, 6}, "run:3\r\nCenterX: 5\r\nCenterY: 6\r\n"s},
        {"empty key after a lone CR at the end", "x\ny\r"s, "abc", {5, 6}, "x\ny\r\r\nCenterX: 5\nCenterY: 6\n"s},
        {"key on the last line: block completed", "a\nrun:3"s, "run_3.bmp", {5, 6},
         "a\nrun:3\nCenterX: 5\nCenterY: 6\n"s},
        {"Y line missing: completed", "run:3\r\nCenterX: 1"s, "run_3.bmp", {5, 6},
         "run:3\r\nCenterX: 5\r\nCenterY: 6\r\n"s},
        {"Y line missing but X refused", "run:3\r\nCenterX: 1 "s, "run_3.bmp", {5, 6},
         kFailure + "' 1 ' is not a valid integer value"s},
        {"NUL: the bytes after it stay", "k\nCenterX: 1\nCenterY: 2\n\0k\nCenterX: 9"s, "k.bmp", {5, 6},
         "k\nCenterX: 5\nCenterY: 6\n\0k\nCenterX: 9"s},
        {"NUL: a missing block goes before it", "a\0run:3\n1\n2\n"s, "run_3.bmp", {5, 6},
         "a\r\nrun:3\r\nCenterX: 5\r\nCenterY: 6\r\n\0run:3\n1\n2\n"s},
        {"NUL right after the key line: completed before it", "run:3\n\0xyz"s, "run_3.bmp", {5, 6},
         "run:3\nCenterX: 5\nCenterY: 6\n\0xyz"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = written(c.list, c.fileName, c.centers);
        EXPECT_EQ(result, c.expected);
        // A refusal has no list to read back, so the round trip below applies to written texts
        // only.
        if (result.rfind(kFailure, 0) == 0)
            continue;
        // The reader must find the same block the writer changed. With duplicate keys or a NUL in
        // the text this would show a writer that edited a block the reader does not use.
        const AnchorList readBack = AnchorList::fromText(result);
        EXPECT_EQ(readBack.center(c.fileName, Axis::X), c.centers.x);
        EXPECT_EQ(readBack.center(c.fileName, Axis::Y), c.centers.y);
    }
}

// A key is one line of the list, so a line break or NUL inside it could never be matched again.
// The low-level call throws std::invalid_argument for such a name; writeCenters reports the same
// case as a Failure ending in "Invalid argument".
TEST(AnchorListWrite, KeysNoLineCanHoldAreRefused)
{
    EXPECT_TRUE(anchorListCanHoldKey("run_3.bmp"));
    EXPECT_TRUE(anchorListCanHoldKey(" run_3\t.bmp")); // control characters at the ends are trimmed
    // The s suffix matters for the last name: as a plain literal it would end at its NUL and
    // become the acceptable name "a".
    for (const std::string& name : {"a\nb.bmp"s, "a\rb.bmp"s, "a\0b.bmp"s}) {
        EXPECT_FALSE(anchorListCanHoldKey(name));
        EXPECT_THROW(anchorListWithCenters("x\n"s, name, {1, 2}), std::invalid_argument);
    }
}

// The deltas are 64-bit, so a delta may exceed the int range as long as the sum fits: INT_MIN +
// 0xFFFFFFFF is exactly INT_MAX.
TEST(AnchorMove, AddsTheDeltasAndRefusesToLeaveThe32BitRange)
{
    EXPECT_EQ(movedCenters({10, 20}, -1, 0), (AnchorCenters{9, 20}));
    EXPECT_EQ(movedCenters({10, 20}, 10, -10), (AnchorCenters{20, 10}));
    EXPECT_EQ(movedCenters({INT_MIN, INT_MAX}, 1, -1), (AnchorCenters{INT_MIN + 1, INT_MAX - 1}));
    EXPECT_EQ(movedCenters({INT_MIN, INT_MAX}, 0xFFFFFFFFll, -0xFFFFFFFFll), (AnchorCenters{INT_MAX, INT_MIN}));
    // One axis out of range refuses the whole move, as in the third row, where X would fit. In the
    // last two rows even the 64-bit sum overflows, so adding first and checking the range
    // afterwards is not enough.
    const struct { AnchorCenters from; long long dx; long long dy; } overflows[] = {
        {{INT_MIN, 0}, -1, 0},
        {{INT_MAX, 0}, 1, 0},
        {{0, INT_MAX}, 10, 1},
        {{0, INT_MIN}, 0, -10},
        {{-1, 0}, INT64_MIN, 0},
        {{1, 0}, INT64_MAX, 0},
    };
    for (const auto& o : overflows) {
        try {
            movedCenters(o.from, o.dx, o.dy);
            // Reached only when no exception came, which is the failing outcome here.
            ADD_FAILURE() << o.from.x << " " << o.from.y << " by " << o.dx << " " << o.dy;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Integer overflow");
        }
    }
}

namespace {

// An item folder with a liste.txt; removed at the end of the test.
class AnchorListSave : public ::testing::Test {
protected:
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next step reads it.
    void put(const std::string& bytes)
    {
        std::ofstream(m_list, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string bytes() const
    {
        std::ifstream in(m_list, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Gives "" when the write succeeds. Callers expect a non-empty text, so an unexpected success
    // fails their comparison too.
    std::string failureOf(const std::string& fileName, AnchorCenters centers)
    {
        try {
            writeCenters(m_folder, fileName, centers, ProtectedFiles());
        } catch (const Failure& f) {
            return f.what();
        }
        return "";
    }
    // Directory order is unspecified; that does not matter here because the callers expect exactly
    // one entry, which also proves that no temporary file was left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(m_folder))
            result.push_back(entry.path().filename().string());
        return result;
    }
    // The mask drops the file type bits and keeps the permission bits. If stat fails, the zeroed
    // struct makes the result 0.
    mode_t mode() const
    {
        struct stat st {};
        ::stat(m_list.c_str(), &st);
        return st.st_mode & 07777;
    }

    // The order of these three members matters: each path is built from the member before it. The
    // folder path has to end in a separator, as the file name is simply appended.
    TempFolder m_dir{"zarvel-anchor-save"};
    const std::string m_folder = m_dir.folder();
    const std::string m_list = m_folder + "liste.txt";
};

} // namespace

TEST_F(AnchorListSave, ReadsTheListAfreshAndReplacesItKeepingItsPermissions)
{
    put("a\r\nCenterX: 1\r\nCenterY: 2\r\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot to carry the permissions over would show.
    ASSERT_EQ(::chmod(m_list.c_str(), 0640), 0);
    writeCenters(m_folder, "a.bmp", {3, 4}, ProtectedFiles());
    EXPECT_EQ(bytes(), "a\r\nCenterX: 3\r\nCenterY: 4\r\n");
    EXPECT_EQ(mode(), 0640u);

    // An edit made outside since then is kept.
    put(bytes() + "# note\r\n");
    // b has no block yet, so it is appended after the outside note. Text remembered from the first
    // write would lose that note.
    writeCenters(m_folder, "b.bmp", {5, 6}, ProtectedFiles());
    EXPECT_EQ(bytes(), "a\r\nCenterX: 3\r\nCenterY: 4\r\n# note\r\nb\r\nCenterX: 5\r\nCenterY: 6\r\n");
    // Reads through the file on disk, not through a text held by the test.
    EXPECT_EQ(ReadCenterY(m_folder, "b.bmp"), 6);
    EXPECT_EQ(names(), std::vector<std::string>{"liste.txt"});
}

TEST_F(AnchorListSave, MissingListIsCreated)
{
    // An absent file counts as a missing list, not as an error, and the new block gets CR LF.
    writeCenters(m_folder, "run_3.bmp", {-7, 8}, ProtectedFiles());
    EXPECT_EQ(bytes(), "run:3\r\nCenterX: -7\r\nCenterY: 8\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"liste.txt"});
}

TEST_F(AnchorListSave, FailuresLeaveTheOldListAndNoTemporaryFile)
{
    // Only a's block holds a bad value. Writing b.bmp merely appends, so the permission rows fail
    // at the file and not at the text.
    const std::string old = "a\nCenterX: 1\nCenterY: x\n";
    // The message names the list itself, even if the failing step concerns another file.
    const std::string cannotCreate = "Cannot create file \"" + m_list + "\". ";
    // The permission rows need an ordinary user, as root is not bound by mode bits. In the first
    // the list is writable but its folder is not; in the second the folder would allow a
    // replacement, so the list's own mode has to be respected.
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t listMode;
        const char* fileName;
        std::string failure;
    } cases[] = {
        {"read-only folder", 0555, 0644, "b.bmp", cannotCreate + "Permission denied"},
        {"read-only list", 0700, 0444, "b.bmp", cannotCreate + "Permission denied"},
        {"refused value", 0700, 0644, "a.bmp", "' x' is not a valid integer value"},
        {"key no line can hold", 0700, 0644, "a\nb.bmp", cannotCreate + "Invalid argument"},
    };
    put(old);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(m_list.c_str(), c.listMode), 0);
        ASSERT_EQ(::chmod(m_folder.c_str(), c.folderMode), 0);
        // EXPECT and not ASSERT: the test must go on to restore the folder's mode, or the later
        // steps and the clean-up could not change the folder.
        EXPECT_EQ(failureOf(c.fileName, {5, 6}), c.failure);
        ASSERT_EQ(::chmod(m_folder.c_str(), 0700), 0);
        EXPECT_EQ(bytes(), old);
        EXPECT_EQ(names(), std::vector<std::string>{"liste.txt"});
    }

    // A list that exists but cannot be read is not replaced.
    fs::remove(m_list);
    // A directory in place of the list makes reading fail although the name exists. Treating that
    // like a missing list would start a new one over it.
    fs::create_directory(m_list);
    EXPECT_EQ(failureOf("b.bmp", {5, 6}), "Cannot open file \"" + m_list + "\". Is a directory");
    // A missing folder.
    const std::string gone = m_folder + "gone/";
    // Here the list counts as missing, which is allowed, so the error appears only on creating the
    // file: "Cannot create", not "Cannot open".
    try {
        writeCenters(gone, "b.bmp", {5, 6}, ProtectedFiles());
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Cannot create file \"" + gone + "liste.txt\". No such file or directory");
    }
}

// Many frames written in one pass give the bytes of writing them one after the other, in
// every shape a list comes in: line ends, no final line end, text after a NUL, keys given
// twice, missing keys, a block the text ends inside, a value line that is another key line.
TEST(AnchorListWrite, ManyFramesAtOnceEqualOneAfterTheOther)
{
    // walk_1.bmp comes twice and its later centres must win. new_9.bmp and other.bmp are in none
    // of the lists, so their blocks are added, in the order of the frames.
    const std::vector<FrameCenters> frames = {
        {"walk_1.bmp", {-3, 7}}, {"walk_2.bmp", {0x7FFFFFFF, -1}}, {"new_9.bmp", {5, 6}}, {"walk_1.bmp", {11, 12}},
        {"other.bmp", {1, 2}}};
    // The list with a NUL needs its explicit length: 32 bytes of the first block, the NUL, then 11
    // bytes starting with walk:2. That key lies behind the NUL, so walk_2.bmp gets a new block.
    const std::optional<std::string> lists[] = {
        std::nullopt,
        std::string(),
        std::string("walk:1\r\nCenterX: 1\r\nCenterY: $0A\r\nwalk:2\r\n CenterX:+007\r\nCenterY: -2\r\n"),
        std::string("walk:2\nCenterX: 4\nCenterY: 4\nwalk:1\nCenterX: 9\nCenterY: 9"),
        std::string("walk:1\rCenterX: 1\rCenterY: 2\r"),
        std::string("walk:1\r\nCenterX: 1\r\nCenterY: 2\r\n\0walk:2\r\nCenterX: 3\r\n", 44),
        std::string("walk:2\r\nCenterX: 1\r\nCenterY: 2\r\nwalk:1\r\nCenterX: 5"),
        std::string("walk:2\r\nCenterX: 1\r\nCenterY: 2\r\nwalk:1"),
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list ? *list : std::string("(no list)"));
        std::optional<std::string> oneByOne = list;
        // Each result is the input of the next call. The view into oneByOne stays valid because
        // the new text is complete before it is assigned.
        for (const FrameCenters& frame : frames)
            oneByOne = anchorListWithCenters(oneByOne ? std::optional<std::string_view>(*oneByOne) : std::nullopt,
                                             frame.fileName, frame.centers);
        const std::string atOnce =
            anchorListWithCenters(list ? std::optional<std::string_view>(*list) : std::nullopt, frames);
        EXPECT_EQ(atOnce, *oneByOne);
        const AnchorList back = AnchorList::fromText(atOnce);
        // 11 is from the second walk_1.bmp entry; -3 would mean the first one won.
        EXPECT_EQ(back.center("walk_1.bmp", Axis::X), 11);
        EXPECT_EQ(back.center("walk_2.bmp", Axis::Y), -1);
    }
    // One block's value lines holding another's key line ("7"): the second key is found
    // elsewhere once the first block is written.
    const std::vector<FrameCenters> shared = {{"a.bmp", {10, 20}}, {"7.bmp", {30, 40}}};
    EXPECT_EQ(anchorListWithCenters(std::string_view("a\r\n7\r\n3\r\n4\r\n"), shared),
              "a\r\n10\r\n20\r\n4\r\n7\r\nCenterX: 30\r\nCenterY: 40\r\n");
    // A value the reader refuses stops the whole list.
    EXPECT_THROW(anchorListWithCenters(std::string_view("walk:1\r\nCenterX: one\r\nCenterY: 2\r\n"), frames), Failure);
}
