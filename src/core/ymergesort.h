#pragma once
// The stable bottom-up merge sort that the typed arrays share. Each array supplies its rule
// for when the right run's element goes first (never on a tie, so equal keys keep their
// order) and the count from which its scratch room comes from the heap.
//
// Scratch room below that count: up to kLocalBytes on the calling thread's stack, beyond
// that a block that each thread allocates once, at its first such sort, and keeps until it
// ends. The heap thresholds would allow about 200 KB on the stack, which overflows the small
// stacks some hosts give their threads. The sorts take no lock; nothing may read the array
// while one runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace ymergesort {

inline constexpr std::size_t kLocalBytes = 8192;
// The scratch room of the largest sort below any array's heap threshold (200 KiB).
inline constexpr std::size_t kThreadBlockBytes = 204800;

// The calling thread's block of kThreadBlockBytes, or null while a sort on this thread
// already holds it (a comparison that sorts again): that sort then takes a heap block.
void* AcquireThreadBlock();
void ReleaseThreadBlock();

// Sorts n values with scratch room for n more. takeRight(left, right) tells whether right
// goes before left.
template <typename T, typename TakeRight>
void Merge(T* values, T* scratch, int32_t n, TakeRight&& takeRight) {
  T* source = values;
  T* target = scratch;
  for (int64_t width = 1; width < n; width *= 2) {
    for (int64_t low = 0; low < n; low += 2 * width) {
      const int64_t middle = std::min<int64_t>(low + width, n);
      const int64_t high = std::min<int64_t>(low + 2 * width, n);
      int64_t left = low;
      int64_t right = middle;
      int64_t out = low;
      while (left < middle && right < high) {
        if (takeRight(source[left], source[right])) {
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
  if (source != values) {
    std::memcpy(static_cast<void*>(values), static_cast<const void*>(source),
                static_cast<std::size_t>(n) * sizeof(T));
  }
}

// Sorts n values in place; from heapFrom values on the scratch room comes from the heap.
template <typename T, typename TakeRight>
void Sort(T* values, int32_t n, int32_t heapFrom, TakeRight&& takeRight) {
  static_assert(std::is_trivially_copyable_v<T>, "the merge moves elements as plain bytes");
  static_assert(alignof(T) <= 16, "the scratch blocks are aligned for 16 bytes");
  if (n < 2) return;
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
  if (bytes <= kLocalBytes) {
    alignas(32) unsigned char local[kLocalBytes];
    Merge(values, reinterpret_cast<T*>(local), n, takeRight);
    return;
  }
  if (n < heapFrom && bytes <= kThreadBlockBytes) {
    if (void* block = AcquireThreadBlock()) {
      struct Release {
        ~Release() { ReleaseThreadBlock(); }
      } release;
      Merge(values, static_cast<T*>(block), n, takeRight);
      return;
    }
  }
  const std::unique_ptr<T[]> heap = std::make_unique_for_overwrite<T[]>(n);
  Merge(values, heap.get(), n, takeRight);
}

}  // namespace ymergesort
