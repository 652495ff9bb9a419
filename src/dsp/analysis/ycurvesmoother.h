#pragma once
// Smoothing of the analyzer's display curves with Gaussian kernels whose width varies along
// the frequency axis: a small set of kernels of increasing width and a per-point map, taken
// from the SmoothnessEnv envelope, that says which width each point gets. A point between
// two kernels gets the interpolation of their two results. Smooth averages; SmoothMax takes
// a weighted maximum, which widens peaks instead of flattening them.
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "dsp/analysis/ysymmetricfilter.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"

class SmoothingKernel : public YSymmetricFilter {
 public:
  // The widest kernel there is: half the longest display curve on each side and then some.
  static constexpr double kMaximumWidth = 4096.0;

  explicit SmoothingKernel(double newWidth = 0.0);

  // Gaussian taps e^-(2k/a)^2 (mixed toward 1 by the flatness), normalised to sum 1.
  void SetShape(double a, double b);
  void Convolve(const float* in, float* out, int32_t n, bool allowFFT) { Process(out, in, n, allowFFT); }
  // Each neighbour counts with its Gaussian weight before normalisation, the centre with 1.
  void MaxFilter(const float* in, float* out, int32_t n) {
    YSymmetricFilter::MaxFilter(out, in, n, static_cast<float>(total));
  }

  double width = -1.0;
  double flatness = 0.0;
  double total = 1.0;
};

class CurveSmoother {
 public:
  CurveSmoother();

  void Smooth(const float* in, float* out, int32_t n, bool allowFFT);
  void SmoothMax(const float* in, float* out, int32_t n);
  void SetWidths(double lowest, double highest);
  void ResizeKernels(int32_t n, bool truncate);
  void TruncateKernels(int32_t n, bool forget);

  int32_t GetKernelCount() const { return kernels.count; }
  SmoothingKernel& GetKernel(int32_t i) { return *kernels[i]; }

  YOwnedPointerArray<SmoothingKernel> kernels;
  double lowestWidth = 0.0;
  double highestWidth = 0.0;
  YEnvelope SmoothnessEnv;
  YEnvelopeEvaluator evaluator;
  YFloatArray map;
  int32_t mapCount = 0;
  YCriticalSection lock;

 private:
  template <typename Pass>
  void Run(const float* in, float* out, int32_t n, Pass pass);
};
