// Processing through the bands: band gain, panorama, mute, bypass, dry/wet, the master gains
// and the serial chain, and the level and stereo splits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/yrealtime.h"
#include "multiband_rig.h"
#include "noise.h"
#include "realtime_watch.h"

namespace {

using mbtest::Rig;
using mbtest::Set;
using mbtest::TestMB;

constexpr double kSixDb = 6.020599913279624;  // a factor of 2

std::vector<float> Sine(int32_t n, double frequency, double rate = 48000, double amplitude = 0.5) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
  }
  return x;
}

void ExpectScaled(const std::vector<float>& out, const std::vector<float>& in, double factor, const char* what) {
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], factor * in[i], 3e-6) << what << " at " << i;
}

// Two parallel bands whose modules scale by 0.5 and 0.25: each setting shows in the sum.
TEST(MultibandProcessing, BandAndMasterSettingsOfTwoParallelBands) {
  struct Case {
    const char* what;
    std::function<void(TestMB&)> set;
    double factor;
  };
  const Case cases[] = {
      {"unity", [](TestMB&) {}, 0.75},
      {"band gain", [](TestMB& p) { Set(*p.BandGains[0], kSixDb); }, 1.25},
      {"mute", [](TestMB& p) { p.BandMutes[1]->SetOn(true); }, 0.5},
      {"bypass", [](TestMB& p) { p.BandBypasses[1]->SetOn(true); }, 1.5},
      {"bypassed and muted", [](TestMB& p) {
         p.BandBypasses[1]->SetOn(true);
         p.BandMutes[1]->SetOn(true);
       }, 0.5},
      {"dry", [](TestMB& p) { Set(p.DryWet, 0.0); }, 2.0},
      {"half wet", [](TestMB& p) { Set(p.DryWet, 0.5); }, 0.5 * 0.75 + 0.5 * 2.0},
      {"held at dry", [](TestMB& p) { p.DryWet0 = true; }, 2.0},
      {"both holds: wet wins", [](TestMB& p) {
         p.DryWet0 = true;
         p.DryWet100 = true;
       }, 0.75},
      {"input gain", [](TestMB& p) { Set(p.InputGain, kSixDb); }, 1.5},
      {"output gain", [](TestMB& p) { Set(p.OutputGain, -kSixDb); }, 0.375},
  };
  const std::vector<float> x = Sine(2048, 440);
  for (const Case& c : cases) {
    Rig rig(48000, 2, {}, {0.5f, 0.25f});
    rig.Configure(YAudioPluginMB::kParallel, 3, 2);
    c.set(*rig.plugin);
    const auto out = rig.Run(x, x);
    ExpectScaled(out[0], x, c.factor, c.what);
    ExpectScaled(out[1], x, c.factor, c.what);
  }
}

TEST(MultibandProcessing, TempGainIsUndoneAtTheOutput) {
  Rig rig(48000, 2, {}, {0.5f, 0.25f});
  rig.plugin->OptionsA |= YAudioPluginMB::kHasTempGain;
  rig.Configure(YAudioPluginMB::kParallel, 3, 2);
  Set(rig.plugin->TempGain, 6.0);
  const std::vector<float> x = Sine(1024, 440);
  ExpectScaled(rig.Run(x, x)[0], x, 0.75, "temp gain");
}

TEST(MultibandProcessing, BandPanoramaMovesThePairAndKeepsItsSum) {
  Rig rig(48000, 2);
  rig.Configure(YAudioPluginMB::kParallel, 3, 2);
  Set(*rig.plugin->BandPanoramas[0], 0.5);
  const std::vector<float> left(1024, 0.25f), right(1024, 0.0f);
  const auto out = rig.Run(left, right);
  // Band 0: L' = 0.5 L, R' = R + 0.5 L; band 1 unchanged.
  EXPECT_NEAR(out[0][100], 0.25f * 1.5f, 1e-7);
  EXPECT_NEAR(out[1][100], 0.25f * 0.5f, 1e-7);
}

TEST(MultibandProcessing, AWetRampMovesByItsStepOverTheBlock) {
  // One band whose module is silent: the output is the dry part, x (1 - w).
  Rig rig(48000, 1, {}, {0.0f});
  rig.Configure(YAudioPluginMB::kAnalog, 3, 1);
  Set(rig.plugin->DryWet, 0.2);
  rig.plugin->DryWet.SetProcessing(0.8);
  const std::vector<float> x(64, 1.0f);
  const auto out = rig.Run(x, x, 64);
  for (int32_t i = 0; i < 64; ++i) EXPECT_NEAR(out[0][static_cast<size_t>(i)], 1.0 - (0.2 + i * 0.009375), 1e-6) << i;
  // The next block holds the target.
  EXPECT_NEAR(rig.Run(x, x, 64)[0][10], 0.2, 1e-6);
}

TEST(MultibandProcessing, SerialBandsRunOneAfterAnother) {
  struct Case {
    const char* what;
    std::function<void(TestMB&)> set;
    double factor;
  };
  const Case cases[] = {
      {"chain", [](TestMB&) {}, 0.5 * 0.5 * 0.5},
      {"muting does nothing", [](TestMB& p) { p.BandMutes[1]->SetOn(true); }, 0.125},
      {"bypass passes the band on", [](TestMB& p) { p.BandBypasses[1]->SetOn(true); }, 0.25},
      {"input gain once", [](TestMB& p) { Set(p.InputGain, kSixDb); }, 0.25},
      {"band gain of a later band", [](TestMB& p) { Set(*p.BandGains[2], kSixDb); }, 0.25},
  };
  const std::vector<float> x = Sine(1024, 1000);
  for (const Case& c : cases) {
    Rig rig(48000, 3, {}, {0.5f, 0.5f, 0.5f});
    rig.Configure(YAudioPluginMB::kSerial, 3, 3);
    c.set(*rig.plugin);
    ExpectScaled(rig.Run(x, x)[0], x, c.factor, c.what);
  }
}

// Bands whose modules weigh their input 0 and say so hold their filters, and the output
// after they are heard again is that of modules that never say so, bit for bit: each FIR
// type, the weights of the bands going to 0 and back at blocks that end anywhere in the
// filters' hops, for a block, for a hop and for several.
TEST(MultibandProcessing, BandsWeighedZeroGiveTheBitsOfBandsProcessedThroughout) {
  constexpr int32_t kBlock = 300;
  constexpr int32_t kBlocks = 80;
  const std::vector<float> left = testutil::Noise<float>(kBlock * kBlocks, 11);
  const std::vector<float> right = testutil::Noise<float>(kBlock * kBlocks, 12);
  // Band b's factor in a block: 0 in runs of 1, 7 and 16 blocks.
  const auto factor = [](int32_t b, int32_t block) {
    const int32_t period[] = {3, 10, 24, 40};
    const int32_t off[] = {1, 7, 16, 20};
    return block % period[b] < off[b] ? 0.0f : 1.0f;
  };
  for (const int32_t type : {YAudioPluginMB::kLinearPhase, YAudioPluginMB::kHybrid, YAudioPluginMB::kAnalogLP}) {
    Rig held(48000, 4);
    Rig plain(48000, 4);
    for (Rig* rig : {&held, &plain}) rig->Configure(type, 3, 4);
    for (int32_t b = 0; b < 4; ++b) held.plugin->Band(b).saysUnheard = true;
    for (int32_t block = 0; block < kBlocks; ++block) {
      for (int32_t b = 0; b < 4; ++b) held.plugin->Band(b).factor = plain.plugin->Band(b).factor = factor(b, block);
      const auto first = left.begin() + block * kBlock;
      const std::vector<float> l(first, first + kBlock);
      const std::vector<float> r(right.begin() + block * kBlock, right.begin() + (block + 1) * kBlock);
      const auto a = held.Run(l, r, kBlock);
      const auto e = plain.Run(l, r, kBlock);
      for (int32_t k = 0; k < 2; ++k) {
        ASSERT_EQ(std::memcmp(a[k].data(), e[k].data(), kBlock * sizeof(float)), 0)
            << "type " << type << ", block " << block << ", channel " << k;
      }
    }
  }
}

TEST(MultibandProcessing, OneBandRunsItsModuleStraightIntoTheOutputs) {
  Rig rig(48000, 6, {}, {0.5f});
  rig.Configure(YAudioPluginMB::kLinearPhase, 3, 1);
  EXPECT_EQ(rig.plugin->GetLatency(), 0);
  const std::vector<float> x = Sine(1024, 100);
  ExpectScaled(rig.Run(x, x)[0], x, 0.5, "one band");
}

TEST(MultibandProcessing, LevelSplitWeighsEachBandByTheControlLevel) {
  // Split at -20 dB, slope 1 dB/dB, level -10 dB: band 1 at 0 dB, band 0 at -16 dB.
  const double split = (std::pow(10.0, -0.5) + 0.4336766652213271) * 3.0;
  const double levelValue = std::pow(10.0, -0.25);
  const double slope = std::cbrt(0.09);
  for (int32_t band = 0; band < 2; ++band) {
    Rig rig(48000, 2, {}, {band == 0 ? 1.0f : 0.0f, band == 1 ? 1.0f : 0.0f});
    rig.Configure(YAudioPluginMB::kLevel, 3, 2);
    Set(*rig.plugin->SplitParameters[0], split);
    Set(rig.plugin->LevelSlope, slope);
    Set(rig.plugin->LevelValue, levelValue);
    rig.plugin->Setup();
    const std::vector<float> x = Sine(512, 440);
    ExpectScaled(rig.Run(x, x)[0], x, band == 0 ? std::pow(10.0, -16.0 / 20) : 1.0, band == 0 ? "band 0" : "band 1");
  }
}

TEST(MultibandProcessing, StereoSplitsShareThePairByTheSplitPosition) {
  // Position 0.5: panorama gives band 0 two thirds of the left and a third of the right;
  // mid/side gives it mid 1/3 and side 1/6.
  const double split = (0.5 + 0.4336766652213271) * 3.0;
  struct Case {
    int32_t type;
    float left, right;
  };
  const Case cases[] = {{YAudioPluginMB::kPanorama, 2.0f / 3, 1.0f / 3}, {YAudioPluginMB::kMidSide, 0.5f, 1.0f / 6}};
  for (const Case& c : cases) {
    Rig rig(48000, 2, {}, {1.0f, 0.0f});
    rig.Configure(c.type, 3, 2);
    Set(*rig.plugin->SplitParameters[0], split);
    rig.plugin->Setup();
    const std::vector<float> left(256, 1.0f), right(256, c.type == YAudioPluginMB::kPanorama ? 1.0f : 0.0f);
    const auto out = rig.Run(left, right);
    EXPECT_NEAR(out[0][100], c.left, 1e-6) << c.type;
    EXPECT_NEAR(out[1][100], c.right, 1e-6) << c.type;
  }
}

TEST(MultibandProcessing, AnUnsplitChannelKeepsThePhaseOfTheRecombinedBands) {
  Rig rig(48000, 3);
  rig.Configure(YAudioPluginMB::kAnalog, 3, 3);
  const std::vector<float> x = rig.Impulse(4096);
  const auto out = rig.Run(x, x);
  std::vector<float> bypassed = x;
  for (int32_t first = 0; first < 4096; first += 512) rig.plugin->ProcessBypassed(bypassed.data() + first, 512, 1);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(bypassed[i], out[1][i], 1e-6) << i;
}

}  // namespace

namespace {

TEST(MultibandProcessing, EveryTypeAndBandCountRunsAnyBlockSizeWithFiniteOutput) {
  const int32_t sizes[] = {1, 7, 64, 1000, 1500};
  for (int32_t type = 0; type < YAudioPluginMB::kTypeCount; ++type) {
    for (int32_t bands = 1; bands <= 6; ++bands) {
      Rig rig(44100, 6);
      rig.Configure(type, (type + bands) % YAudioPluginMB::kSlopeCount, bands);
      const std::vector<float> x = Sine(3000, 997, 44100, 0.9);
      for (int32_t size : sizes) {
        const auto out = rig.Run(x, x, size);
        for (float v : out[0]) ASSERT_TRUE(std::isfinite(v)) << type << " " << bands << " " << size;
      }
    }
  }
}

TEST(MultibandCrossover, SplitParametersShowTheUnitOfTheirType) {
  struct Case {
    int32_t type;
    std::vector<const char*> anyOf;
  };
  const Case cases[] = {{0, {"Hz"}},  {2, {"Hz"}},       {4, {"dB"}}, {8, {"dB"}},
                        {5, {"right", "left", "center"}}, {6, {"%"}},  {7, {"%"}},
                        {9, {"%"}},   {10, {"%"}},       {12, {"%"}}};
  for (const Case& c : cases) {
    Rig rig;
    rig.Configure(c.type, 3, 3);
    const YString text = rig.plugin->SplitParameters[0]->GetValueText();
    bool found = false;
    for (const char* unit : c.anyOf) found = found || text.Find(YString::ConstructFromAscii(unit)) >= 0;
    EXPECT_TRUE(found) << c.type;
  }
}

TEST(MultibandCrossover, ASplitChangeReachesTheAnalogBankAtTheNextBlock) {
  Rig rig(48000, 2, {}, {1.0f, 0.0f});
  rig.Configure(YAudioPluginMB::kAnalog, 3, 2);
  const std::vector<float> x = Sine(4096, 1000);
  const auto before = rig.Run(x, x);
  // Moving the split from 1000 Hz to 10 kHz through the processing target lets band 0 pass
  // the 1 kHz tone almost whole.
  YCrossoverSplitParameter& split = *rig.plugin->SplitParameters[0];
  split.value.Set(4.0);
  split.SetTargetNormalized(split.value.ToNormalized(4.0));
  EXPECT_TRUE(rig.plugin->IsCrossoverDirty());
  const auto after = rig.Run(x, x);
  float peakBefore = 0, peakAfter = 0;
  for (size_t i = 2048; i < x.size(); ++i) {
    peakBefore = std::max(peakBefore, std::fabs(before[0][i]));
    peakAfter = std::max(peakAfter, std::fabs(after[0][i]));
  }
  EXPECT_NEAR(peakBefore, 0.25f, 0.01f);  // -6 dB at the split
  EXPECT_NEAR(peakAfter, 0.5f, 0.01f);
  EXPECT_FALSE(rig.plugin->IsCrossoverDirty());
}

}  // namespace

namespace {

// A split moved while the block runs is taken up by the block itself for the stereo types:
// the new weights are made in room kept from the set-up, not on the heap.
TEST(MultibandProcessing, AStereoSplitChangeInTheBlockAllocatesNothing) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  for (const int32_t type : {YAudioPluginMB::kPanorama, YAudioPluginMB::kMidSide}) {
    // Only the lowest band sounds, so its share of the signal shows where the split is.
    Rig rig(48000, 3, {}, {1.0f, 0.0f, 0.0f});
    rig.Configure(type, 2, 3);
    std::vector<float> inL(256, 0.5f), inR(256, 0.25f), outL(256), outR(256);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    rig.plugin->ProcessBasicPlugin(in, out, 256);
    const float before = outL[200];
    testutil::RealtimeWatch watch;
    for (const double split : {0.3, 0.7}) {
      Set(*rig.plugin->SplitParameters[0], split);
      rig.plugin->SplitParameters[0]->NotifyChange();
      ASSERT_TRUE(rig.plugin->IsCrossoverDirty()) << type;
      const YAudioThreadScope audio;
      rig.plugin->ProcessBasicPlugin(in, out, 256);
    }
    EXPECT_EQ(watch.Waits() + watch.AllocationCount(), 0) << type << ": " << watch.Describe();
    EXPECT_NE(outL[200], before) << type;
  }
}

}  // namespace
