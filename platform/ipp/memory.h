#pragma once
// Stand-in for the signal kit's own allocator and its denormal control. Blocks from the kit's
// allocator are 64-byte aligned, come back null when the heap has none (the kit reports no
// error through exceptions) and go back only through IppFree.
#include <xmmintrin.h>

#include <cstdint>

#include "ipp/denormal.h"

namespace platform {

inline constexpr int kIppAlignment = 64;

// A block of bytes bytes aligned to kIppAlignment; null for bytes < 1 or when the heap has
// no block.
void* IppMalloc(int64_t bytes);
// Null is accepted and ignored.
void IppFree(void* block);

// Flush-to-zero of the calling thread's floating-point unit (MXCSR bit 15) alone, the
// underflow mask left as it is; denormals-are-zero is ipp/denormal.h's, the one definition
// every library shares.
inline void SetFlushToZero(bool on) {
  const uint32_t mxcsr = _mm_getcsr();
  _mm_setcsr(on ? (mxcsr | kMxcsrFlushToZero) : (mxcsr & ~kMxcsrFlushToZero));
}

}  // namespace platform
