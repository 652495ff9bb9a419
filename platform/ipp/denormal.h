#pragma once
// Stand-ins for IPP's denormal control of the calling thread (ippSetDenormAreZeros and
// ippSetFlushToZero), done directly on the SSE control and status register.
#include <cstdint>

namespace platform {

// MXCSR bits.
constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;
constexpr uint32_t kMxcsrUnderflowMask = 0x0800;
constexpr uint32_t kMxcsrFlushToZero = 0x8000;

// Denormal inputs are read as zero while on.
void SetDenormalsAreZero(bool on);

// Denormal results become zero while on. Turning it on also masks the underflow exception,
// saving the mask's previous state (1 masked, 0 not) in *underflowMask when that is not
// null; turning it off restores the mask from *underflowMask when that is not null.
void SetFlushToZero(bool on, uint32_t* underflowMask);

// The calling thread's MXCSR.
uint32_t GetFloatingPointControl();
void SetFloatingPointControl(uint32_t mxcsr);

}  // namespace platform
