// Propagation of a multiparameter's value to its links, the bank values, the XY pad, the
// random trigger and the dependents; and the per-block glide, ramps and meters.
#include <cmath>

#include "control/ycornerweights.h"
#include "control/ymultiparameter.h"
#include "core/yrandom.h"
#include "plugin/yaudioplugin.h"

namespace {

// The token of the calling thread, compared by address only.
const void* ThreadToken() {
  static thread_local char token;
  return &token;
}

}  // namespace

bool YMultiParameter::PropagateValue(bool notify, bool force) {
  int32_t expected = 0;
  if (!PropagationGuard.compare_exchange_strong(expected, 1)) {
    // Re-entered on the same thread (a cycle of multiparameters) it stops here; from another
    // thread the propagation under way repeats with the newer value.
    if (propagationThread.load() != ThreadToken()) propagationPending.store(true);
    return false;
  }
  propagationThread.store(ThreadToken());
  struct Release {
    YMultiParameter* self;
    ~Release() {
      self->propagationThread.store(nullptr);
      self->PropagationGuard.store(0);
    }
  } release{this};
  bool result = false;
  // Bounded, so that a host that keeps changing the value cannot hold this thread for good.
  for (int32_t round = 0; round < 8; ++round) {
    propagationPending.store(false);
    result = PropagateGuarded(notify, force);
    if (!propagationPending.load()) break;
  }
  return result;
}

bool YMultiParameter::PropagateGuarded(bool notify, bool force) {
  if (Mode == kMeter) return false;
  if (!FuncDisabled && !Enabled.IsOn()) return false;
  YOwnedPointerArray<YMultiParameter>& multis = Owner->MultiParameters;
  bool yAxis = false;
  if (Index >= 1 && Index - 1 < multis.count) {
    YMultiParameter* partner = multis[Index - 1];
    if (partner->Mode == kBanks && partner->BankCount >= 3 && partner->XYPad4Banks && partner->Index + 1 < multis.count) {
      partner->PropagateValue(false, force);
      CurrentValue = GetTarget();
      yAxis = true;
    }
  }
  if (!yAxis) {
    // Whole, the ramp and the current value: a link moves them on the thread that moved its
    // source while the event drive sets the owner's chain up aside (Setup).
    std::atomic_ref<double> ramp(RampPosition);
    std::atomic_ref<double> current(CurrentValue);
    double v;
    if (Mode == kSwitch) {
      v = SwitchTime.value.Get() > 1e-10 ? ramp.load(std::memory_order_relaxed) : Value.value.Get();
    } else if (Mode == kTrigger) {
      v = ramp.load(std::memory_order_relaxed);
    } else {
      const double t = GetTarget();
      v = current.load(std::memory_order_relaxed);
      if (force || !(std::fabs(v - t) >= 1e-10) || !(Speed.value.Get() > 1e-10)) {
        current.store(t, std::memory_order_relaxed);
        v = t;
      }
      // Else the glide belongs to ProcessBlock.
    }
    if (StepCount.value.Get() >= 2) v = StepQuantize(v, StepCount.value.Get());
    if (YAudioThreadScope::IsAudioThread()) {
      // The audio thread only tries: with a lock busy the links keep their values for this
      // block, and the next block drives them.
      YTryLock data(Owner->GetDataLock());
      YTryLock list(data.IsHeld() ? &ListLock : nullptr);
      if (data.IsHeld() && list.IsHeld()) {
        drivePending.store(false, std::memory_order_release);
        try {
          DriveLinks(v);
        } catch (const YException&) {
          // A link's expression was busy: the drive is repeated as a whole next block.
          drivePending.store(true, std::memory_order_release);
        }
      } else {
        drivePending.store(true, std::memory_order_release);
      }
    } else {
      YLock data(Owner->GetDataLock(), true, true);
      YLock list(&ListLock, true, true);
      drivePending.store(false, std::memory_order_release);
      DriveLinks(v);
    }
  }
  if (notify) Value.SetValueAndNotify(true, true, true);
  PostDisplay();
  // From copies taken under the lock, so that no lock is held while the dependents take
  // the data lock.
  int32_t copy[32];
  const bool audio = YAudioThreadScope::IsAudioThread();
  for (int32_t start = 0;; start += 32) {
    int32_t n = 0;
    {
      std::unique_lock<YWatchedMutex> lock(DependentsLock, std::defer_lock);
      if (audio && !lock.try_lock()) {
        drivePending.store(true, std::memory_order_release);
        break;
      }
      if (!audio) lock.lock();
      for (int32_t i = start; i < Dependents.count && n < 32; ++i) copy[n++] = Dependents[i];
    }
    for (int32_t i = 0; i < n; ++i) {
      if (copy[i] >= 0 && copy[i] < multis.count) multis[copy[i]]->PropagateValue(false, false);
    }
    if (n < 32) break;
  }
  return true;
}

void YMultiParameter::DriveLinks(double v) {
  YOwnedPointerArray<YMultiParameter>& multis = Owner->MultiParameters;
  const int32_t n = BankCount;
  if (Mode == kBanks && XYPad4Banks && n >= 3 && Index + 1 < multis.count) {
    double weights[kMaxBankCount];
    ComputeXYWeights(n, GetTarget(), 1 - multis[Index + 1]->GetTarget(), weights, XYRatioPower);
    for (YParameterLink* link : Links) {
      if (!link->ParameterEnabled) continue;
      double s = 0;
      for (int32_t k = 0; k < n; ++k) s += link->BankValues[k] * weights[k];
      if (BankValuePower != 1.0) s = ClampUnitInterval(std::pow(s, BankValuePower));
      if (link->ShapeEnabled) s = link->EvaluateShape(s);
      link->ApplyToTarget(s);
    }
    return;
  }
  if (Mode == kBanks) {
    const double p = v * GetSpan();
    const int32_t i = static_cast<int32_t>(p);
    const int32_t r = static_cast<int32_t>(std::nearbyint(p));
    for (YParameterLink* link : Links) {
      if (link->ParameterEnabled) link->ApplyToTarget(GetBankValue(link, i, p - i, r));
    }
    return;
  }
  bool random = false;
  if (Mode == kTrigger && Randomizer) {
    const double old = LastTriggerValue;
    LastTriggerValue = v;
    if (GetUndoRestoreCount() != 0 || old > 0.5 || !(v > 0.5)) return;
    random = true;
  }
  for (YParameterLink* link : Links) {
    if (link->ParameterEnabled && link->ParameterExpressionEnabled) link->RefreshExpressionVariables(this);
  }
  YParameterLink* first = Links.count > 0 ? Links[0] : nullptr;
  for (int32_t i = 0; i < Links.count; ++i) {
    YParameterLink* link = Links[i];
    if (!link->ParameterEnabled) continue;
    const double x = random ? YRandom::ToUniform(YRandom::Next(), 1.0) : v;
    link->ApplyToTarget(link->MapValue(x, i, first));
  }
}

double YMultiParameter::GetBankValue(YParameterLink* link, int32_t i, double f, int32_t r) {
  const int32_t n = BankCount;
  const bool interpolate = link->Interpolate && !(AllowSteppedContinuous && StepCount.value.Get() < 2);
  auto at = [&](int32_t k) {
    if (CyclicMode) k %= n;
    if (k < 0) k = 0;
    if (k >= n) k = n - 1;
    return link->BankValues[k];
  };
  double s;
  if (interpolate) {
    const double a = at(i);
    // The neighbour is read only when it counts, so the last bank never reads past the list.
    s = f != 0 ? a + (at(i + 1) - a) * f : a;
  } else {
    s = at(r);
  }
  // A stored power of 0 or below must not send an infinite value to the target.
  if (BankValuePower != 1.0) s = ClampUnitInterval(std::pow(s, BankValuePower));
  if (link->ShapeEnabled) s = link->EvaluateShape(s);
  return s;
}

double YMultiParameter::GetBankValueAt(YParameterLink* link, double x) {
  const double p = x * GetSpan();
  const int32_t i = static_cast<int32_t>(p);
  return GetBankValue(link, i, p - i, static_cast<int32_t>(std::nearbyint(p)));
}

bool YMultiParameter::AddDependent(int32_t index) {
  std::lock_guard<YWatchedMutex> lock(DependentsLock);
  for (int32_t d : Dependents) {
    if (d == index) return false;
  }
  Dependents.Add(index);
  dependentCount.store(Dependents.count, std::memory_order_relaxed);
  return true;
}

void YMultiParameter::ClearDependents() {
  std::lock_guard<YWatchedMutex> lock(DependentsLock);
  Dependents.Clear();
  dependentCount.store(0, std::memory_order_relaxed);
}

int32_t YMultiParameter::GetDependentCount() {
  std::lock_guard<YWatchedMutex> lock(DependentsLock);
  return Dependents.count;
}

bool YMultiParameter::DrivesFromImmediateTarget() {
  // The list lock guards the value's option bits (RefreshLinkOwners).
  YTryLock list(&ListLock);
  if (!list.IsHeld() || (Mode != kNormal && Mode != kBanks)) return false;
  if ((Value.optionsA & YValueEvent::kImmediate) == 0) return false;
  std::unique_lock<YWatchedMutex> lock(DependentsLock, std::try_to_lock);
  return lock.owns_lock() && Dependents.count == 0;
}

// ---- per block ----

bool YMultiParameter::CheckActive() {
  if (Mode == kSwitch || Mode == kTrigger) {
    const bool high = RampRunning ? RampDirection > 0 : RampPosition >= 0.5;
    const double target = GetTarget();
    if ((target < 0.5) == high) {
      RampRunning = true;
      const double b = Value.value.Get();
      RampDirection = b >= 0.5 ? 1 : -1;
      SetValueQuietly(b >= 0.5 ? 1 : 0);
    }
    return RampRunning;
  }
  if (Mode == kNormal || Mode == kBanks) return GlideActive();
  return drivePending.load(std::memory_order_acquire);
}

void YMultiParameter::ProcessBlock(int32_t sampleCount) {
  if (Mode == kMeter) return;
  const double sampleRate = Owner->ProcessingRate > 0 ? Owner->ProcessingRate : Owner->SampleRate;
  if (RampRunning) {
    // The ramp moves under the list lock, which the audio thread only tries: when it is busy
    // the ramp stands still for this block.
    YTryLock lock(&ListLock);
    if (!lock.IsHeld()) return;
    double rate = sampleRate * SwitchTime.value.Get();
    if (!(rate >= 1e-10)) rate = 1e-10;
    RampPosition += sampleCount * RampDirection / rate;
    if (RampPosition < 0) {
      RampPosition = 0;
      RampRunning = false;
    } else if (RampPosition > 1) {
      RampPosition = 1;
      if (Mode == kTrigger) {
        RampDirection = -RampDirection;
        SetValueQuietly(0);
      } else {
        RampRunning = false;
      }
    }
  } else {
    if (Mode != kNormal && Mode != kBanks && !drivePending.load(std::memory_order_acquire)) return;
    const double target = GetTarget();
    if (std::fabs(CurrentValue - target) < 1e-10 && !drivePending.load(std::memory_order_acquire)) {
      return;
    }
    const double speed = Speed.value.Get();
    if (speed > 1e-10 && sampleRate > 0) {
      const double step = sampleCount / (speed * sampleRate);
      double move = target - CurrentValue;
      if (move > step) move = step;
      if (move < -step) move = -step;
      CurrentValue += move;
    }
  }
  if (!PropagateValue(false, false)) PostDisplay();
}

bool YMultiParameter::MeterIsRead() {
  // Plain loads and stores: a test per meter and block, where an atomic exchange would be a
  // locked step. A mark set between the load and the store waits for the reader's next read.
  if (meterReadMark.load(std::memory_order_relaxed)) {
    meterReadMark.store(false, std::memory_order_relaxed);
    meterUnreadBlocks = 0;
    return true;
  }
  // A dependent's expression reads the value whenever it propagates.
  if (Value.Changed.HasLists() || dependentCount.load(std::memory_order_relaxed) > 0) return true;
  if (meterUnreadBlocks < kMeterIdleBlocks) {
    ++meterUnreadBlocks;
    return true;
  }
  return false;
}

void YMultiParameter::ProcessMeter() {
  if (Mode != kMeter) return;
  if (!MeterIsRead()) {
    if (meterResting) return;
    // A reader that comes later reads silence, not a level from long ago, until its first
    // measured block.
    meterResting = true;
    SetValueQuietly(DefaultValue);
    PostDisplay();
    return;
  }
  meterResting = false;
  YParameterLink* link = nullptr;
  {
    // The meter keeps its last value for a block in which the list or the link's expression
    // is busy.
    YTryLock lock(&ListLock);
    if (!lock.IsHeld()) return;
    for (YParameterLink* candidate : Links) {
      if (candidate->ParameterEnabled) {
        link = candidate;
        break;
      }
    }
    if (link == nullptr) return;
    double d;
    {
      std::unique_lock<YWatchedMutex> expression(link->ExpressionLock, std::try_to_lock);
      if (!expression.owns_lock()) return;
      d = link->MapValueBack(this);
    }
    SetValueQuietly(d);
  }
  PostDisplay();
}
