#pragma once
// The gain of a dynamics transfer curve in the linear-domain mode: curve(x) / x, through the
// curve's own evaluator, whose segment cursor makes slowly changing levels cost a constant
// amount of work and stops at the last segment for a level beyond the curve's end.
#include "dsp/envelope/yenvelopeevaluator.h"

inline double LinearCurveGain(YEnvelopeEvaluator& evaluator, double x) {
  return evaluator.GetValue(x) / x;
}
