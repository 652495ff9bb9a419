/*
 * Supplies the heap blocks of the growable arrays, the errors they throw, and the sorts of the
 * float, integer and double arrays. The aligned flag chooses between two allocator families, so a
 * block must be reallocated, cleared and freed with the flag it was allocated with. Each sort
 * hands the merge sort a test that answers whether the right element goes first.
 */
#include "core/yarray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/yexception.h"
#include "core/yrealtime.h"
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

void* HeapAllocateZeroed(std::size_t bytes, bool aligned) {
  if (aligned) return platform::AlignedZeroedMalloc(bytes, 32);
  void* block = std::calloc(1, bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void HeapZero(void* block, std::size_t bytes, bool aligned) {
  if (aligned && !YAudioThreadScope::IsAudioThread()) {
    platform::AlignedZero(block, bytes);
  } else {
    std::memset(block, 0, bytes);
  }
}

void HeapFree(void* block, bool aligned) {
  if (aligned) {
    platform::AlignedFree(block);
  } else {
    std::free(block);
  }
}

}  // namespace yarray

void YFloatArray::SortByMagnitudeDescending() {
  ymergesort::Sort(data, count, kSortHeapFrom, [](float left, float right) {
    // For left 0.25 and right -0.5 the difference is 0.25, so -0.5 goes first; 0.5 and -0.5 differ
    // by 0 and stay put.
    return static_cast<double>(std::fabs(right) - std::fabs(left)) > 1e-10;
  });
}

void YFloatArray::SortByMagnitudeAscending() {
  ymergesort::Sort(data, count, kSortHeapFrom, [](float left, float right) {
    return static_cast<double>(std::fabs(left) - std::fabs(right)) > 1e-10;
  });
}

void YIntArray::Sort(int32_t (*compare)(const int32_t* left, const int32_t* right)) {
  if (compare == nullptr) return;
  ymergesort::Sort(data, count, kSortHeapFrom, [compare](const int32_t& left, const int32_t& right) {
    return compare(&left, &right) > 0;
  });
}

void YDoubleArray::Sort() {
  // The limit is half that of the float array because a double is twice as wide: 25600 * 8 and
  // 51200 * 4 are both 204800 bytes.
  ymergesort::Sort(data, count, kSortStackLimit,
                   [](double left, double right) { return left - right > 1e-10; });
}
