// The stage multiply-accumulate written once over a register policy, and included inside each
// build's namespace (see ypartition_kernels.h). The policy P gives the register type R, its
// width kFloats, Zero, Set, Load, StoreRaw, Term (one partition's products added to the two
// sums) and Store (the sums combined into re/im pairs, times the gain, stored). The including
// file brings <cstdint>: this one sits inside a namespace.
#pragma once

namespace {

template <typename P>
void AccumulateOver(float* acc, float* const* spectra, int32_t first, int32_t count,
                    const float* partitions, int32_t n, float scale) {
  using R = typename P::R;
  constexpr int32_t w = P::kFloats;
  const R gain = P::Set(scale);
  for (int32_t k = 0; k < n; k += 4 * w) {
    // Named sums rather than an array, so that they stay in registers.
    R s0 = P::Zero(), s1 = s0, s2 = s0, s3 = s0;
    R c0 = s0, c1 = s0, c2 = s0, c3 = s0;
    int32_t index = first;
    const float* b = partitions + k;
    for (int32_t j = 0; j < count; ++j) {
      const float* a = spectra[index] + k;
      P::Term(a, b, s0, c0);
      P::Term(a + w, b + w, s1, c1);
      P::Term(a + 2 * w, b + 2 * w, s2, c2);
      P::Term(a + 3 * w, b + 3 * w, s3, c3);
      if (++index == count) index = 0;
      b += n;
    }
    P::Store(acc + k, s0, c0, gain);
    P::Store(acc + k + w, s1, c1, gain);
    P::Store(acc + k + 2 * w, s2, c2, gain);
    P::Store(acc + k + 3 * w, s3, c3, gain);
    if (k == 0) {
      // DC and Nyquist, the real pair in front, are exactly the first sum's two lanes.
      alignas(32) float real[P::kFloats];
      P::StoreRaw(real, s0);
      acc[0] = real[0] * scale;
      acc[1] = real[1] * scale;
    }
  }
}

}  // namespace
