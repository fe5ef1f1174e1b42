/*
 * Pins the generator to exact values after a known seed, then bounds many draws.
 */
#include <gtest/gtest.h>

#include "core/random.h"

TEST(Random, FollowsTheClassicSequenceFromSeedOne) {
  // The first values of the classic 214013 / 2531011 generator seeded with 1.
  SeedRandom(1);
  // First value: 1 * 214013 + 2531011 = 2745024, whose bits 16 to 30 give 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(Random15(), value);
}

TEST(Random, StaysWithinFifteenBitsAndRangeMapsEnds) {
  SeedRandom(12345);
  for (int i = 0; i < 100000; ++i) {
    int v = Random15();
    // ASSERT ends the test at the first bad draw, not after thousands of failures.
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  for (int i = 0; i < 1000; ++i) {
    float v = r(-2.0f, 3.0f);
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 3.0f);
  }
}
