/*
 * Checks that resetting a filled transport record gives -1 for tempo and positions, and 4/4 time.
 */
#include "plugin/ytransportinfo.h"

#include <gtest/gtest.h>

TEST(YTransportInfo, ResetMarksEverythingUnknownAndKeepsOtherFlagBits) {
  YTransportInfo info;
  info.tempo = 140;
  info.position = 3;
  info.barStart = 2;
  info.samplePosition = 1000;
  info.timeSigNumerator = 6;
  info.timeSigDenominator = 8;
  info.cycleStart = 1;
  info.cycleEnd = 9;
  info.flags = 0xFF;
  info.Reset();
  EXPECT_EQ(info.tempo, -1);
  EXPECT_EQ(info.position, -1);
  EXPECT_EQ(info.barStart, -1);
  EXPECT_EQ(info.samplePosition, -1);
  EXPECT_EQ(info.timeSigNumerator, 4);
  EXPECT_EQ(info.timeSigDenominator, 4);
  EXPECT_EQ(info.cycleStart, -1);
  EXPECT_EQ(info.cycleEnd, -1);
  // From 0xFF to 0xF8: the three lowest bits are cleared and the upper five survive.
  EXPECT_EQ(info.flags, 0xF8);
}
