/*
 * Checks how a frame's file name leads to its centre values in liste.txt. The name is turned into
 * a key, the text is split into lines, the first line equal to the key is found, and the line
 * after it gives X, the second after it Y. The tests cover these steps one by one, then the whole
 * lookup through a file or a text in memory. Random texts finally compare the lookup with a plain
 * line-by-line reading. Failures are turned into their message, so values and errors are compared
 * as strings.
 */
#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListCheck.h"
#include "core/anchors/AnchorText.h"
#include "core/files/Failure.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace zarvel::core;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// A fresh folder with a liste.txt of the given bytes; removed at the end of the test.
class AnchorListFile : public ::testing::Test {
protected:
    void write(const std::string& bytes)
    {
        // Binary mode keeps the line ends exactly as given. The stream closes on return, so the
        // next read sees all the bytes.
        std::ofstream out(m_folder + "liste.txt", std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The value or the failure text, so that a table can hold both.
    std::string read(const std::string& fileName, Axis axis)
    {
        try {
            return std::to_string(ReadCenter(m_folder, fileName, axis));
        } catch (const Failure& f) {
            return f.what();
        }
    }

    // Has to stay before m_folder, which is initialised from it.
    TempFolder m_dir{"zarvel-anchors"};
    const std::string m_folder = m_dir.folder();
};

std::string parsed(const std::string& text)
{
    try {
        return std::to_string(parseIntegerValue(text));
    } catch (const Failure& f) {
        return f.what();
    }
}

} // namespace

// Trimming comes after the extension is gone: in the fourth case the \x1f and the space stand
// before ".bmp" and are still removed. A name without an extension, such as "abc", gives the empty
// key.
TEST(FrameKey, DropsExtensionTurnsUnderscoresAndTrimsControls)
{
    const struct { const char* name; const char* key; } cases[] = {
        {"run_3.bmp", "run:3"},
        {"walk_10.BMP", "walk:10"},
        {"a_b_c.bmp", "a:b:c"},
        {" \t walk_1\x1f .bmp", "walk:1"},
        {"x.bmp", "x"},
        {".bmp", ""},
        {"abc", ""},
        {"", ""},
        {"__.bmp", "::"},
        {"\xc3\xa4_1.bmp", "\xc3\xa4:1"}, // bytes above 127 are not trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameKey(c.name), c.key) << c.name;
}

// Spaces are accepted in front only, and a tab nowhere. Decimal values must fit 32 signed bits,
// while hexadecimal ones may fill all 32 bits and wrap: $FFFFFFFF is -1. The sign is applied after
// that, so -$FFFFFFFF is 1, and -$80000000 stays at -2147483648 because its positive counterpart
// does not fit. A failure quotes the text with its blanks.
TEST(ValueText, FollowsTheIntegerRules)
{
    const auto invalid = [](const std::string& t) { return "'" + t + "' is not a valid integer value"; };
    const struct { std::string text; std::string result; } cases[] = {
        {"12", "12"},
        {"   12", "12"},
        {"-3", "-3"},
        {"+7", "7"},
        {"0007", "7"},
        {"$1A", "26"},
        {"x1a", "26"},
        {"X1A", "26"},
        {"0x1A", "26"},
        {"0X1a", "26"},
        {" -$10", "-16"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"$7FFFFFFF", "2147483647"},
        {"$80000000", "-2147483648"},
        {"$FFFFFFFF", "-1"},
        {"-$FFFFFFFF", "1"},
        {"-$80000000", "-2147483648"},
        {"$000000000001", "1"},
        {"0", "0"},
        {"-0", "0"},
        {"2147483648", invalid("2147483648")},
        {"-2147483649", invalid("-2147483649")},
        {"99999999999999999999", invalid("99999999999999999999")},
        {"$100000000", invalid("$100000000")},
        {" 12 ", invalid(" 12 ")},
        {"\t12", invalid("\t12")},
        {"12\t", invalid("12\t")},
        {"", invalid("")},
        {"   ", invalid("   ")},
        {"-", invalid("-")},
        {"+-1", invalid("+-1")},
        {"- 1", invalid("- 1")},
        {"$", invalid("$")},
        {"0x", invalid("0x")},
        {"$-1", invalid("$-1")},
        {"1e3", invalid("1e3")},
        {"$1G", invalid("$1G")},
        {"0b1", invalid("0b1")},
        {"1,5", invalid("1,5")},
        {"centerx: 5", invalid("centerx: 5")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.result) << '"' << c.text << '"';
}

// CR, LF and CR LF each end one line. In "a\r\r\nb" the first CR ends "a", and the following CR LF
// ends an empty line. A byte order mark stays part of the first line. The s suffix is needed where
// a text holds a NUL, as a plain literal would end there.
TEST(SplitLines, BreaksAtEveryLineEndAndStopsAtNul)
{
    using Lines = std::vector<std::string>;
    const struct { std::string text; Lines lines; } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},     // LF then a lone CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},               // the last line end opens no new line
        {"a\r\n\r\n", {"a", ""}},
        {"\n", {""}},
        {"", {}},
        {"no end", {"no end"}},
        {"a\nb\0c\nd"s, {"a", "b"}},
        {"\0a"s, {}},
        {"\xEF\xBB\xBFkey\r\n", {"\xEF\xBB\xBFkey"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << '"' << c.text << '"';
}

// What a writer relies on: each line knows where its text and its line end lie, and the
// lines together cover every byte of the text before its NUL, in order.
TEST(AnchorTextLines, GiveTheOffsetsOfTextAndLineEnd)
{
    using anchortext::LineEnd;
    const std::string text = "\xEF\xBB\xBFk\r\nCenterX: 1\rb\n\n\r\nlast\0after\n"s;
    const std::vector<anchortext::TextLine> lines = anchortext::lines(text);
    // end is where the line's text stops and next is where the following line begins. The first
    // line has 3 + 1 bytes of text, so its end is 4, and its CR LF puts next at 6. The last line
    // stops at the NUL, which is not a line end, so end and next are both 26.
    const struct { std::size_t begin, end, next; LineEnd lineEnd; } expected[] = {
        {0, 4, 6, LineEnd::CrLf}, {6, 16, 17, LineEnd::Cr}, {17, 18, 19, LineEnd::Lf},
        {19, 19, 20, LineEnd::Lf}, {20, 20, 22, LineEnd::CrLf}, {22, 26, 26, LineEnd::None},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].begin, expected[i].begin) << i;
        EXPECT_EQ(lines[i].end, expected[i].end) << i;
        EXPECT_EQ(lines[i].next, expected[i].next) << i;
        EXPECT_EQ(lines[i].lineEnd, expected[i].lineEnd) << i;
    }
    EXPECT_EQ(lines[1].textIn(text), "CenterX: 1");

    for (const std::string& sample : {"a\r\n\rb\n"s, "\n\n"s, "x"s, ""s, "a\r"s, "\0a\n"s, "a\r\r\n\0\n"s}) {
        std::string joined;
        // Joining begin to next of every line restores the text only if no byte is skipped or
        // covered twice.
        for (const anchortext::TextLine& line : anchortext::lines(sample))
            joined += sample.substr(line.begin, line.next - line.begin);
        EXPECT_EQ(joined, anchortext::upToNul(sample)) << ::testing::PrintToString(sample);
    }
}

TEST_F(AnchorListFile, FindsTheFirstMatchingKeyAndConvertsItsLines)
{
    const auto invalid = [](const std::string& t) { return "'" + t + "' is not a valid integer value"; };
    const struct { std::string file; std::string name; Axis axis; std::string result; } cases[] = {
        {"x\r\n  run:3 \t\r\nCenterX: 12\r\nCenterY: 4\r\n", "run_3.bmp", Axis::X, "12"},
        {"x\r\n  run:3 \t\r\nCenterX: 12\r\nCenterY: 4\r\n", "run_3.bmp", Axis::Y, "4"},
        {"run:3\nCenterX:12\nCenterY:-3\n", "run_3.bmp", Axis::X, "12"},
        {"run:3\nCenterX:12\nCenterY:-3\n", "run_3.bmp", Axis::Y, "-3"},
        {"run:3\nCenterX: $1A\nCenterY: 0\n", "run_3.bmp", Axis::X, "26"},
        {"Run:3\nCenterX: 12\nCenterY: 4\n", "run_3.bmp", Axis::X, "0"},       // case differs
        {"other\nCenterX: 12\n", "run_3.bmp", Axis::Y, "0"},                     // key missing
        {"run:3\nCenterX: 1\nCenterY: 2\nrun:3\nCenterX: 5\nCenterY: 6\n", "run_3.bmp", Axis::Y, "2"},
        {"run:3\nCenterY: 4\nCenterX: 9\n", "run_3.bmp", Axis::X, "4"},         // labels only removed
        {"run:3\nCenterY: 4\nCenterX: 9\n", "run_3.bmp", Axis::Y, "9"},
        {"run:3\nCenterX:CenterY: 8\n", "run_3.bmp", Axis::X, "8"},
        {"run:3\nCenterXCenterY:: 8\n", "run_3.bmp", Axis::X, "8"},           // CenterY: goes first
        {"run:3\nCenterX: 12 \n", "run_3.bmp", Axis::X, invalid(" 12 ")},
        {"run:3\nCenterX:\t12\n", "run_3.bmp", Axis::X, invalid("\t12")},
        {"run:3\ncenterx: 12\n", "run_3.bmp", Axis::X, invalid("centerx: 12")},
        {"run:3\n\n", "run_3.bmp", Axis::X, invalid("")},
        {"a\nb\nrun:3", "run_3.bmp", Axis::X, "List index out of bounds (3)"},
        {"a\nrun:3\nCenterX: 1\r\n", "run_3.bmp", Axis::X, "1"},
        {"a\nrun:3\nCenterX: 1\r\n", "run_3.bmp", Axis::Y, "List index out of bounds (3)"},
        {"first\n \t\nCenterX: 5\nCenterY: 6\n", ".bmp", Axis::X, "5"},         // empty key
        {"\xEF\xBB\xBFrun:3\nCenterX: 1\nCenterY: 2\n", "run_3.bmp", Axis::X, "0"},
        {"run:3\nCenterX: 7\0\nCenterY: 8\n"s, "run_3.bmp", Axis::X, "7"},
        {"run:3\nCenterX: 7\0\nCenterY: 8\n"s, "run_3.bmp", Axis::Y,
         "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(read(c.name, c.axis), c.result) << c.file;
    }
}

TEST_F(AnchorListFile, ReadsTheFileAgainOnEveryCall)
{
    write("walk:1\r\nCenterX: 3\r\nCenterY: 4\r\n");
    EXPECT_EQ(ReadCenterX(m_folder, "walk_1.bmp"), 3);
    // A value remembered from the first call would still give 3 here.
    write("walk:1\r\nCenterX: 30\r\nCenterY: 40\r\n");
    EXPECT_EQ(ReadCenterX(m_folder, "walk_1.bmp"), 30);
    EXPECT_EQ(ReadCenterY(m_folder, "walk_1.bmp"), 40);
}

TEST_F(AnchorListFile, ListThatCannotBeOpenedNamesItsAbsolutePath)
{
    const std::string path = m_folder + "liste.txt";
    EXPECT_EQ(read("a.bmp", Axis::X), "Cannot open file \"" + path + "\". No such file or directory");
    // The path now exists but is no file, so the reason in the message has to change.
    fs::create_directory(path);
    EXPECT_EQ(read("a.bmp", Axis::X), "Cannot open file \"" + path + "\". Is a directory");
}

TEST_F(AnchorListFile, AnyContentGivesAValueOrOneOfTheThreeTexts)
{
    std::mt19937 random(7);
    // The NUL piece is built by count, because a "\0" literal would make an empty string.
    const std::string pieces[] = {"k:1", "CenterX:", "CenterY:", "\r\n", "\n", "\r", " ", "-", "$",
                                  "0x", "12", "FF", std::string(1, '\0'), "\t", "\xff"};
    const auto check = [&](const std::string& name) {
        try {
            // The value itself does not matter; the point is that nothing but a Failure with a
            // known text is thrown.
            ReadCenter(m_folder, name, random() % 2 ? Axis::X : Axis::Y);
        } catch (const Failure& f) {
            const std::string text = f.what();
            EXPECT_TRUE(text.rfind("List index out of bounds (", 0) == 0
                        || text.find("' is not a valid integer value") != std::string::npos)
                << text;
        }
    };
    for (int round = 0; round < 100; ++round) {
        std::string content;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            if (random() % 4 == 0)
                content += static_cast<char>(random() % 256);
            else
                content += pieces[random() % std::size(pieces)];
        }
        write(content);
        check("k_1.bmp");
        // This name has the empty key, which matches any line of blanks and so reaches the value
        // lines more often.
        check(".bmp");
    }
    // One huge value line: the text quotes its beginning only.
    write("k:1\n" + std::string(1 << 20, '9') + "\nCenterY: 1");
    // The line holds 1048576 nines, of which the message keeps 200. The long line must not disturb
    // the lookup of the line after it.
    EXPECT_EQ(read("k_1.bmp", Axis::X), "'" + std::string(200, '9') + "...' is not a valid integer value");
    EXPECT_EQ(read("k_1.bmp", Axis::Y), "1");
}

// The lookup searches for the key directly; it must agree with the plain reading of the
// list line by line for any text, key position and line ends, and the checker's line view
// and a list's own index must find each key on the line the lookup reads.
TEST_F(AnchorListFile, LookupAgreesWithReadingLineByLine)
{
    // The index of the first line that is the key once trimmed; -1 for none.
    const auto referenceLine = [](const std::vector<std::string>& lines, const std::string& fileName) {
        const std::string key = frameKey(fileName);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            // The cast matters where char is signed: bytes above 127 would be negative and get
            // trimmed like controls.
            const auto notControl = [](char c) { return static_cast<unsigned char>(c) > 32; };
            line.erase(line.begin(), std::find_if(line.begin(), line.end(), notControl));
            // base() points just behind the last character that is kept. A line of blanks is
            // already empty here, and nothing more is erased.
            line.erase(std::find_if(line.rbegin(), line.rend(), notControl).base(), line.end());
            if (line == key)
                return static_cast<long long>(i);
        }
        return -1LL;
    };
    const auto reference = [&](const std::string& text, const std::string& fileName, Axis axis) -> std::string {
        const std::vector<std::string> lines = splitLines(text);
        const long long keyLine = referenceLine(lines, fileName);
        if (keyLine < 0)
            return "0";
        const std::size_t valueLine = std::size_t(keyLine) + (axis == Axis::X ? 1 : 2);
        if (valueLine >= lines.size())
            return "List index out of bounds (" + std::to_string(valueLine) + ")";
        // No label has to be removed, since the random texts below cannot contain one: their
        // letters are only a, b and C.
        return parsed(lines[valueLine]);
    };
    const char alphabet[] = {'a', 'b', ':', '1', '2', ' ', '\t', '\r', '\n', '\0', 'C'};
    // The key "x" can never occur in these texts, so x.bmp always tests the missing key, while
    // .bmp looks for a blank line.
    const char* names[] = {"a_1.bmp", "b.bmp", "a b_2.bmp", "x.bmp", ".bmp"};
    std::mt19937 random(7);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % sizeof alphabet];
        // Random characters rarely form a key with a number below it, so about half the texts get
        // one. Put into an empty text, the first piece gives X = 12 for a_1.bmp, and Y fails with
        // index 2. The piece may also land behind a NUL, where it must not be found.
        if (random() % 2)
            text.insert(random() % (text.size() + 1), random() % 2 ? " a:1\r\n12\n" : "a b:2\r\n$1\r7");
        write(text);
        const AnchorList list = AnchorList::fromText(text);
        const AnchorListLines view(list);
        for (const char* name : names) {
            for (Axis axis : {Axis::X, Axis::Y})
                ASSERT_EQ(read(name, axis), reference(text, name, axis)) << "text: " << ::testing::PrintToString(text);
            const long long keyLine = view.linesOf(name).keyLine;
            ASSERT_EQ(keyLine, referenceLine(splitLines(text), name)) << "text: " << ::testing::PrintToString(text);
            // The search returns an offset in the text and the view a line index, so the index is
            // converted first; "not found" is npos in one and -1 in the other.
            ASSERT_EQ(anchortext::findKeyLine(list.text(), frameKey(name)),
                      keyLine < 0 ? std::string_view::npos : view.lineEnd(keyLine))
                << "text: " << ::testing::PrintToString(text);
            ASSERT_EQ(list.keyLineEnd(frameKey(name)), anchortext::findKeyLine(list.text(), frameKey(name)))
                << "text: " << ::testing::PrintToString(text);
        }
    }
}

// A list made from text in memory looks values up as one read from a file; an empty view
// without any data (the first input the fuzz target tried) is an empty list.
TEST(AnchorListText, LooksUpLikeAListReadFromAFile)
{
    // A default string_view has a null data pointer. The empty name has the empty key, but an
    // empty text has no line at all, not even a blank one to match, so the result is 0.
    EXPECT_EQ(AnchorList::fromText(std::string_view()).center("", Axis::X), 0);
    EXPECT_EQ(AnchorList::fromText("").center("a_1.bmp", Axis::Y), 0);
    // The string passed in is a temporary that is gone after this statement, so the lookups below
    // must not depend on it.
    const AnchorList list = AnchorList::fromText("a:1\r\nCenterX: 7\r\nCenterY: -2\0a:2\n1\n2"s);
    EXPECT_EQ(list.center("a_1.bmp", Axis::X), 7);
    EXPECT_EQ(list.center("a_1.bmp", Axis::Y), -2);
    EXPECT_EQ(list.center("a_2.bmp", Axis::X), 0); // after the NUL byte
}
