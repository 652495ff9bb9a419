// Sorting and bisection of text arrays, and the natural order used for file lists.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "core/yarray.h"
#include "core/yfold.h"
#include "core/ymergesort.h"

namespace {

// Up to this many items the sort takes no heap block.
constexpr int32_t kStackItems = 1599;

// The merge runs over item indices rather than the 128-byte records themselves: the scratch
// room for the largest stack sort stays at 12.8 KB instead of 200 KB (hosts run us on small
// thread stacks), and each record moves once, when the order is known. A compare that throws
// therefore leaves the array as it was.
void MergeOrder(const YString* items, int32_t* order, int32_t* scratch, int32_t n,
                int32_t (*compare)(const YString&, const YString&)) {
  // Right first only when it is strictly smaller: equal texts keep their order.
  ymergesort::Merge(order, scratch, n, [&](int32_t left, int32_t right) {
    return compare(items[left], items[right]) > 0;
  });
}

// Puts items[order[k]] at position k for every k, following each cycle of the permutation
// with one record held aside.
void Permute(YString* items, int32_t* order, int32_t n) {
  alignas(YString) unsigned char held[sizeof(YString)];
  for (int32_t start = 0; start < n; ++start) {
    if (order[start] == start) continue;
    std::memcpy(held, static_cast<const void*>(items + start), sizeof(YString));
    int32_t at = start;
    for (;;) {
      const int32_t from = order[at];
      order[at] = at;
      if (from == start) {
        std::memcpy(static_cast<void*>(items + at), held, sizeof(YString));
        break;
      }
      std::memcpy(static_cast<void*>(items + at), static_cast<const void*>(items + from),
                  sizeof(YString));
      at = from;
    }
  }
}


}  // namespace

void YStringArray::SortWith(int32_t (*compare)(const YString& a, const YString& b)) {
  const int32_t n = count;
  if (n < 2) return;
  int32_t local[2 * kStackItems];
  std::unique_ptr<int32_t[]> heap;
  int32_t* order = local;
  if (n > kStackItems) {
    heap.reset(new int32_t[2 * static_cast<std::size_t>(n)]);
    order = heap.get();
  }
  int32_t* scratch = order + n;
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  MergeOrder(data, order, scratch, n, compare);
  Permute(data, order, n);
}

int32_t YStringArray::FindSorted(int32_t first, int32_t last, const YString& text) const {
  // Bounds outside the array read as its ends.
  if (first < 0) first = 0;
  if (last > count - 1) last = count - 1;
  int32_t lo = first;
  int32_t hi = last;
  while (lo <= hi) {
    const int32_t probe = lo + (hi - lo) / 2;
    const int32_t c = CompareFoldedTexts(data[probe], text);
    if (c == 0) return probe;
    if (c < 0) {
      lo = probe + 1;
    } else {
      hi = probe - 1;
    }
  }
  return -1;
}


int32_t FindSortedText(int32_t first, int32_t last, const YStringArray& array,
                       const YString& text) {
  return array.FindSorted(first, last, text);
}
