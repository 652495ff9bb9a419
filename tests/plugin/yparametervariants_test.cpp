// The generator, proxy and modulation parameter variants and the block application of a
// modulation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugin/yparametervariants.h"
#include "text_util.h"

namespace {

using testutil::T;

// A generator that only counts the calls it receives, so the tests can tell an immediate table
// regeneration (tables) from a settings commit (commits) without producing any sound.
struct Generator : YGeneratorSettings {
  void CommitSettings() override { ++commits; }
  void GenerateHarmonics() override { ++tables; }
  void OnChange(YEventArgs*) { ++deliveries; }
  int commits = 0;
  int tables = 0;
  int deliveries = 0;
};

// Stands in for a listener of the generator's change event. Its count moves only when the global
// queue is executed, which lets a test separate posting an event from delivering it.
struct Receiver : YEventReceiver {
  void OnChange(YEventArgs*) { ++deliveries; }
  int deliveries = 0;
};

// A modulation whose signal is a constant, with one source.
struct ConstantModulation : YSourcedModulation {
  // Slots start with source -1, and a modulation with no source leaves the block alone, so one
  // slot needs a source for the constant signal to be applied at all.
  explicit ConstantModulation(float m) : level(m) { sources[5].source = 2; }
  void Store(YArchive&) override {}
  void FillSignal(float* signal, int32_t sampleCount) override {
    for (int32_t i = 0; i < sampleCount; ++i) signal[i] = level;
    // The count adds up over calls, so a block processed in several chunks can still be checked
    // for its total length.
    filled += sampleCount;
  }
  float level;
  int32_t filled = 0;
};

}  // namespace

// The listed points lie on 0.5 plus or minus twice the squared distance from the centre: 0.75 is
// 0.25 away, giving 0.5 + 2 * 0.0625 = 0.625, while the ends 0 and 1 and the centre stay where
// they are.
TEST(YCentreWeightedValue, FlatInTheMiddle) {
  YCentreWeightedValue v;
  const std::pair<double, double> cases[] = {
      {0.5, 0.5}, {0.75, 0.625}, {1, 1}, {0, 0}, {0.25, 0.375}};
  // Each pair is checked in both directions, so Curve has to undo InverseCurve on either side of
  // the centre.
  for (const auto& [x, f] : cases) {
    EXPECT_DOUBLE_EQ(v.InverseCurve(x), f) << x;
    EXPECT_DOUBLE_EQ(v.Curve(f), x) << f;
  }
  // The block forms overwrite their buffer and must agree with the single-value form. Exact
  // comparison works because these values are binary fractions that double and float both hold
  // exactly.
  double block[] = {0, 0.25, 0.75, 1};
  v.InverseCurveBlock(block, 4);
  EXPECT_EQ(std::vector<double>(block, block + 4), (std::vector<double>{0, 0.375, 0.625, 1}));
  float floats[] = {0.75f, 0.5f};
  v.InverseCurveBlockFloat(floats, 2);
  EXPECT_EQ(floats[0], 0.625f);
  EXPECT_EQ(floats[1], 0.5f);
}

// A percentage p maps to (p + 100) / 200 on the normalized scale, so "50" gives 0.75 and "0,5"
// gives 0.5025. The second text also shows that a decimal comma is accepted.
TEST(YBipolarPercentParameter, TextsAndRange) {
  YBipolarPercentParameter depth;
  const std::pair<const char*, double> cases[] = {
      {"-100", 0}, {"50", 0.75}, {"0,5", 0.5025}, {"0", 0.5}};
  for (const auto& [text, x] : cases) {
    EXPECT_DOUBLE_EQ(depth.ParseValue(T(text)), x) << text;
    EXPECT_DOUBLE_EQ(depth.value.ParseNormalized(T(text)), x) << text;
  }
  EXPECT_EQ(depth.value.min, -1);
  EXPECT_EQ(depth.value.max, 1);
  EXPECT_DOUBLE_EQ(depth.GetNormalized(), 0.5);
  EXPECT_DOUBLE_EQ(depth.value.GetOriginNormalized(), 0.5);
  // The range is 2 wide, so this step is 1/4000 of it, or 0.05 of a percent point.
  EXPECT_NEAR(depth.value.inc, 0.0005, 1e-15);
  EXPECT_TRUE(depth.FormatValue(0.75) == T("50.00%"));
  // The stored depth: only away from the default, and a load is clamped into the range.
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  depth.TransferDoubleByKey(store, T("Depth"), 0);
  EXPECT_EQ(item.attributes.count, 0);
  // Normalized 0.25 is -1 + 0.25 * 2 = -0.5. The attribute holds that plain value, not the
  // normalized one.
  depth.SetNormalized(0.25);
  depth.TransferDoubleByKey(store, T("Depth"), 0);
  ASSERT_TRUE(item.HasAttribute(YHashedName(T("Depth"))));
  EXPECT_DOUBLE_EQ(item.GetAttribute().ToDouble(), -0.5);
  YVariant big;
  // 7 is far above the maximum of 1, so the load below must end at 1, both in the value and in
  // what GetProcessing returns.
  big.SetDouble(7);
  item.SetAttribute(YHashedName(T("Depth")), big);
  YArchive load{0, &item};
  depth.TransferDoubleByKey(load, T("Depth"), 0);
  EXPECT_EQ(depth.value.Get(), 1);
  EXPECT_EQ(depth.GetProcessing(), 1);
}

TEST(YSourcedModulation, ApplyToBlockOnTheFrequencyScaleAndPlain) {
  {
    // In frequency mode 0 to 1 spans 20 Hz to 20 kHz logarithmically, and the signal is added in
    // hertz. An input of 0.97 is about 16.3 kHz, so 5 kHz more passes the top and is held there.
    ConstantModulation mod(0.5f);
    mod.frequencyMode = true;
    // 20 Hz plus 5000 Hz is 5020 Hz; beyond 20 kHz the value holds at 1.
    std::vector<float> v{0.0f, 1.0f, 0.97f};
    mod.ApplyToBlock(v.data(), 3);
    EXPECT_NEAR(v[0], std::log(5020.0 / 20) / std::log(1000.0), 1e-6);
    EXPECT_NEAR(v[0], 0.79989, 5e-6);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_NEAR(v[2], 1.0f, 1e-6);
  }
  struct Case {
    float m;
    bool cyclic;
    float in;
    float out;
  };
  // Plain mode clamps the sum and cyclic mode wraps it: 0.5 + 0.75 = 1.25 becomes 1 or 0.25, and
  // 0.5 - 0.75 = -0.25 becomes 0 or 0.75. The last row fixes the boundary: a cyclic sum of exactly
  // 1 becomes 0.
  const Case cases[] = {{0.25f, false, 0.5f, 0.75f}, {0.75f, false, 0.5f, 1.0f},
                        {-0.75f, false, 0.5f, 0.0f}, {0.75f, true, 0.5f, 0.25f},
                        {-0.75f, true, 0.5f, 0.75f}, {0.5f, true, 0.5f, 0.0f}};
  for (const Case& c : cases) {
    ConstantModulation mod(c.m);
    mod.cyclic = c.cyclic;
    // Longer than one chunk of signal, so the chunks join up.
    std::vector<float> v(1000, c.in);
    mod.ApplyToBlock(v.data(), 1000);
    // The signal must be requested exactly once per sample; a chunk skipped or filled twice would
    // change this total.
    EXPECT_EQ(mod.filled, 1000);
    for (float x : v) ASSERT_FLOAT_EQ(x, c.out) << c.m << " " << c.cyclic;
  }
  // Disabled, or without a source and without drift: nothing moves.
  ConstantModulation off(0.25f);
  off.enabled = false;
  std::vector<float> v(8, 0.5f);
  off.ApplyToBlock(v.data(), 8);
  ConstantModulation idle(0.25f);
  // Clears the only slot the constructor assigned, which leaves the modulation enabled but without
  // a source.
  idle.sources[5].source = -1;
  idle.ApplyToBlock(v.data(), 8);
  EXPECT_EQ(v, std::vector<float>(8, 0.5f));
  EXPECT_EQ(idle.sources[0].depth.value.def, 0);
  EXPECT_EQ(idle.sources[0].source, -1);
}

// Follows one generator through three kinds of parameter. The counters are never reset, so every
// expected number is a total since the generator was made.
TEST(YGeneratorParameters, ChangesReachTheGenerator) {
  Generator generator;
  Receiver receiver;
  generator.changeEvent.AddHandler(&receiver, &Receiver::OnChange);
  YGeneratorPercentParameter level;
  level.generator = &generator;
  // A set value regenerates the table at once.
  level.SetNormalized(0.5);
  EXPECT_EQ(generator.tables, 1);
  // A target only marks the generator and posts its event, once while it is pending.
  level.SetTargetNormalized(0.6);
  // The second target arrives while the first event is still queued. It must not add another
  // event, and the table count stays at 1.
  level.SetTargetNormalized(0.7);
  EXPECT_EQ(generator.tables, 1);
  EXPECT_EQ(generator.settingsChanged, 1);
  EXPECT_EQ(generator.harmonicsChanged, 1);
  EXPECT_EQ(generator.changeEvent.GetPendingCount(), 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(receiver.deliveries, 1);

  YGeneratorChoiceParameter shape;
  static const char* const kItems[] = {"Sine", "Saw", "Square"};
  shape.SetItems(kItems, 3);
  shape.generator = &generator;
  // With three items, normalized 1.0 selects the last index, 2. The harmonics mark left by the
  // earlier targets must be cleared by this point.
  shape.SetNormalized(1.0);
  EXPECT_EQ(shape.value.Get(), 2);
  EXPECT_EQ(generator.harmonicsChanged, 0);
  shape.SnapToTarget();
  YGeneratorSwitchParameter on;
  on.generator = &generator;
  on.SetTargetNormalized(1.0);
  on.SnapToTarget();
  EXPECT_EQ(generator.commits, 2);
  GlobalEventQueue.ExecutePendingEvents();
  // Everything changed since the first run of the queue reaches the receiver as a single further
  // delivery.
  EXPECT_EQ(receiver.deliveries, 2);
}

namespace {

// Four values per point, as the envelope points keep them.
struct Points : YProxyProvider {
  int32_t GetProxyType(int32_t i) override {
    return i == 3 ? YValueEvent::kTypeSwitch : YValueEvent::kTypeContinuous;
  }
  void SetProxyTarget(int32_t i, double x) override { targets[i] = x; }
  // Reports whether the value really changed. The proxy passes this on, so setting 0.25 twice
  // returns true and then false. The target is left as it was.
  bool SetProxyValue(int32_t i, double x) override {
    const bool changed = values[i] != x;
    values[i] = x;
    return changed;
  }
  double GetProxyTarget(int32_t i) override { return targets[i]; }
  double GetProxyValue(int32_t i) override { return values[i]; }
  // Snapping copies the value into the target, not the reverse: with value 0.25 and target 0.5,
  // the target becomes 0.25.
  void SnapProxy(int32_t i) override { targets[i] = values[i]; }
  void ResetProxyPrevious(int32_t i) override { ++resets[i]; }
  void GetProxyName(int32_t i, YString& text) override { text = YString::FromInteger(100 + i); }
  void GetProxyValueText(int32_t i, YString& text) override {
    text = YString::FromDouble(values[i], 2);
  }
  // Formatting and parsing both depend on the index, so a proxy that passed the wrong one would
  // show up: parsing "2" at index 1 gives 3.
  YString FormatProxyValue(int32_t i, double x) override { return YString::FromDouble(x * i, 2); }
  double ParseProxyValue(int32_t i, const YString& text) override { return text.ToDouble() + i; }
  double values[4] = {};
  double targets[4] = {};
  int resets[4] = {};
};

}  // namespace

// Two proxies share one provider and differ only in their index, so the checks look into the
// provider's arrays at index 1 to see that calls land in the right place.
TEST(YProxyParameter, ForwardsEveryValueOperation) {
  Points points;
  YProxyParameter time(&points, 1);
  YProxyParameter gate(&points, 3);
  EXPECT_EQ(time.GetType(), YValueEvent::kTypeContinuous);
  EXPECT_EQ(gate.GetType(), YValueEvent::kTypeSwitch);
  EXPECT_TRUE(time.SetNormalized(0.25));
  EXPECT_FALSE(time.SetNormalized(0.25));
  EXPECT_EQ(time.GetNormalized(), 0.25);
  time.SetTargetNormalized(0.5);
  EXPECT_EQ(time.GetNormalizedTarget(), 0.5);
  time.SnapToTarget();
  EXPECT_EQ(points.targets[1], 0.25);
  time.ResetPrevious();
  EXPECT_EQ(points.resets[1], 1);
  EXPECT_TRUE(time.GetName(false) == T("101"));
  EXPECT_TRUE(time.GetValueText() == YString::FromDouble(0.25, 2));
  EXPECT_TRUE(time.FormatValue(0.5) == YString::FromDouble(0.5, 2));
  EXPECT_EQ(time.ParseValue(T("2")), 3);
  EXPECT_TRUE(time.GetDisplayName(true).IsEmpty());
  EXPECT_TRUE(time.GetHelpText().IsEmpty());
  // The provider stores the values itself: the proxy writes nothing.
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  time.Store(store, true);
  EXPECT_EQ(item.attributes.count, 0);
  EXPECT_EQ(item.subItems.count, 0);
}
