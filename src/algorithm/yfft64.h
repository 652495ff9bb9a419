#pragma once
// The real FFT in double precision that the linear-phase band filters use, and the release
// of a block from the signal kit's allocator.
//
// Spectra are in the packed layout of YFFT: element 0 the DC value, element 1 the Nyquist
// value, then the real and imaginary parts of bins 1 to N/2 - 1.
#include <cstdint>

#include "ipp/fft.h"
#include "ipp/memory.h"

// Frees a block of the kit's allocator and nulls the pointer; nothing for null.
template <typename T>
void FreeIppBuffer(T*& block) {
  if (block == nullptr) return;
  platform::IppFree(block);
  block = nullptr;
}

class YFFT64 {
 public:
  YFFT64() = default;
  ~YFFT64();
  YFFT64(const YFFT64&) = delete;
  YFFT64& operator=(const YFFT64&) = delete;

  // Nothing when n is the current size. Otherwise releases the setup and the work buffer
  // and builds the setup for 2^order points, order = floor(log2 n) (0 below 2), with the
  // inverse divided by N when normalise is set. Plans: set-up code only.
  void SetSize(int32_t n);
  // In place; each makes the work buffer on first use. Without a setup nothing happens.
  void Forward(double* data);
  void Inverse(double* data);
  // Makes the work buffer now, so that no transform has to: set-up code.
  void AllocateWorkBuffer() { EnsureWorkBuffer(); }

  int32_t size = 0;
  int32_t order = 0;
  bool normalise = true;
  uint8_t* workBuffer = nullptr;
  int32_t workSize = 0;
  platform::FftSetupReal64* setup = nullptr;
  uint8_t* setupMemory = nullptr;

 private:
  bool EnsureWorkBuffer();
};
