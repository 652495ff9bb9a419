/*
 * Switches floating-point modes of the calling thread by reading MXCSR, changing single bits and
 * writing it back.
 */
#include "ipp/denormal.h"

#include <xmmintrin.h>

namespace platform {

void SetDenormalsAreZero(bool on) {
  const uint32_t csr = _mm_getcsr();
  _mm_setcsr(on ? csr | kMxcsrDenormalsAreZero : csr & ~kMxcsrDenormalsAreZero);
}

void SetFlushToZero(bool on, uint32_t* underflowMask) {
  uint32_t csr = _mm_getcsr();
  if (on) {
    if (underflowMask != nullptr) *underflowMask = (csr & kMxcsrUnderflowMask) != 0 ? 1 : 0;
    // Flushing takes effect only while underflow is masked, so both bits go on: 0x1F80 becomes
    // 0x9F80, and 1 is saved.
    csr |= kMxcsrFlushToZero | kMxcsrUnderflowMask;
  } else {
    csr &= ~kMxcsrFlushToZero;
    if (underflowMask != nullptr) {
      csr = *underflowMask != 0 ? csr | kMxcsrUnderflowMask : csr & ~kMxcsrUnderflowMask;
    }
  }
  _mm_setcsr(csr);
}

uint32_t GetFloatingPointControl() { return _mm_getcsr(); }

void SetFloatingPointControl(uint32_t mxcsr) { _mm_setcsr(mxcsr); }

}  // namespace platform
