// The synchronisation switch's names and the phase lock of modulators in one group.
#include <gtest/gtest.h>

#include "plugin/ysyncsettings.h"
#include "test_host.h"

namespace {

struct Sync : YSyncSettings {
  double ComputeSyncDuration() override { return 0; }
  double GetSyncValue() override { return 0; }
};

}  // namespace

TEST(YSyncSettings, TheSwitchIsNamedAfterItsGroup) {
  struct Case {
    const char* group;
    const char* name;
    const char* key;
  };
  const Case cases[] = {{"", "Synchronization", "sync"}, {"A", "Synchronization A", "syncA"}};
  for (const Case& c : cases) {
    testhost::GainPlugin owner;
    Sync sync;
    EXPECT_EQ(sync.syncDuration, -1.0);
    sync.name = YString::ConstructFromAscii(c.group);
    sync.InitializeSwitch(&owner);
    EXPECT_TRUE(sync.Switch.GetName(false) == YString::ConstructFromAscii(c.name)) << c.group;
    EXPECT_TRUE(YString(sync.Switch.shortName) == YString::ConstructFromAscii(c.key)) << c.group;
    EXPECT_TRUE(YString(sync.Switch.GetAlternateName()) == YString("Sync"));
    EXPECT_EQ(sync.Switch.colour, 0xFF4F6C7Fu);
    EXPECT_FALSE(sync.Switch.IsOn());
    EXPECT_EQ(sync.Switch.owner, &owner);
  }
}

TEST(YSyncSettings, TheFirstModulatorWithANewRateLeadsItsGroup) {
  YSharedPhase groups[kSharedPhaseCount];
  // Group 2 (index 1): the first caller leads with its own phase and rate.
  double phaseA = 0.25, rateA = 0.001;
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, 1, phaseA, rateA, 100));
  EXPECT_TRUE(groups[1].claimed);
  EXPECT_DOUBLE_EQ(groups[1].nextPhase, 0.35);
  EXPECT_EQ(phaseA, 0.25);
  // The second, with another rate, takes the leader's rate and start phase.
  double phaseB = 0.9, rateB = 0.002;
  EXPECT_TRUE(YAudioPlugin::FollowSharedPhase(groups, 1, phaseB, rateB, 100));
  EXPECT_EQ(rateB, 0.001);
  EXPECT_EQ(phaseB, 0.25);
  // A third at the leader's rate follows without a change.
  double phaseC = 0.5, rateC = 0.001;
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, 1, phaseC, rateC, 100));
  EXPECT_EQ(phaseC, 0.25);
  EXPECT_EQ(groups[1].counter, 3);
  // Other groups are untouched.
  EXPECT_FALSE(groups[0].claimed);
  EXPECT_EQ(groups[0].counter, 0);

  // Next block (the driver's reset clears the group's rate): the leader, now stopped
  // (rate 0), calls first and reaches its own lock count, which releases the group; the next
  // caller whose rate differs becomes the new leader.
  for (YSharedPhase& g : groups) g.BeginBlock();
  phaseA = 0.35;
  rateA = 0;
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, 1, phaseA, rateA, 100));
  EXPECT_FALSE(groups[1].claimed);
  EXPECT_DOUBLE_EQ(groups[1].nextPhase, 0.35);
  phaseB = 0.6;
  rateB = 0.0035;
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, 1, phaseB, rateB, 100));
  EXPECT_TRUE(groups[1].claimed);
  EXPECT_EQ(groups[1].claimCounter, 1);
  EXPECT_EQ(groups[1].increment, 0.0035);
  EXPECT_EQ(rateB, 0.0035);
  EXPECT_NEAR(groups[1].nextPhase, 0.95, 1e-12);
  // A leader's phase after its block wraps into [0, 1).
  YSharedPhase wrap[kSharedPhaseCount];
  double phaseW = 0.75, rateW = 0.01;
  YAudioPlugin::FollowSharedPhase(wrap, 0, phaseW, rateW, 50);
  EXPECT_NEAR(wrap[0].nextPhase, 0.25, 1e-12);
  // A group index outside the four is refused without touching anything.
  double p = 0.1, r = 0.2;
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, kSharedPhaseCount, p, r, 10));
  EXPECT_FALSE(YAudioPlugin::FollowSharedPhase(groups, -1, p, r, 10));
  EXPECT_EQ(r, 0.2);
}
