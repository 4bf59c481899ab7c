#include "core/frame/Animations.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zarvel::core;

namespace {

TEST(Animations, AFramesAnimationIsItsNameUpToTheLastUnderscore)
{
    const std::pair<const char*, const char*> cases[] = {
        {"walk_3.bmp", "walk"}, {"walk_10.BMP", "walk"}, {"idle.bmp", "idle"}, {"big_hat_2.bmp", "big_hat"},
        {"_1.bmp", "_1"},       {"walk_3", "walk"},      {"sit_.bmp", "sit"},
    };
    for (const auto& [file, animation] : cases)
        EXPECT_EQ(animationOfFrame(file), animation) << file;
}

// An item's delays are its pack's [delays], else render's default; a pack file that cannot
// be read plays at the default.
TEST(Animations, DelaysComeFromTheItemsPack)
{
    TempFolder dir("zarvel-delays");
    const std::string item = dir.folder() + "coats/red/";
    std::filesystem::create_directories(item);
    EXPECT_EQ(animationDelayMs(item, "walk"), kDefaultAnimationDelayMs);
    std::ofstream(dir.folder() + "zarvel-pack.toml") << "[delays]\nwalk = 100\ndefault = 180\n";
    EXPECT_EQ(animationDelayMs(item, "walk"), 100);
    EXPECT_EQ(animationDelayMs(item, "sit"), 180);
    std::ofstream(dir.folder() + "zarvel-pack.toml") << "[delays\n";
    EXPECT_EQ(animationDelayMs(item, "walk"), kDefaultAnimationDelayMs);
}

// Rows of one animation go together wherever they stand; each animation has its own delay.
TEST(Animations, PlaybackLoopsEachAnimationAtItsOwnDelay)
{
    const std::vector<std::string> names = {"walk_1.bmp", "sit_1.bmp", "walk_2.bmp", "walk_3.bmp", "idle.bmp", "sit_2.bmp"};
    const AnimationPlayback playback(names, [](const std::string& a) { return a == "walk" ? 100 : a == "sit" ? 200 : 250; });
    ASSERT_EQ(playback.animations().size(), 3u);
    EXPECT_EQ(playback.animations()[0].rows, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(playback.delaysText(), "walk 100 ms, sit 200 ms, idle 250 ms");

    using Rows = std::vector<int>;
    const std::pair<std::int64_t, Rows> times[] = {
        {0, {0, 1, 2, 3, 4, 5}},   {99, {0, 1, 2, 3, 4, 5}},  {100, {2, 1, 3, 0, 4, 5}},
        {200, {3, 5, 0, 2, 4, 1}}, {300, {0, 5, 2, 3, 4, 1}}, {400, {2, 1, 3, 0, 4, 5}},
    };
    for (const auto& [t, shown] : times)
        EXPECT_EQ(playback.shownRows(t), shown) << t;
    EXPECT_EQ(playback.nextChangeMs(0), 100);
    EXPECT_EQ(playback.nextChangeMs(100), 200);
    EXPECT_EQ(playback.nextChangeMs(150), 200);
    EXPECT_EQ(playback.nextChangeMs(399), 400);

    const AnimationPlayback still({"idle.bmp", "jump.bmp"}, {});
    EXPECT_EQ(still.nextChangeMs(0), -1);
    EXPECT_EQ(still.shownRows(1000), (Rows{0, 1}));
    EXPECT_EQ(still.delaysText(), "idle 250 ms, jump 250 ms");
}

// Neighbours within the animation, looping: the first frame's previous is the last; each
// other frame once, on its nearer side.
TEST(Animations, NeighbourRowsStayWithinTheAnimationAndLoop)
{
    const std::vector<std::string> names = {"sit_1.bmp", "sit_2.bmp", "walk_1.bmp", "walk_2.bmp", "walk_3.bmp",
                                            "walk_4.bmp", "walk_5.bmp", "walk_6.bmp", "walk_7.bmp", "walk_8.bmp",
                                            "idle.bmp"};
    using Rows = std::vector<int>;
    const struct {
        int row, count;
        Rows previous, next;
    } cases[] = {
        {2, 1, {9}, {3}},              // walk_1: walk_8 before it, walk_2 after
        {2, 3, {9, 8, 7}, {3, 4, 5}},
        {9, 2, {8, 7}, {2, 3}},        // walk_8: walk_1 after it
        {0, 3, {1}, {}},               // a loop of two: the other one is the previous
        {10, 2, {}, {}},               // alone in its animation
    };
    for (const auto& c : cases) {
        const NeighbourRows n = neighbourRows(names, c.row, c.count);
        EXPECT_EQ(n.previous, c.previous) << c.row << " " << c.count;
        EXPECT_EQ(n.next, c.next) << c.row << " " << c.count;
    }
    // Three frames, three each way: one on each side.
    const NeighbourRows three = neighbourRows({"a_1.bmp", "a_2.bmp", "a_3.bmp"}, 1, 3);
    EXPECT_EQ(three.previous, Rows{0});
    EXPECT_EQ(three.next, Rows{2});
}

} // namespace
