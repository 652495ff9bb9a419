// The latency of every crossover type, and bands of different latency aligned by the
// latency compensation.
#include <gtest/gtest.h>

#include <cmath>

#include "multiband_rig.h"

namespace {

using mbtest::Rig;

// The latency field is the value expected from GetLatency, in samples. It is the crossover's
// alone, as the rig's default band modules add none.
struct LatencyCase {
  int32_t type;
  int32_t slope;
  double rate;
  int32_t bands;
  int32_t latency;
};

TEST(MultibandLatency, EachTypeReportsItsOwnLatency) {
  // For type 2 the latency is 3072 samples at both 44.1 and 48 kHz and doubles at 96 kHz. For type
  // 1 it depends on the slope, from 0 at slopes 0 and 1 to 12288 at slope 7. The last case has a
  // single band, which reports 0 even with type 2.
  const LatencyCase cases[] = {
      {2, 3, 48000, 3, 3072},  {2, 3, 44100, 3, 3072}, {2, 3, 96000, 3, 6144}, {3, 3, 48000, 4, 3072},
      {1, 2, 48000, 3, 3072},  {1, 4, 48000, 3, 3072}, {1, 5, 48000, 3, 6144}, {1, 6, 48000, 3, 6144},
      {1, 7, 48000, 3, 12288}, {1, 0, 48000, 3, 0},    {1, 1, 48000, 3, 0},    {0, 7, 48000, 6, 0},
      {4, 3, 48000, 3, 0},     {5, 3, 48000, 3, 0},    {6, 3, 48000, 3, 0},    {7, 3, 48000, 3, 0},
      {8, 3, 48000, 3, 2048},  {9, 3, 48000, 3, 2048}, {8, 3, 96000, 3, 4096}, {10, 3, 48000, 3, 0},
      {13, 3, 48000, 3, 0},    {2, 3, 48000, 1, 0},
  };
  for (const LatencyCase& c : cases) {
    Rig rig(c.rate);
    rig.Configure(c.type, c.slope, c.bands);
    EXPECT_EQ(rig.plugin->GetLatency(), c.latency) << c.type << " " << c.slope << " " << c.rate << " " << c.bands;
  }
}

TEST(MultibandLatency, AnalogLPAtTheFirstOrderSlopesIsTheAnalogBank) {
  Rig rig;
  rig.Configure(1, 0, 3);
  EXPECT_EQ(rig.plugin->GetEffectiveCrossoverType(), 0);
  rig.Configure(1, 3, 3);
  EXPECT_EQ(rig.plugin->GetEffectiveCrossoverType(), 1);
  rig.Configure(12, 3, 3);
  EXPECT_EQ(rig.plugin->GetEffectiveCrossoverType(), 10);
}

// The output of an impulse: the index and value of its largest sample and the largest other.
struct Peak {
  // Stays -1 when every sample is zero, so a silent output can't pass for a peak at index 0.
  int32_t at = -1;
  float value = 0;
  float rest = 0;
};

// One pass: {0.25, 1, 0.5} gives at 1, value 1 and rest 0.5. Of two equally large samples the
// first stays the peak and the other goes into rest.
Peak PeakOf(const std::vector<float>& x) {
  Peak p;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::fabs(x[i]) > std::fabs(p.value)) {
      // The old peak must go into rest before it is overwritten, or an early smaller arrival would
      // be lost.
      p.rest = std::max(p.rest, std::fabs(p.value));
      p.value = x[i];
      p.at = static_cast<int32_t>(i);
    } else {
      p.rest = std::max(p.rest, std::fabs(x[i]));
    }
  }
  return p;
}

TEST(MultibandLatencyCompensation, BandsOfDifferentLatencyComeOutAligned) {
  struct Case {
    int32_t type;
    std::vector<int32_t> latencies;
    double tolerance;
  };
  const Case cases[] = {
      {0, {0, 128}, 1e-6},         // complementary first-order pair: exact
      {0, {64, 0, 200}, 1e-6},
      {2, {64, 0, 32}, 5e-5},      // linear phase, on top of its own 3072 samples
  };
  for (const Case& c : cases) {
    const int32_t bands = static_cast<int32_t>(c.latencies.size());
    // There are as many modules as latencies, so each band has its own entry.
    Rig rig(48000, bands, c.latencies, {}, YAudioPluginMB::kSwitchableMaster | YAudioPluginMB::kBandLatencyCompensation);
    rig.Configure(c.type, 0, bands);
    const int32_t latency = rig.plugin->GetLatency();
    int32_t highest = 0;
    for (int32_t l : c.latencies) highest = std::max(highest, l);
    // The slowest band sets the total: {64, 0, 32} on type 2 gives 3072 + 64 = 3136.
    EXPECT_EQ(latency, rig.plugin->GetCrossoverLatency() + highest);
    const auto out = rig.Run(rig.Impulse(16384), rig.Impulse(16384));
    const Peak p = PeakOf(out[0]);
    EXPECT_EQ(p.at, latency) << c.type;
    EXPECT_NEAR(p.value, 1.0f, c.tolerance) << c.type;
    // A band arriving at another time would leave its share of the impulse here.
    EXPECT_LT(p.rest, c.tolerance) << c.type;
  }
}

TEST(MultibandLatencyCompensation, WithoutTheOptionTheBandsStayApart) {
  Rig rig(48000, 2, {0, 128});
  rig.Configure(0, 0, 2);
  const auto out = rig.Run(rig.Impulse(4096), rig.Impulse(4096));
  // Band 0 (low-pass) arrives at once, band 1 (high-pass) 128 samples late.
  EXPECT_GT(std::fabs(out[0][0]), 0.01f);
  EXPECT_GT(std::fabs(out[0][128]), 0.01f);
}

TEST(MultibandLatencyCompensation, TheDryPartOfEachBandIsDelayedLikeItsWetPart) {
  Rig rig(48000, 2, {0, 128}, {}, YAudioPluginMB::kSwitchableMaster | YAudioPluginMB::kBandLatencyCompensation);
  rig.Configure(0, 0, 2);
  // An undelayed dry half would show as 0.5 at sample 0, apart from the wet half at 128.
  mbtest::Set(rig.plugin->DryWet, 0.5);
  const auto out = rig.Run(rig.Impulse(4096), rig.Impulse(4096));
  const Peak p = PeakOf(out[0]);
  EXPECT_EQ(p.at, 128);
  EXPECT_NEAR(p.value, 1.0f, 1e-6);
  EXPECT_LT(p.rest, 1e-6);
}

TEST(MultibandLatencyCompensation, ABypassedBandCountsAsNoLatency) {
  Rig rig(48000, 2, {0, 128}, {}, YAudioPluginMB::kSwitchableMaster | YAudioPluginMB::kBandLatencyCompensation);
  rig.Configure(0, 0, 2);
  // Switched after Configure with no further Setup call here, so the run itself has to drop the
  // 128 samples.
  rig.plugin->BandBypasses[1]->SetOn(true);
  const auto out = rig.Run(rig.Impulse(4096), rig.Impulse(4096));
  const Peak p = PeakOf(out[0]);
  EXPECT_EQ(p.at, 0);
  EXPECT_NEAR(p.value, 1.0f, 1e-6);
  EXPECT_LT(p.rest, 1e-6);
}

TEST(MultibandTails, TheLongestBandAndTheCrossoverMakeTheTail) {
  Rig rig(48000, 3);
  rig.Configure(2, 3, 3);
  rig.plugin->Band(0).tail = 100;
  rig.plugin->Band(1).tail = 300;
  rig.plugin->Band(2).tail = 200;
  EXPECT_EQ(rig.plugin->GetTailLength(), 300 + 2 * 3072);
  // A tail of -1 in one band becomes the whole result, although band 1's 300 is the larger number.
  rig.plugin->Band(2).tail = -1;
  EXPECT_EQ(rig.plugin->GetTailLength(), -1);
  rig.plugin->Band(2).tail = 0;
  // The tails belong to the modules and outlast Configure, so band 1's 300 is still the longest.
  rig.Configure(0, 3, 3);
  EXPECT_EQ(rig.plugin->GetTailLength(), 300 + 4096);
}

// In series the second band gets the first one's delayed output, so 64 + 128 = 192, where parallel
// bands would count only the highest.
TEST(MultibandTails, SerialBandLatenciesAddUp) {
  Rig rig(48000, 2, {64, 128});
  rig.Configure(10, 3, 2);
  EXPECT_EQ(rig.plugin->GetLatency(), 192);
}

}  // namespace
