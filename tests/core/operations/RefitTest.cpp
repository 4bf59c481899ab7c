/*
 * Checks how item anchors are recomputed after the figure beneath them has moved: the old figure
 * lies in `before`, the new one in `root`, and two items carry anchors that fitted the old one.
 * SetUp draws both figures alike, so a test that redraws or re-anchors a frame in `root` makes the
 * whole difference itself. planRefit compares the two folders and returns report lines and planned
 * list bytes, which the tests compare with texts built by the helper that wrote the lists.
 * figureMotion is also tested directly, without items.
 */
#include "core/operations/Refit.h"

#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// A figure of frames a_1..a_4 on both variants: a 16 x 16 bitmap holding an L-shaped
// figure whose place inside the bitmap the test chooses; and two items over it.
class RefitTest : public ::testing::Test, protected SpriteFixture {
protected:
    void SetUp() override
    {
        for (const std::string& folder : {before + "puppy_f/", before + "puppy_m/", hats})
            fs::create_directories(folder);
        for (const char* name : {"a_1", "a_2", "a_3", "a_4"})
            for (Variant variant : {Variant::Female, Variant::Male}) {
                figure(before, variant, name, 4, 4);
                figure(root, variant, name, 4, 4);
            }
        for (const char* name : {"a_1", "a_2", "a_3", "a_4"}) {
            write(solid(3, 3, 0x2050C0), items + name + ".bmp");
            write(solid(2, 2, 0x20C020), hats + name + ".bmp");
        }
        // The two items start from different anchors, one with a negative CenterX, so an expected
        // list can only come from each item's own old values.
        writeText(items + "liste.txt", lines({"a:1", "a:2", "a:3", "a:4"}, 5, 7));
        writeText(hats + "liste.txt", lines({"a:1", "a:2", "a:3", "a:4"}, -3, 20));
    }

    static std::string lines(const std::vector<std::string>& keys, int cx, int cy)
    {
        std::string text;
        // Every key of one call gets the same anchors; a list whose frames differ is made by
        // joining several calls. The CRLF endings matter, since planned lists are compared with
        // this text byte for byte.
        for (const std::string& key : keys)
            text += key + "\r\nCenterX: " + std::to_string(cx) + "\r\nCenterY: " + std::to_string(cy) + "\r\n";
        return text;
    }

    // Writes the frame's bitmap with the figure's top-left at (x, y) in it, and its list entry
    // (anchors 0, 0) when missing. `grown` adds a block to the figure (a change of shape).
    void figure(const std::string& figureFolder, Variant variant, const std::string& name, int x, int y,
                bool grown = false)
    {
        Bitmap bitmap = solid(16, 16, clWhite);
        const TColor ink = variant == Variant::Female ? 0x404080 : 0x408040;
        // The farthest coordinate passed is x + 8 or y + 8, so places up to (8, 8) stay within the
        // 16 pixels.
        bitmap.fillRect(x, y, x + 3, y + 8, ink);
        bitmap.fillRect(x, y + 6, x + 7, y + 8, 0x802020);
        if (grown)
            bitmap.fillRect(x + 4, y, x + 8, y + 4, ink);
        const std::string folder = puppyFolderOf(figureFolder, variant);
        write(bitmap, folder + name + ".bmp");
        // Turns a bitmap name into a list key, "a_2" into "a:2"; this needs exactly one letter
        // before the underscore.
        const std::string key = std::string(name).replace(1, 1, ":");
        // An entry already there keeps its anchors, so drawing a frame again moves only its
        // pixels. The search is for a substring, which is enough while no key begins another, as
        // a:1 would a:10.
        if (readText(folder + "liste.txt").find(key) == std::string::npos)
            addAnchors(folder, key, 0, 0);
    }

    // Without a reference, both variants must have moved alike for the items to follow; with one,
    // that variant alone decides.
    RefitPlan plan(std::optional<Variant> reference = std::nullopt) const
    {
        return planRefit({before, root, {items, hats}, reference});
    }

    // The new bytes of a planned list, or "" when the plan leaves it.
    static std::string plannedList(const RefitPlan& refit, const std::string& folder)
    {
        // A planned file without newBytes also yields "", so tests that expect no change at all
        // look at plan.files itself.
        for (const PlannedFile& file : refit.plan.files)
            if (file.path == folder + "liste.txt")
                return file.newBytes.value_or("");
        return "";
    }

    // Base classes are constructed before members, so the fixture's root is ready when these two
    // are initialised.
    std::string before = root + "before/";
    std::string hats = root + "hut/";
};

} // namespace

TEST_F(RefitTest, MotionOfShiftedPixelsAndOfChangedAnchors)
{
    // The expected motion is the pixels' shift less the anchors' change: dx = (x - 4) - cx, dy =
    // (y - 4) - cy. For {4, 4, -3, 0} that gives dx = 0 - (-3) = 3.
    struct Case {
        int x, y;       // the figure's place in the new bitmap (it was at 4, 4)
        int cx, cy;     // the new list's anchors (they were 0, 0)
        int dx, dy;     // the motion found
    } const cases[] = {
        {6, 3, 0, 0, 2, -1},  // pixels 2 right, 1 up
        {4, 4, -3, 0, 3, 0},  // CenterX lowered by 3: placed 3 right
        {4, 4, 0, 2, 0, -2},  // CenterY raised by 2: placed 2 up
        {0, 8, 0, 0, -4, 4},
        {4, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case rewrites both the bitmap and the list, so nothing carries over from the case
        // before.
        figure(root, Variant::Female, "a_2", c.x, c.y);
        writeText(female + "liste.txt", lines({"a:1"}, 0, 0) + lines({"a:2"}, c.cx, c.cy));
        const FigureMotion motion = figureMotion(before, root, "a_2.bmp", Variant::Female);
        EXPECT_EQ(motion.dx, c.dx) << c.x << "," << c.y << " " << c.cx << "," << c.cy;
        EXPECT_EQ(motion.dy, c.dy) << c.x << "," << c.y << " " << c.cx << "," << c.cy;
        EXPECT_EQ(motion.differing, 0u);
        EXPECT_EQ(motion.kind, c.dx == 0 && c.dy == 0 ? FigureMotion::Kind::Still : FigureMotion::Kind::Moved);
    }
}

TEST_F(RefitTest, EveryItemFollowsTheFramesThatMovedAndNoOtherIsWritten)
{
    for (Variant variant : {Variant::Female, Variant::Male}) {
        figure(root, variant, "a_2", 6, 3); // +2,-1
        figure(root, variant, "a_4", 3, 4); // -1,0
    }
    const RefitPlan refit = plan();
    EXPECT_TRUE(refit.plan.canCommit());
    EXPECT_EQ(refit.figureLines, (std::vector<std::string>{"a_2: +2,-1", "a_4: -1,0"}));
    EXPECT_EQ(refit.itemsMoved, 2u);
    // Counted per item: two items times the two frames a_2 and a_4.
    EXPECT_EQ(refit.framesMoved, 4u);
    // Right lowers CenterX, up raises CenterY.
    EXPECT_EQ(plannedList(refit, items), lines({"a:1"}, 5, 7) + lines({"a:2"}, 3, 8) + lines({"a:3"}, 5, 7)
                                             + lines({"a:4"}, 6, 7));
    EXPECT_EQ(plannedList(refit, hats), lines({"a:1"}, -3, 20) + lines({"a:2"}, -5, 21) + lines({"a:3"}, -3, 20)
                                            + lines({"a:4"}, -2, 20));
}

TEST_F(RefitTest, VariantsThatDisagreeAreLeftAloneUnlessOneIsNamed)
{
    figure(root, Variant::Female, "a_3", 6, 4); // f +2,0
    figure(root, Variant::Male, "a_3", 4, 5);   // m 0,+1
    const RefitPlan alone = plan();
    EXPECT_EQ(alone.figureLines, (std::vector<std::string>{"a_3: left alone: the puppies moved differently (f +2,0, m 0,+1)"}));
    EXPECT_TRUE(alone.plan.files.empty());

    const RefitPlan male = plan(Variant::Male);
    EXPECT_EQ(male.figureLines, (std::vector<std::string>{"a_3: 0,+1"}));
    // The male figure went down by 1, so CenterY drops from 7 to 6, and the female shift of 2
    // leaves no trace in CenterX.
    EXPECT_EQ(plannedList(male, items), lines({"a:1", "a:2"}, 5, 7) + lines({"a:3"}, 5, 6) + lines({"a:4"}, 5, 7));
}

TEST_F(RefitTest, AFigureThatChangedShapeIsReportedAndLeftAlone)
{
    // The added block comes on top of a shift by 1, so no shift alone turns the old figure into
    // the new one.
    for (Variant variant : {Variant::Female, Variant::Male})
        figure(root, variant, "a_1", 5, 4, true);
    const RefitPlan refit = plan();
    ASSERT_EQ(refit.figureLines.size(), 1u);
    // rfind from position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(refit.figureLines[0].rfind("a_1: left alone: the figure changed shape (f, ", 0), 0u) << refit.figureLines[0];
    EXPECT_TRUE(refit.plan.files.empty());
}

TEST_F(RefitTest, TheVariantNamedIsTheReferenceWhateverTheOtherDid)
{
    figure(root, Variant::Female, "a_2", 5, 4);      // f +1,0
    figure(root, Variant::Male, "a_2", 4, 4, true);  // m changed shape in place
    EXPECT_EQ(plan().figureLines.size(), 1u);
    EXPECT_TRUE(plan().plan.files.empty());

    const RefitPlan female = plan(Variant::Female);
    EXPECT_EQ(female.figureLines, (std::vector<std::string>{"a_2: +1,0"}));
    // Moving 1 to the right lowers CenterX of a:2 from 5 to 4; the other frames keep their
    // anchors.
    EXPECT_EQ(plannedList(female, items), lines({"a:1"}, 5, 7) + lines({"a:2"}, 4, 7) + lines({"a:3", "a:4"}, 5, 7));
    ASSERT_EQ(female.items.size(), 2u);
    EXPECT_EQ(female.items[0].folder, items);
    EXPECT_EQ(female.items[0].frames, (std::vector<std::string>{"a_2.bmp +1,0"}));

    // The reference itself changed shape: left alone still.
    const RefitPlan male = plan(Variant::Male);
    ASSERT_EQ(male.figureLines.size(), 1u);
    EXPECT_EQ(male.figureLines[0].rfind("a_2: left alone: the figure changed shape (m, ", 0), 0u) << male.figureLines[0];
    EXPECT_TRUE(male.plan.files.empty());
}
