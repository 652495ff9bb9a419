/*
 * Checks the percent texts of a float value in both directions: a stored fraction is shown as a
 * percentage, and typed text becomes a fraction again.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/modulator_text.h"
#include "control/ymodulatorvalues.h"

namespace {

using modtext::S;
using modtext::T;
using modtext::V;

}  // namespace

TEST(YPercentFloatValue, TextsAreOneOrTwoDecimalPercents) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.25f, "25.0%"}, {0.005f, "0.50%"}, {1.0f, "100.0%"}, {0.0f, "0.00%"}};
  for (const Case& c : cases) {
    float bound = c.value;
    YPercentFloatValue v(&bound);
    EXPECT_EQ(S(v.GetFormattedText()), c.text) << c.value;
  }
  // With no float bound, the value still formats positions: 0.25 of a range up to 2 is 0.5.
  YPercentFloatValue v(nullptr, 0, 0, 2);
  EXPECT_EQ(S(v.FormatValue(0.25)), "50.0%");
}

TEST(YPercentFloatValue, TypedPercentsAreStoredAsFractions) {
  struct Case {
    const char* text;
    float before, stored;
    bool changed;
  } cases[] = {
      {"12.5", 0, 0.125f, true}, {"0,5", 0, 0.005f, true}, {"250", 0.5f, 1, true},
      {"250", 1, 1, false},      {"-4", 0.5f, 0, true},    {"garbage", 0.3f, 0, true},
  };
  for (const Case& c : cases) {
    float bound = c.before;
    YPercentFloatValue v(&bound);
    // Cleared first, because ParseText sets the flag even when the stored number stays the same,
    // as with "250" at 1. Only the return value tells whether it moved.
    v.changed = 0;
    EXPECT_EQ(v.ParseText(T(c.text)), c.changed) << c.text;
    // A comma works as the decimal mark, out-of-range input is limited to 0 and 1, and unreadable
    // text counts as 0.
    EXPECT_FLOAT_EQ(bound, c.stored) << c.text;
    EXPECT_EQ(v.changed, 1) << c.text;
  }
  // The text the value shows reads back without a change.
  float bound = 0.375f;
  YPercentFloatValue v(&bound);
  EXPECT_FALSE(v.ParseText(v.GetFormattedText()));
}
