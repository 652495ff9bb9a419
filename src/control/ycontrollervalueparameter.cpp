/*
 * Turns a bound value in min..max into the text of the parameter it drives and back, through a
 * 0..1 position in both directions. YControllerValue asks its owner for the target, and the owner
 * reads the index variable at that moment.
 */
#include "control/ycontrollervalueparameter.h"

#include "plugin/yaudioplugin.h"

namespace {

double PositionIn(double v, double min, double max) {
  if (max == min) return 0;
  const double x = (v - min) / (max - min);
  // Written negated so that a NaN position also gives 0. For 3 in 2..6 the position is 0.25.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace

YString YControllerValue::GetText() const {
  // The text operation is the formatter's, which keeps its re-entrancy flag in this object.
  return const_cast<YControllerValue*>(this)->FormatValue(PositionIn(Get(), min, max));
}

bool YControllerValue::ParseText(const YString& text) {
  const double before = Get();
  const double v = min + ParseNormalized(text) * (max - min);
  if (v != before) Set(v);
  Clamp();
  // Compared after Clamp, so a text that lands beyond max while the value already is max reports
  // no change.
  return Get() != before;
}

YParameter* YControllerValue::GetLinkedParameter() const {
  if (parameter == nullptr) return nullptr;
  YParameter* target = parameter->GetTargetParameter();
  return target == parameter ? nullptr : target;
}

YLockable* YControllerValue::GetLinkLock() const {
  return parameter != nullptr ? parameter->GetLock() : nullptr;
}

YParameter* YControllerValueParameter::GetTargetParameter() const {
  if (targetOwner == nullptr || targetIndex == nullptr) return nullptr;
  const int32_t index = *targetIndex;
  YParameterTable& table = targetOwner->GetTable();
  if (index < 0 || index >= table.GetCount()) return nullptr;
  return table[index].parameter;
}

void YControllerValueParameter::InitializeController(const YString& newName, double def) {
  value.min = 0;
  value.max = 1;
  value.def = def;
  value.inc = 0.00025;
  value.maxinc = 0.0025;
  value.Set(def);
  InitializeFormatted(nullptr, newName, YString("~"), YString());
}
