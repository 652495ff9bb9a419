/*
 * Checks a parameter that speaks in the units of whichever parameter it drives. Bind gives it a
 * table, the address of a row index and, if wanted, a lock; formatting and parsing then go through
 * the parameter in that row, or use percent when the index names none. The tests also cover the
 * lock held during that call, parameters that drive themselves or each other, and storing as a
 * number from 0 to 1.
 */
#include "control/ycontrollervalueparameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "../plugin/test_host.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"
#include "text_util.h"

namespace {

using testutil::S;

using testutil::T;

// A frequency parameter (20 Hz to 20 kHz on a log scale) in row 0 of a plug-in's table.
struct FrequencyPlugin : testhost::GainPlugin {
  FrequencyPlugin() {
    // The bounds are exponents: about 1.301 for 20 Hz and 4.301 for 20 kHz. Equal steps of the
    // normalized value are therefore equal frequency ratios.
    cutoff.value.min = std::log10(20.0);
    cutoff.value.max = std::log10(20000.0);
    cutoff.value.def = cutoff.value.min;
    cutoff.InitializeFormatted(this, T("Cutoff"), YString(), YString());
    Initialize();
  }
  YLogParameter cutoff;
};

}  // namespace

TEST(YControllerValueParameter, ShowsPercentWithoutTarget) {
  YControllerValueParameter p;
  p.InitializeController(T("1 Value"), 0);
  EXPECT_EQ(S(YString(p.name)), "1 Value");
  EXPECT_EQ(p.shortName.GetLength(), 0);
  EXPECT_EQ(p.optionsB & YValueEvent::kStorable, 0);
  EXPECT_DOUBLE_EQ(p.value.inc, 0.00025);
  EXPECT_DOUBLE_EQ(p.value.maxinc, 0.0025);
  p.SetNormalized(0.5);
  EXPECT_EQ(S(p.GetValueText()), "50.0%");
  EXPECT_EQ(S(p.FormatValue(0.005)), "0.50%");
  EXPECT_DOUBLE_EQ(p.ParseValue(T("25")), 0.25);
  EXPECT_TRUE(p.value.ParseText(T("75")));
  EXPECT_DOUBLE_EQ(p.value.Get(), 0.75);
  // The result tells whether the value moved, not whether the text could be read: the value is
  // already 0.75.
  EXPECT_FALSE(p.value.ParseText(T("75")));
  // A text beyond the range is clamped.
  p.value.SetText(T("250"));
  EXPECT_DOUBLE_EQ(p.value.Get(), 1.0);
}

TEST(YControllerValueParameter, SpeaksInTheTargetsUnitsFoundByIndexEachTime) {
  FrequencyPlugin plugin;
  ASSERT_EQ(plugin.GetParameterIndex(T("Cutoff")), 0);
  YControllerValueParameter p;
  p.InitializeController(T("1 MaxValue"), 1);
  int32_t index = -1;
  YCriticalSection lock;
  // The index is taken by address, so writing to the variable retargets p without another Bind.
  // The variable and the lock must stay alive while p is in use.
  p.Bind(&plugin, &index, &lock);
  EXPECT_EQ(p.GetTargetParameter(), nullptr);
  EXPECT_EQ(S(p.GetValueText()), "100.0%");
  index = 0;
  EXPECT_EQ(p.GetTargetParameter(), &plugin.cutoff);
  EXPECT_EQ(S(p.GetValueText()), "20.0 kHz");
  // 10^((log10 20 + log10 20000) / 2) = 632.46 Hz.
  EXPECT_EQ(S(p.FormatValue(0.5)), "632.5 Hz");
  // The inverse of the line above: (log10 632.456 - 1.301) / 3 = 0.5, within the rounding of the
  // typed number.
  EXPECT_NEAR(p.ParseValue(T("632.456 Hz")), 0.5, 1e-6);
  // The value's own text form goes through the target as well.
  EXPECT_TRUE(p.value.ParseText(T("632.456 Hz")));
  EXPECT_NEAR(p.value.Get(), 0.5, 1e-6);
  EXPECT_EQ(S(p.value.GetText()), "632.5 Hz");
  for (int32_t outside : {1, 7, -2}) {
    index = outside;
    EXPECT_EQ(p.GetTargetParameter(), nullptr);
    EXPECT_EQ(S(p.FormatValue(0.25)), "25.0%");
  }
}

TEST(YControllerValueParameter, HoldsTheLockWhileAskingTheTarget) {
  struct Probe : YValueParameter {
    YString FormatValue(double) override {
      // Another thread must find the lock taken.
      std::thread other([this] {
        // The try needs a second thread, since a lock that lets its holder enter again would
        // accept one from this thread.
        taken = !lock->TryLock(true);
        if (!taken) lock->Unlock(true);
      });
      other.join();
      return T("probe");
    }
    // Must be set before the first FormatValue, which uses it without a check.
    YLockable* lock = nullptr;
    bool taken = false;
  };
  testhost::GainPlugin plugin;
  Probe probe;
  probe.InitializeFormatted(&plugin, T("Probe"), YString(), YString());
  plugin.Initialize();
  YCriticalSection lock;
  probe.lock = &lock;
  int32_t index = 0;
  YControllerValueParameter p;
  p.InitializeController(T("1 Value"), 0);
  p.Bind(&plugin, &index, &lock);
  EXPECT_EQ(S(p.FormatValue(0.3)), "probe");
  EXPECT_TRUE(probe.taken);
}

TEST(YControllerValueParameter, SettingsThatDriveThemselvesOrEachOtherDoNotRecurse) {
  struct TwoSettings : testhost::GainPlugin {
    TwoSettings() {
      a.InitializeController(T("A"), 0);
      b.InitializeController(T("B"), 0);
      // Rows for them, as the controllers' registration gives.
      a.owner = this;
      b.owner = this;
      ownParameters.Add(&a);
      ownParameters.Add(&b);
      Initialize();
    }
    YControllerValueParameter a;
    YControllerValueParameter b;
  } plugin;
  const int32_t rowA = plugin.GetParameterIndex(T("A"));
  const int32_t rowB = plugin.GetParameterIndex(T("B"));
  ASSERT_GE(rowA, 0);
  ASSERT_GE(rowB, 0);
  // Driving itself: it shows its own percentage.
  plugin.a.Bind(&plugin, &rowA);
  // Self-driving falls back to percent, unlike the longer cycle below, which yields an empty text.
  EXPECT_EQ(S(plugin.a.FormatValue(0.5)), "50.0%");
  // A drives B and B drives A: the call that comes back is cut short with an empty text.
  plugin.a.Bind(&plugin, &rowB);
  plugin.b.Bind(&plugin, &rowA);
  EXPECT_EQ(S(plugin.a.FormatValue(0.5)), "");
  // Parsing round the same cycle ends in 0; read as a percentage, the text would have given 0.5.
  EXPECT_DOUBLE_EQ(plugin.a.ParseValue(T("50")), 0);
}

TEST(YControllerValueParameter, TransfersAsAClampedNumber) {
  YControllerValueParameter p;
  p.InitializeController(T("1 MaxValue"), 1);
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  // The last argument is the value that an absent attribute stands for. p still holds its starting
  // 1, so nothing is written.
  p.TransferDoubleValue(store, T("MaxValue"), 1);
  EXPECT_FALSE(item.HasAttribute("MaxValue"));
  p.SetNormalized(0.25);
  p.TransferDoubleValue(store, T("MaxValue"), 1);
  ASSERT_TRUE(item.HasAttribute("MaxValue"));
  EXPECT_DOUBLE_EQ(item.GetAttribute().ToDouble(), 0.25);
  struct Case {
    const char* stored;
    double expected;
  } cases[] = {{"0.6", 0.6}, {"1.7", 1.0}, {"-3", 0.0}, {nullptr, 1.0}};
  // The order matters: the absent case follows -3, which leaves p at 0, so reading 1 proves that
  // the default was applied and the old value not just kept.
  for (const Case& c : cases) {
    YXmlItem load;
    if (c.stored != nullptr) {
      YVariant text;
      text.SetText(T(c.stored));
      load.SetAttribute("MaxValue", text);
    }
    YArchive archive{0, &load};
    p.TransferDoubleValue(archive, T("MaxValue"), 1);
    EXPECT_DOUBLE_EQ(p.value.Get(), c.expected) << (c.stored != nullptr ? c.stored : "absent");
  }
}
