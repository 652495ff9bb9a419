#pragma once
// The one tree-view design of the framework: a scroll view whose rows are the visible items
// of a tree, flattened in display order. The tree control of the descriptions, the directory
// tree of the file selector and the preset tree share its rows, row geometry, mouse and key
// rules, row painting and the saving of open, checked and selected items by their keys; each
// supplies its own item type, derived from YTreeViewItem.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "gui/controls/yscrollview.h"
#include "plugin/ycaption.h"

class YXmlItem;

class YTreeViewItem {
 public:
  // Flag bits: the check state (0 off, 1 on, 2 mixed), enabled, painted as selected (only
  // while a row paints), open and has a check box.
  static constexpr uint8_t kCheckMask = 3;
  static constexpr uint8_t kEnabled = 4;
  static constexpr uint8_t kPaintedSelected = 8;
  static constexpr uint8_t kOpen = 16;
  static constexpr uint8_t kHasCheckBox = 32;
  // Enabled, open, with a check box, unchecked.
  static constexpr uint8_t kFreshFlags = kEnabled | kOpen | kHasCheckBox;

  YTreeViewItem() = default;
  YTreeViewItem(const YTreeViewItem&) = delete;
  YTreeViewItem& operator=(const YTreeViewItem&) = delete;
  // Deletes the children with their subtrees.
  virtual ~YTreeViewItem();

  // The item's key in saved state, compared without regard to case and accents.
  virtual YString GetKey() const = 0;
  // What the row shows.
  virtual YCaptionHandle GetRowCaption() const = 0;
  // The order of sorted children: negative, 0 or positive as this item goes before, with or
  // after the other one.
  virtual int32_t Compare(const YTreeViewItem& other) const;

  // Takes the child over and links it after the last child; answers it.
  YTreeViewItem* AddChild(YTreeViewItem* child);
  // Deletes the children (or only forgets them with keep).
  void ClearChildren(bool keep = false);
  // Deletes (or with keep only forgets) the child at index and links its neighbours; an
  // index outside the children throws "Index out of range.".
  void RemoveChildAt(int32_t index, bool keep, bool shrink);
  // Stable order of the children by Compare; the sibling links follow.
  void SortChildren();
  void RelinkChildren();

  int32_t GetCheck() const { return flags & kCheckMask; }
  bool IsEnabled() const { return (flags & kEnabled) != 0; }
  bool IsOpen() const { return (flags & kOpen) != 0; }
  bool HasCheckBox() const { return (flags & kHasCheckBox) != 0; }
  bool HasChildren() const { return children.GetCount() > 0; }
  void SetFlag(uint8_t bit, bool on) {
    flags = on ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
  }
  // Whether ancestor is this item or lies above it.
  bool IsBelowOrSame(const YTreeViewItem* ancestor) const;

  uint8_t flags = kFreshFlags;
  YTreeViewItem* parent = nullptr;
  YTreeViewItem* next = nullptr;
  YTreeViewItem* previous = nullptr;
  int32_t depth = 0;
  // Owned: deleted with the item.
  YArray<YTreeViewItem*> children;
};

// The argument of the check and open events: the view as sender, the item in item.
struct YTreeEventArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  YTreeViewItem* item = nullptr;

  void* GetSender() const { return sender; }
};

class YTreeView : public YScrollView {
 public:
  // Tree option bits.
  static constexpr uint8_t kOwnsRoot = 1;
  static constexpr uint8_t kShowRoot = 2;
  static constexpr uint8_t kExpandOnSelect = 4;
  static constexpr uint8_t kCollapseOthersOnSelect = 8;
  // Style metrics of the rows.
  static constexpr int32_t kMetricItemHeight = 10;
  static constexpr int32_t kMetricCheckBoxSize = 11;
  static constexpr int32_t kCursorHand = 4;
  static constexpr int32_t kVkSpace = 32;

  YTreeView(YControl* parent, const YString& name);
  // Deletes an owned root with its subtree.
  ~YTreeView() override;

  // Replaces the root (an owned old one is deleted); the current item is cleared and, once
  // the window has been laid out, the rows are rebuilt.
  void SetRoot(YTreeViewItem* newRoot, bool owned);
  YTreeViewItem* GetRoot() const { return root; }
  YTreeViewItem* GetCurrent() const { return current; }
  int32_t GetRowCount() const { return rows.GetCount(); }
  YTreeViewItem* GetRow(int32_t index) const {
    return index >= 0 && index < rows.GetCount() ? rows[index] : nullptr;
  }
  // The row showing the item, -1 when it is not shown.
  int32_t FindRow(const YTreeViewItem* item) const;
  bool ShowsRoot() const { return (treeOptions & kShowRoot) != 0; }
  bool ShowsChecks() const { return (viewOptions & kItemChecks) != 0; }

  // The row height from the style font, "itemheight" and the style's metric.
  void ComputeRowHeight();
  void RebuildRows();
  // Makes the row's item current (nothing for a row outside the rows or the current item).
  void SetCurrentNode(int32_t row, bool notify);
  void EnsureNodeVisible(YTreeViewItem* item);
  void ScrollToRow(int32_t row);
  void ToggleCheck(YTreeViewItem* item);
  void ToggleOpen(YTreeViewItem* item);
  // Opening opens every item below item (the root when null); closing closes its direct
  // children only.
  void MarkItems(YTreeViewItem* item, bool open);
  // MarkItems, then every ancestor of the item opened or closed, and a rebuild when asked.
  void SetBranchOpen(YTreeViewItem* item, bool open, bool relayout);
  // The pixel rectangles of a row in control coordinates.
  YRect GetRowRect(int32_t row) const;
  // The item under a point of the control's coordinates, -1 for none.
  int32_t RowAtLocal(YPoint local) const;

  // Hooks of the item kinds that list their children on demand (the directory tree).
  virtual void PrepareChildren(YTreeViewItem* item) { static_cast<void>(item); }
  virtual bool CanOpen(YTreeViewItem* item) { return item->HasChildren(); }
  virtual void OnClosed(YTreeViewItem* item) { static_cast<void>(item); }

  YExtent GetMinimalSize() override;
  void UpdateGeometry() override;
  void Actualise() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  virtual void PaintTreeRow(YDrawer& drawer, YRect rowRect, YRect clip, int32_t row);
  virtual YCaptionHandle GetItemCaption(YTreeViewItem* item) { return item->GetRowCaption(); }
  virtual bool SaveItemState(YTreeViewItem* item, YXmlItem& element);
  virtual void LoadItemState(YTreeViewItem* item, const YXmlItem& element);

  YTreeViewItem* root = nullptr;
  YTreeViewItem* current = nullptr;
  YArray<YTreeViewItem*> rows;
  int32_t treeLines = 1;
  int32_t leftMargin = 2;
  int32_t indent = 14;
  int32_t lineOffset = 5;
  int32_t lineGap = 2;
  int32_t expanderSize = 9;
  YTreeViewItem* pendingReveal = nullptr;
  YEvent<YTreeEventArgs> checkEvent;
  YEvent<YTreeEventArgs> openEvent;
  uint8_t treeOptions = kOwnsRoot | kShowRoot | kCollapseOthersOnSelect;

 protected:
  void PostChange();
  void PostItemEvent(YEvent<YTreeEventArgs>& event, YTreeViewItem* item);
  // The level of an item's row: its depth, one more when the root is a row.
  int32_t LevelOf(const YTreeViewItem* item) const { return item->depth + (ShowsRoot() ? 1 : 0); }
  bool OnCheckBox(const YTreeViewItem* item, int32_t localX) const;
  bool OnExpander(YTreeViewItem* item, int32_t localX);
  // Clears the check state and the open bit of the item and everything below it.
  static void ResetStates(YTreeViewItem* item);

 private:
  void OnScrolled(YEventArgs* args);
  void ListItem(YTreeViewItem* item, bool& currentFound);
  int32_t PressAt(YControlEvent& event);
  int32_t HandleKeyDown(YControlEvent& event);
  void DeleteRoot();
};
