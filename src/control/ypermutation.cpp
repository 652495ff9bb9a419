/*
 * Converts an ordering to its index and back, and edits it by resetting or by moving one entry.
 * Decode splits the index into digits and uses each to pick from a shrinking list of unplaced
 * items; Encode replays the same picks to recover the digits. Reset sets the index and decodes,
 * Move changes the order and encodes, so both forms agree when either returns true.
 */
#include "control/ypermutation.h"

#include "core/ylock.h"

namespace {

class PermutationLock {
 public:
  explicit PermutationLock(YLockable* held) : lock(held) {
    if (lock != nullptr) lock->Lock(true, true, false);
  }
  ~PermutationLock() {
    if (lock != nullptr) lock->Unlock(true);
  }
  PermutationLock(const PermutationLock&) = delete;
  PermutationLock& operator=(const PermutationLock&) = delete;

 private:
  YLockable* lock;
};

// A count read from a stored record may lie outside the table; it is treated as its bound.
int32_t UsableCount(int32_t count) {
  return count < 0 ? 0 : (count > YPermutation::kMaximumCount ? YPermutation::kMaximumCount : count);
}

}  // namespace

// Example: count 3 and index 3 give the digits 0 and 1, which pick item 0 from 0, 1, 2 and then
// item 2 from 1, 2; item 1 is left over, so the order is 0, 2, 1.
void YPermutation::Decode() {
  PermutationLock held(lock);
  const int32_t n = UsableCount(count);
  if (n == 0) return;
  int32_t left[kMaximumCount];
  for (int32_t i = 0; i < n; ++i) left[i] = i;
  // Unsigned, so that a negative stored index still picks valid places.
  uint32_t d = static_cast<uint32_t>(index);
  for (int32_t j = 0; j < n - 1; ++j) {
    const uint32_t r = static_cast<uint32_t>(n - j);
    const int32_t place = static_cast<int32_t>(d % r);
    d /= r;
    order[j] = left[place];
    for (int32_t k = place; k < n - j - 1; ++k) left[k] = left[k + 1];
  }
  order[n - 1] = left[0];
}

void YPermutation::Encode() {
  PermutationLock held(lock);
  const int32_t n = UsableCount(count);
  int32_t left[kMaximumCount];
  for (int32_t i = 0; i < n; ++i) left[i] = i;
  int32_t places[kMaximumCount] = {};
  for (int32_t j = 0; j < n; ++j) {
    const int32_t remaining = n - j;
    // The search stops at the last remaining place even without a match, so an order with a
    // repeated or foreign entry still yields digits in range.
    int32_t place = 0;
    while (place < remaining - 1 && left[place] != order[j]) ++place;
    places[j] = place;
    for (int32_t k = place; k < remaining - 1; ++k) left[k] = left[k + 1];
  }
  // Horner's rule from the last digit; 12! - 1 still fits in int32.
  int32_t value = 0;
  // The last digit is always 0, hence the start at n - 2. Digits 0 and 1 of three items give (0 *
  // 2 + 1) * 3 + 0 = 3; with fewer than two items the index is 0.
  for (int32_t j = n - 2; j >= 0; --j) value = value * (n - j) + places[j];
  index = value;
}

bool YPermutation::Reset(int32_t newCount) {
  if (newCount < 0 || newCount > kMaximumCount) return false;
  PermutationLock held(lock);
  count = newCount;
  index = 0;
  Decode();
  return true;
}

bool YPermutation::Move(int32_t from, int32_t to) {
  PermutationLock held(lock);
  const int32_t n = UsableCount(count);
  if (from < 0 || to < 0 || from >= n || to >= n) return false;
  const int32_t moved = order[from];
  // The entries between the two positions shift by one to close the gap: moving 0 to 2 turns 0, 1,
  // 2 into 1, 2, 0.
  if (from < to) {
    for (int32_t p = from; p < to; ++p) order[p] = order[p + 1];
  } else {
    for (int32_t p = from; p > to; --p) order[p] = order[p - 1];
  }
  order[to] = moved;
  Encode();
  return true;
}
