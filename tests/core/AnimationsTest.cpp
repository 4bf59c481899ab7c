/*
 * Feeds lists of frame file names to the animation code and checks the rows and times that come
 * back. A row is a name's index in the list, and rows belong together when their names share an
 * animation. No clock runs: the caller passes the time in milliseconds.
 */
#include "core/Animations.h"

#include <gtest/gtest.h>

using namespace zarvel::core;

namespace {

TEST(Animations, AFramesAnimationIsItsNameUpToTheLastUnderscore)
{
    // Only the extension and the part from the last underscore go. _1.bmp keeps its whole stem,
    // since nothing stands before its underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"walk_3.bmp", "walk"}, {"walk_10.BMP", "walk"}, {"idle.bmp", "idle"}, {"big_hat_2.bmp", "big_hat"},
        {"_1.bmp", "_1"},       {"walk_3", "walk"},      {"sit_.bmp", "sit"},
    };
    for (const auto& [file, animation] : cases)
        EXPECT_EQ(animationOfFrame(file), animation) << file;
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
    // Each place shows a row of its own animation, moved on by the time divided by the delay. At
    // 400 walk has made 4 steps, 4 mod 3 = 1, so place 0 shows row 2; sit has made 2 and is back
    // at its start.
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

    // Without a callback the delay is 250 ms; single frames have nothing to change to, hence -1.
    const AnimationPlayback still({"idle.bmp", "jump.bmp"}, {});
    EXPECT_EQ(still.nextChangeMs(0), -1);
    EXPECT_EQ(still.shownRows(1000), (Rows{0, 1}));
    EXPECT_EQ(still.delaysText(), "idle 250 ms, jump 250 ms");
}

// Neighbours within the animation, looping: the first frame's previous is the last; never
// more each way than the animation's other frames.
TEST(Animations, NeighbourRowsStayWithinTheAnimationAndLoop)
{
    const std::vector<std::string> names = {"sit_1.bmp", "sit_2.bmp", "walk_1.bmp", "walk_2.bmp", "walk_3.bmp",
                                            "walk_4.bmp", "idle.bmp"};
    NeighbourRows n = neighbourRows(names, 2, 1);
    EXPECT_EQ(n.previous, std::vector<int>{5});
    EXPECT_EQ(n.next, std::vector<int>{3});
    n = neighbourRows(names, 3, 3);
    EXPECT_EQ(n.previous, (std::vector<int>{2, 5, 4}));
    EXPECT_EQ(n.next, (std::vector<int>{4, 5, 2}));
    // sit has one other frame, so asking for 3 gives it once on each side.
    n = neighbourRows(names, 0, 3);
    EXPECT_EQ(n.previous, std::vector<int>{1});
    EXPECT_EQ(n.next, std::vector<int>{1});
    n = neighbourRows(names, 6, 2);
    EXPECT_TRUE(n.previous.empty() && n.next.empty());
}

} // namespace
