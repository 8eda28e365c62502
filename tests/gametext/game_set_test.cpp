/*
 * Checks that a set over a fixed range of integers, both ends included, starts empty, gains just
 * the numbers added, and is unchanged by a number outside the range.
 */
#include "gametext/game_set.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(GameSet, MembersAreAddedOnce) {
    GameSet set = CreateGameSet(1, 5);
    EXPECT_EQ(set.size(), 5u);
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(InGameSet(set, n));
    AddToGameSet(set, 3);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(InGameSet(set, n), n == 3) << n;
    EXPECT_EQ(set.cell(3), 255);
    EXPECT_EQ(set.cell(2), 0);
    // A second add must keep 3 a member with its cell still 255; an add that toggled the cell
    // would fail here.
    AddToGameSet(set, 3);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(InGameSet(set, n), n == 3) << n;
    EXPECT_EQ(set.cell(3), 255);
}

TEST(GameSet, RangesOtherThanOneToN) {
    GameSet one = CreateGameSet(1, 1);
    EXPECT_FALSE(InGameSet(one, 1));
    AddToGameSet(one, 1);
    EXPECT_TRUE(InGameSet(one, 1));

    GameSet shifted = CreateGameSet(-2, 2);
    AddToGameSet(shifted, -2);
    AddToGameSet(shifted, 2);
    EXPECT_TRUE(InGameSet(shifted, -2));
    EXPECT_FALSE(InGameSet(shifted, 0));
    EXPECT_TRUE(InGameSet(shifted, 2));

    GameSet full = CreateGameSet(1, 8000);
    // Only odd numbers go in, so an add that also marked a neighbour would show at an even number.
    for (int n = 1; n <= 8000; n += 2) AddToGameSet(full, n);
    for (int n = 1; n <= 8000; ++n) ASSERT_EQ(InGameSet(full, n), n % 2 == 1);
}

TEST(GameSetDeathTest, NumberOutsideTheRange) {
    GameSet set = CreateGameSet(1, 5);
    // A programming error: caught in a debug build; a release build leaves the set alone.
    EXPECT_DEBUG_DEATH(AddToGameSet(set, 6), "outside");
    EXPECT_DEBUG_DEATH(InGameSet(set, 0), "outside");
#ifdef NDEBUG
    // Only without debug checks can these calls run in the test's own process, since otherwise
    // they would end it.
    EXPECT_FALSE(InGameSet(set, 6));
    EXPECT_FALSE(InGameSet(set, 0));
#endif
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(InGameSet(set, n));
}

}  // namespace
}  // namespace korva
