// The blend by the sign of a comparison's mask, in both widths, for the wide builds' selections
// without a branch. Included inside each build's namespace (the builds are compiled with other
// instruction sets, so each gets its own copy).
//
// Through the intrinsic, g++ 12 formed the signs of the comparison's mask once more (a second
// comparison) before each blend, though the blend reads no more than the sign bit that the
// first one set. The emulated builds, without AVX, take the intrinsic's portable form.
#pragma once

// yes where the mask's sign is set, else no, as the blend instruction selects, for __m128d and
// __m256d alike.
template <typename Vector>
inline __attribute__((always_inline)) Vector SignBlend(Vector no, Vector yes, Vector mask) {
#if defined(__AVX__)
  Vector r;
  __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(no), "x"(yes), "x"(mask));
  return r;
#else
  if constexpr (sizeof(Vector) == sizeof(__m128d)) {
    return _mm_blendv_pd(no, yes, mask);
  } else {
    return _mm256_blendv_pd(no, yes, mask);
  }
#endif
}
