/*
 * Reads the system's monotonic clocks in whole milliseconds, dropping the remainder: 5 s and
 * 1999999 ns give 5001.
 */
#include "win32/millisecond_clock.h"

#include <time.h>

namespace platform {

namespace {

uint64_t Milliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

// Unsigned 32-bit subtraction keeps intervals right across the wrap: 5 - 4294967290 gives 11.
uint32_t TimeGetTime() { return static_cast<uint32_t>(Milliseconds(CLOCK_MONOTONIC)); }

uint64_t GetTickCount64() { return Milliseconds(CLOCK_MONOTONIC_COARSE); }

}  // namespace platform
