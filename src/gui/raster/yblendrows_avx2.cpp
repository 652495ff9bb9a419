// Built with -mavx2 (see src/CMakeLists.txt); called only when GetProcessorLevel() >= 8.
// Every helper has internal linkage and nothing of the rules' headers is included, so the
// linker can never hand an AVX2 copy of an inline function to code the baseline runs.
#include "gui/raster/yblendrows_avx2.h"

#include <immintrin.h>

#include <cstring>

namespace {

// MixLanes of yblendrows.h on sixteen 16-bit lanes.
__m256i MixLanes(__m256i d16, __m256i s16, __m256i m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i fix = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi16(m, zero), d16),
                                      _mm256_and_si256(_mm256_cmpeq_epi16(m, full), s16));
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full, m)),
                                       _mm256_mullo_epi16(s16, m));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, fix), 8);
}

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
  const auto mix = [](__m256i d16, __m256i s16, __m256i m) { return MixLanes(d16, s16, m); };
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

int32_t AlphaBlendMaskRowsWide(uint32_t* row, int64_t rowStride, const uint8_t* coverage,
                               int64_t coverageStride, int32_t rows, int32_t n, int32_t room,
                               uint32_t colour, uint32_t a) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i colourWord = _mm256_set1_epi32(static_cast<int32_t>(colour));
  const __m256i source = _mm256_unpacklo_epi8(colourWord, zero);
  // Each coverage byte to the four 16-bit lanes of its pixel, in the order the unpacks of the
  // destination put the pixels: 0, 1 | 4, 5 and 2, 3 | 6, 7 (-1 gives a zero byte).
  const __m256i spreadLo =
      _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4, -1, 4,
                       -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
  const __m256i spreadHi =
      _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, 6, -1, 6, -1, 6,
                       -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const bool opaque = a == 255;
  // ((a + 1) * coverage) >> 8 as the high half of coverage * ((a + 1) << 8), which fits 16
  // bits below the opaque alpha; the opaque weight is the coverage itself.
  const __m256i scale = _mm256_set1_epi16(static_cast<int16_t>(opaque ? 0 : (a + 1) << 8));
  const uint64_t fullBlock = opaque ? ~uint64_t{0} : 0;
  const auto block = [&](uint32_t* at, uint64_t eight) {
    if (eight == 0) return;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i mixed;
    if (eight == fullBlock) {
      mixed = colourWord;
    } else {
      const __m256i c = _mm256_set1_epi64x(static_cast<int64_t>(eight));
      __m256i mLo = _mm256_shuffle_epi8(c, spreadLo);
      __m256i mHi = _mm256_shuffle_epi8(c, spreadHi);
      if (!opaque) {
        mLo = _mm256_mulhi_epu16(mLo, scale);
        mHi = _mm256_mulhi_epu16(mHi, scale);
      }
      mixed = _mm256_packus_epi16(MixLanes(_mm256_unpacklo_epi8(d, zero), source, mLo),
                                  MixLanes(_mm256_unpackhi_epi8(d, zero), source, mHi));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(mixed, d, alphaMask));
  };
  const int32_t whole = n & ~7;
  // Glyph rows are a few pixels wide: where the row has room, the rest goes as one block too,
  // with coverage 0 past n.
  const bool padded = whole < n && whole + 8 <= room;
  for (int32_t y = 0; y < rows; ++y, row += rowStride, coverage += coverageStride) {
    for (int32_t x = 0; x < whole; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, coverage + x, 8);
      block(row + x, eight);
    }
    if (padded) {
      uint64_t eight = 0;
      for (int32_t k = whole; k < n; ++k) eight |= uint64_t{coverage[k]} << (8 * (k - whole));
      block(row + whole, eight);
    }
  }
  return padded ? n : whole;
}

int32_t AlphaBlendSourceRowWide(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g) {
  return g == 255 ? SourceRowOf<true>(row, from, n, g) : SourceRowOf<false>(row, from, n, g);
}

}  // namespace yblend::avx2
