/*
 * Runs the last steps of a plug-in's audio path on short blocks and compares the samples with
 * formulas worked out in the tests. The limiter is held to a sample-by-sample rule across several
 * block sizes, and the difference audition and the ceiling clip are checked by exact values. The
 * gain, pan, width and mix operations go through a table of cases, each run once with constant
 * parameters and once with per-sample ones, so that both paths are checked against the formula and
 * against each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/yparametermodulation.h"
#include "reference_script.h"
#include "test_host.h"
#include "audio_plugin_probe.h"

namespace {

constexpr int32_t kN = 48;

// A modulation that moves nothing but asks for per-sample values, so the per-sample path
// runs on the same values as the constant one.
struct PerSampleModulation : YParameterModulation {
  void Store(YArchive&) override {}
  bool IsConstantForBlock() const override { return false; }
};

template <class P>
void Prepare(P& parameter, double lo, double hi, double v, bool perSample) {
  parameter.value.min = lo;
  parameter.value.max = hi;
  parameter.value.Set(v);
  // previous and the processing value are both set to v, so there is no ramp. With a previous
  // value that differed, the constant path would glide over the block and miss the fixed formulas.
  parameter.previous = v;
  parameter.SetProcessing(v);
  if (perSample) parameter.SetModulation(std::make_unique<PerSampleModulation>());
}

struct Stereo : testhost::StereoBlock {
  // The outputs start at 0.25 and -0.125 instead of 0. These numbers turn up in the expected
  // formulas wherever an operation adds to the output or mixes with it, and are missing where it
  // overwrites.
  Stereo() : StereoBlock(kN, 0, 0, 0.25f, -0.125f) {
    for (int32_t i = 0; i < kN; ++i) {
      l[i] = 0.9f * std::sin(0.21f * i);
      r[i] = 0.7f * std::cos(0.13f * i) - 0.2f;
    }
  }
};

// Largest difference of two outputs relative to the larger magnitude.
double MaxRelativeDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // The scale never falls below 1, so samples under full scale are compared by absolute
    // difference and tiny ones do not inflate the result.
    const double scale = std::fmax(1.0, std::fmax(std::fabs(a[i]), std::fabs(b[i])));
    worst = std::fmax(worst, std::fabs(static_cast<double>(a[i]) - b[i]) / scale);
  }
  return worst;
}

}  // namespace

TEST(OutputStage, LimiterHoldsASampleOfTwoAtTheCeilingAndRecoversIn10Ms) {
  testhost::GainPlugin plugin;
  plugin.SampleRate = 48000;
  plugin.Limiter = true;
  // The sample rate and the Limiter switch are set before the setup, which then has one limiter
  // channel for each of the two outputs.
  YAudioPluginProbe::SetupLimiter(plugin);
  ASSERT_EQ(plugin.LimiterChannels.GetCount(), 2);
  std::vector<float> left(1000, 0.5f), right(1000, 0.1f);
  left[0] = 2.0f;
  right[0] = -2.0f;
  float* out[2] = {left.data(), right.data()};
  YAudioPluginProbe::ProcessOutputStageOutput(plugin, out, 1000);
  ASSERT_TRUE(right[999] == 0.1f);
  // The loud sample raises the gain to its own level of 2 at once, so the output is 2 * 0.99426 /
  // 2, the ceiling itself. The right channel shows that the sign survives.
  EXPECT_EQ(left[0], static_cast<float>(0.9942600727081299));
  EXPECT_EQ(right[0], -static_cast<float>(0.9942600727081299));
  // The gain falls back as 0.5 + 1.5 r^k with r = exp(-100 / 48000); from the first k with
  // that below the ceiling the samples pass unchanged.
  const std::string text = testutil::RunReference("limiter_release.py", {"0.9942600727081299"});
  // Solving 0.5 + 1.5 r^k < 0.99426 gives r^k < 0.3295, so k is about 533. One sample earlier the
  // limiter still turns the 0.5 down; from k on it comes through exactly.
  const int32_t k = std::stoi(text);
  ASSERT_LT(k, 1000);
  // About 10 ms at 48 kHz.
  EXPECT_GT(k, 480);
  EXPECT_LT(k, 560);
  EXPECT_LT(left[k - 1], 0.5f);
  EXPECT_EQ(left[k], 0.5f);
  // One release step after the peak: the tracked level has fallen from 2 towards 0.1 only as far
  // as about 1.996, so the quiet sample comes out near 0.0498. 0.1f is used because the level is
  // taken from the float sample.
  const double held = 0.1f + (2.0 - 0.1f) * std::exp(-100.0 / 48000);
  EXPECT_EQ(right[1], static_cast<float>(0.1f * 0.9942600727081299 / held));
}

// The limiter's rule taken a sample at a time (instantaneous attack, release r towards the
// level), which the output stage must give to the bit however it reaches the samples: levels
// that stay below the ceiling, ones at and next to it, bursts that hold the gain up across a
// block's end, and a NaN, after which the gain is NaN and limits nothing.
TEST(OutputStage, LimiterGivesEverySampleOfItsStepByStepRule) {
  constexpr double kCeiling = 0.9942600727081299;
  const float at = static_cast<float>(kCeiling);
  const float below = std::nextafter(at, 0.0f);
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::function<float(int32_t)> sample;
  };
  const std::vector<Case> cases = {
      {"quiet", [](int32_t i) { return 0.9f * std::sin(0.05f * i); }},
      {"just below", [=](int32_t i) { return i % 2 == 0 ? below : -below; }},
      {"at the ceiling now and then", [=](int32_t i) { return i % 97 == 5 ? -at : 0.3f; }},
      {"bursts", [](int32_t i) { return (i / 150) % 3 == 1 ? 1.7f * std::sin(0.3f * i) : 0.98f * std::cos(0.2f * i); }},
      {"one loud sample before each block end", [](int32_t i) { return i % 64 == 63 ? 1.2f : 0.99f; }},
      {"NaN", [=](int32_t i) { return i == 300 ? nan : (i % 50 == 0 ? 1.5f : 0.5f); }},
  };
  constexpr int32_t kLength = 900;
  for (const Case& c : cases) {
    // 900 is not a multiple of 37, 64 or 256, so these runs end in a shorter block, which the min
    // below allows for. The gain has to carry over from call to call, or the results would depend
    // on the block size.
    for (const int32_t block : {1, 37, 64, 256}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      testhost::GainPlugin plugin;
      plugin.SampleRate = 48000;
      plugin.Limiter = true;
      YAudioPluginProbe::SetupLimiter(plugin);
      std::vector<float> left(kLength), right(kLength);
      for (int32_t i = 0; i < kLength; ++i) {
        left[i] = c.sample(i);
        // The right channel is the left one reversed in time, negated and halved, so the two need
        // different gains at the same moment. A gain shared between the channels would fail here.
        right[i] = -0.5f * c.sample(kLength - 1 - i);
      }
      // Copied before the processing, which overwrites left and right in place.
      std::vector<float> wantLeft = left, wantRight = right;
      const double release = std::exp(-100.0 / 48000);
      for (std::vector<float>* want : {&wantLeft, &wantRight}) {
        double gain = 0;
        for (float& v : *want) {
          const double x = v;
          const double level = std::sqrt(x * x);
          // A level above the gain is taken over at once; otherwise the gain closes part of the
          // distance to the level. Once a NaN gets in, the comparison is false and the sum stays
          // NaN for all later samples, and the test against the ceiling is then false too, so they
          // pass unchanged.
          gain = level > gain ? level : level + (gain - level) * release;
          if (gain >= kCeiling) v = static_cast<float>(x * kCeiling / gain);
        }
      }
      for (int32_t start = 0; start < kLength; start += block) {
        float* out[2] = {left.data() + start, right.data() + start};
        YAudioPluginProbe::ProcessOutputStageOutput(plugin, out, std::min(block, kLength - start));
      }
      // NaN is unequal to itself, so two NaN samples need their own test to count as the same.
      auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
      for (int32_t i = 0; i < kLength; ++i) {
        ASSERT_TRUE(same(left[i], wantLeft[i])) << i << ": " << left[i] << " against " << wantLeft[i];
        ASSERT_TRUE(same(right[i], wantRight[i])) << i << ": " << right[i] << " against " << wantRight[i];
      }
    }
  }
}

TEST(OutputStage, AuditionDifferenceOfANoOpIsSilenceAlsoWithLatency) {
  for (const int32_t latency : {0, 7}) {
    SCOPED_TRACE(latency);
    testhost::GainPlugin plugin;
    plugin.AuditionDifference = true;
    Stereo s;
    std::vector<float> outL = s.l, outR = s.r;
    if (latency > 0) {
      // The processing is a pure delay; the dry lines match it.
      YDelayBuffer procL, procR;
      // The wet signal is delayed by 7 samples and each dry line by the same 7. If the two delays
      // differed, the subtraction would compare different moments and leave a residue.
      procL.SetDelay(latency);
      procR.SetDelay(latency);
      procL.ProcessInPlace(outL.data(), kN);
      procR.ProcessInPlace(outR.data(), kN);
      for (int32_t k = 0; k < 2; ++k) {
        auto* line = new YDelayBuffer();
        line->SetDelay(latency);
        plugin.AuditionDelayLines.Add(line);
      }
    }
    float* out[2] = {outL.data(), outR.data()};
    YAudioPluginProbe::ApplyAuditionDifference(plugin, s.Inputs(), out, kN);
    for (int32_t i = 0; i < kN; ++i) {
      // Exact zero is expected, not a small number: both sides carry the same float, and x - x is
      // 0.
      EXPECT_EQ(outL[i], 0.0f) << i;
      EXPECT_EQ(outR[i], 0.0f) << i;
    }
  }
}

TEST(OutputStage, CeilingClipsOnlyAnOversampledOutput) {
  testhost::GainPlugin plugin;
  plugin.RuntimeFlags |= YAudioPlugin::kClipAtCeiling;
  plugin.OutputCeiling = 0.5;
  std::vector<float> x = {0.9f, -0.9f, 0.2f};
  float* out[2] = {x.data(), x.data()};
  plugin.ProcessChannelCount = 1;
  YAudioPluginProbe::ApplyOutputCeiling(plugin, out, 3);
  // Above the ceiling of 0.5, yet unchanged: the flag and the ceiling are not enough until the
  // oversampling factor is raised.
  EXPECT_EQ(x[0], 0.9f);
  plugin.OversamplingFactor = 2;
  YAudioPluginProbe::ApplyOutputCeiling(plugin, out, 3);
  EXPECT_EQ(x, (std::vector<float>{0.5f, -0.5f, 0.2f}));
  // The cast is needed because ~ works on an int, while RuntimeFlags is a narrower type. With the
  // flag cleared, the getter reports -1 in place of the 0.5 still stored.
  plugin.RuntimeFlags &= static_cast<uint8_t>(~YAudioPlugin::kClipAtCeiling);
  EXPECT_EQ(plugin.GetOutputCeiling(), -1.0);
}

// Each module operation against its formula, on the constant path and on the per-sample path
// with the same values.
struct ModuleCase {
  const char* name;
  // Sets up the parameters and calls the operation. perSample goes to Prepare, which then attaches
  // the modulation that selects the other path.
  std::function<void(testhost::GainPlugin&, Stereo&, bool perSample)> run;
  // Gets the dry input samples; the starting output values are written into the formulas as
  // constants.
  std::function<float(float l, float r)> left;
  std::function<float(float l, float r)> right;
};

TEST(OutputStage, ModuleOperationsMatchTheirFormulasOnBothPaths) {
  const double sixDb = std::exp(6 * 0.11512925464970228);
  const double mono = std::exp(2.3 * 0.11512925464970228);
  const double law0 = std::exp(-6 * 0.11512925464970228);
  const std::vector<ModuleCase> cases = {
      {"gain 0 dB copies",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YDecibelParameter g;
         Prepare(g, -60, 24, 0, ps);
         p.ApplyOutputGainAndMix(&g, nullptr, s.Inputs(), s.Outputs(), kN, 1.0f, 2);
       },
       [](float l, float) { return l; }, [](float, float r) { return r; }},
      {"gain +6 dB with factor 0.5",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YDecibelParameter g;
         Prepare(g, -60, 24, 6, ps);
         p.ApplyOutputGainAndMix(&g, nullptr, s.Inputs(), s.Outputs(), kN, 0.5f, 2);
       },
       [=](float l, float) { return static_cast<float>(l * sixDb * 0.5); },
       [=](float, float r) { return static_cast<float>(r * sixDb * 0.5); }},
      {"volume 0.5",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter v;
         // The applied gain is the square of the volume: 0.5 gives 0.25.
         Prepare(v, 0, 2, 0.5, ps);
         p.ApplyVolume(&v, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [](float l, float) { return 0.25f * l; }, [](float, float r) { return 0.25f * r; }},
      {"volume 1 added",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter v;
         Prepare(v, 0, 2, 1, ps);
         // The last argument selects adding: the result is put on top of the 0.25 and -0.125
         // already in the outputs.
         p.ApplyVolume(&v, nullptr, s.Inputs(), s.Outputs(), kN, true);
       },
       [](float l, float) { return 0.25f + l; }, [](float, float r) { return -0.125f + r; }},
      {"dry/wet stereo pan 1",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter v;
         // 0.8 squared is the 0.64 of the formulas. At pan 1 the left output falls silent and the
         // right one carries both inputs.
         Prepare(v, 0, 2, 0.8, ps);
         YFloatParameter pan;
         Prepare(pan, -1, 1, 1, ps);
         p.MixDryWetStereo(&v, &pan, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [](float, float) { return 0.0f; },
       [](float l, float r) { return 0.64f * r + 0.64f * l; }},
      {"dry/wet stereo pan -0.5 added",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter v;
         Prepare(v, 0, 2, 1, ps);
         YFloatParameter pan;
         // Half of the right input moves over to the left output and the other half stays; the
         // left input is not reduced.
         Prepare(pan, -1, 1, -0.5, ps);
         p.MixDryWetStereo(&v, &pan, nullptr, s.Inputs(), s.Outputs(), kN, true);
       },
       [](float l, float r) { return 0.25f + l + 0.5f * r; },
       [](float, float r) { return -0.125f + 0.5f * r; }},
      {"panorama law 6 dB",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YFloatParameter pan;
         Prepare(pan, -1, 1, 0.4, ps);
         YDecibelParameter law;
         // The law stays unmodulated in both runs; only the pan switches paths. A law of 6 dB
         // leaves the level alone, while the case with 0 dB scales by -6 dB, about 0.501.
         Prepare(law, -12, 12, 6, false);
         p.ApplyPanorama(&pan, &law, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [](float l, float) { return 0.6f * l; }, [](float l, float r) { return r + 0.4f * l; }},
      {"panorama law 0 dB full left",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YFloatParameter pan;
         Prepare(pan, -1, 1, -1, ps);
         YDecibelParameter law;
         Prepare(law, -12, 12, 0, false);
         p.ApplyPanorama(&pan, &law, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [=](float l, float r) { return static_cast<float>((l + r) * law0); },
       [](float, float) { return 0.0f; }},
      {"width -1 is mono raised by 2.3 dB",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter w;
         Prepare(w, -1, 1, -1, ps);
         p.ApplyStereoWidth(&w, nullptr, s.Inputs(), kN);
       },
       [=](float l, float r) { return static_cast<float>((l + r) * 0.5 * mono); },
       [=](float l, float r) { return static_cast<float>((l + r) * 0.5 * mono); }},
      {"width 0 leaves the pair",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter w;
         Prepare(w, -1, 1, 0, ps);
         p.ApplyStereoWidth(&w, nullptr, s.Inputs(), kN);
       },
       [](float l, float) { return l; }, [](float, float r) { return r; }},
      {"mix 0 is the dry signal",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter m;
         Prepare(m, 0, 1, 0, ps);
         p.MixDryWet(&m, nullptr, s.Inputs(), s.Outputs(), kN, true);
       },
       [](float l, float) { return l; }, [](float, float r) { return r; }},
      {"mix 1 leaves the wet signal",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter m;
         Prepare(m, 0, 1, 1, ps);
         // In MixDryWet the last argument selects the curve, not adding: false is linear, true is
         // equal power.
         p.MixDryWet(&m, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [](float, float) { return 0.25f; }, [](float, float) { return -0.125f; }},
      {"mix 0.3 linear",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter m;
         Prepare(m, 0, 1, 0.3, ps);
         p.MixDryWet(&m, nullptr, s.Inputs(), s.Outputs(), kN, false);
       },
       [](float l, float) { return 0.3f * 0.25f + 0.7f * l; },
       [](float, float r) { return 0.3f * -0.125f + 0.7f * r; }},
      {"mix 0.3 equal power",
       [](testhost::GainPlugin& p, Stereo& s, bool ps) {
         YValueParameter m;
         // The weights are sin(27 degrees) = 0.454 for wet and cos(27 degrees) = 0.891 for dry;
         // their squares add up to 1.
         Prepare(m, 0, 1, 0.3, ps);
         p.MixDryWet(&m, nullptr, s.Inputs(), s.Outputs(), kN, true);
       },
       [](float l, float) {
         return static_cast<float>(0.25 * std::sin(0.3 * M_PI / 2) + l * std::cos(0.3 * M_PI / 2));
       },
       [](float, float r) {
         return static_cast<float>(-0.125 * std::sin(0.3 * M_PI / 2) + r * std::cos(0.3 * M_PI / 2));
       }},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexed first by path, 0 for constant and 1 for per sample, then by channel.
    std::vector<float> results[2][2];
    for (const bool perSample : {false, true}) {
      SCOPED_TRACE(perSample ? "per sample" : "constant");
      testhost::GainPlugin plugin;
      Stereo s;
      // A second, untouched block supplies the inputs for the formulas, since an operation that
      // works in place has overwritten those in s.
      const Stereo dry;
      c.run(plugin, s, perSample);
      // The width works in place on the inputs; every other operation writes the outputs.
      const bool inPlace = std::string(c.name).rfind("width", 0) == 0;
      const std::vector<float>& left = inPlace ? s.l : s.outL;
      const std::vector<float>& right = inPlace ? s.r : s.outR;
      for (int32_t i = 0; i < kN; ++i) {
        EXPECT_NEAR(left[i], c.left(dry.l[i], dry.r[i]), 2e-6) << i;
        EXPECT_NEAR(right[i], c.right(dry.l[i], dry.r[i]), 2e-6) << i;
      }
      results[perSample][0] = left;
      results[perSample][1] = right;
    }
    // The two paths differ only by rounding (their dB constants differ by a relative 1e-9).
    EXPECT_LE(MaxRelativeDifference(results[0][0], results[1][0]), 4e-7);
    EXPECT_LE(MaxRelativeDifference(results[0][1], results[1][1]), 4e-7);
  }
}

TEST(OutputStage, TheTwoDecibelConstantsAgreeWithinTheirStatedDistance) {
  for (const double db : {-60.0, -6.0, 0.5, 6.0, 24.0}) {
    const double a = std::exp(db * 0.115129254758358);
    const double b = std::exp(db * 0.11512925464970228);
    // The two constants differ by about 1.1e-10, and the exponent multiplies that by the decibels,
    // so the relative error grows with |dB|: at 24 dB it is about 2.6e-9, under the limit of
    // 2.4e-8.
    EXPECT_LE(std::fabs(a - b) / b, 1e-9 * std::fabs(db) + 1e-16) << db;
    // Ties the second constant to the definition of the decibel: it is ln(10) / 20.
    EXPECT_NEAR(b, std::pow(10.0, db / 20.0), 1e-12 * b);
  }
}
