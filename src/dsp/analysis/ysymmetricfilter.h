#pragma once
// A block smoother with an odd-length FIR kernel of 2n + 1 taps centred on each sample. Its
// edge-holding form extends the block by its first and last values (spectra, display
// curves); its periodic form treats the block as one period and wraps the kernel around the
// ends (single-cycle wave tables). Kernels of 31 or more taps per side go through FFT fast
// convolution, whose transformed kernel is kept per FFT size.
//
// Not thread-safe: the work buffers belong to the object, so one thread at a time.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/yfft.h"

class YSymmetricFilter {
 public:
  // From this half-length on the FFT path is taken where it is allowed.
  static constexpr int32_t kFftFromHalfLength = 31;

  YSymmetricFilter() = default;
  YSymmetricFilter(const YSymmetricFilter&) = delete;
  YSymmetricFilter& operator=(const YSymmetricFilter&) = delete;

  // The 2n + 1 taps; a half-length below 1 means no smoothing.
  void SetTaps(const float* taps, int32_t halfLength);
  // out[m] = sum of taps[i] * in[m - n + i], the ends extended by their edge values. out may
  // be in.
  void Process(float* out, const float* in, int32_t count, bool allowFFT);
  // The same with the block as one period: the kernel wraps around its ends.
  void ProcessPeriodic(float* out, const float* in, int32_t count, bool allowFFT);
  // out[m] = scale * max over i of taps[i] * in[m - n + i], ends extended.
  void MaxFilter(float* out, const float* in, int32_t count, float scale);

  int32_t GetHalfLength() const { return halfLength_; }
  const float* GetTaps() const { return taps_.data; }
  // Forgets the transformed kernel, so that the next FFT pass builds it again.
  void InvalidateSpectrum() { fftSizeUsed_ = 0; }

 protected:
  YFloatArray taps_;
  int32_t halfLength_ = 0;

 private:
  // The padded length for count samples (count + 2n on the direct path, the next power of
  // two of that on the FFT path, where the kernel spectrum is rebuilt when the size
  // changed), with the work buffer grown to hold it.
  int32_t PrepareWork(int32_t count, bool forFFT);
  // A half-length of 1 or less smooths nothing: out is a copy of in.
  bool PassesUnchanged(float* out, const float* in, int32_t count) const;
  // The work buffer filled with in, extended at both ends by its edge values.
  int32_t PadHeld(const float* in, int32_t count, bool forFFT);
  // Convolves the padded work buffer and writes the count results to out.
  void Convolve(float* out, int32_t count, int32_t length, bool forFFT);

  YFloatArray work_;
  YFloatArray product_;
  YFFT fft_;
  int32_t fftSizeUsed_ = 0;
  YFloatArray kernelSpectrum_;
};
