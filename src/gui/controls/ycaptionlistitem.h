#pragma once
// The plain row of list boxes and tree views: one shared caption gives the row its text,
// icon and height, and the text is what sorting and searching compare (without regard to
// case and accents, so a stable sort orders rows alphabetically). Two user-data slots let a
// list keep what a row stands for: a borrowed pointer, or an object the row owns.
#include <cstdint>

#include "gui/controls/ylistitem.h"

// Kind 1 borrows the pointer; kind 2 owns it and deletes it through destroy.
struct YListItemData {
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kBorrowed = 1;
  static constexpr int32_t kOwned = 2;

  YListItemData() = default;
  ~YListItemData() { Clear(); }
  YListItemData(const YListItemData&) = delete;
  YListItemData& operator=(const YListItemData&) = delete;

  void Clear();
  void Borrow(void* borrowed);
  template <typename T>
  void Own(T* owned) {
    Clear();
    kind = kOwned;
    pointer = owned;
    destroy = [](void* p) { delete static_cast<T*>(p); };
  }

  int32_t kind = kNone;
  void* pointer = nullptr;
  void (*destroy)(void*) = nullptr;
};

class YCaptionListItem : public YBasicListItem {
 public:
  // The new caption wraps by its own width (option 0x10) and aligns left and top (1).
  YCaptionListItem();
  explicit YCaptionListItem(const YString& captionText);

  // The caption's height, for the given width when width is at least 1.
  int32_t GetHeight(YControl* list, int32_t width, bool current) override;
  virtual int32_t Compare(YCaptionListItem& other);
  virtual int32_t CompareText(const YString& other);

  YListItemData data;
  YListItemData data2;
  YString text;
};
