#include "core/editing/RecentColours.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zarvel::core;

// The recent colours: the latest first, each once, sixteen at most.
TEST(RecentColours, LatestFirstEachOnceSixteenAtMost)
{
    RecentColours recent;
    for (TColor c = 1; c <= 20; ++c)
        recent.use(c);
    ASSERT_EQ(recent.colours().size(), 16u);
    EXPECT_EQ(recent.colours().front(), 20u);
    EXPECT_EQ(recent.colours().back(), 5u);
    recent.use(10);
    EXPECT_EQ(recent.colours().front(), 10u);
    EXPECT_EQ(recent.colours().size(), 16u);
    EXPECT_EQ(std::count(recent.colours().begin(), recent.colours().end(), 10u), 1);
    recent.use(0xFF000007); // the same colour, whatever the top byte
    EXPECT_EQ(recent.colours().front(), 7u);
    EXPECT_EQ(recent.colours()[1], 10u);
    EXPECT_EQ(recent.colours().size(), 16u);
}
