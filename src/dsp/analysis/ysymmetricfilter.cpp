/*
 * Smooths a block by padding it into a work buffer and running the kernel over that copy, either
 * directly or by FFT. The taps have to be set first; each processing call then pads the block with
 * n samples in front and at least n behind, and takes count results from the buffer. The buffers
 * and the kernel spectrum are kept between calls and grow as needed.
 */
#include "dsp/analysis/ysymmetricfilter.h"

#include <algorithm>
#include <cmath>

#include "dsp/analysis/yanalysisarrays.h"

namespace {
int32_t NextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

// A null pointer, or the object's own tap buffer, copies nothing and keeps the taps in place. The
// size is reset because the stored spectrum belongs to the former taps.
void YSymmetricFilter::SetTaps(const float* taps, int32_t halfLength) {
  halfLength_ = std::max(halfLength, 0);
  const int32_t count = 2 * halfLength_ + 1;
  yanalysis::GrowTo(taps_, count);
  if (taps != nullptr && taps != taps_.data) std::copy(taps, taps + count, taps_.data);
  fftSizeUsed_ = 0;
}

int32_t YSymmetricFilter::PrepareWork(int32_t count, bool forFFT) {
  const int32_t n = halfLength_;
  int32_t length = count + 2 * n;
  if (forFFT) {
    length = NextPowerOfTwo(length);
    if (length != fftSizeUsed_) {
      yanalysis::GrowTo(kernelSpectrum_, length);
      std::fill(kernelSpectrum_.data, kernelSpectrum_.data + length, 0.0f);
      std::copy(taps_.data, taps_.data + 2 * n + 1, kernelSpectrum_.data);
      fft_.SetSize(length);
      fft_.Forward(kernelSpectrum_.data);
      fftSizeUsed_ = length;
    }
  }
  yanalysis::GrowTo(work_, length);
  return length;
}

// Returning early for a count below 1 also protects PadHeld, which reads in[0] and in[count - 1].
bool YSymmetricFilter::PassesUnchanged(float* out, const float* in, int32_t count) const {
  if (count < 1) return true;
  if (halfLength_ > 1) return false;
  if (out != in) std::copy(in, in + count, out);
  return true;
}

int32_t YSymmetricFilter::PadHeld(const float* in, int32_t count, bool forFFT) {
  const int32_t n = halfLength_;
  const int32_t length = PrepareWork(count, forFFT);
  float* b = work_.data;
  std::fill(b, b + n, in[0]);
  std::copy(in, in + count, b + n);
  std::fill(b + n + count, b + length, in[count - 1]);
  return length;
}

// The direct form computes the sum of h[i] * b[m + i], the FFT form that of h[i] * b[2n + m - i],
// so the two agree only for symmetric taps. The first 2n values of the FFT result are skipped
// because the circular wrap mixes the end of the buffer into them.
void YSymmetricFilter::Convolve(float* out, int32_t count, int32_t length, bool forFFT) {
  const int32_t n = halfLength_;
  float* b = work_.data;
  if (forFFT) {
    fft_.Forward(b);
    MultiplyPackedSpectra(b, b, kernelSpectrum_.data, length, false);
    fft_.Inverse(b);
    if (std::fabs(fft_.scale - 1.0f) >= 1e-10f) {
      for (int32_t i = 0; i < length; ++i) b[i] *= fft_.scale;
    }
    std::copy(b + 2 * n, b + 2 * n + count, out);
    return;
  }
  // The direct form builds the result apart from the work buffer, since out may be the
  // input that the work buffer was filled from.
  yanalysis::GrowTo(product_, count);
  float* y = product_.data;
  const float* h = taps_.data;
  for (int32_t m = 0; m < count; ++m) y[m] = b[m] * h[0];
  for (int32_t i = 1; i <= 2 * n; ++i) {
    const float t = h[i];
    const float* shifted = b + i;
    for (int32_t m = 0; m < count; ++m) y[m] += shifted[m] * t;
  }
  std::copy(y, y + count, out);
}

void YSymmetricFilter::Process(float* out, const float* in, int32_t count, bool allowFFT) {
  if (PassesUnchanged(out, in, count)) return;
  const int32_t n = halfLength_;
  const bool forFFT = allowFFT && n >= kFftFromHalfLength;
  const int32_t length = PadHeld(in, count, forFFT);
  Convolve(out, count, length, forFFT);
}

void YSymmetricFilter::ProcessPeriodic(float* out, const float* in, int32_t count, bool allowFFT) {
  if (PassesUnchanged(out, in, count)) return;
  const int32_t n = halfLength_;
  const bool forFFT = allowFFT && n >= kFftFromHalfLength;
  const int32_t length = PrepareWork(count, forFFT);
  float* b = work_.data;
  // b[n + i] = in[i mod count]: the end of the period before it, its start after it, for
  // blocks of any length (a kernel wider than the block wraps more than once).
  for (int32_t j = 0; j < length; ++j) {
    // The remainder is negative in front of the block: with n 6 and count 4, j = 0 gives -2, which
    // becomes 2.
    int32_t i = (j - n) % count;
    if (i < 0) i += count;
    b[j] = in[i];
  }
  Convolve(out, count, length, forFFT);
}

// A maximum isn't a linear sum, so there is no FFT form. Starting from the first product rather
// than 0 keeps results right where all products are negative.
void YSymmetricFilter::MaxFilter(float* out, const float* in, int32_t count, float scale) {
  if (PassesUnchanged(out, in, count)) return;
  const int32_t n = halfLength_;
  PadHeld(in, count, false);
  const float* b = work_.data;
  yanalysis::GrowTo(product_, count);
  float* y = product_.data;
  const float* h = taps_.data;
  for (int32_t m = 0; m < count; ++m) y[m] = b[m] * h[0];
  for (int32_t i = 1; i <= 2 * n; ++i) {
    for (int32_t m = 0; m < count; ++m) y[m] = std::max(y[m], b[m + i] * h[i]);
  }
  for (int32_t m = 0; m < count; ++m) out[m] = y[m] * scale;
}
