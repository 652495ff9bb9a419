// The short attribute transfers of bound controller settings: defaults are not written, an
// absent attribute means the default, and only the double form is clamped.
#include <gtest/gtest.h>

#include <cmath>

#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "text_util.h"

namespace {

using testutil::T;

// Holds the value as text, so a load has to convert it to a number itself.
YVariant TextOf(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

// Both archives work on the one item, so what store writes is what load reads back. Has runs
// before the keyless item.GetAttribute(), so the attribute read is the one just looked up.
struct Archives {
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  YArchive load{0, &item};
  bool Has(const char* key) { return item.HasAttribute(YHashedName(T(key))); }
};

}  // namespace

TEST(YBoundTransfer, BoolWritesOnlyTheNonDefaultState) {
  Archives a;
  YSwitchParameter p;
  p.InitializeSwitch(nullptr, T("Enabled"), YString(), YString(), true);
  p.TransferBool(a.store, T("Enabled"), true);
  EXPECT_FALSE(a.Has("Enabled"));
  p.SetOn(false);
  p.changed = 0;
  p.TransferBool(a.store, T("Enabled"), true);
  ASSERT_TRUE(a.Has("Enabled"));
  EXPECT_EQ(a.item.GetAttribute().ToInt(), 0);
  p.SetOn(true);
  // The attribute still holds 0 while the switch is on, so the load must flip it. With changed
  // cleared first, the check below shows that loading does not raise the flag.
  p.changed = 0;
  p.TransferBool(a.load, T("Enabled"), true);
  EXPECT_FALSE(p.IsOn());
  EXPECT_EQ(p.changed, 0);
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  p.TransferBool(loadEmpty, T("Enabled"), true);
  EXPECT_TRUE(p.IsOn());
}

TEST(YBoundTransfer, IntIsTakenUnclamped) {
  Archives a;
  YIntParameter p;
  p.value.min = 0;
  p.value.max = 1000;
  p.InitializeInt(nullptr, T("Steps"), YString(), YString(), 1);
  p.TransferInt(a.store, T("Steps"), 1);
  EXPECT_FALSE(a.Has("Steps"));
  a.item.SetAttribute(YHashedName(T("Steps")), TextOf("5000"));
  p.TransferInt(a.load, T("Steps"), 1);
  EXPECT_EQ(p.value.Get(), 5000);
  p.TransferInt(a.store, T("Steps"), 1);
  ASSERT_TRUE(a.Has("Steps"));
  EXPECT_EQ(a.item.GetAttribute().ToInt(), 5000);
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  // The 7 passed here wins over the 1 given to InitializeInt: an absent attribute takes the
  // default of the call.
  p.TransferInt(loadEmpty, T("Steps"), 7);
  EXPECT_EQ(p.value.Get(), 7);
}

TEST(YBoundTransfer, DoubleWritesPastTheToleranceAndClampsLoads) {
  YValueParameter p;
  p.value.min = 0;
  p.value.max = 10;
  p.value.def = 0.2;
  p.InitializeFormatted(nullptr, T("Range"), YString(), YString());
  {
    Archives a;
    // This differs from the default by 1e-11, which counts as equal; 0.2001 below differs by 1e-4
    // and is written.
    p.value.Set(0.20000000001);
    p.TransferDouble(a.store, T("Range"), 0.2);
    EXPECT_FALSE(a.Has("Range"));
    p.value.Set(0.2001);
    p.TransferDouble(a.store, T("Range"), 0.2);
    ASSERT_TRUE(a.Has("Range"));
    EXPECT_DOUBLE_EQ(a.item.GetAttribute().ToDouble(), 0.2001);
    p.value.Set(NAN);
    // A fresh item is needed because the first one already holds Range. A NaN adds no attribute to
    // it.
    YXmlItem other;
    YArchive storeOther{YArchive::Storing, &other};
    p.TransferDouble(storeOther, T("Range"), 0.2);
    EXPECT_EQ(other.attributes.count, 0);
  }
  // The default is clamped like a loaded value, so an absent attribute with default -5 gives 0. A
  // decimal comma is accepted ("2,5" is 2.5), and text that is no number reads as 0.
  struct Case {
    const char* text;  // null: attribute absent
    double def;
    double expected;
  } cases[] = {{"1e9", 0.2, 10},  {nullptr, -5, 0},   {nullptr, 3, 3},
               {"2,5", 0.2, 2.5}, {"abc", 0.2, 0},    {"-1", 0.2, 0}};
  for (const Case& c : cases) {
    YXmlItem item;
    if (c.text != nullptr) item.SetAttribute(YHashedName(T("Range")), TextOf(c.text));
    YArchive load{0, &item};
    p.value.changed = 0;
    p.processingChanged = 0;
    // -99 lies outside the range, so the processing value checked below can only come from the
    // load. The flag is cleared again afterwards for the same reason.
    p.SetProcessing(-99);
    p.processingChanged = 0;
    p.TransferDouble(load, T("Range"), c.def);
    EXPECT_DOUBLE_EQ(p.value.Get(), c.expected) << (c.text ? c.text : "absent");
    EXPECT_DOUBLE_EQ(p.GetProcessing(), c.expected);
    EXPECT_EQ(p.value.changed, 1);
    EXPECT_EQ(p.processingChanged, 1);
  }
}

TEST(YBoundTransfer, DoubleUsesTheStoredFormOfTheClass) {
  YLogStoredParameterWithMinText p(T("Off"));
  p.value.min = 1;
  p.value.max = 20000;
  p.InitializeLog(nullptr, T("Freq"), YString(), YString());
  Archives a;
  p.value.Set(1000);
  p.TransferDouble(a.store, T("Freq"), 20);
  ASSERT_TRUE(a.Has("Freq"));
  // The attribute holds the base-10 logarithm: 1000 is stored as 3, and the load turns 3 back into
  // 1000.
  EXPECT_NEAR(a.item.GetAttribute().ToDouble(), 3, 1e-12);
  p.value.Set(5);
  p.TransferDouble(a.load, T("Freq"), 20);
  EXPECT_NEAR(p.value.Get(), 1000, 1e-9);
}

TEST(YOffIntParameter, ShowsOffAtItsMinimum) {
  YOffIntParameter p;
  p.value.min = 0;
  p.value.max = 16;
  p.InitializeInt(nullptr, T("Channel"), YString(), YString(), 0);
  EXPECT_EQ(p.GetValueText(), T("Off"));
  EXPECT_EQ(p.FormatValue(0), T("Off"));
  p.value.Set(3);
  EXPECT_EQ(p.GetValueText(), T("3"));
  // FormatValue and ParseValue work on the normalized range 0 to 1: 1 is the maximum 16, and "8"
  // parses to 8/16 = 0.5. The word for the minimum is matched without regard to case or
  // surrounding blanks.
  EXPECT_EQ(p.FormatValue(1), T("16"));
  EXPECT_EQ(p.ParseValue(T(" off ")), 0);
  EXPECT_DOUBLE_EQ(p.ParseValue(T("8")), 0.5);
}
