#include "core/check/FrameDiff.h"

#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// puppy_f/ and puppy_m/ with frames a_1..a_3, an item kleid/ with the same frames, and a copy
// of the item in before/ that the tests then change.
class FrameDiffTest : public ::testing::Test, protected SpriteFixture {
protected:
    void SetUp() override
    {
        for (const std::string& folder : {female, male}) {
            for (const char* name : {"a_1", "a_2", "a_3"}) {
                write(solid(10, 10, 0x808080), folder + name + ".bmp");
                addAnchors(folder, std::string(name).replace(1, 1, ":"), 0, 0);
            }
        }
        for (const char* name : {"a_1", "a_2", "a_3"}) {
            write(solid(4, 3, 0x2050C0), items + name + ".bmp");
            addAnchors(items, std::string(name).replace(1, 1, ":"), 0, 0);
        }
        fs::copy(items, before, fs::copy_options::recursive);
    }

    std::vector<FrameDifference> diff() const
    {
        return diffItemFolders(before, items, root, Variant::Female, clWhite, 0xFFFFFF);
    }

    std::string before = root + "before/";
};

} // namespace

TEST_F(FrameDiffTest, AnUnchangedItemHasNoDifferences)
{
    EXPECT_TRUE(diff().empty());
}

TEST_F(FrameDiffTest, PaintedPixelsAndMovedAnchorsAreCountedPerFrame)
{
    Bitmap painted = solid(4, 3, 0x2050C0);
    painted.setPixel(1, 1, 0xC02020);
    painted.setPixel(2, 1, 0xC02020);
    write(painted, items + "a_1.bmp");
    // a_3 one pixel to the right: its left column uncovered, a new column covered.
    SpriteFixture::writeText(items + "liste.txt", "a:1\r\nCenterX: 0\r\nCenterY: 0\r\n"
                                                  "a:2\r\nCenterX: 0\r\nCenterY: 0\r\n"
                                                  "a:3\r\nCenterX: -1\r\nCenterY: 0\r\n");
    const std::vector<FrameDifference> found = diff();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "a_1.bmp");
    EXPECT_EQ(found[0].changedPixels, 2u);
    EXPECT_EQ(found[1].name, "a_3.bmp");
    // The column left behind shows the puppy (3 pixels), the new one covers it (3 pixels).
    EXPECT_EQ(found[1].changedPixels, 6u);
    EXPECT_TRUE(found[1].failure.empty());
    std::size_t marked = 0;
    for (bool changed : found[1].changed)
        marked += changed;
    EXPECT_EQ(marked, 6u);
}

TEST_F(FrameDiffTest, FramesAddedOrRemovedAreComparedWithThePuppyAlone)
{
    fs::remove(items + "a_2.bmp");
    write(solid(2, 2, 0x20C020), items + "a_4.bmp");
    SpriteFixture::addAnchors(items, "a:4", 0, 0);
    const std::vector<FrameDifference> found = diff();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "a_2.bmp");
    EXPECT_TRUE(found[0].inBefore);
    EXPECT_FALSE(found[0].inAfter);
    EXPECT_EQ(found[0].changedPixels, 12u);
    // The puppy lacks a_4: the earlier side shows the background, the new one the item,
    // and composing it fails for want of the puppy's anchors.
    EXPECT_EQ(found[1].name, "a_4.bmp");
    EXPECT_FALSE(found[1].inBefore);
    EXPECT_FALSE(found[1].failure.empty());
}
