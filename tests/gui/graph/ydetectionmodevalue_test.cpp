/*
 * Checks a three-step value that turns text into an index from 0 to 2 and back. Text comes in
 * through Find, ParseNormalized, ParseText or the attributes of an XML item, and unknown text
 * becomes index 2. A value bound to an int32_t writes straight to that variable, so the tests read
 * mode to see the result.
 */
#include "gui/graph/ydetectionmodevalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/modulator_text.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

using modtext::S;
using modtext::T;
using modtext::V;

TEST(YDetectionModeValue, NamesAreFoundInAnyLetterCaseAndAnythingElseMeansTheLast) {
  const struct {
    const char* text;
    // The whole text has to match: "Accurate by" is only a beginning and "quick " has a trailing
    // space, so both fall to index 2.
    int32_t index;
  } cases[] = {
      {"Quick", 0},  {"accurate BY detection", 1}, {"ACCURATE BY PITCH", 2}, {"Accurate by", 2},
      {"Slow", 2},   {"", 2},                     {"quick ", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YDetectionModeValue::Find(T(c.text)), c.index) << c.text;
    YDetectionModeValue v;
    EXPECT_EQ(v.ParseNormalized(T(c.text)), c.index) << c.text;
  }
}

TEST(YDetectionModeValue, DescriptionAttributesSetTheDefaultAndTheBoundVariable) {
  struct Case {
    const char* defaultText;  // null: no attribute
    const char* valueText;
    // Each row starts with mode 1, which is also the default until an attribute replaces it. A
    // default alone moves the value too; with both attributes, def becomes 0 and the value text
    // decides the 1.
    int32_t value, def;
    bool changed;
  } cases[] = {
      {"accurate by PITCH", nullptr, 2, 2, true}, {"Quick", nullptr, 0, 0, true},
      {nullptr, "Accurate by detection", 1, 1, true}, {"Quick", "Accurate by detection", 1, 0, true},
      {"nonsense", nullptr, 2, 2, true},          {nullptr, nullptr, 1, 1, false},
  };
  for (const Case& c : cases) {
    int32_t mode = 1;
    YDetectionModeValue v(&mode);
    YXmlItem item;
    if (c.defaultText != nullptr) item.SetAttribute("default", V(c.defaultText));
    if (c.valueText != nullptr) item.SetAttribute("value", V(c.valueText));
    item.SetAttribute("id", V("DetectionMode"));
    v.ReadAttributes(item);
    EXPECT_EQ(mode, c.value);
    EXPECT_EQ(v.def, c.def);
    EXPECT_EQ(v.changed != 0, c.changed);
    EXPECT_EQ(S(YString(v.GetId())), "DetectionMode");
  }
}

TEST(YDetectionModeValue, SettingATextReportsOnlyAMoveButAlwaysMarksTheChange) {
  int32_t mode = 0;
  YDetectionModeValue v(&mode);
  EXPECT_EQ(S(v.GetText()), "Quick");
  EXPECT_FALSE(v.ParseText(T("QUICK")));
  EXPECT_EQ(v.changed, 1);
  v.changed = 0;
  EXPECT_TRUE(v.ParseText(T("what")));
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(v.changed, 1);
  EXPECT_EQ(S(v.GetValueText()), "Accurate by pitch");
  EXPECT_FALSE(v.IsDefault());
  EXPECT_TRUE(v.ResetToDefault());
  EXPECT_EQ(mode, 0);
  // The first reset moved the value from 2 to 0 and returned true; now there is nothing left to
  // move.
  EXPECT_FALSE(v.ResetToDefault());
}

TEST(YDetectionModeValue, NormalisedPositionsShowThirdsWithTiesToEven) {
  const struct {
    double x;
    // The texts fit rounding 3x - 0.5 and limiting it to 0 to 2: 0.9 gives 2.2 and so index 2.
    const char* text;
  } cases[] = {
      {0.2, "Quick"},
      {0.5, "Accurate by detection"},
      {0.9, "Accurate by pitch"},
      {1.0 / 3.0, "Quick"},              // 0.5: the even neighbour 0
      {2.0 / 3.0, "Accurate by pitch"},  // 1.5: the even neighbour 2
      {-4, "Quick"},
      {7, "Accurate by pitch"},
      {std::nan(""), "Quick"},
  };
  YDetectionModeValue v;
  for (const auto& c : cases) EXPECT_EQ(S(v.FormatValue(c.x)), c.text) << c.x;
  YString caption;
  YSharedCaption::GetText(v.GetStepCaption(1), caption);
  EXPECT_EQ(S(caption), "Accurate by detection");
  EXPECT_EQ(v.GetStepCount(), 3);
}
