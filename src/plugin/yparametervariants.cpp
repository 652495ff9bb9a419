/*
 * Specialises parameters so that a change reaches the object behind them, and applies a modulation
 * signal to blocks of normalised values. The generator variants pass edits to their generator,
 * which raises flags and queues at most one pending event; their snaps commit its settings
 * instead. The proxy keeps no value here but forwards each call to its provider by index. The
 * block application works in place, chunk by chunk.
 */
#include "plugin/yparametervariants.h"

#include <algorithm>
#include <cmath>

#include "core/yvalueformat.h"

// ---- the generator variants ----

void YGeneratorSettings::ReportChange(uint8_t harmonicsFlag) {
  // The flags are raised even when no handler listens and nothing is posted. A later report with 0
  // also overwrites an earlier harmonics flag of 1.
  settingsChanged = 1;
  harmonicsChanged = harmonicsFlag;
  // The test and the post are one step, so a burst of edits leaves one delivery.
  YEventLock lock;
  if (changeEvent.GetHandlerCount() > 0 && changeEvent.GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = this;
    changeEvent.Post(&GlobalEventQueue, &args);
  }
}

bool YGeneratorChoiceParameter::SetNormalized(double x) {
  const bool changed = YChoiceParameter::SetNormalized(x);
  // Reported whether or not the base class saw a change; a parameter without a generator acts as a
  // plain choice.
  if (generator != nullptr) generator->ReportChange(0);
  return changed;
}

void YGeneratorChoiceParameter::SnapToTarget() {
  if (generator != nullptr) generator->CommitSettings();
}

void YGeneratorSwitchParameter::SetTargetNormalized(double x) {
  YSwitchParameter::SetTargetNormalized(x);
  if (generator != nullptr) generator->ReportChange(0);
}

void YGeneratorSwitchParameter::SnapToTarget() {
  if (generator != nullptr) generator->CommitSettings();
}

void YGeneratorPercentParameter::SetTargetNormalized(double x) {
  YPercentParameter::SetTargetNormalized(x);
  if (generator != nullptr) generator->ReportChange(1);
}

bool YGeneratorPercentParameter::SetNormalized(double x) {
  const bool changed = YPercentParameter::SetNormalized(x);
  // The harmonics are generated at once here, while a new target only flags them through
  // ReportChange(1).
  if (generator != nullptr) generator->GenerateHarmonics();
  return changed;
}

// ---- the proxy ----

void YProxyParameter::SetTargetNormalized(double x) {
  provider->SetProxyTarget(index, x);
  NotifyChange();
}

bool YProxyParameter::SetNormalized(double x) {
  const bool changed = provider->SetProxyValue(index, x);
  // Posted with the requested x, even when the provider reports no change.
  PostChange(x);
  return changed;
}

YString YProxyParameter::GetName(bool alternate) const {
  static_cast<void>(alternate);
  YString text;
  provider->GetProxyName(index, text);
  return text;
}

YString YProxyParameter::GetValueText() {
  YString text;
  provider->GetProxyValueText(index, text);
  return text;
}

YString YProxyParameter::GetDisplayName(bool withPrefix) const {
  static_cast<void>(withPrefix);
  return YString();
}

void YProxyParameter::Store(YArchive& archive, bool force) {
  static_cast<void>(archive);
  static_cast<void>(force);
}

// ---- the modulation's depth parameters ----

YString YCentreWeightedParameter::FormatValue(double x) {
  return FormatPercent(value.FromNormalized(x));
}

YBipolarPercentParameter::YBipolarPercentParameter() {
  value.min = -1;
  value.max = 1;
  value.def = 0;
  value.Set(0);
  // Cleared after Set, so that giving the initial value does not leave the parameter marked as
  // changed.
  value.changed = 0;
  value.SetOrigin(0.5);
  value.UpdateIncrements();
  previous = 0;
  processingStorage = 0;
}

YString YBipolarPercentParameter::FormatValue(double x) {
  // The percent of the depth; the modulation adds its maximum to the text it shows.
  static const YShortString kFormat("{0.2}%");
  return FormatDoubleText(kFormat, value.FromNormalized(x) * 100);
}

// ---- the source entries and the block application ----

YModulationSourceEntry::YModulationSourceEntry() {
  depth.value.min = 0;
  depth.value.max = 1;
  depth.value.def = 0;
  depth.value.UpdateIncrements();
}

YModulationSourceEntry::~YModulationSourceEntry() {
  // The curve and the sub-sources are what the lock guards.
  YLock guard(&lock, true, true);
  curve.reset();
  subSources.reset();
}

YSourcedModulation::YSourcedModulation() {
  AnalogDrift.value.min = 0;
  AnalogDrift.value.max = 1;
  AnalogDrift.value.def = 0;
  AnalogDrift.value.UpdateIncrements();
}

YSourcedModulation::~YSourcedModulation() = default;

bool YSourcedModulation::HasActiveSource() const {
  for (const YModulationSourceEntry& entry : sources) {
    if (entry.source >= 0) return true;
  }
  return false;
}

void YSourcedModulation::ApplyToBlock(float* values, int32_t sampleCount) {
  if (!enabled || values == nullptr || sampleCount <= 0) return;
  // With nothing to add, the block is left exactly as it came, without wrapping or clamping.
  if (!HasActiveSource() && !IsDriftActive()) return;
  // 20 Hz * 1000^v and back: ln 1000, ln 20, 1 / ln 1000 and ln 20 / ln 1000.
  constexpr double kLnRange = 6.907755278982137;
  constexpr double kLnLow = 2.995732273553991;
  constexpr double kInvLnRange = 0.14476482730108395;
  constexpr double kLowOverRange = 0.4336766652213271;
  float signal[kSignalChunk];
  for (int32_t start = 0; start < sampleCount; start += kSignalChunk) {
    // The last chunk takes what remains, so signal never needs more than kSignalChunk samples.
    const int32_t n = std::min(kSignalChunk, sampleCount - start);
    FillSignal(signal, n);
    float* v = values + start;
    for (int32_t i = 0; i < n; ++i) {
      double x = v[i];
      if (frequencyMode) {
        // The signal is added in Hz, 10000 for a full 1. For example, x = 0.5 is about 632 Hz; a
        // signal of 0.1 makes it 1632 Hz, which maps back to about 0.637.
        const double f = std::min(std::exp(x * kLnRange + kLnLow) + signal[i] * 10000.0, 20000.0);
        x = std::log(std::max(f, 20.0)) * kInvLnRange - kLowOverRange;
      } else {
        x += signal[i];
      }
      if (cyclic) {
        // Wraps into the range: 1.25 becomes 0.25, and -0.25 becomes 0.75.
        x -= std::floor(x);
      } else {
        // NaN from a broken signal is held at 0, like a value below the range.
        x = x >= 1 ? 1.0 : (x > 0 ? x : 0.0);
      }
      v[i] = static_cast<float>(x);
    }
  }
}
