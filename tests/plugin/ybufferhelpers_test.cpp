/*
 * Runs the plug-in's block helpers for pan, gain, dry/wet mix, stereo width, meters and channel
 * copies on constant signals, so that the output traces the gain curve itself. Prepare puts a
 * parameter into a known state, with previous as the ramp's start and the processing value as its
 * target, and one helper call then handles a block of kN samples. A ramping call moves previous to
 * the target, so a parameter must be prepared again before the same ramp can be repeated. Expected
 * values are computed in place or, for the pan law and the mix curves, read from reference
 * scripts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"
#include "test_host.h"
#include "audio_plugin_probe.h"

namespace {

// With 64 samples a ramp step of 1/64 is exact in binary, so i / kN adds no rounding error of its
// own.
constexpr int32_t kN = 64;

// A parameter with a double value in [lo, hi] whose ramp runs from previous to target.
template <class P>
void Prepare(P& parameter, double lo, double hi, double previous, double target) {
  // Equal previous and target values make a steady block; different ones make the next call ramp
  // over its whole length.
  parameter.value.min = lo;
  parameter.value.max = hi;
  parameter.value.Set(target);
  parameter.previous = previous;
  parameter.SetProcessing(target);
}

// Reads numbers separated by white space and stops at the first token that is not one. Callers
// therefore check the count before they index the result.
std::vector<double> PythonNumbers(const std::string& script) {
  const std::string text = testutil::RunReference(script);
  std::vector<double> values;
  std::istringstream in(text);
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// A stereo block with a constant level per channel and outputs that start at 0.
struct Pair : testhost::StereoBlock {
  explicit Pair(float left = 0.6f, float right = -0.3f) : StereoBlock(kN, left, right, 0, 0) {}
};

}  // namespace

TEST(BufferHelpers, PanLawMatchesItsFormulaAtATableOfPositions) {
  const double positions[] = {-1.0, -0.6, -0.25, 0.3, 0.75, 1.0};
  const double levels[] = {6.0, 0.0, -3.0};  // 6 dB is the plain balance
  const std::vector<double> expected = PythonNumbers("pan_law.py");
  // 3 levels times 6 positions times 2 output channels. The loops below must run in the order in
  // which the script prints: level, then position, then left before right.
  ASSERT_EQ(expected.size(), 36u);
  size_t e = 0;
  for (const double level : levels) {
    for (const double p : positions) {
      SCOPED_TRACE(testing::Message() << "level " << level << " pan " << p);
      testhost::GainPlugin plugin;
      YFloatParameter pan;
      Prepare(pan, -1, 1, p, p);
      YDecibelParameter law;
      Prepare(law, -12, 12, level, level);
      Pair pair;
      plugin.ApplyPanLawRamp(pan, law, pair.l.data(), pair.r.data(), pair.outL.data(),
                             pair.outR.data(), kN, false);
      // The pan is steady, so the last sample shows the same gains as the rest of the block.
      EXPECT_NEAR(pair.outL[kN - 1], expected[e], 1e-6);
      EXPECT_NEAR(pair.outR[kN - 1], expected[e + 1], 1e-6);
      e += 2;
    }
  }
}

TEST(BufferHelpers, PanRampsEndOnTheirTargetAndNeverLeaveTheRange) {
  testhost::GainPlugin plugin;
  YFloatParameter pan;
  Prepare(pan, -1, 1, -0.5, 0.5);
  Pair pair(1.0f, 0.0f);
  plugin.ApplyPanRamp(pan, pair.l.data(), pair.r.data(), pair.outL.data(), pair.outR.data(), kN,
                      false);
  // The stored start for the next block is exactly the target, not the last value the ramp
  // reached, so rounding does not build up from block to block.
  EXPECT_EQ(pan.previous, 0.5);
  // Left only in: the left output is 1 + p for p < 0, 1 - p after; it starts at -0.5.
  EXPECT_NEAR(pair.outL[0], 1.0f, 1e-6);
  // The ramp stops one step short of its target: -0.5 + 63/64 = 0.484375, which leaves 0.515625 in
  // the left output. The target itself is first used by the next block.
  const float last = static_cast<float>(-0.5 + (kN - 1) * (1.0 / kN));
  EXPECT_NEAR(pair.outL[kN - 1], 1.0f - last, 1e-5);
  // The next block is steady at the target.
  plugin.ApplyPanRamp(pan, pair.l.data(), pair.r.data(), pair.outL.data(), pair.outR.data(), kN,
                      false);
  // At 0.5 half of the left signal has moved to the right output, although the right input is
  // silent.
  EXPECT_NEAR(pair.outL[0], 0.5f, 1e-7);
  EXPECT_NEAR(pair.outR[0], 0.5f, 1e-7);

  // With an offset the ramp starts at previous + offset and stops at the edge: 0.8 by 0.2.
  YDecibelParameter gain;
  Prepare(gain, -60, 24, 0, 0);
  // The target plus the offset would be 1.5 and is held at 1, so the step is 0.2/64 = 0.003125. At
  // sample 17 the position is 0.853125, which gives 0.146875 on the left and 0.853125 on the
  // right.
  Prepare(pan, -1, 1, 0.3, 1.0);
  Pair offset(1.0f, 0.0f);
  plugin.ApplyGainPanRamp(gain, pan, offset.Inputs(), offset.Outputs(), kN, 1.0, 0.5, false);
  EXPECT_EQ(pan.previous, 1.0);
  for (const int32_t i : {0, 17, kN - 1}) {
    const double p = 0.8 + i * (0.2 / kN);
    EXPECT_NEAR(offset.outL[i], 1.0 - p, 1e-6) << i;
    EXPECT_NEAR(offset.outR[i], p, 1e-6) << i;
  }
}

TEST(BufferHelpers, GainPanOnOtherChannelCountsAppliesTheGainOnly) {
  for (const int32_t channels : {1, 3}) {
    testhost::GainPlugin plugin;
    plugin.ProcessChannelCount = channels;
    plugin.ModeChannelCount = channels;
    YDecibelParameter gain;
    Prepare(gain, -60, 24, 6, 6);
    YFloatParameter pan;
    // Hard right would silence the left channel of a stereo pair. With one or three channels the
    // position must have no effect, and each processed channel gets 0.5 * 1.9952623, the 6 dB
    // gain.
    Prepare(pan, -1, 1, 1, 1);
    std::vector<std::vector<float>> in(3, std::vector<float>(kN, 0.5f));
    std::vector<std::vector<float>> out(3, std::vector<float>(kN, 0.0f));
    float* inPtr[3] = {in[0].data(), in[1].data(), in[2].data()};
    float* outPtr[3] = {out[0].data(), out[1].data(), out[2].data()};
    plugin.ApplyGainPanRamp(gain, pan, inPtr, outPtr, kN, 1.0, 0.0, false);
    for (int32_t c = 0; c < channels; ++c) EXPECT_NEAR(out[c][5], 0.5 * 1.9952623, 1e-6);
  }
}

TEST(BufferHelpers, GainRampsEndExactlyOnTheirTargets) {
  testhost::GainPlugin plugin;
  YDecibelParameter gain;
  Prepare(gain, -60, 24, -6, 0);
  std::vector<float> x(kN, 1.0f);
  // Both entries point at the same samples. With one processed channel the ramp is applied once; a
  // second pass would multiply the samples again.
  float* channels[2] = {x.data(), x.data()};
  plugin.ProcessChannelCount = 1;
  plugin.ApplyGainRamp(gain, channels, kN, 1.0);
  const double start = std::exp(-6 * 0.11512925464970228);
  // Start and step are each rounded to float before use, and the exact comparisons below hold only
  // if the same rounding is repeated here. From -6 dB the start is about 0.5012 and the step about
  // 0.00779, so the last sample is about 0.9922.
  const double s = static_cast<float>(start);
  const double d = static_cast<float>((1.0 - start) / kN);
  EXPECT_EQ(x[0], static_cast<float>(s));
  EXPECT_EQ(x[kN - 1], static_cast<float>(s + (kN - 1) * d));
  EXPECT_EQ(gain.previous, 0.0);
  // The next block starts where the ramp was going: unity, so nothing changes.
  std::vector<float> y(kN, 0.7f);
  float* next[1] = {y.data()};
  plugin.ApplyGainRamp(gain, next, kN, 1.0);
  EXPECT_EQ(y[0], 0.7f);

  // A steady unit gain copies between distinct buffers; a steady zero gain adds nothing.
  std::vector<float> src(kN, 0.3f), dst(kN, 9.0f);
  // The 9.0 in dst must be gone afterwards, since a call that does not add replaces the
  // destination even at unity.
  plugin.ApplyGainRampToBuffer(gain, src.data(), dst.data(), kN, 1.0, false);
  EXPECT_EQ(dst, src);
  YRampedGainParameter zero;
  Prepare(zero, 0, 2, 0, 0);
  plugin.ApplyGainRampToBuffer(zero, src.data(), dst.data(), kN, 1.0, true);
  EXPECT_EQ(dst, src);
  Prepare(zero, 0, 2, 1, 1);
  // This parameter's value is already a linear factor: 1 times the scale of 2 adds 0.6 to the 0.3
  // in dst, giving 0.9.
  plugin.ApplyGainRampToBuffer(zero, src.data(), dst.data(), kN, 2.0, true);
  EXPECT_NEAR(dst[3], 0.9f, 1e-7);
}

TEST(BufferHelpers, GainRampsGiveEveryChannelTheBlocksRamp) {
  // At rest at unity, at rest elsewhere, scaled and moving, into other buffers (replacing and
  // adding), in place and on one buffer: each processed channel takes the same ramp, whose
  // start and step are rounded to floats, and the next block starts at the target.
  struct Case {
    const char* name;
    double previous, target, scale;  // dB, dB, linear
    bool add;
  };
  const Case cases[] = {
      {"unity at rest copies", 0, 0, 1.0, false},
      {"unity at rest adds", 0, 0, 1.0, true},
      {"a gain at rest scales", -6, -6, 1.0, false},
      {"a scale at 0 dB", 0, 0, 0.5, false},
      {"a scaled gain at rest adds", 6, 6, 0.25, true},
      {"a zero scale adds nothing", 0, 0, 0.0, true},
      {"a rising gain ramps", -6, 0, 1.0, false},
      {"a falling scaled gain adds its ramp", 0, -12, 2.0, true},
  };
  constexpr double kExponent = 0.11512925464970228;
  const float sources[2] = {0.6f, -0.3f};
  const float destinations[2] = {0.2f, -0.1f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double start = std::exp((c.previous != c.target ? c.previous : c.target) * kExponent) * c.scale;
    const double s = static_cast<float>(start);
    // The scale applies to both ends of the ramp. For the falling case the gain runs from 2 toward
    // about 0.5024, a step of about -0.0234 per sample.
    const double d = static_cast<float>((std::exp(c.target * kExponent) * c.scale - start) / kN);
    // Gives one output sample. When adding, the destination's old content stays at full level and
    // only the source is scaled.
    auto expected = [&](int32_t channel, int32_t i, bool add) {
      const double wet = sources[channel] * (s + i * d);
      return add ? destinations[channel] + wet : wet;
    };
    testhost::GainPlugin plugin;
    plugin.ProcessChannelCount = 2;
    plugin.ModeChannelCount = 2;
    YDecibelParameter gain;

    std::vector<std::vector<float>> in(2), out(2);
    for (int32_t k = 0; k < 2; ++k) {
      in[k].assign(kN, sources[k]);
      out[k].assign(kN, destinations[k]);
    }
    float* inPtr[2] = {in[0].data(), in[1].data()};
    float* outPtr[2] = {out[0].data(), out[1].data()};
    Prepare(gain, -60, 24, c.previous, c.target);
    plugin.ApplyGainRampTo(gain, inPtr, outPtr, kN, c.scale, c.add);
    EXPECT_EQ(gain.previous, c.target);
    for (int32_t k = 0; k < 2; ++k) {
      for (int32_t i : {0, 1, kN / 2, kN - 1}) EXPECT_NEAR(out[k][i], expected(k, i, c.add), 1e-6) << k << " " << i;
      // The source buffers must come through untouched; the in-place pass below also relies on
      // them still holding the source levels.
      EXPECT_EQ(in[k], std::vector<float>(kN, sources[k]));
    }

    // In place, and on one buffer of its own: the same ramp replaces the samples.
    if (c.add) continue;
    // The call above left previous at the target. Without a new Prepare the gain would be at rest
    // and no ramp would run; the same holds before the single-buffer call.
    Prepare(gain, -60, 24, c.previous, c.target);
    plugin.ApplyGainRamp(gain, inPtr, kN, c.scale);
    std::vector<float> single(kN, sources[0]);
    Prepare(gain, -60, 24, c.previous, c.target);
    plugin.ApplyGainRampToBuffer(gain, single.data(), single.data(), kN, c.scale, false);
    for (int32_t i : {0, 1, kN / 2, kN - 1}) {
      EXPECT_NEAR(in[0][i], expected(0, i, false), 1e-6) << i;
      EXPECT_NEAR(in[1][i], expected(1, i, false), 1e-6) << i;
      // Compared exactly: the in-place call and the call with equal source and destination
      // pointers must round alike.
      EXPECT_EQ(single[i], in[0][i]) << i;
    }
  }
}

TEST(BufferHelpers, DryWetCurvesMatchTheirFormulasAndTheRampEndsBeforeTheTarget) {
  const std::vector<double> expected = PythonNumbers("dry_wet.py");
  // Four mix positions with two curves each, the linear result before the equal-power one.
  ASSERT_EQ(expected.size(), 8u);
  size_t e = 0;
  for (const double q : {0.0, 0.25, 0.5, 0.75}) {
    for (const bool equalPower : {false, true}) {
      testhost::GainPlugin plugin;
      plugin.ProcessChannelCount = 1;
      YValueParameter mix;
      Prepare(mix, 0, 1, q, q);
      std::vector<float> dry(kN, 0.8f), wet(kN, -0.4f);
      float* d[1] = {dry.data()};
      float* w[1] = {wet.data()};
      // The result replaces the wet buffer, so wet is both an input and the output.
      plugin.MixDryWetRamp(mix, d, w, kN, equalPower);
      EXPECT_NEAR(wet[kN - 1], expected[e + (equalPower ? 1 : 0)], 1e-6) << q;
    }
    e += 2;
  }
  // A full wet mix leaves the wet signal alone; the ramp's last sample is o + (n - 1) e.
  testhost::GainPlugin plugin;
  plugin.ProcessChannelCount = 1;
  YValueParameter mix;
  Prepare(mix, 0, 1, 1, 1);
  std::vector<float> dry(kN, 1.0f), wet(kN, 0.0f);
  float* d[1] = {dry.data()};
  float* w[1] = {wet.data()};
  plugin.MixDryWetRamp(mix, d, w, kN, false);
  EXPECT_EQ(wet[0], 0.0f);
  // With dry at 1 and wet at 0 the output is the dry weight alone. It starts at 1 and ends at 1 -
  // 63/64 = 0.015625, so a trace of dry remains until the next block.
  Prepare(mix, 0, 1, 0, 1);
  plugin.MixDryWetRamp(mix, d, w, kN, false);
  EXPECT_EQ(mix.previous, 1.0);
  EXPECT_FLOAT_EQ(wet[0], 1.0f);
  EXPECT_FLOAT_EQ(wet[kN - 1], 1.0f - static_cast<float>((kN - 1) * (1.0 / kN)));
}

TEST(BufferHelpers, StereoRampWidensAndNarrows) {
  testhost::GainPlugin plugin;
  YValueParameter width;
  // Processing value -1: w = 0, mono.
  Prepare(width, -1, 1, -1, -1);
  Pair pair(1.0f, 0.0f);
  float** ch = pair.Inputs();
  plugin.ApplyStereoRamp(width, ch, kN, false);
  // Zero width puts the average of both channels on each side: (1 + 0) / 2 = 0.5.
  EXPECT_FLOAT_EQ(pair.l[0], 0.5f);
  EXPECT_FLOAT_EQ(pair.r[0], 0.5f);
  Pair compensated(1.0f, 0.0f);
  plugin.ApplyStereoRamp(width, compensated.Inputs(), kN, true);
  // With compensation the mono result is divided by sqrt(0.5), so 0.5 becomes about 0.7071.
  EXPECT_NEAR(compensated.l[0], 0.5 / std::sqrt(0.5), 1e-6);
  // Unchanged at processing value 0 (w = 1).
  Prepare(width, -1, 1, 0, 0);
  Pair same(0.3f, -0.2f);
  plugin.ApplyStereoRamp(width, same.Inputs(), kN, true);
  // Compared exactly with compensation on: at w = 1 the compensation must not alter a single bit.
  EXPECT_EQ(same.l[9], 0.3f);
  EXPECT_EQ(same.r[9], -0.2f);
}

TEST(BufferHelpers, MetersDecayFallAndRecover) {
  const double rate = 48000;
  testhost::GainPlugin plugin;
  // Both rates are per sample: the decay loses a factor of e in one second, and the fall drops 40
  // dB in one second.
  YAudioPluginProbe::meterDecay(plugin) = std::exp(-1 / rate);
  YAudioPluginProbe::meterFall(plugin) = 40 / rate;
  YValueParameter meter;
  Prepare(meter, 0, 10, 1, 1);
  meter.value.Set(1.0);
  // 100 blocks of 480 samples make one second at 48000 Hz, so a level of 1 falls to exp(-1), about
  // 0.368.
  for (int32_t block = 0; block < 100; ++block) plugin.SetMeterValueDecaying(meter, 0, 480);
  EXPECT_NEAR(meter.value.Get(), std::exp(-1.0), 1e-9);
  EXPECT_EQ(meter.GetProcessing(), meter.value.Get());
  EXPECT_EQ(meter.processingChanged, 1);
  // A level above the shown one is taken at once; only the way down is slowed.
  plugin.SetMeterValueDecaying(meter, 5, 480);
  EXPECT_EQ(meter.value.Get(), 5);

  YDecibelParameter db;
  Prepare(db, -100, 0, 0, 0);
  db.value.Set(-10);
  // 50 blocks are half a second, hence 20 dB of fall from -10 to -30.
  for (int32_t block = 0; block < 50; ++block) plugin.SetMeterValueFalling(db, -100, 480);
  EXPECT_NEAR(db.value.Get(), -30, 1e-9);

  YDecibelParameter reduction;
  // The range reaches below -200, so that the floor checked at the end cannot come from the range
  // clamp.
  Prepare(reduction, -300, 0, 0, 0);
  plugin.SetReductionMeterValue(reduction, 0.5, 480);
  EXPECT_NEAR(reduction.value.Get(), 20 * std::log10(0.5), 1e-9);
  // No reduction: the meter recovers toward 0 dB, the reduction shrinking by e per second.
  for (int32_t block = 0; block < 100; ++block) plugin.SetReductionMeterValue(reduction, 1, 480);
  // What decays is the linear reduction, not the dB value. The 0.5 shrinks to about 0.184 in one
  // second, which leaves a gain of about 0.816, or -1.77 dB.
  EXPECT_NEAR(reduction.value.Get(), 20 * std::log10(1 - 0.5 * std::exp(-1.0)), 1e-9);
  // A gain of 0 reads as the -200 dB floor before the range clamp.
  plugin.SetReductionMeterValue(reduction, 0, 480);
  EXPECT_NEAR(reduction.value.Get(), -200, 1e-9);
}

TEST(BufferHelpers, CopyAndClearWalkTheProcessedChannels) {
  testhost::GainPlugin plugin;
  // Only the first entry of each array counts as processed. The second one, b, must keep its 2.0
  // when the channels are cleared.
  plugin.ProcessChannelCount = 1;
  std::vector<float> a(kN, 1.0f), b(kN, 2.0f), c(kN, 3.0f);
  float* from[2] = {a.data(), b.data()};
  float* to[2] = {c.data(), b.data()};
  plugin.CopyChannelsIfDistinct(from, to, kN);
  EXPECT_EQ(c, a);
  plugin.ClearChannels(to, kN);
  EXPECT_EQ(c[3], 0.0f);
  EXPECT_EQ(b[3], 2.0f);
}
