/*
 * Carries modulator settings between their edited value, the processing value that audio reads,
 * and the archive. Setting a target changes only the processing side, snapping copies the value
 * back over it, and gain ramps run from the previous value to the target. Bound parameters also
 * report to their generator or envelope, which Report and Commit here carry out. The two parameter
 * sets at the end fix ranges, defaults and the order of table rows.
 */
#include "control/ymodulatorparameters.h"

#include <cmath>
#include <cstring>

#include "control/yparametermodulation.h"
#include "plugin/yaudiopluginbase.h"

namespace {

double ClampUnit(double x) {
  // The negated test also catches NaN, for which every comparison is false, and turns it into 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

double ClampTo(double v, double lo, double hi) {
  // NaN would pass both comparisons below unchanged, so it is replaced by the lower bound first.
  if (std::isnan(v)) return lo;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

// The sixteen basic shapes of the signal generator, by whole shape position.
constexpr const char* kBasicShapes[16] = {
    "Exponential", "Triangle",  "Sine power 8",     "Sine power 4", "Sine square", "Sine",
    "Harmonics",   "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",
    "Rectangle",   "Rect-saw",  "Saw",              "Noise",        "Mess"};

}  // namespace

// Position 12.25 has low 12 and an upper share of 25, which reads "75% Rect-saw, 25% Saw".
YString FormatShapeMix(double position) {
  if (std::isnan(position)) position = 0;
  position = ClampTo(position, 0, 15);
  const int32_t low = static_cast<int32_t>(std::floor(position));
  const double upperShare = position - low;
  const int64_t upperPercent = static_cast<int64_t>(std::nearbyint(upperShare * 100));
  // Shares that round to 0 or 100 percent collapse to one name: 5.004 reads "Sine" and 5.996
  // "Harmonics". The test for 15 also keeps low + 1 inside the table.
  if (low >= 15 || upperPercent <= 0) return YString::ConstructFromAscii(kBasicShapes[low]);
  if (upperPercent >= 100) return YString::ConstructFromAscii(kBasicShapes[low + 1]);
  YString text = YString::FromInteger(100 - upperPercent);
  text.Append(YString("% "));
  text.Append(YString::ConstructFromAscii(kBasicShapes[low]));
  text.Append(YString(", "));
  text.Append(YString::FromInteger(upperPercent));
  text.Append(YString("% "));
  text.Append(YString::ConstructFromAscii(kBasicShapes[low + 1]));
  return text;
}

// ---- levels ----

bool YRampedLevelParameter::ApplyGainFactor(double factor) {
  // The product is limited to the value's range: with a maximum of 1, doubling 0.8 gives 1. The
  // processing value follows at once, while previous stays, so the next GetGainRamp glides to the
  // new level.
  const double v = ClampTo(value.Get() * factor, value.min, value.max);
  SetProcessing(v);
  value.changed = 1;
  if (v != value.Get()) value.Set(v);
  return true;
}

bool YRampedLevelParameter::GetGainRamp(int32_t n, double& start, double& increment, double scale) {
  const double target = *processing;
  // From 0.2 to 0.6 over 4 samples at scale 1, start is 0.2 and the increment 0.1, so the target
  // is reached at the first sample after the block. Taking the ramp uses it up, as previous moves
  // to the target; with n at 0 previous stays and the ramp remains due.
  if (std::fabs(target - previous) >= 1e-10 && n > 0) {
    start = previous * scale;
    increment = scale * (target - previous) / n;
    previous = target;
    return true;
  }
  start = target * scale;
  increment = 0;
  return false;
}

// ---- step ----

void YStepParameter::Validate() {
  if (value.step > 0) {
    // Rounds to the nearest step, halves upwards: with step 0.25 and reciprocal 4, 0.37 becomes
    // 1.48, then 1, then 0.25. The clamp comes afterwards because rounding can carry a value past
    // the end of its range.
    value.Set(std::floor(value.Get() * value.reciprocal + 0.5) * value.step);
  }
  value.changed = 1;
  value.Clamp();
}

// ---- owners ----

void YGeneratorBinding::Report() const {
  if (needsUpdate != nullptr) needsUpdate->store(1, std::memory_order_relaxed);
  if (regenerateHarmonics != nullptr) regenerateHarmonics->store(0, std::memory_order_relaxed);
  // Without a handler (no editor watches the generator) there is nothing to post, and the
  // processing thread takes no lock for it.
  if (generatorEvent == nullptr || generatorEvent->GetHandlerCount() == 0) return;
  // Both counts are tested under the lock, since handlers may have changed after the unlocked
  // check. While a post is pending further changes add none, so a burst of edits reaches the
  // handlers as one event.
  YEventLock lock;
  if (generatorEvent->GetHandlerCount() > 0 && generatorEvent->GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = generator;
    generatorEvent->Post(&GlobalEventQueue, &args);
  }
}

void YEnvelopeBinding::Commit() const {
  // Nothing is copied when both pointers name the same block, as memcpy requires separate areas.
  if (edited != nullptr && active != nullptr && edited != active) {
    std::memcpy(active, edited, sizeof(double) * kSettingCount);
  }
}

// ---- float percentage ----

double YFloatPercentParameter::PositionOf(float v) const {
  const double span = static_cast<double>(value.max) - static_cast<double>(value.min);
  // An empty range has no positions to tell apart and would divide by zero.
  if (span == 0) return 0;
  return value.Curve(ClampUnit((v - value.min) / span));
}

void YFloatPercentParameter::SetTargetNormalized(double x) {
  // Inverse of PositionOf: the position is uncurved, spread over the range in double arithmetic
  // and only then narrowed to float. The value object is left alone.
  SetProcessing(static_cast<float>(
      value.min + (static_cast<double>(value.max) - value.min) * value.InverseCurve(ClampUnit(x))));
  NotifyChange();
}

bool YFloatPercentParameter::SetNormalized(double x) {
  // The counterpart of SetTargetNormalized: it moves the value and leaves the processing variable
  // as it is. The change is posted even when the value stays equal; only the result tells the two
  // cases apart.
  const float v = static_cast<float>(value.FromNormalized(x));
  value.changed = 1;
  const bool moved = v != value.Get();
  if (moved) value.Set(v);
  value.Clamp();
  PostChange(x);
  return moved;
}

void YFloatPercentParameter::InitializeFormatted(YAudioPlugin* newOwner, const YString& newName,
                                                 const YString& newShortName,
                                                 const YString& newHelpText) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA &= static_cast<uint8_t>(~kImmediate);
  // Previous and processing value start equal, so the first block has no ramp.
  previous = value.def;
  SetProcessing(value.def);
}

void YFloatPercentParameter::SnapToTarget() {
  SetProcessing(value.Get());
  previous = value.Get();
}

void YFloatPercentParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  const YString key = GetStoreKey(true, force);
  if (archive.IsStoring()) {
    // A value at its default is left out unless forced. Loading relies on this: a missing
    // attribute means the default, so loading also resets what an earlier state had set.
    if (force || std::fabs(static_cast<double>(value.Get()) - value.def) >= 1e-10) {
      YVariant v;
      v.SetDouble(ToStored(value.Get()));
      archive.item->SetAttribute(YHashedName(key), v);
    }
  } else {
    const YHashedName loadKey(GetStoreKey((archive.flags & YArchive::HashKeys) != 0, force));
    // HasAttribute has to come first, because GetAttribute takes no key and reads the attribute
    // just found.
    const double loaded = archive.item->HasAttribute(loadKey)
                              ? FromStored(archive.item->GetAttribute().ToDouble())
                              : static_cast<double>(value.def);
    // Loaded numbers are not taken as they come: out-of-range ones go to the nearer bound and NaN
    // to the minimum.
    const float v = static_cast<float>(ClampTo(loaded, value.min, value.max));
    SetProcessing(v);
    value.changed = 1;
    if (v != value.Get()) value.Set(v);
  }
  if (GetModulation() != nullptr) Transfer(archive, key);
}

// ---- the envelope generator's set ----

YADSRParameters::YADSRParameters() {
  for (YADSRLevelParameter* level : {&sustain, &holdLevel}) {
    level->value.Set(1.0);
    level->value.def = 1.0;
  }
  // The rate is held as a base-10 logarithm: 1.30103 stands for 20, 4.30103 for 20000 and the
  // default 2.64345 for 440.
  tremoloRate.value.min = 1.3010299956639813;
  tremoloRate.value.max = 4.301029995663981;
  tremoloRate.value.Set(2.6434526764861874);
  tremoloRate.value.def = 2.6434526764861874;
  tremoloRate.value.UpdateIncrements();
}

YADSRParameters::~YADSRParameters() = default;

void YADSRParameters::Register(YAudioPluginBase* table) {
  if (table == nullptr) return;
  if (registered != nullptr) *registered = 1;
  const bool full = (flags & kFullSet) != 0;
  const bool group = full && (flags & kReservedGroup) != 0;
  // Reserved rows enter the table without a modulation, unlike the real settings.
  auto add = [&](YParameter& p) { AddParameterWithModulation(table, &p, prefix); };
  auto addReserved = [&](int32_t i) { table->AddParameter(&reserved[i], prefix); };
  // The sequence of calls decides the row order, so moving one shifts the rows after it. In a full
  // set with the reserved group, the reserved rows sit between the blocks of settings: one, two,
  // two, then two at the end.
  for (YParameter* p : {static_cast<YParameter*>(&delay), static_cast<YParameter*>(&attack),
                        static_cast<YParameter*>(&hold), static_cast<YParameter*>(&decay),
                        static_cast<YParameter*>(&release)}) {
    add(*p);
  }
  if (full) add(tremoloFadeIn);
  if (group) addReserved(0);
  add(sustain);
  add(smoothing);
  if (full) {
    add(holdLevel);
    add(tremolo);
  }
  if (group) {
    addReserved(1);
    addReserved(2);
  }
  add(attackShape);
  add(decayShape);
  add(releaseShape);
  // A reduced set takes just one reserved row, after the shapes.
  if (!full && (flags & kReservedGroup) != 0) addReserved(0);
  if (group) {
    addReserved(3);
    addReserved(4);
  }
  if (full) add(tremoloRate);
  if (group) {
    addReserved(5);
    addReserved(6);
  }
}

YParameter* YADSRParameters::ParameterOf(int32_t setting) {
  // The entries must follow the numbering of the YADSR settings, since the number is used directly
  // as the index. This differs from the row order in Register, where hold level follows smoothing
  // but tremolo fade-in comes before sustain and the rate comes last.
  YParameter* const bySetting[YADSR::kSettingCount] = {
      &delay,     &attack,      &hold,        &decay,          &release,   &tremoloFadeIn, &sustain,
      &smoothing, &holdLevel,   &tremolo,     &attackShape,    &decayShape, &releaseShape, &tremoloRate};
  return setting >= 0 && setting < YADSR::kSettingCount ? bySetting[setting] : nullptr;
}

double YADSRParameters::GetVoiceValue(int32_t setting, YVoiceContext* context) {
  // Without a voice context the lookup still runs, with a null modulation.
  return YParameter::GetVoiceValue(ParameterOf(setting), context != nullptr ? context->Modulation : nullptr);
}

bool YADSRParameters::IsVoiceModulated(int32_t setting) { return YParameter::IsVoiceModulated(ParameterOf(setting)); }

// ---- the pitch shift ----

YPitchShiftParameters::YPitchShiftParameters() {
  for (YIntParameter* p : {&octaves, &semitones}) {
    p->value.SetFormat(YShortString("{+0}"));
    p->value.min = 0;
    p->value.max = 1;
    p->value.def = 0;
    p->value.Set(0);
    p->value.inc = 1;
    p->value.maxinc = 10;
  }
  cents.value.min = -12;
  cents.value.max = 12;
  cents.value.Set(0);
  cents.value.def = 0;
  cents.value.SetFormat(YShortString("{0;+.02}"));
  // The origin is a position in the range, not a value: 0.5 of -12..12 lies at 0, so the control
  // extends both ways from no shift.
  cents.value.SetOrigin(0.5);
  cents.value.UpdateIncrements();
}
