/*
 * Tests two questions about what is on disk or in a list: whether a frame's anchor block still
 * gives known values, and whether a file still has known bytes. The first compares parsed numbers
 * and so tolerates other notation; the second compares exact content, where length and NUL bytes
 * count.
 */
#include "core/anchors/AnchorList.h"
#include "core/files/ItemSave.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

using namespace zarvel::core;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Whether the frame's block still holds the values the editor read: by the values the reader
// gives, not by their text; only the frame's first block counts.
TEST(AnchorBlockHolds, ComparesTheValuesTheReaderGives)
{
    // "a_1.bmp" is looked up under the key "a:1". In the second case "$03" is hexadecimal 3 and
    // "+10" has no label, yet both lines still read as 3 and 10.
    const struct {
        const char* what;
        std::string list;
        bool holds; // the values 3 and 10 of "a_1.bmp"
    } cases[] = {
        {"the same text", "a:1\r\nCenterX: 3\r\nCenterY: 10\r\n", true},
        {"another notation and labels", "# hats\n a:1\nCenterX:$03\n+10\n", true},
        {"a later block of the key differs", "a:1\nCenterX: 3\nCenterY: 10\na:1\nCenterX: 4\nCenterY: 9\n", true},
        {"other blocks changed around it", "b:1\nCenterX: 0\nCenterY: 0\na:1\nCenterX: 3\nCenterY: 10\n", true},
        {"X changed", "a:1\nCenterX: 4\nCenterY: 10\n", false},
        {"Y changed", "a:1\nCenterX: 3\nCenterY: -10\n", false},
        {"the block gone", "b:1\nCenterX: 3\nCenterY: 10\n", false},
        {"the Y line gone", "a:1\nCenterX: 3", false},
        {"a value no number", "a:1\nCenterX: 3\nCenterY: ten\n", false},
        {"cut at a NUL before the Y line", "a:1\nCenterX: 3\n\0CenterY: 10\n"s, false},
    };
    // A missing block reads as 0 and 0, which differs from 3 and 10 here but equals the pair asked
    // for in the check after the loop.
    for (const auto& c : cases)
        EXPECT_EQ(anchorBlockHolds(AnchorList::fromText(c.list), "a_1.bmp", {3, 10}), c.holds) << c.what;
    // A frame without a block: the reader gives 0 and 0.
    EXPECT_TRUE(anchorBlockHolds(AnchorList::fromText("b:1\n"), "a_1.bmp", {0, 0}));
}

TEST(FileHolds, TheExactBytesOnly)
{
    const TempFolder temp("zarvel-holds");
    const std::string folder = temp.path();
    const std::string file = folder + "/a_1.bmp";
    // The s suffix keeps the NUL and the byte after it; a plain literal would end at "BM". The
    // temporary stream closes at the end of the statement, so the bytes are written before
    // fileHolds reads them.
    std::ofstream(file, std::ios::binary) << "BM\0\x01"s;
    EXPECT_TRUE(fileHolds(file, "BM\0\x01"s));
    // In turn: same length with another last byte, a shorter prefix, one byte too many, and
    // nothing.
    for (const std::string& other : {"BM\0\x02"s, "BM\0"s, "BM\0\x01\x01"s, ""s})
        EXPECT_FALSE(fileHolds(file, other)) << other.size();
    fs::create_symlink(file, folder + "/link.bmp");
    EXPECT_TRUE(fileHolds(folder + "/link.bmp", "BM\0\x01"s));
    // Empty content does not match a missing file or a folder; only an existing empty file holds
    // "", as the last check shows.
    EXPECT_FALSE(fileHolds(folder + "/none.bmp", ""));
    EXPECT_FALSE(fileHolds(folder, ""));
    std::ofstream(folder + "/empty.bmp", std::ios::binary);
    EXPECT_TRUE(fileHolds(folder + "/empty.bmp", ""));
}
