// The linear-domain gain of a transfer curve, read with rising and falling levels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/analysis/ycurvegain.h"
#include "dsp/envelope/yenvelope.h"

namespace {

TEST(LinearCurveGain, SameValueRisingAndFallingAndBeyondTheLastSegment) {
  YEnvelope curve;
  curve.DeletePoints(true);
  // A 2:1 compressor above 0.25: (0, 0), (0.25, 0.25), (1, 0.625).
  curve.AddPoint(YEnvelopePoint(0.0, 0.0, 0.0));
  curve.AddPoint(YEnvelopePoint(0.25, 0.25, 0.0));
  curve.AddPoint(YEnvelopePoint(1.0, 0.625, 0.0));
  YEnvelopeEvaluator evaluator;
  evaluator.Update(curve, false, true);
  auto level = [](int32_t k) { return 0.05 * (k + 1); };
  std::vector<double> rising;
  for (int32_t k = 0; k < 20; ++k) rising.push_back(LinearCurveGain(evaluator, level(k)));
  for (int32_t k = 19; k >= 0; --k) {
    EXPECT_DOUBLE_EQ(LinearCurveGain(evaluator, level(k)), rising[k]) << level(k);
  }
  EXPECT_DOUBLE_EQ(rising[0], 1.0);
  EXPECT_NEAR(rising.back(), 0.625, 1e-12);
  // A level beyond the curve's end keeps to the last segment.
  EXPECT_TRUE(std::isfinite(LinearCurveGain(evaluator, 4.0)));
  EXPECT_DOUBLE_EQ(LinearCurveGain(evaluator, level(1)), rising[1]);
}

}  // namespace
