/*
 * Puts a recording test controller in the host's place and checks the AAX adapter in both
 * directions: host calls have to arrive in the plug-in, and the plug-in's reports have to arrive
 * at the controller, the algorithm context or the bound view container. Rows are added before an
 * Instance takes the plug-in, and stem answers are set before Initialize, since the adapter has
 * read both by the time it is checked. The raw plug-in pointer is kept beside the adapter, so a
 * test can compare what the host is told with what the plug-in holds. Two helpers make the
 * busy-lock test repeatable: one holds a lock on another thread, the other replaces the
 * millisecond clock.
 */
#include "hosts/aax/yaudiopluginaaxadapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "core/ytimer.h"
#include "hosts/aax/aax_fixture.h"
#include "plugin/ycontrolevent.h"
#include "thread_util.h"

using namespace aaxtest;

namespace {

std::string Text(const AAX_CString& s) { return s.Text(); }

// A second thread holds a lock for the length of a scope.
struct HeldElsewhere {
  // The constructor returns only once the lock is taken, so the code after it is certain to meet a
  // busy lock. A thread of its own holds it, which keeps it busy for the test's thread even if the
  // lock lets its owner in again.
  explicit HeldElsewhere(YLockable* lock) : thread([this, lock] {
    YLock held(lock, true, true);
    taken.store(true);
    while (!release.load()) std::this_thread::yield();
  }) {
    while (!taken.load()) std::this_thread::yield();
  }
  // The flag has to be set before the join, as the holder spins on it. Joining also means the lock
  // is free again when the destructor returns.
  ~HeldElsewhere() {
    release.store(true);
    thread.join();
  }
  // Members are initialised in the order declared, so both flags must stand before the thread: its
  // function reads and writes them as soon as it starts.
  std::atomic<bool> taken{false};
  std::atomic<bool> release{false};
  std::thread thread;
};

}  // namespace

// The bypass takes position 0 in the manager and moves the rows up by one, yet a row's identifier
// is its own number: "Level" sits at position 1 under "0".
TEST(YAudioPluginAAXAdapter, RegistersTheBypassThenEveryHostRow) {
  auto* p = new SideChainPlugin;
  p->AddValue("Level", 0.25);
  p->AddRange("Mode", 10, 3);
  p->AddValue("A name that is a good deal longer than thirty-two characters", 0.5);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  AAX_CParameterManager& manager = instance.adapter->ParameterManager();
  ASSERT_EQ(manager.NumParameters(), 4);

  // AddRange("Mode", 10, 3) covers 0 to 10, hence 11 steps and a start of 3 / 10 = 0.3. A
  // continuous row reports 0 steps, and the long name is cut after 32 characters.
  struct Expected {
    const char* id;
    std::string name;
    AAX_EParameterType type;
    uint32_t steps;
    double value;
  };
  const Expected expected[] = {
      {"MasterBypassID", "Master Bypass", AAX_eParameterType_Discrete, 2, 0.0},
      {"0", "Level", AAX_eParameterType_Continuous, 0, 0.25},
      {"1", "Mode", AAX_eParameterType_Discrete, 11, 0.3},
      {"2", "A name that is a good deal longe", AAX_eParameterType_Continuous, 0, 0.5},
  };
  for (int32_t i = 0; i < 4; ++i) {
    const AAX_IParameter* parameter = manager.GetParameter(i);
    EXPECT_STREQ(parameter->Identifier(), expected[i].id);
    EXPECT_EQ(parameter->Name(), expected[i].name) << expected[i].id;
    EXPECT_EQ(parameter->GetType(), expected[i].type) << expected[i].id;
    EXPECT_EQ(parameter->GetNumberOfSteps(), expected[i].steps) << expected[i].id;
    EXPECT_NEAR(parameter->GetNormalizedValue(), expected[i].value, 1e-6) << expected[i].id;
  }
  // The bypass value reaches the algorithm's bypass port from the start.
  ASSERT_FALSE(instance.controller.packets.empty());
  EXPECT_EQ(instance.controller.packets[0].first, YAudioPluginAAXAdapter::kFieldBypassPort);
}

// With no rows the manager still holds one parameter, so position 0 can be read even for a plug-in
// that offers nothing to automate.
TEST(YAudioPluginAAXAdapter, APluginWithoutHostRowsGivesOnlyTheBypass) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  ASSERT_EQ(instance.adapter->ParameterManager().NumParameters(), 1);
  EXPECT_STREQ(instance.adapter->ParameterManager().GetParameter(0)->Identifier(), "MasterBypassID");
}

TEST(YAudioPluginAAXAdapter, StemFormatsBecomeTheHostChannelCounts) {
  struct Case {
    AAX_EStemFormat input, output;
    bool fail;
    int32_t inputs, outputs;
  };
  // Mono in and stereo out give 1 and 2, 5.1 gives 6 on both sides. When the stem queries fail the
  // stereo formats are ignored and both counts stay 0, while Initialize still succeeds.
  const Case cases[] = {
      {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, false, 1, 2},
      {AAX_eStemFormat_5_1, AAX_eStemFormat_5_1, false, 6, 6},
      {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true, 0, 0},
  };
  for (const Case& c : cases) {
    auto* p = new SideChainPlugin;
    Instance instance(p);
    instance.controller.inputStem = c.input;
    instance.controller.outputStem = c.output;
    instance.controller.stemQueriesFail = c.fail;
    instance.controller.sampleRate = 96000;
    ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
    EXPECT_EQ(instance.adapter->GetHostInputCount(), c.inputs);
    EXPECT_EQ(instance.adapter->GetHostOutputCount(), c.outputs);
    EXPECT_EQ(p->SampleRate, 96000);
    // PreparePlugin reports the latency once the adapter is built.
    EXPECT_FALSE(instance.controller.latencies.empty());
    // A block runs on what the stems declared; without stems nothing is written.
    AlgorithmContext context(c.inputs, 1, std::max(c.outputs, 1), 32);
    context.Bind(*instance.adapter);
    for (auto& channel : context.main) std::fill(channel.begin(), channel.end(), 0.25f);
    // The outputs start at -1, a value the 0.25 input cannot produce, so a block that writes
    // nothing can be told from one that writes silence. At least one output channel is made, which
    // keeps out[0] valid when the count is 0.
    for (auto& channel : context.out) std::fill(channel.begin(), channel.end(), -1.0f);
    void* contexts[] = {context.Context()};
    // The contexts are passed as a begin and an end pointer, here a range of one.
    YAudioPluginAAXAdapter::ProcessContexts(contexts, contexts + 1);
    // Sample 31 is the last of the 32, so the block must have been processed to its end.
    EXPECT_EQ(context.out[0][31], c.outputs > 0 ? 0.25f : -1.0f);
  }
}

// The plug-in goes down with the adapter that failed to build, so the test must not delete p. The
// flag lives outside the plug-in because p can no longer be read afterwards.
TEST(YAudioPluginAAXAdapter, APluginThatCannotInitializeMakesNoInstance) {
  bool destroyed = false;
  auto* p = new SideChainPlugin;
  p->throwOnInitialize = true;
  p->destroyed = &destroyed;
  EXPECT_THROW(YAudioPluginAAXAdapter adapter(p), YException);
  EXPECT_TRUE(destroyed);
}

TEST(YAudioPluginAAXAdapter, IdentifiersThatNameNoRowAreRefused) {
  auto* p = new SideChainPlugin;
  YValueParameter* first = p->AddValue("First", 0.25);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;
  // Only plain decimal without sign, space or leading zero names a row. A lenient parser would
  // read "00", "+0", "0x" or " 0" as row 0 and change First; the last entry does not fit 32 bits.
  for (const char* id : {"", "abc", "00", "01", "-0", "+0", "0x", " 0", "99999999999"}) {
    AAX_CString text;
    double value = 0;
    EXPECT_EQ(a.GetParameterName(id, &text), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.GetParameterNameOfLength(id, &text, 8), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.GetParameterStringFromValue(id, 0.5, &text, 8), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.GetParameterNormalizedValue(id, &value), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.GetParameterDefaultNormalizedValue(id, &value), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.SetParameterNormalizedValue(id, 0.9), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    EXPECT_EQ(a.SetParameterNormalizedRelative(id, 0.5), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    a.UpdateParameterNormalizedValue(id, 0.9, AAX_eUpdateSource_Host);
  }
  // The identifier is checked before the text is written, so two null pointers still give the
  // identifier error.
  EXPECT_EQ(a.GetParameterName(nullptr, nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_DOUBLE_EQ(first->GetNormalized(), 0.25);
  // A row beyond the table is a well-formed identifier: an empty answer, no error.
  AAX_CString text("stale");
  EXPECT_EQ(a.GetParameterName("7", &text), AAX_SUCCESS);
  EXPECT_EQ(Text(text), "");
}

// The bypass has fixed short forms and the longest that fits is taken: 12 leaves no room for the
// 13 characters of "Master Bypass", so "Mast Byp" is used. A row's name keeps its end instead:
// "Dry/Wet Mix" at 9 becomes its first six characters, "Dry/We", and its last three, "Mix".
TEST(YAudioPluginAAXAdapter, NamesFitTheLengthTheHostAsksFor) {
  auto* p = new SideChainPlugin;
  p->AddValue("Dry/Wet Mix", 0.5);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  struct Case {
    const char* id;
    int32_t length;
    const char* name;
  };
  const Case cases[] = {
      {"MasterBypassID", 13, "Master Bypass"}, {"MasterBypassID", 12, "Mast Byp"},
      {"MasterBypassID", 8, "Mast Byp"},       {"MasterBypassID", 7, "MstByp"},
      {"MasterBypassID", 6, "MstByp"},         {"MasterBypassID", 5, "MByp"},
      {"0", 31, "Dry/Wet Mix"},                {"0", 9, "Dry/WeMix"},
  };
  for (const Case& c : cases) {
    AAX_CString name;
    EXPECT_EQ(instance.adapter->GetParameterNameOfLength(c.id, &name, c.length), AAX_SUCCESS);
    EXPECT_EQ(Text(name), c.name) << c.id << " " << c.length;
  }
  AAX_CString name;
  EXPECT_EQ(instance.adapter->GetParameterName("MasterBypassID", &name), AAX_SUCCESS);
  EXPECT_EQ(Text(name), "Master Bypass");
}

TEST(YAudioPluginAAXAdapter, ValueTexts) {
  auto* p = new SideChainPlugin;
  p->AddRange("Mode", 10, 3);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  struct Case {
    const char* id;
    double value;
    int32_t maxLength;
    const char* text;
  };
  // "Bypassed" needs all 8 characters, so 7 falls back to "Byp". A value that is not a number
  // reads as off, 0.7 of a range of 10 is 7, and a length of 0 gives an empty text but still
  // succeeds.
  const Case cases[] = {
      {"MasterBypassID", 1.0, 8, "Bypassed"}, {"MasterBypassID", 1.0, 7, "Byp"},
      {"MasterBypassID", 0.0, 8, "Off"},      {"MasterBypassID", std::nan(""), 8, "Off"},
      {"0", 0.7, 8, "7"},                     {"0", 0.7, 0, ""},
  };
  for (const Case& c : cases) {
    AAX_CString text;
    EXPECT_EQ(instance.adapter->GetParameterStringFromValue(c.id, c.value, &text, c.maxLength),
              AAX_SUCCESS);
    EXPECT_EQ(Text(text), c.text) << c.id << " " << c.value << " " << c.maxLength;
  }
}

// The framework's millisecond clock as the bounded wait reads it: it moves by step at each
// read, and the reads of one thread are counted.
struct SteppedClock {
  // The source is a plain function without an object, so the clock's state is static. The former
  // source is kept and put back at the end of the scope, so two of these must be nested, not
  // overlapped.
  SteppedClock() { previous = SetMillisecondSource(&Read); }
  ~SteppedClock() { SetMillisecondSource(previous); }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;
  static uint64_t Read() {
    // Reads by other threads still move the clock but are not counted, so they cannot pass for the
    // reader's progress.
    if (std::this_thread::get_id() == watched.load()) reads.fetch_add(1);
    return now.fetch_add(step.load());
  }
  static inline std::atomic<uint64_t> now{0};
  static inline std::atomic<uint64_t> step{0};
  static inline std::atomic<int64_t> reads{0};
  static inline std::atomic<std::thread::id> watched{};
  YMillisecondSource previous = nullptr;
};

// A host read waits a while for the settings lock (the event drive's pass or a load holds it
// briefly), then answers what the host last knew rather than a made-up 0, never an error.
TEST(YAudioPluginAAXAdapter, AReadWaitsForABusySettingsLockForAWhile) {
  auto* p = new SideChainPlugin;
  YValueParameter* level = p->AddValue("Level", 0.6);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  // The plug-in's value moves on without the host: only a read that waits for the lock
  // sees 0.25, one that gives up answers the host's 0.6.
  level->value.Set(0.25);
  SteppedClock clock;
  SteppedClock::watched = std::this_thread::get_id();
  AAX_CString text("stale");
  double value = 1;
  {
    // The clock stands still, so the reader waits however long the machine takes to let go;
    // the lock goes once the reader has found it busy and looked at the clock again.
    auto held = std::make_unique<HeldElsewhere>(p->GetSettingsLock());
    // Set once the read has returned. Without it, a read that looked at the clock fewer than twice
    // would leave the letGo thread spinning and the join below would never end.
    std::atomic<bool> answered{false};
    const int64_t before = SteppedClock::reads.load();
    std::thread letGo([&held, &answered, before] {
      while (SteppedClock::reads.load() < before + 2 && !answered.load()) std::this_thread::yield();
      // Destroying the holder here frees the lock while the main thread is still waiting inside
      // the read.
      held.reset();
    });
    EXPECT_EQ(instance.adapter->GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
    answered = true;
    letGo.join();
    EXPECT_DOUBLE_EQ(value, 0.25);
  }
  // A lock that stays busy: the wait ends once the clock has passed its bound.
  SteppedClock::step = 100;
  // Declared after the instance and the clock, so it is destroyed first: the lock is free again
  // before the plug-in is torn down. Each clock read now adds 100, so the wait ends after a number
  // of reads and not after real time.
  HeldElsewhere held(p->GetSettingsLock());
  EXPECT_EQ(instance.adapter->GetParameterStringFromValue("0", 0.5, &text, 16), AAX_SUCCESS);
  // A text has no last known answer to fall back on: it comes back empty, not as the stale content
  // passed in.
  EXPECT_EQ(Text(text), "");
  value = 1;
  EXPECT_EQ(instance.adapter->GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(static_cast<float>(value), 0.6f);
}

TEST(YAudioPluginAAXAdapter, SettingValues) {
  auto* p = new SideChainPlugin;
  YValueParameter* level = p->AddValue("Level", 0.9);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  YAudioPluginAAXAdapter& a = *instance.adapter;

  // 0.9 + 0.3 would be 1.2, so the sum is held at 1.0, both in the plug-in's target and in the
  // host's parameter.
  EXPECT_EQ(a.SetParameterNormalizedRelative("0", 0.3), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(level->GetNormalizedTarget(), 1.0);
  EXPECT_FLOAT_EQ(static_cast<float>(a.ParameterManager().GetParameterByID("0")->GetNormalizedValue()), 1.0f);
  EXPECT_EQ(a.SetParameterNormalizedValue("0", 0.2), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(level->GetNormalizedTarget(), 0.2);
  double value = 0;
  EXPECT_EQ(a.GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  // The read is compared with the plug-in's current value, not with the target of 0.2 that was
  // just set.
  EXPECT_DOUBLE_EQ(value, level->GetNormalized());
  // A host's reset goes to the parameter's own default, not to where it stands.
  EXPECT_EQ(a.GetParameterDefaultNormalizedValue("0", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, level->GetDefaultNormalized());
  EXPECT_EQ(a.GetParameterDefaultNormalizedValue("MasterBypassID", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 0.0);

  // The bypass is a switch at 0.5, so 0.7 turns it on.
  EXPECT_EQ(a.SetParameterNormalizedValue("MasterBypassID", 0.7), AAX_SUCCESS);
  EXPECT_TRUE((p->Bypass.GetNormalized() >= 0.5));
  EXPECT_EQ(a.UpdateParameterNormalizedValue("MasterBypassID", 0.0, AAX_eUpdateSource_Host),
            AAX_SUCCESS);
  EXPECT_FALSE((p->Bypass.GetNormalized() >= 0.5));
  EXPECT_EQ(a.UpdateParameterNormalizedValue("0", 0.4, AAX_eUpdateSource_Host), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(level->GetNormalizedTarget(), 0.4);
  // While the plug-in itself sends a value, the host's echo changes nothing in it.
  p->SuppressAutomation();
  a.UpdateParameterNormalizedValue("0", 0.8, AAX_eUpdateSource_Parameter);
  p->ReleaseAutomation();
  EXPECT_DOUBLE_EQ(level->GetNormalizedTarget(), 0.4);
  // Events still queued are run here, while the plug-in and the adapter exist.
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAudioPluginAAXAdapter, GesturesAndAutomationReachTheHostUnderTheRowIdentifier) {
  auto* p = new SideChainPlugin;
  p->AddValue("A", 0.0);
  p->AddValue("B", 0.0);
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  instance.adapter->BeginEdit(1);
  instance.adapter->AutomateParameter(1, 0.75);
  instance.adapter->EndEdit(1);
  // The whole list is compared, so the order counts, and Initialize itself must not have sent a
  // request. Row 1 goes out as "1", although the bypass puts it at position 2 in the manager.
  const std::vector<Request> expected = {{"touch", "1", 0}, {"set", "1", 0.75}, {"release", "1", 0}};
  EXPECT_EQ(instance.controller.requests, expected);
}

TEST(YAudioPluginAAXAdapter, TheBypassEchoDoesNotComeBackIntoThePlugin) {
  auto* p = new SideChainPlugin;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  // With this set the controller calls back into the adapter from within the send, which is the
  // moment the suppression has to cover.
  instance.controller.echoTo = instance.adapter;
  instance.adapter->SendBypassAutomation(true);
  ASSERT_EQ(instance.controller.requests.size(), 1u);
  EXPECT_EQ(instance.controller.requests[0], (Request{"set", "MasterBypassID", 1.0}));
  // The host's echo arrived while the value was being sent: the plug-in is left alone.
  EXPECT_FALSE((p->Bypass.GetNormalized() >= 0.5));
  // Suppression is counted, so it has to be back at 0 after the send, or later host changes would
  // be ignored.
  EXPECT_EQ(p->GetAutomationSuppression(), 0);
  double value = 0;
  EXPECT_EQ(instance.adapter->GetParameterNormalizedValue("MasterBypassID", &value), AAX_SUCCESS);
  // The host reads the value it was sent, 1.0, though the plug-in's own Bypass is still off.
  EXPECT_EQ(value, 1.0);
}

// The plug-in's 64 is there before the adapter exists and has to arrive without a call from the
// test. A later report replaces it and is remembered by the adapter.
TEST(YAudioPluginAAXAdapter, LatencyReachesTheHostOnceConstructed) {
  auto* p = new SideChainPlugin;
  p->latency = 64;
  Instance instance(p);
  ASSERT_EQ(instance.Initialize(), AAX_SUCCESS);
  ASSERT_FALSE(instance.controller.latencies.empty());
  EXPECT_EQ(instance.controller.latencies.back(), 64);
  instance.adapter->ReportLatency(128);
  EXPECT_EQ(instance.controller.latencies.back(), 128);
  EXPECT_EQ(instance.adapter->GetReportedLatency(), 128);
}

TEST(YAudioPluginAAXAdapter, EditorCallsNeedABoundEditor) {
  struct Editor : YAAXEditorBinding {
    AAX_IViewContainer* BoundViewContainer() override { return &container; }
    void AdapterDestroyed() override { gone = true; }
    TestViewContainer container;
    bool gone = false;
  };
  auto* p = new SideChainPlugin;
  for (const char* name : {"A", "B", "C", "D"}) p->AddValue(name, 0.0);
  // Held by pointer so that the adapter can be destroyed while the editor, declared later, is
  // still there to be told.
  auto instance = std::make_unique<Instance>(p);
  ASSERT_EQ(instance->Initialize(), AAX_SUCCESS);
  Editor editor;
  YControlEvent press;
  press.type = 1;
  // Without an editor nothing reaches the container and a resize is refused.
  instance->adapter->BindEditor(&editor);
  instance->adapter->TouchAutomation(3, press);
  EXPECT_FALSE(instance->adapter->ChangeEditorSize(600, 400));
  EXPECT_TRUE(editor.container.clicks.empty());
  EXPECT_TRUE(editor.container.sizes.empty());

  // An editor that exists (its window is never touched by these calls).
  int stand_in = 0;
  p->EditorControl = reinterpret_cast<YWindowControl*>(&stand_in);
  editor.container.modifiers = 0x4;
  instance->adapter->TouchAutomation(3, press);
  YControlEvent release;
  release.type = 3;
  instance->adapter->TouchAutomation(3, release);
  instance->adapter->TouchAutomation(9, press);  // not a host row
  // Event type 1 becomes a down and type 3 an up. The down adds 0x10 to the container's modifiers,
  // 0x4 + 0x10 = 0x14, while the up passes 0x4 alone. Row 9 is beyond the four rows and leaves no
  // entry.
  const std::vector<Request> clicks = {{"down", "3", 0x14}, {"up", "3", 0x4}};
  EXPECT_EQ(editor.container.clicks, clicks);
  // The answer is false here as well as without an editor; what differs is that the container has
  // now been asked for the size.
  EXPECT_FALSE(instance->adapter->ChangeEditorSize(600, 400));
  ASSERT_EQ(editor.container.sizes.size(), 1u);
  EXPECT_EQ(editor.container.sizes[0].horz, 600.0f);
  EXPECT_EQ(editor.container.sizes[0].vert, 400.0f);
  // Cleared before the teardown, since the pointer leads to a local int and not to a window.
  p->EditorControl = nullptr;

  // The editor learns that the adapter is gone and keeps no pointer to it.
  instance.reset();
  EXPECT_TRUE(editor.gone);
}
