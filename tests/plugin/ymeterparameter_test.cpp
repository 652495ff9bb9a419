#include "plugin/ymeterparameter.h"

#include <gtest/gtest.h>

#include <cstdint>

// A meter's first read has no earlier one to measure a period from, at any point of the host's
// clock (the sanitizer build catches an overflow against the "never read" mark).
TEST(YMeterParameter, TheFirstReadIsMeasuredAtAnyClock) {
  for (int64_t clock : {int64_t{0}, int64_t{1}, int64_t{1} << 40}) {
    YMeterParameter meter;
    meter.NoteRead();
    EXPECT_TRUE(meter.BeginMeasure(clock)) << clock;
    // With no period yet, the meter rests after the shortest idle time.
    EXPECT_TRUE(meter.BeginMeasure(clock - 1 + YMeterParameter::kIdleSamples)) << clock;
  }
}

// Two reads a period apart keep the meter measured for twice that period after the second.
TEST(YMeterParameter, TwoReadsKeepItMeasuredForTwiceTheirPeriod) {
  const int64_t period = 3 * YMeterParameter::kIdleSamples;
  YMeterParameter meter;
  meter.NoteRead();
  ASSERT_TRUE(meter.BeginMeasure(1000));
  meter.NoteRead();
  ASSERT_TRUE(meter.BeginMeasure(1000 + period));
  EXPECT_TRUE(meter.BeginMeasure(1000 + 3 * period));
  EXPECT_FALSE(meter.BeginMeasure(1000 + 3 * period + 1));
  EXPECT_TRUE(meter.IsResting());
}
