/*
 * Maps a flat parameter index onto a point slot and a field, and moves values along two paths:
 * SetNormalized writes the envelope's own point, Changed writes only its cached copy. A change
 * reported by the envelope makes the parameters apply again and, unless the copies are to be kept,
 * refreshes them from the points. These writes go through EnvelopeGuard, so on the audio thread
 * one can be skipped. Attach has to come before Register, since it sets the prefix and makes the
 * parameters that Register adds.
 */
#include "control/yenvelopepointparameters.h"

#include <algorithm>
#include <cmath>

#include "core/yformatter.h"
#include "core/yvalueformat.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yconfiguration.h"
#include "plugin/ygeneratorparameters.h"
#include "plugin/yundo.h"

namespace {

constexpr int32_t kX = 0;
constexpr int32_t kY = 1;
constexpr int32_t kCurvature = 2;
// The last field, which the switches below take as their default case.
[[maybe_unused]] constexpr int32_t kSmoothness = 3;

// The envelope's lock for a scope: waited for off the audio thread, only tried on it, where a
// caller that finds it taken does without (the next block brings the value again).
class EnvelopeGuard {
 public:
  // Without a lock object the guard counts as held and has nothing to release. Callers must ask
  // IsHeld before they touch the points, because a try on the audio thread can fail.
  EnvelopeGuard(YLockable* target, bool exclusive) : exclusive_(exclusive) {
    if (target == nullptr) {
      held_ = true;
      return;
    }
    held_ = target->Lock(!YAudioThreadScope::IsAudioThread(), exclusive, false);
    // Remembered only on success, so the destructor never unlocks a lock that this guard did not
    // get.
    if (held_) lock_ = target;
  }
  ~EnvelopeGuard() {
    if (lock_ != nullptr) lock_->Unlock(exclusive_);
  }
  EnvelopeGuard(const EnvelopeGuard&) = delete;
  EnvelopeGuard& operator=(const EnvelopeGuard&) = delete;
  bool IsHeld() const { return held_; }

 private:
  YLockable* lock_ = nullptr;
  bool exclusive_;
  bool held_ = false;
};

double Fraction(double value, double lo, double hi) {
  const double span = hi - lo;
  if (!(span != 0)) return 0;
  const double f = (value - lo) / span;
  // A NaN would pass through std::clamp unchanged, so it is turned into 0 first. For 3 in 2..6 the
  // result is 0.25.
  return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

// The normalized value of one field of a point.
double ReadField(const YEnvelope& e, const YEnvelopePoint& p, int32_t field) {
  switch (field) {
    case kX:
      return Fraction(p.x, e.MinX, e.MaxX);
    case kY:
      return Fraction(p.y, e.MinY, e.MaxY);
    case kCurvature:
      // Curvature runs from -1 to 1 and is shifted to 0..1: -0.5 reads as 0.25. WriteField does
      // the inverse.
      return p.c * 0.5 + 0.5;
    default:
      // One of the two smoothness values stands for both, since WriteField sets them alike.
      return p.SmoothX1;
  }
}

}  // namespace

// ---- the parameter ----

int32_t YEnvelopePointParameter::GetType() const { return set->GetType(index); }

void YEnvelopePointParameter::SetTargetNormalized(double x) {
  set->Changed(index, x);
  NotifyChange();
}

bool YEnvelopePointParameter::SetNormalized(double x) {
  const bool written = set->SetNormalized(index, x);
  // Posted whether or not the set took the value; only the returned flag tells the caller that the
  // write was refused.
  PostChange(x);
  return written;
}

double YEnvelopePointParameter::GetNormalizedTarget() { return set->GetNormalizedTarget(index); }
double YEnvelopePointParameter::GetNormalized() { return set->GetNormalized(index); }
void YEnvelopePointParameter::SnapToTarget() { set->SnapToTarget(index); }
void YEnvelopePointParameter::ResetPrevious() { set->ResetPrevious(index); }

YString YEnvelopePointParameter::GetName(bool alternate) const {
  static_cast<void>(alternate);
  return set->GetName(index);
}

YString YEnvelopePointParameter::GetDisplayName(bool withPrefix) const {
  static_cast<void>(withPrefix);
  return YString();
}

YString YEnvelopePointParameter::GetValueText() { return set->GetValueText(index); }
YString YEnvelopePointParameter::FormatValue(double x) { return set->FormatValue(index, x); }
double YEnvelopePointParameter::ParseValue(const YString& text) { return set->ParseValue(index, text); }

void YEnvelopePointParameter::Store(YArchive& archive, bool force) {
  static_cast<void>(archive);
  static_cast<void>(force);
}

// ---- the set ----

YEnvelopePointParameters::YEnvelopePointParameters(int32_t slots, int32_t visiblePoints, YGeneratorSettings* owningGenerator)
    : pointSlots(std::max(slots, 0)), hostVisiblePoints(std::max(visiblePoints, 0)), generator(owningGenerator) {}

YEnvelopePointParameters::~YEnvelopePointParameters() {
  // The plug-in must not register a set that is gone.
  if (listed && plugin != nullptr) {
    YArray<YParameterSet*>& sets = plugin->GetTable().parameterSets;
    // Walks backwards so that a removal does not shift entries still to be looked at.
    for (int32_t i = sets.count - 1; i >= 0; --i) {
      if (sets[i] == this) sets.RemoveAt(i, true, false);
    }
  }
  parameters.Clear(false, true);
}

void YEnvelopePointParameters::Attach(YAudioPlugin* owner, YEnvelope* curve, const YString& namePrefix,
                                      bool registerSet) {
  // The old curve must let go of this receiver before the pointer is replaced, or its changes
  // would still arrive here. Attaching the same curve again keeps the handler, and
  // AddUniqueHandler below does not add a second one.
  if (envelope != nullptr && envelope != curve) envelope->Changed.RemoveHandlersOf(this);
  // Done while plugin still names the old owner, whose list holds the set. Clearing the flag lets
  // the set join the new owner's list below.
  if (listed && plugin != owner) {
    YArray<YParameterSet*>& sets = plugin->GetTable().parameterSets;
    for (int32_t i = sets.count - 1; i >= 0; --i) {
      if (sets[i] == this) sets.RemoveAt(i, true, false);
    }
    listed = false;
  }
  plugin = owner;
  envelope = curve;
  prefix = namePrefix;
  if (envelope != nullptr) envelope->Changed.AddUniqueHandler(this, &YEnvelopePointParameters::OnEnvelopeChanged);
  if (registerSet && plugin != nullptr) {
    YArray<YParameterSet*>& sets = plugin->GetTable().parameterSets;
    if (!listed) sets.Add(this);
    listed = true;
  }
  UpdateExposedParameters();
  // Parameters made for another curve now write this one's copies.
  if (envelope != nullptr && parameters.count > 0) envelope->ModulatedPoints.Reserve();
}

bool YEnvelopePointParameters::UpdateExposedParameters() {
  if (envelope == nullptr) return false;
  const bool assignable = envelope->Assignable || IsPluginSwitchOn(YPluginSwitch::kACM);
  const bool exist = parameters.count > 0;
  // Nothing to do when the parameters already match the wanted state. This makes repeated calls
  // cheap and keeps the existing objects, which others may point to.
  if (assignable == exist) return false;
  if (!assignable) {
    parameters.Clear(false, true);
    return true;
  }
  // Four parameters in a row for each slot: 8 slots give 32, and index 13 is slot 3, field 1, the
  // Y of the fourth point.
  const int32_t n = kFields * pointSlots;
  if (n == 0) return false;
  parameters.SetCapacity(n);
  for (int32_t i = 0; i < n; ++i) {
    auto* p = new YEnvelopePointParameter(this, i);
    p->order = order;
    // With 2 host-visible points the indices 0 to 7 get the flag. The other branch clears it
    // explicitly, so the result does not depend on the default options.
    if (hostVisible != 0 && i < kFields * hostVisiblePoints) {
      p->optionsA |= YValueEvent::kHostVisible;
    } else {
      p->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    }
    parameters.Add(p);
  }
  // The parameters' applied values write the copies on the audio thread: their room is made
  // now.
  envelope->ModulatedPoints.Reserve();
  return true;
}

bool YEnvelopePointParameters::IsAnyAssigned(YAudioPlugin* root) {
  // Looks at the envelope's own switch, so parameters that exist only because of "ACM" do not
  // count as assigned.
  if (envelope == nullptr || !envelope->Assignable || root == nullptr) return false;
  for (YEnvelopePointParameter* p : parameters) {
    if (root->IsParameterModulated(p)) return true;
  }
  return false;
}

void YEnvelopePointParameters::Register(YAudioPluginBase* table) {
  if (table == nullptr) return;
  // The evaluators of the curve now read the cached copies, which the applied values move.
  if (envelope != nullptr) {
    envelope->ModulatedPoints.Reserve();
    // Set after Reserve, so the copies have their room before evaluators are told to read them.
    envelope->UseModulatedPoints = true;
  }
  for (YEnvelopePointParameter* p : parameters) table->AddParameter(p, prefix);
}

void YEnvelopePointParameters::RefreshCachedPoints() {
  // The envelope is used unchecked: both callers test it for null before they take the lock. The
  // counter steps after the copies are written.
  envelope->RefreshModulatedPoints();
  envelope->BumpChangeCounter();
}

void YEnvelopePointParameters::WriteField(YEnvelopePoint& p, int32_t slot, int32_t field, double v) const {
  const YEnvelope& e = *envelope;
  // A locked point refuses all four fields, while FixedX and FixedY below hold back only their own
  // coordinate. The caller is not told that nothing was written.
  if (p.Has(YEnvelopePoint::Locked)) return;
  switch (field) {
    case kX: {
      if (p.Has(YEnvelopePoint::FixedX)) return;
      double x = e.MinX + (e.MaxX - e.MinX) * v;
      // The envelope's own neighbours bound the point, also for a cached copy; the upper
      // bound is applied last and wins.
      if (slot > 0) x = std::max(x, e.GetPoint(slot - 1).x + 1e-10);
      if (slot + 1 < e.GetPointCount()) x = std::min(x, e.GetPoint(slot + 1).x - 1e-10);
      p.x = x;
      break;
    }
    case kY:
      if (p.Has(YEnvelopePoint::FixedY)) return;
      p.y = e.MinY + (e.MaxY - e.MinY) * v;
      break;
    case kCurvature:
      // Spreads 0..1 over -1..1: 0.25 becomes -0.5.
      p.c = 2 * v - 1;
      break;
    default:
      p.SmoothX1 = v;
      p.SmoothX2 = v;
      break;
  }
}

int32_t YEnvelopePointParameters::GetType(int32_t i) const {
  return i < 0 ? 0 : YValueEvent::kTypeContinuous;
}

void YEnvelopePointParameters::Changed(int32_t i, double v) {
  if (i < 0) return;
  if (parameters.count > 0 && envelope != nullptr) {
    const int32_t slot = i / kFields;
    EnvelopeGuard guard(envelope->Lock, true);
    // The copies have their room since the parameters were made (Reserve), so this finds
    // every slot below 32.
    YEnvelopePoint* copy = envelope->ModulatedPoints.Find(slot);
    // Slots past the last point of the curve are skipped, as pointSlots may be larger than the
    // number of points drawn.
    if (guard.IsHeld() && slot < envelope->GetPointCount() && copy != nullptr) {
      WriteField(*copy, slot, i % kFields, v);
      envelope->BumpChangeCounter();
    }
  }
  // The generator renders its table again from the moved point.
  if (generator != nullptr) generator->ReportChange(0);
}

bool YEnvelopePointParameters::SetNormalized(int32_t i, double v) {
  if (i < 0 || parameters.count == 0 || envelope == nullptr) return false;
  const int32_t slot = i / kFields;
  EnvelopeGuard guard(envelope->Lock, true);
  // False when the audio thread finds the lock taken or the curve has no such point. A locked or
  // fixed point still gives true, although WriteField leaves it as it is.
  if (!guard.IsHeld() || slot >= envelope->GetPointCount()) return false;
  WriteField(envelope->GetPoint(slot), slot, i % kFields, v);
  // Without KeepModulatedPoints the copies follow the drawn points at once, which replaces applied
  // values in them.
  if (!envelope->KeepModulatedPoints) RefreshCachedPoints();
  // Posting only queues the event; its handlers run later, outside the lock. Without a
  // handler there is nothing to post and no event lock to take.
  if (envelope->ParameterChanged.GetHandlerCount() == 0) return true;
  YEventLock events;
  // The handler count is asked again now that the event lock is held, since it may have changed
  // after the first look. An event still pending covers this write too, so a run of quick moves
  // queues just one.
  if (envelope->ParameterChanged.GetHandlerCount() > 0 && envelope->ParameterChanged.GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = envelope;
    envelope->ParameterChanged.Post(&GlobalEventQueue, &args);
  }
  return true;
}

double YEnvelopePointParameters::GetNormalizedTarget(int32_t i) const {
  if (i < 0 || parameters.count == 0 || envelope == nullptr) return 0;
  const int32_t slot = i / kFields;
  // The copies are a fixed number, while pointSlots may be larger; a slot beyond them reads as 0.
  if (slot >= YEnvelope::kModulatedPointCount) return 0;
  return ReadField(*envelope, envelope->ModulatedPoints[slot], i % kFields);
}

double YEnvelopePointParameters::GetNormalized(int32_t i) const {
  if (i < 0 || parameters.count == 0 || envelope == nullptr) return 0;
  const int32_t slot = i / kFields;
  EnvelopeGuard guard(envelope->Lock, false);
  // A reader on the audio thread that finds the curve being edited takes the applied value.
  if (!guard.IsHeld()) return GetNormalizedTarget(i);
  if (slot >= envelope->GetPointCount()) return 0;
  return ReadField(*envelope, envelope->GetPoint(slot), i % kFields);
}

void YEnvelopePointParameters::SnapToTarget(int32_t i) {
  if (i < 0 || envelope == nullptr) return;
  // The index only has to be non-negative: one call copies every point that has a cached copy, not
  // just the slot of i.
  const int32_t n = std::min(envelope->GetPointCount(), YEnvelope::kModulatedPointCount);
  for (int32_t k = 0; k < n; ++k) {
    if (YEnvelopePoint* copy = envelope->ModulatedPoints.Find(k)) *copy = envelope->GetPoint(k);
  }
}

YString YEnvelopePointParameters::GetName(int32_t i) const {
  if (i < 0) return YString();
  static const char* const kPatterns[kFields] = {"Point {0} X", "Point {0} Y", "Point {0} curvature",
                                                 "Point {0} smoothness"};
  // Index 6 is field 2 of slot 1 and gives "Point 2 curvature": names count points from 1, slots
  // from 0.
  YFormatter text(YString::ConstructFromAscii(kPatterns[i % kFields]));
  text.Arg(YString::FromInteger(i / kFields + 1));
  return text.GetText();
}

YString YEnvelopePointParameters::GetValueText(int32_t i) const {
  if (i < 0 || envelope == nullptr) return YString();
  const int32_t slot = i / kFields;
  EnvelopeGuard guard(envelope->Lock, false);
  if (!guard.IsHeld() || slot >= envelope->GetPointCount()) return YString();
  const YEnvelopePoint& p = envelope->GetPoint(slot);
  const int32_t field = i % kFields;
  // Curvature is shown signed, straight from the point, and not in the 0..1 form that ReadField
  // gives. FormatValue undoes the same shift, so both texts agree.
  if (field == kCurvature) return FormatPercent(p.c);
  return FormatPercent(ReadField(*envelope, p, field));
}

YString YEnvelopePointParameters::FormatValue(int32_t i, double v) const {
  if (i < 0) return YString();
  return FormatPercent(i % kFields == kCurvature ? 2 * v - 1 : v);
}

double YEnvelopePointParameters::ParseValue(int32_t i, const YString& text) const {
  if (i < 0) return 0;
  const double percent = text.ToDouble();
  // Inverse of FormatValue: for curvature -50 becomes 0.25, for the other fields 25 becomes 0.25.
  // The result is not clamped, so 150 gives 1.5 for X.
  return i % kFields == kCurvature ? percent * 0.005 + 0.5 : percent * 0.01;
}

void YEnvelopePointParameters::Reapply(int32_t i) {
  // GetParameter gives null for an index without a parameter, which makes this a no-op.
  if (YEnvelopePointParameter* p = GetParameter(i)) p->SetValueAndNotify(true, false, true);
}

void YEnvelopePointParameters::OnEnvelopeChanged(YEnvelopeChangeArgs* args) {
  if (envelope == nullptr) return;
  if (parameters.count > 0) {
    // Missing arguments count as a change of all points, like a negative index.
    const int32_t index = args != nullptr ? args->pointIndex : -1;
    if (index < 0) {
      // Bounded by both counts: slots without a point have nothing to apply, and points past
      // pointSlots have no parameters.
      const int32_t n = std::min(pointSlots, envelope->GetPointCount());
      for (int32_t i = 0; i < kFields * n; ++i) Reapply(i);
    } else if (index < pointSlots) {
      // A change of point 2 applies parameters 8 to 11 again.
      for (int32_t k = 0; k < kFields; ++k) Reapply(kFields * index + k);
    }
    // The copies are to keep the applied values, so they are not overwritten from the points. This
    // is asked only while parameters exist; without them the copies simply follow the curve.
    if (envelope->KeepModulatedPoints) return;
  }
  // Taken only after the parameters have applied their values, so the refresh comes last and the
  // copies end up equal to the points. If the lock is not held, they stay as they are until a
  // later change.
  EnvelopeGuard guard(envelope->Lock, true);
  if (guard.IsHeld()) RefreshCachedPoints();
}
