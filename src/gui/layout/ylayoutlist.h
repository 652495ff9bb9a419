#pragma once
// What a control holds of its layouts: the layouts it owns, in the order they act, and the
// link to the layout that places it. Both are plain members of the control, so the control
// needs no code of its own to keep them right: a dying member leaves its layout, and a dying
// control deletes its layouts.
#include <cstdint>

#include "core/yarray.h"

class YControl;
class YLayout;

class YLayoutList {
 public:
  YLayoutList() = default;
  YLayoutList(const YLayoutList&) = delete;
  YLayoutList& operator=(const YLayoutList&) = delete;
  ~YLayoutList() { Clear(); }

  int32_t GetCount() const { return items.GetCount(); }
  YLayout* operator[](int32_t i) const { return items[i]; }
  YLayout* const* begin() const { return items.begin(); }
  YLayout* const* end() const { return items.end(); }
  YLayout* GetLast() const { return items.IsEmpty() ? nullptr : items[items.GetCount() - 1]; }
  // Takes ownership of a layout, which acts after the ones already there.
  void Add(YLayout* layout) { items.Add(layout); }
  // Deletes every layout, the last first.
  void Clear();
  // The last layout acts first from here on; the others keep their order.
  void MoveLastToFront() {
    if (items.GetCount() < 2) return;
    YLayout* last = items[items.GetCount() - 1];
    items.RemoveAt(items.GetCount() - 1, true, false);
    items.InsertAt(0, last);
  }

 private:
  YArray<YLayout*> items;
};

struct YLayoutLink {
  YLayoutLink() = default;
  YLayoutLink(const YLayoutLink&) = delete;
  YLayoutLink& operator=(const YLayoutLink&) = delete;
  ~YLayoutLink();

  YLayout* layout = nullptr;
  YControl* member = nullptr;
};
