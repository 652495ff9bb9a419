#pragma once
// Sample-accurate parameter changes. A value that arrives while audio runs becomes a point
// (time, value) of its parameter's schedule; the block driver cuts its sub-blocks at the
// points and, before each sub-block, moves every scheduled parameter to where the straight
// line between its points stands at the end of that sub-block.
//
// Times count processing-rate samples from the block driver's current position: 0 is now,
// negative times lie in the past, kEndOfBlock stands for "by the end of the next block".
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

struct YAutomationPoint {
  int32_t time;
  double value;
};

// The schedule of one parameter: a node of the active or the free list.
struct YScheduledParameter {
  static constexpr int32_t kPointCapacity = 64;

  // A node with points of its own.
  YScheduledParameter();
  // A node whose points lie in zeroed storage that outlives it (a schedule's slab).
  explicit YScheduledParameter(YAutomationPoint* slabPoints) noexcept : points(slabPoints), ownsPoints(false) {}
  ~YScheduledParameter();
  YScheduledParameter(const YScheduledParameter&) = delete;
  YScheduledParameter& operator=(const YScheduledParameter&) = delete;

  YScheduledParameter* prev = nullptr;
  YScheduledParameter* next = nullptr;
  int32_t row = -1;
  // Ascending times; point 0 is the anchor the ramp starts from. kPointCapacity of them, away
  // from the node: the lists link nodes that were made ready and never used without
  // touching the pages of their points.
  YAutomationPoint* points;
  int8_t pointCount = 0;
  bool shortSteps = false;
  // A host's change (ScheduleRamp): while its ramp moves, the sub-blocks keep to the ramp
  // grid, so that what reads it once per sub-block sees the same steps at every block size.
  bool onGrid = false;

  // The value at time 0 on the line from the anchor to point 1, within [0, 1].
  double ValueNow() const;
  // The value on the line through all points at a time, within [0, 1]: the anchor's value
  // before it, the last point's after it.
  double ValueAt(int32_t time) const;
  // When the value next changes its course: the anchor's time while the ramp has not begun,
  // else point 1's.
  int32_t NextTime() const;
  // Whether the ramp to point 1 is complete.
  bool Reached() const { return points[1].time <= 0 || points[1].time <= points[0].time; }

 private:
  bool ownsPoints;
};

// A list of nodes with its two ends and its count.
struct YScheduleList {
  YScheduledParameter* first = nullptr;
  YScheduledParameter* last = nullptr;
  int32_t count = 0;

  void PushFront(YScheduledParameter* node);
  void PushBack(YScheduledParameter* node);
  void Unlink(YScheduledParameter* node);
  // Moves every node of other behind the last one here, keeping their order.
  void Append(YScheduleList& other);
};

// Sets a row's parameter to a normalized value (its SetTargetNormalized).
class YScheduleTarget {
 public:
  virtual void ApplyScheduledValue(int32_t row, double value) = 0;

 protected:
  ~YScheduleTarget() = default;
};

// The active and free lists of one plug-in. Adding, cancelling and clearing happen under the
// plug-in's data lock held exclusively; the audio thread advances the schedule under the data
// lock held shared. Nodes are made only outside the audio thread (Reserve, ReserveForRows,
// MakeNodes) and are freed only with the schedule.
//
// A node holds a kilobyte of points, and a host automates few of a table's thousands of rows
// at once, so a table starts with kInitialNodes of them; taking one that leaves fewer than
// kLowNodes free asks for more (TakeTopUpRequest), which a thread other than the audio thread
// makes and hands over with Adopt.
class YParameterSchedule {
 public:
  static constexpr int32_t kEndOfBlock = std::numeric_limits<int32_t>::max();
  static constexpr int32_t kInitialNodes = 256;
  static constexpr int32_t kLowNodes = 128;
  static constexpr int32_t kTopUpNodes = 256;
  // A nested module's table: the host automates its rows through the top's table, so its own
  // schedule serves only what is set on the module directly.
  static constexpr int32_t kNestedInitialNodes = 16;

  YParameterSchedule() = default;
  ~YParameterSchedule();
  YParameterSchedule(const YParameterSchedule&) = delete;
  YParameterSchedule& operator=(const YParameterSchedule&) = delete;

  // Makes sure there are at least n nodes in all, so that every row can have a schedule
  // without an allocation at the moment a point arrives. False when memory ran out (the
  // nodes made so far stay).
  bool Reserve(int32_t n);
  // For a table of rows: initial nodes (fewer for a smaller table) and room to apply a value
  // for every row in one step, so nodes adopted later never need more. A top-up is asked for
  // when fewer than half of them (at most kLowNodes) are free, and brings as many again (at
  // most kTopUpNodes). With initial 0 nothing is made and no top-up is ever asked for: every
  // change then applies at once, until a later call with nodes.
  bool ReserveForRows(int32_t rows, int32_t initial = kInitialNodes);
  // How many nodes a top-up should make (0: none wanted); the request is taken once.
  int32_t TakeTopUpRequest() { return topUpRequest.exchange(0, std::memory_order_acq_rel); }
  // Nodes made away from the lock, to be adopted under it. Empty when memory ran out.
  static YScheduleList MakeNodes(int32_t n);
  // Appends the nodes to the free list (under the data lock, outside the audio thread).
  void Adopt(YScheduleList& nodes);
  static void FreeNodes(YScheduleList& nodes);
  int32_t GetNodeCount() const { return active.count + freeList.count; }
  YScheduledParameter* Find(int32_t row) const;

  // Adds the point (time, value) to the row's schedule. A row without a schedule gets one,
  // starting from current, only when the value differs from current by 1e-8 or more. The
  // new point replaces the first point at or after its time (an end-of-block point replaces
  // point 1) and every later point is dropped; a full schedule puts a point later than all
  // of its points in place of the last one. False when the row needs a node and none is
  // free: the caller applies the value at once instead.
  bool ScheduleAutomationEvent(int32_t row, int32_t time, double value, double current,
                               bool shortSteps);
  // A change that takes effect at its own sample: the row's line leaves its course at start
  // (where it stands on the line then) and reaches value at end; every later point is
  // dropped. Where and how a change lands is then a matter of its sample alone, not of the
  // block it arrived before nor of where that block began. False as above.
  bool ScheduleRamp(int32_t row, int32_t start, int32_t end, double value, double current,
                    bool shortSteps);
  // The row's points go without being applied.
  void Cancel(int32_t row);
  // Every active node goes to the end of the free list; the end-of-block mark is cleared.
  void Clear();

  // The three per-block steps of the block driver (see the definitions).
  int32_t Prepare(YScheduleTarget& target, int32_t blockLength, int32_t& limit,
                  int32_t shortLimit, bool flush);
  // ahead: samples from the current position on to where the host's changes take their
  // values (see YAudioPlugin::rampSegmentLength_), 0 for the position itself.
  int32_t Process(YScheduleTarget& target, int32_t processed, int32_t limit, int32_t ahead = 0);
  void Finish(YScheduleTarget& target, int32_t ahead = 0);

  // The earliest next time of any node, kEndOfBlock when nothing is scheduled: where the
  // driver's MIDI dispatch must also end a sub-block.
  int32_t GetNextTime() const;
  // Whether a host's change is ramping now (from the current position on).
  bool IsGridRampMoving() const;
  // Where a host's change that ramps takes its value: ahead samples past the current
  // position, on the line through its points (at the position itself for other nodes).
  static double ValueAhead(const YScheduledParameter& node, int32_t ahead);

  const YScheduleList& GetActive() const { return active; }
  const YScheduleList& GetFree() const { return freeList; }
  bool HasEndOfBlockMark() const { return endOfBlockMark; }
  void SetEndOfBlockMark() { endOfBlockMark = true; }

 private:
  struct Applied {
    int32_t row;
    double value;
  };

  void Release(YScheduledParameter* node);
  // After a node left the free list: asks for a top-up when few are left.
  void CheckFreeNodes();
  // The values of one step are applied after the lists have been advanced.
  void Record(YScheduleTarget& target, int32_t row, double value);
  void ApplyRecorded(YScheduleTarget& target);

  YScheduleList active;
  YScheduleList freeList;
  bool endOfBlockMark = false;
  // The rows of the table the nodes are for: a top-up never makes more nodes than rows.
  int32_t rowCount = 0;
  int32_t lowNodes = kLowNodes;
  int32_t topUpNodes = kTopUpNodes;
  std::atomic<int32_t> topUpRequest{0};
  // Reserved with the nodes, so the audio thread never grows it.
  std::vector<Applied> applied;
  // The points of the nodes Reserve made, one zeroed block per call, freed after the nodes.
  std::vector<void*> slabs;
};
