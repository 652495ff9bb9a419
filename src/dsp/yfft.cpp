/*
 * Wraps the platform's real and complex FFTs, multiplies spectra, and cuts a stream into
 * overlapping frames that are windowed and transformed. Both transform classes plan in SetSize and
 * take a null setup to mean there is nothing to run, so a failed plan turns later transforms into
 * no-ops. The real one also owns a work buffer that belongs to its setup and is made on demand.
 * YOverlapFrame builds on it: Setup derives the overlap and plans, Reset empties the frame, and
 * AddSamples fills it, transforms a windowed copy and slides the kept samples to the front.
 */
#include "dsp/yfft.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "dsp/kernels/ykernels.h"
#include "ipp/memory.h"
#include "win32/aligned_memory.h"

// ---------------------------------------------------------------------------------------
// YFFT

uint8_t* NewFftWorkBuffer(int32_t bytes) {
  if (bytes < 1) return nullptr;
  try {
    return static_cast<uint8_t*>(
        platform::AlignedZeroedMalloc(static_cast<std::size_t>(bytes), platform::kIppAlignment));
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes null here, so AllocateWorkBuffer answers false and the
    // transform returns early instead of throwing.
    return nullptr;
  }
}

void FreeFftWorkBuffer(uint8_t*& block) {
  platform::AlignedFree(block);
  block = nullptr;
}

void YFFT::SetSize(int32_t n) {
  // A null setup never counts as built, so after a failed build or a Release the same size is
  // planned again.
  if (n == size && setup != nullptr && builtDivideInverse == divideInverse) return;
  workSize_ = 0;
  platform::IppFree(setupMemory);
  // The work buffer goes with the setup because its byte size was reported for that setup; kept
  // across a size change, it could be too small.
  FreeFftWorkBuffer(workBuffer_);
  setupMemory = nullptr;
  workBuffer_ = nullptr;
  setup = nullptr;
  order = 0;
  // Counting halvings rounds down to a power of two: 1024 gives order 10, while 1000 gives 9, a
  // 512-point transform.
  for (int32_t m = n; m >= 2; m >>= 1) ++order;
  const platform::FftScaling scaling =
      divideInverse ? platform::FftScaling::kDivideInverseByN : platform::FftScaling::kNoScaling;
  int32_t setupSize = 0;
  int32_t initSize = 0;
  int32_t bytes = 0;
  // The transform's vector passes run the instruction set the kernel table binds.
  ykernels::BindPlatformFft();
  // The sizes are asked with the fast hint and the setup built with the accurate one,
  // as the kit's users do; status codes are not reported (a failure leaves no setup).
  if (platform::FftGetSizeReal32(order, scaling, platform::FftHint::kFast, &setupSize,
                                 &initSize, &bytes) == platform::FftStatus::kOk) {
    setupMemory = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
    auto* initBuffer = static_cast<uint8_t*>(platform::IppMalloc(initSize));
    platform::FftInitReal32(&setup, order, scaling, platform::FftHint::kAccurate,
                            setupMemory, initBuffer);
    // The init buffer serves the build alone, whereas setupMemory must stay for as long as setup
    // is used, since setup points into it.
    platform::IppFree(initBuffer);
    if (setup == nullptr) {
      platform::IppFree(setupMemory);
      setupMemory = nullptr;
    } else {
      workSize_ = bytes;
    }
  }
  size = n;
  builtDivideInverse = divideInverse;
}

void YFFT::Release() {
  platform::IppFree(setupMemory);
  FreeFftWorkBuffer(workBuffer_);
  setupMemory = nullptr;
  workBuffer_ = nullptr;
  setup = nullptr;
  workSize_ = 0;
}

bool YFFT::AllocateWorkBuffer() {
  if (setup == nullptr) return false;
  if (workBuffer_ == nullptr) workBuffer_ = NewFftWorkBuffer(workSize_);
  return workBuffer_ != nullptr;
}

void YFFT::Forward(float* data) {
  if (data == nullptr || !AllocateWorkBuffer()) return;
  platform::FftForwardPacked(data, setup, workBuffer_);
}

void YFFT::Inverse(float* data) {
  if (data == nullptr || !AllocateWorkBuffer()) return;
  platform::FftInversePacked(data, setup, workBuffer_);
}

// Pair 0 holds DC and Nyquist, so gains[0] scales both.
void YFFT::InverseWeighted(const float* pairs, const float* gains, float* out) {
  if (pairs == nullptr || gains == nullptr || out == nullptr || !AllocateWorkBuffer()) return;
  platform::FftInversePackedWeighted(pairs, gains, out, setup, workBuffer_);
}

// ---------------------------------------------------------------------------------------
// YComplexFFT

bool YComplexFFT::SetSize(int32_t n) {
  int32_t order = 0;
  for (int32_t m = n; m >= 2; m >>= 1) ++order;
  // The rounded size is compared, so asking for 1000 after 512 keeps the existing setup.
  if (setup_ != nullptr && size == (int32_t{1} << order)) return true;
  Release();
  // Remains 0 on the failure paths below; the real size is stored once a setup exists.
  size = 0;
  int32_t setupSize = 0;
  int32_t initSize = 0;
  int32_t workSize = 0;
  if (platform::FftGetSizeComplex32(order, platform::FftScaling::kNoScaling,
                                    platform::FftHint::kAccurate, &setupSize, &initSize,
                                    &workSize) != platform::FftStatus::kOk) {
    return false;
  }
  setupMemory_ = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
  if (setupMemory_ == nullptr) return false;
  platform::FftInitComplex32(&setup_, order, platform::FftScaling::kNoScaling,
                             platform::FftHint::kAccurate, setupMemory_, nullptr);
  if (setup_ == nullptr) {
    Release();
    return false;
  }
  size = int32_t{1} << order;
  return true;
}

void YComplexFFT::Release() {
  platform::IppFree(setupMemory_);
  setupMemory_ = nullptr;
  setup_ = nullptr;
}

void YComplexFFT::Forward(const float* in, float* out) const {
  if (setup_ == nullptr || in == nullptr || out == nullptr) return;
  platform::FftForwardComplex(in, out, setup_, nullptr);
}

void YComplexFFT::Inverse(const float* in, float* out) const {
  if (setup_ == nullptr || in == nullptr || out == nullptr) return;
  platform::FftInverseComplex(in, out, setup_, nullptr);
}

// ---------------------------------------------------------------------------------------
// YOverlapFrame

int32_t OverlapKeptSamples(int32_t frameSize, double overlap) {
  const double wanted = overlap * static_cast<double>(frameSize);
  const int32_t most = frameSize - 1;
  // The negated test sends NaN here along with zero and negative overlaps.
  if (most <= 0 || !(wanted > 0.0)) return 0;
  // Limiting before the cast keeps the conversion in range and the hop at one sample or more. With
  // N = 1024, an overlap of 0.875 keeps 896 (hop 128) and 1.0 keeps 1023 (hop 1).
  if (wanted >= static_cast<double>(most)) return most;
  return static_cast<int32_t>(wanted);
}

namespace {

// Grows the count to n (never shrinks); new elements are zero.
void GrowTo(YFloatArray& array, int32_t n) {
  if (array.count < n) array.AppendFill(n - array.count, 0.0f);
}

}  // namespace

YOverlapFrame::YOverlapFrame() = default;

YOverlapFrame::~YOverlapFrame() { fft.Release(); }

void YOverlapFrame::Setup() {
  const int32_t n = frameSize;
  fill = std::min(fill, n);
  window.Ensure(n, kWindowHann, false);
  keptSamples = OverlapKeptSamples(n, overlap);
  overlapFraction = n > 0 ? static_cast<double>(keptSamples) / n : 0.0;
  // Taken from the wanted overlap rather than the truncated count, so the two fractions need not
  // sum to 1: N = 10 with overlap 0.75 keeps 7 samples, giving 0.7 and 0.25.
  hopFraction = 1.0 - overlap;
  GrowTo(inputFrame, n);
  GrowTo(workFrame, n);
  if (n > 0) {
    fft.SetSize(n);
    fft.AllocateWorkBuffer();
  }
}

void YOverlapFrame::Reset() {
  if (frameSize == 0) return;
  fill = 0;
  inputFrame.ZeroElements();
  workFrame.ZeroElements();
}

void YOverlapFrame::OnFrame(int32_t, float*) {}
void YOverlapFrame::OnWindowed(int32_t, float*) {}
void YOverlapFrame::OnSpectrum(int32_t, float*) {}

void YOverlapFrame::AddSamples(const float* samples, int32_t count) {
  const int32_t n = frameSize;
  const int32_t kept = keptSamples;
  if (n < 1 || samples == nullptr) return;
  // Besides refusing a frame whose arrays are too short for N, this ensures kept < n, without
  // which the loop below could refill the same frame forever without consuming input.
  if (inputFrame.count < n || workFrame.count < n || window.coefficients.count < n || kept < 0 ||
      kept >= n) {
    return;
  }
  fft.SetSize(n);
  fill = std::clamp(fill, 0, n);
  while (count > 0) {
    // Can be 0 when Setup shrank the frame and left it full; the frame then runs at once and the
    // samples go in after the slide.
    const int32_t take = std::min(count, n - fill);
    std::memcpy(inputFrame.data + fill, samples, sizeof(float) * static_cast<size_t>(take));
    fill += take;
    if (fill == n) {
      // Changes this hook makes to the raw frame also reach later frames, through the samples kept
      // below.
      OnFrame(n, inputFrame.data);
      const float* in = inputFrame.data;
      const float* w = window.coefficients.data;
      float* work = workFrame.data;
      for (int32_t i = 0; i < n; ++i) work[i] = in[i] * w[i];
      OnWindowed(n, workFrame.data);
      fft.Forward(workFrame.data);
      OnSpectrum(n, workFrame.data);
      // Source and destination overlap when more than half the frame is kept, hence memmove: with
      // N = 8 and 6 kept, samples 2 to 7 move to 0 to 5.
      std::memmove(inputFrame.data, inputFrame.data + (n - kept),
                   sizeof(float) * static_cast<size_t>(kept));
      fill = kept;
    }
    count -= take;
    samples += take;
  }
}

namespace {

// The packed spectra's complex bins, two at a time: a * b with a = (ar, ai), b = (br, bi).
inline __m128 ComplexProduct(__m128 a, __m128 b) {
  // Computes (ar*br, ar*bi) + (-ai*bi, ai*br) per value; the sign mask flips just the real lanes.
  // For (1, 2) times (3, 4) that is (3, 4) + (-8, 6) = (-5, 10).
  const __m128 re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
  const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  return _mm_add_ps(_mm_mul_ps(re, b), _mm_xor_ps(_mm_mul_ps(im, swapped), negateReal));
}

}  // namespace

void MultiplyComplexSpectra(float* out, const float* a, const float* b, int32_t points,
                            bool accumulate) {
  const int32_t n = 2 * points;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Unaligned access is needed because MultiplyPackedSpectra passes pointers two floats into its
    // arrays.
    const __m128 p = ComplexProduct(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k));
    _mm_storeu_ps(out + k, accumulate ? _mm_add_ps(_mm_loadu_ps(out + k), p) : p);
  }
  for (; k < n; k += 2) {
    // Both parts are computed before either is stored, so that out may be a or b.
    const float re = a[k] * b[k] - a[k + 1] * b[k + 1];
    const float im = a[k] * b[k + 1] + a[k + 1] * b[k];
    out[k] = (accumulate ? out[k] : 0.0f) + re;
    out[k + 1] = (accumulate ? out[k + 1] : 0.0f) + im;
  }
}

void MultiplyPackedSpectra(float* acc, const float* a, const float* b, int32_t n, bool accumulate) {
  if (n < 2) {
    if (n == 1) acc[0] = (accumulate ? acc[0] : 0.0f) + a[0] * b[0];
    return;
  }
  if (accumulate) {
    // DC and Nyquist are separate real values; a complex product would mix them into each other.
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];
  } else {
    acc[0] = a[0] * b[0];
    acc[1] = a[1] * b[1];
  }
  // For n = 8 this leaves three complex bins: two go through the vector step and one through the
  // scalar loop.
  MultiplyComplexSpectra(acc + 2, a + 2, b + 2, (n - 2) / 2, accumulate);
}
