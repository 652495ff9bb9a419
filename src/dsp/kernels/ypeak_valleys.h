// The walk between the peak search's peaks, shared by every build of PeakValleys, which differ
// only in how they find the first smallest of a short valley, so that their valleys agree bit
// for bit. Included inside a namespace (the wide builds are compiled with other instruction
// sets, so each gets its own copy).
#pragma once

// Read from 8 - length on, the first length lanes are -infinity and the rest +infinity: the
// lanes' maximum with them keeps the bins of a valley as they are and makes those past it
// +infinity (the first bin still wins when every magnitude is), a NaN among either included,
// as the maximum gives its second operand for one. A NaN in the valley so becomes -infinity,
// which sends the valley to the scan.
alignas(32) inline constexpr float kValleyOutside[16] = {
    -__builtin_inff(), -__builtin_inff(), -__builtin_inff(), -__builtin_inff(),
    -__builtin_inff(), -__builtin_inff(), -__builtin_inff(), -__builtin_inff(),
    __builtin_inff(),  __builtin_inff(),  __builtin_inff(),  __builtin_inff(),
    __builtin_inff(),  __builtin_inff(),  __builtin_inff(),  __builtin_inff()};

// valleys[0] = 1, valleys[i] the first smallest bin between peaks[i - 1] and peaks[i], and
// valleys[found] = count. shortest(first, length) gives where the first of the smallest among
// first[0] .. first[length - 1] lies after first (length up to 8), as the scan "if (m[b] <
// m[lowest]) lowest = b" finds it, or -1 where a NaN or -infinity among them leaves that to
// the scan itself; longer(first, length) the same for a length of 9 up to kReach (8 for none).
// Either may read kReach bins from first. The loop over a valley of a few bins mispredicted its
// end nearly every time; the longer valleys are few, and the few bins' test comes first.
// groups(i, inside, one) may take valleys i on in groups of its own, up to inside (whose
// valleys lie kReach bins inside), and returns where it ends; one(i) takes valley i alone.
template <int32_t kReach, typename Shortest, typename Longer, typename Groups>
inline void WalkValleys(int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count,
                        Shortest shortest, Longer longer, Groups groups) {
  const auto firstSmallest = [&](const float* first, int64_t length) {
    if (length <= 8) return shortest(first, length);
    return length <= kReach ? longer(first, length) : -1;
  };
  valleys[0] = 1;
  // The first smallest of a valley of a peak a few bins away comes from its kReach bins where
  // they lie inside, which holds for all but the last few peaks: those take the check.
  int32_t inside = found;
  while (inside > 1 && peaks[inside - 2] + 1 + kReach > count) --inside;
  const auto scan = [m](int32_t lowest, int32_t end) {
    for (int32_t b = lowest + 1; b < end; ++b) {
      if (m[b] < m[lowest]) lowest = b;
    }
    return lowest;
  };
  const auto one = [&](int64_t i) __attribute__((always_inline)) {
    const int64_t lowest = peaks[i - 1] + 1;
    const int32_t smallest = firstSmallest(m + lowest, peaks[i] - lowest);
    valleys[i] = static_cast<int32_t>(smallest >= 0 ? lowest + smallest
                                                    : scan(static_cast<int32_t>(lowest), peaks[i]));
  };
  int64_t i = groups(int64_t{1}, int64_t{inside}, one);
  for (; i < inside; ++i) one(i);
  for (; i < found; ++i) {
    const int32_t lowest = peaks[i - 1] + 1;
    const int32_t length = peaks[i] - lowest;
    const int32_t smallest = lowest + kReach <= count ? firstSmallest(m + lowest, length) : -1;
    valleys[i] = smallest >= 0 ? lowest + smallest : scan(lowest, peaks[i]);
  }
  valleys[found] = count;
}
