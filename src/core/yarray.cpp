#include "core/yarray.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "core/yexception.h"
#include "win32/aligned_memory.h"

YObject::~YObject() = default;

namespace yarray {

void ThrowIndexOutOfRange() { ThrowYException("Index out of range.", kErrorGeneral); }

void ThrowCapacityOverflow() { throw std::bad_alloc(); }

void* HeapReallocate(void* block, std::size_t bytes, bool aligned) {
  if (aligned) return platform::AlignedRealloc(block, bytes, 32);
  void* fresh = std::realloc(block, bytes);
  if (fresh == nullptr) throw std::bad_alloc();
  return fresh;
}

void HeapFree(void* block, bool aligned) {
  if (aligned) {
    platform::AlignedFree(block);
  } else {
    std::free(block);
  }
}

}  // namespace yarray

namespace {

// Sorts up to this many values with scratch room on the stack of the calling thread itself:
// small enough for any thread's stack, and the common small sorts (medians of a handful of
// estimates on the audio thread) never touch the heap.
constexpr int32_t kLocalScratch = 1024;

// Larger sorts below the stack limit borrow a block that each thread allocates once, at its
// first such sort, and keeps until it ends: a 200 KB array on the stack would overflow the
// small stacks some hosts give their threads.
double* ThreadScratch() {
  thread_local std::unique_ptr<double[]> block;
  if (!block) block.reset(new double[YDoubleArray::kSortStackLimit - 1]);
  return block.get();
}

void MergeSort(double* values, double* scratch, int32_t n) {
  double* source = values;
  double* target = scratch;
  for (int64_t width = 1; width < n; width *= 2) {
    for (int64_t low = 0; low < n; low += 2 * width) {
      const int64_t middle = std::min<int64_t>(low + width, n);
      const int64_t high = std::min<int64_t>(low + 2 * width, n);
      int64_t left = low;
      int64_t right = middle;
      int64_t out = low;
      while (left < middle && right < high) {
        if (source[left] - source[right] > 1e-10) {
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
  if (source != values) std::memcpy(values, source, static_cast<std::size_t>(n) * sizeof(double));
}

}  // namespace

void YDoubleArray::Sort() {
  const int32_t n = count;
  if (n < 2) return;
  if (n <= kLocalScratch) {
    double local[kLocalScratch];
    MergeSort(data, local, n);
  } else if (n < kSortStackLimit) {
    MergeSort(data, ThreadScratch(), n);
  } else {
    std::unique_ptr<double[]> heap(new double[static_cast<std::size_t>(n)]);
    MergeSort(data, heap.get(), n);
  }
}
