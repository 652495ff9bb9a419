#include "plugin/yundo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/ytimer.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yparameter.h"

namespace {

// Parameter changes this close together (any row), or this close for rows already in the
// step, are one step: one drag of a knob is undone in one go.
constexpr uint64_t kMergeAnyRowMs = 200;
constexpr uint64_t kMergeSameRowMs = 2000;
// A seeded row whose value moved less than this since the previous step is left out.
constexpr double kSeedThreshold = 1e-6;

std::atomic<int32_t> gProcessUndoSuspension{0};

// Raises the plug-in's and the process-wide suspension for a scope, so that what applying
// a step changes is not recorded; lowered again also when the load throws.
class SuspendBoth {
 public:
  explicit SuspendBoth(std::atomic<int32_t>& own) : own_(own) {
    own_.fetch_add(1, std::memory_order_acq_rel);
    gProcessUndoSuspension.fetch_add(1, std::memory_order_acq_rel);
  }
  ~SuspendBoth() {
    gProcessUndoSuspension.fetch_sub(1, std::memory_order_acq_rel);
    own_.fetch_sub(1, std::memory_order_acq_rel);
  }
  SuspendBoth(const SuspendBoth&) = delete;
  SuspendBoth& operator=(const SuspendBoth&) = delete;

 private:
  std::atomic<int32_t>& own_;
};

}  // namespace

std::atomic<int32_t>& ProcessUndoSuspension() { return gProcessUndoSuspension; }

// ---- steps and history ----

YUndoStep::YUndoStep(int32_t stepKind) : kind(stepKind) { settings.name = YString("Undo"); }

bool YUndoStep::Contains(int32_t row) const {
  for (int32_t i = 0; i < values.count; ++i) {
    if (values[i].row == row) return true;
  }
  return false;
}

bool YUndoStep::Add(int32_t row, double value) {
  if (Contains(row)) return false;
  values.Add(YUndoValue{row, value});
  return true;
}

bool YUndoHistory::Push(YUndoStep* step, bool dedupe) {
  std::unique_ptr<YUndoStep> owned(step);
  topIsCurrent = false;
  // The new step replaces the state that was current and everything that could be redone.
  if (position < steps.count) steps.SetCount(std::max(position - 1, 0), false);
  YUndoStep* last = Last();
  if (dedupe && last != nullptr && last->kind == YUndoStep::kSettings &&
      owned->kind == YUndoStep::kSettings && last->settings.Compare(owned->settings) == 0) {
    position = steps.count;
    return false;
  }
  steps.Add(owned.get());
  owned.release();
  while (steps.count > kDepth) steps.RemoveAt(0, false, true);
  position = steps.count;
  return true;
}

YUndoStep& YUndoHistory::StepBack() {
  if (!CanUndo()) throw YException("YUndoHistory::StepBack", "Undo is not available.", 0);
  --position;
  return *steps[position - 1];
}

YUndoStep& YUndoHistory::StepForward() {
  if (!CanRedo()) throw YException("YUndoHistory::StepForward", "Redo is not available.", 0);
  YUndoStep& step = *steps[position++];
  topIsCurrent = position == steps.count;
  return step;
}

void YUndoHistory::Clear() {
  steps.Clear(false, true);
  position = 0;
  topIsCurrent = false;
}

// ---- recording ----

void YAudioPluginBase::UndoStore(int32_t index, double previous) {
  if (GetUndoSuspension() > 0 || gProcessUndoSuspension.load(std::memory_order_acquire) > 0) return;
  if (YAudioThreadScope::IsAudioThread()) return;
  GuardedRun("YAudioPluginBase::UndoStore", [&] {
    const uint64_t now = GetMillisecondTime();
    if (undoCurrentStep_ != nullptr && now < undoLastRecordTime_ + kMergeSameRowMs) {
      if (now < undoLastRecordTime_ + kMergeAnyRowMs) {
        undoCurrentStep_->Add(index, previous);
        undoLastRecordTime_ = now;
        return;
      }
      if (undoCurrentStep_->Contains(index)) {
        undoLastRecordTime_ = now;
        return;
      }
    }
    auto step = std::make_unique<YUndoStep>(YUndoStep::kParameters);
    if (undoHistory_.CanUndo()) {
      // The previous step's rows that moved since come along, so that applying this step
      // (a redo) restores them too.
      const YUndoStep& prev = undoHistory_[undoHistory_.position - 1];
      for (int32_t i = 0; i < prev.values.count; ++i) {
        const YUndoValue& entry = prev.values[i];
        if (entry.row == index) {
          step->Add(index, previous);
        } else if (entry.row >= 0 && entry.row < table.GetCount()) {
          const double current = table[entry.row].parameter->GetNormalized();
          if (std::fabs(entry.value - current) >= kSeedThreshold) step->Add(entry.row, current);
        }
      }
    }
    step->Add(index, previous);
    undoCurrentStep_ = step.get();
    undoHistory_.Push(step.release(), false);
    undoLastRecordTime_ = now;
  });
}

void YAudioPluginBase::UndoStoreSettings(bool force) {
  if (GetUndoSuspension() > 0 || gProcessUndoSuspension.load(std::memory_order_acquire) > 0) return;
  if (YAudioThreadScope::IsAudioThread()) return;
  GuardedRun("YAudioPluginBase::UndoStoreSettings", [&] {
    auto step = std::make_unique<YUndoStep>(YUndoStep::kSettings);
    YArchive archive{YArchive::Storing, &step->settings};
    static_cast<YAudioPlugin*>(this)->Store(archive);
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      step->values.Add(YUndoValue{i, table[i].parameter->GetNormalized()});
    }
    undoHistory_.Push(step.release(), !force);
    undoCurrentStep_ = nullptr;
    undoLastRecordTime_ = 0;
    if (table.KeepsCachedValues()) {
      for (int32_t i = 0; i < table.GetCount(); ++i) table.SetCachedValue(i, table[i].parameter->GetNormalized());
    }
  });
}

// ---- stepping ----

void YAudioPluginBase::Undo() {
  // While recording is suspended the current state could not be kept, and applying would do
  // nothing: moving the position then would leave it pointing at a state the plug-in is not in.
  if (GetUndoSuspension() > 0 || gProcessUndoSuspension.load(std::memory_order_acquire) > 0) return;
  GuardedRun("YAudioPluginBase::Undo", [&] {
    if (!undoHistory_.CanUndo()) return;
    if (undoHistory_.position == undoHistory_.GetCount() && !undoHistory_.topIsCurrent) {
      YUndoStep* const last = undoHistory_.Last();
      if (last->kind == YUndoStep::kSettings) {
        UndoStoreSettings(true);
      } else {
        auto step = std::make_unique<YUndoStep>(YUndoStep::kParameters);
        for (int32_t i = 0; i < last->values.count; ++i) {
          const int32_t row = last->values[i].row;
          const bool inside = row >= 0 && row < table.GetCount();
          step->Add(row, inside ? table[row].parameter->GetNormalized() : 0);
        }
        undoHistory_.Push(step.release(), true);
      }
      // Nothing was recorded (the store failed): stepping back would skip the newest step
      // and leave no way to return to the state the plug-in is in.
      if (undoHistory_.Last() == last) return;
    }
    YUndoStep& step = undoHistory_.StepBack();
    ApplyUndoStep(step);
    undoCurrentStep_ = nullptr;
    undoLastRecordTime_ = 0;
  });
}

void YAudioPluginBase::Redo() {
  if (GetUndoSuspension() > 0 || gProcessUndoSuspension.load(std::memory_order_acquire) > 0) return;
  GuardedRun("YAudioPluginBase::Redo", [&] {
    if (!undoHistory_.CanRedo()) return;
    YUndoStep& step = undoHistory_.StepForward();
    ApplyUndoStep(step);
    undoCurrentStep_ = nullptr;
    undoLastRecordTime_ = 0;
  });
}

void YAudioPluginBase::ApplyUndoStep(YUndoStep& step) {
  if (GetUndoSuspension() > 0 || gProcessUndoSuspension.load(std::memory_order_acquire) > 0) return;
  SuspendBoth suspended(undoSuspension);
  if (step.kind == YUndoStep::kParameters) {
    for (int32_t i = 0; i < step.values.count; ++i) {
      const YUndoValue entry = step.values[i];
      if (entry.row < 0 || entry.row >= table.GetCount()) continue;
      YParameterRecord& row = table[entry.row];
      // Set first, so that the change report finds nothing new to send.
      table.SetCachedValue(entry.row, entry.value);
      if (row.parameter->SetNormalized(entry.value))
        row.parameter->SetTargetNormalized(entry.value);
      if (hostInterface_ != nullptr) hostInterface_->SendAutomation(entry.row, entry.value);
    }
    return;
  }
  step.settings.flags |= YArchive::PresetMark;
  auto* self = static_cast<YAudioPlugin*>(this);
  // The settings lock first, as a state load takes it: the load inside clears and rebuilds
  // the table, which takes it under the processing and data locks.
  YLock settingsHold(GetSettingsLock(), true, true);
  YLock processing(processingLock, true, true);
  YLock data(dataLock, true, true);
  YArchive archive{0, &step.settings};
  self->Store(archive);
  self->CheckEditorResize();
}

void YAudioPluginBase::ClearUndoHistory() {
  undoHistory_.Clear();
  undoCurrentStep_ = nullptr;
  undoLastRecordTime_ = 0;
}
