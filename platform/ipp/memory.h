#pragma once
// Stand-in for the signal kit's own allocator and its denormal control. Blocks from the kit's
// allocator are 64-byte aligned, come back null when the heap has none (the kit reports no
// error through exceptions) and go back only through IppFree.
#include <xmmintrin.h>

#include <cstdint>

namespace platform {

inline constexpr int kIppAlignment = 64;

// A block of bytes bytes aligned to kIppAlignment; null for bytes < 1 or when the heap has
// no block.
void* IppMalloc(int64_t bytes);
// Null is accepted and ignored.
void IppFree(void* block);

// The two denormal switches of the calling thread's floating-point unit (MXCSR bits 15 and
// 6). Flush-to-zero turns denormal results into zero, which also keeps the underflow
// exception from being raised; denormals-are-zero reads denormal operands as zero.
inline constexpr uint32_t kMxcsrFlushToZero = 0x8000;
inline constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;

inline void SetFlushToZero(bool on) {
  const uint32_t mxcsr = _mm_getcsr();
  _mm_setcsr(on ? (mxcsr | kMxcsrFlushToZero) : (mxcsr & ~kMxcsrFlushToZero));
}

inline void SetDenormalsAreZero(bool on) {
  const uint32_t mxcsr = _mm_getcsr();
  _mm_setcsr(on ? (mxcsr | kMxcsrDenormalsAreZero) : (mxcsr & ~kMxcsrDenormalsAreZero));
}

}  // namespace platform
