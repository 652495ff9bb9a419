// The band-pass module: its cascades against scipy's Butterworth designs at several rates,
// the limit below Nyquist, the switches and the mix, gliding cut-offs and stored settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "module_rig.h"
#include "modules/ybandpass.h"
#include "reference_script.h"

using moduletest::ModuleRig;
using moduletest::SetValue;

namespace {

struct BandPassRig : ModuleRig {
  explicit BandPassRig(double rate = 48000, int32_t channels = 2) : ModuleRig("Band-pass", rate, channels) {}
  YBandPass& B() { return As<YBandPass>(); }
  void Filter(bool high, int32_t slope, double hertz) {
    YBandPass& b = B();
    (high ? b.HighPassEnable : b.LowPassEnable).SetOn(true);
    (high ? b.HighPassSlope : b.LowPassSlope).value.SetStep(slope);
    YLogFrequencyValueParameter& f = high ? b.HighPassFrequency : b.LowPassFrequency;
    SetValue(f, std::log10(hertz));
    f.SnapToTarget();
    b.UpdateParameters();
  }
  // The response of channel 0 to a unit impulse, in blocks of 512.
  std::vector<float> Impulse(int32_t length) {
    std::vector<float> h;
    for (int32_t done = 0; done < length; done += 512) {
      Buses in(1, 512), out(1, 512);
      if (done == 0) in[0][0] = in[1][0] = 1.0f;
      Process(in.Get(), out.Get(), 512);
      h.insert(h.end(), out[0].begin(), out[0].end());
    }
    return h;
  }
};

}  // namespace

TEST(YBandPass, CascadesMatchButterworthBelowNyquist) {
  struct Case {
    double rate;
    bool high;
    int32_t slope;
    double hertz;
    int32_t order;
    double used;  // the cut-off the design must use
  } cases[] = {{48000, true, 2, 1000, 2, 1000},        {48000, false, 5, 5000, 8, 5000},
               {48000, true, 11, 200, 20, 200},        {44100, false, 3, 440, 4, 440},
               {32000, false, 3, 20000, 4, 15968},     {8000, false, 4, 20000, 6, 3992},
               {192000, true, 7, 300, 12, 300},         {192000, false, 9, 20000, 16, 20000}};
  std::vector<std::vector<float>> responses;
  std::string specs;
  for (const Case& c : cases) {
    BandPassRig rig(c.rate);
    rig.Filter(c.high, c.slope, c.hertz);
    EXPECT_NEAR((c.high ? rig.B().highPass : rig.B().lowPass).sections[0].frequency, c.used, 1e-6 * c.used);
    responses.push_back(rig.Impulse(c.rate >= 96000 ? 32768 : 16384));
    if (!specs.empty()) specs += ";";
    specs += std::to_string(c.order) + (c.high ? " high " : " low ") + testutil::Number(c.used) + " " +
             testutil::Number(c.rate);
  }
  const auto r = testutil::RunReferenceOnArrays<float>("butterworth_response.py", responses, {specs});
  ASSERT_EQ(r.size(), 2 * responses.size());
  for (size_t i = 0; i < responses.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_LT(r[2 * i], 0.01) << c.rate << " " << c.high << " " << c.slope << " " << c.hertz;
    EXPECT_NEAR(r[2 * i + 1], -3.0103, 0.01) << c.rate << " " << c.slope << " " << c.hertz;
  }
}

TEST(YBandPass, SectionQValuesOfTheSlopes) {
  BandPassRig rig;
  rig.Filter(true, 11, 1000);
  const YBandPass::Cascade& hp = rig.B().highPass;
  ASSERT_EQ(hp.stageCount, 10);
  const double row[10] = {6.372747, 2.141829, 1.306563, 0.956940, 0.769885,
                          0.657543, 0.586414, 0.541196, 0.514208, 0.501546};
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(hp.sections[k].q, row[k], 1e-6) << k;
  rig.Filter(true, 5, 1000);
  SetValue(rig.B().HighPassQ, 2);
  rig.B().UpdateParameters();
  EXPECT_EQ(rig.B().highPass.stageCount, 4);
  EXPECT_NEAR(rig.B().highPass.sections[0].q, 2 * std::sqrt(2.0) * 2.562915, 1e-5);
  EXPECT_NEAR(rig.B().highPass.sections[1].q, 0.899976, 1e-6);
  EXPECT_EQ(rig.B().HighPassSlope.value.GetItemText(11), YString("HP 120"));
  EXPECT_EQ(rig.B().LowPassSlope.value.GetItemText(1), YString("LP 6"));
  EXPECT_NEAR(rig.B().HighPassQ.value.ToNormalized(YBandPass::kDefaultQ), 0.2847, 5e-5);
}

TEST(YBandPass, SwitchesGainAndMix) {
  const int32_t n = 64;
  struct Case {
    bool on;
    int32_t slope;
    double mix;
    double gainDb;
    double expected;  // the output of a constant input of 1 after settling, per unit
  } cases[] = {
      {false, 2, 0.0, 6, std::pow(10.0, 0.3)},  // both off: gain only, the mix does nothing
      {true, 0, 1.0, 6, std::pow(10.0, 0.3)},   // on with slope Off: passes, gain applies
      {true, 0, 0.5, 6, 0.5 * std::pow(10.0, 0.3) + 0.5},
      {true, 2, 0.0, 6, 1.0},                   // fully dry: the input, without gain
  };
  for (const Case& c : cases) {
    BandPassRig rig;
    rig.B().LowPassEnable.SetOn(c.on);
    rig.B().LowPassSlope.value.SetStep(c.slope);
    SetValue(rig.B().DryWet, c.mix);
    SetValue(rig.B().Gain, c.gainDb);
    rig.B().UpdateParameters();
    ModuleRig::Buses in(1, n), out(1, n);
    for (int k = 0; k < 3; ++k) {
      std::fill(in[0].begin(), in[0].end(), 1.0f);
      std::fill(in[1].begin(), in[1].end(), 1.0f);
      rig.Process(in.Get(), out.Get(), n);
    }
    EXPECT_NEAR(out[0][n - 1], c.expected, 1e-5) << c.on << " " << c.slope << " " << c.mix;
  }
}

TEST(YBandPass, AFrequencyChangeGlidesWithinTheBlockAndKeepsTheLimit) {
  const double rate = 32000;
  const int32_t n = 3200;
  BandPassRig rig(rate, 1);
  rig.Filter(false, 3, 20000);
  EXPECT_NEAR(rig.B().lowPass.sections[0].frequency, 15968, 1e-6);
  ModuleRig::Buses in(1, n), out(1, n);
  for (int32_t i = 0; i < n; ++i) in[0][i] = static_cast<float>(std::sin(2 * M_PI * 4000 * i / rate));
  rig.Process(in.Get(), out.Get(), n);
  SetValue(rig.B().LowPassFrequency, std::log10(200));
  rig.Process(in.Get(), out.Get(), n);
  // The cut-off moved from 15968 Hz to 200 Hz on a logarithmic scale across the block: the
  // last designed section is at 200 Hz, the 4 kHz tone passes at the start and is gone at
  // the end.
  EXPECT_NEAR(rig.B().lowPass.sections[0].frequency, 200, 0.5);
  float early = 0, late = 0;
  for (int32_t i = 0; i < 200; ++i) early = std::max(early, std::fabs(out[0][i]));
  for (int32_t i = n - 200; i < n; ++i) late = std::max(late, std::fabs(out[0][i]));
  EXPECT_GT(early, 0.9f);
  EXPECT_LT(late, 0.01f);
  // Halfway the cut-off is the geometric mean, 1787 Hz, where a fourth-order Butterworth
  // holds 4 kHz 28 dB down; the filter's lag keeps the measured level a little above that.
  float middle = 0;
  for (int32_t i = n / 2 - 40; i < n / 2 + 40; ++i) middle = std::max(middle, std::fabs(out[0][i]));
  EXPECT_GT(20 * std::log10(middle), -32.0);
  EXPECT_LT(20 * std::log10(middle), -18.0);
}

TEST(YBandPass, InPlaceEqualsOutOfPlaceAndChannelsAreIndependent) {
  const int32_t n = 256;
  BandPassRig a, b;
  for (BandPassRig* rig : {&a, &b}) {
    rig->Filter(true, 4, 300);
    rig->Filter(false, 6, 3000);
    SetValue(rig->B().DryWet, 0.4);
  }
  ModuleRig::Buses in(1, n), out(1, n);
  for (int32_t i = 0; i < n; ++i) {
    in[0][i] = std::sin(0.05f * i);
    in[1][i] = i == 3 ? 1.0f : 0.0f;
  }
  ModuleRig::Buses shared = in;
  a.Process(in.Get(), out.Get(), n);
  b.Process(shared.Get(), shared.Get(), n);
  EXPECT_EQ(shared[0], out[0]);
  EXPECT_EQ(shared[1], out[1]);
  // The right channel's impulse does not reach the left.
  BandPassRig c;
  c.Filter(true, 4, 300);
  c.Filter(false, 6, 3000);
  SetValue(c.B().DryWet, 0.4);
  ModuleRig::Buses left(1, n), leftOut(1, n);
  left[0] = in[0];
  c.Process(left.Get(), leftOut.Get(), n);
  EXPECT_EQ(leftOut[0], out[0]);
}

// A stereo pair's steady cascades (their sections side by side) give each channel the bits a
// module of that one channel gives it, for every number of sections a slope takes (one to ten)
// and over blocks of every length: one filter or both (run in place), and the two channels
// reading one buffer.
TEST(YBandPass, EachChannelOfAPairHasTheBitsOfItsOwnModule) {
  const int32_t blocks[] = {1, 7, 256, 300, 64, 3};
  for (const int32_t slope : {2, 3, 4, 5, 7, 9, 11}) {
    for (const bool both : {false, true}) {
      for (const bool sharedInput : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "slope " << slope << (both ? ", both filters" : "")
                                          << (sharedInput ? ", one input buffer" : ""));
        BandPassRig pair;
        BandPassRig alone[2] = {BandPassRig(48000, 1), BandPassRig(48000, 1)};
        for (BandPassRig* rig : {&pair, &alone[0], &alone[1]}) {
          rig->Filter(false, slope, 2500);
          if (both) rig->Filter(true, slope, 150);
        }
        int32_t at = 0;
        for (const int32_t n : blocks) {
          ModuleRig::Buses in(1, n), out(1, n);
          for (int32_t i = 0; i < n; ++i, ++at) {
            in[0][i] = 0.8f * std::sin(0.031f * at) + (at % 97 == 0 ? 0.5f : 0.0f);
            in[1][i] = sharedInput ? in[0][i] : 0.3f * std::sin(0.47f * at + 1.0f);
          }
          std::vector<float> expected[2];
          for (int32_t c = 0; c < 2; ++c) {
            ModuleRig::Buses one(1, n), oneOut(1, n);
            one[0] = in[c];
            alone[c].Process(one.Get(), oneOut.Get(), n);
            expected[c] = oneOut[0];
          }
          float** inputs = in.Get();
          // Both channels read the one buffer (which the module's outputs do not share), or
          // with both filters on the pair runs in place.
          if (sharedInput) inputs[1] = inputs[0];
          const bool inPlace = both && !sharedInput;
          pair.Process(inputs, inPlace ? inputs : out.Get(), n);
          for (int32_t c = 0; c < 2; ++c) {
            const std::vector<float>& got = inPlace ? in[c] : out[c];
            ASSERT_EQ(got.size(), expected[c].size());
            for (int32_t i = 0; i < n; ++i) {
              ASSERT_EQ(std::memcmp(&got[i], &expected[c][i], sizeof(float)), 0) << "channel " << c << " block " << n
                                                                                   << " sample " << i;
            }
          }
        }
      }
    }
  }
}

TEST(YBandPass, StoresItsParametersUnderTheirKeys) {
  BandPassRig a, b;
  a.Filter(true, 7, 120);
  SetValue(a.B().LowPassQ, 3);
  SetValue(a.B().DryWet, 0.25);
  moduletest::StoreRoundTrip(*a.plugin, *b.plugin);
  EXPECT_TRUE(b.B().HighPassEnable.IsOn());
  EXPECT_EQ(b.B().HighPassSlope.value.Get(), 7);
  EXPECT_NEAR(b.B().HighPassFrequency.value.Get(), std::log10(120), 1e-12);
  EXPECT_NEAR(b.B().LowPassQ.value.Get(), 3, 1e-12);
  EXPECT_NEAR(b.B().DryWet.value.Get(), 0.25, 1e-12);
  const char* keys[] = {"depth", "gain", "HPEnable", "HPF", "HPQ", "HPSlope", "LPEnable", "LPF", "LPQ", "LPSlope"};
  ASSERT_EQ(a.B().ownParameters.count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(YString(a.B().ownParameters[i]->shortName) == YString::ConstructFromAscii(keys[i])) << keys[i];
  }
}

TEST(YBandPass, AChangeInAShortBlockLeavesTheCutOffAtItsTarget) {
  // The glide ends one step short of the target in its last sample; the blocks after it
  // filter at the target itself, however short the block of the change was.
  for (int32_t n : {1, 7, 512}) {
    BandPassRig rig(48000, 1);
    rig.Filter(false, 4, 20000);
    ModuleRig::Buses in(1, n), out(1, n);
    rig.Process(in.Get(), out.Get(), n);
    SetValue(rig.B().LowPassFrequency, std::log10(632.0));
    rig.Process(in.Get(), out.Get(), n);
    for (int32_t k = 0; k < rig.B().lowPass.stageCount; ++k) {
      EXPECT_NEAR(rig.B().lowPass.sections[k].frequency, 632.0, 1e-6) << "blocks of " << n;
    }
  }
}
