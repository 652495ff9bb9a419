#include <cmath>

#include "control/yparametermodulation.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

float ClampUnitFloat(float x) {
  if (!(x >= 0.0f)) return 0.0f;
  return x > 1.0f ? 1.0f : x;
}

double ClampUnit(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace

bool YParameter::IsModulatedWithinBlock(YParameter* parameter) {
  if (parameter == nullptr) return false;
  const YParameterModulation* modulation = parameter->GetModulation();
  return modulation != nullptr && !modulation->IsConstantForBlock();
}

void YParameter::FillBlockValues(YParameter* parameter, void* context, int32_t n, float* buffer) {
  static_cast<void>(context);
  if (parameter == nullptr || buffer == nullptr || n <= 0) return;
  const double from = ClampUnit(parameter->GetNormalized());
  const double to = ClampUnit(parameter->GetNormalizedTarget());
  const double step = (to - from) / n;
  for (int32_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(from + i * step);
  if (YParameterModulation* modulation = parameter->GetModulation()) {
    modulation->ApplyToBlock(buffer, n);
    for (int32_t i = 0; i < n; ++i) buffer[i] = ClampUnitFloat(buffer[i]);
  }
  if (const YValue* value = parameter->GetValueObject()) {
    for (int32_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(value->FromNormalized(buffer[i]));
  }
}

double YParameter::GetModulatedValue(YParameter* parameter, void* context, int32_t n) {
  static_cast<void>(context);
  static_cast<void>(n);
  if (parameter == nullptr) return 0;
  double x = ClampUnit(parameter->GetNormalizedTarget());
  if (const YParameterModulation* modulation = parameter->GetModulation()) {
    x = ClampUnit(modulation->GetModulatedValue(x));
  }
  const YValue* value = parameter->GetValueObject();
  return value != nullptr ? value->FromNormalized(x) : x;
}

double YParameter::GetModulatedValueForBlock(YParameter* parameter, void* context, int32_t n,
                                             float** channels) {
  // No value class here reads the block's channels for its mapping.
  static_cast<void>(channels);
  return GetModulatedValue(parameter, context, n);
}
