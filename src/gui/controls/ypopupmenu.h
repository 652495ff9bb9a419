#pragma once
// Popup menus: a borderless top-level window whose rows are menu items in a list box. Items
// may open a submenu beside them on hover or with Right; the open menus form a chain from
// the root menu down, and the chosen item and its value are kept in the root. A menu ends
// when an item is chosen, when it is cancelled (Escape, or the activation going to a window
// outside the chain), or, for a menu bar's menu, when the bar is told the outcome.
//
// Top-level windows here are window controls, so the menu is the window and its rows are
// a list box filling it; the list hands the menu keys and releases to the menu.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controls/ylistbox.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ypopupwindow.h"

class YButton;
class YPopupMenu;
class YXmlItem;

class YMenuItem : public YEventReceiver, public YBasicListItem {
 public:
  // A rich row: the caption (shown as plain text, bold) and a dimmed description line
  // taken as markup.
  YMenuItem(const YString& text, const YString& description, int32_t icon, int64_t itemValue);
  // A row of an icon and a text, bold with bold.
  YMenuItem(const YString& text, int32_t icon, int64_t itemValue, bool bold);
  // A row that shares a caption.
  YMenuItem(const YCaptionHandle& shared, int64_t itemValue);
  ~YMenuItem() override;
  YMenuItem(const YMenuItem&) = delete;
  YMenuItem& operator=(const YMenuItem&) = delete;

  // Takes the submenu; owned, it is deleted with the item.
  void SetSubmenu(YPopupMenu* menu, bool owned);

  int64_t value = 0;
  YPopupMenu* submenu = nullptr;
  uint8_t ownsSubmenu = 0;
  int32_t icon = -1;
  // Posted when the item is chosen, with the item as sender.
  YEvent<YEventArgs> chosenEvent;
};

// The items of a popup menu, owned.
class YMenuItemSource : public YListSource {
 public:
  YMenuItemSource() = default;
  ~YMenuItemSource() override;
  YMenuItemSource(const YMenuItemSource&) = delete;
  YMenuItemSource& operator=(const YMenuItemSource&) = delete;

  int32_t GetCount() override { return items.GetCount(); }
  YListItem* GetItem(int32_t index) override { return items[index]; }
  int32_t IndexOf(YListItem* item) override;
  bool MoveItem(int32_t from, int32_t to) override;

  YArray<YMenuItem*> items;
};

// The rows of a popup menu.
class YMenuList : public YListBox {
 public:
  YMenuList(YPopupMenu* menu, const YString& name);

  YExtent GetMinimalSize() override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void PaintItemCaption(YDrawer& drawer, const YCaptionHandle& handle, YRect rect,
                        uint8_t visualState, int32_t index) override;
  void ClickItem(const YControlEvent& event, int32_t index) override;
  // The rows take the style's menu pictures.
  YControl* GetRowLookControl() override;

  YPopupMenu* menu;
};

class YPopupMenu : public YPopupWindow {
 public:
  // The results of a run.
  static constexpr int32_t kChosen = 1;
  static constexpr int32_t kCancelled = 2;
  // The control event that tells an owner bar its menu closed; data holds the outcome.
  static constexpr int32_t kMenuClosedEvent = YControlEvent::kWindowActivated;
  static constexpr int32_t kVkSpace = 32;
  // The style's submenu arrow when it has no icon for it: its width in pixels.
  static constexpr int32_t kArrowWidth = 8;
  // Pixels kept free under the "Close" button.
  static constexpr int32_t kBottomBorder = 8;

  // A menu for requester's window (none: the GUI's own).
  YPopupMenu(YWindowControl* requester, const YString& name);
  ~YPopupMenu() override;

  YMenuItem* AddItem(YMenuItem* item);
  YMenuItem* AddItem(const char* text, int64_t itemValue);
  // An unselectable row of value 0 drawn as a line; only after the first item.
  void AddSeparator();
  // The list's attributes, then one row per "item" element ("text", "icon" by name, "id");
  // nested "item" elements make an owned submenu with this menu's list settings.
  void LoadDescription(const YXmlItem& element) override;
  int32_t GetCount() const { return items->items.GetCount(); }
  YMenuItem* GetMenuItem(int32_t index) const;
  // The width of the submenu arrow: the style's icon "right", else kArrowWidth.
  int32_t GetArrowWidth();
  YMenuList* GetList() const { return list; }
  YButton* GetCloseButton() const { return closeButton; }

  // Sizes the window from its rows (columns when the rows do not fit the work area).
  YExtent ComputeSize();
  // Takes the style of styleSource when given, sizes the menu, puts it at the pointer inside
  // the work area and clears the results and links.
  void PlaceAtMouse(YControl* styleSource);
  // Puts the menu's top-left corner at point, moved back inside the work area.
  void FitAt(YPoint point);
  // Runs the menu: kChosen when an item was chosen, kCancelled otherwise.
  int32_t ShowMenuModal();
  void ShowMenuModeless();

  void OpenSubmenu(YPopupMenu* menu, int32_t index);
  void OpenSubmenuAt(int32_t index);
  void ActivateCurrent();
  // Hides the submenus and ends the menu with result (or tells the owner bar).
  void CloseChain(int32_t result);
  // Hides every open submenu below this one and unlinks them.
  void HideSubmenus();
  YPopupMenu* GetRoot();
  bool IsInChain(const YControl* window);

  // The menu's own keys; true when taken.
  bool HandleMenuKey(YControlEvent& event);
  int32_t ProcessEvent(YControlEvent& event) override;

  YMenuItem* chosenItem = nullptr;
  int64_t chosenValue = -1;
  uint8_t hasSubmenuItems = 0;
  YPopupMenu* openSubmenu = nullptr;
  YPopupMenu* parentMenu = nullptr;
  YControl* ownerBar = nullptr;
  int32_t arrowGap = 12;
  // Whether the activation going elsewhere cancels the menu (the window layer's own rule
  // would also cancel it when one of its submenus takes the activation).
  uint8_t closeOnDeactivate = 1;

 private:
  void SendToOwner(int32_t outcome);

  YMenuList* list = nullptr;
  YMenuItemSource* items = nullptr;
  YButton* closeButton = nullptr;
};

// Shows flat menu entries as a popup menu for control's window, modally at the pointer: a
// negative command is a separator, the tooltip the dimmed description line. The chosen
// command, 0 for none.
int32_t ShowMenuEntries(YControl* control, const YArray<YMenuEntry>& entries);
// The same for menus whose commands start at 0: the chosen command, -1 for none.
int32_t ShowMenuEntriesOrNone(YControl* control, const YArray<YMenuEntry>& entries);

// The menu side of the control help: the right-click Help menu as a popup menu. The GUI
// module adds the help window.
class YPopupMenuControlHelp : public YControlHelp {
 public:
  int32_t ShowMenu(YControl* control, const YArray<YMenuEntry>& entries) override {
    return ShowMenuEntries(control, entries);
  }
  int32_t ShowMenuOrNone(YControl* control, const YArray<YMenuEntry>& entries) override {
    return ShowMenuEntriesOrNone(control, entries);
  }
};
