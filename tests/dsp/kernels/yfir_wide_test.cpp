// The wide builds of the FIR head, matrix product, moving average, float swap and byte
// scrambler against their baseline builds (harness: ywide_kernel_harness.h). The FIR and the
// matrix product sum their terms in another order and fuse them, so they may differ by a few
// units of the sum of the terms' magnitudes; the others are exact.
#include <cstdint>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;
using widetest::Ulps;

// FIR tap counts: the padded counts the convolution engine passes, and counts that leave taps
// outside a whole group.
constexpr int32_t kTaps[] = {8, 16, 64, 256, 1, 5, 13};
// Matrix sizes around the vector passes of 32 terms.
const std::vector<int32_t> kMatrixSizes = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64};

const widetest::WideCase kCases[] = {
    YWIDE_CASE(FirAccumulate, Ulps(4, 64), ({.variants = {0, 1, 2, 3, 4, 5, 6}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // The input keeps taps - 1 samples of history in front of its first sample.
                 const int32_t taps = kTaps[c.variant];
                 const float* const x = m.Floats(static_cast<int64_t>(c.n) + taps - 1) + taps - 1;
                 return kernel(x, m.Floats(c.n), c.n, m.Floats(taps, Fill::Noise, -0.25, 0.25),
                               taps);
               }),
    YWIDE_CASE(Swap, Exact(), ({.inPlace = true}),
               [](auto kernel, Arena& m, const Call& c) {
                 float* const a = m.Floats(c.n, Fill::Specials);
                 float* const b = c.inPlace ? a : m.Floats(c.n, Fill::Specials);
                 return kernel(a, b, c.n);
               }),
    YWIDE_CASE(MatrixMultiply, Ulps(8, 64), ({.counts = kMatrixSizes}),
               [](auto kernel, Arena& m, const Call& c) {
                 const int64_t size = static_cast<int64_t>(c.n) * c.n;
                 float* const C = m.Floats(size);
                 const float* const A = m.Floats(size);
                 return kernel(C, A, m.Floats(size), c.n);
               }),
    YWIDE_CASE(MovingAverage, Exact(), ({.variants = {1, 2, 3, 4, 7, 8, 33, 101, 0, -3}}),
               [](auto kernel, Arena& m, const Call& c) {
                 // Positive magnitudes with the clamp for odd widths, signed samples without.
                 const bool clamp = (c.variant & 1) != 0;
                 const float* const src = m.Floats(c.n, Fill::Noise, clamp ? 0.0 : -1.0, 1.0);
                 return kernel(m.Floats(c.n), src, c.n, c.variant, clamp);
               }),
    YWIDE_CASE(ScrambleBytes, Exact(), ({.variants = {0, 1}}),
               [](auto kernel, Arena& m, const Call& c) {
                 uint8_t* const key = m.Bytes(1);
                 if (c.variant == 1) *key = 0;
                 kernel(m.Bytes(c.n), c.n, key);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Fir, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
