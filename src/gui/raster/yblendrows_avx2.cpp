// Built with -mavx2 (see src/CMakeLists.txt); called only when GetProcessorLevel() >= 8.
// Every helper has internal linkage and nothing of the rules' headers is included, so the
// linker can never hand an AVX2 copy of an inline function to code the baseline runs.
#include "gui/raster/yblendrows_avx2.h"

#include <immintrin.h>

namespace {

// The same steps as AlphaBlendSourceRowOf in yblendrows.h on two 128-bit lanes at once: the
// unpacks, shuffles and pack work within each lane, so the pixels come back in order.
template <bool Plain>
int32_t SourceRowOf(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i global = _mm256_set1_epi16(static_cast<int16_t>(g));
  const __m256i one = _mm256_set1_epi16(1);
  const auto weights = [&](__m256i pixels16) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, 0xFF), 0xFF);
    if constexpr (Plain) return a;
    return _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(a, one), global), 8);
  };
  const auto mix = [&](__m256i d16, __m256i s16, __m256i m) {
    const __m256i fix = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi16(m, zero), d16),
                                        _mm256_and_si256(_mm256_cmpeq_epi16(m, full), s16));
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full, m)),
                                         _mm256_mullo_epi16(s16, m));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, fix), 8);
  };
  const auto plainMix = [&](__m256i d16, __m256i s16, __m256i m) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full, m)),
                                              _mm256_mullo_epi16(s16, m)),
                             8);
  };
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    bool exact = false;
    if constexpr (Plain) {
      const __m256i bumped = _mm256_add_epi8(s, _mm256_set1_epi32(0x01000000));
      const __m256i special = _mm256_cmpeq_epi32(
          _mm256_and_si256(bumped, _mm256_set1_epi32(static_cast<int32_t>(0xFE000000u))), zero);
      exact = _mm256_testz_si256(special, special) != 0;
      if (!exact) {
        const __m256i alpha = _mm256_and_si256(s, alphaMask);
        if (_mm256_testz_si256(alpha, alpha)) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
          const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                              _mm256_blendv_epi8(s, d, alphaMask));
          continue;
        }
      }
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i mixed =
        exact ? _mm256_packus_epi16(plainMix(dLo, sLo, weights(sLo)),
                                    plainMix(dHi, sHi, weights(sHi)))
              : _mm256_packus_epi16(mix(dLo, sLo, weights(sLo)), mix(dHi, sHi, weights(sHi)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        _mm256_blendv_epi8(mixed, d, alphaMask));
  }
  return x;
}

}  // namespace

namespace yblend::avx2 {

int32_t AlphaBlendSolidRowWide(uint32_t* row, int32_t n, uint32_t colour, uint32_t m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i rest = _mm256_set1_epi16(static_cast<int16_t>(255 - m));
  const __m256i source =
      _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(colour)), zero);
  const __m256i sourceTerm = _mm256_mullo_epi16(source, _mm256_set1_epi16(static_cast<int16_t>(m)));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), rest), sourceTerm), 8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), rest), sourceTerm), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), d, alphaMask));
  }
  return x;
}

int32_t AlphaBlendSourceRowWide(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g) {
  return g == 255 ? SourceRowOf<true>(row, from, n, g) : SourceRowOf<false>(row, from, n, g);
}

}  // namespace yblend::avx2
