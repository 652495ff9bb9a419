// Axis scales: the label sets of the builders and their layout, measured with a drawer whose
// text is 7 pixels a character wide and 12 pixels high.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/analysis/yscale.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

// Checks how scales turn a value range into items with caption, position and level, and how Layout
// turns those items into labels and ticks. The builders are checked item by item, where level 0 is
// the coarsest and positions run from 0 to 1. The layout tests go through Lay, which measures text
// with the fixed sizes defined here, so that pixel results can be worked out by hand. The last
// tests cover the set that builds scales on demand and the value texts.
class FixedMetrics final : public YTextMeasurer {
 public:
  void MeasureText(const YString& text, int32_t fontId, uint8_t, int32_t& width, int32_t& height) override {
    width = 7 * text.GetLength();
    height = 12;
    lastFont = fontId;
  }
  int32_t lastFont = -2;
};

std::vector<std::string> Texts(const YScale& scale) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < scale.GetItemCount(); ++i) out.push_back(S(scale.GetItem(i).caption));
  return out;
}

TEST(ScaleTickSteps, DivisorsOfTheHint) {
  struct Row {
    int32_t hint, d1, d2, step;
  };
  // Each number divides the one before it, so coarse marks coincide with finer ones: 1000, 200,
  // 40, 8. When no smaller divisor is found the last one repeats, as in 14, 7, 7, 7, and 11 stays
  // 11 throughout.
  for (const Row& r : {Row{7, 1, 1, 1},      Row{10, 2, 1, 1},     Row{15, 3, 1, 1},
                       Row{30, 6, 1, 1},     Row{40, 8, 1, 1},     Row{80, 16, 2, 1},
                       Row{90, 18, 3, 1},    Row{100, 20, 5, 1},   Row{180, 60, 10, 2},
                       Row{200, 40, 8, 1},   Row{360, 72, 12, 2},  Row{1000, 200, 40, 8},
                       Row{14, 7, 7, 7},     Row{11, 11, 11, 11}}) {
    int32_t d1, d2, step;
    YScale::GetTickSteps(r.hint, d1, d2, step);
    EXPECT_EQ(d1, r.d1) << r.hint;
    EXPECT_EQ(d2, r.d2) << r.hint;
    EXPECT_EQ(step, r.step) << r.hint;
  }
}

TEST(Scale, PercentRangeMakes101Items) {
  YScale scale;
  scale.SetPercentRange(0, 100, 20);
  ASSERT_EQ(scale.GetItemCount(), 101);
  EXPECT_EQ(S(scale.GetItem(0).caption), "0%");
  EXPECT_EQ(S(scale.GetItem(100).caption), "100%");
  for (int32_t v = 0; v <= 100; ++v) {
    // The coarsest level that fits wins: 40 is a multiple of both 20 and 5 and gets level 0. This
    // makes 6 items of level 0, 15 of level 1 and 80 of level 2.
    const int32_t expected = v % 20 == 0 ? 0 : v % 5 == 0 ? 1 : 2;
    EXPECT_EQ(scale.GetItem(v).level, expected) << v;
  }
}

TEST(Scale, TimeRangeMakes2001Items) {
  YScale scale;
  scale.SetTimeRange(0, 2, 0.1);
  ASSERT_EQ(scale.GetItemCount(), 2001);
  const std::vector<std::string> t = Texts(scale);
  EXPECT_EQ(t[0], "0 s");
  EXPECT_EQ(t[1], "1ms");
  EXPECT_EQ(t[999], "999ms");
  EXPECT_EQ(t[1000], "1 s");
  EXPECT_EQ(t[1001], "1001ms");
  EXPECT_EQ(t[2000], "2 s");
  // A hint of 100 ms has the steps 20, 5 and 1: 300 is a multiple of 100, 40 of 20, 15 of 5, and 7
  // only of 1.
  EXPECT_EQ(scale.GetItem(300).level, 0);
  EXPECT_EQ(scale.GetItem(40).level, 1);
  EXPECT_EQ(scale.GetItem(15).level, 2);
  EXPECT_EQ(scale.GetItem(7).level, 3);
  YScale longer;
  longer.SetTimeRange(0, 20, 0.5);
  const std::vector<std::string> l = Texts(longer);
  // A hint of 500 ms gives items 4 ms apart, so item 125 is at 500 ms and item 251 at 1004 ms.
  // This longer range is captioned in seconds with a decimal comma.
  EXPECT_EQ(l[125], "0,5");
  EXPECT_EQ(l[250], "1 s");
  EXPECT_EQ(l[251], "1,004");
}

TEST(Scale, DecibelScaleMakes122Items) {
  YDecibelScale scale(0);
  ASSERT_EQ(scale.GetItemCount(), 122);
  EXPECT_EQ(S(scale.GetItem(0).caption), "silence");
  EXPECT_DOUBLE_EQ(scale.GetItem(0).position, 0.0);
  // Item 0 is the silence mark, so -120 dB is item 1 and 0 dB is item 121. The explicit return
  // type avoids copying the item.
  auto item = [&](int32_t dB) -> const YScaleItem& { return scale.GetItem(dB + 121); };
  EXPECT_EQ(S(item(-6).caption), "-6 dB");
  EXPECT_EQ(item(-6).level, 0);
  EXPECT_EQ(item(-3).level, 1);
  EXPECT_EQ(item(-1).level, 2);
  // Positions follow 10^(dB / 40): -120 dB gives 0.001 and -40 dB gives 0.1. That never reaches 0,
  // which is left to the silence mark.
  EXPECT_NEAR(item(-120).position, 0.001, 1e-12);
  EXPECT_NEAR(item(-40).position, 0.1, 1e-12);
  EXPECT_DOUBLE_EQ(item(0).position, 1.0);
}

TEST(Scale, FrequencyScaleMakes57Items) {
  YFrequencyScale scale(20, 20000);
  const std::vector<std::string> t = Texts(scale);
  ASSERT_EQ(t.size(), 57u);
  EXPECT_EQ(t.front(), "20");
  EXPECT_EQ(t.back(), "20k");
  EXPECT_DOUBLE_EQ(scale.GetItem(0).position, 0.0);
  EXPECT_NEAR(scale.GetItem(56).position, 1.0, 1e-12);
  for (int32_t i = 0; i < 57; ++i) {
    if (t[i] == "1k") {
      // The axis is logarithmic from 20 Hz to 20 kHz: 1000 / 20 = 50 out of a ratio of 1000, about
      // 0.566.
      EXPECT_NEAR(scale.GetItem(i).position, std::log(50.0) / std::log(1000.0), 1e-12);
    }
    if (t[i] == "1.5k" || t[i] == "12k") {
      EXPECT_EQ(scale.GetItem(i).level, 2) << t[i];
    }
    if (t[i] == "3k") {
      EXPECT_EQ(scale.GetItem(i).level, 1);
    }
  }
  YFrequencyScale narrow(25, 1000);
  EXPECT_EQ(S(narrow.GetItem(0).caption), "25");
  EXPECT_EQ(S(narrow.GetItem(narrow.GetItemCount() - 1).caption), "1k");
}

TEST(Scale, BarBeatScaleMakes17Items) {
  YBarBeatScale scale;
  const std::vector<std::string> t = Texts(scale);
  ASSERT_EQ(t.size(), 17u);
  EXPECT_EQ(t[0], "1");
  EXPECT_EQ(t[1], "1.2");
  EXPECT_EQ(t[15], "4.4");
  // Sixteen beats need a seventeenth mark to close the axis, and it has no caption.
  EXPECT_EQ(t[16], "");
  EXPECT_DOUBLE_EQ(scale.GetItem(1).position, 1.0 / 16);
}

TEST(Scale, UnitAndStepRanges) {
  YScale unit(-25, 0, 10, U("dB"));
  // The items start at the first multiple of 10 inside the range, -20, and go up by 1 to 0. The
  // position still counts from -25: 5 / 25 = 0.2.
  ASSERT_EQ(unit.GetItemCount(), 21);
  EXPECT_EQ(S(unit.GetItem(0).caption), "-20 dB");
  EXPECT_DOUBLE_EQ(unit.GetItem(0).position, 0.2);
  EXPECT_EQ(unit.GetItem(0).level, 0);
  // Item 1 is -19 and item 2 is -18. The hint of 10 has the steps 2 and 1, so only the even value
  // gets level 1.
  EXPECT_EQ(unit.GetItem(1).level, 2);
  EXPECT_EQ(unit.GetItem(2).level, 1);
  YScale steps;
  steps.SetStepRange(0, 10, 1);
  const std::vector<std::string> t = Texts(steps);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[9], "9");
  EXPECT_EQ(t[10], "");
  EXPECT_DOUBLE_EQ(steps.GetItem(9).position, 0.9);
}

TEST(Scale, AStepOrHintOfZeroNeverLoops) {
  YScale scale;
  // One scale is reused for the whole test, so each call must also replace the items left by the
  // one before.
  scale.SetTimeRange(0, 2, 0);
  EXPECT_EQ(scale.GetItemCount(), 0);
  scale.SetTimeRange(0, 2, -0.1);
  EXPECT_EQ(scale.GetItemCount(), 0);
  scale.SetTimeRange(0, 2, 0.0001);  // not whole milliseconds: 20001 marks, level 0
  EXPECT_EQ(scale.GetItemCount(), 20001);
  // A hint of 0 still gives one item per unit, and without a coarse step the range begins at -25
  // itself: 26 items.
  scale.SetUnitRange(-25, 0, 0, U("dB"));
  EXPECT_EQ(scale.GetItemCount(), 26);
  scale.SetIntegerRange(0, 10, -4);
  EXPECT_EQ(scale.GetItemCount(), 11);
  scale.SetPercentRange(5, 5, 20);
  EXPECT_EQ(scale.GetItemCount(), 0);
  scale.SetTimeRange(0, 3600, 0.001);  // one mark per millisecond for an hour: refused
  EXPECT_EQ(scale.GetItemCount(), 0);
}

// ---- layout ----

struct Laid {
  bool result;
  std::vector<std::string> labels;
  size_t ticks;
};

// The bounds a and b are the visible part of the axis, 0 to 1 being the whole. Captions are copied
// into the result because a local layout ends with this call; a caller that needs the label
// rectangles passes its own layout in keep.
Laid Lay(YScaleInterface& scale, int32_t orientation, double a, double b, YScaleLayout* keep = nullptr) {
  FixedMetrics drawer;
  const int32_t rect[4] = {0, 0, 399, 399};
  YScaleLayout layout;
  YScaleLayout& target = keep != nullptr ? *keep : layout;
  target.Clear();
  const bool result = scale.Layout(&drawer, rect, orientation, target, YScaleLayoutOptions{}, a, b, 3);
  Laid laid{result, {}, static_cast<size_t>(target.ticks.count)};
  for (const YScaleLabel* l : target.labels) laid.labels.push_back(S(l->caption));
  return laid;
}

TEST(ScaleLayout, WholeViewShowsLevelZeroAndTicksLevelOne) {
  YScale scale;
  scale.SetPercentRange(0, 100, 20);
  const Laid laid = Lay(scale, kScaleHorizontal, 0, 1);
  EXPECT_TRUE(laid.result);
  EXPECT_EQ(laid.labels, (std::vector<std::string>{"0%", "20%", "40%", "60%", "80%", "100%"}));
  // There are 21 multiples of 5, and 6 of them are labels. The 80 items of level 2 are left out
  // altogether.
  EXPECT_EQ(laid.ticks, 15u);  // the other multiples of 5
}

TEST(ScaleLayout, ZoomingShowsFinerLabels) {
  YScale scale;
  scale.SetPercentRange(0, 100, 20);
  const Laid laid = Lay(scale, kScaleHorizontal, 0.3, 0.6);
  EXPECT_TRUE(laid.result);
  // Level 1 labels inside the window, level 2 marks as ticks inside it only.
  EXPECT_NE(std::find(laid.labels.begin(), laid.labels.end(), "35%"), laid.labels.end());
  // The window shows 30% of the axis on 400 pixels, so 1% takes about 13 pixels, less than the 21
  // of a three-character label. The 5% steps have about 67.
  EXPECT_EQ(std::find(laid.labels.begin(), laid.labels.end(), "36%"), laid.labels.end());
  EXPECT_GT(laid.ticks, 0u);
}

TEST(ScaleLayout, LabelsThatWouldOverlapBecomeTicks) {
  YDecibelScale scale(0);
  // Low levels crowd together at the left: -120 dB sits 0.4 pixels from the start, where the
  // silence label alone is 49 pixels wide. The labels at both ends must survive.
  const Laid laid = Lay(scale, kScaleHorizontal, 0, 1);
  EXPECT_EQ(laid.labels.front(), "silence");
  EXPECT_EQ(laid.labels.back(), "0 dB");
  EXPECT_LT(laid.labels.size(), 21u);
  EXPECT_GT(laid.ticks, 0u);
}

TEST(ScaleLayout, VerticalAxisRunsUpward) {
  YScale scale;
  scale.SetPercentRange(0, 100, 20);
  // Declared here so that the label pointers found below stay valid after Lay returns.
  YScaleLayout layout;
  Lay(scale, kScaleVertical, 0, 1, &layout);
  const YScaleLabel* bottom = nullptr;
  const YScaleLabel* top = nullptr;
  for (const YScaleLabel* l : layout.labels) {
    if (S(l->caption) == "0%") bottom = l;
    if (S(l->caption) == "100%") top = l;
  }
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(bottom->rect[3], 399);
  // Both ends of a rectangle are inclusive, so a text 12 pixels high spans 388 to 399. The
  // outermost labels are pushed inside the area instead of being centred on their marks.
  EXPECT_EQ(bottom->rect[1], 399 - 11);
  EXPECT_EQ(top->rect[1], 0);
  EXPECT_EQ(top->rect[3], 11);
}

TEST(ScaleLayout, OneAndTwoItemScales) {
  YScale one;
  one.SetStepRange(0, 0, 1);
  EXPECT_FALSE(Lay(one, kScaleHorizontal, 0, 1).result) << "an empty scale lays out nothing";
  YScale two;
  two.SetIntegerRange(0, 1, 1);
  const Laid laid = Lay(two, kScaleHorizontal, 0, 1);
  EXPECT_EQ(laid.labels, (std::vector<std::string>{"0", "1"}));
  // Only the value 0 falls inside 0 to 0.5, so the layout has to manage without a second item to
  // measure a distance to.
  YScale single(0, 0.5, 1, U(""));
  EXPECT_EQ(Lay(single, kScaleHorizontal, 0, 1).labels, (std::vector<std::string>{"0"}));
}

TEST(ScaleSet, BuildsEachKindOnceOnFirstUse) {
  YScaleSet set;
  // With the kind not yet chosen there is nothing to lay out.
  EXPECT_FALSE(Lay(set, kScaleVertical, 0, 1).result);
  set.kind = 3;
  EXPECT_EQ(Lay(set, kScaleVertical, 0, 1).labels.front(), "silence");
  set.kind = 4;
  Lay(set, kScaleVertical, 0, 1);
  // Kinds count from 1 and the array from 0, so kind 4 is at index 3. The pointer is kept to show
  // that going to kind 7 and back does not build the scale again.
  YScale* first = set.scales[3];
  set.kind = 7;
  Lay(set, kScaleVertical, 0, 1);
  set.kind = 4;
  Lay(set, kScaleVertical, 0, 1);
  EXPECT_EQ(set.scales[3], first);
  EXPECT_NE(set.scales[6], nullptr);
  set.kind = 10;
  EXPECT_FALSE(Lay(set, kScaleVertical, 0, 1).result);
}

TEST(ValueTexts, PercentAndDecibel) {
  EXPECT_EQ(S(PercentValueText(0.5)), "50.0%");
  // Small values get a second decimal: 0.005 is 0.50%, while 0.5 is 50.0%.
  EXPECT_EQ(S(PercentValueText(0.005)), "0.50%");
  EXPECT_EQ(S(PercentValueText(-0.25)), "-25.0%");
  EXPECT_EQ(S(DecibelValueText(0)), "0.00 dB");
  // A value this close to 0 must read as plain zero, without the plus sign that 0.01 gets.
  EXPECT_EQ(S(DecibelValueText(1e-11)), "0.00 dB");
  EXPECT_EQ(S(DecibelValueText(0.01)), "+0.01 dB");
  EXPECT_EQ(S(DecibelValueText(-6.5)), "-6.50 dB");
}

}  // namespace
