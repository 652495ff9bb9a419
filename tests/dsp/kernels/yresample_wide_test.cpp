// The wide builds of the cubic resampler and the spectral tilt against their baseline builds
// (harness: ywide_kernel_harness.h). The resampler fuses its nested steps and rounds the
// fraction in two steps; the tilt's vector lanes take the vector logarithm and exponential,
// whose error grows with the size of the gain's exponent (up to about 20 here).
#include <cstdint>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Ulps;

struct Stepping {
  double start, step;
};
// Unit steps (the consecutive loads), steps around one sample, steps that skip samples, and
// a start from below one sample.
constexpr Stepping kSteppings[] = {{1.0, 1.0}, {10.5, 1.0}, {0.25, 0.37}, {3.3, 0.999},
                                   {2.0, 1.61}, {0.0, 2.0},  {5.75, 1.0001}};

// The usual counts, and the first count whose positions go to the heap.
const std::vector<int32_t> kResampleCounts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1023, 1024, 1025};

struct TiltSetting {
  double tilt, sampleRate;
};
constexpr TiltSetting kTilts[] = {{0.0, 48000.0}, {6.0, 44100.0}, {-4.5, 8000.0},
                                  {12.0, 384000.0}};

const widetest::WideCase kCases[] = {
    YWIDE_CASE(ResampleCubic, Ulps(4, 8), ({.variants = {0, 1, 2, 3, 4, 5, 6}, .counts = kResampleCounts}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Enough source for the block to run into the limit at the larger steps,
                 // behind one guard sample that a position below one sample reads.
                 const Stepping s = kSteppings[c.variant];
                 const int32_t frames = c.n + 24;
                 const float* const source = m.Floats(frames + 1) + 1;
                 kernel(m.Floats(c.n), c.n, source, frames - 2, s.start, s.step);
               }),
    YWIDE_CASE(SpectralTilt, Ulps(96), ({.inPlace = true, .variants = {0, 1, 2, 3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const TiltSetting t = kTilts[c.variant];
                 float* const out = m.Floats(c.n);
                 const float* const in = c.inPlace ? out : m.Floats(c.n);
                 kernel(out, in, c.n, t.tilt, t.sampleRate);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Resample, WideKernelTest, ::testing::ValuesIn(kCases),
                         widetest::CaseName);
