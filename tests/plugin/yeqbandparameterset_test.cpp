// The band parameters of the side chain's EQ: names, ranges, flags, and the binding that
// makes a parameter change a band change and the other way round.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/eq/yeqgraph.h"
#include "plugin/yeqbandparameterset.h"
#include "text_util.h"

namespace {

using testutil::T;

struct SideChainEq {
  explicit SideChainEq(int32_t bands = 6) {
    graph.BandCount = bands;
    graph.Parameters.Create(graph, YString());
    graph.ResetBands(false);
  }
  YEqBandParameterSet& Set(int32_t i) {
    return *static_cast<YEqBandParameterSet*>(graph.Parameters.BandSets[i]);
  }
  YEqGraph graph;
};

}  // namespace

TEST(YEqBandParameterSet, SevenNamedParametersPerBand) {
  SideChainEq eq;
  ASSERT_EQ(eq.graph.Parameters.BandSets.GetCount(), 6);
  YEqBandParameterSet& s = eq.Set(0);
  struct Case {
    YParameter* p;
    const char* name;
    const char* alternate;
    bool immediate;
    bool shortSteps;
  };
  const Case cases[] = {
      {&s.enable, "Enable 1", "Enable", true, false},
      {&s.frequency, "Frequency 1", "Frequency", false, true},
      {&s.gain, "Gain 1", "Gain", false, true},
      {&s.q, "Q 1", "Q", false, true},
      {&s.type, "Type 1", "Type", true, false},
      {&s.harmonics, "Harmonics 1", "Harmonics", true, false},
      {&s.semitones, "Harmonics semitones 1", "Semitones", true, false},
  };
  for (const Case& c : cases) {
    // Without the has-alternate-name option the numbered name serves for both.
    EXPECT_TRUE(c.p->GetName(false) == T(c.name)) << c.name;
    EXPECT_TRUE(c.p->GetName(true) == T(c.name)) << c.name;
    EXPECT_TRUE(YString(c.p->GetAlternateName()) == T(c.alternate)) << c.name;
    EXPECT_EQ((c.p->optionsA & YValueEvent::kImmediate) != 0, c.immediate) << c.name;
    EXPECT_EQ((c.p->optionsA & YValueEvent::kShortSteps) != 0, c.shortSteps) << c.name;
    // The bands carry the state: the parameters are never stored, nor host-visible as the
    // graph makes the list.
    EXPECT_EQ(c.p->optionsB & YValueEvent::kStorable, 0) << c.name;
    EXPECT_EQ(c.p->optionsA & YValueEvent::kHostVisible, 0) << c.name;
  }
  EXPECT_TRUE(eq.Set(5).semitones.GetName(false) == T("Harmonics semitones 6"));
  // Ten types: "AllPass" is not offered.
  EXPECT_EQ(s.type.GetStepCount(), 10);
  EXPECT_TRUE(s.type.FormatValue(1.0) == T("Notch"));
  EXPECT_DOUBLE_EQ(s.type.ParseValue(T("AllPass")), s.type.ParseValue(T("Peak")));
  // Ranges, defaults and steps.
  EXPECT_DOUBLE_EQ(s.frequency.value.min, std::log10(20.0));
  EXPECT_DOUBLE_EQ(s.frequency.value.max, std::log10(20000.0));
  EXPECT_DOUBLE_EQ(eq.Set(3).frequency.value.def, std::log10(20.0) + 3.0 * 4 / 7);
  EXPECT_NEAR(s.frequency.value.inc, 7.5e-4, 1e-15);
  EXPECT_NEAR(s.gain.value.inc, 0.012, 1e-15);
  EXPECT_NEAR(s.semitones.value.inc, 0.01175, 1e-15);
  EXPECT_EQ(s.semitones.value.def, 12);
  EXPECT_EQ(s.harmonics.value.min, -1);
  EXPECT_DOUBLE_EQ(s.gain.value.GetOriginNormalized(), 0.5);
  EXPECT_TRUE(s.gain.FormatValue(1.0) == T("+24.00 dB"));
  EXPECT_TRUE(s.q.FormatValue(kEqDefaultWidth) == T("0.71"));
}

TEST(YEqBandParameterSet, ParametersAndBandsEditTheSameFields) {
  SideChainEq eq;
  YEqBand& band = *eq.graph.Bands[3];
  YEqBandParameterSet& s = eq.Set(3);
  // The default layout is what the parameters show.
  EXPECT_TRUE(s.enable.IsOn());
  EXPECT_FALSE(eq.Set(2).enable.IsOn());
  EXPECT_DOUBLE_EQ(s.frequency.value.Get(), band.X);
  EXPECT_EQ(eq.Set(0).type.value.Get(), YEqBandType::LowShelf);
  EXPECT_EQ(s.q.target, &band);
  // A parameter change is a band change, reported to the graph.
  eq.graph.ParametersChanged = 0;
  s.gain.SetNormalized(0.75);
  EXPECT_DOUBLE_EQ(band.Y, 12);
  EXPECT_EQ(eq.graph.ParametersChanged, 1);
  s.frequency.SetTargetNormalized(1.0);
  EXPECT_DOUBLE_EQ(band.CurrentX, kEqXMax);
  s.type.SetNormalized(s.type.ParseValue(T("Notch")));
  EXPECT_EQ(band.Type, YEqBandType::Notch);
  s.enable.SetNormalized(0);
  EXPECT_FALSE(band.Enabled);
  s.semitones.SetNormalized(1.0);
  EXPECT_EQ(band.HarmonicsSemitones, 48);
  // A band change is what the parameter reports.
  band.Width = 0.25;
  EXPECT_DOUBLE_EQ(s.q.GetNormalized(), 0.25);
  band.HarmonicsDepth = -1;
  EXPECT_DOUBLE_EQ(s.harmonics.GetNormalized(), 0);
  // A forced reset replaces nothing here but lays the bands out anew; the parameters follow.
  eq.graph.ResetBands(true);
  EXPECT_TRUE(s.enable.IsOn());
  EXPECT_DOUBLE_EQ(s.gain.value.Get(), 0);
}

TEST(YEqBandParameterSet, ARebuiltBandListIsBoundAgain) {
  // A one-band graph: the single band at about 632 Hz, on, a high shelf.
  SideChainEq eq(1);
  YEqBandParameterSet& s = eq.Set(0);
  EXPECT_NEAR(std::pow(10.0, s.frequency.value.Get()), 632.46, 0.01);
  EXPECT_TRUE(s.enable.IsOn());
  EXPECT_EQ(s.type.value.Get(), YEqBandType::HighShelf);
  // Bands replaced by a count change: the parameters point at the new band.
  eq.graph.Bands.SetCount(0, false);
  eq.graph.ResetBands(false);
  s.gain.SetNormalized(0.0);
  EXPECT_EQ(eq.graph.Bands[0]->Y, -24);
}
