#pragma once
// The list control: a vertically scrolled grid of item rows, one or more columns wide, read
// from an item source. It keeps a current item, optional multi-selection by Ctrl and Shift,
// check boxes in the items, reordering by dragging and keyboard navigation. Popup menus,
// drop-down lists and file lists build on it.
//
// The style offers no list-row or check-box painting yet: rows and check boxes are painted
// with the drawer in the style's colours.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controls/ylistitem.h"
#include "gui/controls/yscrollview.h"

class YXmlItem;

// The argument of the move and drag-finished events.
struct YListDragArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t start = -1;
  int32_t target = -1;

  void* GetSender() const { return sender; }
};

class YListBox : public YScrollView {
 public:
  // Option bits.
  static constexpr uint8_t kOwnsSource = 1;
  static constexpr uint8_t kMultiSelect = 2;
  static constexpr uint8_t kKeepOneSelected = 4;
  static constexpr uint8_t kSelectOnMove = 8;
  static constexpr uint8_t kItemMovable = 16;
  static constexpr uint8_t kDragSource = 32;
  static constexpr uint8_t kComputeColumns = 64;
  static constexpr uint8_t kSelectableOnly = 128;
  // Style metrics of the rows.
  static constexpr int32_t kMetricDefaultItemHeight = 8;
  static constexpr int32_t kMetricCheckBoxSize = 9;
  // Cursors over a check box.
  static constexpr int32_t kCursorHand = 4;
  static constexpr int32_t kCursorForbidden = 5;
  static constexpr int32_t kVkDelete = 46;
  static constexpr int32_t kVkA = 65;

  YListBox(YControl* parent, const YString& name);
  ~YListBox() override;

  // Takes the source; owned when kOwnsSource is set.
  void SetSource(YListSource* newSource, bool owned);
  YListSource* GetSource() const { return source; }
  int32_t GetCount() const;
  YListItem* GetItem(int32_t index) const;
  bool IsMultiSelect() const { return (options & kMultiSelect) != 0; }
  bool ShowsChecks() const { return (viewOptions & kItemChecks) != 0; }

  int32_t GetCurrentItem() const { return *current; }
  // Makes index current (nothing for an index outside the items).
  void SetCurrentItem(int32_t index, bool notify);
  // Binds the current index to an external integer (null: the list's own storage) and
  // makes index current there.
  void BindCurrentItem(int32_t* storage, int32_t index, bool notify);
  void SelectItem(int32_t index, bool notify);
  void SetItemSelected(int32_t index, bool selected, bool notify);
  void SelectAll(bool selected, bool notify);
  bool AreAllSelected() const;
  void SetItemCheck(int32_t index, int32_t state, bool notify);
  void CheckSelectedItems(int32_t state, bool notify);
  void ToggleItemCheck(int32_t index, bool notify);
  uint8_t GetItemState(int32_t index) const;

  void ScrollIntoView(int32_t index);
  void InvalidateItem(int32_t index);
  // -1 for no item; the point is in window coordinates.
  virtual int32_t ItemAt(YPoint windowPoint) const;
  // In control coordinates; {0, 0, -1, -1} for an invalid index.
  virtual YRect GetItemRect(int32_t index) const;
  YRect GetCheckBoxRect(YRect itemRect) const;
  // Brings rows, columns and the scroll bar up to date; call it after the geometry or the
  // source changed.
  void Refresh();
  void ComputeRowHeight();

  virtual void PaintItemCaption(YDrawer& drawer, const YCaptionHandle& handle, YRect rect,
                                uint8_t visualState, int32_t index);
  virtual void PaintItem(YDrawer& drawer, YRect rect, int32_t index);
  // The control whose type chooses the style's row pictures: the list itself, the menu for
  // a menu's rows.
  virtual YControl* GetRowLookControl() { return this; }
  // The selection rules for a mouse or key event aimed at index.
  virtual void ClickItem(const YControlEvent& event, int32_t index);
  virtual bool OnItemLeftClick(int32_t) { return false; }
  virtual bool OnItemDoubleClick(int32_t) { return false; }
  virtual bool OnItemRightClick(int32_t) { return false; }
  virtual bool OnDeleteKey() { return false; }

  // Ends a running item drag: the drag-finished event, then the selection event.
  void FinishItemDrag();

  // ---- description, help and saved state ----
  void LoadDescription(const YXmlItem& element) override;
  // The reader of a "listbox" description: the attributes and its "item" elements.
  void LoadDescriptionWithItems(const YXmlItem& element);
  void ReadItemDescription(YListItem& item, const YXmlItem& element);
  // The first item named text, ignoring case; -1 for none.
  int32_t FindItemByName(const YString& text) const;
  // The help title ("controlname") and usage lines ("controlitem") of the list.
  void StoreHelpInfo(YXmlItem& page) const;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  YExtent GetMinimalSize() override;
  // A new layout ends any item drag and fits the rows and the bar to the new size.
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  void Actualise() override { Refresh(); }
  int32_t ProcessEvent(YControlEvent& event) override;
  void EndDrag(YControl* target, const YString& text, YPoint where, bool accepted) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

  YListSource* source = nullptr;
  int32_t ownCurrent = 0;
  int32_t* current = &ownCurrent;
  uint8_t currentChanged = 0;
  int32_t anchor = 0;
  uint8_t pressed = 0;
  uint8_t pressedByDoubleClick = 0;
  int32_t dragStart = -1;
  int32_t dragTarget = -1;
  int32_t pendingScrollA = -1;
  int32_t pendingScrollB = -1;
  YEvent<YEventArgs> checkEvent;
  YEvent<YListDragArgs> moveEvent;
  YEvent<YListDragArgs> dragFinishedEvent;
  uint8_t options = kOwnsSource | kKeepOneSelected;
  uint8_t options2 = 0;
  YString dragDataType;
  int32_t columnCount = 1;
  int32_t columnWidth = 10;
  // Whether the last Return found a handler of the activation event (its key-up is then
  // taken too).
  uint8_t activationTaken = 0;

 private:
  void PostSelection();
  void OnScrolled(YEventArgs* args);
  void DeselectAll();
  void MoveSelectedBy(int32_t delta);
  bool PressAt(const YControlEvent& event, bool doubleClick);
  int32_t HandleKeyDown(YControlEvent& event);
  int32_t HandleKeyUp(YControlEvent& event);
  int32_t ClampIndex(int64_t index) const;
  int32_t ClientWidth() const { return clientRect.right - clientRect.left + 1; }
  int32_t ClientHeight() const { return clientRect.bottom - clientRect.top + 1; }
};

class YGuiTypeCreator;
YGuiTypeCreator* MakeListBoxCreator();
