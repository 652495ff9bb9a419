// The wide builds of the wavetable reads, the phase ramp and the oscillators against their
// baseline builds (harness: ywide_kernel_harness.h), on a table of noise with its guard
// entries. The builds fuse the interpolation steps, and a vector lane of one build can meet
// the element path of the other, which groups the cubic differently: a few units of the
// table's magnitude. The phase ramp converts every word exactly and rounds once in both.
#include <cstdint>
#include <vector>

#include "dsp/kernels/ywavetable_kernels.h"
#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Ulps;

// The table's entry 0, with t[-1], t[8192] and t[8193] repeating the cycle.
const float* Table(Arena& m) {
  float* const t = m.Floats(kWavetableSize + 3) + 1;
  t[-1] = t[kWavetableSize - 1];
  t[kWavetableSize] = t[0];
  t[kWavetableSize + 1] = t[1];
  return t;
}

struct Stepping {
  double start, increment;
};
// Start phases inside, above and below the cycle; increments of every size, an integer one
// (word 0, a constant output), one of half a cycle and a negative one.
constexpr Stepping kSteppings[] = {{0.0, 0.001},  {1.25, 0.0173}, {-0.25, 0.5},  {0.9, 3.0},
                                   {0.3, -0.011}, {123.7, 0.3719}, {0.999999, 1e-7}};

// Phases within -2 to 16 cycles, as the shape renderers produce them.
float* Phases(Arena& m, int32_t n) { return m.Floats(n, widetest::Fill::Noise, -2.0, 16.0); }

const widetest::WideCase kCases[] = {
    YWIDE_CASE(WavetableReadLinear, Ulps(2, 1), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* t = Table(m);
                 float* const out = Phases(m, c.n);
                 const float* const phase = c.inPlace ? out : Phases(m, c.n);
                 kernel(&t, out, phase, c.n);
               }),
    YWIDE_CASE(WavetableReadCubic, Ulps(4, 8), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* t = Table(m);
                 float* const out = Phases(m, c.n);
                 const float* const phase = c.inPlace ? out : Phases(m, c.n);
                 kernel(&t, out, phase, c.n);
               }),
    YWIDE_CASE(PhaseRamp, Exact(), ({.variants = {0, 1, 2, 3, 4, 5, 6}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const Stepping s = kSteppings[c.variant];
                 return kernel(m.Floats(c.n), s.start, s.increment, c.n);
               }),
    YWIDE_CASE(WavetableOscillatorLinear, Ulps(2, 1), ({.variants = {0, 1, 2, 3, 4, 5, 6}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* t = Table(m);
                 const Stepping s = kSteppings[c.variant];
                 return kernel(&t, m.Floats(c.n), s.start, s.increment, c.n);
               }),
    YWIDE_CASE(WavetableOscillatorCubic, Ulps(4, 8), ({.variants = {0, 1, 2, 3, 4, 5, 6}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const float* t = Table(m);
                 const Stepping s = kSteppings[c.variant];
                 return kernel(&t, m.Floats(c.n), s.start, s.increment, c.n);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Wavetable, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);
