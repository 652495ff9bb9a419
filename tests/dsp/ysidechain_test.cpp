/*
 * Checks the key that YSideChain produces against formulas, reference scripts or a second
 * instance. The settings are public fields; SetSampleRate or UpdateBandLimits turns them into
 * filter sections, and Process then runs a block through the stages with the filter memory kept in
 * a separate YSideChainChannel. The EQ stage works differently: Process rebuilds its filters when
 * the Dirty flag is set, and skips the stage while another thread holds the lock. Init creates the
 * EQ bands and resets the settings, so tests that use it call it before changing them. Store both
 * saves and loads, depending on the archive mode.
 */
#include "dsp/ysidechain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <future>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "core/yvariant.h"
#include "dsp/eq/eq_xml_util.h"
#include "dsp/yscratchbuffer.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using eqtest::AttributeNames;
using testutil::Number;
using testutil::U;

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Unit amplitude, starting at phase zero. The phase is computed from the index, so rounding does
// not add up over long signals.
std::vector<float> Sine(double frequency, double rate, int32_t count) {
  std::vector<float> x(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    x[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * kPi * frequency * i / rate));
  }
  return x;
}

// Processes x in place in blocks of the given sizes, cycling through them.
void ProcessInBlocks(YSideChain& sc, YSideChainChannel& channel, std::vector<float>& x,
                     const std::vector<int32_t>& blocks, bool allowThreePhase = true) {
  const int32_t n = static_cast<int32_t>(x.size());
  size_t b = 0;
  for (int32_t at = 0; at < n;) {
    // The last block is cut to what is left: 4410 samples with {1024, 1025, 3} end in a block of
    // 306. The list must not be empty and its sizes must be above zero, or the loop cannot
    // advance.
    const int32_t take = std::min(blocks[b++ % blocks.size()], n - at);
    sc.Process(channel, x.data() + at, x.data() + at, take, allowThreePhase);
    at += take;
  }
}

// |H(f)| in dB of an impulse response.
double ResponseDb(const std::vector<float>& h, double frequency, double rate) {
  // A Fourier sum at one frequency, so the response must have died away within h; a cut-off tail
  // would falsify the result. A sum of exactly zero gives minus infinity.
  std::complex<double> sum = 0;
  const double w = 2 * kPi * frequency / rate;
  for (size_t n = 0; n < h.size(); ++n) sum += static_cast<double>(h[n]) * std::polar(1.0, -w * n);
  return 20 * std::log10(std::abs(sum));
}

bool IsPassThrough(const YBiquad& s) {
  // A first coefficient of 1 and four zeros make the output equal to the input; the dirty value of
  // 1 is required as well.
  return s.b0 == 1 && s.fa1 == 0 && s.b1 == 0 && s.fa2 == 0 && s.b2 == 0 && s.dirty == 1;
}

void Save(YSideChain& sc, YXmlItem& item, bool withBandLimits) {
  YArchive archive{YArchive::Storing, &item};
  sc.Store(archive, withBandLimits);
}
void Load(YSideChain& sc, YXmlItem& item, bool withBandLimits) {
  YArchive archive{0, &item};
  sc.Store(archive, withBandLimits);
}

TEST(SideChain, ActiveWhenAStageOrTheGainChangesTheKey) {
  struct Case {
    const char* what;
    void (*set)(YSideChain&);
    bool active;
  };
  const Case cases[] = {
      {"defaults", [](YSideChain&) {}, false},
      {"band limits switched on at their defaults", [](YSideChain& s) { s.EnabledSideChain = true; },
       false},
      {"gain within 1e-10 of unity", [](YSideChain& s) { s.SideChainGain = 1 + 5e-11; }, false},
      {"gain 0 (a silent key)", [](YSideChain& s) { s.SideChainGain = 0; }, true},
      {"gain 2", [](YSideChain& s) { s.SideChainGain = 2; }, true},
      {"psycho-acoustic", [](YSideChain& s) { s.DynamicsPsychoAcousticPrefiltering = true; }, true},
      {"K-weighting", [](YSideChain& s) { s.DynamicsPsychoAcousticPrefilteringITU1770 = true; },
       true},
      {"three-phase", [](YSideChain& s) { s.ThreePhaseFiltering = true; }, true},
      {"EQ", [](YSideChain& s) { s.SideChainEqEnabled = true; }, true},
      {"low-pass",
       [](YSideChain& s) {
         s.EnabledSideChain = true;
         s.SideChainMaxF = 5000;
       },
       true},
      {"high-pass",
       [](YSideChain& s) {
         s.EnabledSideChain = true;
         s.SideChainMinF = 100;
       },
       true},
  };
  for (const Case& c : cases) {
    YSideChain sc;
    // The setting comes before SetSampleRate, because the band limits count only once they have
    // been designed. Switched on at 20 and 20000 Hz they design no filter, so that case stays
    // inactive. A gain of 1 + 5e-11 lies inside the 1e-10 tolerance around unity, while 0 lies
    // outside it and has to silence the key.
    c.set(sc);
    sc.SetSampleRate(44100);
    EXPECT_EQ(sc.IsActive(), c.active) << c.what;
  }
}

TEST(SideChain, BandLimitCorners) {
  struct Case {
    double minF;
    double maxF;
    double q;  // both Q values
    bool highPass;
    bool lowPass;
  };
  // A corner less than 1 Hz from its default designs nothing: 20.5 and 19.2 leave the high-pass
  // off, while 21, exactly 1 Hz away, switches it on. The upper limit is 0.499 times the rate, so
  // 22005 Hz still gives a low-pass and 22006 does not. Each filter is decided on its own.
  const Case cases[] = {
      {20, 19999.5, 0.7, false, false},  // within 1 Hz of the defaults: no band limit
      {20, 20000.9, 0.7, false, false},
      {20, 19998, 0.7, false, true},
      {20, 22005, 0.7, false, true},      // 0.499 x 44100 = 22005.9
      {20, 22006, 0.7, false, false},
      {20, 23000, 0.7, false, false},
      {20.5, 20000, 0.7, false, false},
      {19.2, 20000, 0.7, false, false},
      {21, 20000, 0.7, true, false},
      {18.9, 20000, 0.7, true, false},
      {30000, 20000, 0.7, false, false},  // a high-pass corner above the limit
      // Stored numbers that cannot design a stable section switch it off.
      {kNaN, kNaN, 0.7, false, false},
      {kInf, kInf, 0.7, false, false},
      {-kInf, -kInf, 0.7, false, false},
      {0, 0, 0.7, false, false},
      {-100, -100, 0.7, false, false},
      {100, 5000, kNaN, false, false},
      {100, 5000, kInf, false, false},
      {100, 5000, 0, false, false},
      {100, 5000, -0.7, false, false},
      {100, 5000, 0.7, true, true},
  };
  for (const Case& c : cases) {
    YSideChain sc;
    sc.EnabledSideChain = true;
    sc.SideChainMinF = c.minF;
    sc.SideChainMaxF = c.maxF;
    // One value goes to both Q settings, so a bad Q has to switch off both filters in the same
    // row.
    sc.SideChainMaxQ = c.q;
    sc.SideChainResonance = c.q;
    sc.UpdateBandLimits(44100);
    EXPECT_EQ(sc.sampleRate, 44100);
    const std::string what = "minF " + Number(c.minF) + " maxF " + Number(c.maxF) + " q " + Number(c.q);
    EXPECT_EQ(sc.highPassActive, c.highPass) << what;
    EXPECT_EQ(sc.lowPassActive, c.lowPass) << what;
    if (c.lowPass) {
      EXPECT_EQ(sc.lowPass.type, YBiquadType::LowPass) << what;
      EXPECT_EQ(sc.lowPass.frequency, c.maxF) << what;
      EXPECT_EQ(sc.lowPass.sampleRate, 44100) << what;
      EXPECT_EQ(sc.lowPass.q, c.q) << what;
    }
    if (c.highPass) {
      EXPECT_EQ(sc.highPass.type, YBiquadType::HighPass) << what;
      EXPECT_EQ(sc.highPass.frequency, c.minF) << what;
      EXPECT_EQ(sc.highPass.q, c.q) << what;
    }
  }
}

TEST(SideChain, BandLimitsFollowTheSwitchAndTheRate) {
  YSideChain sc;
  sc.SideChainMinF = 100;
  sc.SideChainMaxF = 15000;
  // Two different values show which setting feeds which filter: SideChainResonance becomes the
  // low-pass Q and SideChainMaxQ the high-pass Q.
  sc.SideChainResonance = 1.5;
  sc.SideChainMaxQ = 0.9;
  sc.SetSampleRate(44100);
  EXPECT_FALSE(sc.lowPassActive);
  EXPECT_FALSE(sc.highPassActive);

  sc.EnabledSideChain = true;
  sc.UpdateBandLimits(44100);
  EXPECT_TRUE(sc.lowPassActive);
  EXPECT_TRUE(sc.highPassActive);
  EXPECT_EQ(sc.lowPass.q, 1.5);
  EXPECT_EQ(sc.highPass.q, 0.9);

  // 15000 Hz is above 0.499 x 22050.
  sc.SetSampleRate(22050);
  // The limit drops to 11002.95 Hz, which removes the low-pass, while the 100 Hz high-pass is
  // designed again for the new rate.
  EXPECT_FALSE(sc.lowPassActive);
  EXPECT_TRUE(sc.highPassActive);
  EXPECT_EQ(sc.highPass.sampleRate, 22050);

  sc.EnabledSideChain = false;
  sc.UpdateBandLimits(22050);
  EXPECT_FALSE(sc.lowPassActive);
  EXPECT_FALSE(sc.highPassActive);
}

TEST(SideChain, RateBelowOneHertzKeepsEveryDesign) {
  YSideChain sc;
  sc.EnabledSideChain = true;
  sc.SideChainMaxF = 5000;
  sc.SetSampleRate(44100);
  ASSERT_TRUE(sc.lowPassActive);
  const double b0 = sc.kWeightingSections[0].b0;
  // Such a rate is stored but designs nothing, so the sections made for 44100 Hz stay in place.
  for (double rate : {0.5, 0.0, -44100.0, kNaN}) {
    sc.SetSampleRate(rate);
    EXPECT_TRUE(std::isnan(rate) ? std::isnan(sc.sampleRate) : sc.sampleRate == rate);
    EXPECT_TRUE(sc.lowPassActive) << rate;
    EXPECT_EQ(sc.lowPass.sampleRate, 44100) << rate;
    EXPECT_EQ(sc.kWeightingSections[0].b0, b0) << rate;
    EXPECT_EQ(sc.psychoAcousticSections[0].sampleRate, 44100) << rate;
  }
}

TEST(SideChain, PsychoAcousticSectionsAboveNyquistPassThrough) {
  // The section frequencies: 94.0, 22.27, 1371.29 and 6396.52 Hz.
  const double frequency[4] = {std::pow(10.0, 1.973123), std::pow(10.0, 1.347759),
                               std::pow(10.0, 3.137128), std::pow(10.0, 3.805944)};
  const YBiquadType type[4] = {YBiquadType::HighPass, YBiquadType::LowShelf, YBiquadType::Peak,
                               YBiquadType::HighShelf};
  const double q[4] = {0.273167, 0.457839, 2.248291, 0.41};
  const double gain[4] = {0, -17.494531, -3.0, 13.152};
  struct Case {
    double rate;
    bool passThrough[4];
  };
  // A section passes through when its frequency lies above half the rate. At 12000 Hz the limit is
  // 6000, which the 6396.52 Hz high shelf exceeds; at 2000 Hz it is 1000, and the 1371.29 Hz peak
  // goes as well.
  const Case cases[] = {
      {44100, {false, false, false, false}},
      {16000, {false, false, false, false}},
      {12000, {false, false, false, true}},
      {8000, {false, false, false, true}},
      {2000, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    YSideChain sc;
    sc.DynamicsPsychoAcousticPrefiltering = true;
    sc.SetSampleRate(c.rate);
    // The count stays 4 at each rate: a section that cannot be designed keeps its place in the
    // cascade and copies its input.
    EXPECT_EQ(sc.psychoAcousticCount, 4);
    for (int k = 0; k < 4; ++k) {
      const YBiquad& s = sc.psychoAcousticSections[k];
      EXPECT_EQ(IsPassThrough(s), c.passThrough[k]) << "rate " << c.rate << " section " << k;
      if (!c.passThrough[k]) {
        EXPECT_EQ(s.sampleRate, c.rate);
        EXPECT_NEAR(s.frequency, frequency[k], 1e-9 * frequency[k]);
        EXPECT_EQ(s.type, type[k]);
        EXPECT_EQ(s.q, q[k]);
        EXPECT_EQ(s.gain, gain[k]);
      }
    }
    // The weighting stays a bounded filter: a full-scale sine sweep-like input stays finite.
    YSideChainChannel channel;
    std::vector<float> x = Sine(0.3 * c.rate, c.rate, 4096);
    ProcessInBlocks(sc, channel, x, {512});
    // The strongest boost, 13.152 dB, is a factor of about 4.5. A bound of 10 leaves room for the
    // onset and still catches a section whose output grows.
    for (float v : x) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10) << c.rate;
  }
}

TEST(SideChain, KWeightingMatchesThePublishedPreFilterAt48k) {
  YSideChain sc;
  sc.DynamicsPsychoAcousticPrefilteringITU1770 = true;
  sc.SetSampleRate(48000);
  ASSERT_EQ(sc.kWeightingCount, 2);
  YSideChainChannel channel;
  // 65536 samples are about 1.37 s at 48 kHz, long enough for the impulse response to fade before
  // ResponseDb sums it.
  std::vector<float> h(1 << 16, 0.0f);
  h[0] = 1;
  // Short and long blocks, so both paths of the cascade kernel carry the state.
  ProcessInBlocks(sc, channel, h, {1, 3, 7, 1000, 4096});

  std::vector<double> frequencies;
  std::vector<std::string> args;
  for (double f = 20; f < 23000; f *= 1.25) {
    frequencies.push_back(f);
    args.push_back(Number(f));
  }
  const std::string output = testutil::RunReference("k_weighting_published.py", args);
  const auto lines = testutil::ParseLines(output);
  // The script answers with one line per frequency, in the order of the arguments. Fewer lines
  // would make the loop read past the end, so this check has to be an ASSERT.
  ASSERT_GE(lines.size(), frequencies.size());
  for (size_t i = 0; i < frequencies.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 1u);
    EXPECT_NEAR(ResponseDb(h, frequencies[i], 48000), lines[i][0], 0.05)
        << frequencies[i] << " Hz";
  }
}

// The envelope of a sine after the rectifier, past the settling of the phase network.
std::vector<float> ThreePhaseEnvelope(const std::vector<int32_t>& blocks, int32_t settle,
                                      int32_t length) {
  YSideChain sc;
  sc.ThreePhaseFiltering = true;
  sc.SetSampleRate(44100);
  YSideChainChannel channel;
  std::vector<float> x = Sine(1000, 44100, settle + length);
  ProcessInBlocks(sc, channel, x, blocks);
  return std::vector<float>(x.begin() + settle, x.end());
}

TEST(SideChain, ThreePhaseTurnsASineIntoASmoothEnvelope) {
  YSideChain sc;
  // The three-phase switch is left off here: the network sections are designed all the same.
  sc.SetSampleRate(44100);
  // The network is fixed at 44100 Hz whatever the rate (chain A: even sections).
  const double network[8][2] = {{11629.519168, 0.089854}, {14284.124297, 0.186869},
                                {13678.523730, 0.282245}, {16529.744963, 0.106929},
                                {10391.091572, 0.365443}, {15265.468762, 0.432385},
                                {72.411621, 0.289566},    {222.787805, 0.342432}};
  YSideChain at96k;
  at96k.SetSampleRate(96000);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(sc.phaseNetwork[k].type, YBiquadType::AllPass) << k;
    EXPECT_NEAR(sc.phaseNetwork[k].frequency, network[k][0], 1e-6) << k;
    EXPECT_NEAR(sc.phaseNetwork[k].q, network[k][1], 1e-6) << k;
    EXPECT_EQ(at96k.phaseNetwork[k].sampleRate, 44100) << k;
  }

  // 44100 samples are 1000 periods of 44.1 samples, so the analysis span holds whole periods
  // of every harmonic of 1 kHz.
  const int32_t settle = 8820;
  const int32_t span = 44100;
  const std::vector<float> y = ThreePhaseEnvelope({512}, settle, span);
  std::string text;
  for (float v : y) text += Number(v) + "\n";
  // The script reads the envelope from a file, one value per line, and also gets the total length
  // of 52920 samples, settling included.
  const testutil::TempFile file(text);
  ASSERT_TRUE(file.ok);
  const std::string output =
      testutil::RunReference("three_phase_envelope.py", {std::to_string(settle + span), file.path});
  const auto lines = testutil::ParseLines(output);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_LT(lines[0][0], 1e-4) << "largest difference to the reference";

  // An ideal quadrature gives 0.8536 ((1 + sqrt 2) / (2 sqrt 2)) to 0.9239 (cos(pi / 8)); the
  // network's 0.8 degree error at 1 kHz widens that to 0.8477 .. 0.9283.
  const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
  EXPECT_GE(*lo, 0.8470);
  EXPECT_LE(*hi, 0.9290);
  EXPECT_NEAR(*hi, lines[0][2], 1e-4);
  // The limits above are one-sided, and a constant of 0.9 would pass them. These two require the
  // envelope to reach below 0.8556 and above 0.9219.
  EXPECT_LT(*lo, 0.8536 + 0.002);
  EXPECT_GT(*hi, 0.9239 - 0.002);

  // The ripple repeats every eighth of a period: its strongest line is at 8 kHz; the lines
  // between the multiples of 8 kHz come from the phase error only.
  auto line = [&y](double f) {
    // With 44100 samples at 44100 Hz the whole multiples of 1 kHz fall on exact bins, so one
    // harmonic does not leak into another. The sum is divided by the length, so a sine of
    // amplitude A reads as A / 2.
    std::complex<double> sum = 0;
    for (size_t n = 0; n < y.size(); ++n) {
      sum += static_cast<double>(y[n]) * std::polar(1.0, -2 * kPi * f * static_cast<double>(n) / 44100);
    }
    return std::abs(sum) / static_cast<double>(y.size());
  };
  const double ripple = line(8000);
  // Without this floor a flat envelope would leave the next comparisons judging rounding noise.
  EXPECT_GT(ripple, 0.01);
  for (int k = 1; k < 16; ++k) {
    if (k == 8) continue;
    EXPECT_LT(line(1000.0 * k), ripple / 4) << k << " kHz";
  }
}

TEST(SideChain, ThreePhaseDoesNotDependOnTheBlockSize) {
  // One block of 4410 samples, because ProcessInBlocks cuts the 44100 to the signal length. A
  // settle of 0 keeps the onset in the comparison, so state lost between early blocks shows too.
  const std::vector<float> whole = ThreePhaseEnvelope({44100}, 0, 4410);
  // 1024 and 1025 lie on either side of the size at which the scratch memory moves from the stack
  // to the pool, so the second list switches between the two while the filter state carries on.
  for (const std::vector<int32_t>& blocks :
       {std::vector<int32_t>{1}, std::vector<int32_t>{1024, 1025, 3}, std::vector<int32_t>{2000}}) {
    const std::vector<float> split = ThreePhaseEnvelope(blocks, 0, 4410);
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_NEAR(split[i], whole[i], 1e-5) << "sample " << i << ", first block " << blocks[0];
    }
  }
}

TEST(SideChain, ThreePhaseRunsOnlyWhenAllowed) {
  YSideChain sc;
  sc.ThreePhaseFiltering = true;
  sc.SetSampleRate(44100);
  YSideChainChannel channel;
  const std::vector<float> x = Sine(1000, 44100, 300);
  std::vector<float> y(x.size());
  // The switch is on but the last argument forbids the stage. No other stage is on, so the output
  // must be an exact copy.
  sc.Process(channel, x.data(), y.data(), 300, false);
  EXPECT_EQ(y, x);
}

TEST(SideChain, ThreePhaseScratchComesFromThePoolAbove1024Samples) {
  YSideChain sc;
  sc.ThreePhaseFiltering = true;
  sc.SetSampleRate(44100);
  YSideChainChannel channel;
  // 1025 floats take 4100 bytes, just over the 4096 of class 2, so the blocks come from class 3.
  const int32_t pooledClass = YScratchBuffer::ClassOf(1025 * 4);
  auto pooledBlocks = [] {
    int32_t total = GetScratchBufferPool().large.count;
    for (const YScratchBufferList& list : GetScratchBufferPool().classes) total += list.count;
    return total;
  };

  // The pool is shared by the process, so blocks left by other tests would upset the counts.
  YScratchBuffer::FreeAll();
  std::vector<float> x = Sine(1000, 44100, 1025);
  sc.Process(channel, x.data(), x.data(), 1024, true);
  EXPECT_EQ(pooledBlocks(), 0) << "1024 samples stay on the stack";

  sc.Process(channel, x.data(), x.data(), 1025, true);
  // Three free nodes mean that three blocks were out at the same time. Taken one after another,
  // they would have been one reused node.
  EXPECT_EQ(GetScratchBufferPool().ListOf(pooledClass).count, 3) << "three blocks, returned";
  EXPECT_EQ(pooledBlocks(), 3);
  YScratchBuffer::FreeAll();
}

TEST(SideChain, GainScalesTheKey) {
  const std::vector<float> x = Sine(440, 44100, 64);
  struct Case {
    double gain;
    bool withStage;
  };
  // Without a stage, plain is inactive and the reference is x itself. With it, both sides run the
  // 10 kHz low-pass, each on its own channel so that they share no state.
  for (const Case c : {Case{0.5, false}, Case{0, false}, Case{-2, false}, Case{1, true},
                       Case{0.25, true}}) {
    YSideChain sc;
    sc.SideChainGain = c.gain;
    sc.EnabledSideChain = c.withStage;
    sc.SideChainMaxF = 10000;
    sc.SetSampleRate(44100);
    YSideChain plain;
    plain.EnabledSideChain = c.withStage;
    plain.SideChainMaxF = 10000;
    plain.SetSampleRate(44100);
    YSideChainChannel channel;
    YSideChainChannel plainChannel;
    std::vector<float> y(x.size());
    std::vector<float> reference(x.size());
    sc.Process(channel, x.data(), y.data(), 64, true);
    plain.Process(plainChannel, x.data(), reference.data(), 64, true);
    for (size_t i = 0; i < x.size(); ++i) {
      // Exact equality relies on the gain being a single float multiplication after the filters;
      // applied before them it could round differently.
      ASSERT_EQ(y[i], reference[i] * static_cast<float>(c.gain)) << "gain " << c.gain << " at " << i;
    }
  }
}

TEST(SideChain, InPlaceGivesTheSameKeyAsOutOfPlace) {
  const std::vector<float> x = Sine(700, 44100, 3000);
  YSideChain sc;
  // Init comes first: it returns the settings to their defaults and creates the bands used two
  // lines down.
  sc.Init(nullptr);
  sc.SideChainEqEnabled = true;
  sc.eq.Bands[3]->Y = 6;
  sc.EnabledSideChain = true;
  sc.SideChainMinF = 60;
  sc.SideChainMaxF = 9000;
  sc.DynamicsPsychoAcousticPrefiltering = true;
  sc.DynamicsPsychoAcousticPrefilteringITU1770 = true;
  sc.ThreePhaseFiltering = true;
  sc.SideChainGain = 0.8;
  sc.SetSampleRate(44100);
  YSideChainChannel a;
  YSideChainChannel b;
  std::vector<float> outOfPlace(x.size());
  std::vector<float> inPlace = x;
  // Blocks of 1500 samples make the three-phase stage use pool memory, and the second block has to
  // continue from the state the first one left.
  for (int32_t at = 0; at < 3000; at += 1500) {
    sc.Process(a, x.data() + at, outOfPlace.data() + at, 1500, true);
    sc.Process(b, inPlace.data() + at, inPlace.data() + at, 1500, true);
  }
  EXPECT_EQ(inPlace, outOfPlace);
  // Everything off: out of place is a copy.
  YSideChain off;
  off.SetSampleRate(44100);
  // Filled with 5 so that an output left unwritten cannot pass for a copy.
  std::vector<float> copy(x.size(), 5.0f);
  off.Process(a, x.data(), copy.data(), 3000, true);
  EXPECT_EQ(copy, x);
}

// Every setting off its default.
void SetAllSettings(YSideChain& sc) {
  // SideChainEqEnabled is left as it is, so saving these settings writes no EQ attribute.
  sc.EnabledSideChain = true;
  sc.SideChainMinF = 80;
  sc.SideChainMaxF = 12000;
  sc.SideChainResonance = 1.25;
  sc.SideChainMaxQ = 0.9;
  sc.SideChainGain = 0.5;
  sc.DynamicsPsychoAcousticPrefiltering = true;
  sc.DynamicsPsychoAcousticPrefilteringITU1770 = true;
  sc.ThreePhaseFiltering = true;
}

void ExpectSettings(const YSideChain& sc, const YSideChain& expected, bool bandLimits,
                    const char* what) {
  EXPECT_EQ(sc.EnabledSideChain, expected.EnabledSideChain) << what;
  // SideChainGain belongs to this group although it is no corner or Q: Store skips it too when
  // called without band limits. EnabledSideChain is stored in both cases and is compared above.
  if (bandLimits) {
    EXPECT_EQ(sc.SideChainMinF, expected.SideChainMinF) << what;
    EXPECT_EQ(sc.SideChainMaxF, expected.SideChainMaxF) << what;
    EXPECT_EQ(sc.SideChainResonance, expected.SideChainResonance) << what;
    EXPECT_EQ(sc.SideChainMaxQ, expected.SideChainMaxQ) << what;
    EXPECT_EQ(sc.SideChainGain, expected.SideChainGain) << what;
  }
  EXPECT_EQ(sc.DynamicsPsychoAcousticPrefiltering, expected.DynamicsPsychoAcousticPrefiltering)
      << what;
  EXPECT_EQ(sc.DynamicsPsychoAcousticPrefilteringITU1770,
            expected.DynamicsPsychoAcousticPrefilteringITU1770)
      << what;
  EXPECT_EQ(sc.ThreePhaseFiltering, expected.ThreePhaseFiltering) << what;
  EXPECT_EQ(sc.SideChainEqEnabled, expected.SideChainEqEnabled) << what;
}

TEST(SideChainStore, DefaultsWriteNothing) {
  for (bool withBandLimits : {true, false}) {
    YSideChain sc;
    YXmlItem item;
    Save(sc, item, withBandLimits);
    EXPECT_TRUE(AttributeNames(item).empty());
    EXPECT_EQ(item.subItems.count, 0);
  }
  // Within 1e-10 of a default still counts as the default.
  YSideChain near;
  near.SideChainGain = 1 + 5e-11;
  near.SideChainMinF = 20 - 5e-11;
  YXmlItem item;
  Save(near, item, true);
  EXPECT_TRUE(AttributeNames(item).empty());
}

TEST(SideChainStore, RoundTripWithAndWithoutBandLimits) {
  YSideChain original;
  SetAllSettings(original);

  YXmlItem full;
  Save(original, full, true);
  EXPECT_EQ(AttributeNames(full),
            (std::vector<std::string>{"EnabledSideChain", "SideChainMinF", "SideChainMaxF",
                                      "SideChainResonance", "SideChainMaxQ", "SideChainGain",
                                      "DynamicsPsychoAcousticPrefiltering",
                                      "DynamicsPsychoAcousticPrefilteringITU1770",
                                      "ThreePhaseFiltering"}));
  YSideChain loaded;
  Load(loaded, full, true);
  ExpectSettings(loaded, original, true, "with band limits");

  YXmlItem reduced;
  Save(original, reduced, false);
  EXPECT_EQ(AttributeNames(reduced),
            (std::vector<std::string>{"EnabledSideChain", "DynamicsPsychoAcousticPrefiltering",
                                      "DynamicsPsychoAcousticPrefilteringITU1770",
                                      "ThreePhaseFiltering"}));
  // Without band limits the five numbers are neither read nor reset, even when present.
  YSideChain kept;
  kept.SideChainMinF = 33;
  kept.SideChainGain = 3;
  Load(kept, full, false);
  ExpectSettings(kept, original, false, "without band limits");
  // The item holds 80, 12000 and 0.5 for these three.
  EXPECT_EQ(kept.SideChainMinF, 33);
  EXPECT_EQ(kept.SideChainMaxF, 20000);
  EXPECT_EQ(kept.SideChainGain, 3);
}

TEST(SideChainStore, AbsentKeysLoadTheDefaults) {
  YSideChain sc;
  // Starts from changed values, because a missing key has to bring back the default and not keep
  // the old value: Save leaves defaults out, so absence is how a default is stored.
  SetAllSettings(sc);
  YXmlItem empty;
  Load(sc, empty, true);
  ExpectSettings(sc, YSideChain(), true, "empty item");

  // A flag stored as 0 loads as off.
  YSideChain flagged;
  flagged.ThreePhaseFiltering = true;
  YXmlItem item;
  YVariant zero;
  // Written by hand, since Save leaves out a flag that is off.
  zero.SetInt8(0);
  item.SetAttribute(YXmlKey(U("ThreePhaseFiltering")), zero);
  Load(flagged, item, true);
  EXPECT_FALSE(flagged.ThreePhaseFiltering);
}

TEST(SideChain, ClearStateZeroesEveryFilterState) {
  YSideChain sc;
  SetAllSettings(sc);
  sc.SetSampleRate(44100);
  YSideChainChannel channel;
  std::vector<float> x = Sine(900, 44100, 2000);
  const std::vector<float> input = x;
  ProcessInBlocks(sc, channel, x, {2000});
  const std::vector<float> first = x;

  sc.ClearState(channel);
  auto zero = [](const YBiquadState& s) { return s.y1 == 0 && s.x1 == 0 && s.y2 == 0 && s.x2 == 0; };
  EXPECT_TRUE(zero(channel.lowPass));
  EXPECT_TRUE(zero(channel.highPass));
  for (const YBiquadState& s : channel.psychoAcoustic) EXPECT_TRUE(zero(s));
  for (const YBiquadState& s : channel.kWeighting) EXPECT_TRUE(zero(s));
  for (const YBiquadState& s : channel.phaseNetwork) EXPECT_TRUE(zero(s));
  // A cleared channel starts over exactly like a new one.
  x = input;
  ProcessInBlocks(sc, channel, x, {2000});
  EXPECT_EQ(x, first);
}

// ---- the EQ stage ----

constexpr int32_t kEqBand = 3;  // the one band of the six-band layout that starts enabled

// A side chain set up as its owners set it up, with only the EQ stage on and the enabled band
// boosting (or cutting) by gainDb at its centre frequency.
void PrepareEq(YSideChain& sc, double gainDb) {
  // Init resets the settings, so the switch and the gain are set after it. Once this function
  // returns, Dirty and RateChanged are set and the first Process builds the filters.
  sc.Init(nullptr);
  sc.SideChainEqEnabled = true;
  sc.eq.Bands[kEqBand]->Y = gainDb;
  sc.SetSampleRate(44100);
}

// X is the base-10 logarithm of the frequency in Hz, so X = 3 means 1000 Hz.
double EqBandFrequency(const YSideChain& sc) { return std::pow(10.0, sc.eq.Bands[kEqBand]->X); }

// The steady amplitude of the key for a sine at the band's centre.
double EqKeyAmplitude(YSideChain& sc, YSideChainChannel& channel) {
  std::vector<float> x = Sine(EqBandFrequency(sc), 44100, 8192);
  ProcessInBlocks(sc, channel, x, {512});
  double peak = 0;
  // The first 4096 samples are skipped. They hold the onset and, on a channel used before, the
  // jump from the previous tone's state. The highest sample can lie a little under the true
  // amplitude, so callers compare with a tolerance.
  for (size_t i = 4096; i < x.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
  return peak;
}

TEST(SideChainEq, InitBuildsASixBandSerialEq) {
  YSideChain sc;
  // Gives Init something to undo: changed settings, a rate and two nonzero filter states.
  SetAllSettings(sc);
  sc.SetSampleRate(48000);
  auto* state = new YDetectorChannel();
  state->highPassStates[2].y1 = 1;
  state->lowPassStates[9].x2 = -1;
  sc.eq.ChannelStates.Add(state);

  // The binding to a real owning plug-in is checked with the modules that own side chains.
  sc.Init(nullptr);
  ExpectSettings(sc, YSideChain(), true, "after Init");
  // Init also forgets the rate, so SetSampleRate has to follow before processing.
  EXPECT_EQ(sc.sampleRate, 0);
  EXPECT_EQ(sc.eq.Owner, nullptr);
  EXPECT_EQ(sc.eq.BandCount, 6);
  EXPECT_FALSE(sc.eq.SumBands);
  ASSERT_EQ(sc.eq.Bands.GetCount(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(sc.eq.Bands[i]->Enabled, i == kEqBand) << i;
  // state is read after Init, which clears the channel in place and does not replace it.
  EXPECT_EQ(state->highPassStates[2].y1, 0);
  EXPECT_EQ(state->lowPassStates[9].x2, 0);
}

TEST(SideChainEq, ProcessRebuildsTheFiltersOnceAfterAChange) {
  YSideChain sc;
  PrepareEq(sc, 12);
  EXPECT_TRUE(sc.IsActive());
  EXPECT_TRUE(sc.eq.Dirty);
  EXPECT_TRUE(sc.eq.RateChanged);
  YSideChainChannel channel;
  EXPECT_NEAR(EqKeyAmplitude(sc, channel), std::pow(10.0, 12.0 / 20), 0.02);
  EXPECT_FALSE(sc.eq.Dirty);
  ASSERT_NE(channel.eq, nullptr);
  EXPECT_EQ(channel.eq->sectionStates.GetCount(), sc.eq.FilterCount);

  // A change reaches the key through the flag alone.
  sc.eq.Bands[kEqBand]->Y = -12;
  sc.eq.Bands[kEqBand]->SetCurrentToTargets();
  sc.eq.Dirty = true;
  EXPECT_NEAR(EqKeyAmplitude(sc, channel), std::pow(10.0, -12.0 / 20), 0.005);

  // Switched off, the stage leaves the key alone and keeps the channel's state.
  sc.SideChainEqEnabled = false;
  const std::vector<float> x = Sine(1000, 44100, 256);
  std::vector<float> y(x.size());
  sc.Process(channel, x.data(), y.data(), 256, true);
  EXPECT_EQ(y, x);
  EXPECT_NE(channel.eq, nullptr);
}

TEST(SideChainEq, AHeldLockSkipsTheEqStageWithoutWaiting) {
  YSideChain sc;
  PrepareEq(sc, 12);
  YCriticalSection lock;
  sc.eq.Lock = &lock;
  YSideChainChannel channel;
  // Builds the +12 dB filters first. While the lock is held the amplitude must be 1.0, which
  // differs from both these filters (3.98) and the waiting -12 dB ones (0.25), so the use of
  // either would show.
  const double boosted = EqKeyAmplitude(sc, channel);
  ASSERT_NEAR(boosted, std::pow(10.0, 12.0 / 20), 0.02);

  sc.eq.Bands[kEqBand]->Y = -12;
  sc.eq.Bands[kEqBand]->SetCurrentToTargets();
  sc.eq.Dirty = true;
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    lock.Lock(true, true, false);
    held.set_value();
    release.get_future().wait();
    lock.Unlock(true);
  });
  // Without this wait the key could be processed before the other thread has the lock.
  held.get_future().wait();
  // Another thread may be rebuilding the filters: they are not read, the key passes as it is.
  EXPECT_NO_THROW(EXPECT_NEAR(EqKeyAmplitude(sc, channel), 1.0, 1e-3));
  EXPECT_TRUE(sc.eq.Dirty) << "the next block tries again";
  release.set_value();
  holder.join();

  EXPECT_NEAR(EqKeyAmplitude(sc, channel), std::pow(10.0, -12.0 / 20), 0.005);
  EXPECT_FALSE(sc.eq.Dirty);
  // The lock was given back: another thread can take it.
  bool taken = false;
  // A new thread is needed because the lock is re-entrant: this thread would get it even if
  // Process had kept it.
  std::thread([&] {
    taken = lock.Lock(false, true, false);
    if (taken) lock.Unlock(true);
  }).join();
  EXPECT_TRUE(taken);

  // On the owner's own thread the lock is re-entrant: a holder there still rebuilds.
  sc.eq.Bands[kEqBand]->Y = 6;
  sc.eq.Bands[kEqBand]->SetCurrentToTargets();
  sc.eq.Dirty = true;
  // Process takes the lock a second time on this same thread, so the rebuild goes ahead and the
  // amplitude becomes about 1.995, which is 6 dB.
  lock.Lock(true, true, false);
  EXPECT_NEAR(EqKeyAmplitude(sc, channel), std::pow(10.0, 6.0 / 20), 0.01);
  lock.Unlock(true);
  EXPECT_FALSE(sc.eq.Dirty);
}

TEST(SideChainEq, ClearStateZeroesTheEqState) {
  YSideChain sc;
  PrepareEq(sc, 12);
  YSideChainChannel channel;
  const double first = EqKeyAmplitude(sc, channel);
  ASSERT_NE(channel.eq, nullptr);
  ASSERT_GT(channel.eq->sectionStates.GetCount(), 0);
  // Set by hand so that clearing them shows even if the tone never touched these two states.
  channel.eq->highPassStates[0].y1 = 1;
  channel.eq->lowPassStates[5].x1 = 1;
  sc.ClearState(channel);
  auto zero = [](const YBiquadState& s) { return s.y1 == 0 && s.x1 == 0 && s.y2 == 0 && s.x2 == 0; };
  for (const YBiquadState& s : channel.eq->sectionStates) EXPECT_TRUE(zero(s));
  for (const YBiquadState& s : channel.eq->highPassStates) EXPECT_TRUE(zero(s));
  for (const YBiquadState& s : channel.eq->lowPassStates) EXPECT_TRUE(zero(s));
  EXPECT_EQ(EqKeyAmplitude(sc, channel), first);
}

TEST(SideChainEq, StoredOnlyWhileEnabled) {
  YSideChain sc;
  sc.Init(nullptr);
  YXmlItem off;
  Save(sc, off, true);
  EXPECT_TRUE(eqtest::ChildNames(off).empty());

  sc.SideChainEqEnabled = true;
  sc.eq.Bands[kEqBand]->Y = 7.5;
  sc.eq.AutoListenEnabled = true;
  YXmlItem on;
  Save(sc, on, true);
  // The other settings are at their defaults, so the switch is the one attribute; the EQ's own
  // values go into the child element.
  EXPECT_EQ(AttributeNames(on), std::vector<std::string>{"SideChainEqEnabled"});
  ASSERT_EQ(eqtest::ChildNames(on), std::vector<std::string>{"SideChainEq"});
  EXPECT_EQ(eqtest::Attr(eqtest::Child(on, "SideChainEq"), "AutoListenEnabled"), "1");

  YSideChain loaded;
  loaded.Init(nullptr);
  Load(loaded, on, true);
  EXPECT_TRUE(loaded.SideChainEqEnabled);
  EXPECT_EQ(loaded.eq.Bands[kEqBand]->Y, 7.5);
  EXPECT_TRUE(loaded.eq.AutoListenEnabled);

  // The same element with the EQ switched off in the item is not read.
  YXmlItem disabled;
  // Saved with the EQ on and then marked off by hand, which gives an item that has the child
  // element but a switch of 0.
  Save(sc, disabled, true);
  YVariant no;
  no.SetInt8(0);
  disabled.SetAttribute(YXmlKey(U("SideChainEqEnabled")), no);
  YSideChain untouched;
  untouched.Init(nullptr);
  untouched.SideChainEqEnabled = true;
  untouched.eq.Bands[0]->Y = -4;
  untouched.eq.Bands[kEqBand]->Enabled = false;
  Load(untouched, disabled, true);
  EXPECT_FALSE(untouched.SideChainEqEnabled);
  EXPECT_EQ(untouched.eq.Bands[0]->Y, -4);
  EXPECT_FALSE(untouched.eq.Bands[kEqBand]->Enabled);
  // The child stores AutoListenEnabled as 1, so false here shows that it was not read.
  EXPECT_FALSE(untouched.eq.AutoListenEnabled);
}

}  // namespace
