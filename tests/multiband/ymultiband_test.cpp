/*
 * Checks that NearestPowerOfTwo breaks a tie downwards: 6144 lies 2048 from both 4096 and 8192.
 */
#include <gtest/gtest.h>

#include "multiband/yaudiopluginmb.h"

TEST(MultibandSizes, NearestPowerOfTwoTakesTheSmallerSizeAtATie) {
  EXPECT_EQ(YAudioPluginMB::NearestPowerOfTwo(6144), 4096);
}
