// Starting an item folder from the puppies' frames: sizes, formats and anchor values taken
// as asked, and nothing that exists replaced.
#include "core/files/NewItem.h"

#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

PixelFormat depth(int bits, std::vector<TColor> palette = {})
{
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.palette = std::move(palette);
    return format;
}

class NewItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Female a_1, a_10, a_2; male a_2 (another size) and b_1: five names together.
        for (const char* name : {"a_1.bmp", "a_10.bmp", "a_2.bmp"})
            put(Bitmap(10, 8, depth(24)), "puppy_f/" + std::string(name));
        put(Bitmap(30, 30, depth(24)), "puppy_m/a_2.bmp");
        put(Bitmap(12, 6, depth(8, {clBlack, 0x336699})), "puppy_m/b_1.bmp");
    }

    void put(const Bitmap& bitmap, const std::string& path) const
    {
        fs::create_directories(fs::path(m_root + path).parent_path());
        writeBmpFile(bitmap, m_root + path);
    }

    NewItemRequest requestFor(const std::string& folder = "coat/") const
    {
        NewItemRequest request;
        request.folder = m_root + folder;
        request.puppiesFolder = m_root;
        return request;
    }

    static std::string text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    static void expectBlank(const Bitmap& bitmap, int width, int height, int bits)
    {
        ASSERT_EQ(bitmap.width(), width);
        ASSERT_EQ(bitmap.height(), height);
        EXPECT_EQ(bitmap.format().bitsPerPixel, bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.pixel(x, y), clWhite) << x << "," << y;
    }

    TempFolder m_dir{"zarvel-new"};
    const std::string m_root = m_dir.folder();
};

TEST_F(NewItem, EveryPuppyFrameGetsABlankBitmapAndABlock)
{
    EXPECT_EQ(puppyFrameNames(m_root), (std::vector<std::string>{"a_1.bmp", "a_2.bmp", "a_10.bmp", "b_1.bmp"}));
    writeNewItem(requestFor());

    // Without --size or --like: the size of the puppy frame (female first), 24 bits.
    expectBlank(readBmpFile(m_root + "coat/a_1.bmp"), 10, 8, 24);
    expectBlank(readBmpFile(m_root + "coat/a_2.bmp"), 10, 8, 24);
    expectBlank(readBmpFile(m_root + "coat/b_1.bmp"), 12, 6, 24);
    EXPECT_EQ(text(m_root + "coat/liste.txt"), "a:1\r\nCenterX: 0\r\nCenterY: 0\r\n"
                                               "a:2\r\nCenterX: 0\r\nCenterY: 0\r\n"
                                               "a:10\r\nCenterX: 0\r\nCenterY: 0\r\n"
                                               "b:1\r\nCenterX: 0\r\nCenterY: 0\r\n");
}

// Without a model, each item covers its puppy frame: of the puppy's size, at the puppy's
// place (its anchors), the female's first; of a given size, its top-left on the puppy's.
TEST_F(NewItem, WithoutAModelEachItemCoversItsPuppyFrame)
{
    std::ofstream(m_root + "puppy_f/liste.txt", std::ios::binary) << "a:1\r\nCenterX: 26\r\nCenterY: -3\r\n";
    std::ofstream(m_root + "puppy_m/liste.txt", std::ios::binary) << "b:1\r\nCenterX: -5\r\nCenterY: 9\r\n"
                                                                       "a:2\r\nCenterX: 40\r\nCenterY: 40\r\n";
    writeNewItem(requestFor());
    const AnchorList list = AnchorList::read(m_root + "coat/");
    EXPECT_EQ(list.center("a_1.bmp", Axis::X), 26);
    EXPECT_EQ(list.center("a_1.bmp", Axis::Y), -3);
    EXPECT_EQ(list.center("b_1.bmp", Axis::X), -5); // a male frame only
    EXPECT_EQ(list.center("b_1.bmp", Axis::Y), 9);
    EXPECT_EQ(list.center("a_2.bmp", Axis::X), 0); // the female's, which its list leaves at 0
    EXPECT_EQ(list.center("a_10.bmp", Axis::Y), 0);

    NewItemRequest sized = requestFor("sized/");
    sized.width = 4;
    sized.height = 5;
    writeNewItem(sized);
    const AnchorList small = AnchorList::read(m_root + "sized/");
    EXPECT_EQ(placementLeft(4, small.center("a_1.bmp", Axis::X)), placementLeft(10, 26));
    EXPECT_EQ(placementTop(5, small.center("a_1.bmp", Axis::Y)), placementTop(8, -3));
}

TEST_F(NewItem, TakesAfterTheLikeItemFrameByFrame)
{
    const std::vector<TColor> palette = {clWhite, 0x0000C0, 0x00C000};
    put(Bitmap(5, 6, depth(8, palette)), "model/a_1.bmp");
    put(Bitmap(7, 3, depth(4, {clBlack, clWhite})), "model/b_1.bmp");
    std::ofstream(m_root + "model/liste.txt", std::ios::binary) << "a:1\nCenterX: 3\nCenterY: -2\nb:1\nCenterX:$1A\nCenterY: 7\n";

    NewItemRequest like = requestFor();
    like.likeFolder = m_root + "model/";
    writeNewItem(like);
    const Bitmap a1 = readBmpFile(m_root + "coat/a_1.bmp");
    expectBlank(a1, 5, 6, 8);
    EXPECT_EQ(a1.format().palette, palette);
    expectBlank(readBmpFile(m_root + "coat/b_1.bmp"), 7, 3, 4);
    expectBlank(readBmpFile(m_root + "coat/a_2.bmp"), 10, 8, 24); // the model has no a_2
    const AnchorList list = AnchorList::read(m_root + "coat/");
    EXPECT_EQ(list.center("a_1.bmp", Axis::X), 3);
    EXPECT_EQ(list.center("a_1.bmp", Axis::Y), -2);
    EXPECT_EQ(list.center("b_1.bmp", Axis::X), 26);
    EXPECT_EQ(list.center("a_10.bmp", Axis::Y), 0);

    // Size and format given win over the model's; 8 bits from a model of 4 take the
    // general palette.
    like.folder = m_root + "sized/";
    like.width = 20;
    like.height = 4;
    like.bitsPerPixel = 8;
    writeNewItem(like);
    const Bitmap a2 = readBmpFile(m_root + "sized/a_2.bmp");
    expectBlank(a2, 20, 4, 8);
    EXPECT_EQ(a2.format().palette, defaultPalette());
    EXPECT_EQ(readBmpFile(m_root + "sized/a_1.bmp").format().palette, palette);
    expectBlank(readBmpFile(m_root + "sized/b_1.bmp"), 20, 4, 8);
}

TEST_F(NewItem, NothingThatExistsIsReplacedAndNothingIsWrittenThen)
{
    fs::create_directories(m_root + "coat");
    std::ofstream(m_root + "coat/a_10.bmp") << "artwork";
    try {
        writeNewItem(requestFor());
        FAIL() << "an existing bitmap was replaced";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Cannot create file \"" + m_root + "coat/a_10.bmp\". File exists");
    }
    EXPECT_EQ(text(m_root + "coat/a_10.bmp"), "artwork");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root + "coat"), fs::directory_iterator()), 1);

    // A folder name taken by a file, a model list that the editor refuses, no puppies.
    std::ofstream(m_root + "taken") << "x";
    EXPECT_THROW(writeNewItem(requestFor("taken/")), Failure);
    NewItemRequest like = requestFor("other/");
    like.likeFolder = m_root + "model/";
    fs::create_directories(m_root + "model");
    std::ofstream(m_root + "model/liste.txt") << "a:2\nCenterX: 1 \n";
    EXPECT_THROW(writeNewItem(like), Failure);
    NewItemRequest none = requestFor();
    none.puppiesFolder = m_root + "coat/";
    EXPECT_THROW(writeNewItem(none), Failure);
    EXPECT_FALSE(fs::exists(m_root + "other"));

    // A 0-byte puppy frame has no size to take after, unless one is given.
    std::ofstream(m_root + "puppy_m/c_1.bmp");
    EXPECT_THROW(writeNewItem(requestFor("other/")), Failure);
    NewItemRequest sized = requestFor("other/");
    sized.width = 3;
    sized.height = 3;
    EXPECT_EQ(writeNewItem(sized), 5u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root + "other"), fs::directory_iterator()), 6);
}

TEST_F(NewItem, MissingParentFoldersAreMade)
{
    writeNewItem(requestFor("packs/winter/coat/"));
    EXPECT_TRUE(fs::is_regular_file(m_root + "packs/winter/coat/liste.txt"));
}

// Sides up to 16384 pixels, given or taken after a model frame; beyond, nothing is written.
TEST_F(NewItem, SidesOverTheLimitAreRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        int width;
        int height;
        int modelWidth; // of the model's a_1, when no size is given
        bool written;
    } cases[] = {
        {"given, at the limit", 16384, 1, 0, true},
        {"given, wider", 16385, 1, 0, false},
        {"given, higher", 2, 65535, 0, false},
        {"after the model, wider", 0, 0, 16385, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewItemRequest request = requestFor("coat/");
        request.width = c.width;
        request.height = c.height;
        if (c.modelWidth > 0) {
            put(Bitmap(c.modelWidth, 1, depth(24)), "model/a_1.bmp");
            std::ofstream(m_root + "model/liste.txt");
            request.likeFolder = m_root + "model/";
        }
        if (c.written) {
            EXPECT_EQ(writeNewItem(request), 4u);
            EXPECT_EQ(readBmpFile(m_root + "coat/b_1.bmp").width(), c.width);
        } else {
            try {
                writeNewItem(request);
                ADD_FAILURE() << "written";
            } catch (const Failure& failure) {
                EXPECT_NE(std::string(failure.what()).find("at most 16384 pixels per side"), std::string::npos)
                    << failure.what();
            }
            EXPECT_FALSE(fs::exists(m_root + "coat"));
        }
        fs::remove_all(m_root + "coat");
        fs::remove_all(m_root + "model");
    }
}

// A write that fails after some bitmaps were made (a full disk, a file-size limit), or a
// rename that fails after others: the folder holds nothing new, and a folder made for the
// item is gone again.
TEST_F(NewItem, FailingPartWayLeavesTheFolderAsItWas)
{
    // The model's first frame is small and its second large: the size limit stops the second.
    put(Bitmap(1, 1, depth(24)), "model/a_1.bmp");
    put(Bitmap(100, 100, depth(24)), "model/a_2.bmp");
    std::ofstream(m_root + "model/liste.txt");
    const struct {
        const char* name;
        bool folderExists;
        bool sizeLimit; // else the second rename fails
    } cases[] = {
        {"the second bitmap's write fails, new folder", false, true},
        {"the second bitmap's write fails, folder with a file", true, true},
        {"the second rename fails, new folder", false, false},
        {"the second rename fails, folder with a file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root + "coat");
        if (c.folderExists) {
            fs::create_directories(m_root + "coat");
            std::ofstream(m_root + "coat/notes.txt") << "notes";
        }
        NewItemRequest request = requestFor("coat/");
        request.likeFolder = m_root + "model/";
        std::string failure;
        if (c.sizeLimit) {
            failure = failureUnderFileSizeLimit(2000, [&] { writeNewItem(request); });
            EXPECT_EQ(failure, "Stream write error");
        } else {
            try {
                writeNewItem(request, [](std::size_t index, const std::string&) { return index == 1 ? ENOSPC : 0; });
            } catch (const Failure& error) {
                failure = error.what();
            }
            EXPECT_EQ(failure, "Cannot create file \"" + m_root + "coat/a_2.bmp\". No space left on device");
        }
        if (c.folderExists) {
            std::map<std::string, std::string> entries;
            for (const auto& entry : fs::directory_iterator(m_root + "coat"))
                entries[entry.path().filename().string()] = text(entry.path().string());
            EXPECT_EQ(entries, (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
        } else {
            EXPECT_FALSE(fs::exists(m_root + "coat"));
        }
    }
}

} // namespace
