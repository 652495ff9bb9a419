#pragma once
// Whole rows of the AlphaBlend rule, four pixels at a time with SSE2 (the x86-64 baseline, so
// no instruction-set flag is involved). The lanes compute exactly the rule's integers: a
// channel mix d * (255 - m) + r * m is at most 65025 and fits a 16-bit lane, the shift by 8
// truncates, and the lanes whose weight is 0 or 255 take d or r as the rule's shortcuts do.
// The destination alpha is always kept.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "gui/raster/yblendrules.h"

namespace yblend {

// The colour's blue, green and red mixed into n pixels by the one weight m (1 to 254).
inline void AlphaBlendSolidRow(uint32_t* row, int32_t n, uint32_t colour, uint32_t m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(m));
  const __m128i rest = _mm_set1_epi16(static_cast<int16_t>(255 - m));
  const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
  const __m128i sourceTerm = _mm_mullo_epi16(source, weight);
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest), sourceTerm), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), rest), sourceTerm), 8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i out =
        _mm_or_si128(_mm_and_si128(d, alphaMask), _mm_andnot_si128(alphaMask, mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
  }
  for (; x < n; ++x) row[x] = MixPixel(row[x], colour, m);
}

// d * (255 - m) + s * m in each 16-bit lane, plus d where m is 0 and s where m is 255, so that
// the shift gives the rule's exact shortcuts there (d * 255 + d = 256 d; every sum stays below
// 65536).
inline __m128i MixLanes(__m128i d16, __m128i s16, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i fix = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(m, zero), d16),
                                   _mm_and_si128(_mm_cmpeq_epi16(m, full), s16));
  const __m128i sum =
      _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, m)), _mm_mullo_epi16(s16, m));
  return _mm_srli_epi16(_mm_add_epi16(sum, fix), 8);
}

// The colour mixed into n pixels by its alpha a folded with each pixel's coverage, as the
// rule does for a mask: m = ((a + 1) * coverage) >> 8. Glyph masks are mostly empty or full,
// so blocks of four empty pixels are skipped and, for an opaque colour, blocks of four full
// ones are stored outright. room is how many pixels the target row has from row on; where it
// reaches past the last block, the last few pixels go as a block too, the pixels past n with
// coverage 0, which the lanes give back unchanged.
inline void AlphaBlendMaskRow(uint32_t* row, const uint8_t* coverage, int32_t n, int32_t room,
                              uint32_t colour, uint32_t a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i alphaPlusOne = _mm_set1_epi16(static_cast<int16_t>(a + 1));
  const __m128i colourWord = _mm_set1_epi32(static_cast<int32_t>(colour));
  const __m128i source = _mm_unpacklo_epi8(colourWord, zero);
  const uint32_t fullBlock = a == 255 ? 0xFFFFFFFFu : 0;
  const auto block = [&](uint32_t* at, uint32_t four) {
    if (four == 0) return;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i mixed;
    if (four == fullBlock) {
      mixed = colourWord;
    } else {
      // Each coverage byte spread over the four bytes of its pixel, then over 16-bit lanes.
      __m128i c = _mm_cvtsi32_si128(static_cast<int32_t>(four));
      c = _mm_unpacklo_epi8(c, c);
      c = _mm_unpacklo_epi16(c, c);
      const __m128i mLo =
          _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), alphaPlusOne), 8);
      const __m128i mHi =
          _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), alphaPlusOne), 8);
      mixed = _mm_packus_epi16(MixLanes(_mm_unpacklo_epi8(d, zero), source, mLo),
                               MixLanes(_mm_unpackhi_epi8(d, zero), source, mHi));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_or_si128(_mm_and_si128(d, alphaMask), _mm_andnot_si128(alphaMask, mixed)));
  };
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + x, 4);
    block(row + x, four);
  }
  if (x == n) return;
  if (x + 4 <= room) {
    uint32_t four = 0;
    for (int32_t k = x; k < n; ++k) four |= uint32_t{coverage[k]} << (8 * (k - x));
    block(row + x, four);
    return;
  }
  for (; x < n; ++x) Blend<kAlphaBlend>(row[x], colour, EffectiveAlpha(a, coverage[x]));
}

// n source pixels mixed into the row by their own alpha folded with the global alpha g; Plain
// is g = 255, where ((A + 1) * 255) >> 8 is A itself.
template <bool Plain>
inline void AlphaBlendSourceRowOf(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i full = _mm_set1_epi16(255);
  const __m128i global = _mm_set1_epi16(static_cast<int16_t>(g));
  const __m128i one = _mm_set1_epi16(1);
  constexpr bool plain = Plain;
  // The weights of two pixels, each spread over its four 16-bit lanes.
  const auto weights = [&](__m128i pixels16) {
    // Alpha lanes (3 and 7) copied to every lane of their pixel.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
    if constexpr (plain) return a;
    return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a, one), global), 8);
  };
  const auto mix = [](__m128i d16, __m128i s16, __m128i m) { return MixLanes(d16, s16, m); };
  const auto plainMix = [&](__m128i d16, __m128i s16, __m128i m) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, m)), _mm_mullo_epi16(s16, m)), 8);
  };
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    bool exact = false;  // no lane has the weight 0 or 255, so no shortcut is needed
    if constexpr (plain) {
      // The alpha bytes plus one are below 2 only for alphas 0 and 255.
      const __m128i bumped = _mm_add_epi8(s, _mm_set1_epi32(0x01000000));
      const __m128i special = _mm_cmpeq_epi32(
          _mm_and_si128(bumped, _mm_set1_epi32(static_cast<int32_t>(0xFE000000u))), zero);
      exact = _mm_movemask_epi8(special) == 0;
      if (!exact) {
        // Blocks of four wholly transparent or wholly opaque pixels, common in images, need
        // no arithmetic.
        const __m128i alpha = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
          const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
          _mm_storeu_si128(
              reinterpret_cast<__m128i*>(row + x),
              _mm_or_si128(_mm_and_si128(d, alphaMask), _mm_andnot_si128(alphaMask, s)));
          continue;
        }
      }
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i mixed =
        exact ? _mm_packus_epi16(plainMix(dLo, sLo, weights(sLo)), plainMix(dHi, sHi, weights(sHi)))
              : _mm_packus_epi16(mix(dLo, sLo, weights(sLo)), mix(dHi, sHi, weights(sHi)));
    const __m128i out =
        _mm_or_si128(_mm_and_si128(d, alphaMask), _mm_andnot_si128(alphaMask, mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
  }
  for (; x < n; ++x) Blend<kAlphaBlend>(row[x], from[x], EffectiveAlpha(from[x] >> 24, g));
}

inline void AlphaBlendSourceRow(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g) {
  if (g == 255) {
    AlphaBlendSourceRowOf<true>(row, from, n, g);
  } else {
    AlphaBlendSourceRowOf<false>(row, from, n, g);
  }
}

// n pixels set to one value, four at a time.
inline void FillRow(uint32_t* row, int32_t n, uint32_t value) {
  const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), v);
  }
  for (; x + 4 <= n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
  for (; x < n; ++x) row[x] = value;
}

}  // namespace yblend
