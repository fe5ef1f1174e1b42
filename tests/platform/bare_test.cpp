#include <gtest/gtest.h>

#include "platform/system.h"

// This program embeds nothing: the search must come back empty rather than fail to link.
TEST(FindResource, FindsNothingInAProgramWithoutResources) {
  EXPECT_TRUE(FindResource("RCDATA", "LEVEL101").empty());
  EXPECT_TRUE(FindResource("WAV", "SHOT").empty());
}
