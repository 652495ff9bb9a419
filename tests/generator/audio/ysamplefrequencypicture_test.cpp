#include "generator/audio/ysamplefrequencypicture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SampleSpectrogram, ConstructionValues) {
  const YSampleSpectrogram record;
  EXPECT_EQ(record.Vertical, 0);
  EXPECT_EQ(record.FirstFrame, 0);
  EXPECT_EQ(record.LastFrame, kNoLimit);
  EXPECT_EQ(record.LowEdge, 0.0);
  EXPECT_EQ(record.HighEdge, 1.0);
  const uint32_t colors[5] = {0x00000000u, 0xFF143C78u, 0xFFBE6E00u, 0xFFFFBE00u, 0xFFFFFFFFu};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(record.Colors[i], colors[i]) << i;
  // Laid out like a bitmap pixel: blue, green, red, alpha in memory.
  uint8_t bytes[4];
  std::memcpy(bytes, &record.Colors[1], 4);
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[1], 0x3C);
  EXPECT_EQ(bytes[2], 0x14);
  EXPECT_EQ(bytes[3], 0xFF);
  // No tasks and no storage until the first render.
  EXPECT_EQ(record.Tasks.GetCount(), 0);
  EXPECT_EQ(record.Tasks.GetCapacity(), 0);
}
