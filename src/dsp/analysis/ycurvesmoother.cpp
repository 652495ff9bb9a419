/*
 * Blends the results of several Gaussian kernels point by point. SetWidths turns a width range
 * into a kernel list, and Run renders the smoothness envelope into a cached map of fractional
 * kernel indices, one per point. Smooth and SmoothMax differ only in the pass they hand to Run,
 * which applies each kernel to the whole curve before mixing neighbouring results.
 */
#include "dsp/analysis/ycurvesmoother.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp/analysis/yanalysisarrays.h"
#include "dsp/yscratchbuffer.h"

SmoothingKernel::SmoothingKernel(double newWidth) { SetShape(newWidth, 0.0); }

void SmoothingKernel::SetShape(double a, double b) {
  if (std::fabs(a - width) < 1e-10 && std::fabs(b - flatness) < 1e-10) return;
  // A width from a state is bounded, so that no setting asks for millions of taps.
  if (!std::isfinite(a)) a = 0.0;
  a = std::min(a, kMaximumWidth);
  width = a;
  flatness = b;
  const int32_t d = static_cast<int32_t>(std::ceil(a));
  if (d < 1) {
    halfLength_ = std::max(d, 0);
    return;
  }
  SetTaps(nullptr, d);
  float* taps = taps_.data;
  taps[d] = 1.0f;
  // The outermost tap weighs e^-4 or less, because d is at least a. With a = 2, h is 1 and the
  // side taps are e^-1 = 0.368 and e^-4 = 0.018.
  const double h = 2.0 / a;
  for (int32_t k = 1; k <= d; ++k) {
    const double x = k * h;
    taps[d - k] = std::exp(static_cast<float>(-(x * x)));
  }
  if (std::fabs(b) >= 1e-10) {
    const float fb = static_cast<float>(b);
    for (int32_t k = 1; k <= d; ++k) taps[d - k] = taps[d - k] * (1 - fb) + fb;
  }
  float leftSum = 0.0f;
  for (int32_t k = 1; k <= d; ++k) {
    taps[d + k] = taps[d - k];
    leftSum += taps[d - k];
  }
  // With those taps each side sums to 0.386, so total is 1.772 and the centre tap ends at 0.564.
  // MaxFilter later needs total to undo this scaling.
  total = 2.0 * leftSum + 1.0;
  const float factor = static_cast<float>(1.0 / total);
  for (int32_t i = 0; i < 2 * d + 1; ++i) taps[i] *= factor;
}

CurveSmoother::CurveSmoother() {
  // A settings load writes the envelope under the same lock a smoothing pass reads it under.
  SmoothnessEnv.Lock = &lock;
  SmoothnessEnv.SetLine(1.0, 0.0);
}

void CurveSmoother::SetWidths(double lo, double hi) {
  if (!std::isfinite(lo)) lo = 1.0;
  if (!std::isfinite(hi)) hi = lo;
  const double c = std::min(std::max(lo, 1.0), SmoothingKernel::kMaximumWidth);
  const double e = std::min(std::max(hi, c), SmoothingKernel::kMaximumWidth);
  if (std::fabs(e - highestWidth) < 1e-10 && std::fabs(lowestWidth - c) < 1e-10) return;
  lowestWidth = c;
  highestWidth = e;
  // The factor is 1 / ln 2, so g counts the doublings from c to e, rounded up. Widths 1 to 6 give
  // g = 3 and four kernels of widths 1, 1.56, 3.22 and 6.
  const int32_t g = static_cast<int32_t>(std::ceil(std::log(e / c) * 1.4426950408889634));
  if (g > 0) {
    ResizeKernels(g + 1, true);
    for (int32_t i = 0; i <= g; ++i) {
      kernels[i]->SetShape(c + (e - c) * (static_cast<double>(i) * i) / (static_cast<double>(g) * g), 0.0);
    }
  } else if (c > 1) {
    ResizeKernels(1, true);
    kernels[0]->SetShape(c, 0.0);
  } else {
    TruncateKernels(0, false);
  }
  // The map is scaled by the kernel count, so a new list makes it stale; a zero mapCount forces
  // Run to rebuild it.
  evaluator.Clear();
  mapCount = 0;
}

void CurveSmoother::ResizeKernels(int32_t n, bool truncate) {
  if (n < kernels.count && truncate) TruncateKernels(n, false);
  while (kernels.count < n) {
    auto kernel = std::make_unique<SmoothingKernel>(1.0);
    kernels.Add(kernel.get());
    kernel.release();
  }
}

void CurveSmoother::TruncateKernels(int32_t n, bool forget) {
  if (n >= kernels.count) return;
  kernels.SetCount(std::max(n, 0), forget);
}

template <typename Pass>
void CurveSmoother::Run(const float* in, float* out, int32_t n, Pass pass) {
  if (n < 1) return;
  // Even a single kernel is used under the lock: a settings load may rebuild the list while
  // the GUI smooths.
  YLock guard(&lock, true, true);
  const int32_t g = kernels.count;
  if (g == 0) {
    if (out != in) std::copy(in, in + n, out);
    return;
  }
  if (g == 1) {
    pass(*kernels[0], in, out, n);
    return;
  }
  const bool changed = evaluator.Update(SmoothnessEnv, false, false);
  if (changed || n != mapCount) {
    yanalysis::GrowTo(map, n);
    const double dx = 1.0 / std::max(n - 1, 1);
    std::fill(map.data, map.data + n, 0.0f);
    evaluator.RenderBlock(map.data, 0.0, dx, n);
    // With four kernels an envelope value of 0.5 becomes 0.25 * 3 = 0.75, three quarters of the
    // way from kernel 0 to kernel 1.
    for (int32_t j = 0; j < n; ++j) map[j] = map[j] * map[j] * static_cast<float>(g - 1);
    mapCount = n;
  }
  YScratchBuffer* results = YScratchBuffer::Acquire(g * n * static_cast<int32_t>(sizeof(float)));
  float* r = results->data;
  // Row i of the scratch holds kernel i's curve. Here out is written only after every pass has
  // read in, so both may be the same buffer.
  for (int32_t i = 0; i < g; ++i) pass(*kernels[i], in, r + i * n, n);
  for (int32_t j = 0; j < n; ++j) {
    const float q = map[j];
    const int32_t i = static_cast<int32_t>(q);
    if (!(q >= 0.0f) || i < 0) {
      out[j] = r[j];
    } else if (i >= g - 1) {
      // The last kernel has no wider neighbour; interpolating here would read a row past the
      // scratch data.
      out[j] = r[(g - 1) * n + j];
    } else {
      const float a = r[i * n + j];
      out[j] = a + (q - i) * (r[(i + 1) * n + j] - a);
    }
  }
  YScratchBuffer::Release(results);
}

void CurveSmoother::Smooth(const float* in, float* out, int32_t n, bool allowFFT) {
  Run(in, out, n, [allowFFT](SmoothingKernel& k, const float* a, float* b, int32_t m) {
    k.Convolve(a, b, m, allowFFT);
  });
}

void CurveSmoother::SmoothMax(const float* in, float* out, int32_t n) {
  Run(in, out, n, [](SmoothingKernel& k, const float* a, float* b, int32_t m) { k.MaxFilter(a, b, m); });
}
