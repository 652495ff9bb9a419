/*
 * Checks the plug-in base class through small GainPlugin objects: bus names, the state left by
 * construction, set-up, program changes, relayed rebuilds, handler removal and the shared buffer
 * pool. State that isn't public is read and changed through YAudioPluginProbe. The tests share the
 * process-wide GlobalEventQueue: set-up and program changes leave events there, and a test runs
 * them itself with ExecutePendingEvents, in place of the GUI timer.
 */
#include "plugin/yaudiopluginbase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_host.h"
#include "audio_plugin_probe.h"

using testhost::GainPlugin;

namespace {

// Logs each call of the handler. The two vectors grow together, so the same index in both belongs
// to the same call, and empty vectors prove that the handler hasn't run.
struct ProgramPlugin : GainPlugin {
  void OnProgramChange(int32_t program, int32_t channel) override {
    programs.push_back(program);
    channels.push_back(channel);
  }
  std::vector<int32_t> programs, channels;
};

struct Rebuilds : GainPlugin {
  // Only counts and doesn't call the inherited version, so a relayed rebuild leaves the parameter
  // table alone.
  void RebuildParameterTable() override { ++rebuilds; }
  int rebuilds = 0;
};

}  // namespace

TEST(YAudioPluginBase, BusNames) {
  // A lone bus carries no number. Two inputs are the main one and the sidechain, while three are
  // numbered from 1; outputs are numbered already when there are two.
  struct Case {
    int32_t inputs, outputs;
    std::vector<const char*> in, out;
  } cases[] = {
      {1, 1, {"In"}, {"Out"}},
      {2, 2, {"In", "Sidechain"}, {"Out 1", "Out 2"}},
      {3, 1, {"In 1", "In 2", "In 3"}, {"Out"}},
  };
  for (const Case& c : cases) {
    GainPlugin p;
    p.InputBusCount = c.inputs;
    p.OutputBusCount = c.outputs;
    EXPECT_EQ(p.GetOutputBusCount(), c.outputs);
    for (size_t i = 0; i < c.in.size(); ++i) {
      EXPECT_TRUE(p.GetInputBusName(static_cast<int32_t>(i)) == YString::ConstructFromAscii(c.in[i]))
          << c.in[i];
    }
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_TRUE(p.GetOutputBusName(static_cast<int32_t>(i)) == YString::ConstructFromAscii(c.out[i]))
          << c.out[i];
    }
  }
}

TEST(YAudioPluginBase, ConstructionDefaults) {
  GainPlugin p;
  EXPECT_EQ(p.flagsA, 16);
  // Only the low three bits are compared; the others may hold anything.
  EXPECT_EQ(p.flagsB & 7, 2);
  // A new plug-in works on its own settings, and its GUI state must point at the same object, or
  // the two would read different values.
  EXPECT_EQ(p.settings, &p.ownSettings);
  EXPECT_EQ(YAudioPluginProbe::guiStateSettings(p), &p.ownSettings);
  EXPECT_EQ(p.ownSettings.MaxLFOBlockSize, 32);
  EXPECT_EQ(p.ownSettings.MaxLFOBlockSizeOffline, 2048);
  EXPECT_EQ(p.ownSettings.midiOutputSink, &YAudioPluginProbe::pluginMIDIOutput(p));
  EXPECT_EQ(p.ChannelStride, 2);
  EXPECT_EQ(p.InputBusCount, 1);
  EXPECT_EQ(p.OutputBusCount, 1);
  // The mask leaves the upper four bits unchecked: of the lower four, bits 0 and 1 are set, bits 2
  // and 3 clear.
  EXPECT_EQ(p.tableFlags & 0x0F, 0x03);
  EXPECT_TRUE(YAudioPluginProbe::sampleAccurateEvents(p));
  EXPECT_EQ(YAudioPluginProbe::eventTimeScale(p), 1);
  EXPECT_EQ(YAudioPluginProbe::eventTimeOffset(p), 0);
  EXPECT_EQ(p.midiEventQueue.GetCapacity(), 16);
  EXPECT_EQ(p.GetUndoSuspension(), 1);
  EXPECT_EQ(p.GetAutomationSuppression(), 0);
  EXPECT_EQ(p.transport.tempo, 120);
  EXPECT_EQ(p.sampleRate, 48000);
  for (const YString& name : p.nameTexts) EXPECT_TRUE(name == YString("Test"));
  for (const YPluginAttachment& slot : YAudioPluginProbe::attachments(p)) EXPECT_EQ(slot.key, -1);
  // The handlers of E0, E1, E4, E5, E6 and E8 are the base's own, those of E2 and E3 the
  // plug-in's.
  for (int e : {0, 1, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(p.GetEvent(e).GetHandlerCount(), 1) << e;
  for (int e : {7, 9}) EXPECT_EQ(p.GetEvent(e).GetHandlerCount(), 0) << e;
}

TEST(YAudioPluginBase, SetupResetsTheTransportAndTheMeterCoefficients) {
  GainPlugin p;
  // Values that differ from the reset ones, so the checks below can pass only if set-up wrote the
  // fields.
  p.transport.tempo = 133;
  p.transport.flags = 0xFF;
  p.SampleRate = 48000;
  p.Setup();
  EXPECT_EQ(p.transport.tempo, -1);
  EXPECT_EQ(p.transport.position, -1);
  EXPECT_EQ(p.transport.samplePosition, -1);
  // Set-up clears just the low three bits: 0xFF becomes 0xF8, so the upper five keep their state.
  EXPECT_EQ(p.transport.flags, 0xF8);
  // Both coefficients are per sample. Multiplying by exp(-1/48000) for 48000 samples gives
  // exp(-1), a time constant of one second; the fall adds up to 40 over the same second.
  EXPECT_DOUBLE_EQ(YAudioPluginProbe::meterDecay(p), std::exp(-1.0 / 48000));
  EXPECT_DOUBLE_EQ(YAudioPluginProbe::meterFall(p), 40.0 / 48000);
  // The base's set-up marks the parameters changed; the plug-in's consumes the mark at once.
  EXPECT_EQ(p.flagsB & YAudioPluginBase::kParametersChanged, 0);
  // E4 waits on the global queue for the GUI timer, once however often set-up runs.
  p.Setup();
  EXPECT_EQ(GlobalEventQueue.CountOf(&p.GetEvent(YAudioPluginBase::kEventSetupGUI)), 1);
  // With a rate of 0 the quotient 40 / rate would be infinite, so both coefficients must come out
  // as 0. The qualified call runs the base's step alone, without the plug-in's override.
  p.ProcessingRate = 0;
  p.YAudioPluginBase::Setup_Locked();
  EXPECT_EQ(YAudioPluginProbe::meterDecay(p), 0);
  EXPECT_EQ(YAudioPluginProbe::meterFall(p), 0);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(GlobalEventQueue.CountOf(&p.GetEvent(YAudioPluginBase::kEventSetupGUI)), 0);
}

TEST(YAudioPluginBase, ProgramChangesReachTheHandlerOnlyWithTheFlagAndOnTheTimer) {
  ProgramPlugin p;
  // The channel (3) comes before the program (17) here, but the handler takes the program first,
  // so swapped arguments would show in the checks.
  p.ProcessProgramChange(0, 0.0, 3, 17);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_TRUE(p.programs.empty());
  YAudioPluginProbe::programChangeEnabled(p) = true;
  p.ProcessProgramChange(0, 0.0, 3, 17);
  // Even with the flag on, the call only queues the change; the handler runs when the queue is
  // executed.
  EXPECT_TRUE(p.programs.empty());
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(p.programs, (std::vector<int32_t>{17}));
  EXPECT_EQ(p.channels, (std::vector<int32_t>{3}));
  // The highest MIDI channel and program, counted from 0, must arrive uncut.
  p.ProcessProgramChange(0, 0.0, 15, 127);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(p.programs.back(), 127);
  EXPECT_EQ(p.channels.back(), 15);
}

TEST(YAudioPluginBase, ADeferringParentIgnoresItsChildsRebuild) {
  Rebuilds parent;
  GainPlugin child;
  // The cast gives the object the same class as the member function pointer.
  child.GetEvent(YAudioPluginBase::kEventParametersRebuilt).AddHandler(static_cast<YAudioPluginBase*>(&parent),
                               &YAudioPluginBase::RelayChildEvent);
  YPluginEventArgs args;
  parent.tableFlags |= YAudioPluginBase::kRebuildDeferred;
  child.GetEvent(YAudioPluginBase::kEventParametersRebuilt).ExecuteImmediately(&args);
  EXPECT_EQ(parent.rebuilds, 0);
  parent.tableFlags &= static_cast<uint8_t>(~YAudioPluginBase::kRebuildDeferred);
  child.GetEvent(YAudioPluginBase::kEventParametersRebuilt).ExecuteImmediately(&args);
  // The count is 1, not 2: clearing the flag doesn't make up for the rebuild that was ignored.
  EXPECT_EQ(parent.rebuilds, 1);
}

TEST(YAudioPluginBase, DestructionLeavesNoHandlerBehind) {
  // Declared outside the inner scope so that it outlives the plug-in; a handler left in it would
  // point to a destroyed object.
  YPluginEvent outside;
  {
    Rebuilds p;
    outside.AddHandler(static_cast<YAudioPluginBase*>(&p), &YAudioPluginBase::OnParametersRebuilt);
    EXPECT_EQ(outside.GetHandlerCount(), 1);
    p.SampleRate = 44100;
    p.Setup();
  }
  EXPECT_EQ(outside.GetHandlerCount(), 0);
  // The set-up's queued events went with the plug-in.
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAudioPluginBase, SharedBufferPoolIsMadeOnce) {
  GainPlugin p;
  EXPECT_EQ(p.settings->sharedBufferPool, nullptr);
  p.EnsureSharedBufferPool();
  // Kept only to compare addresses; the settings go on owning the pool. A second call that
  // replaced it would take it from whoever already uses it.
  YSharedBufferPool* pool = p.settings->sharedBufferPool.get();
  ASSERT_NE(pool, nullptr);
  p.EnsureSharedBufferPool();
  EXPECT_EQ(p.settings->sharedBufferPool.get(), pool);
}
