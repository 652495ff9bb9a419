#include "plugin/yautomation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "automation_fixture.h"
#include "audio_plugin_probe.h"

using automationtest::Counter;
using automationtest::SchedulePlugin;
using automationtest::T;
using testhost::ManualClock;
using testhost::RecordingHost;

namespace {

constexpr int32_t kEnd = YParameterSchedule::kEndOfBlock;

// Holds a lock on another thread for the life of the object.
class LockHolder {
 public:
  LockHolder(YLockable* lock, bool exclusive) {
    std::promise<void> taken;
    std::future<void> isTaken = taken.get_future();
    std::shared_future<void> mayRelease = release.get_future().share();
    thread = std::thread([lock, exclusive, &taken, mayRelease] {
      lock->Lock(true, exclusive, false);
      taken.set_value();
      mayRelease.wait();
      lock->Unlock(exclusive);
    });
    isTaken.wait();
  }
  ~LockHolder() {
    release.set_value();
    thread.join();
  }

 private:
  std::promise<void> release;
  std::thread thread;
};

// One block through the plug-in's core, at silence.
void ProcessSilence(SchedulePlugin& p) {
  std::vector<float> in0(64), in1(64), out0(64), out1(64);
  float* inputs[] = {in0.data(), in1.data()};
  float* outputs[] = {out0.data(), out1.data()};
  YAudioPluginBase::ProcessCore(&p, inputs, outputs, 64, YTransportInfo{});
}

const uint8_t kNoteOn[4] = {0x90, 60, 100, 0};

}  // namespace

// A host's change takes effect at its own sample and ramps over one controller ramp length
// from there; a change without a place in the block takes effect at its start; time 0 or
// less applies at once.
TEST(YAutomation, HostTimesBecomeRampsFromTheirSampleOrApplyAtOnce) {
  constexpr int32_t kRamp = 960;
  struct Case {
    const char* what;
    int32_t time, scale, offset;
    bool sampleAccurate, asleep;
    int32_t start;  // -1: applied at once
  } cases[] = {
      {"offset 0", 0, 1, 0, true, false, -1},
      {"offset 100", 100, 1, 0, true, false, 100},
      {"oversampling 2, oversampler latency 10", 100, 2, 10, true, false, 210},
      {"no place in the block", kEnd, 2, 10, true, false, 10},
      {"sample-accurate events off", 100, 1, 0, false, false, -1},
      {"asleep", 100, 1, 0, true, true, -1},
      {"negative", -5, 1, 0, true, false, -1},
  };
  for (const Case& c : cases) {
    SchedulePlugin p;
    p.AddValue("A", 0.2);
    p.Start();
    YAudioPluginProbe::controllerRampLength(p) = kRamp;
    YAudioPluginProbe::eventTimeScale(p) = c.scale;
    YAudioPluginProbe::eventTimeOffset(p) = c.offset;
    YAudioPluginProbe::sampleAccurateEvents(p) = c.sampleAccurate;
    p.asleep.store(c.asleep);
    p.SetParameterFromHost(c.time, 0, 0.6);
    EXPECT_DOUBLE_EQ(p.GetTable()[0].parameter->GetNormalized(), 0.6) << c.what;
    const YScheduledParameter* node = YAudioPluginProbe::schedule(p).Find(0);
    if (c.start < 0) {
      EXPECT_EQ(node, nullptr) << c.what;
      EXPECT_DOUBLE_EQ(p.Target(0), 0.6) << c.what;
    } else {
      ASSERT_NE(node, nullptr) << c.what;
      ASSERT_EQ(node->pointCount, 2) << c.what;
      EXPECT_EQ(node->points[0].time, c.start) << c.what;
      EXPECT_DOUBLE_EQ(node->points[0].value, 0.2) << c.what;
      EXPECT_EQ(node->points[1].time, c.start + kRamp) << c.what;
      EXPECT_FALSE(YAudioPluginProbe::schedule(p).HasEndOfBlockMark()) << c.what;
      EXPECT_DOUBLE_EQ(p.Target(0), 0.2) << c.what;
    }
  }
  GlobalEventQueue.ExecutePendingEvents();
}

// A second change cuts the first one's ramp where it stands at its own sample.
TEST(YAutomation, ALaterChangeLeavesTheRampWhereItStandsAtItsSample) {
  SchedulePlugin p;
  p.AddValue("A", 0.0);
  p.Start();
  YAudioPluginProbe::controllerRampLength(p) = 100;
  p.SetParameterFromHost(10, 0, 1.0);
  p.SetParameterFromHost(60, 0, 0.0);
  const YScheduledParameter* node = YAudioPluginProbe::schedule(p).Find(0);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->pointCount, 3);
  EXPECT_EQ(node->points[0].time, 10);
  EXPECT_EQ(node->points[1].time, 60);
  EXPECT_DOUBLE_EQ(node->points[1].value, 0.5);
  EXPECT_EQ(node->points[2].time, 160);
  EXPECT_DOUBLE_EQ(node->points[2].value, 0.0);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAutomation, ImmediateChangesApplyAtOnceAndPostChanged) {
  SchedulePlugin p;
  YIntParameter* steps = p.AddInt("Steps", 0);
  YValueParameter* level = p.AddValue("Level", 0.2);
  p.Start();
  Counter now, posted;
  steps->ChangedNow.AddHandler(&now, &Counter::On);
  steps->Changed.AddHandler(&posted, &Counter::On);
  p.SetParameterFromHost(100, 0, 0.5);
  EXPECT_EQ(steps->value.Get(), 2);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(0), nullptr);
  EXPECT_GE(now.calls, 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(posted.calls, 1);
  // The same value again: nothing is applied, scheduled or posted.
  now.calls = 0;
  posted.calls = 0;
  p.SetParameterFromHost(100, 0, 0.5);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(now.calls, 0);
  EXPECT_EQ(posted.calls, 0);
  p.SetParameterFromHost(100, 1, 0.2);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(1), nullptr);
  // Until a block has been processed every change is immediate.
  YAudioPluginProbe::processingFlags(p) |= YAudioPluginBase::kNoBlockProcessed;
  p.SetParameterFromHost(100, 1, 0.9);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(1), nullptr);
  EXPECT_DOUBLE_EQ(level->GetNormalizedTarget(), 0.9);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAutomation, OnlyRowsTheHostSeesTakeHostValues) {
  RecordingHost host;
  auto* p = new SchedulePlugin;
  YValueParameter* seen = p->AddValue("Seen", 0.1);
  YValueParameter* hidden = p->AddValue("Hidden", 0.1);
  hidden->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  host.AttachPlugin(p, YString("Host"));
  ASSERT_EQ(p->GetPublicParameterCount(), 1);
  for (int32_t row : {-1, 1, 2}) p->SetParameterFromHost(0, row, 0.9);
  EXPECT_DOUBLE_EQ(hidden->GetNormalized(), 0.1);
  p->SetParameterFromHost(0, 0, 0.9);
  EXPECT_DOUBLE_EQ(seen->GetNormalizedTarget(), 0.9);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAutomation, AChildRowPassesTheValueToItsOwnPlugin) {
  struct Parent : SchedulePlugin {
    void RegisterParameters() override {
      YAudioPluginBase::RegisterParameters();
      for (int32_t i = 0; i < child->GetTable().GetCount(); ++i) {
        AddChildRow(child->GetTable()[i], T("Child"));
      }
    }
    SchedulePlugin* child = nullptr;
  };
  SchedulePlugin child;
  child.AddValue("X", 0.0);
  YValueParameter* y = child.AddValue("Y", 0.0);
  child.Start();
  Parent parent;
  parent.child = &child;
  parent.AddValue("Own", 0.0);
  parent.Start();
  ASSERT_EQ(parent.GetTable().GetCount(), 3);
  ASSERT_EQ(parent.GetTable()[2].parameter, y);
  parent.SetParameterFromHost(100, 2, 0.5);
  EXPECT_EQ(YAudioPluginProbe::schedule(parent).GetActive().count, 0);
  const YScheduledParameter* node = YAudioPluginProbe::schedule(child).Find(1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->points[0].time, 100);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAutomation, ChangesThatFindTheLocksBusyAreKeptAndLandInOrder) {
  struct Case {
    const char* what;
    bool settings;   // else the processing lock is busy
    bool byProcess;  // else the next host change applies them
  } cases[] = {
      {"settings lock, next block", true, true},
      {"processing lock, next block", false, true},
      {"settings lock, next host change", true, false},
      {"processing lock, next host change", false, false},
  };
  for (const Case& c : cases) {
    SchedulePlugin p;
    YValueParameter* a = p.AddValue("A", 0.2);
    p.Start();
    {
      LockHolder busy(c.settings ? p.GetSettingsLock() : p.GetProcessingLock(), true);
      p.SetParameterFromHost(0, 0, 0.3);
      p.SetParameterFromHost(0, 0, 0.4);
      EXPECT_DOUBLE_EQ(a->GetNormalized(), 0.2) << c.what;
      // Whoever else tries while the lock is busy keeps them too.
      p.ApplyPendingHostChanges();
      EXPECT_DOUBLE_EQ(a->GetNormalized(), 0.2) << c.what;
    }
    if (c.byProcess) {
      ProcessSilence(p);
      EXPECT_DOUBLE_EQ(a->GetNormalizedTarget(), 0.4) << c.what;
    } else {
      p.SetParameterFromHost(0, 0, 0.7);
      EXPECT_DOUBLE_EQ(a->GetNormalized(), 0.7) << c.what;
      ProcessSilence(p);
      EXPECT_DOUBLE_EQ(a->GetNormalizedTarget(), 0.7) << c.what;
    }
    EXPECT_TRUE(p.pendingHostChanges.IsEmpty()) << c.what;
  }
  GlobalEventQueue.ExecutePendingEvents();
}

// The two ways a later value of a row gets ahead of an older one still in the ring: the
// ring filled and the later value went to the row's slot, or a host change found the locks
// free and applied at once. Either way the older value must not land afterwards.
TEST(YHostChangeQueue, AValueOvertakenByALaterOneOfItsRowIsDropped) {
  for (const bool bySlot : {true, false}) {
    YHostChangeQueue q;
    q.SetRowCount(3);
    q.Reserve();
    ASSERT_TRUE(q.Push({0, 0, 0.1}));
    ASSERT_TRUE(q.Push({0, 1, 0.5}));
    if (bySlot) {
      for (uint32_t i = 2; i < YHostChangeQueue::kCapacity; ++i) ASSERT_TRUE(q.Push({0, 2, 0.2}));
      ASSERT_TRUE(q.Push({0, 0, 0.9}));  // the ring is full: row 0's slot
      int32_t row = 0;
      double value = 0;
      ASSERT_TRUE(q.TakeLatest(row, value));
      EXPECT_EQ(row, 0);
      EXPECT_DOUBLE_EQ(value, 0.9);
    } else {
      q.Overtake(0);
    }
    std::vector<int32_t> rows;
    YHostParameterChange c{};
    while (q.Pop(c)) {
      if (rows.empty() || rows.back() != c.row) rows.push_back(c.row);
    }
    EXPECT_EQ(rows, (bySlot ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1})) << bySlot;
    // Later values of the row travel normally again.
    ASSERT_TRUE(q.Push({0, 0, 0.95}));
    ASSERT_TRUE(q.Pop(c));
    EXPECT_EQ(c.row, 0);
    EXPECT_DOUBLE_EQ(c.value, 0.95);
  }
}

// A change the audio thread scheduled ahead goes into the ring only where it overtakes
// nothing: behind its own kind of change or into an empty ring, never behind another adder's
// change, a row's latest value or into a full ring (nor a ring not yet made). It comes out in
// its place, marked, and the ring takes such changes again once emptied.
TEST(YHostChangeQueue, AChangeScheduledAheadGoesInOnlyWhereItOvertakesNothing) {
  enum class Before { kNothing, kOwn, kOther, kLatest, kFull, kNoRing };
  const struct {
    const char* what;
    Before before;
    bool taken;
  } cases[] = {{"empty", Before::kNothing, true},   {"behind its own", Before::kOwn, true},
               {"behind another's", Before::kOther, false}, {"behind a latest value", Before::kLatest, false},
               {"full", Before::kFull, false},       {"no ring", Before::kNoRing, false}};
  for (const auto& c : cases) {
    YHostChangeQueue q;
    q.SetRowCount(3);
    if (c.before != Before::kNoRing) q.Reserve();
    // An own change taken out again moves the tail past the queue's start.
    if (c.before != Before::kNoRing) {
      ASSERT_TRUE(q.PushBehindOwn({5, 0, 0.3, true}));
      YHostParameterChange out{};
      ASSERT_TRUE(q.Pop(out));
    }
    if (c.before == Before::kOwn) {
      ASSERT_TRUE(q.PushBehindOwn({10, 0, 0.1, true}));
    }
    if (c.before == Before::kOther) {
      ASSERT_TRUE(q.Push({0, 1, 0.5}));
    }
    if (c.before == Before::kFull) {
      for (uint32_t i = 0; i < YHostChangeQueue::kCapacity; ++i) ASSERT_TRUE(q.Push({0, 1, 0.5}));
      ASSERT_FALSE(q.HasLatest());
    }
    if (c.before == Before::kLatest) {
      for (uint32_t i = 0; i <= YHostChangeQueue::kCapacity; ++i) ASSERT_TRUE(q.Push({0, 1, 0.5}));
      YHostParameterChange out{};
      while (q.Pop(out)) {
      }
      ASSERT_TRUE(q.HasLatest());
    }
    EXPECT_EQ(q.PushBehindOwn({20, 2, 0.7, true}), c.taken) << c.what;
    std::vector<YHostParameterChange> taken;
    q.TakeEach([&](const YHostParameterChange& change) { taken.push_back(change); });
    const bool found = std::any_of(taken.begin(), taken.end(), [](const YHostParameterChange& change) {
      return change.row == 2 && change.time == 20 && change.scheduled;
    });
    EXPECT_EQ(found, c.taken) << c.what;
    if (c.taken) {
      EXPECT_EQ(taken.back().row, 2) << c.what;
      if (c.before == Before::kOwn) {
        EXPECT_TRUE(taken.front().scheduled && taken.front().row == 0) << c.what;
      }
    }
    for (const YHostParameterChange& change : taken) EXPECT_EQ(change.scheduled, change.row != 1) << c.what;
    // Emptied, the ring takes one again, however it was filled.
    EXPECT_TRUE(q.IsEmpty()) << c.what;
    EXPECT_EQ(q.PushBehindOwn({1, 0, 0.2, true}), c.before != Before::kNoRing) << c.what;
  }
}

// After a rebuild a row may hold another parameter: what the audio thread gave to processing
// ahead went to the old one, so such a change comes out whole, and no change scheduled ahead
// goes in behind it until the ring is empty again.
// A table that grows while a host thread adds: every value lands, the ones added into the
// smaller slots while they were being copied as well. No ring, so each change goes to a slot.
TEST(YHostChangeQueue, AValueAddedWhileTheSlotsGrowIsKept) {
  constexpr int32_t kRows = 3000;
  YHostChangeQueue q;
  q.SetRowCount(1);
  std::atomic<int32_t> rows{1};
  std::thread adder([&] {
    for (int32_t row = 0; row < kRows; ++row) {
      while (row >= rows.load(std::memory_order_acquire)) std::this_thread::yield();
      ASSERT_TRUE(q.Push({0, row, static_cast<double>(row)}));
    }
  });
  for (int32_t count = 2; count <= kRows; ++count) {
    q.SetRowCount(count);
    rows.store(count, std::memory_order_release);
  }
  adder.join();
  std::vector<int32_t> seen;
  q.TakeEach([&](const YHostParameterChange& change) {
    EXPECT_EQ(change.value, static_cast<double>(change.row));
    seen.push_back(change.row);
  });
  ASSERT_EQ(seen.size(), static_cast<size_t>(kRows));
  for (int32_t row = 0; row < kRows; ++row) EXPECT_EQ(seen[static_cast<size_t>(row)], row);
}

TEST(YHostChangeQueue, AChangeScheduledAheadComesOutWholeAfterARebuild) {
  YHostChangeQueue q;
  q.SetRowCount(2);
  q.Reserve();
  ASSERT_TRUE(q.PushBehindOwn({5, 0, 0.3, true}));
  ASSERT_TRUE(q.PushBehindOwn({6, 1, 0.4, true}));
  q.KeepForRebuiltTable();
  q.SetRowCount(3);
  EXPECT_FALSE(q.PushBehindOwn({7, 0, 0.5, true}));
  ASSERT_TRUE(q.Push({8, 2, 0.6}));
  std::vector<YHostParameterChange> taken;
  q.TakeEach([&](const YHostParameterChange& change) { taken.push_back(change); });
  ASSERT_EQ(taken.size(), 3u);
  const int32_t times[] = {5, 6, 8};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(taken[i].row, i);
    EXPECT_EQ(taken[i].time, times[i]);
    EXPECT_FALSE(taken[i].scheduled) << i;
  }
  EXPECT_TRUE(q.PushBehindOwn({9, 0, 0.7, true}));
}

// A host reaches only the root plug-in: its table build or its set-up makes the rings of the
// host's changes, the reports and the audio thread's posts before anything can add to them.
// A nested module keeps neither rings nor row slots: a change or a post added to its queues
// is refused (a post is counted as lost).
TEST(YAutomation, OnlyAPlugInAHostReachesKeepsRingsForItsQueues) {
  SchedulePlugin built;
  built.AddValue("A");
  built.Start();
  SchedulePlugin setUp;
  setUp.SampleRate = 48000;
  setUp.Setup();
  SchedulePlugin parent;
  parent.Start();
  auto child = std::make_unique<SchedulePlugin>();
  YValueParameter* childValue = child->AddValue("A");
  parent.AttachChild(child.get(), false);
  ASSERT_EQ(child->GetTable().GetCount(), 1);
  const struct {
    const char* name;
    SchedulePlugin* plugin;
    bool rings;
  } cases[] = {{"built", &built, true}, {"set up", &setUp, true}, {"nested", child.get(), false}};
  for (const auto& c : cases) {
    YHostChangeQueue& changes = c.plugin->pendingHostChanges;
    for (const double v : {0.1, 0.2, 0.3}) EXPECT_EQ(changes.Push({0, 0, v}), c.rings) << c.name;
    int32_t popped = 0;
    YHostParameterChange change{};
    while (changes.Pop(change)) ++popped;
    EXPECT_EQ(popped, c.rings ? 3 : 0) << c.name;
    EXPECT_TRUE(changes.IsEmpty()) << c.name;
    YAudioPostQueue& posts = c.plugin->audioPosts;
    EXPECT_EQ(posts.Push(childValue), c.rings) << c.name;
    EXPECT_EQ(posts.GetLostCount(), c.rings ? 0 : 1) << c.name;
    posts.Forget(childValue);
  }
  child->Deinitialize();
}

// Behind a host only the rows it sees take its changes (another row's is dropped where it
// is applied), so only they keep a latest value for a change that meets a full ring; without
// a host every row takes them and keeps one.
TEST(YAutomation, AFullRingKeepsTheLatestChangeOfEveryRowThatCanTakeIt) {
  const struct {
    const char* what;
    bool host;
    bool visible;  // the second row, whose change meets the full ring
    bool ringFull;
    bool lands;
  } cases[] = {{"host, visible row, ring full", true, true, true, true},
               {"host, hidden row, ring free", true, false, false, false},
               {"host, hidden row, ring full", true, false, true, false},
               {"no host, hidden row, ring full", false, false, true, true},
               {"no host, visible row, ring full", false, true, true, true}};
  for (const auto& c : cases) {
    RecordingHost host;
    auto* p = new SchedulePlugin;
    std::unique_ptr<SchedulePlugin> owned;
    YValueParameter* a = p->AddValue("A", 0.2);
    YValueParameter* b = p->AddValue("B", 0.2);
    if (!c.visible) b->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    if (c.host) {
      host.AttachPlugin(p, YString("Host"));
      YAudioPluginProbe::processingFlags(*p) &= static_cast<uint8_t>(~YAudioPluginBase::kNoBlockProcessed);
    } else {
      owned.reset(p);
      p->Start();
    }
    ASSERT_EQ(p->GetTable()[1].parameter, b) << c.what;
    ASSERT_EQ(p->GetPublicParameterCount(), c.visible ? 2 : 1) << c.what;
    {
      LockHolder busy(p->GetProcessingLock(), true);
      const uint32_t fill = c.ringFull ? YHostChangeQueue::kCapacity : 0;
      for (uint32_t i = 0; i < fill; ++i) p->SetParameterFromHost(0, 0, 0.5);
      p->SetParameterFromHost(0, 1, 0.9);
      ASSERT_EQ(p->pendingHostChanges.HasLatest(), c.ringFull && c.lands) << c.what;
    }
    ProcessSilence(*p);
    EXPECT_TRUE(p->pendingHostChanges.IsEmpty()) << c.what;
    EXPECT_DOUBLE_EQ(a->GetNormalized(), c.ringFull ? 0.5 : 0.2) << c.what;
    EXPECT_DOUBLE_EQ(b->GetNormalized(), c.lands ? 0.9 : 0.2) << c.what;
    if (owned != nullptr) owned->Deinitialize();
    GlobalEventQueue.ExecutePendingEvents();
  }
}

// A host's parameter IDs are the row numbers of the table it sees: a change kept while the
// table is rebuilt (a state load rebuilds it while it keeps the host's changes to its end)
// lands on the row of its number in the new table, whatever parameter is there now. A number
// the new table no longer shows lands on no other row.
TEST(YAutomation, KeptChangesLandOnTheRowsOfTheirNumbersAfterARebuild) {
  const struct {
    const char* what;
    bool renumbered;  // the first row is hidden from the host: the second becomes row 0
    bool ringFull;    // the second row's change waits in its latest-value slot
  } cases[] = {{"same rows", false, false},
               {"same rows, ring full", false, true},
               {"renumbered", true, false},
               {"renumbered, ring full", true, true}};
  for (const auto& c : cases) {
    RecordingHost host;
    auto* p = new SchedulePlugin;
    YValueParameter* a = p->AddValue("A", 0.2);
    YValueParameter* b = p->AddValue("B", 0.2);
    host.AttachPlugin(p, YString("Host"));
    YAudioPluginProbe::processingFlags(*p) &= static_cast<uint8_t>(~YAudioPluginBase::kNoBlockProcessed);
    ASSERT_EQ(p->GetPublicParameterCount(), 2) << c.what;
    {
      LockHolder busy(p->GetProcessingLock(), true);
      p->SetParameterFromHost(0, 0, 0.7);
      const uint32_t fill = c.ringFull ? YHostChangeQueue::kCapacity : 0;
      for (uint32_t i = 0; i < fill; ++i) p->SetParameterFromHost(0, 1, 0.5);
      p->SetParameterFromHost(0, 1, 0.9);
      ASSERT_EQ(p->pendingHostChanges.HasLatest(), c.ringFull) << c.what;
    }
    if (c.renumbered) a->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    p->ClearParameters();
    p->BuildParameterTable(true);
    ASSERT_EQ(p->GetPublicParameterCount(), c.renumbered ? 1 : 2) << c.what;
    ASSERT_EQ(p->GetTable()[0].parameter, c.renumbered ? b : a) << c.what;
    ProcessSilence(*p);
    EXPECT_TRUE(p->pendingHostChanges.IsEmpty()) << c.what;
    const double wantA = c.renumbered ? 0.2 : 0.7;
    const double wantB = c.renumbered ? 0.7 : 0.9;
    EXPECT_DOUBLE_EQ(a->GetNormalized(), wantA) << c.what;
    EXPECT_DOUBLE_EQ(a->GetNormalizedTarget(), wantA) << c.what;
    EXPECT_DOUBLE_EQ(b->GetNormalized(), wantB) << c.what;
    EXPECT_DOUBLE_EQ(b->GetNormalizedTarget(), wantB) << c.what;
    GlobalEventQueue.ExecutePendingEvents();
  }
}

TEST(YAutomation, ControllerValuesRampWhileBlocksRunAndApplyWhenTheyDoNot) {
  struct Case {
    const char* what;
    int64_t sinceLastBlock;  // ms; negative: the clock reads earlier than the block start
    int32_t ramp, scale, offset;
    int32_t point;  // -1: applied at once, scheduled points dropped
    // The block's start stamped by a block through the core rather than set by hand: the
    // block and the controllers read the same clock.
    bool processed = false;
  } cases[] = {
      {"1024 ms after the last block", 1024, 1920, 2, 10, 1930},
      {"1024 ms before it", -1024, 1920, 2, 10, 1930},
      {"1025 ms after it", 1025, 1920, 2, 10, -1},
      {"20 ms at 384 kHz and 1024x", 0, 7864320, 1024, 10240, 7874560},
      {"no set-up yet", 0, 0, 1, 0, -1},
      {"1024 ms after a processed block", 1024, 1920, 2, 10, 1930, true},
      {"1025 ms after a processed block", 1025, 1920, 2, 10, -1, true},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    SchedulePlugin p;
    p.AddValue("A", 0.2);
    p.Start();
    if (c.processed) {
      // Long ago by the clock, so that only the block's own stamp can be within the window.
      YAudioPluginProbe::lastProcessingTime(p) = ManualClock::Now() - 100000;
      p.SampleRate = 48000;
      p.Setup();
      ProcessSilence(p);
    }
    YAudioPluginProbe::controllerRampLength(p) = c.ramp;
    YAudioPluginProbe::eventTimeScale(p) = c.scale;
    YAudioPluginProbe::eventTimeOffset(p) = c.offset;
    p.SetParameterEdited(500, 0, 0.9);
    if (!c.processed) YAudioPluginProbe::lastProcessingTime(p) = ManualClock::Now();
    if (c.sinceLastBlock >= 0) {
      clock.Advance(static_cast<uint64_t>(c.sinceLastBlock));
    } else {
      YAudioPluginProbe::lastProcessingTime(p) += static_cast<uint64_t>(-c.sinceLastBlock);
    }
    p.SetParameterFromController(0, 0.4);
    const YScheduledParameter* node = YAudioPluginProbe::schedule(p).Find(0);
    if (c.point < 0) {
      EXPECT_EQ(node, nullptr) << c.what;
      EXPECT_DOUBLE_EQ(p.Target(0), 0.4) << c.what;
    } else {
      ASSERT_NE(node, nullptr) << c.what;
      ASSERT_EQ(node->pointCount, 3) << c.what;
      EXPECT_EQ(node->points[2].time, c.point) << c.what;
      EXPECT_DOUBLE_EQ(node->points[2].value, 0.4) << c.what;
    }
  }
}

TEST(YAutomation, MIDIMessagesAreQueuedWithScheduleTimesAndPassedThrough) {
  RecordingHost host;
  auto* p = new SchedulePlugin;
  host.AttachPlugin(p, YString("Host"));
  p->SampleRate = 48000;
  p->Setup();
  YAudioPluginProbe::eventTimeScale(*p) = 2;
  YAudioPluginProbe::eventTimeOffset(*p) = 10;
  const uint8_t message[4] = {0x91, 64, 90, 1};
  p->ScheduleMIDIEvent(100, message);
  ASSERT_EQ(p->midiEventQueue.GetCount(), 1);
  EXPECT_EQ(p->midiEventQueue[0].time, 210);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p->midiEventQueue[0].message[i], message[i]);
  EXPECT_EQ(host.Count("GenerateMIDIEvent"), 0);
  YAudioPluginProbe::midiThru(*p) = true;
  p->ScheduleMIDIEvent(100, message);
  ASSERT_EQ(host.Count("GenerateMIDIEvent"), 1);
  EXPECT_EQ(host.calls.back(), (testhost::Call{"GenerateMIDIEvent", 100, 0x91}));
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YAutomation, AFullMIDIQueueDropsNewMessagesButNeverQueuedOnesOrReleases) {
  SchedulePlugin p;
  p.Start();
  p.SampleRate = 48000;
  p.Setup();
  GlobalEventQueue.ExecutePendingEvents();
  const int32_t capacity = p.midiEventQueue.GetCapacity();
  ASSERT_GE(capacity, 2048);
  for (int32_t i = 0; i < 1025; ++i) p.ScheduleMIDIEvent(i, kNoteOn);
  struct Case {
    uint8_t message[4];
    bool kept;
  } cases[] = {
      {{0x90, 61, 100, 0}, false}, {{0xB0, 7, 100, 0}, false}, {{0xE0, 0, 64, 0}, false},
      {{0x80, 60, 0, 0}, true},    {{0x90, 60, 0, 0}, true},   {{0xB0, 64, 0, 0}, true},
      {{0xB0, 123, 0, 0}, true},   {{0xB0, 64, 127, 0}, false},
  };
  for (const Case& c : cases) {
    const int32_t before = p.midiEventQueue.GetCount();
    p.ScheduleMIDIEvent(5000, c.message);
    EXPECT_EQ(p.midiEventQueue.GetCount(), before + (c.kept ? 1 : 0)) << int(c.message[0]);
  }
  // The 1025 queued messages are all still there, first to last.
  for (int32_t i = 0; i < 1025; ++i) ASSERT_EQ(p.midiEventQueue[i].time, i);
  // Releases fill the rest of the room, and the queue never grows on its own.
  const uint8_t off[4] = {0x80, 60, 0, 0};
  for (int32_t i = 0; i < 2 * capacity; ++i) p.ScheduleMIDIEvent(6000, off);
  EXPECT_EQ(p.midiEventQueue.GetCount(), capacity);
  EXPECT_EQ(p.midiEventQueue.GetCapacity(), capacity);
}
