/*
 * Checks how typed values convert between three forms: the plain value, its normalized position in
 * 0..1, and text. The early tests take one kind of value at a time and pin its curve, rounding,
 * limits and parsing with worked numbers. Later ones run several kinds through the common YValue
 * interface, for block conversion and for storing to and loading from XML attributes. The last
 * test hands formatting and parsing to a linked parameter that calls back into the value.
 */
#include "plugin/yvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/yvalueformat.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "text_util.h"

namespace {

using testutil::S;

using testutil::T;

YVariant TextOf(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

}  // namespace

TEST(YValue, IntegerMappingStepsAndIncrements) {
  YIntValue v(nullptr, 0, 0, 10);
  // 0.55 * 10 = 5.5 rounds to 6. The step count is the number of values, so 0 to 10 gives 11.
  EXPECT_EQ(v.FromNormalized(0.55), 6);
  EXPECT_EQ(v.GetStepCount(), 11);
  EXPECT_EQ(v.inc, 1);
  EXPECT_EQ(v.maxinc, 10);
  // The delta is not added as it stands: from 5, a delta of 3 moves one up, 8 moves two up and -1
  // one down, while large deltas stop at the ends of the range.
  struct Case {
    int32_t delta, expected;
  } steps[] = {{3, 6}, {8, 7}, {-1, 4}, {0, 5}, {-100, 0}, {100, 10}};
  for (const Case& c : steps) {
    v.Set(5);
    v.Step(c.delta);
    EXPECT_EQ(v.Get(), c.expected) << c.delta;
  }
  // A range of zero width must not divide by its width; it reports position 0 and a single step.
  YIntValue flat(nullptr, 3, 3, 3);
  EXPECT_EQ(flat.GetNormalized(), 0);
  EXPECT_EQ(flat.GetStepCount(), 1);
  // Normalized inputs outside 0..1 or not a number stay inside the range.
  EXPECT_EQ(v.FromNormalized(NAN), 0);
  EXPECT_EQ(v.FromNormalized(7.0), 10);
}

TEST(YValue, IntegerTextsAndFormat) {
  int32_t bound = 4;
  // The value works directly on the caller's variable, and the default comes from its content, 4,
  // not from the 0 passed beside it.
  YIntValue v(&bound, 0, -20, 20);
  EXPECT_EQ(v.GetVariable(), &bound);
  EXPECT_EQ(v.def, 4);
  // SetText accepts anything: it takes the leading number, or 0 if there is none, and holds it to
  // the range. ParseText below refuses a text without a number and leaves the value alone.
  v.SetText(T("-12abc"));
  EXPECT_EQ(bound, -12);
  v.SetText(T("xyz"));
  EXPECT_EQ(bound, 0);
  v.SetText(T("99"));
  EXPECT_EQ(bound, 20);
  EXPECT_EQ(S(v.GetText()), "20");
  v.SetFormat(YShortString("{0} st"));
  EXPECT_EQ(S(v.GetFormattedText()), "20 st");
  EXPECT_TRUE(v.ParseText(T("7 st")));
  EXPECT_EQ(bound, 7);
  EXPECT_FALSE(v.ParseText(T("seven")));
  EXPECT_EQ(bound, 7);
  // A format the formatter refuses shows the plain number.
  v.SetFormat(YShortString("{99}"));
  EXPECT_EQ(S(v.GetFormattedText()), "7");
}

TEST(YValue, DoubleDisplayStepsAndIncrements) {
  YDoubleValue v(nullptr, 0.3, 0, 1);
  v.steps = 5;
  // Five steps lie at 0, 0.25, 0.5, 0.75 and 1; 0.3 is shown at the nearest, while the value
  // itself stays 0.3.
  EXPECT_DOUBLE_EQ(v.GetDisplayNormalized(), 0.25);
  EXPECT_DOUBLE_EQ(v.inc, 0.00025);
  EXPECT_DOUBLE_EQ(v.maxinc, 0.0025);
  EXPECT_EQ(S(v.GetText()), "0.3");
  EXPECT_EQ(S(v.GetFormattedText()), "0.3000");
  EXPECT_TRUE(v.Increment(2, 3));
  // Each of the two increments is 0.002, eight times inc, which gives 0.304.
  EXPECT_DOUBLE_EQ(v.Get(), 0.3 + 2 * 0.002);
  EXPECT_TRUE(v.ResetToDefault());
  EXPECT_TRUE(v.IsDefault());
  // Not a number is held to the range.
  v.Set(NAN);
  v.Clamp();
  EXPECT_EQ(v.Get(), 0);
}

TEST(YValue, PowerOfTwo) {
  // The value held is the exponent, and texts show the power: 10 reads as 1024. Parsing rounds
  // down, so 1000 gives 9 (512) and 3 gives 1.
  YPowerOfTwoValue v(nullptr, 10, 0, 16);
  EXPECT_EQ(S(v.GetFormattedText()), "1024");
  v.ParseText(T("1000"));
  EXPECT_EQ(v.Get(), 9);
  v.ParseText(T("1"));
  EXPECT_EQ(v.Get(), 0);
  v.ParseText(T("3"));
  EXPECT_EQ(v.Get(), 1);
  EXPECT_EQ(S(v.FormatValue(0.5)), "256");
  EXPECT_DOUBLE_EQ(v.ParseNormalized(T("4096")), 12.0 / 16);
}

TEST(YValue, Choice) {
  static const char* const items[] = {"Low", "High"};
  YChoiceValue v(nullptr, items, 2, 0);
  EXPECT_TRUE(v.ParseText(T("high")));
  EXPECT_EQ(v.Get(), 1);
  EXPECT_FALSE(v.ParseText(T("Medium")));
  EXPECT_EQ(v.Get(), 1);
  // The halfway position still belongs to the first item; 0.75 reaches the second.
  v.SetNormalized(0.5);
  EXPECT_EQ(v.Get(), 0);
  v.SetNormalized(0.75);
  EXPECT_EQ(v.Get(), 1);
  EXPECT_EQ(S(v.GetText()), "High");
  EXPECT_EQ(S(v.FormatValue(0.1)), "Low");
  EXPECT_DOUBLE_EQ(v.ParseNormalized(T("HIGH")), 1.0);
  // ParseNormalized cannot report failure: an unknown name gives 0, the same as the first item.
  EXPECT_EQ(v.ParseNormalized(T("none")), 0);
  EXPECT_EQ(v.GetStepCount(), 2);
  EXPECT_EQ(v.GetOriginNormalized(), 0);
  EXPECT_EQ(v.ToNormalized(1), 0);
  v.Step(-9);
  EXPECT_EQ(v.Get(), 0);
  // A list of one item, or none, reports 0 rather than dividing by zero.
  YChoiceValue one(nullptr, items, 1, 0);
  EXPECT_EQ(one.GetNormalized(), 0);
  EXPECT_EQ(one.ParseNormalized(T("Low")), 0);
  YChoiceValue none(nullptr, nullptr, 0, 3);
  none.Clamp();
  EXPECT_EQ(none.Get(), 0);
  EXPECT_TRUE(none.GetText().IsEmpty());
}

TEST(YValue, Bool) {
  YBoolValue v;
  struct Case {
    const char* text;
    uint8_t value;
  } cases[] = {{"0", 0}, {"yes", 1}, {"", 0}, {"1", 1}, {"05", 0}};
  for (const Case& c : cases) {
    v.SetText(T(c.text));
    EXPECT_EQ(v.Get(), c.value) << c.text;
  }
  v.Set(1);
  EXPECT_FALSE(v.IsDefault());
  EXPECT_EQ(v.GetStepCount(), 2);
}

TEST(YValue, RatioTexts) {
  // The top of the range reads as Infinity. Below 1 the text is not the reciprocal: 0.5 reads 1 :
  // 1.50 rather than 1 : 2, and parsing has to undo the same mapping.
  YRatioValue v(nullptr, 1, 0, 20);
  struct Case {
    double r;
    const char* text;
  } cases[] = {{20, "Infinity"}, {4, "4.00 : 1"}, {0.5, "1 : 1.50"}, {1, "1.00 : 1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(S(v.FormatValue(v.ToNormalized(c.r))), c.text) << c.r;
  }
  EXPECT_NEAR(v.FromNormalized(v.ParseNormalized(T("1 : 1.50"))), 0.5, 1e-12);
  EXPECT_NEAR(v.FromNormalized(v.ParseNormalized(T("4"))), 4, 1e-12);
  EXPECT_TRUE(v.ParseText(T("1 : 1.50")));
  EXPECT_NEAR(v.Get(), 0.5, 1e-12);
}

TEST(YValue, FrequencyTimePercentGainAndQ) {
  YLogValueWithMinText low(nullptr, 1000, 20, 20000, T("Off"));
  EXPECT_EQ(S(low.FormatValue(0)), "Off");
  EXPECT_TRUE(low.FormatValue(0.5) == FormatFrequency(low.FromNormalized(0.5)));
  EXPECT_NEAR(low.FromNormalized(0.5), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(low.ToNormalized(low.FromNormalized(0.3)), 0.3, 1e-12);
  // A duration becomes its frequency, 1 / 0.01 = 100; zero has none and is refused.
  EXPECT_TRUE(low.SetFromDuration(0.01));
  EXPECT_NEAR(low.Get(), 100, 1e-9);
  EXPECT_FALSE(low.SetFromDuration(0));
  YLogValueWithMaxText high(nullptr, 1000, 20, 20000, T("Max"));
  EXPECT_EQ(S(high.FormatValue(1)), "Max");

  YTimeValue time(nullptr, 0.01, 0, 10);
  // Texts are in milliseconds and the value in seconds. The position follows a fourth-power curve,
  // 10 * 0.5^4 = 0.625, where the square-root kind below gives 4 * 0.5^2 = 1.
  EXPECT_TRUE(time.ParseText(T("250")));
  EXPECT_DOUBLE_EQ(time.Get(), 0.25);
  EXPECT_TRUE(time.GetFormattedText() == FormatTimeMs(0.25));
  EXPECT_NEAR(time.ToNormalized(0.25), std::pow(0.025, 0.25), 1e-15);
  EXPECT_NEAR(time.FromNormalized(0.5), 10 * 0.0625, 1e-15);
  YSqrtTimeValue root(nullptr, 0, 0, 4);
  EXPECT_NEAR(root.FromNormalized(0.5), 1.0, 1e-15);

  YPercentValue percent(nullptr, 0, 0, 1);
  percent.ParseText(T("50"));
  EXPECT_DOUBLE_EQ(percent.Get(), 0.5);
  EXPECT_TRUE(percent.GetFormattedText() == FormatPercent(0.5));

  YGainValue gain(nullptr, 1, 0, 2);
  gain.ParseText(T("-6.0205999"));
  // The scale is 40 * log10(gain), so -6.02 dB is about 0.7071 and not 0.5.
  EXPECT_NEAR(gain.Get(), std::sqrt(0.5), 1e-7);
  EXPECT_EQ(S(gain.GetFormattedText()), "-6.02 dB");

  EXPECT_EQ(S(FormatQText(0.8746168546108438)), "0.71");
  YQValue q(nullptr, 0.5, 0, 1);
  EXPECT_NEAR(q.ParseNormalized(T("0.7071")), 0.8746168546108438, 1e-4);
  // Positions run against Q: the high 20 lands at 0 and the low 0.05 at 1.
  EXPECT_EQ(q.ParseNormalized(T("20")), 0);
  EXPECT_DOUBLE_EQ(q.ParseNormalized(T("0.05")), 1);
  EXPECT_TRUE(q.ParseText(T("0.7071")));
  // The same text again returns false, as the value is already there.
  EXPECT_FALSE(q.ParseText(T("0.7071")));
}

TEST(YValue, BlockFormsMatchTheElementForms) {
  std::vector<double> x = {0, 0.1, 0.25, 0.5, 0.9, 1};
  YTimeValue time(nullptr, 0, 0.001, 5);
  YLogValue log(nullptr, 100, 20, 20000);
  YSqrtTimeValue root(nullptr, 0, 0, 2);
  YIntValue integer(nullptr, 0, -5, 5);
  for (YValue* v : std::vector<YValue*>{&time, &log, &root, &integer}) {
    std::vector<double> block = x;
    std::vector<float> blockFloat(x.begin(), x.end());
    v->FromNormalizedBlock(block.data(), static_cast<int32_t>(block.size()));
    v->FromNormalizedBlockFloat(blockFloat.data(), static_cast<int32_t>(blockFloat.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      // The integer block form does not round: 0.25 gives -2.5, which FromNormalized would turn
      // into a whole number. Hence its separate expectation.
      const double expected = v == &integer ? -5 + x[i] * 10 : v->FromNormalized(x[i]);
      EXPECT_NEAR(block[i], expected, 1e-9 * (1 + std::fabs(expected)));
      EXPECT_NEAR(blockFloat[i], expected, 1e-5 * (1 + std::fabs(expected)));
    }
  }
}

TEST(YValue, ReadAttributesReplacesIncrementsFromTheRange) {
  YXmlItem item;
  item.SetAttribute("min", TextOf("0"));
  item.SetAttribute("max", TextOf("100"));
  item.SetAttribute("value", TextOf("42"));
  item.SetAttribute("inc", TextOf("5"));
  item.SetAttribute("format", TextOf("{0} %"));
  item.SetAttribute("id", TextOf("Level"));
  YIntValue v;
  v.ReadAttributes(item);
  // The inc of 5 in the item is overridden by increments derived from 0..100, and the value read
  // also becomes the default.
  EXPECT_EQ(v.inc, 1);
  EXPECT_EQ(v.maxinc, 10);
  EXPECT_EQ(v.Get(), 42);
  EXPECT_EQ(v.def, 42);
  EXPECT_EQ(S(YString(v.GetId())), "Level");
  EXPECT_EQ(S(v.GetValueText()), "42 %");
}

TEST(YValue, StoreRoundTripsAbsentAndMalformedAttributes) {
  static const char* const items[] = {"Soft", "Hard", "Clip"};
  YIntValue integer(nullptr, 3, 0, 10);
  YDoubleValue real(nullptr, 0.25, 0, 1);
  YBoolValue flag;
  YChoiceValue choice(nullptr, items, 3, 0);
  YLogValue log(nullptr, 440, 20, 20000);
  std::vector<YValue*> values = {&integer, &real, &flag, &choice, &log};
  // Defaults write nothing.
  for (YValue* v : values) {
    YXmlItem item;
    YArchive store{YArchive::Storing, &item};
    v->Store(store);
    EXPECT_EQ(item.attributes.count, 0);
  }
  integer.Set(7);
  real.Set(0.625);
  flag.Set(1);
  choice.SetStep(2);
  log.Set(1234.5);
  for (YValue* v : values) {
    YXmlItem item;
    YArchive store{YArchive::Storing, &item};
    v->Store(store);
    ASSERT_EQ(item.attributes.count, 1);
    const YString written = v->GetText();
    // Resetting first ensures that a matching text can only come from the load.
    v->ResetToDefault();
    YArchive load{0, &item};
    v->Store(load);
    EXPECT_TRUE(v->GetText() == written) << S(written);
  }
  EXPECT_EQ(choice.Get(), 2);
  // An absent attribute loads the default; malformed texts give the neutral value, held
  // to the range.
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  integer.Store(loadEmpty);
  EXPECT_EQ(integer.Get(), 3);
  YXmlItem bad;
  bad.SetAttribute("value", TextOf("garbage"));
  YArchive loadBad{0, &bad};
  integer.Store(loadBad);
  EXPECT_EQ(integer.Get(), 0);
  log.Store(loadBad);
  // The neutral 0 lies below this range, so it is raised to the minimum. The choice below instead
  // ignores a text that names no item and keeps its 2.
  EXPECT_EQ(log.Get(), 20);
  choice.Store(loadBad);
  EXPECT_EQ(choice.Get(), 2);
}

namespace {

// A link that calls back into the value it serves. The nested FormatValue returns an empty text,
// so only the prefix remains; without that stop the two would call each other forever.
struct EchoParameter : YParameter {
  explicit EchoParameter(YLinkedPercentValue* v) : value(v) {}
  YString FormatValue(double x) override {
    // Asking the value again from inside the link is the re-entry the flag stops.
    YString inner = value->FormatValue(x);
    YString text("linked ");
    text.Append(inner);
    return text;
  }
  double ParseValue(const YString& text) override { return text.ToDouble() / 2; }
  YLinkedPercentValue* value;
};

}  // namespace

TEST(YValue, LinkedPercentDelegatesOnceUnderTheLock) {
  YLinkedPercentValue v(nullptr, 0, 0, 1);
  EXPECT_TRUE(v.FormatValue(0.5) == FormatPercent(0.5));
  EXPECT_DOUBLE_EQ(v.ParseNormalized(T("25")), 0.25);
  YCriticalSection lock;
  EchoParameter link(&v);
  v.SetLink(&link, &lock);
  EXPECT_EQ(S(v.FormatValue(0.5)), "linked ");
  // The link's ParseValue halves 0.5 to 0.25; read as a percentage, the text would give 0.005.
  EXPECT_DOUBLE_EQ(v.ParseNormalized(T("0.5")), 0.25);
}
