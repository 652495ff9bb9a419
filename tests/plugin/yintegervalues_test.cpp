/*
 * Checks integer values of 16 and 64 bits: reading them from XML attributes and from text,
 * stepping them, and mapping them to positions from 0 to 1. The increments come from the range,
 * and steps and positions have to stay right at the ends of the width. The changed mark does not
 * follow the return value, so some tests clear it and look at it separately.
 */
#include "plugin/yintegervalues.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "control/modulator_text.h"
#include "io/yxmlitem.h"

namespace {

using modtext::S;
using modtext::T;
using modtext::V;

struct Attribute {
  const char* name;
  const char* value;
};

template <typename Value>
void Read(Value& value, std::initializer_list<Attribute> attributes) {
  // Attributes not listed stay absent from the item, which is how the tests reach the rules for
  // missing ones.
  YXmlItem item;
  for (const Attribute& a : attributes) item.SetAttribute(YHashedName{T(a.name)}, V(a.value));
  value.ReadAttributes(item);
}

}  // namespace

TEST(YSizedIntValue, IncrementsFollowTheRangeAndIgnoreTheInc) {
  YInt64Value wide;
  Read(wide, {{"max", "20001"}, {"inc", "7"}});
  EXPECT_EQ(wide.inc, 5);
  EXPECT_EQ(wide.maxinc, 50);

  YInt16Value narrow;
  Read(narrow, {{"min", "0"}, {"max", "100"}});
  EXPECT_EQ(narrow.Get(), 0);
  EXPECT_EQ(narrow.def, 0);
  EXPECT_EQ(narrow.inc, 1);
  EXPECT_EQ(narrow.maxinc, 10);
  // Counts the values with both ends included: 100 - 0 + 1.
  EXPECT_EQ(narrow.GetStepCount(), 101);

  // The whole 16-bit range still gives increments that fit the width.
  YInt16Value full;
  Read(full, {{"min", "-32768"}, {"max", "32767"}});
  EXPECT_EQ(full.inc, 16);
  EXPECT_EQ(full.maxinc, 160);
}

TEST(YSizedIntValue, ValueAndDefaultAttributes) {
  YInt64Value onlyValue;
  Read(onlyValue, {{"max", "10"}, {"value", "5"}});
  EXPECT_EQ(onlyValue.Get(), 5);
  // With no default attribute, the value serves as the default too.
  EXPECT_EQ(onlyValue.def, 5);

  YInt16Value both;
  Read(both, {{"max", "10"}, {"default", "3"}, {"value", "5"}});
  EXPECT_EQ(both.Get(), 5);
  EXPECT_EQ(both.def, 3);

  // An inverted range validates every value to its minimum.
  YInt16Value inverted;
  Read(inverted, {{"min", "5"}, {"max", "3"}, {"value", "4"}});
  EXPECT_EQ(inverted.Get(), 5);
}

TEST(YSizedIntValue, DecimalTextsWrapInTheWidth) {
  // A leading minus and the digits are read up to the first other character; a space or plus in
  // front ends the number at once and gives 0. Overflow keeps the low bits: 70000 - 65536 = 4464
  // in 16 bits, and 2^64 + 1 leaves 1.
  struct Case {
    const char* text;
    int16_t narrow;
    int64_t wide;
  } cases[] = {
      {"-12x", -12, -12},
      {"abc", 0, 0},
      {"", 0, 0},
      {" 5", 0, 0},
      {"+5", 0, 0},
      {"70000", 4464, 70000},
      {"-70000", -4464, -70000},
      {"9223372036854775807", -1, std::numeric_limits<int64_t>::max()},
      {"18446744073709551617", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YInt16Value::ReadDecimal(T(c.text)), c.narrow) << c.text;
    EXPECT_EQ(YInt64Value::ReadDecimal(T(c.text)), c.wide) << c.text;
  }
  YInt16Value v(nullptr, 0, -32768, 32767);
  // The wrap comes before the range is applied: 4464 is stored, not the maximum 32767.
  EXPECT_TRUE(v.ParseText(T("70000")));
  EXPECT_EQ(v.Get(), 4464);
  EXPECT_EQ(S(v.GetText()), "4464");
}

TEST(YSizedIntValue, StepsAndUnits) {
  struct Case {
    int32_t count, shift, units;
    int64_t expected;
  } cases[] = {
      {3, 2, 0, 62},   // 4 x inc, under maxinc: + 12
      {1, 5, 0, 60},   // 32 x inc, held to maxinc: + 10
      {0, 0, 10, 52},  // 10 div 4 = 2 units
      {0, 0, 3, 51},  {0, 0, -1, 49},
  };
  for (const Case& c : cases) {
    YInt64Value v(nullptr, 50, 0, 1000);
    ASSERT_EQ(v.inc, 1);
    // maxinc limits a single step before the count multiplies it: 3 steps of 4 make 12, though
    // maxinc is 10.
    if (c.count != 0) v.Increment(c.count, c.shift);
    // Fewer than 4 units still move the value by one in their direction, so 3 gives 51 and -1
    // gives 49.
    if (c.units != 0) v.Step(c.units);
    EXPECT_EQ(v.Get(), c.expected) << c.count << " " << c.shift << " " << c.units;
  }
  YInt16Value still(nullptr, 7, 0, 10);
  still.changed = 0;
  EXPECT_FALSE(still.Step(0));
  EXPECT_EQ(still.changed, 1);

  // Near the top of the width a step stops at the maximum instead of wrapping round.
  YInt16Value top(nullptr, 32760, -32768, 32767);
  top.Increment(1, 31);
  EXPECT_EQ(top.Get(), 32767);
  YInt64Value wideTop(nullptr, std::numeric_limits<int64_t>::max() - 1,
                      std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  wideTop.Step(1 << 30);
  EXPECT_EQ(wideTop.Get(), std::numeric_limits<int64_t>::max());
}

TEST(YSizedIntValue, NormalizedPositions) {
  YInt16Value v(nullptr, 0, 0, 3);
  // 0.5 * 3 = 1.5, which is rounded up to 2.
  EXPECT_TRUE(v.SetNormalized(0.5));
  EXPECT_EQ(v.Get(), 2);
  // With minimum equal to maximum the position would be 0 divided by 0; it is defined as 0.
  YInt64Value flat(nullptr, 4, 4, 4);
  EXPECT_EQ(flat.GetNormalized(), 0);

  // The full 64-bit range: both ends are reached exactly, and the step count saturates.
  YInt64Value wide(nullptr, 0, std::numeric_limits<int64_t>::min(),
                   std::numeric_limits<int64_t>::max());
  wide.SetNormalized(1);
  EXPECT_EQ(wide.Get(), std::numeric_limits<int64_t>::max());
  wide.SetNormalized(0);
  EXPECT_EQ(wide.Get(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(wide.GetStepCount(), std::numeric_limits<int32_t>::max());
}

TEST(YSizedIntValue, FormattedTextsReadOneNumberBack) {
  YInt16Value v(nullptr, 0, 0, 100);
  v.SetFormat(YShortString("{0} dB"));
  EXPECT_EQ(S(v.GetFormattedText()), "0 dB");
  EXPECT_TRUE(v.ParseText(T("42 dB")));
  EXPECT_EQ(v.Get(), 42);
  v.changed = 0;
  // A text without a number leaves both the value and changed alone, while ParseNormalized has to
  // return some position and gives 0.
  EXPECT_FALSE(v.ParseText(T("loud")));
  EXPECT_EQ(v.Get(), 42);
  EXPECT_EQ(v.changed, 0);
  EXPECT_EQ(v.ParseNormalized(T("loud")), 0);
}
