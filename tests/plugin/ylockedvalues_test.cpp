// The parameter lock's capture and restore around loads, the preset path order and the
// process-wide GUI state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugin/ylockedvalues.h"
#include "plugin/ystaticstate.h"
#include "test_host.h"
#include "text_util.h"

namespace {

using testutil::T;

struct LockPlugin : testhost::GainPlugin {
  LockPlugin() {
    a.InitializeFormatted(this, T("A"), YString(), YString());
    b.InitializeFormatted(this, T("B"), YString(), YString());
    Initialize();
  }
  YValueParameter a, b;
};

struct Lock : YParamLockValues {
  explicit Lock(LockPlugin& plugin) {
    owner = &plugin;
    links.resize(2);
    links[0].row = plugin.GetParameterRowIndex(&plugin.a);
    links[1].row = plugin.GetParameterRowIndex(&plugin.b);
  }
  int32_t GetLockedLinkCount() override { return static_cast<int32_t>(links.size()); }
  YLockedLink& GetLockedLink(int32_t i) override { return links[static_cast<size_t>(i)]; }
  std::vector<YLockedLink> links;
};

// A load: both values change.
void Load(LockPlugin& p, double x) {
  p.a.SetNormalized(x);
  p.b.SetNormalized(x);
}

}  // namespace

TEST(YParamLockValues, LockedValuesSurviveALoad) {
  LockPlugin p;
  Lock lock(p);
  lock.enabled = true;
  p.a.SetNormalized(0.9);
  p.b.SetNormalized(0.3);
  // A's link has the range 0.2 to 0.6: 0.9 is recorded as 0.6. B's link is disabled: it
  // is recorded but not set back.
  lock.links[0].lower = 0.2;
  lock.links[0].upper = 0.6;
  lock.links[1].enabled = false;
  lock.CaptureLockedValues();
  EXPECT_EQ(lock.links[0].storedValue, 0.6);
  EXPECT_EQ(lock.links[1].storedValue, 0.3);
  EXPECT_EQ(lock.links[0].changed, 1);
  Load(p, 0.1);
  lock.RestoreLockedValues();
  EXPECT_EQ(p.a.GetNormalized(), 0.6);
  EXPECT_DOUBLE_EQ(p.a.GetProcessing(), 0.6);
  EXPECT_EQ(p.b.GetNormalized(), 0.1);
  EXPECT_EQ(lock.captureNesting, 0);
}

TEST(YParamLockValues, NestedLoadsRecordOnceAndRestoreOnce) {
  LockPlugin p;
  Lock lock(p);
  lock.enabled = true;
  p.a.SetNormalized(0.4);
  lock.CaptureLockedValues();
  Load(p, 0.7);
  // The inner load records nothing new and sets nothing back.
  lock.CaptureLockedValues();
  EXPECT_EQ(lock.links[0].storedValue, 0.4);
  Load(p, 0.8);
  lock.RestoreLockedValues();
  EXPECT_EQ(p.a.GetNormalized(), 0.8);
  lock.RestoreLockedValues();
  EXPECT_EQ(p.a.GetNormalized(), 0.4);
  EXPECT_EQ(lock.captureNesting, 0);
  // A restore without a capture changes nothing and keeps the count at 0.
  lock.RestoreLockedValues();
  EXPECT_EQ(lock.captureNesting, 0);
}

TEST(YParamLockValues, TheOutermostCaptureDecides) {
  struct Case {
    bool enabledAtStart;
    bool enabledByLoad;
    bool innerLoad;
    double expected;
  };
  const Case cases[] = {
      // Disabled when the load starts: nothing comes back, even when the load enables it.
      {false, true, false, 0.8},
      // Enabled at the start: the values come back at the end of the outermost load, even
      // when the load disables the lock before an inner load.
      {true, false, true, 0.4},
      {true, true, true, 0.4},
      // An inner load after the outer one enabled the lock protects its own values.
      {false, true, true, 0.4},
  };
  for (const Case& c : cases) {
    LockPlugin p;
    Lock lock(p);
    lock.enabled = c.enabledAtStart;
    p.a.SetNormalized(0.4);
    lock.CaptureLockedValues();
    lock.enabled = c.enabledByLoad;
    if (c.innerLoad) lock.CaptureLockedValues();
    Load(p, 0.8);
    if (c.innerLoad) lock.RestoreLockedValues();
    lock.RestoreLockedValues();
    const std::string label = std::to_string(c.enabledAtStart) + std::to_string(c.enabledByLoad) +
                              std::to_string(c.innerLoad);
    EXPECT_EQ(p.a.GetNormalized(), c.expected) << label;
    // Every capture is matched: the lock is ready for the next load.
    EXPECT_EQ(lock.captureNesting, 0) << label;
  }
}

TEST(YParamLockValues, UnresolvedLinksRecordZeroAndRestoreNothing) {
  LockPlugin p;
  Lock lock(p);
  lock.enabled = true;
  lock.links[0].row = -1;
  lock.links[1].row = 1000;
  lock.links[1].lower = 0.25;
  lock.CaptureLockedValues();
  EXPECT_EQ(lock.links[0].storedValue, 0);
  EXPECT_EQ(lock.links[1].storedValue, 0.25);
  Load(p, 0.5);
  lock.RestoreLockedValues();
  EXPECT_EQ(p.a.GetNormalized(), 0.5);
}

TEST(ComparePresetPaths, TopLevelFirstThenNaturalOrder) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"Lead", "Bass/Deep", -1},
      {"Bass/Deep", "Lead", 1},
      {"Preset 9", "Preset 10", -1},
      {"Preset 10", "Preset 9", 1},
      {"Pads/Warm 2", "Pads/warm 2", 0},
      {"Pads/Item 10", "Pads/Item 9", 1},
      {"A/B/C", "A/B", 1},
      {"", "X", -1},
  };
  for (const Case& c : cases) {
    const int32_t r = ComparePresetPaths(T(c.a), T(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " | " << c.b;
  }
  // A 16-bit text against an 8-bit one.
  EXPECT_EQ(ComparePresetPaths(YString(u"Élan/x"), T("Elan/x")), 0);
}

TEST(YGuiState, StartValues) {
  const YGuiState& g = GetGuiState();
  EXPECT_EQ(g.second, 1);
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(g.size, 16);
  EXPECT_EQ(g.scale, 1.0);
  EXPECT_EQ(g.doubles[0], 0.5);
  EXPECT_FALSE(g.analogDriftEnabled);
  EXPECT_EQ(g.noteFrequencies[69], 440.0);
  EXPECT_EQ(g.noteFrequencies[57], 220.0);
  EXPECT_NEAR(g.noteFrequencies[0], 8.175798915643707, 1e-12);
  EXPECT_NEAR(g.noteFrequencies[127], 12543.853951415975, 1e-9);
}
