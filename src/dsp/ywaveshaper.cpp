// The waveshaper record: SetShape and the per-sample operations it installs, one family of
// functions per shape (bare curve, anti-aliased step, per-sample and block forms per mode).
// The block kernels of the table do the same work four samples at a time.
#include "dsp/ywaveshaper.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace {

using ywaveshaper::kContinuationOffset;
using ywaveshaper::kContinuationSlope;
using ywaveshaper::kCubicCoefficient;
using ywaveshaper::kEqualInputs;
using ywaveshaper::kNegligible;
using ywaveshaper::kScaledInput;
using SampleOperation = YWaveshaper::SampleOperation;
using BlockOperation = YWaveshaper::BlockOperation;

std::atomic<bool> g_saturationAntialiasing{true};

// ---- curves: f(u) in single precision, the antiderivative and the curve in double ----

template <int C>
float Curve(float u);
template <>
float Curve<0>(float u) {
  return std::sin(u);
}
template <>
float Curve<1>(float u) {
  const float u2 = u * u;
  return u - (kCubicCoefficient * u2 * u + kCubicCoefficient * u2);
}
template <>
float Curve<2>(float u) {
  const float e = u - 1.0f;
  return 1.0f - e * e;
}
template <>
float Curve<4>(float u) {
  return std::tanh(u);
}
template <>
float Curve<5>(float u) {
  const float u2 = u * u;
  return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}
template <>
float Curve<6>(float u) {
  return std::atan(u);
}

// The bare curve c(t) = f(t drive) inverseDrive; for shape 3, t / (1 + (drive t)^2).
template <int C>
float Scaled(const YWaveshaper* w, float t) {
  if constexpr (C == 3) {
    const float d = w->drive * t;
    return t / (1.0f + d * d);
  } else {
    return Curve<C>(t * w->drive) * w->inverseDrive;
  }
}

// F(b) within full scale.
template <int C>
double Antiderivative(double b) {
  const double b2 = b * b;
  if constexpr (C == 0) return 1.0 - std::cos(b);
  if constexpr (C == 1) return b2 * (b2 * -0.0375 + 0.5 + std::fabs(b) * -0.05);
  if constexpr (C == 2) return -0.3333333333333333 * std::fabs(b) * b2 + b2;
  if constexpr (C == 3) return 0.5 * std::log(b2 + 1.0);
  if constexpr (C == 4) return std::log(std::cosh(std::fabs(b)));
  if constexpr (C == 5) {
    return 0.05555555555555555 * b2 - ywaveshaper::kRationalTanhOffset +
           1.3333333333333333 * std::log(9.0 * b2 + 27.0);
  }
  if constexpr (C == 6) return std::fabs(b) * std::atan(std::fabs(b)) - 0.5 * std::log(b2 + 1.0);
}

// F'(b): the curve on the signed scaled input.
template <int C>
double Derivative(double b) {
  if constexpr (C == 0) return std::sin(b);
  if constexpr (C == 1) return b - 0.15 * b * b * b - 0.15 * b * std::fabs(b);
  if constexpr (C == 2) return 2.0 * b - b * std::fabs(b);
  if constexpr (C == 3) return b / (b * b + 1.0);
  if constexpr (C == 4) return std::tanh(b);
  if constexpr (C == 5) return b * (b * b + 27.0) / (9.0 * b * b + 27.0);
  if constexpr (C == 6) return std::atan(b);
}

// The triangle fold with the processor's truncation (out of range gives INT32_MIN, even).
float Fold(float z) {
  if (z <= 1.0f) return z;
  const int32_t n = _mm_cvtt_ss2si(_mm_set_ss(z));
  const float r = z - static_cast<float>(n);
  return (n & 1) != 0 ? 1.0f - r : r;
}

// s = y with the sign of x; d = s - x; m = min(|d|, |s|); out = x + mix (d + asymmetry m^2).
float Output(const YWaveshaper* w, float x, float y) {
  const float s = std::copysign(y, x);
  const float d = s - x;
  const float m = std::min(std::fabs(d), std::fabs(s));
  return x + w->mix * (d + w->asymmetry * (m * m));
}

// ---- per-sample operations ----

template <int C>
float Bare(const YWaveshaper* w, YWaveshaperState* /*state*/, float x) {
  return Scaled<C>(w, x);
}

template <int C>
float Plain(const YWaveshaper* w, YWaveshaperState* /*state*/, float x) {
  const float v = std::fabs(x);
  const float y = v >= 1.0f ? w->ceiling : Scaled<C>(w, v) * w->gain;
  return Output(w, x, y);
}

template <int C>
float Knee(const YWaveshaper* w, YWaveshaperState* /*state*/, float x) {
  const float v = std::fabs(x);
  float y;
  if (v < w->amount) {
    y = v * w->gain;
  } else if (v >= 1.0f) {
    y = w->ceiling;
  } else {
    y = (Scaled<C>(w, v - w->amount) + w->amount) * w->gain;
  }
  return Output(w, x, y);
}

template <int C>
float Folded(const YWaveshaper* w, YWaveshaperState* /*state*/, float x) {
  return Output(w, x, Scaled<C>(w, Fold(std::fabs(x))) * w->gain);
}

template <int C>
float KneeFolded(const YWaveshaper* w, YWaveshaperState* /*state*/, float x) {
  const float v = std::fabs(x);
  float y;
  if (v < w->amount) {
    y = v * w->gain;
  } else {
    float t = v - w->amount;
    if (v > 1.0f) t = Fold(t * w->foldScale) * (1.0f - w->amount);
    y = (Scaled<C>(w, t) + w->amount) * w->gain;
  }
  return Output(w, x, y);
}

// One anti-aliased step: the difference quotient of the antiderivative between the previous
// scaled input and this one. Where the two coincide the quotient is replaced by its limit,
// the curve at the input, so that a constant input (silence after a signal in particular)
// settles on the curve's value instead of holding the last step's quotient for as long as
// it lasts.
template <int C>
double AntiAliasedStep(YWaveshaperState* state, float x) {
  const double b = static_cast<double>(x) * kScaledInput[C];
  const bool beyond = std::fabs(x) > 1.0f;
  const double antiderivative =
      beyond ? kContinuationSlope[C] * std::fabs(b) - kContinuationOffset[C] : Antiderivative<C>(b);
  const double step = b - state->lastInput;
  double q;
  if (std::fabs(step) > kEqualInputs) {
    q = (antiderivative - state->lastAntiderivative) / step;
  } else {
    q = beyond ? std::copysign(kContinuationSlope[C], b) : Derivative<C>(b);
  }
  state->lastInput = b;
  state->lastAntiderivative = antiderivative;
  state->lastOutput = q;
  return q;
}

template <int C>
float AntiAliasedShape(const YWaveshaper* /*w*/, YWaveshaperState* state, float x) {
  return static_cast<float>(AntiAliasedStep<C>(state, x));
}

template <int C>
float AntiAliased(const YWaveshaper* w, YWaveshaperState* state, float x) {
  const float s = static_cast<float>(AntiAliasedStep<C>(state, x)) * w->gain;
  const float d = s - x;
  const float m = std::min(std::fabs(d), std::fabs(s));
  return x + w->mix * (d + w->asymmetry * (m * m));
}

// The block form of a per-sample operation. In anti-aliased mode it carries the channel's
// state like the kernel does.
template <SampleOperation op>
void Block(const YWaveshaper* w, YWaveshaperState* state, const float* in, float* out,
           int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = op(w, state, in[i]);
}

float PassSample(const YWaveshaper* /*w*/, YWaveshaperState* /*state*/, float x) { return x; }

void PassBlock(const YWaveshaper* /*w*/, YWaveshaperState* /*state*/, const float* in, float* out,
               int32_t count) {
  if (count <= 0 || in == out) return;
  std::memmove(out, in, static_cast<size_t>(count) * sizeof(float));
}

// ---- the families SetShape installs ----

struct Family {
  SampleOperation shapeSample;
  SampleOperation processSample;
  BlockOperation processBlock;
};

template <SampleOperation bare, SampleOperation op>
constexpr Family kFamily = {bare, op, &Block<op>};

// Per shape code: plain, knee, anti-aliased (codes 7 and 8: folded, knee folded, unused).
template <int C>
constexpr Family kShapeFamilies[3] = {kFamily<&Bare<C>, &Plain<C>>, kFamily<&Bare<C>, &Knee<C>>,
                                      kFamily<&AntiAliasedShape<C>, &AntiAliased<C>>};
template <int C>
constexpr Family kFoldedFamilies[3] = {kFamily<&Bare<C>, &Folded<C>>,
                                       kFamily<&Bare<C>, &KneeFolded<C>>,
                                       kFamily<&Bare<C>, &Folded<C>>};

constexpr const Family* kFamilies[ywaveshaper::kShapeCount] = {
    kShapeFamilies<0>, kShapeFamilies<1>, kShapeFamilies<2>,  kShapeFamilies<3>, kShapeFamilies<4>,
    kShapeFamilies<5>, kShapeFamilies<6>, kFoldedFamilies<1>, kFoldedFamilies<6>};

// The bare curve of each code, also in anti-aliased mode.
constexpr SampleOperation kBareCurves[ywaveshaper::kShapeCount] = {
    &Bare<0>, &Bare<1>, &Bare<2>, &Bare<3>, &Bare<4>, &Bare<5>, &Bare<6>, &Bare<1>, &Bare<6>};

constexpr double kSameAmount = 1e-10;
constexpr double kWholeAmount = 0.9999999999;
constexpr double kFoldScaleLimit = 100000.0;

}  // namespace

bool SaturationAntialiasing() { return g_saturationAntialiasing.load(std::memory_order_relaxed); }

void SetSaturationAntialiasing(bool on) {
  g_saturationAntialiasing.store(on, std::memory_order_relaxed);
}

YWaveshaper::YWaveshaper()
    : mix(1.0f),
      amount(0.0f),
      asymmetry(0.0f),
      shape(-1),
      antiAliased(true),
      normalize(true),
      curveEnd(0.0f),
      gain(0.0f),
      ceiling(0.0f),
      drive(0.0f),
      inverseDrive(0.0f),
      foldScale(0.0f),
      processSample(&PassSample),
      shapeSample(&PassSample),
      processBlock(&PassBlock),
      blockKernel(&PassBlock) {}

void YWaveshaper::SetShape(int32_t newShape, double newAmount, bool newNormalize,
                           bool allowAntiAliasing) {
  const bool aa = newAmount <= kNegligible && SaturationAntialiasing() && allowAntiAliasing &&
                  newShape < FoldedCubic;
  const float storedAmount = static_cast<float>(newAmount);
  if (newShape == shape && aa == antiAliased && newNormalize == normalize &&
      std::fabs(static_cast<double>(amount - storedAmount)) < kSameAmount) {
    return;
  }
  shape = newShape;
  amount = storedAmount;
  antiAliased = aa;
  normalize = newNormalize;

  const bool knee = newAmount > kNegligible;
  if (knee) {
    const double s = newAmount >= kWholeAmount ? 1.0 : 1.0 / (1.0 - newAmount);
    drive = static_cast<float>(s);
    inverseDrive = static_cast<float>(1.0 - newAmount);
    foldScale = static_cast<float>(std::min(s, kFoldScaleLimit));
  } else {
    drive = inverseDrive = foldScale = 1.0f;
  }

  if (newShape < 0 || newShape >= ywaveshaper::kShapeCount) {
    shapeSample = processSample = &PassSample;
    processBlock = blockKernel = &PassBlock;
    curveEnd = gain = ceiling = 1.0f;
    return;
  }

  drive *= ywaveshaper::kDriveConstant[newShape];
  inverseDrive *= ywaveshaper::kInverseConstant[newShape];
  const Family& family = kFamilies[newShape][aa ? 2 : knee ? 1 : 0];
  shapeSample = family.shapeSample;
  processSample = family.processSample;
  processBlock = family.processBlock;
  blockKernel = YVectorKernels::GetWaveshaperKernel(aa, knee, newShape >= FoldedCubic, newShape);

  curveEnd = gain = ceiling = 1.0f;
  curveEnd = kBareCurves[newShape](this, nullptr, 1.0f - amount);
  if (newNormalize) {
    gain = 1.0f / (amount + curveEnd);
    if (aa) gain *= inverseDrive;
  } else {
    ceiling = amount + curveEnd;
  }
}
