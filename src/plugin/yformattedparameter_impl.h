/*
 * Defines how a double parameter maps normalized positions to values, keeps its processing value
 * in step and moves through archives. SetTargetNormalized moves only the processing value,
 * SetNormalized changes the value object, and SnapToTarget brings the processing side onto that
 * value. Loading and storing share the ToStored and FromStored hooks, so a subclass can change the
 * stored form without touching this code.
 */
#pragma once
// The member definitions of YValueParameterOf, for the files that instantiate it for a value
// class of their own (the core instantiates its classes in yformattedparameter.cpp).
#include <cmath>

#include "core/yvariant.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"

namespace yformattedparameter {

inline double ClampUnit(double x) {
  // NaN fails this test and gives 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace yformattedparameter

template <class V>
void YValueParameterOf<V>::SetTargetNormalized(double x) {
  // The inverse curve shapes the position first, then the result is spread over the range;
  // GetNormalizedTarget undoes both in reverse order.
  SetProcessing(value.min + value.InverseCurve(yformattedparameter::ClampUnit(x)) * (value.max - value.min));
  NotifyChange();
}

template <class V>
bool YValueParameterOf<V>::SetNormalized(double x) {
  const double before = value.Get();
  const double v = value.FromNormalized(x);
  // Raised even when the number stays the same, so setting an equal value still counts as a
  // change.
  value.changed = 1;
  if (v != before) value.Set(v);
  value.Clamp();
  PostChange(x);
  // Compared after the clamp: a request that is clamped back to the old value returns false,
  // although the change was posted.
  return value.Get() != before;
}

template <class V>
double YValueParameterOf<V>::GetNormalizedTarget() {
  const double span = value.max - value.min;
  // A range of one point would divide by zero.
  if (span == 0) return 0;
  // Read whole: a link may move it from the audio thread while another thread reads it.
  return value.Curve(yformattedparameter::ClampUnit((GetProcessing() - value.min) / span));
}

template <class V>
void YValueParameterOf<V>::SnapToTarget() {
  // Both sides get the same number, so the next gain ramp call finds no move to start from.
  previous = value.Get();
  SetProcessing(value.Get());
}

template <class V>
double YValueParameterOf<V>::GetDefaultNormalized() {
  const double span = value.max - value.min;
  if (span == 0) return 0;
  return value.Curve(yformattedparameter::ClampUnit((value.def - value.min) / span));
}

template <class V>
YString YValueParameterOf<V>::FormatPlain(double x) {
  return FormatDoubleText(value.GetFormat(), value.FromNormalized(x));
}

template <class V>
YString YValueParameterOf<V>::FormatValue(double x) {
  return FormatPlain(x);
}

template <class V>
double YValueParameterOf<V>::ParseValue(const YString& text) {
  double v = 0;
  // Text that cannot be parsed selects the bottom of the range, not the current value.
  if (!ParseDoubleText(value.GetFormat(), text, v)) return 0;
  return value.ToNormalized(v);
}

template <class V>
void YValueParameterOf<V>::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  const YString key = GetStoreKey(true, force);
  if (archive.IsStoring()) {
    // A value within 1e-10 of its default is left out unless forced; loading reads a missing
    // attribute as the default.
    if (force || std::fabs(value.Get() - value.def) >= 1e-10) {
      YVariant v;
      v.SetDouble(ToStored(value.Get()));
      archive.item->SetAttribute(YHashedName(key), v);
    }
  } else {
    const YHashedName loadKey(GetStoreKey((archive.flags & YArchive::HashKeys) != 0, force));
    // HasAttribute must come first: GetAttribute takes no name and reads the attribute just found.
    const double loaded = archive.item->HasAttribute(loadKey)
                              ? FromStored(archive.item->GetAttribute().ToDouble())
                              : value.def;
    value.Set(loaded);
    value.Clamp();
  }
  if (GetModulation() != nullptr) Transfer(archive, key);
}

template <class V>
void YValueParameterOf<V>::InitializeFormatted(YAudioPlugin* newOwner, const YString& newName,
                                               const YString& newShortName,
                                               const YString& newHelpText) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA &= static_cast<uint8_t>(~kImmediate);
  // Equal starting points keep the first block from ramping.
  previous = value.def;
  SetProcessing(value.def);
}

template <class V>
void YValueParameterOf<V>::TransferDouble(YArchive& archive, YString key, double def) {
  if (archive.item == nullptr) return;
  const YHashedName hashedKey(key);
  if (archive.IsStoring()) {
    // The test is made on the value, before the stored-form conversion; NaN never differs.
    const double v = value.Get();
    if (std::fabs(v - def) >= 1e-10) {
      YVariant stored;
      stored.SetDouble(ToStored(v));
      archive.item->SetAttribute(hashedKey, stored);
    }
    return;
  }
  double x = archive.item->HasAttribute(hashedKey)
                 ? FromStored(archive.item->GetAttribute().ToDouble())
                 : def;
  // With a minimum above the maximum the minimum wins, and so does a number that is none.
  if (std::isnan(x)) x = value.min;
  if (x > value.max) x = value.max;
  if (x < value.min) x = value.min;
  // Unlike Store, this load also moves the processing value.
  SetProcessing(x);
  value.changed = 1;
  if (value.Get() != x) value.Set(x);
}
