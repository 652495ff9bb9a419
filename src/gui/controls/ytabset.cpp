/*
 * Keeps a list of owned tabs, the selected index and a scroll offset, and derives each tab
 * rectangle from them on demand; painting, hit testing and scrolling all use GetTabRect, so they
 * agree. GetMinimalSize measures the captions and stores their widths, which GetTabRect needs, so
 * the tabs have no natural width before the first measurement. Clicks, keys, the tab menu and
 * restored window state all end in Select, which scrolls the tab into view and relays out the
 * window. Actualise guards itself against being entered again while it scrolls.
 */
#include "gui/controls/ytabset.h"

#include <algorithm>
#include <climits>

#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/yarrowkeys.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ystyle.h"
#include "gui/window/ypopupwindow.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr int32_t kCursorHand = 4;

// All four edges belong to the rectangle, so a point on the right or bottom edge still counts as
// inside.
bool Contains(const YRect& r, YPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Rectangles that do not meet give a result with right below left or bottom below top, so callers
// test IsEmpty before using it.
YRect Intersect(const YRect& a, const YRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

class TabSetCreator : public YGuiTypeCreator {
 public:
  TabSetCreator() : YGuiTypeCreator(YString::ConstructFromAscii("tabset")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* tabSet = new YTabSet(parent, element.GetAttributeText("name", YString()), true);
    tabSet->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, tabSet, element, addToLayout);
  }
};

}  // namespace

YTabSet::YTabSet(YControl* parentControl, const YString& controlName, bool fitAllTabs)
    : YControl(parentControl, controlName), fitAll(fitAllTabs) {
  controlType = kControlTabSet;
  leftButton = AddScrollButton("Left", "lefttriangle", YSideLayout::kLeft);
  leftButton->buttonClickEvent.AddHandler(this, &YTabSet::ScrollLeft);
  rightButton = AddScrollButton("Right", "righttriangle", YSideLayout::kRight);
  rightButton->buttonClickEvent.AddHandler(this, &YTabSet::ScrollRight);
}

// The set owns its tab items and the tab menu it opened last.
YTabSet::~YTabSet() {
  delete tabMenu;
  for (YTabItem* tab : tabs) delete tab;
}

YRepeaterButton* YTabSet::AddScrollButton(const char* buttonName, const char* icon, int32_t side) {
  YCaptionHandle image;
  MakeIconCaption(image, FindIconName(YString::ConstructFromAscii(icon)), 5);
  auto* button = new YRepeaterButton(this, YString::ConstructFromAscii(buttonName), image);
  button->ApplyStyle();
  button->flags.tabStop = 0;
  (new YSideLayout(this, side))->AddControl(button);
  return button;
}

void YTabSet::LoadDescription(const YXmlItem& element) {
  YControl::LoadDescription(element);
  // GetAttribute takes no name: it relies on the HasAttribute call just before it, so no other
  // lookup may come between the two.
  if (element.HasAttribute("fitallbuttons")) fitAll = element.GetAttribute().ToBool();
  const YXmlItem* items = element.FindSubItem(YString::ConstructFromAscii("items"));
  if (items == nullptr) return;
  const YString itemName = YString::ConstructFromAscii("item");
  for (const YXmlItem* child = items->subItems.first; child != nullptr; child = child->next) {
    if (child->name.CompareNoCase(0, itemName, 0, INT_MAX) != 0) continue;
    YCaptionHandle tabCaption;
    tabCaption.Edit().ReadXml(*child);
    AddTab(tabCaption);
  }
}

// The set keeps ownership of the returned item. Nothing is measured or repainted here, so the
// tab's length stays 0 until GetMinimalSize runs with a drawer.
YTabItem* YTabSet::AddTab(const YCaptionHandle& tabCaption) {
  auto* tab = new YTabItem;
  tab->caption = tabCaption;
  tabs.push_back(tab);
  return tab;
}

int32_t YTabSet::Metric(int32_t index) const {
  const YStyle* activeStyle = GetStyle();
  return activeStyle != nullptr ? activeStyle->GetMetric(index) : 0;
}

// The stored index is clamped on reading because tabs is public and may have shrunk since. An
// empty set gives 0, so callers that index tabs must check for tabs first.
int32_t YTabSet::GetSelected() const { return std::clamp(selected, 0, std::max(GetTabCount() - 1, 0)); }

// In fit-all mode the spare width is shared out among the tabs; otherwise the tabs keep their
// natural widths and are shifted by scroll. The index must be valid whenever there are tabs and
// room, as tabs[i] is read unchecked.
YRect YTabSet::GetTabRect(int32_t i) {
  const int32_t n = GetTabCount();
  const YRect c = clientRect;
  if (n == 0 || c.IsEmpty()) return c;
  const int32_t e = Metric(kMetricLeftSize) + Metric(kMetricRightSize);
  // s is the distance from one tab's start to the next, without caption width and share: both
  // edges less the overlap.
  const int32_t s = e - Metric(kMetricOverlapSize);
  YRect out = c;
  if (fitAll) {
    int32_t free = c.right - c.left;
    // The spare width can turn negative when the captions are too wide; the shares are then
    // negative and narrow the tabs.
    for (const YTabItem* tab : tabs) free -= s + tab->length;
    int32_t rest = free;
    int32_t acc = 0;
    int32_t share = 0;
    for (int32_t j = 0; j <= i; ++j) {
      // Dividing what is left by the tabs still to come spreads the rounding, so no pixel is lost.
      // Client 0 to 99, lengths 10 and 20, edges 20 together and no overlap leave 29 spare: the
      // shares are 14 and 15, and the tabs span 0 to 44 and 44 to 99.
      share = j == n - 1 ? rest : rest / (n - j);
      rest -= share;
      if (j < i) acc += share + tabs[j]->length;
    }
    out.left = c.left + i * s + acc;
    out.right = out.left + share + tabs[i]->length + e;
    return out;
  }
  // With edges of 20 together, an overlap of 4, lengths of 50 and no scroll, tab 0 spans 0 to 69
  // and tab 1 starts at 66, so the two share four columns.
  int32_t left = c.left - scroll;
  for (int32_t j = 0; j < i; ++j) left += s + tabs[j]->length;
  out.left = left;
  out.right = left + e + tabs[i]->length - 1;
  return out;
}

// Neighbouring tabs overlap, and in the shared columns the lower index wins, whichever of the two
// is painted on top.
int32_t YTabSet::TabAt(YPoint point) {
  for (int32_t i = 0; i < GetTabCount(); ++i) {
    if (Contains(GetTabRect(i), point)) return i;
  }
  return -1;
}

// Changes the scroll offset by the least that shows tab i in full, and repaints only if the offset
// really changed. Fit-all mode never scrolls, and one tab or none resets the offset to 0.
void YTabSet::ScrollIntoView(int32_t i) {
  const int32_t n = GetTabCount();
  if (n <= 1) {
    scroll = 0;
    return;
  }
  if (fitAll) return;
  const YRect c = clientRect;
  const int32_t old = scroll;
  const YRect last = GetTabRect(n - 1);
  // Closes a gap behind the last tab, for example after the strip grew: with the last tab ending
  // at 270 and the client area at 299, the offset drops by 29.
  if (last.right < c.right) scroll += last.right - c.right;
  // Must be read after the gap is closed, because the rectangle depends on scroll.
  const YRect t = GetTabRect(std::clamp(i, 0, n - 1));
  if (t.left < c.left) {
    scroll += t.left - c.left;
  } else if (t.top < c.top || t.right > c.right || t.bottom > c.bottom) {
    // A tab narrower than the strip is aligned to the right edge. A wider one cannot fit, so its
    // start is shown instead.
    scroll += t.right - t.left + 1 < c.right - c.left + 1 ? t.right - c.right : t.left - c.left;
  }
  // When all tabs together are narrower than the strip, closing the gap would push the offset
  // below 0; the limit keeps the first tab at the left edge.
  scroll = std::max(scroll, 0);
  if (scroll != old) {
    Invalidate();
    UpdateScrollButtons();
  }
}

// Brings the tab before the one at the left edge into view. The selection stays as it is, so the
// next Actualise scrolls back to the selected tab.
void YTabSet::ScrollLeft(YControlPositionArgs* args) {
  static_cast<void>(args);
  if (scroll <= 0) return;
  const int32_t found = TabAt({clientRect.left, clientRect.top});
  ScrollIntoView(found <= 1 ? 0 : found - 1);
}

void YTabSet::ScrollRight(YControlPositionArgs* args) {
  static_cast<void>(args);
  const int32_t found = TabAt({clientRect.right, clientRect.bottom});
  // The outer limit covers an empty set, where the last index would be -1.
  ScrollIntoView(std::max(std::min(GetTabCount() - 1, found + 1), 0));
}

void YTabSet::UpdateScrollButtons() {
  if (fitAll || tabs.empty()) {
    leftButton->SetVisible(false);
    rightButton->SetVisible(false);
    return;
  }
  // The probe sits inside the left border by the width of a tab's right edge. A tab of which no
  // more than that edge is still visible therefore counts as hidden, and the button stays enabled
  // to reach it.
  const int32_t first = TabAt({clientRect.left + Metric(kMetricRightSize), clientRect.top});
  leftButton->SetEnabled(first > 0);
  leftButton->SetVisible(true);
  const int32_t last = TabAt({clientRect.right - Metric(kMetricLeftSize), clientRect.bottom});
  // No tab at the probe means that the strip ends before the right border, so there is nothing
  // further to scroll to.
  rightButton->SetEnabled(last >= 0 && last != GetTabCount() - 1);
  rightButton->SetVisible(true);
}

void YTabSet::PostChangeEvent() {
  YEventArgs change;
  change.sender = this;
  changeEvent.Post(&GlobalEventQueue, &change);
}

// Selecting the tab that is already selected does nothing and posts no event. Otherwise an index
// out of range is clamped to the nearest tab before it is stored.
void YTabSet::Select(int32_t index, bool notify) {
  if (tabs.empty() || index == selected) return;
  selected = std::clamp(index, 0, GetTabCount() - 1);
  if (window != nullptr) {
    // Marked as off screen, nothing in the window lays itself out or repaints while the tabs
    // scroll into place; the one relayout below does it all.
    const uint8_t shown = window->flags.windowLaidOut;
    window->flags.windowLaidOut = 0;
    Actualise();
    // The saved value is put back, not a fixed one, so a window that was not laid out before stays
    // that way. This has to happen before Relayout, which would otherwise still see the window as
    // off screen.
    window->flags.windowLaidOut = shown;
    window->Relayout();
  } else {
    Actualise();
  }
  if (notify) PostChangeEvent();
}

void YTabSet::Actualise() {
  // Scrolling and showing the buttons can lead back here through a layout update; the nested call
  // returns at once instead of recursing.
  if (actualiseDepth > 0) return;
  ++actualiseDepth;
  try {
    if (!tabs.empty()) {
      ScrollIntoView(GetSelected());
      UpdateScrollButtons();
    }
  } catch (const YException&) {
    // The step ends quietly; the next actualise tries again.
  } catch (...) {
    yguard::ReportForeign("YTabSet::Actualise");
  }
  // Reached after a failure too, since both handlers swallow the exception. Otherwise the guard
  // would stay set and block later calls.
  --actualiseDepth;
}

void YTabSet::UpdateGeometry() {
  YControl::UpdateGeometry();
  Actualise();
  // Actualise leaves the buttons alone when there are no tabs or when the call is nested, so they
  // are updated here in any case; without tabs this hides them.
  UpdateScrollButtons();
}

// Also the place where tab lengths are measured. Without a window painter the old lengths stay and
// the captions count as 0 wide, which leaves just the edges.
YExtent YTabSet::GetMinimalSize() {
  if (tabs.empty()) return {0, 0};
  UpdateScrollButtons();
  YControlPainter* measurer = window != nullptr ? window->GetPainter() : nullptr;
  YDrawer* drawer = measurer != nullptr ? measurer->CreateDrawer(this) : nullptr;
  // Starting from the current height means the result never asks for less height than the control
  // has now.
  int32_t hmin = size.y;
  int32_t sum = 0;
  int32_t widest = 0;
  for (YTabItem* tab : tabs) {
    int32_t cw = 0;
    int32_t ch = 0;
    YCaption* c = tab->caption.Get();
    if (drawer != nullptr && c != nullptr) {
      c->GetPreferredSize(tab->caption, *drawer, cw, ch);
      // The natural width is stored before the caption may be narrowed below, so GetTabRect shares
      // out space by natural widths while the minimum counts the narrower one.
      tab->length = cw;
      // A caption that can wrap and is lower than the strip may use the full height in exchange
      // for less width.
      if (ch < hmin && c->DependsOnWidth(tab->caption)) {
        const int32_t narrower = c->GetWidthForHeight(tab->caption, *drawer, hmin);
        if (narrower < cw) {
          cw = narrower;
          ch = hmin;
        }
      }
    }
    sum += cw;
    widest = std::max(widest, cw);
    hmin = std::max(hmin, ch);
  }
  if (drawer != nullptr) measurer->ReleaseDrawer(this, drawer);
  const int32_t n = GetTabCount();
  const int32_t e = Metric(kMetricLeftSize) + Metric(kMetricRightSize);
  // A scrolling strip needs room for just its widest tab. With edges of 20, an overlap of 5 and
  // captions of 40, 50 and 60, it asks for 80, while fit-all asks for 60 + 150 - 10 = 200.
  if (!fitAll) return {e + widest, hmin};
  return {n * e + sum - (n - 1) * Metric(kMetricOverlapSize), hmin};
}

uint8_t YTabSet::GetPlasticFlags() { return fitAll ? 0 : 3; }

bool YTabSet::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  YVariant value;
  value.SetInt32(GetSelected());
  state.SetAttribute(YHashedName("selected"), value);
  return true;
}

void YTabSet::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  int32_t index = GetSelected();
  if (state.HasAttribute(YHashedName("selected"))) index = static_cast<int32_t>(state.GetAttribute().ToInt());
  // Restoring is not a user's change, so no event is posted. The saved index is clamped because
  // the set may have fewer tabs than when it was saved; without the attribute the current
  // selection stays.
  Select(std::clamp(index, 0, std::max(GetTabCount() - 1, 0)), false);
}

// Paints the unselected tabs first and the selected one last, so that it lies over the overlapping
// edges of its neighbours.
void YTabSet::Paint(YDrawer& drawer) {
  if (tabs.empty()) return;
  const int32_t sel = GetSelected();
  const YRect clip = drawer.GetClipRect();
  uint8_t state = 0;
  GetVisualState(state);
  // Bit 4 is the hover state of the whole control. It is cleared here and set again below for just
  // the tab under the mouse.
  state = static_cast<uint8_t>(state & ~4u);
  const bool styled = controlType == kControlTabSet;
  YStyle* activeStyle = GetStyle() != nullptr ? GetStyle()->GetStyleFor(window) : nullptr;
  if (!styled) {
    const YColor colour = drawer.GetColor(1);
    // Scales the colour's own alpha down to a faint background: 255 becomes (7650 + 30) >> 8 = 30,
    // and 128 becomes 15.
    const uint32_t a = ((colour >> 24) * 30 + 30) >> 8;
    drawer.FillRectangle(clip, (colour & 0x00FFFFFFu) | (a << 24), kBlend);
  }
  const YRect area{clientRect.left, 0, clientRect.right, size.y - 1};
  const int32_t l = Metric(kMetricLeftSize);
  const int32_t r = Metric(kMetricRightSize);
  auto paintOne = [&](int32_t i, bool isSelected) {
    const YRect t = GetTabRect(i);
    // Limits the tab to the client width and to the region being repainted; a tab scrolled out of
    // view ends up empty and is skipped.
    const YRect tabArea = Intersect(Intersect({t.left, 0, t.right, size.y - 1}, area), clip);
    if (tabArea.IsEmpty()) return;
    drawer.SetClipRect(tabArea);
    if (styled) {
      if (activeStyle != nullptr) activeStyle->PaintTab(this, drawer, {t.left, 0, t.right, size.y - 1}, isSelected);
    } else if (isSelected) {
      drawer.FillRectangle(tabArea, drawer.GetColor(1), kBlend);
    }
    PaintTab(drawer, i, {t.left + l, t.top, t.right - r, t.bottom}, static_cast<uint8_t>(i == hover ? state | 4u : state));
    // Each tab narrows the clip to itself, so the full clip has to return before the next one.
    drawer.SetClipRect(clip);
  };
  for (int32_t i = 0; i < GetTabCount(); ++i) {
    if (i != sel) paintOne(i, false);
  }
  paintOne(sel, true);
}

// Overrides can replace the caption drawing alone, as the background is already painted. The
// drawer's previous state is put back because the drawer is shared by all tabs.
void YTabSet::PaintTab(YDrawer& drawer, int32_t index, YRect captionRect, uint8_t state) {
  YCaption* c = tabs[index]->caption.Get();
  if (c == nullptr) return;
  const YVisualState old = drawer.GetState();
  drawer.SetState(state);
  c->Paint(tabs[index]->caption, drawer, captionRect, nullptr, 255);
  drawer.SetState(old);
}

// The menu is modeless: this returns while it is still open, and the choice arrives later in
// OnTabMenuClosed. Each item carries its tab index as value.
void YTabSet::ShowTabMenu() {
  delete tabMenu;
  tabMenu = nullptr;
  auto* menu = new YPopupMenu(dynamic_cast<YWindowControl*>(window), YString::ConstructFromAscii("YTabSetContextMenu"));
  tabMenu = menu;
  menu->destroyEvent.AddHandler(this, &YTabSet::OnTabMenuDestroyed);
  for (int32_t i = 0; i < GetTabCount(); ++i) menu->AddItem(new YMenuItem(tabs[i]->caption, i));
  menu->closeEvent.AddHandler(this, &YTabSet::OnTabMenuClosed);
  menu->PlaceAtMouse(this);
  menu->ShowMenuModeless();
}

void YTabSet::OnTabMenuClosed(YEventArgs* args) {
  static_cast<void>(args);
  // A negative value means that the menu closed without a choice.
  if (tabMenu == nullptr || tabMenu->chosenValue < 0) return;
  Select(static_cast<int32_t>(tabMenu->chosenValue), false);
  // Posted here and not by Select, so choosing the tab that is already selected is reported as
  // well.
  PostChangeEvent();
}

void YTabSet::OnTabMenuDestroyed(YEventArgs* args) {
  // The sender is compared so that the end of an older menu cannot clear the pointer to a newer
  // one.
  if (args != nullptr && args->sender == tabMenu) tabMenu = nullptr;
}

int32_t YTabSet::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  const int32_t sel = GetSelected();
  switch (event.type) {
    case YControlEvent::kLeftDown:
    case YControlEvent::kLeftDoubleClick:
      if (Contains(clientRect, local)) {
        const int32_t tab = TabAt(local);
        if (tab >= 0) {
          Select(tab, true);
          pressed = tab;
        }
      }
      // A press also refreshes the hover tab, since selecting may have scrolled another tab under
      // the mouse.
      [[fallthrough]];
    case YControlEvent::kMouseMove: {
      const int32_t under = TabAt(local);
      if (under != hover) {
        hover = under;
        Invalidate();
      }
      return 1;
    }
    case YControlEvent::kLeftUp:
    case YControlEvent::kFocusLost:
      pressed = -1;
      return YControl::ProcessEvent(event);
    case YControlEvent::kRightDown:
      return 1;
    case YControlEvent::kRightUp:
      // In fit-all mode every tab is within reach, so the menu is left out and the base class gets
      // the click.
      if (fitAll) return YControl::ProcessEvent(event);
      ShowTabMenu();
      return 1;
    case YControlEvent::kKeyDown:
    case YControlEvent::kKeyUp:
      if (yarrowkeys::Step(event, sel, GetTabCount(), [this](int32_t i) { Select(i, true); })) return 1;
      return YControl::ProcessEvent(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YTabSet::PreProcessEvent(YControl* target, YControlEvent& event) {
  static_cast<void>(target);
  static_cast<void>(event);
  return 0;
}

int32_t YTabSet::GetCursorAt(YPoint point, const YCursorImage*& description) {
  const int32_t tab = TabAt(point);
  // The hand appears just where a click would change the selection.
  if (tab >= 0 && tab != GetSelected()) return kCursorHand;
  return YControl::GetCursorAt(point, description);
}

void YTabSet::StoreHelpInfo(YXmlItem& page) const {
  SetHelpTitle(page, "Tab-set",
               "Tab-set is typically used wherever there is too much to edit, but not enough space to display it all. "
               "It can be also used to switch between possible alternatives.");
  static const char* const kLines[] = {
      "<control>Left mouse button</control> selects a tab.",
      "<control>Ctrl + Left mouse button or Right mouse button</control> displays the whole tab in a pop-up window "
      "(this is not used for all sets of tabs). This comes handy when you want to have multiple tabs visible at the "
      "same time.",
      "<control>Left and Right arrows</control> select the neighbouring tab.",
      "Click on one of the buttons on the border to scroll the control and show tabs that are currently invisible.",
  };
  AddHelpLines(page, kLines, 4);
}

YGuiTypeCreator* MakeTabSetCreator() { return new TabSetCreator(); }
