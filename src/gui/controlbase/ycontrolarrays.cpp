/*
 * Finds the place of a name in an array kept in name order, without regard to case, and inserts
 * the pair there.
 */
#include "gui/controlbase/ycontrolarrays.h"

namespace ycontrolarrays {

int32_t InsertSortedByName(YArray<YNamedValue, 4>& pairs, const YString& name, int32_t value) {
  const int32_t n = pairs.GetCount();
  int32_t at = n;
  if (n <= 7) {
    for (int32_t i = 0; i < n; ++i) {
      if (CompareNames(pairs[i].name, name) >= 0) {
        at = i;
        break;
      }
    }
  } else if (CompareNames(pairs[n - 1].name, name) > 0) {
    // The last name is known to be greater, so high is already a valid answer; bisection ends on
    // the first name not below the new one.
    int32_t low = 0, high = n - 1;
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      if (CompareNames(pairs[mid].name, name) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    at = low;
  }
  // Capacity doubles from 4: with 4 of 4 used it becomes 8.
  if (pairs.GetCount() == pairs.GetCapacity()) {
    int32_t capacity = 4;
    while (capacity <= pairs.GetCount()) capacity *= 2;
    pairs.SetCapacity(capacity);
  }
  YNamedValue pair;
  pair.name = name;
  pair.value = value;
  return pairs.InsertAt(at, std::move(pair));
}

}  // namespace ycontrolarrays
