#pragma once
// The wavetable family's layout constants and its two reads that are not slots of the
// table: the cubic block read that the shape transforms call directly, and the cubic read of
// any sample buffer at fixed-point positions behind the resampler. Each build has its own.
#include <cstdint>

// One period of a wavetable: t[0] .. t[8191], with the guard samples t[-1], t[8192] and
// t[8193] around it.
inline constexpr int32_t kWavetableSize = 8192;

// What ReadCubicAtPositions reads: the sample buffer, and whether a group of four positions
// whose indices run m .. m + 3 may take its points as the consecutive run base[m] ..
// base[m + 6].
struct YCubicReadContext {
  const float* base = nullptr;
  uint8_t allowRunShortcut = 0;
};

namespace ykernels::baseline {

// The Catmull-Rom block read at floating phases (cycles), the read of WavetableReadCubic.
void WavetableLookup(const float* const* table, float* out, const float* phase, int32_t count);

// out[k] = the Catmull-Rom value between base[n + 1] and base[n + 2] at fraction u * 2^-32,
// where positions[k] holds the pair (u, n): the unsigned fraction in its low 32 bits, the
// signed sample index in its high 32 bits (the 32.32 fixed-point position). The caller keeps
// every point inside the buffer and the shortcut valid.
void ReadCubicAtPositions(const YCubicReadContext* context, float* out, const int64_t* positions,
                          int32_t count);

}  // namespace ykernels::baseline
