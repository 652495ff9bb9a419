#include "plugin/yparameterschedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "core/yarray.h"
#include "core/yexception.h"
#include "plugin/yaudiopluginbase.h"
#include "plugin/yparameter.h"

namespace {

constexpr double kSameValue = 1e-8;

// NaN becomes 0, so nothing outside [0, 1] ever reaches a parameter.
double ClampUnit(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

int32_t ShiftTime(int32_t time, int32_t by) {
  const int64_t t = int64_t{time} - by;
  if (t < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

}  // namespace

// ---- one node ----

YScheduledParameter::YScheduledParameter() : points(new YAutomationPoint[kPointCapacity]()), ownsPoints(true) {}

YScheduledParameter::~YScheduledParameter() {
  if (ownsPoints) delete[] points;
}

double YScheduledParameter::ValueNow() const {
  const YAutomationPoint& a = points[0];
  if (pointCount < 2 || a.time > 0) return ClampUnit(a.value);
  const YAutomationPoint& b = points[1];
  // Two points at one time would make the line 0/0: the later point has been reached.
  if (Reached()) return ClampUnit(b.value);
  const double span = static_cast<double>(b.time) - a.time;
  const double moved = std::fmin(span, -static_cast<double>(a.time));
  return ClampUnit(a.value + (b.value - a.value) * moved / span);
}

double YScheduledParameter::ValueAt(int32_t time) const {
  if (pointCount < 1) return 0;
  if (time <= points[0].time) return ClampUnit(points[0].value);
  for (int32_t i = 1; i < pointCount; ++i) {
    const YAutomationPoint& b = points[i];
    if (time >= b.time) continue;
    const YAutomationPoint& a = points[i - 1];
    const double span = static_cast<double>(b.time) - a.time;
    return ClampUnit(a.value + (b.value - a.value) * (static_cast<double>(time) - a.time) / span);
  }
  return ClampUnit(points[pointCount - 1].value);
}

int32_t YScheduledParameter::NextTime() const {
  return points[0].time > 0 || pointCount < 2 ? points[0].time : points[1].time;
}

// ---- lists ----

void YScheduleList::PushFront(YScheduledParameter* node) {
  node->prev = nullptr;
  node->next = first;
  if (first != nullptr) {
    first->prev = node;
  } else {
    last = node;
  }
  first = node;
  ++count;
}

void YScheduleList::PushBack(YScheduledParameter* node) {
  node->next = nullptr;
  node->prev = last;
  if (last != nullptr) {
    last->next = node;
  } else {
    first = node;
  }
  last = node;
  ++count;
}

void YScheduleList::Unlink(YScheduledParameter* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    first = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    last = node->prev;
  }
  node->prev = nullptr;
  node->next = nullptr;
  --count;
}

void YScheduleList::Append(YScheduleList& other) {
  if (other.first == nullptr) return;
  if (last != nullptr) {
    last->next = other.first;
    other.first->prev = last;
  } else {
    first = other.first;
  }
  last = other.last;
  count += other.count;
  other.first = nullptr;
  other.last = nullptr;
  other.count = 0;
}

// ---- the schedule ----

YParameterSchedule::~YParameterSchedule() {
  FreeNodes(freeList);
  FreeNodes(active);
  for (void* slab : slabs) yarray::HeapFree(slab, true);
}

void YParameterSchedule::FreeNodes(YScheduleList& nodes) {
  YScheduledParameter* node = nodes.first;
  while (node != nullptr) {
    YScheduledParameter* next = node->next;
    delete node;
    node = next;
  }
  nodes = YScheduleList();
}

YScheduleList YParameterSchedule::MakeNodes(int32_t n) {
  YScheduleList nodes;
  try {
    for (int32_t i = 0; i < n; ++i) nodes.PushBack(new YScheduledParameter);
  } catch (const std::bad_alloc&) {
    // The nodes made so far are handed over.
  }
  return nodes;
}

void YParameterSchedule::Adopt(YScheduleList& nodes) {
  const std::size_t total = static_cast<std::size_t>(GetNodeCount() + nodes.count);
  if (applied.capacity() < total) {
    try {
      applied.reserve(total);
    } catch (const std::bad_alloc&) {
      // Without room to apply their values the nodes could not be used.
      FreeNodes(nodes);
      return;
    }
  }
  freeList.Append(nodes);
}

bool YParameterSchedule::ReserveForRows(int32_t rows, int32_t initial) {
  rowCount = rows > 0 ? rows : 0;
  initial = std::clamp(initial, 0, kInitialNodes);
  lowNodes = std::min(kLowNodes, initial / 2);
  topUpNodes = std::min(kTopUpNodes, initial);
  // A step records one value per active node, so the room Reserve and Adopt make for the
  // nodes is all it needs (room for every row of the table was mostly never touched).
  const bool made = Reserve(std::min(rowCount, initial));
  // A table rebuilt while a top-up was asked for may already have enough.
  topUpRequest.store(0, std::memory_order_release);
  CheckFreeNodes();
  return made;
}

void YParameterSchedule::CheckFreeNodes() {
  if (freeList.count >= lowNodes) return;
  const int32_t missing = std::min(topUpNodes, rowCount - GetNodeCount());
  if (missing > 0) topUpRequest.store(missing, std::memory_order_release);
}

bool YParameterSchedule::Reserve(int32_t n) {
  const int32_t missing = n - (active.count + freeList.count);
  if (missing > 0) {
    // The nodes' points in one zeroed block: a table's nodes wait for rows that a host seldom
    // automates, and their kilobyte each stays untouched until a node is taken.
    const std::size_t bytes = static_cast<std::size_t>(missing) * YScheduledParameter::kPointCapacity * sizeof(YAutomationPoint);
    void* slab = nullptr;
    try {
      slab = yarray::HeapAllocateZeroed(bytes, true);
      slabs.push_back(slab);
    } catch (const std::bad_alloc&) {
      if (slab != nullptr) yarray::HeapFree(slab, true);
      return false;
    }
    auto* points = static_cast<YAutomationPoint*>(slab);
    for (int32_t i = 0; i < missing; ++i) {
      auto* node = new (std::nothrow) YScheduledParameter(points + static_cast<std::ptrdiff_t>(i) * YScheduledParameter::kPointCapacity);
      if (node == nullptr) return false;
      freeList.PushBack(node);
    }
  }
  const std::size_t nodes = static_cast<std::size_t>(active.count + freeList.count);
  if (applied.capacity() < nodes) {
    try {
      applied.reserve(nodes);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

YScheduledParameter* YParameterSchedule::Find(int32_t row) const {
  for (YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
    if (node->row == row) return node;
  }
  return nullptr;
}

bool YParameterSchedule::ScheduleAutomationEvent(int32_t row, int32_t time, double value,
                                                 double current, bool shortSteps) {
  YScheduledParameter* node = Find(row);
  if (node == nullptr) {
    if (std::fabs(current - value) < kSameValue) return true;
    // Nodes come from the free list only: this may run on the audio thread (MIDI controllers).
    node = freeList.first;
    if (node == nullptr) return false;
    freeList.Unlink(node);
    active.PushFront(node);
    CheckFreeNodes();
    node->row = row;
    node->shortSteps = shortSteps;
    node->onGrid = false;
    node->points[0] = {0, current};
    node->points[1] = {time, value};
    node->pointCount = 2;
    return true;
  }
  const int32_t n = node->pointCount;
  int32_t i = 1;
  if (time != kEndOfBlock) {
    // The anchor stays; a point at the time of an existing one replaces it, so no two points
    // share a time and every later point is dropped, keeping the times ascending.
    while (i < n && node->points[i].time < time) ++i;
    if (i >= YScheduledParameter::kPointCapacity) i = YScheduledParameter::kPointCapacity - 1;
  }
  node->points[i] = {time, value};
  node->pointCount = static_cast<int8_t>(i + 1);
  return true;
}

bool YParameterSchedule::ScheduleRamp(int32_t row, int32_t start, int32_t end, double value,
                                      double current, bool shortSteps) {
  if (end <= start) end = start + 1;
  YScheduledParameter* node = Find(row);
  if (node == nullptr) {
    if (!ScheduleAutomationEvent(row, end, value, current, shortSteps)) return false;
    node = Find(row);
    // Nothing to move (the value is where the row stands already).
    if (node != nullptr) {
      node->points[0].time = start;
      node->onGrid = true;
    }
    return true;
  }
  const double from = node->ValueAt(start);
  // The first point at or after the start gives way to it; an anchor still ahead of the
  // start is replaced, so the line holds its value up to the start and no further.
  int32_t i = 0;
  while (i < node->pointCount && node->points[i].time < start) ++i;
  if (i > YScheduledParameter::kPointCapacity - 2) i = YScheduledParameter::kPointCapacity - 2;
  node->points[i] = {start, from};
  node->points[i + 1] = {end, value};
  node->pointCount = static_cast<int8_t>(i + 2);
  node->onGrid = true;
  return true;
}

void YParameterSchedule::Release(YScheduledParameter* node) {
  active.Unlink(node);
  freeList.PushFront(node);
}

void YParameterSchedule::Cancel(int32_t row) {
  YScheduledParameter* node = Find(row);
  if (node != nullptr) Release(node);
}

void YParameterSchedule::Clear() {
  freeList.Append(active);
  endOfBlockMark = false;
}

int32_t YParameterSchedule::GetNextTime() const {
  int32_t next = kEndOfBlock;
  for (const YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
    next = std::min(next, node->NextTime());
  }
  return next;
}

bool YParameterSchedule::IsGridRampMoving() const {
  for (const YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
    if (node->onGrid && node->pointCount >= 2 && node->points[0].time <= 0 && node->points[1].time > 0) return true;
  }
  return false;
}

int32_t YParameterSchedule::Prepare(YScheduleTarget& target, int32_t blockLength,
                                    int32_t& limit, int32_t shortLimit, bool flush) {
  int32_t length = std::min(limit, blockLength);
  if (flush || active.first == nullptr) {
    // After a load or a latency change nothing keeps ramping towards what was scheduled
    // before it: every parameter jumps to its last point.
    for (YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
      Record(target, node->row, ClampUnit(node->points[node->pointCount - 1].value));
    }
    Clear();
    ApplyRecorded(target);
    return length;
  }
  if (endOfBlockMark) {
    endOfBlockMark = false;
    for (YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
      if (node->points[1].time == kEndOfBlock) node->points[1].time = blockLength;
    }
  }
  bool shortSteps = false;
  for (YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
    length = std::min(length, node->NextTime());
    shortSteps = shortSteps || node->shortSteps;
  }
  if (shortSteps) {
    limit = shortLimit;
    length = std::min(length, shortLimit);
  }
  for (YScheduledParameter* node = active.first; node != nullptr; node = node->next) {
    Record(target, node->row, node->ValueNow());
  }
  ApplyRecorded(target);
  return length;
}

double YParameterSchedule::ValueAhead(const YScheduledParameter& node, int32_t ahead) {
  if (ahead <= 0 || !node.onGrid || node.Reached()) return node.ValueNow();
  return node.ValueAt(ahead);
}

int32_t YParameterSchedule::Process(YScheduleTarget& target, int32_t processed, int32_t limit, int32_t ahead) {
  YScheduledParameter* node = active.first;
  while (node != nullptr) {
    YScheduledParameter* next = node->next;
    for (int32_t i = 0; i < node->pointCount; ++i) {
      node->points[i].time = ShiftTime(node->points[i].time, processed);
    }
    // Points passed within this sub-block go first, so the value applied is the one on the
    // segment that holds the sub-block's end, also when a sub-block ran past several points.
    while (node->Reached() && node->pointCount >= 3) {
      for (int32_t i = 1; i < node->pointCount; ++i) node->points[i - 1] = node->points[i];
      --node->pointCount;
    }
    Record(target, node->row, ValueAhead(*node, ahead));
    if (node->Reached()) {
      Release(node);
    } else {
      limit = std::min(limit, node->NextTime());
    }
    node = next;
  }
  ApplyRecorded(target);
  return limit;
}

void YParameterSchedule::Finish(YScheduleTarget& target, int32_t ahead) {
  YScheduledParameter* node = active.first;
  while (node != nullptr) {
    YScheduledParameter* next = node->next;
    Record(target, node->row, ValueAhead(*node, ahead));
    if (node->pointCount <= 2 && node->Reached()) Release(node);
    node = next;
  }
  ApplyRecorded(target);
}

void YParameterSchedule::Record(YScheduleTarget& target, int32_t row, double value) {
  // Room for one entry per node was made outside the audio thread.
  if (applied.size() < applied.capacity()) {
    applied.push_back({row, value});
  } else {
    target.ApplyScheduledValue(row, value);
  }
}

void YParameterSchedule::ApplyRecorded(YScheduleTarget& target) {
  // The lists are consistent before any parameter sees its value, so a handler of the change
  // may schedule or cancel points itself.
  struct ClearOnExit {
    std::vector<Applied>& list;
    ~ClearOnExit() { list.clear(); }
  } done{applied};
  for (const Applied& entry : applied) target.ApplyScheduledValue(entry.row, entry.value);
}

// ---- the plug-in's steps ----

namespace {

// Applying a value to a row: the row's parameter takes it as its processing target.
class RowTarget final : public YScheduleTarget {
 public:
  explicit RowTarget(YParameterTable& rows) : table(rows) {}
  void ApplyScheduledValue(int32_t row, double value) override {
    if (row >= 0 && row < table.GetCount()) table[row].parameter->SetTargetNormalized(value);
  }

 private:
  YParameterTable& table;
};

}  // namespace

int32_t YAudioPluginBase::InterpolationPrepare(int32_t blockLength, int32_t& limit,
                                               int32_t shortLimit) {
  // On a failure the driver renders the block in one piece.
  return GuardedCall("YAudioPluginBase::InterpolationPrepare", YParameterSchedule::kEndOfBlock,
                     [&] {
                       const bool flush = (tableFlags & kFlushScheduledAutomation) != 0;
                       tableFlags &= static_cast<uint8_t>(~kFlushScheduledAutomation);
                       RowTarget target(table);
                       return schedule_.Prepare(target, blockLength, limit, shortLimit, flush);
                     });
}

int32_t YAudioPluginBase::InterpolationProcess(int32_t processed, int32_t limit, int32_t ahead) {
  return GuardedCall("YAudioPluginBase::InterpolationProcess", limit, [&] {
    RowTarget target(table);
    return schedule_.Process(target, processed, limit, ahead);
  });
}

void YAudioPluginBase::InterpolationFinish(int32_t ahead) {
  GuardedRun("YAudioPluginBase::InterpolationFinish", [&] {
    RowTarget target(table);
    schedule_.Finish(target, ahead);
  });
}
