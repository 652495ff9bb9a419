// The AVX2 builds of the block logarithm and exponentials, the output clipping and the peak
// magnitude, and of the spectral transformer's click-test sums, output products, smearing
// slots and rotated moves.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/yframetails.h"
#include "dsp/kernels/ylouder_moves_avx2.h"
#include "dsp/kernels/yblockmath_wide.h"
#include "dsp/kernels/yslotdraws.h"
#include "dsp/kernels/ypeak_groups.h"
#include "dsp/kernels/ypeak_valleys.h"

// The four parts in the four lanes of one vector, each summing its bins in the baseline's
// order with the same steps.
int32_t LagProductSums(double* sums, const float* pairs, int32_t n) {
  __m256d e = _mm256_setzero_pd();
  __m256d r = _mm256_setzero_pd();
  __m256d i = _mm256_setzero_pd();
  int32_t k = 1;
  for (; k + 4 < n; k += 4) {
    // Bins k .. k + 3, and k + 1 .. k + 4 beside them.
    const float* w = pairs + 2 * k;
    const __m128 p01 = _mm_loadu_ps(w);
    const __m128 p23 = _mm_loadu_ps(w + 4);
    const __m128 q12 = _mm_loadu_ps(w + 2);
    const __m128 q34 = _mm_loadu_ps(w + 6);
    const __m256d a = _mm256_cvtps_pd(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256d b = _mm256_cvtps_pd(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256d c = _mm256_cvtps_pd(_mm_shuffle_ps(q12, q34, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256d d = _mm256_cvtps_pd(_mm_shuffle_ps(q12, q34, _MM_SHUFFLE(3, 1, 3, 1)));
    e = _mm256_add_pd(e, _mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)));
    r = _mm256_add_pd(r, _mm256_add_pd(_mm256_mul_pd(c, a), _mm256_mul_pd(d, b)));
    i = _mm256_add_pd(i, _mm256_sub_pd(_mm256_mul_pd(d, a), _mm256_mul_pd(c, b)));
  }
  _mm256_storeu_pd(sums, e);
  _mm256_storeu_pd(sums + 4, r);
  _mm256_storeu_pd(sums + 8, i);
  return k;
}

void AddPolarPairs(float* pairs, const double* magnitude, const double* cosine, const double* sine, int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d a = _mm256_loadu_pd(magnitude + k);
    const __m128 re = _mm256_cvtpd_ps(_mm256_mul_pd(a, _mm256_loadu_pd(cosine + k)));
    const __m128 im = _mm256_cvtpd_ps(_mm256_mul_pd(a, _mm256_loadu_pd(sine + k)));
    float* out = pairs + 2 * k;
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(re, im)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(re, im)));
  }
  for (; k < n; ++k) {
    pairs[2 * k] += static_cast<float>(magnitude[k] * cosine[k]);
    pairs[2 * k + 1] += static_cast<float>(magnitude[k] * sine[k]);
  }
}

void DrawCells(int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t n, int32_t shift) {
  const __m256i largest = _mm256_set1_epi32(-1);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  // The sign bits of each eight cells as they are gathered, four eights to a word.
  const auto eight = [&](int32_t at) __attribute__((always_inline)) {
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + at));
    d = _mm256_srl_epi32(_mm256_andnot_si256(_mm256_cmpeq_epi32(d, largest), d), bits);
    const __m256i cells = _mm256_i32gather_epi32(table, d, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), cells);
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(cells)));
  };
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    edges[i / 32] = eight(i) | eight(i + 8) << 8 | eight(i + 16) << 16 | eight(i + 24) << 24;
  }
  DrawCellsTail(out, edges, draws, table, i, n, shift);
}

void MixDrawnRows(float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked, int32_t at,
                  int32_t n, float kept, float smeared) {
  // The rows lie in one block, so a step's eight reads are one gather at the picked rows'
  // places: no row's address is loaded, and the eight misses wait side by side.
  const __m256 keptLanes = _mm256_set1_ps(kept);
  const __m256 smearedLanes = _mm256_set1_ps(smeared);
  const __m256i strideLanes = _mm256_set1_epi32(stride);
  const __m256i eightLanes = _mm256_set1_epi32(8);
  __m256i place = _mm256_add_epi32(_mm256_set1_epi32(at), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const auto eight = [&](int32_t j) __attribute__((always_inline)) {
    const __m256i picks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picked + j));
    const __m256 x = _mm256_i32gather_ps(rows, _mm256_add_epi32(_mm256_mullo_epi32(picks, strideLanes), place), 4);
    place = _mm256_add_epi32(place, eightLanes);
    _mm256_storeu_ps(out + at + j, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(in + at + j), keptLanes),
                                                 _mm256_mul_ps(x, smearedLanes)));
  };
  // Sixteen a step, so that the loop's own steps come once for sixteen reads.
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    eight(j);
    eight(j + 8);
  }
  if (j + 8 <= n) {
    eight(j);
    j += 8;
  }
  MixDrawnRowsTail(out, in, rows, stride, picked, at, j, n, kept, smeared);
}

// d x top / 2^32 (below 2^53 for top up to 2^21) is exact in double precision: d - 2^31,
// a signed lane, times top / 2^32 plus top / 2 in one fused step has an exact result to
// round, and the conversion rounds it to even in the default rounding mode, which
// RoundToEven takes as well. A few steps fewer than the whole numbers' products.
struct WholeSlotLanes {
  explicit WholeSlotLanes(int32_t top)
      : scale(_mm256_set1_pd(top * (1.0 / 4294967296.0))), half(_mm256_set1_pd(top * 0.5)) {}
  // The slots of eight draws.
  __m256i operator()(__m256i d) const {
    d = _mm256_xor_si256(_mm256_andnot_si256(_mm256_cmpeq_epi32(d, largest), d), sign);
    const __m128i low = Four(_mm256_castsi256_si128(d));
    const __m128i high = Four(_mm256_extracti128_si256(d, 1));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  }
  __m128i Four(__m128i d) const { return _mm256_cvtpd_epi32(_mm256_fmadd_pd(_mm256_cvtepi32_pd(d), scale, half)); }
  __m256d scale;
  __m256d half;
  __m256i sign = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
  __m256i largest = _mm256_set1_epi32(-1);
};

void WholeSlots(int32_t* out, const uint32_t* draws, int32_t n, int32_t top) {
  const WholeSlotLanes slots(top);
  const auto eight = [&](int32_t at) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), slots(d));
  };
  int32_t i = 0;
  // Sixteen a turn, the loop's own steps once for sixteen draws.
  for (; i + 16 <= n; i += 16) {
    eight(i);
    eight(i + 8);
  }
  for (; i + 8 <= n; i += 8) eight(i);
  for (; i < n; ++i) out[i] = WholeSlotOf(draws[i], top);
}

// The generator's draws in groups of eight, while a group fits in n, each handed in its order
// to take(at, eight draws); the state after them and the number drawn in *drawn.
//
// Eight chains of the generator side by side in two rows of four 64-bit lanes, each a step
// of eight at once; a lane's product modulo 2^64 from the 32 x 32-bit product of the low
// halves and the cross products' low halves, the two of them in one multiply of 32-bit
// lanes by the factor's halves swapped (the high halves' product lies wholly above bit 63).
// The lanes hold each state times 2^16, whose steps are the state's own steps times 2^16
// modulo 2^64 (a term of c 2^16), so that a draw is the high half of its lane as it stands.
template <typename Take>
[[gnu::always_inline]] inline uint64_t GeneratorGroups(uint64_t state, int32_t n, int32_t* drawn, Take take) {
  const auto times = [](__m256i x, __m256i low, __m256i swapped, __m256i highHalves) {
    const __m256i cross = _mm256_mullo_epi32(x, swapped);
    const __m256i sum = _mm256_add_epi64(_mm256_slli_epi64(cross, 32), _mm256_and_si256(cross, highHalves));
    return _mm256_add_epi64(_mm256_mul_epu32(x, low), sum);
  };
  int32_t i = 0;
  if (n >= 8) {
    // The first row holds steps 1, 2, 5 and 6 of each eight, the second 3, 4, 7 and 8, so
    // that one shuffle of their high halves puts the eight in their order; the first eight
    // come from the state by those steps' own factors and terms.
    const auto row = [](uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3) {
      return _mm256_setr_epi64x(static_cast<int64_t>(a0), static_cast<int64_t>(a1), static_cast<int64_t>(a2),
                                static_cast<int64_t>(a3));
    };
    constexpr uint64_t kLow = 0xFFFFFFFFu;
    constexpr uint64_t f1 = GeneratorFactorOf(1), f2 = GeneratorFactorOf(2), f3 = GeneratorFactorOf(3);
    constexpr uint64_t f4 = GeneratorFactorOf(4), f5 = GeneratorFactorOf(5), f6 = GeneratorFactorOf(6);
    constexpr uint64_t f7 = GeneratorFactorOf(7), f8 = GeneratorFactorOf(8);
    const auto swap = [](uint64_t a) { return (a << 32) | (a >> 32); };
    const auto term = [](int32_t k) { return GeneratorTermOf(k) << 16; };
    const __m256i highHalves = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFFFFFF00000000u));
    const __m256i from = _mm256_set1_epi64x(static_cast<int64_t>(state << 16));
    __m256i row0 = _mm256_add_epi64(times(from, row(f1 & kLow, f2 & kLow, f5 & kLow, f6 & kLow),
                                          row(swap(f1), swap(f2), swap(f5), swap(f6)), highHalves),
                                    row(term(1), term(2), term(5), term(6)));
    __m256i row1 = _mm256_add_epi64(times(from, row(f3 & kLow, f4 & kLow, f7 & kLow, f8 & kLow),
                                          row(swap(f3), swap(f4), swap(f7), swap(f8)), highHalves),
                                    row(term(3), term(4), term(7), term(8)));
    const __m256i low = _mm256_set1_epi64x(static_cast<int64_t>(f8 & kLow));
    const __m256i swapped = _mm256_set1_epi64x(static_cast<int64_t>(swap(f8)));
    const __m256i c8 = _mm256_set1_epi64x(static_cast<int64_t>(term(8)));
    const auto hand = [&](int32_t at) __attribute__((always_inline)) {
      const __m256 both = _mm256_shuffle_ps(_mm256_castsi256_ps(row0), _mm256_castsi256_ps(row1), _MM_SHUFFLE(3, 1, 3, 1));
      take(at, _mm256_castps_si256(both));
    };
    const auto step = [&]() __attribute__((always_inline)) {
      row0 = _mm256_add_epi64(times(row0, low, swapped, highHalves), c8);
      row1 = _mm256_add_epi64(times(row1, low, swapped, highHalves), c8);
    };
    hand(0);
    i = 8;
    // Two steps a turn, the loop's own steps once for sixteen draws.
    for (; i + 16 <= n; i += 16) {
      step();
      hand(i);
      step();
      hand(i + 8);
    }
    if (i + 8 <= n) {
      step();
      hand(i);
      i += 8;
    }
    state = static_cast<uint64_t>(_mm256_extract_epi64(row1, 3)) >> 16;
  }
  *drawn = i;
  return state;
}

uint64_t GeneratorDraws(uint32_t* out, uint64_t state, int32_t n) {
  int32_t i = 0;
  state = GeneratorGroups(state, n, &i, [&](int32_t at, __m256i d) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), d);
  });
  return GeneratorTail(out, state, i, n);
}

uint64_t GeneratorSlots(int32_t* out, uint64_t state, int32_t n, int32_t top) {
  // Each group of draws goes straight from the generator's lanes to the slots' lanes.
  const WholeSlotLanes slots(top);
  int32_t i = 0;
  state = GeneratorGroups(state, n, &i, [&](int32_t at, __m256i d) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), slots(d));
  });
  return GeneratorSlotTail(out, state, i, n, top);
}

// The rows of an eight whose cells an edge passes through: the draws wait in memory for the
// edge's steps, a few times a frame.
[[gnu::noinline, gnu::cold]] __m256i EdgeRows(__m256i d, __m256i cells, uint32_t negative, YSmearEdge edge,
                                              void* context) {
  alignas(32) uint32_t draws[8];
  alignas(32) int32_t picked[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(draws), d);
  _mm256_store_si256(reinterpret_cast<__m256i*>(picked), cells);
  for (; negative != 0; negative &= negative - 1) {
    const int32_t k = __builtin_ctz(negative);
    picked[k] = edge(context, draws, k, 8, picked[k]);
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(picked));
}

uint64_t MixGeneratedRows(float* out, const float* in, const float* rows, int32_t stride, uint64_t state, int32_t at,
                          int32_t n, float kept, float smeared, const int32_t* bounds, int32_t boundCount,
                          const int32_t* cells, int32_t shift, int32_t top, YSmearEdge edge, void* context) {
  // Each eight goes from the generator's lanes to its bounds, cells or slots and on to the
  // gather of its reads, so that neither the draws nor the rows wait in memory between kernels.
  const __m256 keptLanes = _mm256_set1_ps(kept);
  const __m256 smearedLanes = _mm256_set1_ps(smeared);
  const __m256i strideLanes = _mm256_set1_epi32(stride);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // The gathers' base moves with the eights, so that their places are the rows' offsets alone.
  const auto mix = [&](int32_t j, __m256i picks) __attribute__((always_inline)) {
    const __m256i places = _mm256_add_epi32(_mm256_mullo_epi32(picks, strideLanes), lanes);
    const __m256 x = _mm256_i32gather_ps(rows + at + j, places, 4);
    _mm256_storeu_ps(out + at + j, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(in + at + j), keptLanes),
                                                 _mm256_mul_ps(x, smearedLanes)));
  };
  int32_t i = 0;
  // Each sure bound a comparison and a count in lanes, and the next edge's possible bound one
  // permutation of a register by the count: the cell's gather, which the eight's row gather
  // waited on, took longer over the few edges of a short smearing. The sure bounds of a count
  // known here (one to six) are held in registers; any other count reads them as it uses them
  // and gathers the possible one.
  const auto bounded = [&](auto held) __attribute__((always_inline)) {
    constexpr int32_t kCount = decltype(held)::value;
    const __m256i largest = _mm256_set1_epi32(-1);
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    __m256i surely[kCount > 0 ? kCount : 1];
#pragma GCC unroll 8
    for (int32_t e = 0; e < kCount; ++e) surely[e] = _mm256_set1_epi32(bounds[e]);
    // The possible bounds from lane 0 on, and past the last one a bound no draw lies above.
    alignas(32) int32_t next[8];
    for (int32_t e = 0; e < 8; ++e) next[e] = e < kCount ? bounds[kCount + e] : INT32_MAX;
    const __m256i nextLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(next));
    const __m256i countLanes = _mm256_set1_epi32(boundCount);
    state = GeneratorGroups(state, n, &i, [&](int32_t j, __m256i d) __attribute__((always_inline)) {
      const __m256i o = _mm256_xor_si256(_mm256_andnot_si256(_mm256_cmpeq_epi32(d, largest), d), flip);
      __m256i sure = _mm256_setzero_si256();
      __m256i apart;
      if constexpr (kCount > 0) {
#pragma GCC unroll 8
        for (int32_t e = 0; e < kCount; ++e) sure = _mm256_sub_epi32(sure, _mm256_cmpgt_epi32(o, surely[e]));
        apart = _mm256_cmpgt_epi32(o, _mm256_permutevar8x32_epi32(nextLanes, sure));
      } else {
        for (int32_t e = 0; e < boundCount; ++e) {
          sure = _mm256_sub_epi32(sure, _mm256_cmpgt_epi32(o, _mm256_set1_epi32(bounds[e])));
        }
        // Past the last edge (and without edges) the lanes read no bound.
        const __m256i inside = _mm256_cmpgt_epi32(countLanes, sure);
        const __m256i at = _mm256_and_si256(sure, inside);
        apart = boundCount > 0 ? _mm256_and_si256(inside, _mm256_cmpgt_epi32(o, _mm256_mask_i32gather_epi32(
                                                              _mm256_setzero_si256(), bounds + boundCount, at, inside, 4)))
                               : _mm256_setzero_si256();
      }
      // -1 - sure, the sure count's complement, where the draw lies above the next possible bound.
      __m256i picks = _mm256_xor_si256(sure, apart);
      const uint32_t negative = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(apart)));
      if (__builtin_expect(negative != 0, 0)) picks = EdgeRows(d, picks, negative, edge, context);
      mix(j, picks);
    });
  };
  if (bounds != nullptr) {
    switch (boundCount) {
      case 1: bounded(std::integral_constant<int32_t, 1>()); break;
      case 2: bounded(std::integral_constant<int32_t, 2>()); break;
      case 3: bounded(std::integral_constant<int32_t, 3>()); break;
      case 4: bounded(std::integral_constant<int32_t, 4>()); break;
      case 5: bounded(std::integral_constant<int32_t, 5>()); break;
      case 6: bounded(std::integral_constant<int32_t, 6>()); break;
      default: bounded(std::integral_constant<int32_t, 0>()); break;
    }
  } else if (cells != nullptr) {
    const __m256i largest = _mm256_set1_epi32(-1);
    const __m128i bits = _mm_cvtsi32_si128(shift);
    state = GeneratorGroups(state, n, &i, [&](int32_t j, __m256i d) {
      const __m256i folded = _mm256_srl_epi32(_mm256_andnot_si256(_mm256_cmpeq_epi32(d, largest), d), bits);
      __m256i picks = _mm256_i32gather_epi32(cells, folded, 4);
      const uint32_t negative = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(picks)));
      if (__builtin_expect(negative != 0, 0)) picks = EdgeRows(d, picks, negative, edge, context);
      mix(j, picks);
    });
  } else {
    const WholeSlotLanes slots(top);
    state = GeneratorGroups(state, n, &i, [&](int32_t j, __m256i d) { mix(j, slots(d)); });
  }
  return i < n ? MixGeneratedRowsTail(out, in, rows, stride, state, at, i, n - i, kept, smeared, bounds, boundCount,
                                      cells, shift, top, edge, context)
               : state;
}

// For each mask of eight bins the positions of its set bits, first to last, as bytes: one
// widening load gives a step's eight lanes of peaks.
struct PeakOctets {
  alignas(8) uint8_t order[256][8] = {};
  constexpr PeakOctets() {
    for (int32_t bits = 0; bits < 256; ++bits) {
      int32_t count = 0;
      for (int32_t lane = 0; lane < 8; ++lane) {
        if ((bits >> lane & 1) != 0) order[bits][count++] = static_cast<uint8_t>(lane);
      }
    }
  }
};
constexpr PeakOctets kPeakOctets;

int32_t PeakGroups(int32_t* peaks, const float* m, int32_t first, int32_t end) {
  // Eight bins a step, the comparisons reading their neighbours straight from memory, and the
  // step's peaks in one store of eight lanes; twelve bins before the end the eight lanes have
  // room (as many as three in four of twelve bins fewer), and groups of four take the rest.
  // The lanes past the step's peaks hold whatever the table gives, as the groups of four's do,
  // and the next step or the search overwrites them.
  int32_t* out = peaks;
  int32_t j = first;
  for (; j < end - 12; j += 8) {
    const __m256 v = _mm256_loadu_ps(m + j);
    const __m256 inner = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_loadu_ps(m + j - 1), _CMP_GT_OQ),
                                       _mm256_cmp_ps(v, _mm256_loadu_ps(m + j + 1), _CMP_GT_OQ));
    const __m256 outer = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_loadu_ps(m + j - 2), _CMP_GT_OQ),
                                       _mm256_cmp_ps(v, _mm256_loadu_ps(m + j + 2), _CMP_GT_OQ));
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_and_ps(inner, outer)));
    const __m256i order =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPeakOctets.order[bits])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi32(order, _mm256_set1_epi32(j)));
    out += __builtin_popcount(bits);
  }
  return static_cast<int32_t>(PeakGroupsOfFour(out, m, j, end) - peaks);
}

// A valley's eight bins in one register: one maximum with the outside, a minimum of the
// halves and one compare for the lanes at the smallest, where the baseline takes two of each.
// A valley of up to sixteen bins takes two registers, where the baseline scans it bin by bin.
void PeakValleys(int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count) {
  // The smallest in every lane, so that the lanes at it are found without a broadcast: the
  // first lane's steps are those of the baseline's four lanes, and as the maximum with the
  // outside leaves no NaN, every lane holds the same value (but for the sign of a zero, which
  // the comparison does not tell apart).
  const auto smallestOf = [](__m256 v) {
    v = _mm256_min_ps(v, _mm256_permute2f128_ps(v, v, 1));
    v = _mm256_min_ps(v, _mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm256_min_ps(v, _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)));
  };
  const auto lanesAt = [](__m256 v, __m256 low) { return _mm256_movemask_ps(_mm256_cmp_ps(v, low, _CMP_EQ_OQ)); };
  // Equal magnitudes (0 and -0 among them) keep the first, as the strict comparison does.
  const __m128 lowest = _mm_set_ss(-__builtin_inff());
  const auto shortest = [&](const float* first, int64_t length) {
    const __m256 v = _mm256_max_ps(_mm256_loadu_ps(first), _mm256_loadu_ps(kValleyOutside + 8 - length));
    const __m256 low = smallestOf(v);
    if (_mm_comieq_ss(_mm256_castps256_ps128(low), lowest)) return -1;
    return __builtin_ctz(static_cast<unsigned>(lanesAt(v, low)));
  };
  // The first eight bins of a longer valley all lie in it: their maximum with -infinity only
  // turns a NaN into it.
  const auto longer = [&](const float* first, int64_t length) {
    const __m256 v0 = _mm256_max_ps(_mm256_loadu_ps(first), _mm256_loadu_ps(kValleyOutside));
    const __m256 v1 = _mm256_max_ps(_mm256_loadu_ps(first + 8), _mm256_loadu_ps(kValleyOutside + 16 - length));
    const __m256 low = smallestOf(_mm256_min_ps(v0, v1));
    if (_mm_comieq_ss(_mm256_castps256_ps128(low), lowest)) return -1;
    return __builtin_ctz(static_cast<unsigned>(lanesAt(v0, low) | lanesAt(v1, low) << 8));
  };
  // Four valleys at a time, eight bins of each (the whole of all but a few valleys of a noisy
  // frame): their smallest in two steps of minima over the four registers at once (halves
  // against halves, then pairs against pairs) and one within each lane pair, where each valley
  // took three of its own. As no NaN is left, the minima come out the same in any order. A
  // longer valley's eight bins then go unused, and it is taken alone after the group.
  const auto groups = [&](int64_t i, int64_t inside, auto one) {
    const __m128i nine = _mm_set1_epi32(9);
    const __m256 lowestLanes = _mm256_set1_ps(-__builtin_inff());
    for (; i + 4 <= inside; i += 4) {
      const int32_t* p = peaks + i - 1;
      // Where the valleys' outside lanes start, 8 less their lengths: below 0 past eight bins,
      // where the first eight are taken.
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i starts = _mm_sub_epi32(_mm_add_epi32(before, nine), after);
      const int32_t beyond = _mm_movemask_ps(_mm_castsi128_ps(starts));
      alignas(16) int32_t outside[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(outside), _mm_max_epi32(starts, _mm_setzero_si128()));
      const auto valley = [&](int32_t k) {
        return _mm256_max_ps(_mm256_loadu_ps(m + p[k] + 1), _mm256_loadu_ps(kValleyOutside + outside[k]));
      };
      const __m256 v0 = valley(0);
      const __m256 v1 = valley(1);
      const __m256 v2 = valley(2);
      const __m256 v3 = valley(3);
      const __m256 a = _mm256_min_ps(_mm256_permute2f128_ps(v0, v1, 0x20), _mm256_permute2f128_ps(v0, v1, 0x31));
      const __m256 b = _mm256_min_ps(_mm256_permute2f128_ps(v2, v3, 0x20), _mm256_permute2f128_ps(v2, v3, 0x31));
      const __m256 c = _mm256_min_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)),
                                     _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)));
      // (s0 s0 s2 s2 | s1 s1 s3 s3), s the valleys' smallest.
      const __m256 d = _mm256_min_ps(c, _mm256_permute_ps(c, _MM_SHUFFLE(2, 3, 0, 1)));
      if (_mm256_movemask_ps(_mm256_cmp_ps(d, lowestLanes, _CMP_EQ_OQ)) != 0) {
        for (int64_t k = i; k < i + 4; ++k) one(k);
        continue;
      }
      const __m256 low = _mm256_permute2f128_ps(d, d, 0x00);
      const __m256 high = _mm256_permute2f128_ps(d, d, 0x11);
      const auto first = [&](int32_t k, __m256 v, __m256 smallest) {
        valleys[i + k] = p[k] + 1 + __builtin_ctz(static_cast<unsigned>(lanesAt(v, smallest)));
      };
      first(0, v0, _mm256_permute_ps(low, 0x00));
      first(1, v1, _mm256_permute_ps(high, 0x00));
      first(2, v2, _mm256_permute_ps(low, 0xAA));
      first(3, v3, _mm256_permute_ps(high, 0xAA));
      for (int32_t bits = beyond; bits != 0; bits &= bits - 1) one(i + __builtin_ctz(static_cast<unsigned>(bits)));
    }
    return i;
  };
  WalkValleys<16>(valleys, m, peaks, found, count, shortest, longer, groups);
}

void MoveLouderPairs(double* magnitudes, double* phases, double* re, double* im, const float* magnitude,
                     const float* phase, const float* pairs, double gain, double turn, double c, double s, int32_t n) {
  MoveLouderPairsByFours(magnitudes, phases, re, im, magnitude, phase, pairs, gain, turn, c, s, n);
}

// A bin's rotated pair is one 64-bit lane, kept where its mask is set and +0 elsewhere; eight
// bins a turn of the loop, whose own steps were a third of the four bins' work.
void AddTakenPairs(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                   const float* rotated, int32_t n) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256 scales = _mm256_set1_ps(scale);
  const auto four = [&](int32_t k) {
    const __m256d taken = _mm256_cmp_pd(_mm256_loadu_pd(magnitudes + k), zero, _CMP_GT_OQ);
    const __m256 both =
        _mm256_castpd_ps(_mm256_and_pd(taken, _mm256_loadu_pd(reinterpret_cast<const double*>(rotated + 2 * k))));
    // The product rounded before the sum, as the dry share's own pass rounds it.
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(dry + 2 * k), scales), both);
    _mm256_storeu_ps(pairs + 2 * k, sum);
    _mm256_storeu_ps(copy + 2 * k, sum);
  };
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    four(k);
    four(k + 4);
  }
  if (k + 4 <= n) {
    four(k);
    k += 4;
  }
  AddTakenPairsTail(pairs, copy, dry, scale, magnitudes, rotated, k, n);
}
}  // namespace ykernels::avx2
