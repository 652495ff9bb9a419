/*
 * Checks how modulator values convert between text, held numbers and the normalised 0 to 1 scale,
 * and how the parameters around them pass edits on to processing. A target edit changes the
 * processing value, a plain edit changes the held value, and snapping brings processing into line
 * with what is held. Bound parameters also raise flags or copy settings for their owner. The last
 * tests fix the order in which an envelope set enters a plugin's table and the ranges of the pitch
 * shift set.
 */
#include "control/ymodulatorparameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "control/yparametermodulation.h"
#include "io/yxmlitem.h"
#include "control/modulator_text.h"
#include "plugin/test_host.h"

namespace {

using modtext::S;
using modtext::T;

}  // namespace

TEST(YModulatorValues, TextsAndParses) {
  // Phase: degrees in, fraction of a cycle held.
  YPhaseValue phase(nullptr, 0, 0, 1);
  // 180 degrees of 360 is half a cycle, so 0.5 is held.
  EXPECT_TRUE(phase.ParseText(T("180")));
  EXPECT_EQ(phase.Get(), 0.5);
  EXPECT_DOUBLE_EQ(phase.ParseNormalized(T("90")), 0.25);
  phase.Set(0);
  EXPECT_EQ(S(phase.GetFormattedText()), S(FormatPhase(0)));
  EXPECT_EQ(S(phase.FormatValue(0.25)), S(FormatPhase(0.25)));

  // Level: dB in, linear held; 10^(-6/20) from Python: 0.5011872336272722.
  YLevelValue level(nullptr, 1, 0, 1);
  level.ParseText(T("-6"));
  EXPECT_NEAR(level.Get(), 0.5011872336272722, 1e-15);
  EXPECT_TRUE(level.ParseText(T("0")));
  EXPECT_EQ(level.Get(), 1.0);
  // An amplitude this close to zero is shown as a word, since its decibel figure would be of no
  // use. 0.025 is 20 * log10(0.025) = -32.04 dB, shown with one decimal.
  level.Set(1e-11);
  EXPECT_EQ(S(level.GetFormattedText()), "silence");
  level.Set(0.025);
  EXPECT_EQ(S(level.GetFormattedText()), "-32.0 dB");

  // Log frequency: Hz or kHz in, log10 held; texts not above 0 Hz are refused.
  YLogFrequencyValue frequency(nullptr, std::log10(440.0), std::log10(20.0), std::log10(20000.0));
  // The expected text is made from a frequency a rounding error above 440, the size of difference
  // a trip through log10 and back can leave.
  EXPECT_EQ(S(frequency.GetFormattedText()), S(FormatFrequency(440.0000000000001)));
  EXPECT_TRUE(frequency.ParseText(T("2.5 kHz")));
  EXPECT_NEAR(frequency.Get(), 3.3979400086720375, 1e-15);
  // Zero and negative frequencies have no logarithm. A refused text leaves the held value as it
  // was, and ParseNormalized answers 0.
  for (const char* refused : {"0", "-3"}) {
    EXPECT_FALSE(frequency.ParseText(T(refused))) << refused;
    EXPECT_NEAR(frequency.Get(), 3.3979400086720375, 1e-15);
    EXPECT_EQ(frequency.ParseNormalized(T(refused)), 0) << refused;
  }
  // A duration is taken as one period: 0.001 s is 1000 Hz, held as log10 = 3. A zero duration has
  // no frequency and is refused.
  EXPECT_TRUE(frequency.SetFromDuration(0.001));
  EXPECT_NEAR(frequency.Get(), 3.0, 1e-15);
  EXPECT_FALSE(frequency.SetFromDuration(0));
  EXPECT_TRUE(frequency.OffersNotePopup());
  // In log10 terms this range is only 1 to 10 Hz, and no note popup is offered for it, unlike 20
  // Hz to 20 kHz above.
  YLogFrequencyValue sub(nullptr, 0, 0, 1);
  EXPECT_FALSE(sub.OffersNotePopup());

  // Signed: "0" near zero, else the signed two-decimal form.
  YSignedDoubleValue cents(nullptr, 0, -12, 12);
  EXPECT_EQ(cents.GetOrigin(), 0.5);
  cents.Set(1e-11);
  EXPECT_EQ(S(cents.GetFormattedText()), "0");
  cents.Set(-0.5);
  EXPECT_EQ(S(cents.GetFormattedText()), "-0.50");
  // FormatValue takes a normalised position, so 0.5 is the middle of -12 to 12, which is 0.
  EXPECT_EQ(S(cents.FormatValue(0.5)), "0");
}

TEST(YModulatorValues, SquareLawCurveOnValuesAndBlocks) {
  // A normalised position is squared to get the value, and Curve is the way back by square root:
  // 0.25 gives 0.5. Negative input gives 0 rather than a NaN.
  YSquareLawPercentValue v(nullptr, 0, 0, 1);
  EXPECT_EQ(v.Curve(0.25), 0.5);
  EXPECT_EQ(v.Curve(-1), 0);
  EXPECT_EQ(v.FromNormalized(0.5), 0.25);
  std::vector<float> block{0.0f, 0.5f, 1.0f};
  // The block is converted in place, so the input positions are overwritten.
  v.FromNormalizedBlockFloat(block.data(), 3);
  EXPECT_EQ(block, (std::vector<float>{0.0f, 0.25f, 1.0f}));
  v.Set(0.25);
  // The step is added on the curve, not on the value: the root of 0.25 is 0.5, one step makes it
  // 0.50025, and squaring gives the new value.
  EXPECT_TRUE(v.Step(1));
  EXPECT_NEAR(v.Get(), 0.50025 * 0.50025, 1e-15);
}

TEST(YModulatorValues, FloatValueStoresReadsAndFormats) {
  YFloatValue v;
  YXmlItem only;
  only.SetAttribute(YHashedName(T("value")), [] {
    YVariant x;
    x.SetDouble(0.3);
    return x;
  }());
  // A lone value attribute sets both the current value and the default, narrowed from double to
  // float.
  v.ReadAttributes(only);
  EXPECT_EQ(v.Get(), 0.3f);
  EXPECT_EQ(v.def, 0.3f);
  YXmlItem range;
  YVariant zero, four;
  zero.SetDouble(0);
  four.SetDouble(4);
  range.SetAttribute(YHashedName(T("min")), zero);
  range.SetAttribute(YHashedName(T("max")), four);
  // Reading a range also refreshes the step sizes; 0 to 4 gives 0.001 and 0.01.
  v.ReadAttributes(range);
  EXPECT_FLOAT_EQ(v.inc, 0.001f);
  EXPECT_FLOAT_EQ(v.maxinc, 0.01f);
  // Store text with 8 decimals, read back through ',' as well.
  v.Set(1.25f);
  EXPECT_EQ(S(v.GetText()), "1.25000000");
  v.SetText(T("2,5"));
  EXPECT_EQ(v.Get(), 2.5f);
  EXPECT_EQ(S(v.GetFormattedText()), "2.5000");
  // The format serves both directions: its suffix is accepted when parsing, and its one decimal
  // replaces the four used before.
  v.format = YShortString("{0.1} x");
  EXPECT_TRUE(v.ParseText(T("3.5 x")));
  EXPECT_EQ(v.Get(), 3.5f);
  EXPECT_EQ(S(v.GetFormattedText()), "3.5 x");
}

// Validation multiplies by 100, adds 0.5 and floors: 5.004 becomes 500.9, then 500, then 5.00,
// while 5.005 reaches 501 and gives 5.01. Results also stay within 0 to 15.
TEST(YModulatorParameters, StepValidationRoundsByTheReciprocal) {
  YStepParameter shape;
  shape.value.min = 0;
  shape.value.max = 15;
  shape.value.SetStepSize(0.01);
  // Python: floor(x * (1 / 0.01) + 0.5) * 0.01.
  const struct {
    double in, out;
  } cases[] = {{5.004, 5.0}, {5.005, 5.01}, {15.2, 15.0}, {-1, 0}};
  for (const auto& c : cases) {
    shape.value.Set(c.in);
    // Clearing the flag after Set makes sure that the 1 seen below comes from Validate.
    shape.value.changed = 0;
    shape.Validate();
    EXPECT_DOUBLE_EQ(shape.value.Get(), c.out) << c.in;
    EXPECT_EQ(shape.value.changed, 1);
  }
  EXPECT_EQ(S(FormatShapeMix(5)), "Sine");
  // The fraction is the share of the next shape: 5.4 is 40% of the way from shape 5 to shape 6. A
  // whole number shows one name alone.
  EXPECT_EQ(S(FormatShapeMix(5.4)), "60% Sine, 40% Harmonics");
  EXPECT_EQ(S(FormatShapeMix(15)), "Mess");
}

TEST(YModulatorParameters, LevelRampIsLinearInAmplitude) {
  YRampedLevelParameter threshold;
  threshold.value.Set(0.5);
  // The ramp runs from previous to the processing value, so both ends are set by hand here.
  threshold.previous = 0.5;
  threshold.SetProcessing(1.0);
  double start = 0, increment = 0;
  // Over 64 samples the increment is (1.0 - 0.5) / 64 = 0.0078125. This call also uses up the
  // ramp, so the next one returns false with a flat start of 1.0 and increment 0.
  EXPECT_TRUE(threshold.GetGainRamp(64, start, increment, 1));
  EXPECT_EQ(start, 0.5);
  EXPECT_EQ(increment, 0.0078125);
  EXPECT_FALSE(threshold.GetGainRamp(64, start, increment, 1));
  EXPECT_EQ(start, 1.0);
  EXPECT_EQ(increment, 0);
  // A factor is clamped into the range and lands on value and processing value.
  threshold.value.Set(0.4);
  // 0.4 * 4 = 1.6 is held at the maximum of 1.0, so the factor of 0.25 that follows starts from
  // 1.0 and not from 1.6.
  EXPECT_TRUE(threshold.ApplyGainFactor(4));
  EXPECT_EQ(threshold.value.Get(), 1.0);
  EXPECT_EQ(threshold.GetProcessing(), 1.0);
  EXPECT_TRUE(threshold.ApplyGainFactor(0.25));
  EXPECT_EQ(threshold.value.Get(), 0.25);

  YLevelParameter level;
  EXPECT_EQ(S(level.FormatValue(0)), "silence");
  // ParseValue returns a normalised position, so it has to go through FromNormalized before it can
  // be compared with an amplitude.
  EXPECT_NEAR(level.value.FromNormalized(level.ParseValue(T("-6"))), 0.5011872336272722, 1e-12);
}

TEST(YModulatorParameters, FloatPercentRunsOnTheFloatMembers) {
  YFloatPercentParameter p;
  p.value.min = 0;
  p.value.max = 2;
  // The limits were written directly, so the step sizes have to be worked out again for the new
  // range.
  p.value.UpdateIncrements();
  // Only the processing side is asked to move: 0.25 of the range 0 to 2 is 0.5. SetNormalized then
  // changes the held value to 1.5, and repeating it returns false because nothing changes.
  p.SetTargetNormalized(0.25);
  EXPECT_EQ(*p.processing, 0.5f);
  EXPECT_TRUE(p.SetNormalized(0.75));
  EXPECT_EQ(p.value.Get(), 1.5f);
  EXPECT_FALSE(p.SetNormalized(0.75));
  EXPECT_EQ(S(p.FormatValue(0.5)), "100.0%");
  // 50% is a value of 0.5, which lies a quarter of the way through 0 to 2.
  EXPECT_DOUBLE_EQ(p.ParseValue(T("50")), 0.25);
  p.SnapToTarget();
  EXPECT_EQ(p.previous, 1.5f);
  EXPECT_EQ(*p.processing, 1.5f);

  // Stored as a double, only away from the default; a missing attribute gives the default.
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  // The name has to be set before storing, because the attribute key is built from it: "Amount" is
  // found under the hash of "#Amount".
  p.InitializeFormatted(nullptr, T("Amount"), YString(), YString());
  p.Store(store, false);
  ASSERT_TRUE(item.HasAttribute(YHashedName(T("#Amount"))));
  EXPECT_EQ(item.GetAttribute().ToDouble(), 1.5);
  YXmlItem empty;
  YArchive load{YArchive::HashKeys, &empty};
  // Loading renews the processing value along with the held one, so no old 1.5 is left behind.
  p.Store(load, false);
  EXPECT_EQ(p.value.Get(), 0.0f);
  EXPECT_EQ(*p.processing, 0.0f);

  YFloatPercentParameter flat;
  flat.value.min = 1;
  flat.value.max = 1;
  // With equal limits the range is zero wide, and the answer is 0 instead of a division by zero.
  EXPECT_EQ(flat.GetNormalized(), 0);
  EXPECT_EQ(flat.GetNormalizedTarget(), 0);
}

TEST(YModulatorParameters, BoundParametersTellTheirOwners) {
  // The two flags start opposite to what is expected, so both the raising of one and the clearing
  // of the other are visible.
  std::atomic<uint8_t> needsUpdate{0}, harmonics{1};
  int commits = 0;
  YGeneratorBinding generator;
  generator.needsUpdate = &needsUpdate;
  generator.regenerateHarmonics = &harmonics;
  // The callback gets the generator pointer back as an untyped argument; here that points at the
  // commit counter.
  generator.commitSettings = [](void* g) { ++*static_cast<int*>(g); };
  generator.generator = &commits;
  YGeneratorPercentParameter percent;
  percent.generator = &generator;
  percent.SetTargetNormalized(0.5);
  EXPECT_EQ(needsUpdate, 1);
  EXPECT_EQ(harmonics, 0);
  // A new target only marks work to be done. The commit waits for SnapToTarget.
  EXPECT_EQ(commits, 0);
  percent.SnapToTarget();
  EXPECT_EQ(commits, 1);

  double edited[YEnvelopeBinding::kSettingCount] = {};
  double active[YEnvelopeBinding::kSettingCount] = {};
  uint8_t changed = 0;
  YEnvelopeBinding envelope{&changed, edited, active};
  YADSRParameters set;
  set.attack.envelope = &envelope;
  // Attack's held value lives in slot 1 of the edited block and its processing value in slot 1 of
  // the active block, so a target edit reaches the active block at once.
  set.attack.value.BindVariable(&edited[1]);
  set.attack.BindProcessing(&active[1]);
  set.attack.SetTargetNormalized(1.0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(active[1], 1.0);
  edited[1] = 0.25;
  // No parameter here is bound to slot 6, so its arrival in the active block shows that the copy
  // covers more than attack's own slot.
  edited[6] = 0.5;
  set.attack.SnapToTarget();
  // The whole edited block becomes the active one.
  EXPECT_EQ(active[6], 0.5);
  EXPECT_EQ(active[1], 0.25);
}

TEST(YModulatorParameters, EnvelopeSetRegistersInItsReservedOrder) {
  testhost::GainPlugin plugin;
  YADSRParameters set;
  const char* names[] = {"Delay",   "Attack",     "Hold",    "Decay",        "Release",
                         "Fade",    "Sustain",    "Hold level", "Smoothing", "Tremolo",
                         "A shape", "D shape",    "R shape", "Tremolo rate"};
  // Names and parameters are paired by index, so both arrays must keep the same order.
  YParameter* fourteen[] = {&set.delay,      &set.attack,      &set.hold,       &set.decay,
                            &set.release,    &set.tremoloFadeIn, &set.sustain,  &set.holdLevel,
                            &set.smoothing,  &set.tremolo,     &set.attackShape, &set.decayShape,
                            &set.releaseShape, &set.tremoloRate};
  for (int i = 0; i < 14; ++i) fourteen[i]->SetNames(nullptr, T(names[i]), T("~"), YString());
  for (int i = 0; i < YADSRParameters::kReservedCount; ++i) {
    set.reserved[i].SetNames(nullptr, T(("Reserved " + std::to_string(i + 1)).c_str()), T("~"), YString());
  }
  // Only attack is given a modulation record, so it alone brings extra rows into the table.
  EnsureModulation(&set.attack);
  auto rows = [&](uint8_t flags) {
    // Each run starts from an empty table; otherwise rows from the earlier flags would be
    // collected again.
    plugin.ClearParameters();
    set.flags = flags;
    uint8_t registered = 0;
    set.registered = &registered;
    set.Register(&plugin);
    EXPECT_EQ(registered, 1);
    std::vector<std::string> out;
    YParameterTable& table = plugin.GetTable();
    for (int32_t i = 0; i < table.GetCount(); ++i) out.push_back(S(table[i].parameter->GetName(false)));
    return out;
  };
  using V = std::vector<std::string>;
  // Attack's record follows it: Depth, Analog drift and the sixteen entry amounts.
  V attack{"Attack", "Attack mod  - Depth", "Attack mod  - Analog drift"};
  for (const char* row : {"A", "B", "C", "D"}) {
    for (int e = 1; e <= 4; ++e) attack.push_back("Attack mod  - " + std::string(row) + std::to_string(e));
  }
  auto with = [&](V tail) {
    V out{"Delay"};
    out.insert(out.end(), attack.begin(), attack.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // The full set adds Fade, Hold level, Tremolo and Tremolo rate, and the reserved parameters sit
  // between the others at fixed places. The reserved group without the full set adds just Reserved
  // 1, at the end.
  EXPECT_EQ(rows(YADSRParameters::kFullSet | YADSRParameters::kReservedGroup),
            with(V{"Hold", "Decay", "Release", "Fade", "Reserved 1", "Sustain", "Smoothing",
                   "Hold level", "Tremolo", "Reserved 2", "Reserved 3", "A shape", "D shape",
                   "R shape", "Reserved 4", "Reserved 5", "Tremolo rate", "Reserved 6",
                   "Reserved 7"}));
  EXPECT_EQ(rows(0), with(V{"Hold", "Decay", "Release", "Sustain", "Smoothing", "A shape",
                            "D shape", "R shape"}));
  EXPECT_EQ(rows(YADSRParameters::kReservedGroup),
            with(V{"Hold", "Decay", "Release", "Sustain", "Smoothing", "A shape", "D shape",
                   "R shape", "Reserved 1"}));
  // The table points at parameters inside the set, which is destroyed before the plugin, so it is
  // emptied while they still exist.
  plugin.ClearParameters();
}

TEST(YModulatorParameters, PitchShiftTrio) {
  YPitchShiftParameters shift;
  EXPECT_EQ(S(YString(shift.octaves.value.GetFormat())), "{+0}");
  EXPECT_EQ(shift.octaves.value.inc, 1);
  EXPECT_EQ(shift.octaves.value.maxinc, 10);
  EXPECT_EQ(shift.cents.value.min, -12);
  EXPECT_EQ(shift.cents.value.max, 12);
  EXPECT_EQ(S(shift.cents.FormatValue(0.5)), "0");
  // A quarter of the way through -12 to 12 is -12 + 0.25 * 24 = -6.
  EXPECT_EQ(S(shift.cents.FormatValue(0.25)), "-6.00");
}
