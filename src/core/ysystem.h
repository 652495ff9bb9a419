#pragma once
// Services that talk to the processor or the operating system: the instruction-set level,
// reserved virtual memory, the text of the last system error, and the day count of a date.
#include <atomic>
#include <cstdint>

#include "core/ystring.h"

namespace platform {
class CpuidSource;
}

// The processor's instruction-set level, 0 to 9, detected on the first call and cached:
//   1 FPU, CMOV, MMX, FXSR, SSE   2 SSE2   3 SSE3   4 SSSE3   5 SSE4.1
//   6 SSE4.2, POPCNT   7 AVX with the XMM and YMM state saved by the operating system
//   8 AVX2, FMA, BMI2  9 AVX-512 F, DQ, BW, VL with the opmask and ZMM state saved.
// Each level needs all lower ones. Never fails.
int32_t GetProcessorLevel();

namespace ysystem {
// The detection behind GetProcessorLevel, on any feature source and level cache (-1 for
// "not yet"). A cache that already holds a level is returned as it is. The cache is raised
// level by level as the tests pass, so a concurrent reader only ever sees supported levels.
int32_t DetectProcessorLevel(const platform::CpuidSource& source, std::atomic<int32_t>& cache);
}  // namespace ysystem

// Reserves size bytes rounded up to whole pages, none of them committed yet. Null for a
// size of 0 or less, or when the system refuses.
void* VirtualMemoryReserve(int64_t size);

// Commits the pages covering the first newSize bytes of a reservation and decommits those
// beyond, given that the pages of the first oldSize bytes were committed. Only the pages
// between the two ends are touched. Throws "Error reallocating virtual memory: " followed by
// the system's error text; the committed range is then unchanged.
void VirtualMemoryResize(void* base, uint64_t oldSize, int64_t newSize);

// Returns a whole reservation to the system; null is ignored.
void VirtualMemoryRelease(void* base);

// The text of the calling thread's last system error, or "No error description
// available."; call it right after the failing system call. Never fails.
YString GetSystemErrorText();

// A calendar date and time. The byte fields are taken as signed values by ToMicroseconds.
struct YDateTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  int32_t microseconds = 0;
  int16_t year = 0;
  uint8_t month = 0;  // 1 to 12
  uint8_t day = 0;    // 1 to 31

  // Microseconds since 1 January of year 1, 00:00, proleptic Gregorian. A month outside 1 to
  // 12 counts as the nearer end. Only differences of results mean something.
  int64_t ToMicroseconds() const;
};

static_assert(sizeof(YDateTime) == 12, "hour, minute, second, microseconds, year, month, day");
