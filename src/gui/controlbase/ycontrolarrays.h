#pragma once
// The ordering helpers of the controls' arrays: the stable merge sorts by a signed order
// number (children, caption buttons) and by name (preset items, XML items by "Name"), the sorted
// insertions of scale items by value and of named values by name, the bubble sort of a doubly
// linked list of named entries, and the forwarding of an event argument to another event.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/yintlimits.h"
#include "core/ymergesort.h"
#include "core/ystring.h"
#include "io/yxmlitem.h"

namespace ycontrolarrays {

// From this many elements on the merge sorts take their scratch room from the heap.
inline constexpr int32_t kSortHeapFrom = 25600;

// The names compared without regard to case.
inline int32_t CompareNames(const YString& a, const YString& b) {
  return a.CompareNoCase(0, b, 0, kWholeLength);
}

// Stable, smaller order numbers first (children by their order, caption buttons by theirs).
template <typename T, int N>
void SortByOrder(YArray<T*, N>& items) {
  ymergesort::Sort(items.GetData(), items.GetCount(), kSortHeapFrom,
                   [](const T* left, const T* right) { return left->order > right->order; });
}

// Stable by name without regard to case (preset tree items, and anything else with a name).
template <typename T, int N>
void SortByName(YArray<T*, N>& items) {
  ymergesort::Sort(
      items.GetData(), items.GetCount(), kSortHeapFrom,
      [](const T* left, const T* right) { return CompareNames(left->name, right->name) > 0; });
}

// Stable by the text of the attribute "Name", empty where it is missing, without regard to
// case (the XML items of presets).
template <int N>
void SortByNameAttribute(YArray<YXmlItem*, N>& items) {
  ymergesort::Sort(items.GetData(), items.GetCount(), kSortHeapFrom,
                   [](const YXmlItem* left, const YXmlItem* right) {
                     const YHashedName key("Name");
                     return CompareNames(left->GetAttributeText(key, YString()),
                                         right->GetAttributeText(key, YString())) > 0;
                   });
}

// Inserts item by its value(item) (ascending, equal values within 1e-10 count as equal) and
// returns its index: up to 7 items the first item not below it by more than 1e-10 goes after
// it; with more, an item not below the last is appended, else bisection finds an equal
// item's place or the first greater one.
template <typename T, int N, typename Value>
int32_t InsertSortedByValue(YArray<T*, N>& items, T* item, Value&& value) {
  constexpr double kTolerance = 1e-10;
  const double v = value(item);
  const int32_t n = items.GetCount();
  int32_t at = n;
  if (n <= 7) {
    for (int32_t i = 0; i < n; ++i) {
      if (!(value(items[i]) < v - kTolerance)) {
        at = i;
        break;
      }
    }
  } else if (v < value(items[n - 1]) - kTolerance) {
    int32_t low = 0, high = n - 1;
    at = n;
    while (low <= high) {
      const int32_t mid = low + (high - low) / 2;
      const double m = value(items[mid]);
      if (m > v - kTolerance && m < v + kTolerance) {
        at = mid;
        break;
      }
      if (m < v) {
        low = mid + 1;
      } else {
        at = mid;
        high = mid - 1;
      }
    }
  }
  if (items.GetCount() == items.GetCapacity()) {
    int32_t capacity = 1;
    while (capacity <= items.GetCount()) capacity *= 2;
    items.SetCapacity(capacity);
  }
  return items.InsertAt(at, item);
}

// A name with a value, kept in name order (automatic preset categories).
struct YNamedValue {
  YString name;
  int32_t value = 0;
};

// Inserts the pair by name and returns its index: up to 7 pairs before the first that does
// not compare below it, else at the end; with more, bisection when the last pair's name
// compares above it, else appended.
int32_t InsertSortedByName(YArray<YNamedValue, 4>& pairs, const YString& name, int32_t value);

// Sorts a doubly linked list of named entries (next, previous, name) by name without regard
// to case, moving whole entries; first and last follow the swaps. Lists of fewer than two
// entries stay as they are.
template <typename Entry>
void SortNamedList(Entry*& first, Entry*& last) {
  if (first == nullptr || first->next == nullptr) return;
  auto swapWithNext = [&](Entry* a) {
    Entry* b = a->next;
    Entry* before = a->previous;
    Entry* after = b->next;
    if (before != nullptr)
      before->next = b;
    else
      first = b;
    if (after != nullptr)
      after->previous = a;
    else
      last = a;
    b->previous = before;
    b->next = a;
    a->previous = b;
    a->next = after;
  };
  for (;;) {
    bool swapped = false;
    for (Entry* e = first->next; e != nullptr; e = e->next) {
      if (CompareNames(e->previous->name, e->name) > 0) {
        swapWithNext(e->previous);
        swapped = true;
      }
    }
    if (!swapped) return;
    swapped = false;
    for (Entry* e = last->previous; e != nullptr; e = e->previous) {
      if (CompareNames(e->name, e->next->name) > 0) {
        swapWithNext(e);
        swapped = true;
        e = e->previous;  // e moved one place on; continue from where it was
      }
    }
    if (!swapped) return;
  }
}

// Hands an argument on to another event: posted on the queue it names, else run at once.
template <typename Arg, typename Entry>
bool ForwardEvent(YEvent<Arg, Entry>& target, Arg* arg) {
  if (arg == nullptr) return false;
  if (arg->queue != nullptr) return target.Post(arg->queue, arg);
  return target.ExecuteImmediately(arg);
}

}  // namespace ycontrolarrays
