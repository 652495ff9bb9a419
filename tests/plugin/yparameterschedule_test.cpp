/*
 * Checks how timed parameter changes are queued, cut into sub-blocks and turned into target
 * values, first on a bare schedule and then through a plugin that renders blocks. An edit takes a
 * node from the free list and adds a point to it; preparing a block ends sub-blocks at the points
 * and moves the target along the line between them. A node whose last point is reached goes back
 * to the free list. Nodes have to be reserved before an edit can be scheduled, and without a free
 * one the value is applied at once. Expected values on the lines come from a separate numpy
 * script.
 */
#include "plugin/yparameterschedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation_fixture.h"
#include "core/yexception.h"
#include "core/yrealtime.h"
#include "reference_script.h"
#include "thread_util.h"
#include "audio_plugin_probe.h"

using automationtest::RunBlock;
using automationtest::SchedulePlugin;
using automationtest::SubBlock;

namespace {

// Serves as the time of a point that falls due when the block ends, whatever its length. The same
// value is the next time of an empty schedule and the result of a block preparation that failed.
constexpr int32_t kEnd = YParameterSchedule::kEndOfBlock;

// Times and values of a node's points.
std::vector<std::pair<int32_t, double>> PointsOf(const YScheduledParameter* node) {
  std::vector<std::pair<int32_t, double>> points;
  // A missing node reads as no points, so a comparison fails with a message instead of following a
  // null pointer.
  if (node == nullptr) return points;
  for (int32_t i = 0; i < node->pointCount; ++i) {
    points.emplace_back(node->points[i].time, node->points[i].value);
  }
  return points;
}

// np.interp of the line through (0, start) and the points, at every position given.
std::vector<double> NumpyInterp(double start, const std::vector<std::pair<int32_t, double>>& points,
                                const std::vector<int64_t>& positions) {
  std::ostringstream xp, fp, x;
  xp << 0;
  // Seventeen significant digits carry a double through text unchanged, so printing adds no error
  // to the 1e-12 comparison.
  fp.precision(17);
  fp << start;
  for (const auto& point : points) {
    xp << "," << point.first;
    fp << "," << point.second;
  }
  // The comma goes before each position but the first, as the script receives each list as one
  // argument.
  for (size_t i = 0; i < positions.size(); ++i) x << (i ? "," : "") << positions[i];
  const std::string out =
      testutil::RunReference("schedule_interp.py", {xp.str(), fp.str(), x.str()});
  std::vector<double> values;
  std::istringstream in(out);
  // Reads until the text ends or is no number; the caller compares the sizes, so a short answer
  // does not pass unnoticed.
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// A parameter whose processing side fails.
struct FailingParameter : YValueParameter {
  void SetTargetNormalized(double x) override {
    // Throws before the base class is reached, so a failed call leaves the target as it was.
    if (fail) throw std::runtime_error("failed");
    YValueParameter::SetTargetNormalized(x);
  }
  // Stays false through start-up and the edit, so that only the block preparation meets the
  // exception.
  bool fail = false;
};

}  // namespace

TEST(YParameterSchedule, InsertionKeepsTimesAscending) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, double>> added;
    // Each list begins with {0, 0.1}, the current value placed at time 0 when the node is first
    // used. In the second case 1500 takes the place of 2000, the first later point, and 3000 is
    // dropped.
    std::vector<std::pair<int32_t, double>> expected;
  } cases[] = {
      {"later points append", {{100, 0.5}, {200, 0.6}, {300, 0.7}},
       {{0, 0.1}, {100, 0.5}, {200, 0.6}, {300, 0.7}}},
      {"an earlier point replaces the first later one and drops the rest",
       {{1000, 0.5}, {2000, 0.6}, {3000, 0.7}, {1500, 0.9}},
       {{0, 0.1}, {1000, 0.5}, {1500, 0.9}}},
      {"a point at the time of another replaces it",
       {{1000, 0.5}, {2000, 0.6}, {1000, 0.9}}, {{0, 0.1}, {1000, 0.9}}},
      {"an end-of-block point replaces point 1 and drops the later ones",
       {{1000, 0.5}, {2000, 0.6}, {kEnd, 0.9}}, {{0, 0.1}, {kEnd, 0.9}}},
      {"end-of-block points replace each other", {{kEnd, 0.5}, {kEnd, 0.3}},
       {{0, 0.1}, {kEnd, 0.3}}},
  };
  for (const Case& c : cases) {
    YParameterSchedule schedule;
    ASSERT_TRUE(schedule.Reserve(1));
    for (const auto& [time, value] : c.added) {
      EXPECT_TRUE(schedule.ScheduleAutomationEvent(7, time, value, 0.1, false));
    }
    EXPECT_EQ(PointsOf(schedule.Find(7)), c.expected) << c.what;
    // However many points were added, one row occupies one active node.
    EXPECT_EQ(schedule.GetActive().count, 1) << c.what;
  }
}

TEST(YParameterSchedule, AFullScheduleTakesItsNewestPointInPlaceOfTheLast) {
  YParameterSchedule schedule;
  ASSERT_TRUE(schedule.Reserve(1));
  // Point 0 holds the current value, so the edits for i = 1 to 63 fill the 64 places. Each of the
  // edits 64 to 70 then overwrites the last place, which ends up with time 700.
  for (int32_t i = 1; i <= 70; ++i) schedule.ScheduleAutomationEvent(0, i * 10, i / 100.0, 0, false);
  const auto points = PointsOf(schedule.Find(0));
  ASSERT_EQ(points.size(), 64u);
  EXPECT_EQ(points[62], std::make_pair(620, 0.62));
  EXPECT_EQ(points[63], std::make_pair(700, 0.70));
  // A point earlier than the full list's last still goes in order.
  schedule.ScheduleAutomationEvent(0, 305, 0.9, 0, false);
  const auto cut = PointsOf(schedule.Find(0));
  ASSERT_EQ(cut.size(), 32u);
  EXPECT_EQ(cut.back(), std::make_pair(305, 0.9));
}

TEST(YParameterSchedule, NoScheduleForTheCurrentValueAndNoNodeWithoutReserve) {
  YParameterSchedule schedule;
  // Nothing free: the caller has to apply the value itself.
  EXPECT_FALSE(schedule.ScheduleAutomationEvent(0, 100, 0.5, 0.1, false));
  ASSERT_TRUE(schedule.Reserve(2));
  // A difference of 5e-9 counts as no change: the call returns true, since the caller has nothing
  // left to apply, yet no node is used. The 2e-8 below is large enough to be scheduled.
  EXPECT_TRUE(schedule.ScheduleAutomationEvent(0, 100, 0.1 + 5e-9, 0.1, false));
  EXPECT_EQ(schedule.GetActive().count, 0);
  EXPECT_TRUE(schedule.ScheduleAutomationEvent(0, 100, 0.1 + 2e-8, 0.1, false));
  EXPECT_EQ(schedule.GetActive().count, 1);
  EXPECT_EQ(schedule.GetFree().count, 1);
}

TEST(YParameterSchedule, ValuesStayNumbersWithinTheUnitRange) {
  struct Case {
    YAutomationPoint a, b;
    double value;
  } cases[] = {
      {{-10, 0.2}, {30, 0.6}, 0.3},
      {{5, 0.2}, {30, 0.6}, 0.2},
      // Two points at one time: the later one has been reached (no 0 / 0).
      {{0, 0.2}, {0, 0.6}, 0.6},
      {{-4, 0.2}, {-4, 0.6}, 0.6},
      {{-10, 0.2}, {30, std::numeric_limits<double>::quiet_NaN()}, 0.0},
      {{-10, 0.2}, {10, 3.0}, 1.0},
      {{-10, 0.2}, {10, -3.0}, 0.0},
  };
  for (const Case& c : cases) {
    YScheduledParameter node;
    node.points[0] = c.a;
    node.points[1] = c.b;
    node.pointCount = 2;
    // The value is taken at time 0 on the line from a to b. From {-10, 0.2} to {30, 0.6} a quarter
    // of the way is done, giving 0.3. A first point still ahead, at 5, gives its own 0.2. A line
    // to 3.0 would stand at 1.6 and is limited to 1.0; a NaN becomes 0.
    EXPECT_DOUBLE_EQ(node.ValueNow(), c.value) << c.a.time << " " << c.b.time;
  }
}

TEST(YParameterSchedule, APointAt100EndsTheFirstSubBlock) {
  SchedulePlugin p;
  p.AddValue("A", 0.2);
  p.Start();
  p.SetParameterEdited(100, 0, 0.8);
  YScheduledParameter* node = YAudioPluginProbe::schedule(p).Find(0);
  ASSERT_NE(node, nullptr);
  // Where the driver's MIDI dispatch must end a sub-block as well.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNextTime(), 100);
  const std::vector<SubBlock> blocks = RunBlock(p, 512, 0);
  // The 512 samples are cut at the point into 100 + 412, and the first piece ends exactly on the
  // value 0.8.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].length, 100);
  EXPECT_EQ(blocks[0].target, 0.8);
  EXPECT_EQ(blocks[1].length, 412);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0);
  // The same node is back at the head of the free list, so it is reused and not deleted.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetFree().first, node);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNextTime(), kEnd);
}

TEST(YParameterSchedule, TargetsFollowTheLineAtEverySubBlockEnd) {
  struct Case {
    const char* what;
    double start;
    std::vector<std::pair<int32_t, double>> points;
    int32_t blockLength;
    // Enough blocks to pass the last point: 7 * 512 = 3584 samples for the point at 3000, and 15 *
    // 97 = 1455 for the one at 1234.
    int32_t blocks;
    bool shortSteps;
  } cases[] = {
      {"one point over six blocks", 0.2, {{3000, 0.8}}, 512, 7, false},
      {"points inside and across blocks", 0.2, {{300, 0.9}, {700, 0.1}, {1500, 0.5}}, 512, 4,
       false},
      {"short steps", 0.7, {{900, 0.1}, {1000, 1.0}}, 480, 3, true},
      {"odd block lengths", 0.0, {{1, 0.3}, {2, 0.6}, {1234, 0.4}}, 97, 15, false},
  };
  for (const Case& c : cases) {
    SchedulePlugin p;
    p.AddValue("A", c.start, c.shortSteps);
    p.Start();
    // Times count from the start of the next block. Points beyond that block stay queued and move
    // closer with each block rendered.
    for (const auto& [time, value] : c.points) p.SetParameterEdited(time, 0, value);
    std::vector<int64_t> ends;
    std::vector<double> targets;
    int64_t position = 0;
    for (int32_t b = 0; b < c.blocks; ++b) {
      for (const SubBlock& s : RunBlock(p, c.blockLength, 0)) {
        // A sub-block may be shorter than the limit when a point or the block end cuts it, but it
        // may not be longer.
        EXPECT_LE(s.length, c.shortSteps ? p.ModulationSubBlockSize : p.SubBlockSize) << c.what;
        // Runs on across blocks, because the reference line is measured from the start of the
        // first block.
        position += s.length;
        ends.push_back(position);
        targets.push_back(s.target);
      }
    }
    // Every point is a sub-block end, so each value lands on its sample.
    for (const auto& point : c.points) {
      EXPECT_NE(std::find(ends.begin(), ends.end(), point.first), ends.end())
          << c.what << ": " << point.first;
    }
    const std::vector<double> expected = NumpyInterp(c.start, c.points, ends);
    ASSERT_EQ(expected.size(), targets.size()) << c.what;
    for (size_t i = 0; i < targets.size(); ++i) {
      EXPECT_NEAR(targets[i], expected[i], 1e-12) << c.what << " at " << ends[i];
    }
    // Compared exactly: the final target has to be the value of the point itself and not an
    // interpolated result near it.
    EXPECT_EQ(targets.back(), c.points.back().second) << c.what;
    EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0) << c.what;
  }
}

TEST(YParameterSchedule, ShortStepsHoldTheDriverLimitForTheBlock) {
  SchedulePlugin p;
  p.AddValue("Plain", 0.0);
  p.AddValue("Short", 0.0, true);
  p.Start();
  p.SubBlockSize = 1024;
  p.ModulationSubBlockSize = 256;
  // Lies beyond the 1024 samples rendered here, so no cut in this test comes from a point; the
  // sub-block sizes alone decide.
  p.SetParameterEdited(5000, 0, 1.0);
  int32_t limit = 0;
  std::vector<SubBlock> blocks = RunBlock(p, 1024, 0, &limit);
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_EQ(limit, 1024);
  p.SetParameterEdited(5000, 1, 1.0);
  blocks = RunBlock(p, 1024, 0, &limit);
  // One scheduled parameter with short steps lowers the limit for the whole block, although the
  // plain one is still scheduled too. The result is 1024 / 256 = 4 pieces.
  EXPECT_EQ(limit, 256);
  ASSERT_EQ(blocks.size(), 4u);
  for (const SubBlock& s : blocks) EXPECT_EQ(s.length, 256);
}

TEST(YParameterSchedule, AnEndOfBlockPointIsReachedWithTheBlock) {
  SchedulePlugin p;
  p.AddValue("A", 0.25);
  p.Start();
  p.SetParameterEdited(kEnd, 0, 0.75);
  EXPECT_TRUE(YAudioPluginProbe::schedule(p).HasEndOfBlockMark());
  const std::vector<SubBlock> blocks = RunBlock(p, 300, 0);
  // The point makes no cut of its own: the 300 samples stay in one piece, and its end is where
  // 0.75 is reached.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].length, 300);
  EXPECT_EQ(blocks[0].target, 0.75);
  // The mark has to go with the block, or the next one would still appear to hold an end-of-block
  // point.
  EXPECT_FALSE(YAudioPluginProbe::schedule(p).HasEndOfBlockMark());
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0);
}

TEST(YParameterSchedule, AFlushAppliesTheLastPointsAndRendersWithoutSchedule) {
  SchedulePlugin p;
  p.AddValue("A", 0.0);
  p.AddValue("B", 1.0);
  p.Start();
  p.SetParameterEdited(100, 0, 0.5);
  p.SetParameterEdited(900, 0, 0.6);
  p.SetParameterEdited(kEnd, 1, 0.0);
  // After this call the next preparation no longer follows the lines: it jumps to the last value
  // of each row and empties the schedule.
  p.UpdateTimingAndLatency();
  int32_t limit = 1024;
  // Neither the point at 100 nor the one at 900 matters any more. The whole 512 samples come back
  // as one piece, and row 0 takes 0.6 although that point lay past the block.
  EXPECT_EQ(p.InterpolationPrepare(512, limit, 256), 512);
  EXPECT_EQ(p.Target(0), 0.6);
  EXPECT_EQ(p.Target(1), 0.0);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0);
  EXPECT_FALSE(YAudioPluginProbe::schedule(p).HasEndOfBlockMark());
  EXPECT_EQ(p.tableFlags & YAudioPluginBase::kFlushScheduledAutomation, 0);
}

TEST(YParameterSchedule, ACancelledScheduleKeepsTheReachedTarget) {
  SchedulePlugin p;
  p.AddValue("A", 0.0);
  p.Start();
  p.SetParameterEdited(1000, 0, 1.0);
  RunBlock(p, 250, 0);
  // After 250 of 1000 samples the line from 0 to 1 stands at 0.25.
  EXPECT_DOUBLE_EQ(p.Target(0), 0.25);
  // Cancelling drops the remaining points without jumping to their final value, so the next block
  // holds 0.25.
  p.CancelScheduledAutomation(0);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0);
  const std::vector<SubBlock> blocks = RunBlock(p, 250, 0);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_DOUBLE_EQ(blocks[0].target, 0.25);
}

TEST(YParameterSchedule, NodesComeFromTheTableBuildNotFromScheduling) {
  SchedulePlugin p;
  for (const char* name : {"A", "B", "C"}) p.AddValue(name, 0.0);
  p.Start();
  std::vector<const YScheduledParameter*> made;
  // Records the addresses of the free nodes before any edit, so the check below can prove that
  // scheduling took its nodes from these and made none.
  for (const YScheduledParameter* n = YAudioPluginProbe::schedule(p).GetFree().first; n != nullptr; n = n->next) {
    made.push_back(n);
  }
  // At least three and not exactly three, as the table may have more rows than the ones added
  // here.
  ASSERT_GE(made.size(), 3u);
  for (int32_t row = 0; row < 3; ++row) p.SetParameterEdited(100 + row, row, 1.0);
  for (int32_t row = 0; row < 3; ++row) {
    EXPECT_NE(std::find(made.begin(), made.end(), YAudioPluginProbe::schedule(p).Find(row)), made.end());
  }
  // A rebuild's clearing returns every node for reuse.
  p.ClearScheduledEvents(p.GetPublicParameterCount());
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetActive().count, 0);
  // Not one node is lost: all that were made at the start are free again.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetFree().count, static_cast<int32_t>(made.size()));
}

TEST(YParameterSchedule, AFailureLetsTheDriverRenderTheBlockInOnePiece) {
  SchedulePlugin p;
  auto failing = std::make_unique<FailingParameter>();
  failing->InitializeFormatted(&p, automationtest::T("F"), YString(), YString());
  // Kept because ownership moves into the plugin on the next line, and the test still has to
  // switch the failure on.
  FailingParameter* raw = failing.get();
  p.parameters.push_back(std::move(failing));
  p.Start();
  p.SetParameterEdited(100, 0, 0.9);
  // Set after the edit is queued, so the exception comes up while the preparation moves the
  // target.
  raw->fail = true;
  testutil::ReportCapture capture;
  int32_t limit = 1024;
  // The exception does not leave the call. It is reported once, under the method's name, and the
  // returned value tells the driver that there is no cut to make.
  EXPECT_EQ(p.InterpolationPrepare(512, limit, 256), kEnd);
  const std::vector<std::string> reports = testutil::ReportCapture::Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("YAudioPluginBase::InterpolationPrepare"), std::string::npos);
}

TEST(YParameterSchedule, ALargeTableStartsWithAFewNodesAndTopsThemUpOffTheAudioThread) {
  constexpr int32_t kRows = 600;
  SchedulePlugin p;
  for (int32_t row = 0; row < kRows; ++row) p.AddValue("R" + std::to_string(row), 0.0);
  p.Start();
  const int32_t initial = YParameterSchedule::kInitialNodes;
  ASSERT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), initial);

  // The audio thread makes no node: past the free ones a value applies at once.
  constexpr int32_t kOnAudioThread = 300;
  {
    // Makes this thread count as the audio thread until the braces close, which is why the edits
    // inside cannot add nodes.
    YAudioThreadScope audio;
    for (int32_t row = 0; row < kOnAudioThread; ++row) p.SetParameterEdited(100, row, 1.0);
  }
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), initial);
  for (int32_t row = 0; row < kOnAudioThread; ++row) {
    const bool scheduled = row < initial;
    EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(row) != nullptr, scheduled) << row;
    // A scheduled row still has its old target, because no block has been rendered yet; a row that
    // found no free node already holds the new value.
    EXPECT_DOUBLE_EQ(p.Target(row), scheduled ? 0.0 : 1.0) << row;
  }

  // The adapter's timer makes what was asked for; a host thread tops up as it goes, never
  // beyond one node per row.
  p.TopUpSchedule();
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), initial + YParameterSchedule::kTopUpNodes);
  for (int32_t row = kOnAudioThread; row < kRows; ++row) {
    p.SetParameterEdited(100, row, 1.0);
    EXPECT_NE(YAudioPluginProbe::schedule(p).Find(row), nullptr) << row;
  }
  // The first edits on the audio thread and the later ones on this thread together raise the count
  // to one node per row and no further.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), kRows);
  // Every scheduled row reaches its value at its point.
  RunBlock(p, 200, 0);
  for (int32_t row = 0; row < kRows; ++row) EXPECT_DOUBLE_EQ(p.Target(row), 1.0) << row;
}

TEST(YParameterSchedule, ANestedModuleGetsItsNodesAtItsFirstSetUp) {
  // Most nested modules sit in chains that never play: until a set-up their changes apply at
  // once, so their schedules hold no node; from the set-up on they keep theirs through
  // every later table build.
  SchedulePlugin p;
  // Has to be set before the start, as that is where a top-level plugin would receive its nodes.
  p.flagsA |= YAudioPluginBase::kNestedChild;
  p.AddValue("A", 0.0);
  p.AddValue("B", 0.0);
  p.Start();
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), 0);
  p.SetParameterEdited(100, 0, 0.9);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(0), nullptr);
  EXPECT_DOUBLE_EQ(p.Target(0), 0.9);
  // Edits applied before the set-up do not ask for nodes either, so the timer makes none for a
  // module that may never play.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).TakeTopUpRequest(), 0);

  // A table with fewer rows than the nested starting number gets only one node per row.
  const int32_t nodes = std::min(p.GetTable().GetCount(), YParameterSchedule::kNestedInitialNodes);
  p.SampleRate = 48000;
  p.Setup();
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), nodes);
  // Clears the mark that no block has been processed yet, so that the edit below is scheduled and
  // its target stays at 0.0.
  YAudioPluginProbe::processingFlags(p) &= static_cast<uint8_t>(~YAudioPluginBase::kNoBlockProcessed);
  p.SetParameterEdited(100, 1, 0.4);
  EXPECT_NE(YAudioPluginProbe::schedule(p).Find(1), nullptr);
  EXPECT_DOUBLE_EQ(p.Target(1), 0.0);
  p.ClearScheduledEvents(p.GetPublicParameterCount());
  // Clearing empties the schedule but keeps its nodes, so a later table build need not make them
  // again.
  EXPECT_EQ(YAudioPluginProbe::schedule(p).GetNodeCount(), nodes);
  EXPECT_EQ(YAudioPluginProbe::schedule(p).Find(1), nullptr);
}

TEST(YParameterSchedule, ANestedTableStartsWithFewerNodesAndAsksForMoreAtHalf) {
  // A nested module's rows are automated through the top's table: its own schedule starts
  // small and asks for as many again once fewer than half of them are free.
  constexpr int32_t kInitial = YParameterSchedule::kNestedInitialNodes;
  YParameterSchedule schedule;
  ASSERT_TRUE(schedule.ReserveForRows(600, kInitial));
  EXPECT_EQ(schedule.GetNodeCount(), kInitial);
  EXPECT_EQ(schedule.TakeTopUpRequest(), 0);
  // Uses one node more than half. With 8 nodes, for example, rows 0 to 4 would take 5 and leave 3
  // free, which is fewer than 4 and triggers the request.
  for (int32_t row = 0; row <= kInitial / 2; ++row) {
    ASSERT_TRUE(schedule.ScheduleAutomationEvent(row, 100, 1.0, 0.0, false)) << row;
  }
  EXPECT_EQ(schedule.TakeTopUpRequest(), kInitial);
  // Making nodes is separate from handing them over, so the allocation is already finished when
  // the schedule takes the list.
  YScheduleList nodes = YParameterSchedule::MakeNodes(kInitial);
  schedule.Adopt(nodes);
  EXPECT_EQ(schedule.GetNodeCount(), 2 * kInitial);
  // A top-level table keeps its own start.
  YParameterSchedule top;
  ASSERT_TRUE(top.ReserveForRows(600));
  EXPECT_EQ(top.GetNodeCount(), YParameterSchedule::kInitialNodes);
}
