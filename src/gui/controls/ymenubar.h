#pragma once
// A horizontal row of captioned entries: an entry acts as a button or drops down its popup
// menu below itself. While a menu is open the menu follows the pointer and Left and Right
// (also inside the open menu) from entry to entry. What was chosen arrives through one
// event; button-like entries also post their own.
//
// The style has no menu-bar entry painting yet: the bar paints its entries with the drawer.
#include <cstdint>

#include "core/yevent.h"
#include "gui/controlbase/ycontrol.h"
#include "plugin/ycaption.h"

class YMenuItem;
class YPopupMenu;
class YXmlItem;

// One entry of a menu bar (the window system's flat menu entries are YMenuEntry).
class YMenuBarEntry : public YEventReceiver {
 public:
  static constexpr uint8_t kOwnsMenu = 1;
  static constexpr uint8_t kEnabled = 2;

  YMenuBarEntry(const YCaptionHandle& entryCaption, YPopupMenu* entryMenu, bool owns, bool enabled);
  ~YMenuBarEntry() override;
  YMenuBarEntry(const YMenuBarEntry&) = delete;
  YMenuBarEntry& operator=(const YMenuBarEntry&) = delete;

  bool IsEnabled() const { return (entryFlags & kEnabled) != 0; }

  YCaptionHandle caption;
  // Cleared when the menu is destroyed elsewhere.
  YPopupMenu* menu = nullptr;
  uint8_t entryFlags = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Posted when a button-like entry is pressed, with the entry as sender.
  YEvent<YEventArgs> entryEvent;

 private:
  void OnMenuDestroyed(YEventArgs* args);
};

// The argument of the bar's entry-chosen event: a pressed button-like entry (menu none,
// entry set), or the item chosen in an entry's menu.
struct YMenuBarArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  YPopupMenu* menu = nullptr;
  YMenuBarEntry* entry = nullptr;
  YMenuItem* chosen = nullptr;

  void* GetSender() const { return sender; }
};

class YMenuBar : public YControl {
 public:
  // Style metrics: left and right inset of a caption, overlap of neighbours.
  static constexpr int32_t kMetricLeft = 15;
  static constexpr int32_t kMetricRight = 16;
  static constexpr int32_t kMetricOverlap = 17;
  static constexpr int32_t kCursorHand = 4;

  YMenuBar(YControl* parent, const YString& name);
  ~YMenuBar() override;

  // Takes the entry.
  YMenuBarEntry* AddEntry(YMenuBarEntry* entry);
  int32_t GetCount() const { return entries.GetCount(); }
  // The entries' sizes for a bar height.
  void LayoutEntries(int32_t height);
  // Left edge and width of entry index in control coordinates.
  int32_t EntryLeft(int32_t index) const;
  int32_t EntryWidth(int32_t index) const;
  // The entry at a point in control coordinates, -1 for none.
  int32_t EntryAt(int32_t x, int32_t y) const;
  void SetCurrentEntry(int32_t index);
  void OpenEntryMenu(int32_t index);
  virtual void PaintEntryCaption(YDrawer& drawer, const YCaptionHandle& entryCaption, YRect rect,
                                 uint8_t visualState);
  // The control's attributes are the base's; one entry per "item" element, with a popup
  // menu when it has "item" elements of its own.
  void LoadDescription(const YXmlItem& element) override;

  YExtent GetMinimalSize() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

  YArray<YMenuBarEntry*> entries;
  int32_t currentEntry = -1;
  uint8_t menuOpen = 0;
  uint8_t menuShown = 0;
  YEvent<YMenuBarArgs> entryChosenEvent;

 private:
  int32_t Metric(int32_t index) const;
  void HideEntryMenu(int32_t index);
  void PostChosen(YPopupMenu* menu, YMenuBarEntry* entry, YMenuItem* chosen);
};

class YGuiTypeCreator;
YGuiTypeCreator* MakeMenuBarCreator();
