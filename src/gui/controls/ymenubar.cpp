/*
 * Lays out, paints and drives a row of entries that drop down popup menus or act as buttons.
 * Layout measures the captions into each entry's width and height, and painting, hit testing and
 * menu placement derive positions from those, so sizes must be measured first. Input goes through
 * ProcessEvent to SetCurrentEntry, which hides the old menu, moves the highlight and opens the new
 * menu. That last step depends on menuOpen, the menu mode flag, so handlers set it before they
 * call SetCurrentEntry. A closing menu reports back as an event, which becomes the entry-chosen
 * event.
 */
#include "gui/controls/ymenubar.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ystyleitems.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yxmlitem.h"

namespace {

// Rows, bars and marks blend over what the style painted.
constexpr YBlendMode kPaintMode = YBlendMode::AlphaBlend;

using E = YControlEvent;

class MenuBarCreator : public YGuiTypeCreator {
 public:
  MenuBarCreator() : YGuiTypeCreator(YString::ConstructFromAscii("menubar")) {}
  using YGuiTypeCreator::Create;
  // The entries are loaded before the bar joins the layout, so it is already complete when the
  // parent's layout gets it.
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* bar = new YMenuBar(parent, element.GetAttributeText("name", YString()));
    bar->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, bar, element, addToLayout);
  }
};

}  // namespace

// ---- entries ----

YMenuBarEntry::YMenuBarEntry(const YCaptionHandle& entryCaption, YPopupMenu* entryMenu, bool owns,
                             bool enabled)
    : caption(entryCaption), menu(entryMenu) {
  entryFlags = static_cast<uint8_t>((owns ? kOwnsMenu : 0) | (enabled ? kEnabled : 0));
  // The entry does not control when its menu dies, so it listens for the destruction and drops its
  // pointer then.
  if (menu != nullptr) menu->destroyEvent.AddHandler(this, &YMenuBarEntry::OnMenuDestroyed);
}

// The pointer is cleared before the delete, so whatever the menu's destruction sets off finds an
// entry without a menu. A menu that is not owned is left alive.
YMenuBarEntry::~YMenuBarEntry() {
  YPopupMenu* owned = (entryFlags & kOwnsMenu) != 0 ? menu : nullptr;
  menu = nullptr;
  delete owned;
}

void YMenuBarEntry::OnMenuDestroyed(YEventArgs* args) {
  static_cast<void>(args);
  menu = nullptr;
}

// ---- the bar ----

YMenuBar::YMenuBar(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  controlType = kControlMenuBar;
}

YMenuBar::~YMenuBar() {
  for (YMenuBarEntry* entry : entries) delete entry;
}

YMenuBarEntry* YMenuBar::AddEntry(YMenuBarEntry* entry) {
  entries.Add(entry);
  return entry;
}

// Without a style all insets and the overlap are 0, and entries sit edge to edge at caption width.
int32_t YMenuBar::Metric(int32_t index) const {
  const YStyle* barStyle = GetStyle();
  return barStyle != nullptr ? barStyle->GetMetric(index) : 0;
}

// Without a painter the previous sizes stay. An entry with no caption gets 0 by 0 and takes up
// only its insets.
void YMenuBar::LayoutEntries(int32_t height) {
  YControlPainter* measurer = window != nullptr ? window->GetPainter() : nullptr;
  if (measurer == nullptr) return;
  YDrawer* drawer = measurer->CreateDrawer(this);
  for (YMenuBarEntry* entry : entries) {
    YCaption* text = entry->caption.Get();
    entry->width = entry->height = 0;
    if (text == nullptr) continue;
    entry->caption.Edit().alignment = 0;
    // Fetched again because Edit need not leave the handle on the caption object read above.
    text = entry->caption.Get();
    int32_t w = 0;
    int32_t h = 0;
    text->GetPreferredSize(entry->caption, *drawer, w, h);
    // A caption whose height depends on its width can use the full bar height: one preferring 40
    // by 16 in a bar of 24 gets height 24 and the width needed for 24, but at least 40.
    if (h < height && text->DependsOnWidth(entry->caption)) {
      h = height;
      w = std::max(w, text->GetWidthForHeight(entry->caption, *drawer, height));
    }
    entry->width = w;
    entry->height = h;
  }
  measurer->ReleaseDrawer(this, drawer);
}

int32_t YMenuBar::EntryWidth(int32_t index) const {
  if (index < 0 || index >= GetCount()) return 0;
  const int64_t w = static_cast<int64_t>(Metric(kMetricLeft)) + Metric(kMetricRight) + entries[index]->width;
  return static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT_MAX));
}

// Each earlier entry advances by its width less the overlap: with widths of 52, an overlap of 2
// and a client area starting at 0, entry 2 starts at 100.
int32_t YMenuBar::EntryLeft(int32_t index) const {
  int64_t x = clientRect.left;
  for (int32_t i = 0; i < index && i < GetCount(); ++i) x += EntryWidth(i) - Metric(kMetricOverlap);
  return static_cast<int32_t>(std::clamp<int64_t>(x, INT_MIN, INT_MAX));
}

// Both edges are inclusive, and where neighbours overlap the lower index wins: entry 0 at 0 to 51
// and entry 1 from 50 give 0 for x = 50.
int32_t YMenuBar::EntryAt(int32_t x, int32_t y) const {
  if (y < clientRect.top || y > clientRect.bottom) return -1;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const int64_t left = EntryLeft(i);
    if (x >= left && x <= left + EntryWidth(i) - 1) return i;
  }
  return -1;
}

// Measures the entries as a side effect, so EntryLeft, EntryWidth and EntryAt give new results
// afterwards.
YExtent YMenuBar::GetMinimalSize() {
  if (entries.IsEmpty()) return {};
  LayoutEntries(clientRect.bottom - clientRect.top + 1);
  int64_t width = 0;
  int32_t height = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    width += EntryWidth(i);
    height = std::max(height, entries[i]->height);
  }
  // There is one overlap fewer than there are entries: three of 52 with overlap 2 need 156 - 4 =
  // 152.
  width -= static_cast<int64_t>(GetCount() - 1) * Metric(kMetricOverlap);
  return {static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT_MAX)), height};
}

void YMenuBar::HideEntryMenu(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  YMenuBarEntry* entry = entries[index];
  if (!entry->IsEnabled() || entry->menu == nullptr) return;
  entry->menu->HideSubmenus();
  ycontrolwindow::HideWindow(entry->menu);
  menuShown = 0;
}

// Index -1 means no entry; the hide and open steps both ignore it. The change event is posted only
// when the index differs, while the open step runs on every call and does nothing outside menu
// mode.
void YMenuBar::SetCurrentEntry(int32_t index) {
  if (index != currentEntry || menuOpen == 0) HideEntryMenu(currentEntry);
  if (index != currentEntry) {
    currentEntry = index;
    Invalidate();
    YEventArgs args;
    args.sender = this;
    changeEvent.Post(&GlobalEventQueue, &args);
  }
  OpenEntryMenu(index);
}

void YMenuBar::OpenEntryMenu(int32_t index) {
  if (menuOpen == 0 || index < 0 || index >= GetCount()) return;
  YMenuBarEntry* entry = entries[index];
  if (!entry->IsEnabled() || entry->menu == nullptr) return;
  YPopupMenu* menu = entry->menu;
  if (window != nullptr) menu->SetStyleFrom(window);
  menu->Restyle();
  const YPoint origin = window != nullptr ? window->position : YPoint{};
  // Screen position from window, bar and entry offsets: a window at 100, 200 with the bar at 10,
  // 0, entry left 50 and bar height 24 puts the menu at 160, 224, just below the bar.
  const int64_t x = static_cast<int64_t>(origin.x) + windowPosition.x + EntryLeft(index);
  const int64_t y = static_cast<int64_t>(origin.y) + windowPosition.y + size.y;
  menu->FitAt({static_cast<int32_t>(std::clamp<int64_t>(x, INT_MIN, INT_MAX)),
               static_cast<int32_t>(std::clamp<int64_t>(y, INT_MIN, INT_MAX))});
  // Clears the last choice, so a reused menu cannot report an old item when it closes.
  menu->chosenItem = nullptr;
  menu->chosenValue = -1;
  menu->parentMenu = nullptr;
  // The close event is accepted only from a menu whose ownerBar is this bar, so this must be set
  // before the menu is shown.
  menu->ownerBar = this;
  menu->GetList()->SetFocus();
  ycontrolwindow::ShowWindow(menu);
  menu->RedrawWindowNow();
  menuShown = 1;
}

void YMenuBar::PostChosen(YPopupMenu* menu, YMenuBarEntry* entry, YMenuItem* chosen) {
  YMenuBarArgs args;
  args.sender = this;
  args.menu = menu;
  args.entry = entry;
  args.chosen = chosen;
  entryChosenEvent.Post(&GlobalEventQueue, &args);
}

void YMenuBar::PaintEntryCaption(YDrawer& drawer, const YCaptionHandle& entryCaption, YRect rect,
                                 uint8_t visualState) {
  YCaption* text = entryCaption.Get();
  if (text == nullptr) return;
  const YVisualState saved = drawer.GetState();
  drawer.SetState(visualState);
  text->Paint(entryCaption, drawer, rect, nullptr, 255);
  drawer.SetState(saved);
}

void YMenuBar::Paint(YDrawer& drawer) {
  uint8_t state = 0;
  GetVisualState(state);
  const int32_t count = GetCount();
  const bool styled = StylePaintsItem(this, YStyleItem::menuBarEntry);
  auto paintEntry = [&](int32_t i) {
    const int32_t left = EntryLeft(i);
    const YRect whole{left, 0, left + EntryWidth(i) - 1, size.y - 1};
    if (styled) {
      YClipGuard clip(drawer, whole, true);
      if (!clip.IsEmpty()) StyleInEffect(this)->PaintMenuBarItem(this, drawer, whole, i == currentEntry,
                                                               entries[i]->IsEnabled());
    } else if (i == currentEntry) {
      // A style without entry pictures: the current entry gets a highlight.
      drawer.FillRectangle(whole, entries[i]->IsEnabled() ? 0xFF3C6EB4u : 0xFF505050u, kPaintMode);
    }
    // The caption gets what the insets leave: left 50, width 52 and insets of 6 give 56 to 95, the
    // 40 pixels measured.
    const YRect text{left + Metric(kMetricLeft), clientRect.top,
                     left + EntryWidth(i) - 1 - Metric(kMetricRight), clientRect.bottom};
    PaintEntryCaption(drawer, entries[i]->caption, text, state);
  };
  // The current entry is painted last, so its highlight covers the overlap with both neighbours.
  for (int32_t i = 0; i < count; ++i) {
    if (i != currentEntry) paintEntry(i);
  }
  if (currentEntry >= 0 && currentEntry < count) paintEntry(currentEntry);
}

int32_t YMenuBar::ProcessEvent(YControlEvent& event) {
  const int32_t x = event.position.x - windowPosition.x;
  // Hit tests here use the bar's middle row, so only the horizontal position picks an entry.
  const int32_t middle = (clientRect.top + clientRect.bottom) / 2;
  switch (event.type) {
    case E::kLeftDown: {
      // A second press on an entry with a menu turns menu mode off, and SetCurrentEntry then hides
      // the menu instead of opening it.
      menuOpen = menuOpen != 0 ? 0 : 1;
      const int32_t index = EntryAt(x, middle);
      YMenuBarEntry* entry = index >= 0 ? entries[index] : nullptr;
      if (entry == nullptr) {
        // A press over no entry only leaves menu mode and the highlight.
        menuOpen = 0;
        SetCurrentEntry(-1);
        break;
      }
      if (entry->menu == nullptr) {
        YEventArgs args;
        args.sender = entry;
        entry->entryEvent.Post(&GlobalEventQueue, &args);
        PostChosen(nullptr, entry, nullptr);
        // Menu mode must end before the highlight is cleared, as a button-like entry has nothing
        // to keep open.
        menuOpen = 0;
        SetCurrentEntry(-1);
      } else {
        SetCurrentEntry(index);
      }
      break;
    }
    case E::kMouseMove:
      SetCurrentEntry(EntryAt(x, middle));
      break;
    case E::kMouseLeave:
      if (!IsFocused() && menuOpen == 0) SetCurrentEntry(-1);
      break;
    case E::kKeyDown:
      if (event.key == E::kVkEnter) {
        menuOpen = 1;
        OpenEntryMenu(currentEntry);
        return 1;
      }
      if (event.key == E::kVkLeft || event.key == E::kVkRight) {
        if (GetCount() > 0) {
          // The ends do not wrap: with three entries, Right on entry 2 stays there. From -1 either
          // key goes to entry 0.
          const int64_t next = static_cast<int64_t>(currentEntry) + (event.key == E::kVkLeft ? -1 : 1);
          SetCurrentEntry(static_cast<int32_t>(std::clamp<int64_t>(next, 0, GetCount() - 1)));
        }
        return 1;
      }
      if (currentEntry < 0 && GetCount() > 0) SetCurrentEntry(0);
      break;
    case E::kKeyUp:
      // These keys were consumed on the way down, so their release is consumed too and does not
      // reach the base class.
      if (event.key == E::kVkEnter || event.key == E::kVkLeft || event.key == E::kVkRight) return 1;
      if (currentEntry < 0 && GetCount() > 0) SetCurrentEntry(0);
      break;
    case E::kFocusGained:
      if (currentEntry < 0 && GetCount() > 0) SetCurrentEntry(0);
      break;
    case E::kFocusLost:
      // Showing the bar's own menu takes the activation from its window: that keeps the entry.
      if (menuOpen == 0) SetCurrentEntry(-1);
      break;
    case YPopupMenu::kMenuClosedEvent: {
      // The window's own activation notice shares the type; only a menu of this bar's
      // reports a close.
      auto* menu = dynamic_cast<YPopupMenu*>(static_cast<YControl*>(event.sender));
      if (menu == nullptr || menu->ownerBar != this) break;
      // The closing menu passes its outcome as an integer in the relatedWindow pointer; it is not
      // a window here.
      const auto outcome = static_cast<int32_t>(reinterpret_cast<intptr_t>(event.relatedWindow));
      // Cleared before SetCurrentEntry below, which would otherwise open the menu again. A
      // cancelled menu leaves its entry highlighted; after a choice the highlight goes too.
      menuOpen = 0;
      const int32_t index = currentEntry;
      int32_t next = index;
      if (outcome != YPopupMenu::kCancelled) {
        PostChosen(menu, index >= 0 && index < GetCount() ? entries[index] : nullptr, menu->chosenItem);
        next = -1;
      }
      HideEntryMenu(index);
      SetCurrentEntry(next);
      ActivateWindow();
      return 1;
    }
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YMenuBar::GetCursorAt(YPoint point, const YCursorImage*& description) {
  const int32_t index = EntryAt(point.x, point.y);
  if (index >= 0 && entries[index]->IsEnabled()) return kCursorHand;
  return YControl::GetCursorAt(point, description);
}

void YMenuBar::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  const YString itemName = YString::ConstructFromAscii("item");
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (child->name.CompareNoCase(0, itemName, 0, INT_MAX) != 0) continue;
    YPopupMenu* menu = nullptr;
    // An item with nested items gets a popup menu filled from the same element; one without
    // becomes a button-like entry. Other child elements are skipped.
    if (child->HasSubItem(itemName)) {
      menu = new YPopupMenu(dynamic_cast<YWindowControl*>(window), YString());
      menu->LoadDescription(*child);
    }
    YCaptionHandle entryCaption;
    entryCaption.Edit().ReadXml(*child);
    // The bar owns the entry and the entry owns its menu, so deleting the bar frees both.
    AddEntry(new YMenuBarEntry(entryCaption, menu, true, true));
  }
}

YGuiTypeCreator* MakeMenuBarCreator() { return new MenuBarCreator(); }
