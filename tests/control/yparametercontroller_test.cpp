// Link lists, controller presets, link range parameters and the parameter lock.
#include <gtest/gtest.h>

#include "control/link_host.h"
#include "control/yparametercontroller.h"
#include "plugin/yaudioplugininterface.h"

using namespace linkhost;

namespace {

// Checks the parts that work on whole lists of links: presets that replace a multiparameter's
// links, the parameters that edit link ranges, forwarding between parameters, and the lock that
// keeps chosen parameters unchanged while a state loads. State and lock pass through the same
// archive calls in both directions, with the Storing flag choosing the direction. The lock tests
// follow one pattern: set targets, store a state, change the targets, load, and see which values
// won.
struct Host {
  explicit Host(int targets = 10) : plugin(targets) { plugin.Initialize(); }
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

}  // namespace

TEST(YParameterController, FailedPresetKeepsTheOldLinksAndReportsFailure) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  YXmlItem good;
  AddLink(good, "T0");
  AddLink(good, "T2");
  ASSERT_TRUE(multi.LoadPreset(good));
  ASSERT_EQ(multi.Links.count, 2);
  YXmlItem broken;
  // The valid link comes first on purpose: a load that changed the list as it went would already
  // have replaced T0 by T3 when the second link fails.
  AddLink(broken, "T3");
  AddLink(broken, "Broken");
  EXPECT_FALSE(multi.LoadPreset(broken));
  ASSERT_EQ(multi.Links.count, 2);
  EXPECT_EQ(multi.Links[1]->ParameterName, T("T2"));
  YXmlItem empty;
  EXPECT_TRUE(multi.LoadPreset(empty));
  EXPECT_EQ(multi.Links.count, 0) << "an element without links loads an empty list";
}

TEST(YParameterController, PresetCarriesOnlyTheLinks) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  multi.Name = T("Drive");
  YXmlItem element;
  AddLink(element, "T4");
  LoadMulti(multi, element);
  // Renamed after the load, so a preset that carried or reset the name would show up below.
  multi.Name = T("Kept");
  YXmlItem preset;
  ASSERT_TRUE(multi.SavePreset(preset, false));
  YXmlItem other;
  AddLink(other, "T5");
  // Puts T5 in place first; otherwise T4 could simply be left over when the saved preset is
  // loaded.
  ASSERT_TRUE(multi.LoadPreset(other));
  EXPECT_EQ(multi.Name, T("Kept"));
  ASSERT_TRUE(multi.LoadPreset(preset));
  ASSERT_EQ(multi.Links.count, 1);
  EXPECT_EQ(multi.Links[0]->ParameterName, T("T4"));
  // Links made by a preset load must get their owner again, as the old link objects are replaced.
  EXPECT_EQ(multi.Links[0]->Owner, &host.plugin);
}

TEST(YLinkRangeParameter, StandsInForTheFirstEightLinks) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  YXmlItem element;
  YXmlItem* link = AddLink(element, "T0");
  SetNumber(*link, "FullRange", 0);
  SetNumber(*link, "Range", 0.2);
  LoadMulti(multi, element);
  multi.ParameterRangesEnabled = true;
  // The block exists only after this call, and the call reports a change both when it creates the
  // block and when it removes it.
  ASSERT_TRUE(multi.UpdateRangeParameters());
  LinkRangeBlock& block = *multi.RangeParameters;
  // Each link takes three consecutive entries, beginning with its Value and ending with its Range,
  // so eight links fill 0 to 23 and index 5 is the Range of the second link.
  EXPECT_EQ(block.parameters[0].GetName(false), T("Parameter 1 Value"));
  EXPECT_EQ(block.parameters[23].GetName(false), T("Parameter 8 Range"));
  EXPECT_EQ(block.parameters[12].order, 120000);
  EXPECT_EQ(block.parameters[12].optionsA & YValueEvent::kHostVisible, 0);
  EXPECT_EQ(block.parameters[9].order, 0);
  // Parameter 2 Range without a second link reads 0 and ignores writes.
  block.parameters[5].SetTargetNormalized(0.9);
  EXPECT_EQ(block.parameters[5].GetNormalized(), 0.0);
  // Symmetric range: the centre 0.5 plus half of Range 0.2 gives 0.6.
  Move(multi, 1.0);
  EXPECT_NEAR(host.plugin.Target(0)->GetNormalized(), 0.6, 1e-12);
  // Writing Parameter 1 Value moves the centre and propagates at once.
  block.parameters[0].SetNormalized(0.3);
  block.parameters[0].SetTargetNormalized(0.3);
  // The multiparameter still stands at 1.0, so the new centre gives 0.3 + 0.1 = 0.4 without
  // another Move.
  EXPECT_NEAR(multi.Links[0]->Value.value.Get(), 0.3, 1e-12);
  EXPECT_NEAR(host.plugin.Target(0)->GetNormalized(), 0.4, 1e-12);
  multi.ParameterRangesEnabled = false;
  // This frees the block from the multiparameter, so the reference taken above must not be used
  // from here on.
  EXPECT_TRUE(multi.UpdateRangeParameters());
  EXPECT_EQ(multi.RangeParameters, nullptr);
}

TEST(YForwardingParameter, AChangeThatComesBackDoesNotRecurse) {
  struct Echo : YForwardingParameter {
    YParameter* GetTarget() const override { return target; }
    YParameter* target = nullptr;
  };
  Echo a;
  Echo b;
  // The two point at each other, so an unguarded write or read would go round until the stack ran
  // out.
  a.target = &b;
  b.target = &a;
  EXPECT_FALSE(a.SetNormalized(0.5));
  EXPECT_EQ(a.GetNormalized(), 0.0);
  // Both counters must be back at 0, or later operations would be taken for a change that is still
  // under way.
  EXPECT_EQ(a.OperationBusy.load(), 0);
  EXPECT_EQ(b.OperationBusy.load(), 0);
}

namespace {

// Replaces the plugin's lock by loading an element with these links. disableSecond switches off
// the link at k == 1, the second name.
void Lock(LinkHostPlugin& plugin, std::initializer_list<const char*> names, bool enabled, bool disableSecond = false) {
  YXmlItem element;
  SetNumber(element, "Enabled", enabled);
  int k = 0;
  for (const char* name : names) {
    YXmlItem* link = AddLink(element, name);
    if (disableSecond && k == 1) SetNumber(*link, "ParameterEnabled", 0);
    ++k;
  }
  YArchive load{0, &element};
  plugin.ParamLock->Store(load);
}

}  // namespace

TEST(YParamLock, LockedParametersKeepTheirValuesAcrossStateLoads) {
  Host host;
  LinkHostPlugin& plugin = host.plugin;
  plugin.Target(0)->SetNormalized(0.25);
  plugin.Target(5)->SetNormalized(0.75);
  YXmlItem state;
  YArchive store{YArchive::Storing, &state};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&plugin, store));
  // Moves both targets off the stored values, so that a value arriving from the state can be told
  // from one that never changed.
  for (int i : {0, 5}) plugin.Target(i)->SetNormalized(0.5);

  // Off: the state's values arrive.
  YArchive load{0, &state};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&plugin, load));
  EXPECT_EQ(plugin.Target(0)->GetNormalized(), 0.25);
  EXPECT_EQ(plugin.Target(5)->GetNormalized(), 0.75);

  // On, with T5 locked and a disabled link to T0: T5 keeps its value, T0 does not.
  for (int i : {0, 5}) plugin.Target(i)->SetNormalized(0.5);
  Lock(plugin, {"T5", "T0"}, true, true);
  ASSERT_TRUE(YAudioPlugin::StoreLock(&plugin, load));
  EXPECT_EQ(plugin.Target(5)->GetNormalized(), 0.5);
  EXPECT_EQ(plugin.Target(0)->GetNormalized(), 0.25);
  // Every capture made by a load must have been matched by a restore.
  EXPECT_EQ(plugin.ParamLock->NestingDepth, 0);
}

TEST(YParamLock, SnapshotSurvivesALoadThatReplacesTheLock) {
  Host host;
  LinkHostPlugin& plugin = host.plugin;
  // The stored state has T5 at 0.75 and a lock that names only T0.
  plugin.Target(5)->SetNormalized(0.75);
  Lock(plugin, {"T0"}, false);
  YXmlItem state;
  YArchive store{YArchive::Storing, &state};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&plugin, store));
  // Now T5 is locked at 0.5; the load brings the other lock along.
  plugin.Target(5)->SetNormalized(0.5);
  Lock(plugin, {"T5"}, true);
  YArchive load{0, &state};
  // The load replaces the lock's links while T5 is held, so the captured value cannot depend on
  // the list that was there at the start.
  ASSERT_TRUE(YAudioPlugin::StoreLock(&plugin, load));
  EXPECT_EQ(plugin.Target(5)->GetNormalized(), 0.5);
  EXPECT_FALSE(plugin.ParamLock->Enabled) << "the loaded lock is the state's";
}

TEST(YParamLock, ALoadInsideALoadRestoresWhenTheOuterOneEnds) {
  Host host;
  LinkHostPlugin& plugin = host.plugin;
  plugin.Target(5)->SetNormalized(0.5);
  Lock(plugin, {"T5"}, true);
  YParamLock& lock = *plugin.ParamLock;
  lock.Capture();
  plugin.Target(5)->SetNormalized(0.1);
  // The inner capture only deepens the nesting. Had it taken a new snapshot, the final value would
  // be 0.1 instead of 0.5.
  lock.Capture();
  plugin.Target(5)->SetNormalized(0.2);
  // This ends the inner load only, so T5 stays at 0.2 until the second Restore.
  lock.Restore();
  EXPECT_EQ(plugin.Target(5)->GetNormalized(), 0.2);
  lock.Restore();
  EXPECT_EQ(plugin.Target(5)->GetNormalized(), 0.5);
}
