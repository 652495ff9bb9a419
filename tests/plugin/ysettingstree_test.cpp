// The settings tree, the global settings, the locked transfer and the state chunk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "box_capture.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"
#include "test_host.h"
#include "text_util.h"

using testhost::GainPlugin;
using testhost::RecordingHost;

namespace {

using testutil::T;

using testutil::BoxCapture;
using testutil::Boxes;

// A plug-in with two stored parameters that counts its after-load work.
struct StatePlugin : GainPlugin {
  // The maximum of 8 is what normalized 1 of the steps parameter reads back as. Eight channels are
  // allowed so that surround modes can be chosen, and the name determines the root of the settings
  // tree.
  StatePlugin() {
    mix.InitializeFormatted(this, T("Mix"), YString(), YString());
    steps.value.max = 8;
    steps.InitializeInt(this, T("Steps"), YString(), YString(), 2);
    MaxChannelCount = 8;
    nameTexts[1] = T("My Plug-in 2");
  }
  // Counts first and then runs the base class's work, so a load behaves as it does for a plain
  // GainPlugin.
  void AfterLoad() override {
    ++afterLoads;
    GainPlugin::AfterLoad();
  }
  YValueParameter mix;
  YIntParameter steps;
  int afterLoads = 0;
};

// A host with an attached plug-in at 48 kHz in stereo. Two sessions share nothing but the bytes
// passed between them, which makes them suitable for round trips.
struct Session {
  Session() {
    plugin = new StatePlugin;
    host.AttachPlugin(plugin, T("Host"));
    host.SetSampleRate(48000);
    host.SetChannelCounts(2, 2);
  }
  // Copies the bytes out because the stream is local and its buffer must not be used after the
  // return.
  std::vector<uint8_t> Save() {
    YMemoryStream out;
    EXPECT_TRUE(host.SaveState(out));
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
  }
  RecordingHost host;
  StatePlugin* plugin;
};

}  // namespace

// In these cases letters and digits stay, spaces and punctuation are dropped, and "settings" is
// appended. A name with nothing left, such as "-- ! --", gives the bare suffix.
TEST(YSettingsTree, RootNames) {
  struct Case {
    const char* name;
    const char* root;
  } cases[] = {{"My Plug-in 2", "MyPlugin2settings"}, {"-- ! --", "settings"}, {"Ombrivox", "Ombrivoxsettings"}};
  for (const Case& c : cases) {
    RecordingHost host;
    auto* p = new GainPlugin;
    p->nameTexts[1] = T(c.name);
    host.AttachPlugin(p, T("Host"));
    EXPECT_TRUE(host.GetSettingsRootName() == T(c.root)) << c.name;
  }
}

// The first session ends before the second begins, so the chunk is the only way the state can
// travel. The values set here differ from each other, so a mix-up of fields would show.
TEST(YSettingsTree, TheChunkIsZlibBinaryXmlAndRoundTrips) {
  std::vector<uint8_t> chunk;
  {
    Session s;
    s.plugin->mix.SetNormalized(0.25);
    s.plugin->steps.SetNormalized(1);
    s.plugin->ChannelMode = 3;
    s.plugin->Bypass.SetOn(true);
    s.plugin->SetOversamplingFactor(4);
    // 135 is above 127, the highest MIDI controller number, so the map entry must come back
    // without being limited to that range.
    s.plugin->MIDIControllerMap[0] = 135;
    s.plugin->MIDIControllerMap[5] = 74;
    s.plugin->Limiter = true;
    chunk = s.Save();
    // Runs the events queued by the changes above while the plug-in they concern still exists.
    GlobalEventQueue.ExecutePendingEvents();
  }
  ASSERT_GE(chunk.size(), 2u);
  // 0x78 0xDA is the zlib header for a 32 KB window and maximum compression.
  EXPECT_EQ(chunk[0], 0x78);
  EXPECT_EQ(chunk[1], 0xDA);
  // The buffer has a fixed 64 KB; uncompress returns an error if the tree ever grows beyond that.
  std::vector<uint8_t> inflated(1 << 16);
  uLongf length = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &length, chunk.data(), chunk.size()), Z_OK);
  ASSERT_GE(length, 4u);
  // The length 4 is needed because the marker starts with a zero byte, at which a plain C string
  // would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflated.data()), 4), std::string("\0YBX", 4));

  Session other;
  // Must come before the load: an uninitialized plug-in skips its after-load work, and the count
  // of 1 below would stay 0.
  other.plugin->Initialize();
  EXPECT_TRUE(other.host.LoadState(chunk.data(), static_cast<int64_t>(chunk.size())));
  StatePlugin& p = *other.plugin;
  EXPECT_DOUBLE_EQ(p.mix.value.Get(), 0.25);
  EXPECT_EQ(p.steps.value.Get(), 8);
  EXPECT_EQ(p.ChannelMode, 3);
  EXPECT_TRUE(p.Bypass.IsOn());
  // The oversampling choice counts its items from 0, so factor 4 is item 3.
  EXPECT_EQ(p.OversamplingNormal.value.Get(), 3);
  EXPECT_EQ(p.OversamplingFactor, 4);
  EXPECT_EQ(p.MIDIControllerMap[0], 135);
  EXPECT_EQ(p.MIDIControllerMap[5], 74);
  EXPECT_TRUE(p.Limiter);
  EXPECT_EQ(p.settings->loadedVersion, YAudioPlugin::kSettingsVersion);
  EXPECT_EQ(p.afterLoads, 1);
  // The load must leave the suppression count and the in-progress flag as they were.
  EXPECT_EQ(p.GetAutomationSuppression(), 0);
  EXPECT_EQ(p.StateFlags & YAudioPlugin::kStoreInProgress, 0);
  GlobalEventQueue.ExecutePendingEvents();
}

// Entries at their default are left out, so a reader must take an absent key as the default and
// not as an error.
TEST(YSettingsTree, TheLayoutOfAStoredTree) {
  GainPlugin p;
  p.Initialize();
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  p.Store(store);
  // A new plug-in's tree: the marker, the version and the processing options.
  ASSERT_GE(item.attributes.count, 3);
  EXPECT_TRUE(item.HasAttribute("#"));
  EXPECT_EQ(yxml::ReadInt(item, "Version", 0), 133120);
  EXPECT_EQ(yxml::ReadInt(item, "MaxLFOBlockSize", 0), 32);
  EXPECT_FALSE(item.HasAttribute("ChannelMode"));
  EXPECT_FALSE(item.HasAttribute("Upsampling"));
  EXPECT_FALSE(item.HasAttribute("MC1"));
  EXPECT_EQ(item.FindSubItem(T("MultiParameters")), nullptr);
  // A module writes no version.
  GainPlugin module;
  module.PluginFlags |= YAudioPlugin::kIsModule;
  YXmlItem moduleItem;
  YArchive moduleStore{YArchive::Storing, &moduleItem};
  module.Store(moduleStore);
  EXPECT_FALSE(moduleItem.HasAttribute("Version"));
}

TEST(YSettingsTree, GlobalKeysLoadByTheirRules) {
  // Each row is one attribute, the channel limit, and the mode and oversampling item expected
  // after the load. Mode names ignore case; an unknown or empty name, or surround with only 2
  // channels, gives mode 0. Factor 3 gives item 2, and 2048 falls back to item 0.
  struct Case {
    const char* key;
    const char* value;
    int32_t maxChannels;
    int32_t mode;
    int32_t oversamplingItem;
  } cases[] = {
      {"ChannelMode", "surround", 8, 11, 0},    {"ChannelMode", "Nonsense", 8, 0, 0},
      {"ChannelMode", "", 8, 0, 0},             {"ChannelMode", "Surround", 2, 0, 0},
      {"EnableSurroundProcessing", "1", 8, 11, 0}, {"EnableSurroundProcessing", "1", 2, 0, 0},
      {"Upsampling", "12", 8, 0, 8},            {"Upsampling", "2048", 8, 0, 0},
      {"Upsampling", "3", 8, 0, 2},
  };
  for (const Case& c : cases) {
    GainPlugin p;
    // Set before the load, since the limit decides whether a surround mode is accepted.
    p.MaxChannelCount = c.maxChannels;
    YXmlItem item;
    SetTextAttribute(item, YHashedName(T(c.key)), c.value);
    YArchive load{0, &item};
    p.StoreGlobal(load);
    EXPECT_EQ(p.ChannelMode, c.mode) << c.key << "=" << c.value;
    EXPECT_EQ(p.OversamplingNormal.value.Get(), c.oversamplingItem) << c.key << "=" << c.value;
  }
  // A nested plug-in's default mode is "Surround", which it does not write.
  GainPlugin child;
  child.flagsA |= YAudioPluginBase::kNestedChild;
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  child.StoreGlobal(loadEmpty);
  EXPECT_EQ(child.ChannelMode, kChannelModeSurround);
  YXmlItem written;
  YArchive store{YArchive::Storing, &written};
  child.StoreGlobal(store);
  EXPECT_FALSE(written.HasAttribute("ChannelMode"));
  // Mode 0 differs from the nested default, so now it is written, and by name rather than by
  // number.
  child.ChannelMode = 0;
  child.StoreGlobal(store);
  EXPECT_TRUE(written.GetAttributeText("ChannelMode", YString()) == T("Left + Right"));
}

TEST(YSettingsTree, TheSurroundSelectionTravelsWithAMultichannelMode) {
  GainPlugin p;
  p.MaxChannelCount = 8;
  p.CreateControllers();
  p.ChannelMode = kChannelModeSurround;
  // Switches off a single channel, so the loaded copy can be checked for both a cleared entry and
  // an untouched one.
  p.SurroundSettings.channelsEnabled[2] = 0;
  YXmlItem written;
  YArchive store{YArchive::Storing, &written};
  p.StoreGlobal(store);
  EXPECT_TRUE(written.HasAttribute("SurroundChannelsEnable"));
  GainPlugin q;
  q.MaxChannelCount = 8;
  // The receiving plug-in gets the same channel limit and controllers as the first before it
  // loads.
  q.CreateControllers();
  YArchive load{0, &written};
  q.StoreGlobal(load);
  EXPECT_EQ(q.ChannelMode, 11);
  EXPECT_EQ(q.SurroundSettings.channelsEnabled[2], 0);
  EXPECT_EQ(q.SurroundSettings.channelsEnabled[1], 1);
  // A stereo mode leaves the selection out of the tree.
  p.ChannelMode = 0;
  YXmlItem stereo;
  YArchive storeStereo{YArchive::Storing, &stereo};
  p.StoreGlobal(storeStereo);
  EXPECT_FALSE(stereo.HasAttribute("SurroundChannelsEnable"));
}

// Both attributes differ from what the plug-in holds (false against true, 512 against 64), so any
// transfer from the preset would be visible.
TEST(YSettingsTree, PresetTreesKeepTheInstanceSettings) {
  GainPlugin p;
  p.Initialize();
  p.SampleRate = 48000;
  p.Limiter = true;
  p.settings->MaxLFOBlockSize = 64;
  YXmlItem preset;
  preset.flags |= YAudioPlugin::kPresetTree;
  SetBoolAttribute(preset, "Limiter", false);
  SetIntAttribute(preset, "MaxLFOBlockSize", 512);
  YArchive load{0, &preset};
  p.Store(load);
  EXPECT_TRUE(p.Limiter);
  EXPECT_EQ(p.settings->MaxLFOBlockSize, 64);
  // A nested plug-in inside the preset transfers them all the same, and the mark comes back.
  YArchive nested{0, &preset};
  GainPlugin child;
  child.Limiter = true;
  // StoreNested works on the same marked item, yet the limiter is loaded. The mark must be back
  // afterwards, or later transfers from this item would overwrite instance settings.
  EXPECT_TRUE(YAudioPlugin::StoreNested(&child, nested));
  EXPECT_FALSE(child.Limiter);
  EXPECT_NE(preset.flags & YAudioPlugin::kPresetTree, 0);
  // With the random mix flag set as well, a nested plug-in keeps its own limiter too. The limiter
  // is switched on again first because the previous load turned it off.
  preset.flags |= YAudioPlugin::kRandomMix;
  child.Limiter = true;
  YAudioPlugin::StoreNested(&child, nested);
  EXPECT_TRUE(child.Limiter);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YSettingsTree, AnXmlTextChunkLoadsAndABadBlockKeepsTheSettings) {
  Session s;
  s.plugin->Initialize();
  const char text[] = "<MyPlugin2settings #=\"1\" #Mix=\"0.75\" ChannelMode=\"Mono\"/>";
  // The size leaves out the literal's closing zero byte, so only the XML text is passed.
  EXPECT_TRUE(s.host.LoadState(text, sizeof(text) - 1));
  EXPECT_DOUBLE_EQ(s.plugin->mix.value.Get(), 0.75);
  EXPECT_EQ(s.plugin->ChannelMode, 3);
  // Has to exist before the failing loads, so that their message boxes are recorded for the checks
  // below.
  BoxCapture boxes;
  // Starts with the binary tree's marker, so the failure comes from the content after it.
  const uint8_t garbage[] = {0x00, 0x59, 0x42, 0x58, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(s.host.LoadState(garbage, sizeof(garbage)));
  EXPECT_FALSE(s.host.LoadState(nullptr, 0));
  // Each failed load, the empty one included, shows one box. This is an ASSERT because the next
  // line indexes the list.
  ASSERT_EQ(Boxes().size(), 2u);
  // rfind with position 0 matches only at the start, so the detail after the blank line is free to
  // vary.
  EXPECT_EQ(Boxes()[0].rfind(u"Error loading plugin settings for My Plug-in 2.\n\n", 0), 0u);
  EXPECT_DOUBLE_EQ(s.plugin->mix.value.Get(), 0.75);
  EXPECT_EQ(s.plugin->GetAutomationSuppression(), 0);
  GlobalEventQueue.ExecutePendingEvents();
}

// StoreLock succeeds in every case here; only the counter tells whether the after-load work ran.
TEST(YSettingsTree, AfterLoadWorkRunsOnlyForAnInitializedTree) {
  StatePlugin fresh;
  fresh.SampleRate = 48000;
  YXmlItem item;
  YArchive load{0, &item};
  EXPECT_TRUE(YAudioPlugin::StoreLock(&fresh, load));
  EXPECT_EQ(fresh.afterLoads, 0);
  fresh.Initialize();
  EXPECT_TRUE(YAudioPlugin::StoreLock(&fresh, load));
  EXPECT_EQ(fresh.afterLoads, 1);
  // A nested load inside its parent's load leaves the work to the parent.
  StatePlugin parent;
  parent.Initialize();
  auto* child = new StatePlugin;
  parent.AttachChild(child, false);
  // Sets the flag by hand to imitate a parent in the middle of its own load. The child then loads
  // its settings but leaves its counter at 0.
  parent.StateFlags |= YAudioPlugin::kStoreInProgress;
  EXPECT_TRUE(YAudioPlugin::StoreLock(child, load));
  EXPECT_EQ(child->afterLoads, 0);
  // The complement is computed as int, so it is cast back to the flag's width. With the parent no
  // longer loading, the same call on the child does its own work.
  parent.StateFlags &= static_cast<uint8_t>(~YAudioPlugin::kStoreInProgress);
  EXPECT_TRUE(YAudioPlugin::StoreLock(child, load));
  EXPECT_EQ(child->afterLoads, 1);
  // The child is deinitialized before it is deleted, and both happen while the parent still
  // exists.
  child->Deinitialize();
  delete child;
  GlobalEventQueue.ExecutePendingEvents();
}
