/*
 * Builds a double-precision FFT setup for one size and runs packed transforms in place through it;
 * a null setup makes both transforms do nothing.
 */
#include "algorithm/yfft64.h"

#include "dsp/yfft.h"

YFFT64::~YFFT64() {
  FreeIppBuffer(setupMemory);
  FreeFftWorkBuffer(workBuffer);
}

void YFFT64::SetSize(int32_t n) {
  if (n == size) return;
  FreeIppBuffer(setupMemory);
  FreeFftWorkBuffer(workBuffer);
  setup = nullptr;
  workSize = 0;
  order = 0;
  // Rounds down to a power of two: n = 1000 halves 9 times, giving 512 points, while size still
  // records 1000.
  for (int32_t m = n; m >= 2; m >>= 1) ++order;
  // A later change of normalise takes effect only when SetSize is next called with a different n.
  const platform::FftScaling scaling =
      normalise ? platform::FftScaling::kDivideInverseByN : platform::FftScaling::kNoScaling;
  int32_t setupSize = 0;
  int32_t initSize = 0;
  int32_t bytes = 0;
  if (platform::FftGetSizeReal64(order, scaling, platform::FftHint::kFast, &setupSize,
                                 &initSize, &bytes) == platform::FftStatus::kOk) {
    setupMemory = static_cast<uint8_t*>(platform::IppMalloc(setupSize));
    auto* initBuffer = static_cast<uint8_t*>(platform::IppMalloc(initSize));
    platform::FftInitReal64(&setup, order, scaling, platform::FftHint::kAccurate, setupMemory,
                            initBuffer);
    FreeIppBuffer(initBuffer);
    if (setup == nullptr) {
      FreeIppBuffer(setupMemory);
    } else {
      workSize = bytes;
    }
  }
  // Recorded even when no setup was made, so calling again with the same n returns at once and
  // does not retry.
  size = n;
}

bool YFFT64::EnsureWorkBuffer() {
  if (setup == nullptr) return false;
  if (workBuffer == nullptr) workBuffer = NewFftWorkBuffer(workSize);
  return workBuffer != nullptr;
}

void YFFT64::Forward(double* data) {
  if (data != nullptr && EnsureWorkBuffer()) platform::FftForwardPacked(data, setup, workBuffer);
}

void YFFT64::Inverse(double* data) {
  if (data != nullptr && EnsureWorkBuffer()) platform::FftInversePacked(data, setup, workBuffer);
}
