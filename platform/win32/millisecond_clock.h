#pragma once
// Stand-in for timeGetTime: milliseconds of a monotonic clock, wrapping every 2^32 ms.
#include <cstdint>

namespace platform {

uint32_t TimeGetTime();

}  // namespace platform
