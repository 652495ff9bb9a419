#pragma once
// What a list shows: items answer through one interface (state bits, row height, caption
// and paint hooks), and a list reads them by index from an item source. The list never owns
// an item type of its own; sources own their items.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "plugin/ycaption.h"
#include "plugin/ygeometry.h"

class YControl;
class YDrawer;
class YListBox;

// The state byte of an item.
enum YListItemState : uint8_t {
  kListItemCheckMask = 3,
  kListItemSelectable = 4,
  kListItemSelected = 8,
  kListItemReserved = 16,
  kListItemHasCheckBox = 32,
};

class YListItem {
 public:
  virtual ~YListItem() = default;
  virtual void GetState(uint8_t& state) = 0;
  virtual bool HasCheckBox() = 0;
  virtual void SetHasCheckBox(bool has) = 0;
  // 0 unchecked, 1 checked, 2 the third (mixed) state.
  virtual int32_t GetCheck() = 0;
  virtual void SetCheck(int32_t check) = 0;
  // A selectable item can become the current item and be chosen.
  virtual bool IsSelectable() = 0;
  virtual void SetSelectable(bool selectable) = 0;
  virtual bool IsSelected() = 0;
  virtual void SetSelected(bool selected) = 0;
  // The pixel height of the row content in list, given the text width available.
  virtual int32_t GetHeight(YControl* list, int32_t width, bool current) = 0;
  virtual YCaptionHandle GetCaption(YControl* list, uint8_t state) = 0;
  // True when the style must not paint the row background; colours with a non-zero alpha
  // byte are drawn by the list (fill, then frame).
  virtual bool GetRowColors(YControl*, uint8_t, YRect, YColor&, YColor&) { return false; }
  // True when the item painted the whole row itself.
  virtual bool PaintRow(YControl*, YDrawer&, YRect, uint8_t, int32_t) { return false; }
  // Names let a saved window state find the item again; an item without one stores nothing.
  virtual bool HasName() { return false; }
  virtual YString GetName() { return YString(); }
  virtual YString GetText() { return YString(); }
  // The left button went down, was double-clicked, or the right button went down on the
  // item's row; true when the item handled it (the list then only repaints).
  virtual bool OnItemPress(YControl*) { return false; }
  virtual bool OnItemDoubleClick(YControl*) { return false; }
  virtual bool OnItemRightPress(YControl*) { return false; }
};

// The five state bytes and a shared caption, the common body of stock items. New items are
// selectable and have a check box (shown only where the list shows check boxes).
class YBasicListItem : public YListItem {
 public:
  YBasicListItem() = default;
  explicit YBasicListItem(const YString& text);

  void GetState(uint8_t& state) override;
  bool HasCheckBox() override { return hasCheckBox != 0; }
  void SetHasCheckBox(bool has) override { hasCheckBox = has ? 1 : 0; }
  int32_t GetCheck() override { return check; }
  void SetCheck(int32_t value) override { check = static_cast<int8_t>(value); }
  bool IsSelectable() override { return selectable != 0; }
  void SetSelectable(bool value) override { selectable = value ? 1 : 0; }
  bool IsSelected() override { return selected != 0; }
  void SetSelected(bool value) override { selected = value ? 1 : 0; }
  // The caption's height measured with the list's drawer.
  int32_t GetHeight(YControl* list, int32_t width, bool current) override;
  YCaptionHandle GetCaption(YControl* list, uint8_t state) override;
  YString GetText() override;

  YCaptionHandle caption;
  int8_t check = 0;
  uint8_t selectable = 1;
  uint8_t selected = 0;
  uint8_t reserved = 0;
  uint8_t hasCheckBox = 1;
};

// The item of a "listbox" description: named by its caption text.
class YDescriptionListItem : public YBasicListItem {
 public:
  using YBasicListItem::YBasicListItem;
  bool HasName() override { return true; }
  YString GetName() override { return GetText(); }
};

class YListSource {
 public:
  virtual ~YListSource() = default;
  // Called before the list reads the count.
  virtual void Update() {}
  virtual int32_t GetCount() = 0;
  // index in 0 .. count - 1.
  virtual YListItem* GetItem(int32_t index) = 0;
  // The first index of item, or -1.
  virtual int32_t IndexOf(YListItem* item) = 0;
  // Moves the item at from to to, shifting those between; true.
  virtual bool MoveItem(int32_t from, int32_t to) = 0;
};

// Items kept as pointers, owned unless told otherwise.
class YPointerListSource : public YListSource {
 public:
  explicit YPointerListSource(bool ownsItems = true) : owns(ownsItems) {}
  ~YPointerListSource() override;
  YPointerListSource(const YPointerListSource&) = delete;
  YPointerListSource& operator=(const YPointerListSource&) = delete;

  int32_t GetCount() override { return items.GetCount(); }
  YListItem* GetItem(int32_t index) override { return items[index]; }
  int32_t IndexOf(YListItem* item) override;
  bool MoveItem(int32_t from, int32_t to) override;
  void Add(YListItem* item) { items.Add(item); }

  YArray<YListItem*> items;
  bool owns;
};

// Moves an entry of a pointer array as MoveItem does; nothing when fewer than two entries.
template <typename T>
void MoveArrayEntry(YArray<T*>& items, int32_t from, int32_t to) {
  const int32_t count = items.GetCount();
  if (count < 2) return;
  from = from < 0 ? 0 : (from >= count ? count - 1 : from);
  to = to < 0 ? 0 : (to >= count ? count - 1 : to);
  if (from == to) return;
  T* moving = items[from];
  if (from < to) {
    for (int32_t i = from; i < to; ++i) items[i] = items[i + 1];
  } else {
    for (int32_t i = from; i > to; --i) items[i] = items[i - 1];
  }
  items[to] = moving;
}
