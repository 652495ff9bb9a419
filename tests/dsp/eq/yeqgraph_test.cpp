/*
 * Checks the filter sections an EQ graph designs from its bands, cut stages and listening
 * settings, and the dB curves computed from them. The Eq helper fills the bands and runs the
 * design; UpdateFilters then leaves the sections in Filters, of which the first FilterCount count.
 * A YEqResponse picks its sections from the graph in Refresh, which has to run before GetResponse
 * and again after a change. The response tests compare those curves with values from a Python
 * script, fed the same frequency grid. The other tests look at the sections, flags, events and
 * locking directly.
 */
#include "dsp/eq/yeqgraph.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "core/ylock.h"
#include "dsp/eq/yeqresponse.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::Number;
using testutil::ParseLines;

// An EQ at rate with the given bands (owned by the EQ) set up and designed.
struct Eq {
  // New bands start enabled, so a test that wants the cut stages alone has to switch band 0 off.
  // The rate is written straight into the field, which lets a test begin with rate 0, the state
  // before set-up.
  explicit Eq(double rate, int32_t bands = 1) {
    graph.BandCount = bands;
    for (int32_t i = 0; i < bands; ++i) graph.Bands.Add(new YEqBand());
    graph.SampleRate = rate;
  }
  YEqBand& Band(int32_t i = 0) { return *graph.Bands[i]; }
  // Sets the targets and Current values of band i.
  YEqBand& Set(int32_t type, double hz, double gain, double q, int32_t i = 0) {
    // Frequency is held as log10 of Hz, so 1000 Hz becomes X = 3. Q is held as a width from 0 to
    // 1, where 0 stands for Q 20 and 1 for Q 0.05. Setting the Current values here matters for
    // tests that call UpdateFilters without SetSampleRate, which would also do it.
    YEqBand& b = Band(i);
    b.Type = type;
    b.X = std::log10(hz);
    b.Y = gain;
    b.Width = EqQToWidth(q);
    b.SetCurrentToTargets();
    return b;
  }
  void Design() {
    // SetSampleRate raises Dirty, so the flag is cleared after it. A later Refresh then reads the
    // sections designed here instead of redesigning them.
    graph.SetSampleRate(1, graph.SampleRate);
    graph.Dirty = false;
    graph.UpdateFilters();
  }
  // Valid for i below FilterCount; entries past it are left over from earlier, longer designs.
  const YEqFilter& Filter(int32_t i) { return *graph.Filters[i]; }
  YEqGraph graph;
};

// The grid of the response comparisons: 20 Hz to just below the Nyquist frequency.
std::vector<double> FrequencyGrid(double rate) {
  std::vector<double> f;
  const int n = 97;
  for (int i = 0; i < n; ++i) {
    // Even steps on a logarithmic axis: at 48000 Hz, i = 0 gives 20 Hz, i = 48 about 692 Hz and i
    // = 96 gives 23976 Hz. The end stays below half the rate because GetResponse gives a fixed
    // -200 dB from there on.
    f.push_back(20 * std::pow(rate * 0.4995 / 20, static_cast<double>(i) / (n - 1)));
  }
  return f;
}

// One design for the script to compute. For "cut" the last field carries the slope code, not a
// number of sections.
struct Reference {
  std::string kind;  // "band", "solo" or "cut"
  int32_t type;
  double gain, hz, rate, q;
  int32_t sections;
};

// Sends all cases through one run of the script, one text line per case with the grid at its end.
// The result has one row of dB values per case in the same order, so callers match rows to cases
// by index.
std::vector<std::vector<double>> RunReference(const std::vector<Reference>& cases) {
  std::string input;
  for (const Reference& c : cases) {
    input += c.kind + " " + std::to_string(c.type) + " " + Number(c.gain) + " " + Number(c.hz) +
             " " + Number(c.rate) + " " + Number(c.q) + " " + std::to_string(c.sections);
    for (double f : FrequencyGrid(c.rate)) input += " " + Number(f);
    input += "\n";
  }
  return ParseLines(testutil::RunReferenceOnText("eq_designs.py", input));
}

// Compares dB responses: within tolerance wherever the reference is above -120 dB, and
// both deep below it elsewhere.
void ExpectResponse(const YEqResponse& response, double rate, const std::vector<double>& ref,
                    double tolerance, const std::string& what) {
  const std::vector<double> grid = FrequencyGrid(rate);
  // A failed ASSERT leaves this helper but not the calling test, so the remaining cases still run.
  ASSERT_EQ(ref.size(), grid.size()) << what;
  for (size_t i = 0; i < grid.size(); ++i) {
    const double got = response.GetResponse(std::log10(grid[i]));
    // Deep in a stop band or notch the dB value hangs on rounding, so a close match means little
    // there. A reference of -150 accepts anything below -100.
    if (ref[i] > -120) {
      EXPECT_NEAR(got, ref[i], tolerance) << what << " at " << grid[i] << " Hz";
    } else {
      EXPECT_LT(got, -100) << what << " at " << grid[i] << " Hz";
    }
  }
}

// ---- responses against scipy ----

TEST(EqGraphResponseTest, EveryBandTypeAgreesWithScipy) {
  struct Case {
    const char* kind;
    int32_t type;
    double hz, gain, q;
    int32_t order;
    double rate;
  };
  const Case cases[] = {
      {"band", YEqBandType::Peak, 1000, 6, 0.7071067811865476, 0, 48000},
      {"band", YEqBandType::Peak, 9000, -15, 4, 0, 44100},
      {"band", YEqBandType::PeakAnalog, 1000, 9, 1.5, 0, 48000},
      {"band", YEqBandType::LowShelf, 200, -8, 0.7071067811865476, 0, 48000},
      {"band", YEqBandType::LowShelf, 3000, 12, 2, 0, 96000},
      {"band", YEqBandType::HighShelf, 4000, 6, 0.5, 0, 48000},
      {"band", YEqBandType::HighShelf, 1500, -20, 1, 0, 8000},
      {"band", YEqBandType::LowPass, 2000, 0, 0.7071067811865476, 0, 48000},
      {"band", YEqBandType::LowPass, 500, 0, 3, 2, 44100},
      {"band", YEqBandType::HighPass, 150, 0, 0.9, 1, 48000},
      {"band", YEqBandType::LowPass6, 800, 0, 1, 0, 48000},
      {"band", YEqBandType::HighPass6, 300, 0, 1, 1, 32000},
      {"band", YEqBandType::BandPass, 2500, 0, 5, 0, 48000},
      {"band", YEqBandType::Notch, 60, 0, 10, 0, 48000},
      {"band", YEqBandType::AllPass, 1000, 0, 0.7, 0, 48000},
      // Heard alone: what a peak adds, and the complement of a low-pass.
      {"solo", YEqBandType::Peak, 1000, 6, 2, 0, 48000},
      {"solo", YEqBandType::LowShelf, 400, -9, 0.7071067811865476, 0, 48000},
      {"band", YEqBandType::HighPass, 700, 0, 1.2, 1, 48000},  // stands for the solo low-pass
  };
  std::vector<Reference> refs;
  for (const Case& c : cases) {
    // The band stores a width, so the script is given the Q that comes back from that width.
    // Rounding in the conversion then affects both sides alike.
    const double q = EqWidthToQ(EqQToWidth(c.q));
    // Order counts the sections after the first: order 2 gives three.
    refs.push_back({c.kind, c.type, c.gain, c.hz, c.rate, q, c.order + 1});
  }
  const std::vector<std::vector<double>> expected = RunReference(refs);
  ASSERT_EQ(expected.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Eq eq(c.rate);
    YEqBand& band = eq.Set(c.type, c.hz, c.gain, c.q);
    band.Order = c.order;
    if (std::string(c.kind) == "solo") {
      eq.graph.AutoListenEnabled = true;
      eq.graph.SelectedBand = 0;
    }
    eq.Design();
    // A null band asks for the curve of the whole EQ, and the last argument is the channel.
    YEqResponse response(&eq.graph, nullptr, 0);
    response.Refresh();
    // The analog-matched peak follows its analog prototype only approximately: it agrees at
    // 0 Hz, at the centre and at the Nyquist frequency, and between them within 0.05 dB at
    // a centre far below the Nyquist frequency.
    const double tolerance = c.type == YEqBandType::PeakAnalog ? 0.05 : 1e-6;
    ExpectResponse(response, c.rate, expected[i], tolerance,
                   std::string(c.kind) + " type " + std::to_string(c.type));
  }

  // The solo low-pass designs the high-pass of the last reference line.
  Eq solo(48000);
  // Order 1 gives the two sections of the last reference line. The gain of 3 is carried into the
  // section although it does not shape a high-pass, so the curve still matches a reference with
  // gain 0.
  solo.Set(YEqBandType::LowPass, 700, 3, 1.2).Order = 1;
  // Holding the listen button selects the solo form just as AutoListenEnabled does in the loop
  // above.
  solo.graph.ListenHeld = true;
  solo.graph.SelectedBand = 0;
  solo.Design();
  ASSERT_EQ(solo.graph.FilterCount, 2);
  EXPECT_EQ(solo.Filter(0).type, YBiquadType::HighPass);
  EXPECT_EQ(solo.Filter(0).gain, 3);
  YEqResponse response(&solo.graph, nullptr, 0);
  response.Refresh();
  ExpectResponse(response, 48000, expected.back(), 1e-6, "solo low-pass");
}

TEST(EqGraphResponseTest, AnalogMatchedPeakKeepsItsShapeNearNyquist) {
  // Where the plain peak is squeezed to 0 dB at the Nyquist frequency, the analog-matched
  // one keeps the prototype's gain there: 12 kHz at 48 kHz, +12 dB, Q 1.
  Eq eq(48000, 2);
  eq.Set(YEqBandType::PeakAnalog, 12000, 12, 1, 0);
  eq.Set(YEqBandType::Peak, 12000, 12, 1, 1);
  eq.Design();
  // Both peaks sit in one graph at the same frequency; naming the band keeps each curve free of
  // the other.
  YEqResponse analog(&eq.graph, &eq.Band(0), 0);
  YEqResponse plain(&eq.graph, &eq.Band(1), 0);
  analog.Refresh();
  plain.Refresh();
  // Slightly below 24000 Hz, where GetResponse would return -200 instead of a computed value.
  const double nearNyquist = std::log10(23990.0);
  // The prototype at 24 kHz: |(1 - r^2 + j r A/Q) / (1 - r^2 + j r/(A Q))|, r = 2, A = 2.
  const double r = 2;
  const double A = std::pow(10, 12 / 40.0);
  // With A about 1.995 this is 20 log10(4.992 / 3.163), about 3.96 dB, far from the plain peak's 0
  // dB.
  const double prototype = 20 * std::log10(std::hypot(1 - r * r, r * A) / std::hypot(1 - r * r, r / A));
  EXPECT_NEAR(analog.GetResponse(nearNyquist), prototype, 0.05);
  EXPECT_LT(plain.GetResponse(nearNyquist), 0.1);
  EXPECT_NEAR(analog.GetResponse(std::log10(12000.0)), 12, 1e-6);
}

TEST(EqGraphResponseTest, CutStagesAgreeWithScipyButterworth) {
  std::vector<Reference> refs;
  // High-pass and low-pass lines alternate, so a code's rows are at 2 * (code - 1) + side; code 3
  // low-pass is row 5. Code 0 is left out because it designs nothing.
  for (int32_t code = 1; code <= 11; ++code) {
    // The slope code goes in the place of the section count.
    refs.push_back({"cut", static_cast<int32_t>(YBiquadType::HighPass), 0, 100, 48000,
                    0.7071067811865476, code});
    refs.push_back({"cut", static_cast<int32_t>(YBiquadType::LowPass), 0, 5000, 44100,
                    0.7071067811865476, code});
  }
  const std::vector<std::vector<double>> expected = RunReference(refs);
  ASSERT_EQ(expected.size(), refs.size());
  for (int32_t code = 1; code <= 11; ++code) {
    for (int32_t side = 0; side < 2; ++side) {
      const double rate = side == 0 ? 48000 : 44100;
      Eq eq(rate);
      eq.graph.Bands[0]->Enabled = false;
      if (side == 0) {
        eq.graph.HighPassFrequency = std::make_unique<YEqCutFrequency>(YEqCutFrequency{2.0});
        eq.graph.HighPassType = std::make_unique<YEqCutType>(YEqCutType{code});
      } else {
        eq.graph.LowPassFrequency =
            std::make_unique<YEqCutFrequency>(YEqCutFrequency{std::log10(5000.0)});
        eq.graph.LowPassType = std::make_unique<YEqCutType>(YEqCutType{code});
      }
      eq.Design();
      // Code 1 is the 6 dB slope and takes one first-order section. From code 2 on, each section
      // adds 12 dB per octave: code 2 needs one, code 3 two and code 11, at 120 dB, ten.
      EXPECT_EQ(side == 0 ? eq.graph.HighPassSections : eq.graph.LowPassSections,
                code == 1 ? 1 : code - 1);
      YEqResponse response(&eq.graph, nullptr, 1);
      response.Refresh();
      EXPECT_TRUE(response.PassFiltersActive);
      ExpectResponse(response, rate, expected[2 * (code - 1) + side], 1e-6,
                     "cut code " + std::to_string(code) + (side == 0 ? " high" : " low"));
    }
  }
}

// ---- the section list ----

TEST(EqGraphDesignTest, CutStageCodesAndLimits) {
  Eq eq(48000);
  eq.graph.BandCount = 0;
  eq.graph.HighPassFrequency = std::make_unique<YEqCutFrequency>(YEqCutFrequency{2.0});
  eq.graph.HighPassType = std::make_unique<YEqCutType>(YEqCutType{3});
  eq.graph.LowPassFrequency = std::make_unique<YEqCutFrequency>(YEqCutFrequency{3.0});
  // Code 0 means no slope: the stage still counts as active from its frequency, but has no
  // sections.
  eq.graph.LowPassType = std::make_unique<YEqCutType>(YEqCutType{0});
  eq.Design();
  EXPECT_TRUE(eq.graph.HighPassActive);
  ASSERT_EQ(eq.graph.HighPassSections, 2);
  // Code 3 is a fourth-order Butterworth filter, whose two Q values are 1 / (2 cos(3 pi / 8)) and
  // 1 / (2 cos(pi / 8)). The section with the higher Q comes first.
  EXPECT_NEAR(eq.graph.HighPassFilters[0].q, 1.306563, 1e-6);
  EXPECT_NEAR(eq.graph.HighPassFilters[1].q, 0.541196, 1e-6);
  EXPECT_EQ(eq.graph.HighPassFilters[0].type, YBiquadType::HighPass);
  EXPECT_TRUE(eq.graph.LowPassActive);
  EXPECT_EQ(eq.graph.LowPassSections, 0);

  struct Limit {
    double highHz, lowHz, rate;
    bool highActive, lowActive;
  };
  // A stage is active strictly inside 20 to 20000 Hz and below 0.499 of the rate. At 8000 Hz that
  // limit is 3992 Hz, so both 5000 and 4000 fall outside. NaN has to switch a stage off too, which
  // a test written as "outside the range" would miss, since comparisons with NaN are false.
  const Limit limits[] = {
      {20, 20000, 48000, false, false},      // the edges of the axis switch the stages off
      {21, 19998, 48000, true, true},
      {5000, 4000, 8000, false, false},      // above 0.499 of the rate
      {std::nan(""), std::nan(""), 48000, false, false},
  };
  for (const Limit& l : limits) {
    eq.graph.SampleRate = l.rate;
    eq.graph.HighPassFrequency->value = std::log10(l.highHz);
    eq.graph.LowPassFrequency->value = std::log10(l.lowHz);
    eq.graph.UpdateFilters();
    EXPECT_EQ(eq.graph.HighPassActive, l.highActive) << l.highHz;
    EXPECT_EQ(eq.graph.LowPassActive, l.lowActive) << l.lowHz;
  }
  // Slope codes outside the table design no sections.
  eq.graph.SampleRate = 48000;
  eq.graph.HighPassFrequency->value = 2;
  // -1 and 12 are the nearest codes outside the valid 0 to 11, where an unchecked table lookup
  // would read out of bounds.
  for (int32_t code : {-1, 12, 1000}) {
    eq.graph.HighPassType->value = code;
    eq.graph.UpdateFilters();
    EXPECT_EQ(eq.graph.HighPassSections, 0) << code;
  }
  // Listening switches the cut stages off.
  eq.graph.HighPassType->value = 3;
  eq.graph.Listening = true;
  eq.graph.ListenFrequency = 1000;
  eq.graph.UpdateFilters();
  EXPECT_FALSE(eq.graph.HighPassActive);
  EXPECT_FALSE(eq.graph.LowPassActive);
}

TEST(EqGraphDesignTest, FrequencyIsLimitedToTheBand) {
  struct Case {
    double hz, rate, designed;
  };
  // A band's section is kept between 20 Hz and 1 Hz below half the rate: 30000 at 48000 becomes
  // 23999, and 5000 at 8000 becomes 3999.
  const Case cases[] = {{10, 48000, 20}, {30000, 48000, 23999}, {1000, 48000, 1000}, {5000, 8000, 3999}};
  for (const Case& c : cases) {
    Eq eq(c.rate);
    eq.Set(YEqBandType::Peak, c.hz, 3, 1);
    eq.Design();
    ASSERT_EQ(eq.graph.FilterCount, 1);
    EXPECT_NEAR(eq.Filter(0).frequency, c.designed, 1e-9) << c.hz;
    // The section remembers its band; this link is what lets a response pick out one band's
    // sections.
    EXPECT_EQ(eq.Filter(0).band, &eq.Band());
  }
}

TEST(EqGraphDesignTest, HarmonicSeries) {
  struct Section {
    double hz, gain, q;
  };
  const double q0 = EqWidthToQ(EqQToWidth(2));
  struct Case {
    const char* what;
    double depth, semitones;
    bool linear;
    int32_t maxCount, disabled;
    std::vector<Section> sections;
  };
  // Harmonic n has gain 8 * depth^n. Its frequency is 1000 * 2^(n * semitones / 12), or in linear
  // mode 1000 * (n + 1)^(semitones / 12), so 24 semitones give 4000 and 9000 Hz. The octave series
  // stops after 16000 because 32000 is beyond the Nyquist frequency. Linear mode also moves Q by q
  // = 0.9 q + 2, from 2 to 3.8 to 5.42, towards 20. In the last case the next gain would be 0.0008
  // dB, small enough to end the series.
  const Case cases[] = {
      {"no depth", 0, 12, false, 16, -1, {{1000, 8, q0}}},
      {"octaves", 0.5, 12, false, 16, -1,
       {{1000, 8, q0}, {2000, 4, q0}, {4000, 2, q0}, {8000, 1, q0}, {16000, 0.5, q0}}},
      {"max count", 0.5, 12, false, 2, -1, {{1000, 8, q0}, {2000, 4, q0}, {4000, 2, q0}}},
      {"a disabled harmonic still advances", 0.5, 12, false, 16, 1,
       {{1000, 8, q0}, {2000, 4, q0}, {8000, 1, q0}, {16000, 0.5, q0}}},
      {"fifths", 1, 7, false, 2, -1,
       {{1000, 8, q0}, {1000 * std::pow(2, 7 / 12.0), 8, q0}, {1000 * std::pow(2, 14 / 12.0), 8, q0}}},
      {"linear", 0.5, 12, true, 3, -1,
       {{1000, 8, q0}, {2000, 4, 0.9 * q0 + 2}, {3000, 2, 0.9 * (0.9 * q0 + 2) + 2},
        {4000, 1, 0.9 * (0.9 * (0.9 * q0 + 2) + 2) + 2}}},
      {"linear bent", 1, 24, true, 2, -1,
       {{1000, 8, q0}, {1000 * std::pow(2, 2), 8, 0.9 * q0 + 2}, {1000 * std::pow(3, 2), 8, 0.9 * (0.9 * q0 + 2) + 2}}},
      {"gain dies out", 0.01, 12, false, 16, -1, {{1000, 8, q0}, {2000, 0.08, q0}}},
  };
  for (const Case& c : cases) {
    Eq eq(48000);
    YEqBand& band = eq.Set(YEqBandType::LowShelf, 1000, 8, 2);
    band.HarmonicsDepth = c.depth;
    band.HarmonicsSemitones = c.semitones;
    band.HarmonicsLinear = c.linear;
    band.HarmonicsMaxCount = c.maxCount;
    // Flag n belongs to harmonic n + 1, so flag 1 removes the section at 4000 Hz while the one at
    // 8000 keeps its gain of 1. A value of -1 leaves all flags on.
    if (c.disabled >= 0) band.HarmonicEnabled[c.disabled] = false;
    eq.Design();
    const std::vector<Section>& expected = c.sections;
    ASSERT_EQ(eq.graph.FilterCount, static_cast<int32_t>(expected.size())) << c.what;
    for (size_t i = 0; i < expected.size(); ++i) {
      const YEqFilter& f = eq.Filter(static_cast<int32_t>(i));
      EXPECT_EQ(f.type, YBiquadType::LowShelf) << c.what;
      EXPECT_NEAR(f.frequency, expected[i].hz, 1e-9) << c.what << " " << i;
      EXPECT_NEAR(f.gain, expected[i].gain, 1e-12) << c.what << " " << i;
      EXPECT_NEAR(f.q, expected[i].q, 1e-12) << c.what << " " << i;
    }
  }
}

TEST(EqGraphDesignTest, OrderCascadesIdenticalSections) {
  Eq eq(48000);
  YEqBand& band = eq.Set(YEqBandType::LowPass, 3000, 0, 0.8);
  band.Order = 3;
  eq.Design();
  ASSERT_EQ(eq.graph.FilterCount, 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(eq.Filter(i).type, YBiquadType::LowPass);
    // Exact equality is right here: the sections come from the same inputs, so their coefficients
    // may not differ even in rounding.
    EXPECT_EQ(eq.Filter(i).b0, eq.Filter(0).b0);
    EXPECT_EQ(eq.Filter(i).fa2, eq.Filter(0).fa2);
  }
  // The harmonic flags also switch the further sections of a cascade, so flag 1 drops one of the
  // four.
  band.HarmonicEnabled[1] = false;
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 3);
  // Each further section has one flag, so the order stops at 16; a negative order has none.
  band.Order = 40;
  eq.graph.UpdateFilters();
  // Order 40 is cut to 16, giving the first section and 16 further ones; flag 1 is still off,
  // which leaves 16.
  EXPECT_EQ(eq.graph.FilterCount, 16);
  band.Order = -3;
  eq.graph.UpdateFilters();
  // A negative order drops the first section as well, so the band has no effect at all.
  EXPECT_EQ(eq.graph.FilterCount, 0);
  // The list only grows; entries past the count are kept for reuse.
  EXPECT_EQ(eq.graph.Filters.GetCount(), 16);
  // Unknown types design nothing.
  band.Type = 11;
  band.Order = 0;
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 0);
}

TEST(EqGraphDesignTest, BandChoiceListeningAndSolo) {
  Eq eq(48000, 3);
  eq.Set(YEqBandType::Peak, 100, 3, 1, 0);
  // With Left off the section applies to the right channel alone, which its left and right fields
  // show as 0 and 1.
  eq.Set(YEqBandType::Notch, 1000, 0, 4, 1).Left = false;
  eq.Set(YEqBandType::HighShelf, 5000, -4, 1, 2);
  eq.Design();
  ASSERT_EQ(eq.graph.FilterCount, 3);
  EXPECT_EQ(eq.Filter(1).left, 0);
  EXPECT_EQ(eq.Filter(1).right, 1);
  EXPECT_TRUE(eq.graph.Redesigned);

  // Disabled and muted bands are skipped; BandCount limits the bands visited.
  eq.Band(0).Enabled = false;
  eq.Band(2).Mute = true;
  eq.graph.UpdateFilters();
  ASSERT_EQ(eq.graph.FilterCount, 1);
  EXPECT_EQ(eq.Filter(0).type, YBiquadType::Notch);
  eq.Band(0).Enabled = true;
  eq.Band(2).Mute = false;
  eq.graph.BandCount = 2;
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 2);
  // More bands claimed than exist: only those that exist.
  eq.graph.BandCount = 7;
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 3);

  // Solo: only the selected band, limited to the band count, in its solo form.
  eq.graph.BandCount = 3;
  eq.graph.AutoListenEnabled = true;
  // Beyond the last band, so it is brought down to index 2, the high shelf.
  eq.graph.SelectedBand = 9;
  eq.graph.UpdateFilters();
  ASSERT_EQ(eq.graph.FilterCount, 1);
  EXPECT_EQ(eq.Filter(0).type, YBiquadType::HighShelf);
  // The solo gain is the shelf's linear gain plus one, back in dB: -4 dB is 0.631, and 1.631 is
  // about 4.25 dB.
  EXPECT_NEAR(eq.Filter(0).gain, 20 * std::log10(std::pow(10, -4 / 20.0) + 1), 1e-12);
  eq.graph.SelectedBand = -1;  // nothing selected: the whole EQ
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 3);

  // Listening: one band-pass of no band, both channels, frequency below the Nyquist limit.
  eq.graph.Listening = true;
  eq.graph.ListenFrequency = 30000;
  eq.graph.ListenWidth = 0.5;
  eq.graph.UpdateFilters();
  ASSERT_EQ(eq.graph.FilterCount, 1);
  EXPECT_EQ(eq.Filter(0).type, YBiquadType::BandPass);
  EXPECT_EQ(eq.Filter(0).band, nullptr);
  EXPECT_EQ(eq.Filter(0).left + eq.Filter(0).right, 2);
  // The listening filter has its own upper limit of 0.499 times the rate, 23952 Hz, lower than the
  // 23999 Hz a band may reach.
  EXPECT_NEAR(eq.Filter(0).frequency, 0.499 * 48000, 1e-9);
  // The width-to-Q curve for 0.5: 20 - 19.95 * 0.841, about 3.22.
  EXPECT_NEAR(eq.Filter(0).q, 20 - 19.95 * std::pow(0.5, 0.25), 1e-12);
  // The display's whole-EQ response leaves out sections of no band.
  YEqResponse whole(&eq.graph, nullptr, 0);
  whole.Refresh();
  EXPECT_EQ(whole.FilterCount, 0);
  EXPECT_EQ(whole.GetResponse(3), 0);
}

TEST(EqGraphDesignTest, SampleRateChannelStateAndNotification) {
  Eq eq(0);
  YEqBand& band = eq.Set(YEqBandType::Peak, 1000, 6, 1);
  // Before set-up nothing is designed.
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FilterCount, 0);
  EXPECT_FALSE(eq.graph.Redesigned);
  // Moved away from the targets so that the snap back in SetSampleRate can be seen. A new rate
  // starts from the target values instead of gliding to them.
  band.CurrentX = 2;
  band.CurrentY = -1;
  eq.graph.Dirty = false;
  eq.graph.SetSampleRate(2, 44100);
  EXPECT_EQ(eq.graph.ChannelCount, 2);
  EXPECT_TRUE(eq.graph.Dirty);
  EXPECT_EQ(band.CurrentX, band.X);
  EXPECT_EQ(band.CurrentY, 6);
  // NaN, a rate below 1 and a negative rate are all treated like a graph that has not been set up.
  for (double bad : {std::nan(""), 0.5, -48000.0}) {
    eq.graph.SampleRate = bad;
    eq.graph.UpdateFilters();
    EXPECT_EQ(eq.graph.FilterCount, 0);
  }

  struct View final : YEqView {
    void Invalidate() override { ++count; }
    int count = 0;
  } view;
  eq.graph.View = &view;
  eq.graph.SampleRate = 44100;
  eq.graph.UpdateFilters();
  eq.graph.NotifyRedesigned();
  // The first call cleared Redesigned, so this one must not invalidate the view again. One
  // redesign gives one repaint.
  eq.graph.NotifyRedesigned();
  EXPECT_EQ(view.count, 1);
  EXPECT_FALSE(eq.graph.Redesigned);

  YDetectorChannel state;
  // Non-zero values show that the reset clears the memory of the sections. The entry itself stays
  // in the list, as it is read again below.
  state.sectionStates.Add(YBiquadState{1, 2, 3, 4});
  state.lowPassStates[9] = YBiquadState{5, 6, 7, 8};
  eq.graph.ResetChannelState(state);
  EXPECT_EQ(state.sectionStates[0].x2, 0);
  EXPECT_EQ(state.lowPassStates[9].y1, 0);
}

TEST(EqGraphDesignTest, FiltersChangedIsPostedOnce) {
  struct Receiver : YEventReceiver {
    void OnChanged(YEventArgs* args) { sender = args->sender; ++count; }
    void* sender = nullptr;
    int count = 0;
  } receiver;
  Eq eq(48000);
  eq.graph.FiltersChanged.AddHandler(&receiver, &Receiver::OnChanged);
  // Two redesigns before the queue runs share one pending event, so a burst of changes does not
  // flood the receiver. The handler is called when the queue is executed, not from UpdateFilters.
  eq.graph.UpdateFilters();
  eq.graph.UpdateFilters();
  EXPECT_EQ(eq.graph.FiltersChanged.GetPendingCount(), 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(receiver.count, 1);
  EXPECT_EQ(receiver.sender, &eq.graph);
}

TEST(EqGraphDesignTest, LockHeldElsewhereThrows) {
  Eq eq(48000);
  eq.Set(YEqBandType::Peak, 1000, 6, 1);
  YCriticalSection lock;
  eq.graph.Lock = &lock;
  eq.graph.UpdateFilters();  // free: designs
  EXPECT_EQ(eq.graph.FilterCount, 1);
  // The holder itself may redesign inside its hold.
  lock.Lock(true, true, false);
  eq.graph.UpdateFilters();
  lock.Unlock(true);

  // Steps both threads: 1 means the holder has the lock, 2 lets it release. Without the first wait
  // UpdateFilters could run before the lock is taken and succeed.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    lock.Lock(true, true, false);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    lock.Unlock(true);
  });
  while (stage.load() != 1) std::this_thread::yield();
  try {
    // Has to give up with an exception. The holder releases only after stage 2, which is set
    // further down, so a call that waited without end would hang the test.
    eq.graph.UpdateFilters();
    // Records the failure and goes on. A FAIL here would return with the thread still joinable,
    // and its destructor would end the whole program.
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(testutil::S(e.message), "Could not acquire lock.");
  }
  stage = 2;
  holder.join();
}

// ---- the response evaluation ----

TEST(EqResponseTest, BandChannelAndLimits) {
  Eq eq(48000, 2);
  // The band now acts on the left channel alone, which makes the two channels' curves differ by
  // exactly this peak.
  eq.Set(YEqBandType::Peak, 1000, 6, 1, 0).Right = false;
  eq.Set(YEqBandType::Peak, 4000, -6, 1, 1);
  // Design is not called in this test: the first Refresh finds Dirty set, redesigns and clears it,
  // and the other two use the same sections.
  eq.graph.Dirty = true;
  eq.graph.SampleRate = 48000;
  // Refresh redesigns when it finds the sections out of date.
  YEqResponse left(&eq.graph, nullptr, 0);
  // Channel 3 follows the right channel's flags, so band 0 is missing from its curve.
  YEqResponse right(&eq.graph, nullptr, 3);
  YEqResponse first(&eq.graph, &eq.Band(0), 0);
  left.Refresh();
  right.Refresh();
  first.Refresh();
  EXPECT_FALSE(eq.graph.Dirty);
  EXPECT_EQ(left.FilterCount, 2);
  EXPECT_EQ(first.FilterCount, 1);
  // Sections run in series, so their dB values add up. At 1 kHz the left curve is the right one
  // plus band 0's full 6 dB.
  EXPECT_NEAR(left.GetResponse(3), 6 + right.GetResponse(3), 1e-9);
  EXPECT_NEAR(first.GetResponse(3), 6, 1e-9);
  // From the Nyquist frequency up, and for NaN, the result is a fixed floor of -200 dB instead of
  // a computed value.
  EXPECT_EQ(left.GetResponse(std::log10(24000.0)), -200);
  EXPECT_EQ(left.GetResponse(9), -200);
  EXPECT_EQ(left.GetResponse(std::nan("")), -200);

  // A muted band drops out of the whole curve, and its own curve is flat.
  eq.Band(0).Mute = true;
  // UpdateFilters is not called in between, so Refresh alone has to leave the muted band out. A
  // curve without sections is 0 dB.
  left.Refresh();
  first.Refresh();
  EXPECT_EQ(left.FilterCount, 1);
  EXPECT_EQ(first.FilterCount, 0);
  EXPECT_EQ(first.GetResponse(3), 0);

  // Before the owner has a rate nothing changes.
  eq.graph.SampleRate = 0;
  // Refresh returns early without a rate and keeps the sections it had, so the display holds its
  // last curve.
  left.Refresh();
  EXPECT_EQ(left.FilterCount, 1);
}

TEST(EqResponseTest, ComplexDivision) {
  struct Case {
    YComplex a, b, quotient;
  };
  // The first two divisors differ in which part is larger, imaginary or real, as division that
  // scales by the larger part takes a different path for each. For the first, (1 + 2i)(3 - 4i) /
  // 25 gives 0.44 + 0.08i.
  const Case cases[] = {
      {{1, 2}, {3, 4}, {0.44, 0.08}},
      {{1, 2}, {4, 3}, {0.4, 0.2}},
      {{-5, 0}, {0, 2}, {0, 2.5}},
      {{7, -1}, {2, 0}, {3.5, -0.5}},
  };
  for (const Case& c : cases) {
    YComplex q = c.a;
    q.Divide(c.b);
    EXPECT_NEAR(q.re, c.quotient.re, 1e-15);
    EXPECT_NEAR(q.im, c.quotient.im, 1e-15);
  }
  // A NaN in either part of the divisor is refused like zero, so it raises an error instead of
  // spreading through the result.
  for (const YComplex& zero : {YComplex{0, 0}, YComplex{std::nan(""), 1}, YComplex{1, std::nan("")}}) {
    YComplex q{1, 1};
    try {
      q.Divide(zero);
      ADD_FAILURE() << "no exception";
    } catch (const YException& e) {
      EXPECT_EQ(testutil::S(e.message), "Complex division by zero.");
      EXPECT_EQ(e.code, 0);
    }
  }
}

TEST(EqBandTest, WidthAndQ) {
  // Q follows 20 - 19.95 * width^0.25, so width 0 gives 20 and width 1 gives 0.05. The way back
  // keeps its result within 0 to 1, and NaN becomes 0.
  EXPECT_NEAR(EqWidthToQ(kEqDefaultWidth), 0.7071067811865476, 1e-12);
  EXPECT_EQ(EqWidthToQ(0), 20);
  EXPECT_NEAR(EqWidthToQ(1), 0.05, 1e-12);
  EXPECT_EQ(EqQToWidth(20), 0);
  EXPECT_EQ(EqQToWidth(0.05), 1);
  EXPECT_EQ(EqQToWidth(40), 1);
  EXPECT_EQ(EqQToWidth(-3), 1);
  EXPECT_EQ(EqQToWidth(std::nan("")), 0);

  YEqBandList list;
  list.Add(new YEqBand());
  // Both values lie outside the limits: X is cut to log10(20000), about 4.30103, and Y to -24, the
  // lower end of the gain range of plus or minus 24 dB.
  list[0]->X = 10;
  list[0]->Y = -100;
  list.ClampToLimits();
  EXPECT_NEAR(list[0]->X, 4.30103, 1e-5);
  EXPECT_EQ(list[0]->Y, -24);
}

}  // namespace
