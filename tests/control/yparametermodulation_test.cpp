/*
 * Checks the arithmetic of a modulation record and the parameter functions that run through it.
 * The sources of a slot are combined along its chain, the slots are added up and scaled by the
 * record's depth, and drift is added unscaled. The tests reach the result as one value through
 * GetOffset and GetModulatedValue, or sample by sample through ProcessBlock and ApplyBlock. The
 * context carries the state that lasts between calls, namely the source blocks and the drift
 * states, and BeginBlock has to mark each new block. Most tests build an Environment, then a
 * parameter, then a record, and fill the record with Configure.
 */
#include "control/yparametermodulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/ymodulationentries.h"
#include "plugin/yformattedparameter.h"
#include "control/modulator_text.h"

namespace {

using modtext::S;
using modtext::T;


// A source that holds one value over the block, or, as a block source, gives k / n.
struct TestSource : YModulationSource {
  TestSource(const char* sourceName, double v, bool block) : constant(v), perSample(block) {
    name = T(sourceName);
  }
  bool IsConstantOverBlock(YModulationContext*, void*, int32_t) override { return !perSample; }
  double GetBlockValue(YModulationContext*, void*, YParameter*, int32_t, bool) override {
    return constant;
  }
  void FillBlock(YModulationContext*, void*, YParameter*, float* buffer, int32_t n) override {
    // The count shows whether a block was computed again or reused from the context.
    ++fills;
    // For n = 8 the ramp runs 0, 0.125 and so on to 0.875, and never reaches 1.
    for (int32_t k = 0; k < n; ++k) buffer[k] = static_cast<float>(k) / static_cast<float>(n);
  }
  double constant;
  bool perSample;
  int fills = 0;
};

// An environment of its own with three sources: 0.8, 0.3 and the block k / n.
struct Environment {
  Environment() {
    // Entries refer to sources by position: 0 is a (0.8), 1 is b (0.3), 2 is the ramp. The list
    // keeps addresses of members, so an Environment must not be copied.
    list.sources = {&a, &b, &ramp};
    environment.sources = &list;
    context.Prepare(3, 4);
    context.sampleRate = 48000;
    context.BeginBlock();
  }
  TestSource a{"Env 1", 0.8, false};
  TestSource b{"LFO 2", 0.3, false};
  TestSource ramp{"Velocity", 0, true};
  YModulationSourceList list;
  YModulationEnvironment environment;
  YModulationContext context;
};

// The field order is what the tables below rely on: {1, 0.5, 1, false} is source 1 at depth 0.5,
// joined by operation 1, not inverted.
struct Entry {
  int32_t source;
  double depth;
  int32_t operation;
  bool invert;
};
struct Slot {
  bool bipolar;
  std::vector<Entry> chain;
};

// Writes straight into the record's four by four table without limiting anything, so a test may
// pass at most four slots of four entries. Entries beyond the given ones keep what they held.
void Configure(YParameterModulation& m, double depth, const std::vector<Slot>& slots) {
  m.count = static_cast<int32_t>(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    m.entries->bipolar[i] = slots[i].bipolar;
    m.chainCounts[i] = static_cast<int32_t>(slots[i].chain.size());
    for (size_t j = 0; j < slots[i].chain.size(); ++j) {
      YModulationEntry& e = m.entries->entry[i][j];
      e.source = slots[i].chain[j].source;
      e.depth.value.Set(slots[i].chain[j].depth);
      // Snapping after Set lets the next block use the new depth at once instead of moving towards
      // it.
      e.depth.SnapToTarget();
      e.operation = slots[i].chain[j].operation;
      e.invert = slots[i].chain[j].invert;
    }
  }
  m.entries->depth.value.Set(depth);
  m.entries->depth.SnapToTarget();
}

// Must run before a record is made for the parameter, because the record's sub-parameters take
// their names from "Cutoff". The range comes first, since the increments and the value depend on
// it.
void MakeParameter(YValueParameter& p, double lo, double hi, double v) {
  p.value.min = lo;
  p.value.max = hi;
  p.value.UpdateIncrements();
  p.value.Set(v);
  p.InitializeFormatted(nullptr, T("Cutoff"), YString(), YString());
  // The value is set a second time so that the parameter holds v whatever the initialization did
  // to it.
  p.value.Set(v);
  p.SnapToTarget();
}

}  // namespace

// The expected offsets come from a Python model of the chain rules (double precision),
// with the block source s[k] = k / 8.
TEST(YParameterModulation, ChainOperationsAgainstTheModel) {
  const struct {
    // The record's depth scales the sum of the slots. In the second case source 0 is bipolar, 2 x
    // 0.8 - 1 = 0.6, and source 1 is inverted at depth -1, -(1 - 0.3) = -0.7. The sum of -0.1
    // times 0.5 gives -0.05.
    double depth;
    // The first entry is its source times its depth. A later entry's depth blends from the chain
    // value x towards the result of the operation with source s. With operation 0, the product,
    // source 0 at depth 0.5 turns x into x (0.5 + 0.5 x 0.8) = 0.9 x, hence the step of 0.1125 in
    // the case with eight values. Operation 7 is unknown and leaves the 0.8 as it was.
    std::vector<Slot> slots;
    // Operation 1 adds, 2 subtracts, 3 takes the larger and 4 the smaller. In the fifth case x =
    // 0.75 x 0.3 = 0.225. The larger of that and 0.8, blended by half, gives 0.5125, and the
    // smaller of 0.5125 and 0.8 leaves it. The record's depth of -1 turns the sign. The 1.44 in
    // the last case shows that an offset is not limited to 1.
    std::vector<double> expected;
  } cases[] = {
      {1.0, {{false, {{0, 0.5, 0, false}}}}, {0.4}},
      {0.5, {{true, {{0, 1.0, 0, false}}}, {false, {{1, -1.0, 0, true}}}}, {-0.05}},
      {1.0, {{false, {{0, 1.0, 0, false}, {1, 1.0, 0, false}}}}, {0.24}},
      {1.0, {{false, {{0, 1.0, 0, false}, {1, 0.5, 1, false}, {1, 0.25, 2, true}}}}, {0.775}},
      {-1.0, {{false, {{1, 0.75, 0, false}, {0, 0.5, 3, false}, {0, 1.0, 4, false}}}}, {-0.5125}},
      {1.0, {{false, {{0, 1.0, 0, false}, {1, 1.0, 7, false}}}}, {0.8}},
      {1.0, {{false, {{2, 1.0, 0, false}, {0, 0.5, 0, false}}}},
       {0, 0.1125, 0.225, 0.3375, 0.45, 0.5625, 0.675, 0.7875}},
      {0.8,
       {{true, {{2, 0.5, 0, false}, {2, 1.0, 3, true}}}, {false, {{0, 1.0, 0, false}, {2, 0.5, 1, false}}}},
       {1.44, 1.39, 1.34, 1.29, 1.24, 1.19, 1.14, 1.29}},
  };
  int index = 0;
  for (const auto& c : cases) {
    Environment env;
    YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
    YParameterModulation m(&p);
    m.environment = &env.environment;
    Configure(m, c.depth, c.slots);
    // The fill value of 99 would show up in any sample that ProcessBlock failed to write.
    std::vector<float> out(8, 99.0f);
    m.ProcessBlock(&env.context, out.data(), 8);
    for (int k = 0; k < 8; ++k) {
      // A single expected number stands for all eight samples.
      const double want = c.expected.size() == 1 ? c.expected[0] : c.expected[static_cast<size_t>(k)];
      EXPECT_NEAR(out[static_cast<size_t>(k)], want, 2e-7) << "case " << index << " sample " << k;
    }
    // GetOffset yields one number for the block, so it is compared only where the sources are
    // constant. It works in double, hence the much tighter tolerance than for the float samples.
    if (c.expected.size() == 1) {
      EXPECT_NEAR(m.GetOffset(&env.context, 8), c.expected[0], 1e-12) << index;
    }
    ++index;
  }
}

TEST(YParameterModulation, MissingAndDisabledSources) {
  Environment env;
  YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
  YParameterModulation m(&p);
  m.environment = &env.environment;
  Configure(m, 1.0, {{false, {{0, 1.0, 0, false}}}, {false, {{1, 1.0, 0, false}}}});
  // Two slots add up: 0.8 + 0.3 = 1.1.
  EXPECT_NEAR(m.GetOffset(&env.context, 8), 1.1, 1e-12);
  // A disabled source contributes nothing.
  YSwitchParameter off;
  env.b.enable = &off;
  EXPECT_NEAR(m.GetOffset(&env.context, 8), 0.8, 1e-12);
  // Source 1 is disabled but source 0 still runs. The record turns idle only once that one is idle
  // as well.
  EXPECT_FALSE(m.IsIdle());
  env.a.idle = true;
  EXPECT_TRUE(m.IsIdle());
  // An entry without a source zeroes the whole offset.
  m.entries->entry[1][0].source = -1;
  // Slot 0 still has its source, yet the result is 0 rather than 0.8.
  EXPECT_EQ(m.GetOffset(&env.context, 8), 0);
  std::vector<float> out(8, 5.0f);
  m.ProcessBlock(&env.context, out.data(), 8);
  EXPECT_EQ(out, std::vector<float>(8, 0.0f));
  // "Depth" 0 (its default) silences the sources; disabled records give nothing.
  m.entries->entry[1][0].source = 1;
  m.entries->depth.value.Set(0);
  m.entries->depth.SnapToTarget();
  EXPECT_EQ(m.GetOffset(&env.context, 8), 0);
  m.enabled = false;
  // The depth goes back to 1 so that it no longer explains the zero.
  m.entries->depth.value.Set(1);
  m.entries->depth.SnapToTarget();
  EXPECT_EQ(m.GetOffset(&env.context, 8), 0);
}

TEST(YParameterModulation, DomainsAndWrapping) {
  Environment env;
  YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
  YParameterModulation m(&p);
  m.environment = &env.environment;
  env.a.constant = 1.0;
  Configure(m, 1.0, {{false, {{0, 1.0, 0, false}}}});
  m.domain = YParameterModulation::kDomainLinearFrequency;
  // Python: ln(10020 / 20) / ln(1000).
  EXPECT_NEAR(m.GetModulatedValue(0, &env.context, 8), 0.8999459086224152, 1e-12);
  m.entries->depth.value.Set(-1);
  m.entries->depth.SnapToTarget();
  // Going down by the same amount would fall below the bottom of the scale, and the position stops
  // at 0.
  EXPECT_NEAR(m.GetModulatedValue(0, &env.context, 8), 0, 1e-12);
  std::vector<float> positions{0.0f, 0.5f};
  m.ApplyBlock(&env.context, positions.data(), 2);
  EXPECT_NEAR(positions[0], 0, 1e-6);

  m.domain = YParameterModulation::kDomainOff;
  env.a.constant = 0.5;
  m.entries->depth.value.Set(1);
  m.entries->depth.SnapToTarget();
  m.circular = true;
  // 0.75 + 0.5 = 1.25, which wraps to 0.25 when circular and stops at 1 otherwise.
  EXPECT_NEAR(m.GetModulatedValue(0.75, &env.context, 8), 0.25, 1e-12);
  m.circular = false;
  EXPECT_EQ(m.GetModulatedValue(0.75, &env.context, 8), 1.0);
  std::vector<float> block{0.75f, 0.75f};
  m.circular = true;
  m.ApplyBlock(&env.context, block.data(), 2);
  EXPECT_NEAR(block[0], 0.25f, 1e-6);
}

TEST(YParameterModulation, SharedSourceBlocksAndTargetSpecificOnes) {
  Environment env;
  YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
  YValueParameter q;
  MakeParameter(q, 0, 1, 0.5);
  YParameterModulation mp(&p), mq(&q);
  for (YParameterModulation* m : {&mp, &mq}) {
    m->environment = &env.environment;
    Configure(*m, 1.0, {{false, {{2, 1.0, 0, false}}}});
  }
  std::vector<float> out(16);
  mp.ProcessBlock(&env.context, out.data(), 16);
  mq.ProcessBlock(&env.context, out.data(), 16);
  // Two records used the ramp within one block, but it was computed once: the context keeps the
  // samples until BeginBlock.
  EXPECT_EQ(env.ramp.fills, 1);
  env.context.BeginBlock();
  mp.ProcessBlock(&env.context, out.data(), 16);
  EXPECT_EQ(env.ramp.fills, 2);
  // An inactive source gives zeros.
  env.context.BeginBlock();
  env.context.activeSources = 0;
  // BeginBlock has just discarded the ramp computed earlier, so the zeros come from the inactive
  // source and not from old samples.
  mp.ProcessBlock(&env.context, out.data(), 16);
  EXPECT_EQ(out, std::vector<float>(16, 0.0f));
}

TEST(YParameterModulation, DriftStaysInBoundsAndMovesAtItsRate) {
  Environment env;
  YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
  YParameterModulation m(&p);
  m.environment = &env.environment;
  env.environment.driftOn = true;
  env.environment.driftAmount = 1;
  // Drift needs the environment's switch and amount as well as the record's own drift value, and
  // suppressDrift overrides them all. The record has no slots, so drift is all that it yields.
  m.entries->drift.value.Set(0.5);
  m.entries->drift.SnapToTarget();
  EXPECT_TRUE(m.IsDriftActive());
  EXPECT_FALSE(m.IsIdle());
  env.environment.suppressDrift = true;
  EXPECT_FALSE(m.IsDriftActive());
  env.environment.suppressDrift = false;

  // The Catmull-Rom point: scipy's CubicHermiteSpline through 0.7 and 0.3 with tangents
  // (0.3 - 0.1) / 2 and (0.9 - 0.7) / 2 gives 0.582303 at 0.37.
  YDriftState state;
  state.p0 = 0.1f;
  state.p1 = 0.7f;
  state.p2 = 0.3f;
  state.p3 = 0.9f;
  state.phase = 0.37;
  // Placing a state in the context beforehand makes the record use these points instead of
  // starting a drift of its own. A block of one sample reads the curve at the phase given.
  env.context.drift.push_back(state);
  float one = 0;
  m.ProcessBlock(&env.context, &one, 1);
  // The curve is centred on 0.5, so the offset here is 0.582303 - 0.5 = 0.082303.
  EXPECT_NEAR(one, 0.5823029999999999 - 0.5, 1e-6);

  // With no sources the drift alone is the offset; "Depth" does not scale it.
  for (double rate : {0.0, 1.0}) {
    env.environment.driftRate = rate;
    YModulationContext context;
    context.sampleRate = 48000;
    const int32_t blocks = 375, n = 128;  // one second
    // Both start beyond the opposite bound, so the first sample replaces them.
    float lo = 1, hi = -1;
    std::vector<float> out(n);
    context.BeginBlock();
    // The first block makes the record create its drift state in the fresh context; the loop then
    // counts from that state.
    m.ProcessBlock(&context, out.data(), n);
    const YDriftState first = context.drift[0];
    int shifts = 0;
    float lastP3 = first.p3;
    for (int b = 0; b < blocks; ++b) {
      context.BeginBlock();
      m.ProcessBlock(&context, out.data(), n);
      for (float v : out) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      // A new p3 means that the curve has passed a point and the four points have moved on by one.
      if (context.drift[0].p3 != lastP3) {
        lastP3 = context.drift[0].p3;
        ++shifts;
      }
    }
    EXPECT_GE(lo, -0.5f);
    EXPECT_LE(hi, 0.5f);
    // Over this second the curve passes one point at rate 0 and 16 at rate 1.
    EXPECT_EQ(shifts, rate == 0 ? 1 : 16) << rate;
    // The record goes on using its one state instead of adding another with each block.
    EXPECT_EQ(context.drift.size(), 1u);
    const double single = m.GetOffset(&context, n);
    EXPECT_LE(std::fabs(single), 0.5);
  }
}

TEST(YParameterModulation, BlockFlagsFollowTheRecord) {
  Environment env;
  YValueParameter p;
  MakeParameter(p, 0, 1, 0.5);
  YParameterModulation m(&p);
  m.environment = &env.environment;
  // The arguments are the value before the block and the value at its end. Equal values without
  // any modulation make the block constant.
  m.UpdateBlockFlags(0.5, 0.5);
  EXPECT_FALSE(m.modulationActive);
  EXPECT_TRUE(m.constantOverBlock);
  m.UpdateBlockFlags(0.5, 0.6);
  EXPECT_TRUE(m.valueChanged);
  EXPECT_FALSE(m.constantOverBlock);
  Configure(m, 1.0, {{false, {{2, 1.0, 0, false}}}});
  m.UpdateBlockFlags(0.5, 0.5);
  EXPECT_TRUE(m.modulationActive);
  // The value itself stands still, but the ramp source varies within the block.
  EXPECT_FALSE(m.constantOverBlock);
  m.enabled = false;
  m.UpdateBlockFlags(0.5, 0.5);
  EXPECT_FALSE(m.modulationActive);
  EXPECT_TRUE(m.constantOverBlock);
}

TEST(YParameterModulation, DepthTextsAndDriftAmount) {
  YValueParameter p;
  MakeParameter(p, 0, 100, 30);
  YParameterModulation m(&p);
  YModulationDepthParameter& depth = m.entries->depth;
  // FormatValue takes a position from 0 to 1 on the depth's range of -1 to 1, so 0.75 means a
  // depth of 50%. The parameter stands at 0.3 of its range, and the "max" part shows it at 0.3 +
  // 0.5 = 0.8.
  EXPECT_EQ(S(depth.FormatValue(0.75)), "50.00% , max " + S(p.FormatValue(0.8)));
  EXPECT_EQ(S(depth.FormatValue(0.5)), "0.00% , max " + S(p.FormatValue(0.3)));
  // 0.3 - 1 lies below the range, so the text shows the bottom.
  EXPECT_EQ(S(depth.FormatValue(0.0)), "-100.00% , max " + S(p.FormatValue(0.0)));
  p.value.Set(90);
  m.circular = true;
  // At 90 the position is 0.9; 0.9 + 0.3 = 1.2 wraps to 0.2 in a circular record.
  EXPECT_EQ(S(depth.FormatValue(0.65)), "30.00% , max " + S(p.FormatValue(0.2)));
  // ParseValue is the way back: 50% is a depth of 0.5, at position (0.5 + 1) / 2 = 0.75.
  EXPECT_DOUBLE_EQ(depth.ParseValue(T("50")), 0.75);
  depth.value.ParseText(T("-200"));
  EXPECT_EQ(depth.value.Get(), -1);
  EXPECT_EQ(S(YString(m.entries->drift.shortName)), "Analog");
  EXPECT_EQ(m.entries->depth.GetHelpText().GetLength(), 198);
  EXPECT_EQ(m.entries->drift.GetHelpText().GetLength(), 431);

  m.SetDriftAmount(0.1);
  EXPECT_EQ(m.entries->drift.value.Get(), 0.1);
  // The processing value follows at once, without a snap, and the amount becomes the default too.
  EXPECT_EQ(m.entries->drift.GetProcessing(), 0.1);
  EXPECT_EQ(m.entries->drift.value.def, 0.1);
  EXPECT_EQ(m.entries->drift.value.changed, 1);
}

// The eighteen sub-parameters a record is made with: names under the parameter's name (two
// blanks before the dash), short names, ranges, steps, defaults, and none of them stored by
// the parameter storage.
TEST(YParameterModulation, SubParametersAtCreation) {
  YValueParameter p;
  MakeParameter(p, 0, 100, 30);
  YParameterModulation m(&p);
  // An empty shortName means that the short name is not checked. In the names the letter is the
  // slot and the digit the place in the chain, so entry[1][2] is "B3".
  struct Row {
    YParameter* parameter;
    const char* name;
    const char* shortName;
    double min, max, def, inc, maxinc;
  };
  YModulationEntries& e = *m.entries;
  const Row rows[] = {
      {&e.depth, "Cutoff mod  - Depth", "Depth", -1, 1, 0, 0.0005, 0.005},
      {&e.drift, "Cutoff mod  - Analog drift", "Analog", 0, 1, 0, 0.00025, 0.0025},
      {&e.entry[0][0].depth, "Cutoff mod  - A1", "", -1, 1, 1, 0.0005, 0.005},
      {&e.entry[0][3].depth, "Cutoff mod  - A4", "", 0, 1, 1, 0.00025, 0.0025},
      {&e.entry[1][2].depth, "Cutoff mod  - B3", "", 0, 1, 1, 0.00025, 0.0025},
      {&e.entry[3][0].depth, "Cutoff mod  - D1", "", -1, 1, 1, 0.0005, 0.005},
      {&e.entry[3][3].depth, "Cutoff mod  - D4", "", 0, 1, 1, 0.00025, 0.0025},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(S(r.parameter->GetName(false)), r.name);
    if (*r.shortName != 0) {
      EXPECT_EQ(S(YString(r.parameter->shortName)), r.shortName);
    }
    YDoubleValue* v = dynamic_cast<YDoubleValue*>(r.parameter->GetValueObject());
    ASSERT_NE(v, nullptr);
    // The first entry of a slot may be negative, while the chained ones run from 0 to 1. The steps
    // follow the width of the range: 0.00025 x 2 = 0.0005, and maxinc is ten times inc.
    EXPECT_EQ(v->min, r.min);
    EXPECT_EQ(v->max, r.max);
    EXPECT_EQ(v->def, r.def);
    EXPECT_EQ(v->Get(), r.def);
    EXPECT_DOUBLE_EQ(v->inc, r.inc);
    EXPECT_DOUBLE_EQ(v->maxinc, r.maxinc);
    EXPECT_EQ(r.parameter->optionsB & YParameter::kStorable, 0);
  }
  // The names before the prefix are kept as the base names.
  EXPECT_EQ(S(YString(e.depth.GetAlternateName())), "Depth");
  EXPECT_EQ(S(YString(e.drift.GetAlternateName())), "Analog drift");
  EXPECT_EQ(m.entries->depth.GetHelpText().GetLength(), 198);
  EXPECT_EQ(m.entries->drift.GetHelpText().GetLength(), 431);
  EXPECT_TRUE(m.enabled);
  EXPECT_FALSE(m.circular);
  EXPECT_EQ(m.count, 0);
  EXPECT_FALSE(m.transformationEnabled);
  EXPECT_EQ(m.domain, YParameterModulation::kDomainOff);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.chainCounts[i], 0);
    EXPECT_FALSE(e.bipolar[i]);
  }
}

// A second request keeps the first record, and a fresh record leaves the value where it is.
TEST(YParameterModulation, EnsureModulationMakesOneNeutralRecord) {
  Environment env;
  // Drift is switched on in the environment, but a fresh record's own drift is 0, so nothing
  // moves.
  env.environment.driftOn = true;
  YValueParameter p;
  MakeParameter(p, 0, 10, 4);
  YParameterModulation* first = EnsureModulation(&p);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(EnsureModulation(&p), first);
  first->environment = &env.environment;
  first->UpdateBlockFlags(4, 4);
  // The static function answers in the parameter's units (4 of 10), the record's own method in
  // positions (0.4).
  EXPECT_EQ(YParameter::GetModulatedValue(&p, &env.context, 8), 4.0);
  EXPECT_EQ(first->GetModulatedValue(0.4, &env.context, 8), 0.4);
}

// With no source and no drift (the product's environment), the block road returns the
// plain ramp and the plain value: p0 + k (p1 - p0) / n through the value's curve, in float.
TEST(YParameterModulation, UnmodulatedBlockValuesAreThePlainRamp) {
  YTimeParameter time;  // fourth-power curve
  time.value.min = 0;
  time.value.max = 2;
  time.value.UpdateIncrements();
  time.InitializeFormatted(nullptr, T("Release"), YString(), YString());
  // These two values are the ends of the ramp: the block starts at the previous value and heads
  // for the processing value.
  time.previous = 0.5;
  time.SetProcessing(1.5);
  EnsureModulation(&time);
  std::vector<float> out(8);
  YModulationContext context;
  YParameter::FillBlockValues(&time, &context, 8, out.data());
  // numpy, float32: p0 = (0.25)^(1/4), p1 = (0.75)^(1/4), ramp, ^4, * 2.
  const double p0 = std::pow(0.25, 0.25), p1 = std::pow(0.75, 0.25);
  for (int k = 0; k < 8; ++k) {
    // The ramp is straight in position, not in value. Its last sample, k = 7, stops one step short
    // of p1, where the next block would start.
    const float x = static_cast<float>(p0 + k * (p1 - p0) / 8);
    const float want = (x * x * x * x) * 2.0f;
    EXPECT_FLOAT_EQ(out[static_cast<size_t>(k)], want) << k;
  }
  EXPECT_EQ(YParameter::GetModulatedValue(&time, &context, 8), 1.5);
  // A change below 1e-10 gives a constant block.
  time.previous = 1.5;
  YParameter::FillBlockValues(&time, &context, 8, out.data());
  for (float v : out) EXPECT_FLOAT_EQ(v, 1.5f);

  // With an active record the positions pass through it.
  Environment env;
  YValueParameter linear;
  MakeParameter(linear, 0, 10, 5);
  YParameterModulation* m = EnsureModulation(&linear);
  m->environment = &env.environment;
  Configure(*m, 1.0, {{false, {{1, 1.0, 0, false}}}});
  // The flags must be updated after the record is configured, because they are what marks the
  // modulation as active.
  m->UpdateBlockFlags(5, 5);
  YParameter::FillBlockValues(&linear, &env.context, 4, out.data());
  // Position 0.5 + 0.3 = 0.8 of the range up to 10 gives 8.
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[static_cast<size_t>(k)], 8.0f);
  EXPECT_NEAR(YParameter::GetModulatedValue(&linear, &env.context, 4), 8.0, 1e-12);
  // This holds even though source 1 keeps one value over the whole block.
  EXPECT_TRUE(YParameter::IsModulatedWithinBlock(&linear));
}
