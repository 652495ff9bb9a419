#pragma once
// Sample-accurate parameter changes. A value that arrives while audio runs becomes a point
// (time, value) of its parameter's schedule; the block driver cuts its sub-blocks at the
// points and, before each sub-block, moves every scheduled parameter to where the straight
// line between its points stands at the end of that sub-block.
//
// Times count processing-rate samples from the block driver's current position: 0 is now,
// negative times lie in the past, kEndOfBlock stands for "by the end of the next block".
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

  YScheduledParameter* prev = nullptr;
  YScheduledParameter* next = nullptr;
  int32_t row = -1;
  // Ascending times; point 0 is the anchor the ramp starts from.
  YAutomationPoint points[kPointCapacity] = {};
  int8_t pointCount = 0;
  bool shortSteps = false;

  // The value at time 0 on the line from the anchor to point 1, within [0, 1].
  double ValueNow() const;
  // When the value next changes its course: the anchor's time while the ramp has not begun,
  // else point 1's.
  int32_t NextTime() const;
  // Whether the ramp to point 1 is complete.
  bool Reached() const { return points[1].time <= 0 || points[1].time <= points[0].time; }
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
// lock held shared. Nodes are made only by Reserve (outside the audio thread) and are freed
// only with the schedule.
class YParameterSchedule {
 public:
  static constexpr int32_t kEndOfBlock = std::numeric_limits<int32_t>::max();

  YParameterSchedule() = default;
  ~YParameterSchedule();
  YParameterSchedule(const YParameterSchedule&) = delete;
  YParameterSchedule& operator=(const YParameterSchedule&) = delete;

  // Makes sure there are at least n nodes in all, so that every row can have a schedule
  // without an allocation at the moment a point arrives. False when memory ran out (the
  // nodes made so far stay).
  bool Reserve(int32_t n);
  YScheduledParameter* Find(int32_t row) const;

  // Adds the point (time, value) to the row's schedule. A row without a schedule gets one,
  // starting from current, only when the value differs from current by 1e-8 or more. The
  // new point replaces the first point at or after its time (an end-of-block point replaces
  // point 1) and every later point is dropped; a full schedule puts a point later than all
  // of its points in place of the last one. False when the row needs a node and none is
  // free: the caller applies the value at once instead.
  bool ScheduleAutomationEvent(int32_t row, int32_t time, double value, double current,
                               bool shortSteps);
  // The row's points go without being applied.
  void Cancel(int32_t row);
  // Every active node goes to the end of the free list; the end-of-block mark is cleared.
  void Clear();

  // The three per-block steps of the block driver (see the definitions).
  int32_t Prepare(YScheduleTarget& target, int32_t blockLength, int32_t& limit,
                  int32_t shortLimit, bool flush);
  int32_t Process(YScheduleTarget& target, int32_t processed, int32_t limit);
  void Finish(YScheduleTarget& target);

  // The earliest next time of any node, kEndOfBlock when nothing is scheduled: where the
  // driver's MIDI dispatch must also end a sub-block.
  int32_t GetNextTime() const;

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
  // The values of one step are applied after the lists have been advanced.
  void Record(YScheduleTarget& target, int32_t row, double value);
  void ApplyRecorded(YScheduleTarget& target);

  YScheduleList active;
  YScheduleList freeList;
  bool endOfBlockMark = false;
  // Reserved with the nodes, so the audio thread never grows it.
  std::vector<Applied> applied;
};
