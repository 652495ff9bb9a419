// The modulators' display sources and level collectors, and the history copy of the time
// graphs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/analysis/ydisplaysource.h"
#include "dsp/analysis/yhistoryrings.h"

namespace {

// Checks the path from a modulator's display source to the collector that a display reads. A
// source creates its collector, Attach hands it over, and FeedChannels or FeedConstant pass data
// on only while the source is attached and a fitting view is shown. The collectors are then tested
// alone for block ranges, decibel mapping and decay over time. The last test copies ring buffers
// into linear history arrays.
TEST(DisplaySource, FeedsNothingBeforeItIsAttachedAndShown) {
  YDisplaySource source(YDisplaySourceKind::Level);
  source.Create();
  YMultiChannelProcessor* collector = source.GetCollector();
  ASSERT_NE(collector, nullptr);
  collector->Setup(2, 48000);
  const float loud[4] = {1, -1, 1, -1};
  const float* channels[2] = {loud, loud};
  source.SetShown(true, true);
  source.FeedChannels(channels, 4, 2);
  EXPECT_EQ(collector->GetMaximum(), 0.0);
  EXPECT_EQ(source.Attach(), collector);
  source.SetShown(false, false);
  source.FeedChannels(channels, 4, 2);
  EXPECT_EQ(collector->GetMaximum(), 0.0) << "attached but hidden";
  source.SetShown(false, true);
  source.FeedChannels(channels, 4, 2);
  EXPECT_EQ(collector->GetMaximum(), 1.0);
  source.Detach();
  EXPECT_EQ(source.GetCollector(), nullptr);
  delete collector;  // the display's to free once attached
}

TEST(DisplaySource, ConstantFeedGoesInPiecesOf64) {
  YDisplaySource source(YDisplaySourceKind::Value);
  source.Create();
  // The attached collector belongs to the receiver, hence the unique_ptr. It is destroyed before
  // the source, which therefore must not free it as well.
  std::unique_ptr<YMultiChannelProcessor> collector(source.Attach());
  collector->Setup(2, 48000);
  source.SetShown(true, false);
  source.FeedConstant(0, 0.5f, 150);
  // The last piece staged for channel 0 is the remainder of 150 after two pieces of 64.
  EXPECT_EQ(collector->stagingBuffers[0].count, 22);
  EXPECT_EQ(collector->stagingBuffers[0][21], 0.5f);
}

TEST(DisplaySource, RangeSourceFeedsOnlyForItsGraph) {
  YDisplaySource source(YDisplaySourceKind::Range);
  source.Create();
  EXPECT_EQ(source.GetMeterChannels(), 0);
  std::unique_ptr<YMultiChannelProcessor> collector(source.Attach());
  collector->Setup(1, 48000);
  const float block[3] = {-0.2f, 0.5f, 0.1f};
  const float* channels[1] = {block};
  // The first flag alone is not enough for this kind, though it was for the Value source above.
  source.SetShown(true, false);
  source.FeedChannels(channels, 3, 1);
  EXPECT_EQ(collector->GetHeld(), 0.0);
  source.SetShown(false, true);
  source.FeedChannels(channels, 3, 1);
  // The block runs from -0.2 to 0.5, and the larger magnitude of the two ends is held.
  EXPECT_NEAR(collector->GetHeld(), 0.5, 1e-7);
}

TEST(RangeProcessor, LowerAndUpperMagnitudesOfABlock) {
  struct Row {
    float a, b, lower, upper;
  };
  // A block that crosses zero has a lower magnitude of 0. One that lies wholly below zero swaps
  // its ends: -0.7 to -0.1 gives 0.1 and 0.7.
  for (const Row& r : {Row{-0.2f, 0.5f, 0.0f, 0.5f}, Row{-0.7f, -0.1f, 0.1f, 0.7f},
                       Row{0.1f, 0.3f, 0.1f, 0.3f}}) {
    // A new processor for each row, since a held 0.7 would hide the 0.3 of the row after it.
    YRangeProcessor range;
    range.Setup(1, 48000);
    const float block[2] = {r.a, r.b};
    const float* channels[1] = {block};
    range.ProcessBlock(channels, 2, 1);
    EXPECT_NEAR(range.GetLevel(), r.lower, 1e-7);
    EXPECT_NEAR(range.GetHeld(), r.upper, 1e-7);
    // No magnitude can be negative, so -1 marks that there is no level per channel.
    EXPECT_EQ(range.GetChannelLevel(0), -1.0);
  }
}

TEST(LevelProcessor, DecibelMappings) {
  YDecibelLevelProcessor db;
  // 0.1 is -20 dB. The level scale spans 80 dB, 1 - 20 / 80 = 0.75, and the history scale 40 dB, 1
  // - 20 / 40 = 0.5.
  EXPECT_NEAR(db.MapLevel(0.1), 0.75, 1e-12);
  EXPECT_NEAR(db.MapHistoryValue(0.1), 0.5, 1e-12);
  // Zero counts as -400 dB, which keeps the result finite: 1 - 400 / 80 = -4 and 1 - 400 / 40 =
  // -9. Neither mapping clamps at 0.
  EXPECT_NEAR(db.MapLevel(0.0), -4.0, 1e-12);
  EXPECT_NEAR(db.MapHistoryValue(0.0), -9.0, 1e-12);
  YLinearLevelProcessor linear;
  EXPECT_EQ(linear.MapLevel(0.3), 0.3);
}

TEST(LevelProcessor, SilenceAfterAPeakFallsToMinus40dBInAbout092Seconds) {
  YDecibelLevelProcessor db;
  db.Setup(1, 48000);
  db.UpdateChannel(0, 1.0, 240);
  // A fall with a time constant of 0.2 s reaches exp(-0.921 / 0.2) = 0.01 here, which is -40 dB or
  // 0.5 on the level scale.
  const int32_t samples = static_cast<int32_t>(0.921 * 48000);
  for (int32_t done = 0; done < samples; done += 240) db.UpdateChannel(0, 0.0, 240);
  EXPECT_NEAR(db.MapLevel(db.GetChannelLevel(0)), 0.5, 0.01);
  EXPECT_EQ(db.GetChannelHeld(0), 1.0) << "the peak holds for two seconds";
  // Goes on in steps of 5 ms until just past two seconds, where the held peak drops straight to 0
  // instead of decaying.
  for (int32_t done = samples; done < 2 * 48000 + 240; done += 240) db.UpdateChannel(0, 0.0, 240);
  EXPECT_EQ(db.GetChannelHeld(0), 0.0);
}

TEST(HistoryRings, CopiesOldestFirstAndAnEmptyRingAsOneZero) {
  const float ring[5] = {0, 1, 2, 3, 4};
  YFloatRingView view{ring, 5};
  YFloatRingView empty{nullptr, 0};
  YHistoryRings h;
  h.Source = &view;
  // The index names the oldest value, so the copy starts at 2 and wraps after 4.
  h.SourceIndex = 2;
  h.CopyFromRing();
  EXPECT_EQ(std::vector<float>(h.Values.begin(), h.Values.end()), (std::vector<float>{2, 3, 4, 0, 1}));
  h.SecondSource = &empty;
  h.CopyFromRing();
  ASSERT_EQ(h.SecondValues.count, 1);
  EXPECT_EQ(h.SecondValues[0], 0.0f);
  // The index is still 2, outside the empty ring, and must not be used. The five values copied
  // earlier have to shrink to the single zero.
  h.Source = &empty;
  h.CopyFromRing();
  ASSERT_EQ(h.Values.count, 1);
  EXPECT_EQ(h.Values[0], 0.0f);
}

}  // namespace
