// The findings of one frame on one variant, as the Frames view asks for them.
#include "core/anchors/AnchorList.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/check/FrameCheck.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// puppy_f/, puppy_m/ and kleid/ in a fresh folder: frame walk_1 sound in puppy_f, its
// puppy_m bitmap missing, and the item list's Y value refused.
class FrameCheckFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"puppy_f", "puppy_m", "kleid"})
            fs::create_directory(m_root + sub);
        PixelFormat format;
        format.bitsPerPixel = 24;
        Bitmap puppy(20, 20, format);
        puppy.fillRect(0, 0, 20, 20, 0x808080);
        writeBmpFile(puppy, m_root + "puppy_f/walk_1.bmp");
        Bitmap item(6, 4, format);
        item.fillRect(0, 0, 6, 4, 0x0000C0);
        writeBmpFile(item, m_root + "kleid/walk_1.bmp");
        for (const char* sub : {"puppy_f/", "puppy_m/"})
            writeText(m_root + sub + "liste.txt", "walk:1\r\nCenterX: 10\r\nCenterY: 0\r\n");
        writeText(m_root + "kleid/liste.txt", "walk:1\r\nCenterX: 3\r\nCenterY: 5 \r\n");
    }

    static void writeText(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::vector<std::string> texts(const std::vector<Finding>& findings, const std::string& root)
    {
        std::vector<std::string> result;
        for (const Finding& f : findings)
            result.push_back(f.path.substr(root.size()) + ":" + std::to_string(f.line) + ":"
                             + (f.severity == Severity::Error ? "E:" : "W:") + f.message);
        return result;
    }

    TempFolder m_dir{"zarvel-frame-check"};
    const std::string m_root = m_dir.folder();
};

TEST_F(FrameCheckFolder, OneVariantGivesTheItemsFindingsAndThatVariantsOnly)
{
    const FrameCheckLists lists(m_root + "kleid/", m_root);
    EXPECT_TRUE(lists.listFindings().empty());
    const std::string refused =
        "kleid/liste.txt:3:E:' 5 ' is not a valid integer value: a blank after the number is not accepted";
    EXPECT_EQ(texts(checkFrame(lists, "walk_1.bmp", Variant::Female), m_root), std::vector<std::string>{refused});
    const std::vector<std::string> male = texts(checkFrame(lists, "walk_1.bmp", Variant::Male), m_root);
    ASSERT_EQ(male.size(), 2u);
    EXPECT_EQ(male[0], refused);
    EXPECT_EQ(male[1].rfind("puppy_m/walk_1.bmp:0:E:puppy frame of walk_1.bmp: Cannot open file", 0), 0u) << male[1];
    // Both variants at once: the item's finding once, then each variant's.
    EXPECT_EQ(texts(checkFrame(lists, "walk_1.bmp"), m_root), (std::vector<std::string>{refused, male[1]}));
}

TEST_F(FrameCheckFolder, ListsReadByTheCallerAreUsedAsGiven)
{
    // The caller's item list differs from the file: the check looks keys up in what it was given.
    const FrameCheckLists lists(CheckedList(m_root + "kleid/", AnchorList::fromText("walk:1\nCenterX: 3\nCenterY: 79\n")),
                                CheckedList(m_root + "puppy_f/"), CheckedList(m_root + "nowhere/"));
    EXPECT_EQ(texts(checkFrame(lists, "walk_1.bmp", Variant::Female), m_root),
              std::vector<std::string>{"kleid/walk_1.bmp:0:W:12 item pixels fall outside the 161 x 121 preview"});
    // A list that cannot be read is named once by listFindings, not by every frame.
    const std::vector<std::string> listTexts = texts(lists.listFindings(), m_root);
    ASSERT_EQ(listTexts.size(), 1u);
    EXPECT_EQ(listTexts[0].rfind("nowhere/liste.txt:0:E:Cannot open file", 0), 0u) << listTexts[0];
    const std::vector<std::string> male = texts(checkFrame(lists, "walk_1.bmp", Variant::Male), m_root);
    ASSERT_EQ(male.size(), 2u);
    EXPECT_EQ(male[1].rfind("nowhere/walk_1.bmp:0:E:puppy frame of walk_1.bmp: Cannot open file", 0), 0u) << male[1];
}

} // namespace
