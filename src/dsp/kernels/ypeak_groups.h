// The peak search's groups of four bins, shared by every build of PeakGroups and the search's
// own checked groups, so that their groups of four agree bit for bit. Included inside a
// namespace (the wide builds are compiled with other instruction sets, so each gets its own
// copy).
#pragma once

// For each mask of four bins the positions of its set bits, first to last, and their count.
struct PeakLanes {
  alignas(16) int32_t order[16][4] = {};
  int32_t count[16] = {};
  constexpr PeakLanes() {
    for (int32_t bits = 0; bits < 16; ++bits) {
      for (int32_t lane = 0; lane < 4; ++lane) {
        if ((bits >> lane & 1) != 0) order[bits][count[bits]++] = lane;
      }
    }
  }
};
constexpr PeakLanes kPeakLanes;

// The peaks of the groups of four bins from j on while a group starts below end, written from
// out on; the place after the last. Each group's peaks go in one store, the count advanced by
// as many: a branch per bin, which noise mispredicts half of the time, cost more than the rest
// together, and a branch per peak among the four still a good share.
inline int32_t* PeakGroupsOfFour(int32_t* out, const float* m, int32_t j, int32_t end) {
  __m128i bins = _mm_set1_epi32(j);
  for (; j < end; j += 4) {
    const __m128 v = _mm_loadu_ps(m + j);
    const __m128 inner = _mm_and_ps(_mm_cmpgt_ps(v, _mm_loadu_ps(m + j - 1)), _mm_cmpgt_ps(v, _mm_loadu_ps(m + j + 1)));
    const __m128 outer = _mm_and_ps(_mm_cmpgt_ps(v, _mm_loadu_ps(m + j - 2)), _mm_cmpgt_ps(v, _mm_loadu_ps(m + j + 2)));
    const int32_t bits = _mm_movemask_ps(_mm_and_ps(inner, outer));
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kPeakLanes.order[bits]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(order, bins));
    out += kPeakLanes.count[bits];
    bins = _mm_add_epi32(bins, _mm_set1_epi32(4));
  }
  return out;
}
