/*
 * Turns a parameter's value into the plain numbers that a block of samples or a voice works with.
 * A value is first mapped to its control position, modulation is applied to that position, and the
 * inverse curve and the range lead back to a plain value. FillBlockValues does this for a buffer
 * of n samples, while ThroughModulation yields one number for GetModulatedValue and GetVoiceValue.
 * Where there is no value object or GetBlockRange fails, both take the clamped normalized target
 * and leave modulation out.
 */
#include <cmath>

#include "control/yparametermodulation.h"
#include "dsp/kernels/ykernels.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

double ClampUnit(double x) {
  // The negated comparison also catches NaN, which x < 0 would let through.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// The control position of a value: its fraction of the range through the value's curve; a
// range without width has position 0.
double PositionOf(const YValue& value, double v, double minimum, double maximum) {
  const double span = maximum - minimum;
  if (span == 0) return value.Curve(0);
  // In a range of 20 to 220 a value of 70 gives the fraction 0.25, which the curve then maps.
  return value.Curve(ClampUnit((v - minimum) / span));
}

YModulationContext* ContextOf(void* context) { return static_cast<YModulationContext*>(context); }

}  // namespace

bool YParameter::IsModulatedWithinBlock(YParameter* parameter) {
  if (parameter == nullptr) return false;
  const YParameterModulation* modulation = parameter->GetModulation();
  return modulation != nullptr && !modulation->IsConstantForBlock();
}

void YParameter::FillBlockValues(YParameter* parameter, void* context, int32_t n, float* buffer) {
  if (parameter == nullptr || buffer == nullptr || n <= 0) return;
  const YValue* value = parameter->GetValueObject();
  double minimum = 0, maximum = 1, start = 0, target = 0;
  if (value == nullptr || !parameter->GetBlockRange(minimum, maximum, start, target)) {
    // A parameter without a double value holds its value over the block.
    const double x = ClampUnit(parameter->GetNormalizedTarget());
    const float v = static_cast<float>(value != nullptr ? value->FromNormalized(x) : x);
    for (int32_t i = 0; i < n; ++i) buffer[i] = v;
    return;
  }
  const double p0 = PositionOf(*value, start, minimum, maximum);
  const double p1 = PositionOf(*value, target, minimum, maximum);
  // n steps lead from p0 to p1: from 0.2 to 0.6 over 4 samples each step is 0.1. The check at the
  // top keeps n above 0 here.
  const double step = (p1 - p0) / n;
  YParameterModulation* modulation = parameter->GetModulation();
  const bool active = modulation != nullptr && modulation->modulationActive;
  // While modulation is active, a ramp also needs its valueChanged. Without a ramp the block
  // stands at the start's position, not at the target's.
  const bool ramp = std::fabs(step) >= 1e-10 && (!active || modulation->valueChanged);
  if (ramp) {
    YVectorKernels::FillRamp(buffer, n, p0, step);
  } else {
    const float c = static_cast<float>(p0);
    for (int32_t i = 0; i < n; ++i) buffer[i] = c;
  }
  // Modulation works on control positions, so it must run before the inverse curve turns the
  // buffer into fractions of the range.
  if (active) modulation->ApplyBlock(ContextOf(context), buffer, n);
  value->InverseCurveBlockFloat(buffer, n);
  YVectorKernels::ScaleOffset(buffer, buffer, n, static_cast<float>(maximum - minimum),
                              static_cast<float>(minimum));
}

namespace {

// The value of a parameter, passed through its modulation while that is live: the block's
// value from the position of the block's start, a voice's from that of the target.
double ThroughModulation(YParameter* parameter, void* context, int32_t n, bool voice) {
  if (parameter == nullptr) return 0;
  const YValue* value = parameter->GetValueObject();
  double minimum = 0, maximum = 1, start = 0, target = 0;
  if (value == nullptr || !parameter->GetBlockRange(minimum, maximum, start, target)) {
    const double x = ClampUnit(parameter->GetNormalizedTarget());
    return value != nullptr ? value->FromNormalized(x) : x;
  }
  YParameterModulation* modulation = parameter->GetModulation();
  // Either test implies a modulation that is not null, which the call of GetModulatedValue below
  // relies on.
  const bool live = voice ? YParameter::IsVoiceModulated(parameter)
                          : modulation != nullptr && modulation->modulationActive;
  // Without live modulation the target is returned as it is, for a block too, with no trip through
  // the curve.
  if (!live) return target;
  const double p = PositionOf(*value, voice ? target : start, minimum, maximum);
  const double q = modulation->GetModulatedValue(p, ContextOf(context), n);
  return minimum + (maximum - minimum) * value->InverseCurve(q);
}

}  // namespace

double YParameter::GetModulatedValue(YParameter* parameter, void* context, int32_t n) {
  return ThroughModulation(parameter, context, n, false);
}

bool YParameter::IsVoiceModulated(YParameter* parameter) {
  const YParameterModulation* modulation = parameter != nullptr ? parameter->GetModulation() : nullptr;
  // Voices go by enabled and by a source, a count above 0 or drift; modulationActive, which the
  // block paths test, plays no part.
  return modulation != nullptr && modulation->enabled && (modulation->count > 0 || modulation->IsDriftActive());
}

double YParameter::GetVoiceValue(YParameter* parameter, void* context) {
  return ThroughModulation(parameter, context, 1, true);
}

double YParameter::GetModulatedValueForBlock(YParameter* parameter, void* context, int32_t n,
                                             float** channels) {
  // No value class here reads the block's channels for its mapping.
  static_cast<void>(channels);
  return GetModulatedValue(parameter, context, n);
}
