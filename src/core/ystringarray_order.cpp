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

// CompareFolded of two whole texts, whatever their widths.
int32_t CompareFoldedTexts(const YString& a, const YString& b) {
  if (a.IsNarrow()) {
    return b.IsNarrow() ? CompareFolded(a.GetNarrow(), b.GetNarrow(), kWhole)
                        : CompareFolded(a.GetNarrow(), b.GetWide(), kWhole);
  }
  return b.IsNarrow() ? CompareFolded(a.GetWide(), b.GetNarrow(), kWhole)
                      : CompareFolded(a.GetWide(), b.GetWide(), kWhole);
}

// CompareAccentFolded of two whole texts: accents folded, case counts.
int32_t CompareAccentFoldedTexts(const YString& a, const YString& b) {
  if (a.IsNarrow()) {
    return b.IsNarrow() ? CompareAccentFolded(a.GetNarrow(), b.GetNarrow(), kWhole)
                        : CompareAccentFolded(a.GetNarrow(), b.GetWide(), kWhole);
  }
  return b.IsNarrow() ? CompareAccentFolded(a.GetWide(), b.GetNarrow(), kWhole)
                      : CompareAccentFolded(a.GetWide(), b.GetWide(), kWhole);
}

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

// The raw bytes of one text record: the sort moves records without touching their blocks.
struct RecordBytes {
  alignas(YString) unsigned char bytes[sizeof(YString)];
};

inline const YString& TextOf(const RecordBytes& record) {
  return *reinterpret_cast<const YString*>(record.bytes);
}

// Sorts of up to this many records keep their scratch room on the stack of the calling
// thread itself (8 KB).
constexpr int32_t kLocalScratch = 64;

// Larger sorts below the stack limit borrow a block that each thread allocates once, at
// its first such sort, and keeps until it ends: 200 KB of records on the stack would
// overflow the small stacks some hosts give their threads.
RecordBytes* ThreadScratch() {
  thread_local std::unique_ptr<RecordBytes[]> block;
  if (!block) block.reset(new RecordBytes[YStringArray::kSortStackLimit - 1]);
  return block.get();
}

// Bottom-up merge sort: the right item goes first only when the left one compares greater,
// so equal texts keep their order. Each pass reads what the previous one wrote.
void MergeSort(RecordBytes* records, RecordBytes* scratch, int32_t n) {
  RecordBytes* source = records;
  RecordBytes* target = scratch;
  for (int64_t width = 1; width < n; width *= 2) {
    for (int64_t low = 0; low < n; low += 2 * width) {
      const int64_t middle = std::min<int64_t>(low + width, n);
      const int64_t high = std::min<int64_t>(low + 2 * width, n);
      int64_t left = low;
      int64_t right = middle;
      int64_t out = low;
      while (left < middle && right < high) {
        if (CompareFoldedTexts(TextOf(source[left]), TextOf(source[right])) > 0) {
          target[out++] = source[right++];
        } else {
          target[out++] = source[left++];
        }
      }
      while (left < middle) target[out++] = source[left++];
      while (right < high) target[out++] = source[right++];
    }
    std::swap(source, target);
  }
  if (source != records) {
    std::memcpy(static_cast<void*>(records), source, static_cast<std::size_t>(n) * sizeof(RecordBytes));
  }
}

// (128 r)^2 for a run of r equal words; a run long enough to pass the int32 range is cut
// where its square still fits easily in 64 bits.
inline int64_t RunScore(int64_t r) {
  r = std::min<int64_t>(r, int64_t{1} << 16);
  return (128 * r) * (128 * r);
}

}  // namespace

void YStringArray::Sort() {
  const int32_t n = count;
  if (n < 2) return;
  RecordBytes* records = reinterpret_cast<RecordBytes*>(data);
  if (n <= kLocalScratch) {
    RecordBytes local[kLocalScratch];
    MergeSort(records, local, n);
  } else if (n < kSortStackLimit) {
    MergeSort(records, ThreadScratch(), n);
  } else {
    std::unique_ptr<RecordBytes[]> heap(new RecordBytes[static_cast<std::size_t>(n)]);
    MergeSort(records, heap.get(), n);
  }
}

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
