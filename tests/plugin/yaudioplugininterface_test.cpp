/*
 * Tests the layer between a host and its plug-in. RecordingHost logs calls meant for the host in a
 * list, so a test can compare whole sequences, including calls that must not happen. Attaching,
 * sample rate, channel counts and offline mode travel from the host to the plug-in; edit gestures,
 * automation and latency reports travel back. Expired touches and requested latency reports are
 * dealt with in OnTimer, which the tests call by hand or through the timer service, with
 * ManualClock setting the time.
 */
#include "plugin/yaudioplugininterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "plugin/ycontrolevent.h"
#include "test_host.h"

using testhost::Call;
using testhost::GainPlugin;
using testhost::ManualClock;
using testhost::RecordingHost;

namespace {

// A host with a plug-in already attached. The host owns the plug-in and deletes it on destruction,
// so the raw pointer is for access only and must not be deleted here.
struct Attached {
  Attached() {
    plugin = new GainPlugin;
    host.AttachPlugin(plugin, YString("TestHost"));
    // Drops whatever attaching logged, so that each test compares only the calls it causes itself.
    host.calls.clear();
  }
  // Declared before the host, so it exists when the host's constructor starts the touch timer and
  // is destroyed after the host.
  ManualClock clock;
  RecordingHost host;
  GainPlugin* plugin;
};

YControlEvent Event(int32_t type) {
  YControlEvent e;
  e.type = type;
  return e;
}

}  // namespace

TEST(YAudioPluginInterface, ConstructionDefaults) {
  RecordingHost host;
  EXPECT_EQ(host.GetHostInputCount(), 1);
  EXPECT_EQ(host.GetHostOutputCount(), 1);
  // A latency of 0 alone could also mean that 0 was reported, which is why the next check asks
  // whether there was a report at all.
  EXPECT_EQ(host.GetReportedLatency(), 0);
  EXPECT_FALSE(host.WasLatencyReported());
  EXPECT_EQ(host.GetPlugin(), nullptr);
  EXPECT_TRUE(host.GetTouchTimer().IsRunning());
  EXPECT_EQ(host.GetTouchTimer().GetPeriod(), 100);
  const YTransportInfo& t = host.GetTransport();
  EXPECT_EQ(t.tempo, -1);
  EXPECT_EQ(t.samplePosition, -1);
  EXPECT_EQ(t.timeSigNumerator, 4);
}

TEST(YAudioPluginInterface, AttachLinksBothWaysAndTakesTheChannelCounts) {
  RecordingHost host;
  GainPlugin* plugin = new GainPlugin;
  // Differs from the host's initial count of 1, so the 6 expected below can only have come from
  // the plug-in.
  plugin->MaxChannelCount = 6;
  host.AttachPlugin(plugin, YString("Some Host"));
  EXPECT_EQ(host.GetPlugin(), plugin);
  EXPECT_EQ(plugin->GetHostInterface(), &host);
  ASSERT_NE(plugin->HostInfo, nullptr);
  EXPECT_TRUE(*plugin->HostInfo == YString("Some Host"));
  EXPECT_EQ(plugin->initializeCalls, 1);
  EXPECT_EQ(host.GetHostInputCount(), 6);
  EXPECT_EQ(host.GetHostOutputCount(), 6);
  EXPECT_EQ(plugin->BusChannelCount, 6);
}

TEST(YAudioPluginInterface, APlugInWhoseInitializeThrowsIsNotAttachedHalfBuilt) {
  RecordingHost host;
  bool destroyed = false;
  GainPlugin* plugin = new GainPlugin;
  plugin->throwOnInitialize = true;
  plugin->destroyed = &destroyed;
  // The host takes ownership with the call, even when it throws: it must delete the plug-in, as
  // the test doesn't, and must not keep the pointer, or its destructor would delete it again.
  EXPECT_THROW(host.AttachPlugin(plugin, YString("Host")), YException);
  EXPECT_EQ(host.GetPlugin(), nullptr);
  EXPECT_TRUE(destroyed);
}

TEST(YAudioPluginInterface, DestructionDeinitializesAndDeletesThePlugin) {
  // Lives outside the scope because the plug-in's destructor writes to it while the host is being
  // destroyed.
  bool destroyed = false;
  {
    RecordingHost host;
    GainPlugin* plugin = new GainPlugin;
    plugin->destroyed = &destroyed;
    host.AttachPlugin(plugin, YString("Host"));
  }
  EXPECT_TRUE(destroyed);
}

TEST(YAudioPluginInterface, TouchesOpenOneGestureThatTheTimerClosesAfterASecond) {
  Attached a;
  a.host.TouchParameter(3);
  a.clock.Advance(500);
  // A touch during an open gesture sends no second BeginEdit. It only moves the last touch from 0
  // to 500 ms, so the gesture lasts past 1500 ms instead of 1000.
  a.host.TouchParameter(3);
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"BeginEdit", 3, 0}}));
  // 1000 ms after the last touch the entry stays; 1001 ms and later it goes.
  a.clock.Advance(1000);
  a.host.OnTimer();
  EXPECT_EQ(a.host.Count("EndEdit"), 0);
  a.clock.Advance(1);
  a.host.OnTimer();
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"BeginEdit", 3, 0}, {"EndEdit", 3, 0}}));
  EXPECT_EQ(a.host.GetTouchedCount(), 0);
}

TEST(YAudioPluginInterface, TheTimerDrivenByTheServiceReleasesTouches) {
  Attached a;
  a.host.TouchParameter(1);
  // Beyond both the timer's period of 100 and the limit of 1000 ms, so a single pass finds the
  // timer due and the touch expired.
  a.clock.Advance(1100);
  YTimer::RunDueTimers(ManualClock::Read());
  EXPECT_EQ(a.host.Count("EndEdit"), 1);
}

TEST(YAudioPluginInterface, ControlEventsStartAndEndAnEditAtOnce) {
  Attached a;
  // Releasing a parameter that has no open gesture sends nothing, so the host never gets an
  // EndEdit without its BeginEdit.
  a.host.ReleaseParameter(7);
  EXPECT_TRUE(a.host.calls.empty());
  for (int32_t type : {1, 2, 4, -1}) a.host.TouchAutomation(7, Event(type));
  EXPECT_TRUE(a.host.calls.empty());
  a.host.TouchAutomation(7, Event(YControlEvent::kEditStart));
  // Closes the gesture without the clock moving or the timer running, unlike a plain touch.
  a.host.TouchAutomation(7, Event(YControlEvent::kEditEnd));
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"BeginEdit", 7, 0}, {"EndEdit", 7, 0}}));
}

TEST(YAudioPluginInterface, UpdateParameterAutomates) {
  Attached a;
  a.host.UpdateParameter(2, 0.25);
  // The value goes out alone: no gesture is opened around it.
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"AutomateParameter", 2, 0.25}}));
}

TEST(YAudioPluginInterface, SetSampleRateChannelCountsAndOffline) {
  Attached a;
  EXPECT_TRUE(a.host.SetSampleRate(48000));
  // Doubles near 48000 lie about 7.3e-12 apart, so this is a different number, some seven steps
  // away. It still counts as the same rate and isn't stored, as the exact comparison below shows.
  EXPECT_FALSE(a.host.SetSampleRate(48000 + 5e-11));
  EXPECT_EQ(a.plugin->SampleRate, 48000);
  EXPECT_TRUE(a.host.SetChannelCounts(2, 2));
  EXPECT_FALSE(a.host.SetChannelCounts(2, 2));
  // One differing count is enough for a change.
  EXPECT_TRUE(a.host.SetChannelCounts(1, 2));
  EXPECT_TRUE(a.host.SetOfflineFlag(true));
  EXPECT_FALSE(a.host.SetOfflineFlag(true));
  EXPECT_NE(a.plugin->ModeFlags & YAudioPlugin::kOffline, 0);
  const int setups = a.plugin->setupCalls;
  // The flag is already on, so nothing changes and set-up doesn't run; switching it off below is a
  // real change and runs it once.
  a.host.SetOffline(true);
  EXPECT_EQ(a.plugin->setupCalls, setups);
  a.host.SetOffline(false);
  EXPECT_EQ(a.plugin->setupCalls, setups + 1);
}

TEST(YAudioPluginInterface, UpdateChannelConfigurationSetsUpWhenAskedOrChanged) {
  Attached a;
  a.host.SetSampleRate(48000);
  a.host.SetChannelCounts(2, 2);
  // Matches the count the update arrives at, so the first call finds nothing changed. With true,
  // set-up runs only on a change; with false it runs regardless.
  a.plugin->BusChannelCount = 2;
  a.host.UpdateChannelConfiguration(true);
  // Still 0, so setting the rate and the channel counts doesn't run set-up by itself.
  EXPECT_EQ(a.plugin->setupCalls, 0);
  a.host.UpdateChannelConfiguration(false);
  EXPECT_EQ(a.plugin->setupCalls, 1);
  EXPECT_EQ(a.host.GetLatencyRequest(), YAudioPluginInterface::kReportIfChanged);
  // Raises the bus from 2 channels to 4, a change that brings on set-up even though the argument
  // is true.
  a.plugin->MinChannelCount = 4;
  a.host.UpdateChannelConfiguration(true);
  EXPECT_EQ(a.plugin->setupCalls, 2);
  EXPECT_EQ(a.plugin->BusChannelCount, 4);
}

TEST(YAudioPluginInterface, LatencyRequestsReportOnlyChangesUnlessForced) {
  Attached a;
  a.plugin->latency = 256;
  // Only notes the request; the report goes out on the next timer call, which also clears the
  // request so that it isn't repeated.
  a.host.RequestLatencyReport(YAudioPluginInterface::kReportIfChanged);
  a.host.OnTimer();
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"ReportLatency", 256, 0}}));
  EXPECT_EQ(a.host.GetLatencyRequest(), YAudioPluginInterface::kNoRequest);
  a.host.calls.clear();
  // The latency is still the 256 last reported, so this request is used up without a call to the
  // host.
  a.host.RequestLatencyReport(YAudioPluginInterface::kReportIfChanged);
  a.host.OnTimer();
  EXPECT_TRUE(a.host.calls.empty());
  a.host.RequestLatencyReport(YAudioPluginInterface::kReportAlways);
  a.host.OnTimer();
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"ReportLatency", 256, 0}}));
  // With reporting off the host is told 0.
  a.host.calls.clear();
  a.plugin->EnableLatencyReporting = false;
  a.host.RequestLatencyReport(YAudioPluginInterface::kReportAlways);
  a.host.OnTimer();
  EXPECT_EQ(a.host.calls, (std::vector<Call>{{"ReportLatency", 0, 0}}));
  // The oversampling factor divides the own latency.
  a.plugin->OversamplingFactor = 4;
  // Off so that the IIR oversampler is used and the expected value stays a plain 1000 / 4 = 250.
  a.plugin->HQOversampling.SetOn(false);
  a.plugin->SampleRate = 48000;
  a.plugin->latency = 1000;
  a.plugin->EnsureOversampler(true);
  // The IIR oversampler adds no latency of its own.
  EXPECT_EQ(a.plugin->GetTotalLatency(), 250);
}

TEST(YAudioPluginInterface, HostNamesSetTheWorkaroundFlagOnlyForARealPrefix) {
  // Every case runs on a fresh interface; the flag is process-wide and never cleared, so
  // the texts that must not set it come first.
  for (const char* text : {"", "Bit", "bitwi", "BitwiX Studio", "Reaper"}) {
    // The texts are an empty one, two that break off before the prefix is complete, one that
    // departs from it at its last letter and an unrelated name.
    RecordingHost host;
    host.hostProduct = YString::ConstructFromAscii(text);
    host.CheckHostName();
    EXPECT_FALSE(IsBitwigHost()) << text;
  }
  // The flag is never cleared, so the real prefix is tried in a child process: later tests
  // (value-control drags) would otherwise run as if under that host. The child is the program
  // started afresh: a forked copy of a process whose thread pool runs has none of its threads,
  // and its exit waited for them for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child answers through its exit code, 0 for a set flag, since nothing it changes in memory
  // reaches this process. The name is in capitals, so the prefix must be found in that spelling
  // too.
  EXPECT_EXIT(
      {
        RecordingHost host;
        host.hostProduct = YString("BITWIG Studio 5");
        host.CheckHostName();
        std::exit(IsBitwigHost() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(YAudioPluginInterface, EditorResizeIsRefusedByTheBase) {
  RecordingHost host;
  // No plug-in is attached, so the refusal doesn't depend on one.
  EXPECT_FALSE(host.ChangeEditorSize(800, 600));
}
