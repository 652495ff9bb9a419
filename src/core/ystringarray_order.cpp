// Sorting, sorted insertion and the likeness score of string arrays.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/yarray.h"
#include "core/yfold.h"

namespace {

constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// The order of sorted insertion.
int32_t CompareNoCaseTexts(const YString& a, const YString& b) {
  return a.CompareNoCase(0, b, 0, kWhole);
}

// The number of leading units two texts share, compared exactly.
int32_t CommonLeadingUnits(const YString& a, const YString& b) {
  const int32_t n = std::min(a.GetLength(), b.GetLength());
  int32_t i = 0;
  while (i < n && a.GetAt(i) == b.GetAt(i)) ++i;
  return i;
}

// (128 r)^2 for a run of r equal words; a run long enough to pass the int32 range is cut
// where its square still fits easily in 64 bits.
inline int64_t RunScore(int64_t r) {
  r = std::min<int64_t>(r, int64_t{1} << 16);
  return (128 * r) * (128 * r);
}

}  // namespace

void YStringArray::Sort() { SortWith(&CompareFoldedTexts); }

int32_t YStringArray::InsertSorted(const YString& text) {
  const int32_t n = count;
  if (n <= 7) {
    for (int32_t i = 0; i < n; ++i) {
      if (CompareNoCaseTexts(data[i], text) >= 0) return InsertAt(i, text);
    }
    return InsertAt(n, text);
  }
  if (CompareNoCaseTexts(data[n - 1], text) <= 0) return InsertAt(n, text);
  return InsertAt(FindInsertPosition(0, n - 1, text), text);
}

int32_t YStringArray::FindInsertPosition(int32_t low, int32_t high, const YString& text) const {
  // Bounds outside the array are brought inside it, so that a careless caller gets a
  // position rather than a read outside the items.
  low = std::clamp(low, 0, count);
  if (low == count) return count;
  high = std::clamp(high, low, count - 1);
  if (CompareNoCaseTexts(data[low], text) >= 0) return low;
  if (high == low) return low + 1;
  for (;;) {
    if (high == low + 1) return high;
    const int32_t mid = low + (high - low) / 2;
    const int32_t order = CompareNoCaseTexts(data[mid], text);
    if (order == 0) return mid;
    if (order < 0) {
      low = mid;
    } else {
      high = mid;
    }
  }
}

int32_t YStringArray::GetSimilarity(const YStringArray& other) const {
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  const YStringArray& a = *this;
  const YStringArray& b = other;
  const int64_t n = a.count;
  const int64_t m = b.count;
  if (n == 0 || m == 0) return 0;

  int64_t shared = 0;
  for (const YString& word : a) {
    for (const YString& candidate : b) {
      if (CompareAccentFoldedTexts(word, candidate) == 0) {
        ++shared;
        break;
      }
    }
  }
  if (shared >= n || shared >= m) {
    return static_cast<int32_t>(kMost - std::max(std::abs(m - shared), std::abs(n - shared)));
  }

  // Every term is positive or zero, so once the sum reaches the top it stays there.
  int64_t score = 0;
  for (int32_t h = 0; h < a.count; ++h) {
    int32_t j = 0;
    while (j < b.count) {
      if (CompareFoldedTexts(a[h], b[j]) == 0) {
        int32_t r = 1;
        while (h + r < a.count && j + r < b.count && CompareFoldedTexts(a[h + r], b[j + r]) == 0) {
          ++r;
        }
        score += RunScore(r);
        j += r;
      } else {
        score += CommonLeadingUnits(a[h], b[j]);
        ++j;
      }
      if (score >= kMost) return static_cast<int32_t>(kMost);
    }
  }
  return static_cast<int32_t>(score);
}
