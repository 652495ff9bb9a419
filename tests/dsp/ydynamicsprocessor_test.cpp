#include "dsp/ydynamicsprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/analysis/ycurvegain.h"
#include "dsp/ysidechain.h"
#include "dsp/ytransfercurve.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

using Signals = std::vector<std::vector<float>>;

double Db(double amplitude) { return 20.0 * std::log10(amplitude); }
double Amp(double db) { return std::pow(10.0, db / 20.0); }

YTransferCurveRow Row(double thresholdDb, double ratio, double range = 96.0, bool compress = true) {
  YTransferCurveRow row;
  row.threshold = Amp(thresholdDb);
  row.ratio = ratio;
  row.range = range;
  row.compress = compress;
  return row;
}

// 4:1 above -20 dB: output -20 + (in + 20) / 4, so the gain is -15 - 0.75 in (dB).
double CompressorGain(double levelDb) {
  return levelDb <= -20.0 ? 1.0 : Amp(-15.0 - 0.75 * levelDb);
}

std::vector<float> Sine(double amplitude, int32_t n, double frequency = 1000.0) {
  std::vector<float> x(n);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * i / kRate));
  }
  return x;
}

// A processor with its channels, set up as its owner does: the curve is rebuilt before every
// Recalculate (which converts it in place), then every channel is prepared.
struct Rig {
  explicit Rig(int32_t channelCount = 1) {
    processor.InitSideChain(nullptr);
    processor.SetSampleRate(kRate);
    settings.SampleRate = kRate;
    settings.Attack = 0.0;
    settings.Release = 1.0;
    settings.CurveDomain = 2;
    for (int32_t ch = 0; ch < channelCount; ++ch) {
      channels.push_back(std::make_unique<YDynamicsProcessorChannel>());
      states.push_back(channels.back().get());
    }
  }

  void Apply() {
    YEnvelope& curve = settings.Curve;
    curve.DeletePoints(true);
    curve.MinX = 0.0;
    curve.MaxX = 1.0;
    curve.MinY = 0.0;
    curve.MaxY = 1.0;
    if (buildCurve) {
      buildCurve(curve);
    } else {
      BuildTransferCurve(rows.data(), static_cast<int32_t>(rows.size()), hasGate ? &gate : nullptr,
                         curve, 20.0, false);
    }
    processor.Recalculate(settings);
    for (YDynamicsProcessorChannel* state : states) processor.PrepareChannel(*state);
  }

  // The signals through the processor in blocks; in place when inPlace, else into separate
  // outputs.
  Signals Run(Signals in, bool replace, int32_t block = 256, bool inPlace = false,
              Signals* externalKeys = nullptr) {
    const int32_t n = static_cast<int32_t>(in[0].size());
    const int32_t count = static_cast<int32_t>(in.size());
    Signals out = inPlace ? Signals() : Signals(count, std::vector<float>(n, 0.0f));
    Signals& target = inPlace ? in : out;
    for (int32_t start = 0; start < n; start += block) {
      const int32_t m = std::min(block, n - start);
      std::vector<float*> x;
      std::vector<float*> y;
      std::vector<float*> e;
      for (int32_t ch = 0; ch < count; ++ch) {
        x.push_back(in[ch].data() + start);
        y.push_back(target[ch].data() + start);
        if (externalKeys != nullptr) e.push_back((*externalKeys)[ch].data() + start);
      }
      processor.Process(x.data(), y.data(), externalKeys != nullptr ? e.data() : nullptr, m, count,
                        states.data(), replace);
    }
    return target;
  }

  YDynamicsProcessor processor;
  YDynamicsProcessorSettings settings;
  std::vector<YTransferCurveRow> rows;
  bool hasGate = false;
  YTransferCurveGate gate;
  std::function<void(YEnvelope&)> buildCurve;
  std::vector<std::unique_ptr<YDynamicsProcessorChannel>> channels;
  std::vector<YDynamicsProcessorChannel*> states;
};

double PeakOfTail(const std::vector<float>& x, int32_t tail) {
  double peak = 0.0;
  for (size_t i = x.size() - tail; i < x.size(); ++i)
    peak = std::max(peak, std::fabs(double{x[i]}));
  return peak;
}

// Steady 1 kHz sines through the full processor with curves from BuildTransferCurve. The
// detector follows the peaks at once (no attack) and holds them (a 1 s release droops 0.004 dB
// between peaks), so each output peak is the curve's output at the input peak; the curve is
// interpolated in dB (CurveDomain 2), so the designed dB lines hold exactly, down to the
// curve's -140 dB floor: the expanders' lines from (-80, -140) and from (-140, -140), and the
// gate's line from (-140, -140) up to (-70, -90).
TEST(DynamicsProcessor, StaticCurveOnSteadySines) {
  struct Level {
    double inDb;
    double outDb;
  };
  struct Case {
    const char* label;
    std::vector<YTransferCurveRow> rows;
    bool gate;
    std::vector<Level> levels;
  };
  const Case cases[] = {
      {"1:1", {}, false, {{-60, -60}, {-20, -20}, {0, 0}, {6, 6}}},
      {"4:1 above -20 dB",
       {Row(-20, 4)},
       false,
       {{-40, -40}, {-25, -25}, {-20, -20}, {-10, -17.5}, {0, -15}, {6, -13.5}}},
      {"infinite ratio", {Row(-20, 20)}, false, {{-40, -40}, {-10, -20}, {0, -20}, {6, -20}}},
      {"4:1 over a 10 dB range",
       {Row(-20, 4, 10)},
       false,
       {{-30, -30}, {-15, -18.75}, {-10, -17.5}, {0, -7.5}}},
      // Below -60 dB the output falls to -90 dB at -70 dB input.
      {"gate",
       {},
       true,
       {{-40, -40}, {-60, -60}, {-65, -75}, {-70, -90}, {-100, -111.428571}, {-120, -125.714286}}},
      // 2:1 below -20 dB reaches the floor at -80 dB input.
      {"2:1 expander",
       {Row(-20, 2, 96, false)},
       false,
       {{-10, -10}, {-20, -20}, {-30, -40}, {-50, -80}, {-70, -120}, {-80, -140}, {-100, -140}}},
      // Over a 20 dB range: 2:1 from -20 to -40 dB, then a straight line down to the floor.
      {"2:1 expander over a 20 dB range",
       {Row(-20, 2, 20, false)},
       false,
       {{-30, -40}, {-40, -60}, {-45, -64}, {-60, -76}, {-100, -108}, {-120, -124}}},
  };
  for (const Case& c : cases) {
    for (const Level& level : c.levels) {
      Rig rig;
      rig.rows = c.rows;
      rig.hasGate = c.gate;
      rig.gate = YTransferCurveGate{Amp(-60), 0.0, 10.0, Amp(-90)};
      rig.Apply();
      const Signals out = rig.Run({Sine(Amp(level.inDb), 12000)}, false);
      EXPECT_NEAR(Db(PeakOfTail(out[0], 960)), level.outDb, 1e-3)
          << c.label << " at " << level.inDb;
    }
  }
}

// Expander and gate curves in the logarithmic domain, keyed by levels from the key floor
// (-300 dB) to +20 dB without a detector: no level is ever raised, the output level never
// falls as the input rises, and below the curve's -140 dB floor the gain is unity (the curve
// runs 1:1 there, as a compressor's does). The slack is the single-precision logarithm and
// exponential of levels down to 1e-15 (a few 1e-6 relative).
TEST(DynamicsProcessor, CurvesOnTheFloorNeverRaiseALevel) {
  struct Case {
    const char* label;
    std::vector<YTransferCurveRow> rows;
    bool gate;
    double gateFloor;
  };
  YTransferCurveRow smoothed = Row(-30, 4, 96, false);
  smoothed.smoothing = 0.5;
  const Case cases[] = {
      {"2:1 expander", {Row(-20, 2, 96, false)}, false, 0.0},
      {"2:1 expander over 20 dB", {Row(-20, 2, 20, false)}, false, 0.0},
      {"smoothed 4:1 expander", {smoothed}, false, 0.0},
      {"expander and compressor", {Row(-50, 3, 96, false), Row(-10, 4)}, false, 0.0},
      {"gate", {}, true, Amp(-90)},
      {"gate to silence", {}, true, 0.0},
  };
  std::vector<float> key;
  for (double db = -300.0; db <= 20.0; db += 0.25) key.push_back(static_cast<float>(Amp(db)));
  for (const Case& c : cases) {
    Rig rig;
    rig.rows = c.rows;
    rig.hasGate = c.gate;
    rig.gate = YTransferCurveGate{Amp(-60), 0.0, 10.0, c.gateFloor};
    rig.processor.detectorEnabled = false;
    rig.Apply();
    const std::vector<float> gains = rig.Run({key}, true)[0];
    double previousOut = -1e300;
    for (size_t i = 0; i < key.size(); ++i) {
      const double inDb = Db(key[i]);
      const double out = Db(key[i] * double{gains[i]});
      ASSERT_LE(gains[i], 1.0f + 1e-5f) << c.label << " at " << inDb;
      ASSERT_GE(out, previousOut - 1e-4) << c.label << " at " << inDb;
      if (inDb < -140.5) {
        ASSERT_NEAR(gains[i], 1.0f, 1e-5) << c.label << " at " << inDb;
      }
      previousOut = out;
      const double direct = rig.processor.curveGain(rig.processor, key[i]);
      ASSERT_NEAR(Db(direct), Db(gains[i]), 1e-3) << c.label << " at " << inDb;
    }
  }
}

// A compressor's curve starts 1:1 from the floor, so the logarithmic domain already follows
// its designed line: its points are the plain logarithms of the built points, as before.
TEST(DynamicsProcessor, CompressorCurvesKeepThePlainLogarithms) {
  YTransferCurveRow smoothed = Row(-20, 4);
  smoothed.smoothing = 0.5;
  const std::vector<YTransferCurveRow> rowSets[] = {
      {},
      {Row(-20, 4)},
      {Row(-60, 20)},
      {Row(-20, 4, 10)},
      {smoothed},
      {Row(-40, 2), Row(-10, 8, 20)},
  };
  for (const std::vector<YTransferCurveRow>& rows : rowSets) {
    for (const bool extend : {false, true}) {
      YEnvelope built;
      BuildTransferCurve(rows.data(), static_cast<int32_t>(rows.size()), nullptr, built, 20.0,
                         extend);
      Rig rig;
      rig.buildCurve = [&](YEnvelope& curve) {
        BuildTransferCurve(rows.data(), static_cast<int32_t>(rows.size()), nullptr, curve, 20.0,
                           extend);
      };
      rig.Apply();
      const YEnvelope& converted = rig.settings.Curve;
      ASSERT_EQ(converted.GetPointCount(), built.GetPointCount()) << rows.size();
      for (int32_t i = 0; i < built.GetPointCount(); ++i) {
        EXPECT_EQ(converted.GetPoint(i).x, std::log(std::max(built.GetPoint(i).x, 1e-30))) << i;
        EXPECT_EQ(converted.GetPoint(i).y, std::log(std::max(built.GetPoint(i).y, 1e-30))) << i;
      }
    }
  }
}

// A step of a constant key between two levels above the threshold of the 4:1 compressor. The
// measured gain gives back the detector's level through the static curve; each one-pole
// ballistic curve leaves c^k = exp(-k / (t x rate)) of the change after k samples, in its own
// domain (amplitude for the linear curves, dB for the logarithmic ones), so 1 - 1/e of the
// change is reached after t x rate samples. One sample of slack covers where the crossing
// falls between samples; the float gain (about 1e-6 relative) moves the crossing by far less
// than a sample (the change per sample near the crossing is 1/e / (t x rate), above 1e-4).
TEST(DynamicsProcessor, AttackAndReleaseTimeConstants) {
  struct Case {
    const char* label;
    int32_t attackMode;
    int32_t releaseMode;
    double attack;
    double release;
    bool rising;
    bool inDb;  // the curve's domain: dB (logarithmic curves) or amplitude
  };
  const Case cases[] = {
      {"Fast attack (linear)", kDetectorFast, kDetectorFast, 0.005, 1.0, true, false},
      {"Slowest attack (logarithmic)", kDetectorSlowest, kDetectorFast, 0.005, 1.0, true, true},
      {"Fast release (logarithmic)", kDetectorFast, kDetectorFast, 0.0, 0.05, false, true},
      {"Slow release (linear)", kDetectorFast, kDetectorSlow, 0.0, 0.05, false, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.rows = {Row(-20, 4)};
    rig.settings.AttackMode = c.attackMode;
    rig.settings.ReleaseMode = c.releaseMode;
    rig.settings.Attack = c.attack;
    rig.settings.Release = c.release;
    rig.Apply();
    const double fromDb = c.rising ? -10.0 : 0.0;
    const double toDb = c.rising ? 0.0 : -10.0;
    const double samples = (c.rising ? c.attack : c.release) * kRate;
    const int32_t settle = 24000;
    const int32_t n = settle + static_cast<int32_t>(4 * samples);
    std::vector<float> key(n, static_cast<float>(Amp(fromDb)));
    std::fill(key.begin() + settle, key.end(), static_cast<float>(Amp(toDb)));
    const Signals gains = rig.Run({key}, true, 64);

    int32_t reached = -1;
    for (int32_t i = settle; i < n && reached < 0; ++i) {
      const double levelDb = -(Db(gains[0][i]) + 15.0) / 0.75;
      const double fraction = c.inDb ? (levelDb - fromDb) / (toDb - fromDb)
                                     : (Amp(levelDb) - Amp(fromDb)) / (Amp(toDb) - Amp(fromDb));
      if (fraction >= 1.0 - std::exp(-1.0)) reached = i - settle + 1;
    }
    EXPECT_NEAR(reached, samples, 1.0) << c.label;
  }
}

TEST(DynamicsProcessor, AmountZeroGivesExactlyOne) {
  Rig rig;
  rig.rows = {Row(-40, 20)};
  rig.settings.Amount = 0.0;
  rig.settings.InputGain = 3.0;
  rig.Apply();
  std::vector<float> key = Sine(4.0, 2000);
  std::fill(key.begin() + 1000, key.begin() + 1500, 0.0f);
  key[1700] = std::numeric_limits<float>::quiet_NaN();
  for (const int32_t domain : {0, 1, 2}) {
    for (const bool detector : {true, false}) {
      rig.settings.CurveDomain = domain;
      rig.processor.detectorEnabled = detector;
      rig.Apply();
      const Signals gains = rig.Run({key}, true);
      for (float g : gains[0]) ASSERT_EQ(g, 1.0f) << domain << detector;
    }
  }
}

TEST(DynamicsProcessor, InvertNegatesTheCurveGain) {
  const std::vector<float> key = Sine(1.0, 3000);
  const auto gains = [&key](bool invert) {
    Rig rig;
    rig.rows = {Row(-20, 4)};
    rig.settings.Invert = invert;
    rig.Apply();
    EXPECT_EQ(rig.processor.gainScale, invert ? -1.0 : 1.0);
    return rig.Run({key}, true)[0];
  };
  const std::vector<float> plain = gains(false);
  const std::vector<float> inverted = gains(true);
  for (size_t i = 0; i < key.size(); ++i) ASSERT_EQ(inverted[i], -plain[i]) << i;
  EXPECT_LT(plain.back(), 0.5f);
}

TEST(DynamicsProcessor, AutomaticMakeUp) {
  struct Case {
    double autoMakeup;
    double outputGain;
    double makeUp;
  };
  // The curve takes full scale to 0.25: full make-up is a factor of 4.
  const Case cases[] = {{1.0, 1.0, 4.0}, {1.0, 2.0, 8.0}, {0.5, 2.0, 5.0}, {0.0, 2.0, 2.0}};
  for (const Case& c : cases) {
    Rig rig;
    rig.buildCurve = [](YEnvelope& curve) {
      curve.AddPoint(YEnvelopePoint(0.0, 0.0, 0.0));
      curve.AddPoint(YEnvelopePoint(1.0, 0.25, 0.0));
    };
    rig.settings.CurveDomain = 0;
    rig.settings.AutoMakeup = c.autoMakeup;
    rig.settings.OutputGain = c.outputGain;
    rig.Apply();
    EXPECT_NEAR(rig.processor.makeUp, c.makeUp, 1e-12) << c.autoMakeup << " " << c.outputGain;
    EXPECT_NEAR(rig.processor.gainScale, c.makeUp, 1e-12);
    EXPECT_NEAR(rig.processor.inverseGain, 1.0 / c.makeUp, 1e-12);
    // A full-scale key: the curve's 0.25, brought back up by the make-up.
    const std::vector<float> gains = rig.Run({std::vector<float>(64, 1.0f)}, true)[0];
    EXPECT_NEAR(gains.back(), 0.25 * c.makeUp, 1e-6);
  }
}

// Two constant keys, 1.0 and silence: fully linked, both channels take the gain of the mean
// square (level sqrt 0.5); unlinked, each its own; half linked, each takes 3/4 of its own
// power and 1/4 of the other's.
TEST(DynamicsProcessor, ChannelLink) {
  struct Case {
    double link;
    double level0;
    double level1;
    int32_t linkedChannels;
  };
  const Case cases[] = {{1.0, std::sqrt(0.5), std::sqrt(0.5), 1},
                        {0.0, 1.0, 0.0, 2},
                        {0.5, std::sqrt(0.75), std::sqrt(0.25), 2}};
  for (const Case& c : cases) {
    Rig rig(2);
    rig.rows = {Row(-20, 4)};
    rig.processor.channelLink = c.link;
    rig.Apply();
    const Signals gains =
        rig.Run({std::vector<float>(100, 1.0f), std::vector<float>(100, 0.0f)}, true);
    EXPECT_EQ(rig.processor.linkedChannels, c.linkedChannels);
    const double want0 = c.level0 > 0 ? CompressorGain(Db(c.level0)) : 1.0;
    const double want1 = c.level1 > 0 ? CompressorGain(Db(c.level1)) : 1.0;
    EXPECT_NEAR(gains[0].back(), want0, 1e-5) << c.link;
    EXPECT_NEAR(gains[1].back(), want1, 1e-5) << c.link;
    if (c.link == 1.0) {
      EXPECT_EQ(gains[0], gains[1]);
    }
  }
}

TEST(DynamicsProcessor, StaticGain) {
  Rig rig(2);
  rig.rows = {Row(-20, 4)};
  rig.processor.staticGain = true;
  rig.processor.delaySamples = 10;
  rig.processor.keepGain = true;
  rig.settings.Amount = 0.5;
  rig.settings.InputGain = 2.0;
  rig.settings.GainScale = 1.5;
  rig.Apply();
  EXPECT_DOUBLE_EQ(rig.processor.gainScale, 1.5);
  EXPECT_FALSE(rig.processor.delayActive);
  const Signals in = {Sine(0.5, 300), Sine(0.25, 300)};
  for (const Signals& gains : {rig.Run(in, true), rig.Run(in, true, 300, true)}) {
    for (const std::vector<float>& channel : gains) {
      for (float g : channel) ASSERT_EQ(g, 2.0f);
    }
  }
  const Signals out = rig.Run(in, false, 100);
  for (size_t i = 0; i < in[0].size(); ++i) ASSERT_EQ(out[1][i], in[1][i] * 2.0f) << i;
  // The gain copy of the first channel holds unity for the block.
  EXPECT_EQ(rig.channels[0]->gains.count, 100);
  EXPECT_EQ(rig.channels[0]->gains[99], 1.0f);
}

// Listening, the outputs carry the band-limited keys, filtered without the three-phase stage.
TEST(DynamicsProcessor, ListenCarriesTheFilteredKey) {
  const auto configure = [](YSideChain& chain) {
    chain.EnabledSideChain = true;
    chain.SideChainMinF = 2000.0;
    chain.ThreePhaseFiltering = true;
  };
  Rig rig(2);
  rig.rows = {Row(-20, 4)};
  configure(rig.processor.sideChain);
  rig.processor.listen = true;
  rig.Apply();
  Signals in = {Sine(0.5, 1500, 500.0), Sine(0.5, 1500, 5000.0)};
  const Signals out = rig.Run(in, false, 128);

  for (const bool threePhase : {false, true}) {
    YSideChain reference;
    reference.Init(nullptr);
    configure(reference);
    reference.SetSampleRate(kRate);
    for (int32_t ch = 0; ch < 2; ++ch) {
      YSideChainChannel state;
      std::vector<float> want(in[ch].size());
      const int32_t n = static_cast<int32_t>(want.size());
      for (int32_t start = 0; start < n; start += 128) {
        reference.Process(state, in[ch].data() + start, want.data() + start,
                          std::min(128, n - start), threePhase);
      }
      if (threePhase) {
        EXPECT_NE(out[ch], want) << ch;
      } else {
        EXPECT_EQ(out[ch], want) << ch;
      }
    }
  }
}

// The logarithmic domain without a detector: a curve through
// (0.001, 0.001) and (1, 0.5) halves a key of 1 and leaves a key of 0.001 alone.
TEST(DynamicsProcessor, LogarithmicCurveWithoutDetector) {
  Rig rig;
  rig.buildCurve = [](YEnvelope& curve) {
    curve.AddPoint(YEnvelopePoint(0.001, 0.001, 0.0));
    curve.AddPoint(YEnvelopePoint(1.0, 0.5, 0.0));
  };
  rig.processor.detectorEnabled = false;
  rig.Apply();
  EXPECT_EQ(rig.settings.Curve.MinX, -690.0);
  EXPECT_NEAR(rig.settings.Curve.GetPoint(1).y, std::log(0.5), 1e-15);
  for (const auto& [key, gain] : {std::pair{1.0f, 0.5}, std::pair{0.001f, 1.0}}) {
    const Signals gains = rig.Run({std::vector<float>(50, key)}, true);
    for (float g : gains[0]) EXPECT_NEAR(g, gain, 1e-5) << key;
  }
  EXPECT_NEAR(rig.processor.curveGain(rig.processor, 1.0), 0.5, 1e-12);
  EXPECT_NEAR(rig.processor.curveGain(rig.processor, 0.001), 1.0, 1e-12);
  EXPECT_EQ(rig.processor.curveGain(rig.processor, 0.0), 1.0);
}

// The other domains give the same gain at the curve's points.
TEST(DynamicsProcessor, CurveDomainsAgreeAtThePoints) {
  for (const int32_t domain : {0, 1, 2}) {
    Rig rig;
    rig.rows = {Row(-20, 4)};
    rig.settings.CurveDomain = domain;
    rig.settings.UseSecondCurve = true;
    rig.Apply();
    EXPECT_EQ(rig.settings.SecondCurve.GetPointCount(), rig.settings.Curve.GetPointCount());
    const double top = Amp(20);
    EXPECT_NEAR(rig.processor.curveGain(rig.processor, top), Amp(-10) / top, 1e-9) << domain;
    EXPECT_NEAR(rig.processor.secondCurveGain(rig.processor, 0.1), 1.0, 1e-9) << domain;
    const std::vector<float> gains =
        rig.Run({std::vector<float>(64, static_cast<float>(top))}, true)[0];
    EXPECT_NEAR(gains.back(), Amp(-10) / top, 1e-6) << domain;
  }
}

// The linear domain's gains are the curves' linear-domain gains, level by level, with the
// levels rising and then falling through the segments.
TEST(DynamicsProcessor, LinearDomainGainsAreTheCurvesLinearGains) {
  Rig rig;
  rig.rows = {Row(-30, 2), Row(-10, 8)};
  rig.settings.CurveDomain = 0;
  rig.settings.UseSecondCurve = true;
  rig.Apply();
  YEnvelopeEvaluator first, second;
  first.Update(rig.settings.Curve, false, true);
  second.Update(rig.settings.SecondCurve, false, false);
  std::vector<double> levels;
  for (int32_t k = 0; k <= 60; ++k) levels.push_back(Amp(-60.0 + k));
  for (int32_t k = 60; k >= 0; --k) levels.push_back(Amp(-60.0 + k + 0.5));
  for (const double x : levels) {
    EXPECT_EQ(rig.processor.curveGain(rig.processor, x), LinearCurveGain(first, x)) << Db(x);
    EXPECT_EQ(rig.processor.secondCurveGain(rig.processor, x), LinearCurveGain(second, x)) << Db(x);
  }
  // The curves compress: 0 dB comes out 8.75 dB lower.
  EXPECT_LT(rig.processor.curveGain(rig.processor, 1.0), Amp(-6));
}

// In-place buffers (inputs = outputs, so the keys are the outputs) give what separate buffers
// give in every link form, with and without look-ahead, gains or signal.
TEST(DynamicsProcessor, KeysThatAreTheOutputs) {
  const Signals in = {Sine(1.0, 2000, 700.0), Sine(0.05, 2000, 300.0)};
  for (const double link : {1.0, 0.5, 0.0}) {
    for (const int32_t delay : {0, 32}) {
      for (const bool replace : {false, true}) {
        Signals results[2];
        for (const bool inPlace : {false, true}) {
          Rig rig(2);
          rig.rows = {Row(-30, 4)};
          rig.settings.Attack = 0.001;
          rig.settings.Release = 0.02;
          rig.processor.channelLink = link;
          rig.processor.delaySamples = delay;
          rig.Apply();
          results[inPlace] = rig.Run(in, replace, 200, inPlace);
        }
        EXPECT_EQ(results[0], results[1]) << link << " " << delay << " " << replace;
      }
    }
  }
}

TEST(DynamicsProcessor, LookAheadDelaysTheMainSignal) {
  Rig rig;
  rig.processor.delaySamples = 10;
  rig.Apply();
  EXPECT_TRUE(rig.processor.delayActive);
  const std::vector<float> in = Sine(0.5, 500);
  const std::vector<float> out = rig.Run({in}, false, 64)[0];
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(out[i], i < 10 ? 0.0f : in[i - 10], 1e-6) << i;
  }
  rig.processor.delaySamples = 0;
  rig.Apply();
  EXPECT_FALSE(rig.processor.delayActive);
  EXPECT_EQ(rig.channels[0]->delay.samples.capacity, 0);
  EXPECT_TRUE(rig.channels[0]->delay.IsPassThrough());
}

TEST(DynamicsProcessor, ExternalKeyDrivesTheGain) {
  Rig rig;
  rig.rows = {Row(-20, 4)};
  rig.processor.externalKeyChoice = true;
  rig.Apply();
  Signals keys = {std::vector<float>(200, 1.0f)};
  const std::vector<float> in = Sine(0.01, 200);
  const std::vector<float> out = rig.Run({in}, false, 64, false, &keys)[0];
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(out[i], in[i] * CompressorGain(0.0), 1e-7) << i;
  }
}

// The side chain's gain scales the key before detection; a gain of 0 is a silent key.
TEST(DynamicsProcessor, SideChainGainScalesTheKey) {
  for (const double keyGain : {1.0, 0.5, 0.0}) {
    Rig rig;
    rig.rows = {Row(-20, 4)};
    rig.processor.sideChain.SideChainGain = keyGain;
    rig.Apply();
    const Signals gains = rig.Run({std::vector<float>(64, 1.0f)}, true);
    const double want = keyGain > 0.0 ? CompressorGain(Db(keyGain)) : 1.0;
    EXPECT_NEAR(gains[0].back(), want, 1e-5) << keyGain;
  }
}

TEST(DynamicsProcessor, KeptLevelsAndGains) {
  Rig rig;
  rig.rows = {Row(-20, 4)};
  rig.settings.Amount = 0.5;
  rig.processor.keepLevel = true;
  rig.processor.keepGain = true;
  rig.Apply();
  const std::vector<float> gains = rig.Run({std::vector<float>(48, 1.0f)}, true, 48)[0];
  const YDynamicsProcessorChannel& channel = *rig.channels[0];
  ASSERT_EQ(channel.levels.count, 48);
  ASSERT_EQ(channel.gains.count, 48);
  EXPECT_EQ(channel.levels[47], 1.0f);
  // Kept before scaling: a x gain + 1 - a, as the output with unity factors.
  EXPECT_NEAR(channel.gains[47], 0.5 * CompressorGain(0.0) + 0.5, 1e-6);
  EXPECT_EQ(channel.gains[47], gains[47]);
  EXPECT_EQ(channel.levels.capacity, 64);
}

// Settled right after a reset; unsettled while a level above the silence threshold falls, or
// when a level is first seen; settled again once the level holds or is silent.
TEST(DynamicsProcessor, IsSettled) {
  Rig rig(2);
  rig.rows = {Row(-20, 4)};
  rig.processor.channelLink = 0.0;
  rig.settings.Release = 0.01;
  rig.settings.ReleaseMode =
      kDetectorSlow;  // a linear release: the level falls by e per 480 samples
  rig.Apply();
  const auto restart = [&rig] {
    for (YDynamicsProcessorChannel* state : rig.states) {
      rig.processor.ResetChannel(*state);
      rig.processor.PrepareChannel(*state);
    }
  };
  restart();
  EXPECT_TRUE(rig.processor.IsSettled(2, rig.states.data()));
  restart();

  const Signals loud = {std::vector<float>(64, 0.5f), std::vector<float>(64, 0.0f)};
  const Signals quiet = {std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f)};
  rig.Run(loud, true);
  EXPECT_FALSE(rig.processor.IsSettled(2, rig.states.data()));  // first level seen
  rig.Run(loud, true);
  EXPECT_TRUE(rig.processor.IsSettled(2, rig.states.data()));  // holding
  int32_t falling = 0;
  for (int32_t block = 0; block < 200; ++block) {
    rig.Run(quiet, true);
    if (rig.processor.IsSettled(2, rig.states.data())) break;
    ++falling;
  }
  // The level drops below 0.00001 after ln(0.5 / 0.00001) x 480 = 5193 samples, within the
  // 82nd block of 64: 81 blocks report a falling level.
  EXPECT_NEAR(falling, 81, 1);
  EXPECT_LT(rig.states[0]->state.level, 0.00001);
  EXPECT_TRUE(rig.processor.IsSettled(0, rig.states.data()));
  rig.processor.staticGain = true;
  rig.Run(loud, true);
  EXPECT_TRUE(rig.processor.IsSettled(2, rig.states.data()));
}

TEST(DynamicsProcessor, SilenceAndBadKeysStayFinite) {
  Rig rig(2);
  rig.rows = {Row(-20, 4)};
  rig.Apply();
  std::vector<float> bad(256, 0.0f);
  bad[3] = std::numeric_limits<float>::quiet_NaN();
  bad[4] = std::numeric_limits<float>::infinity();
  rig.Run({bad, std::vector<float>(256, 0.0f)}, true);
  const Signals after =
      rig.Run({std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)}, true);
  for (const std::vector<float>& channel : after) {
    EXPECT_TRUE(std::isfinite(channel.back()));
    EXPECT_NEAR(channel.back(), 1.0f, 1e-6);
  }
}

}  // namespace
