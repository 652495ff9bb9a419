#pragma once
// Wisdom for the plans the real FFTs make, made when the library is built. FFTW_ESTIMATE
// plans cost no measuring, but the planner still weighs every solver for every size: for the
// sizes the product's modes use that was about 38 million instructions of the first
// instance's set-up. The wisdom names the plans the planner picks on the machine that built
// the library, so the set-ups get those same plans without the search. It is taken only on a
// machine with the instruction sets the build machine had (FFTW picks among its SIMD solvers
// by them), and FFTW itself refuses wisdom from another build of its own; either way the
// planner searches as it would without it.
#include <cstdint>

namespace platform::fftwisdom {

// The orders (N = 2^order real points) whose plans the wisdom holds, per precision: the sizes
// the modes' frames take at the usual rates, with room on both sides.
inline constexpr int32_t kSingleOrders[] = {7, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr int32_t kDoubleOrders[] = {9, 10, 11, 12, 13, 14};

// The instruction sets of this machine that FFTW chooses its solvers by, one bit each.
uint32_t MachineKey();

struct BuiltWisdom {
  uint32_t machineKey;  // MachineKey() of the machine that made it
  const char* single;   // FFTW's wisdom text, single precision
  const char* twice;    // and double precision
};

// What the build made (empty texts when the build could not plan).
BuiltWisdom Built();

}  // namespace platform::fftwisdom
