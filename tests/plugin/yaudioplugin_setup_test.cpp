// Construction, initialization, nesting and set-up of a plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "control/ymultiparameter.h"
#include "plugin/yconfiguration.h"
#include "test_host.h"
#include "audio_plugin_probe.h"

using testhost::GainPlugin;
using testhost::RecordingHost;

namespace {

struct CountingMulti : YMultiParameter {
  CountingMulti(YAudioPlugin* owner, int32_t i) : YMultiParameter(owner, i), index(i) {}
  int32_t index;
};

YMultiParameter* MakeMulti(YAudioPlugin* owner, int32_t index) { return new CountingMulti(owner, index); }

}  // namespace

TEST(YAudioPluginSetup, BuiltInParametersAndDefaults) {
  GainPlugin p;
  EXPECT_EQ(p.OversamplingNormal.value.count, 15);
  EXPECT_TRUE(p.OversamplingNormal.GetValueText() == YString("1x"));
  EXPECT_TRUE(YString(p.OversamplingNormal.name) == YString("Oversampling (normal)"));
  EXPECT_EQ(p.OversamplingNormal.optionsA & YValueEvent::kHostVisible, 0);
  EXPECT_EQ(p.OversamplingNormal.optionsB & YValueEvent::kStorable, 0);
  EXPECT_TRUE(p.HQOversampling.IsOn());
  EXPECT_FALSE(p.Bypass.IsOn());
  EXPECT_EQ(p.Bypass.optionsA & YValueEvent::kMarksOwner, 0);
  EXPECT_TRUE(p.SmartBypass);
  EXPECT_FALSE(p.Limiter);
  EXPECT_EQ(p.MultiParameterCount, 4);
  EXPECT_EQ(p.MIDIControllerCount, 32);
  EXPECT_TRUE(IsPluginConfigurationRead());
}

TEST(YAudioPluginSetup, OversamplingFactorsMapToItems) {
  struct Case {
    int32_t factor;
    const char* text;
    int32_t used;
  } cases[] = {{1, "1x", 1}, {0, "1x", 1}, {2, "2x", 2}, {3, "3x", 3}, {8, "8x", 8},
               {9, "16x", 16}, {12, "16x", 16}, {17, "32x", 32}, {1024, "1024x", 1024},
               {2000, "1x", 1}};
  for (const Case& c : cases) {
    GainPlugin p;
    p.SetOversamplingFactor(c.factor);
    EXPECT_TRUE(p.OversamplingNormal.GetValueText() == YString::ConstructFromAscii(c.text)) << c.factor;
    p.UpdateOversampling();
    EXPECT_EQ(p.OversamplingFactor, c.used) << c.factor;
    GlobalEventQueue.ExecutePendingEvents();
  }
  // Offline, the larger of the two choices holds.
  GainPlugin p;
  p.OversamplingOffline.value.SetStep(3);
  p.UpdateOversampling();
  EXPECT_EQ(p.OversamplingFactor, 1);
  p.ModeFlags |= YAudioPlugin::kOffline;
  p.UpdateOversampling();
  EXPECT_EQ(p.OversamplingFactor, 4);
}

TEST(YAudioPluginSetup, ControllerLimitsAndMultiparametersFromTheFactory) {
  const YMultiParameterFactory previous = SetMultiParameterFactory(&MakeMulti);
  struct Case {
    int32_t count;
    uint8_t limits;
  } cases[] = {{15, 0x30}, {16, 0x32}, {32, 0x33}, {4, 0x30}};
  for (const Case& c : cases) {
    GainPlugin p;
    p.MultiParameterCount = c.count;
    p.Initialize();
    EXPECT_EQ(p.ControllerLimits, c.limits) << c.count;
    ASSERT_EQ(p.MultiParameters.count, c.count);
    EXPECT_EQ(static_cast<CountingMulti*>(p.MultiParameters[c.count - 1])->index, c.count - 1);
    EXPECT_NE(p.FeatureBytes[3] & YAudioPlugin::kMultiParametersCreated, 0);
    EXPECT_NE(p.StateFlags & YAudioPlugin::kInitialized, 0);
    EXPECT_EQ(p.GetUndoSuspension(), 0);
  }
  SetMultiParameterFactory(previous);
  GainPlugin without;
  without.Initialize();
  EXPECT_EQ(without.MultiParameters.count, 0);
}

// The modulation check's choice of road for the block: short sub-blocks while modulators or a
// moving multiparameter run, the modulation grid only with running modulators and a short
// limit below the longest sub-block, the multiparameters' stages only when their activity is
// on. Every answer is the block's own, whatever the one before was.
TEST(YAudioPluginSetup, TheModulationCheckPicksTheBlockRoad) {
  struct Case {
    bool created, modulators, multiActivity, moving, meter, offline;
    int32_t lfo, lfoOffline, maxSub;
    bool running, active, meters;
    int32_t subBlock, modulationBlock;
    bool grid;
  } cases[] = {
      {false, false, false, false, false, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {true, false, false, false, false, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {false, true, false, false, false, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {true, true, false, false, false, false, 32, 2048, 1024, true, false, false, 32, 32, true},
      {true, true, false, false, false, false, 32, 2048, 16, true, false, false, 16, 16, false},
      {false, false, true, true, false, false, 32, 2048, 1024, false, true, true, 32, 32, false},
      {false, false, false, true, false, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {false, false, true, false, false, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {false, false, true, false, true, false, 32, 2048, 1024, false, false, true, 1024, 32, false},
      {false, false, false, false, true, false, 32, 2048, 1024, false, false, false, 1024, 32, false},
      {true, true, true, true, true, false, 64, 2048, 1024, true, true, true, 64, 64, true},
      {true, true, false, false, false, true, 64, 16, 1024, true, false, false, 16, 16, true},
      {true, true, false, false, false, true, 64, 128, 1024, true, false, false, 64, 64, true},
      {false, false, true, true, false, true, 64, 8, 1024, false, true, true, 8, 8, false},
  };
  const YMultiParameterFactory previous = SetMultiParameterFactory(&MakeMulti);
  int32_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    GainPlugin p;
    p.Initialize();
    ASSERT_GE(p.MultiParameters.count, 2);
    p.ModulatorsCreated = c.created;
    p.SetModulatorActivity(c.modulators);
    p.SetMultiParametersActivity(c.multiActivity);
    // The last multiparameter moves or stands; the first is a meter or a still one, as are
    // the others.
    for (int32_t i = 0; i < p.MultiParameters.count; ++i) {
      p.MultiParameters[i]->CurrentValue = p.MultiParameters[i]->GetTarget();
    }
    YMultiParameter* last = p.MultiParameters[p.MultiParameters.count - 1];
    last->CurrentValue = last->GetTarget() + (c.moving ? 0.25 : 0.0);
    if (c.meter) p.MultiParameters[0]->Mode = YMultiParameter::kMeter;
    if (c.offline) p.ModeFlags |= YAudioPlugin::kOffline;
    p.settings->MaxLFOBlockSize = c.lfo;
    p.settings->MaxLFOBlockSizeOffline = c.lfoOffline;
    p.MaxSubBlockSize = c.maxSub;
    YAudioPluginProbe::modulationRunning(p) = !c.running;
    YAudioPluginProbe::multiParametersActive(p) = !c.active;
    YAudioPluginProbe::meterMultiParameters(p) = !c.meters;
    YAudioPluginProbe::GridSubBlocks(p) = !c.grid;
    p.CheckModulatorsActive(256);
    // Running, active, metering, the sub-block, the modulation block and the grid.
    EXPECT_EQ(std::make_tuple(YAudioPluginProbe::modulationRunning(p),
                              YAudioPluginProbe::multiParametersActive(p),
                              YAudioPluginProbe::meterMultiParameters(p), p.SubBlockSize,
                              p.ModulationSubBlockSize, p.GridSubBlocks()),
              std::make_tuple(c.running, c.active, c.meters, c.subBlock, c.modulationBlock, c.grid));
  }
  SetMultiParameterFactory(previous);
}

TEST(YAudioPluginSetup, ChannelResolutionPerModeAndCaps) {
  struct Case {
    int32_t mode, maxChannels, busChannels;
    int32_t effective, modeChannels, processed, internal;
  } cases[] = {
      {0, 8, 2, 0, 2, 2, 2},   {1, 8, 2, 1, 1, 2, 1},  {5, 8, 2, 5, 2, 2, 2},
      {11, 2, 2, 0, 2, 2, 2},  {11, 8, 8, 11, 8, 8, 8}, {11, 8, 6, 11, 6, 6, 6},
      {12, 64, 64, 12, 4, 4, 4}, {0, 8, 20, 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    GainPlugin p;
    p.MaxChannelCount = c.maxChannels;
    p.ChannelMode = c.mode;
    p.BusChannelCount = c.busChannels;
    p.CreateControllers();
    p.SampleRate = 48000;
    p.Setup();
    EXPECT_EQ(p.EffectiveChannelMode, c.effective) << c.mode;
    EXPECT_EQ(p.ModeChannelCount, c.modeChannels) << c.mode;
    EXPECT_EQ(p.ProcessChannelCount, c.processed) << c.mode;
    EXPECT_EQ(p.InternalChannelCount, c.internal) << c.mode;
    EXPECT_LE(p.BusChannelCount, p.MaxChannelCount);
  }
  // A stored ambisonics order outside 0..7 and a custom count outside 1..64 are held to
  // their ranges.
  struct Order {
    int32_t order, custom, channels;
  } orders[] = {{0, 10, 4}, {3, 10, 25}, {6, 10, 64}, {7, 10, 10}, {8, 10, 10}, {-3, 10, 4},
                {7, 0, 1}, {7, 500, 64}};
  for (const Order& o : orders) {
    GainPlugin p;
    p.MaxChannelCount = 64;
    p.ChannelMode = kChannelModeAmbisonics;
    p.BusChannelCount = 64;
    p.SurroundSettings.ambisonicsOrder = o.order;
    p.SurroundSettings.ambisonicsCustomChannels = o.custom;
    p.CreateControllers();
    p.SampleRate = 48000;
    p.Setup();
    EXPECT_EQ(p.ProcessChannelCount, o.channels) << o.order << " " << o.custom;
  }
}

TEST(YAudioPluginSetup, BlockSizeCapsAndDelayLines) {
  struct Case {
    int32_t internal, cap;
  } caps[] = {{1, 1024}, {7, 1024}, {8, 512}, {15, 512}, {16, 256}, {31, 256}, {32, 128}, {64, 128}};
  for (const Case& c : caps) {
    GainPlugin p;
    p.InternalChannelCount = c.internal;
    p.UpdateMaxBlockSize();
    EXPECT_EQ(p.MaxSubBlockSize, c.cap) << c.internal;
  }
  GainPlugin p;
  p.MaxChannelCount = 8;
  p.InputBusCount = 2;
  p.OutputBusCount = 1;
  p.BusChannelCount = 4;
  p.latency = 100;
  p.AuditionDifference = true;
  p.SampleRate = 48000;
  p.Setup();
  EXPECT_EQ(p.OwnLatency, 100);
  ASSERT_EQ(p.BypassDelayLines.count, (4 - 2) * 1);
  EXPECT_EQ(p.BypassDelayLines[0]->GetRequested(), 100);
  EXPECT_EQ(p.DryDelayLines.count, 2);
  EXPECT_EQ(p.AuditionDelayLines.count, 2 * 2);
  EXPECT_EQ(p.UnprocessedDelayLines.count, 0);
  p.latency = 0;
  p.Setup();
  EXPECT_EQ(p.BypassDelayLines.count, 0);
  EXPECT_EQ(p.DryDelayLines.count, 0);
  // At 4x with the IIR filters the own latency is divided by the factor.
  p.latency = 1000;
  p.HQOversampling.SetOn(false);
  p.SetOversamplingFactor(4);
  p.Setup();
  EXPECT_EQ(p.GetTotalLatency(), 250);
  EXPECT_EQ(YAudioPluginProbe::eventTimeScale(p), 4);
  EXPECT_EQ(p.OversamplerChannels.count, 2 * 2);
  EXPECT_EQ(YAudioPluginProbe::controllerRampLength(p), static_cast<int32_t>(4 * 48000 * 0.02));
  GlobalEventQueue.ExecutePendingEvents();
}

// The gain compensation takes room only once a set-up finds AGC on (a set-up never runs on
// the audio thread), and keeps it through set-ups that turn AGC off and on again, so a block
// never meets it missing or moved.
TEST(YAudioPluginSetup, TheGainCompensationIsMadeByTheFirstSetUpWithAGC) {
  GainPlugin p;
  p.SampleRate = 48000;
  p.Setup();
  EXPECT_FALSE(p.AGCOn);
  EXPECT_EQ(p.OutputStage, nullptr);
  p.AGC = true;
  p.Setup();
  EXPECT_TRUE(p.AGCOn);
  ASSERT_NE(p.OutputStage, nullptr);
  const YGainMatcher* made = p.OutputStage.get();
  for (const bool agc : {false, true}) {
    p.AGC = agc;
    p.Setup();
    EXPECT_EQ(p.AGCOn, agc);
    EXPECT_EQ(p.OutputStage.get(), made) << agc;
  }
  GlobalEventQueue.ExecutePendingEvents();
}

// Each set-up with AGC on sets the gain compensation up for the channels the plug-in
// processes, at its rate, its input measured through the plug-in's latency: a match never
// set up measured no channel and averaged over nothing.
TEST(YAudioPluginSetup, TheGainCompensationIsSetUpForTheChannelsRateAndLatency) {
  struct Case {
    double rate;
    int32_t latency;
  };
  for (const Case c : {Case{48000, 0}, Case{44100, 64}, Case{96000, 1000}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, latency " << c.latency);
    GainPlugin p;
    p.SampleRate = c.rate;
    p.AGC = true;
    p.latency = c.latency;
    p.Setup();
    ASSERT_NE(p.OutputStage, nullptr);
    const YGainMatcher& stage = *p.OutputStage;
    EXPECT_EQ(stage.channels, p.ProcessChannelCount);
    EXPECT_GT(stage.channels, 0);
    EXPECT_DOUBLE_EQ(stage.sampleRate, c.rate);
    EXPECT_EQ(stage.delay, p.GetTotalLatency());
    EXPECT_EQ(stage.delay, c.latency);
    EXPECT_EQ(stage.inputDelays.GetCount(), c.latency > 0 ? stage.channels : 0);
    EXPECT_GT(stage.warmup, 0);
    GlobalEventQueue.ExecutePendingEvents();
  }
}

// A nested child's modulators follow a second input: one with one input bus and modulators
// gets the second bus; without modulators, or at the top level, it keeps its one bus.
TEST(YAudioPluginSetup, ANestedChildWithModulatorsGetsASecondInput) {
  struct Case {
    bool nested;
    int32_t modulators;
    bool stereo;
  };
  for (const Case& c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}}) {
    GainPlugin parent;
    parent.Initialize();
    auto child = std::make_unique<GainPlugin>();
    child->InputBusCount = 1;
    child->ModulatorCount = c.modulators;
    if (c.nested) {
      parent.AttachChild(child.get(), false);
    } else {
      child->Initialize();
    }
    EXPECT_EQ(child->StereoForModulators, c.stereo) << c.nested << " " << c.modulators;
    EXPECT_EQ(child->InputBusCount, c.stereo ? 2 : 1) << c.nested << " " << c.modulators;
    child->Deinitialize();
  }
}

// A call that a nested module hands on up the nesting reaches the top plug-in once, through
// every level; a plug-in without a parent does nothing with it.
TEST(YAudioPluginSetup, ForwardToParentReachesTheTopThroughEveryLevel) {
  struct Top : GainPlugin {
    int32_t calls = 0;
    void ForwardToParent() override { ++calls; }
  };
  Top top;
  top.Initialize();
  auto middle = std::make_unique<GainPlugin>();
  auto child = std::make_unique<GainPlugin>();
  top.AttachChild(middle.get(), false);
  middle->AttachChild(child.get(), false);
  child->ForwardToParent();
  EXPECT_EQ(top.calls, 1);
  middle->ForwardToParent();
  EXPECT_EQ(top.calls, 2);
  GainPlugin alone;
  alone.Initialize();
  alone.ForwardToParent();
  child->Deinitialize();
  middle->Deinitialize();
}

TEST(YAudioPluginSetup, NestedChildrenInheritRelayAndLeave) {
  GainPlugin parent;
  parent.Initialize();
  auto* child = new GainPlugin;
  child->InputBusCount = 2;
  parent.FeatureBytes[1] &= static_cast<uint8_t>(~YAudioPlugin::kChildKeepsInputBuses);
  parent.AttachChild(child, true);
  EXPECT_EQ(child->Parent, &parent);
  EXPECT_NE(child->flagsA & YAudioPluginBase::kNestedChild, 0);
  EXPECT_EQ(child->GetUndoSuspension(), 1);
  EXPECT_EQ(child->InputBusCount, 1);
  EXPECT_EQ(child->ChannelMode, kChannelModeSurround);
  EXPECT_EQ(child->MIDIControllerCount, 0);
  EXPECT_EQ(child->settings, parent.settings);
  EXPECT_NE(child->StateFlags & YAudioPlugin::kInitialized, 0);
  ASSERT_EQ(parent.children.count, 1);
  // A latency change deep in a chain makes the parent re-check after its next block.
  parent.SampleRate = 48000;
  child->SampleRate = 48000;
  child->SetupAndReportLatency();
  EXPECT_EQ(parent.ChannelCheckCountdown, 0);
  // Setting up the child copies the parent's configuration.
  parent.InternalChannelCount = 2;
  parent.ProcessingRate = 96000;
  parent.PropagateSetupToChild(child, true);
  EXPECT_EQ(child->SampleRate, 96000);
  EXPECT_EQ(child->BusChannelCount, 2);
  child->Deinitialize();
  EXPECT_EQ(parent.children.count, 0);
  child->Deinitialize();
  delete child;
}

TEST(YAudioPluginSetup, AHostSetUpReportsTheLatencyOnce) {
  RecordingHost host;
  auto* p = new GainPlugin;
  p->MaxChannelCount = 2;
  host.AttachPlugin(p, YString("Host"));
  host.SetSampleRate(44100);
  host.SetChannelCounts(2, 2);
  p->latency = 300;
  host.calls.clear();
  p->SetupAndReportLatency();
  EXPECT_EQ(host.Count("ReportLatency"), 1);
  EXPECT_EQ(host.GetReportedLatency(), 300);
  p->EnableLatencyReporting = false;
  p->SetupAndReportLatency();
  EXPECT_EQ(host.GetReportedLatency(), 0);
  EXPECT_EQ(p->GetReportedLatency(), 0);
}
