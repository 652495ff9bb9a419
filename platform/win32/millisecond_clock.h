#pragma once
// Stand-in for timeGetTime: milliseconds of a monotonic clock, wrapping every 2^32 ms.
#include <cstdint>

namespace platform {

uint32_t TimeGetTime();

// Stand-in for GetTickCount64: milliseconds of the same monotonic clock, 64 bits wide, that
// move on only at the system's tick (a few milliseconds), for a fraction of the cost of a read
// of the precise clock.
uint64_t GetTickCount64();

}  // namespace platform
