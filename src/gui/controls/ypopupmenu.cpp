/*
 * Runs popup menus: a window with a list of rows and a Close button, whose rows can open further
 * menus at its side. The menus form a chain through openSubmenu and parentMenu. The list offers
 * each event to HandleMenuKey first, reports a changed selection to OpenSubmenuAt and a released
 * click to ActivateCurrent. Whichever menu ends the chain, the result is stored in the root, which
 * then closes itself or reports to its ownerBar. FitAt measures, lays out and places a menu and
 * has to run before it is shown.
 */
#include "gui/controls/ypopupmenu.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ystyleitems.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/yforwardingdrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

// Rows, bars and marks blend over what the style painted.
constexpr YBlendMode kPaintMode = YBlendMode::AlphaBlend;

using E = YControlEvent;

// Takes the control's window, or the control itself when it has none. The result is null if that
// object is not a YWindowControl.
YWindowControl* WindowControlOf(YControl* control) {
  if (control == nullptr) return nullptr;
  return dynamic_cast<YWindowControl*>(control->window != nullptr ? control->window : control);
}

// A measuring drawer for control: its window painter's, else one on its style alone.
class MeasuringDrawer {
 public:
  explicit MeasuringDrawer(YControl* control) : control_(control) {
    painter_ = control->window != nullptr ? control->window->GetPainter() : nullptr;
    if (painter_ != nullptr) {
      drawer_ = painter_->CreateDrawer(control);
    } else {
      uint8_t state = 0;
      control->GetVisualState(state);
      own_ = std::make_unique<YForwardingDrawer>(nullptr, 0, 0, 0, 0, control, state,
                                                 control->GetStyle());
      drawer_ = own_.get();
    }
  }
  ~MeasuringDrawer() {
    // A drawer from the painter has to go back to it; the other kind is freed by own_.
    if (painter_ != nullptr) painter_->ReleaseDrawer(control_, drawer_);
  }
  MeasuringDrawer(const MeasuringDrawer&) = delete;
  MeasuringDrawer& operator=(const MeasuringDrawer&) = delete;
  YDrawer& Get() { return *drawer_; }

 private:
  YControl* control_;
  YControlPainter* painter_ = nullptr;
  YDrawer* drawer_ = nullptr;
  std::unique_ptr<YForwardingDrawer> own_;
};

// Sizes and positions are summed in 64 bits and limited here, so an extreme sum ends at the
// int32_t range instead of wrapping.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// ---- rows ----

YMenuList::YMenuList(YPopupMenu* owningMenu, const YString& listName)
    : YListBox(owningMenu, listName), menu(owningMenu) {
  // The rows lie on the menu's own frame: a list frame inside it would narrow the rows the
  // menu was sized for.
  controlType = kControlNoBackground;
}

YExtent YMenuList::GetMinimalSize() { return YListBox::GetMinimalSize(); }

int32_t YMenuList::ProcessEvent(YControlEvent& event) {
  // The menu comes first, so Enter, Space, Escape, Left and Right never reach the list's own
  // handling.
  if (menu->HandleMenuKey(event)) return 1;
  const int32_t before = GetCurrentItem();
  if (event.type == E::kKeyDown && (event.key == E::kVkUp || event.key == E::kVkDown)) {
    // The arrows step over rows that cannot be chosen (separators).
    const int64_t step = (event.key == E::kVkUp ? -1 : 1) * static_cast<int64_t>(std::max(1, columnCount));
    // Up and Down move by a whole row of columns. With three columns, Down from item 4 tries 7
    // and, if that is a separator, 10. Running off either end leaves the selection alone, but the
    // key still counts as handled.
    int64_t i = static_cast<int64_t>(before) + step;
    while (i >= 0 && i < GetCount() && !GetItem(static_cast<int32_t>(i))->IsSelectable()) i += step;
    if (i >= 0 && i < GetCount()) {
      // The event is a key press, so ClickItem selects the row without activating it.
      ClickItem(event, static_cast<int32_t>(i));
      if (GetCurrentItem() != before) menu->OpenSubmenuAt(GetCurrentItem());
    }
    return 1;
  }
  // The flag is cleared for the call to learn whether this very event changed the selection. The
  // earlier value is merged back afterwards, so a change still waiting to be reported is not lost.
  const uint8_t changedBefore = currentChanged;
  currentChanged = 0;
  const int32_t result = YListBox::ProcessEvent(event);
  // The hover rule runs at once: a posted selection event would open submenus a tick late.
  if (currentChanged != 0 && GetCurrentItem() != before) menu->OpenSubmenuAt(GetCurrentItem());
  currentChanged = static_cast<uint8_t>(currentChanged | changedBefore);
  return result;
}

int32_t YMenuList::GetCursorAt(YPoint point, const YCursorImage*&) {
  const YPoint windowPoint{point.x + windowPosition.x, point.y + windowPosition.y};
  return ItemAt(windowPoint) >= 0 ? kCursorHand : kCursorForbidden;
}

void YMenuList::PaintItemCaption(YDrawer& drawer, const YCaptionHandle& handle, YRect rect,
                                 uint8_t visualState, int32_t index) {
  // As soon as one row has a submenu, all rows give up the arrow's space, which keeps the
  // captions' right edges in line. ComputeSize adds the same amount to the width.
  if (menu->hasSubmenuItems != 0) {
    const int32_t space = menu->arrowGap + menu->GetArrowWidth();
    // The right edge is inclusive: in a row from 0 to 99 with a space of 20, the arrow takes
    // 80..99 and the caption ends at 79.
    YRect arrow{std::max(rect.left, rect.right - space + 1), rect.top, rect.right, rect.bottom};
    rect.right = arrow.left - 1;
    YMenuItem* item = menu->GetMenuItem(index);
    if (item != nullptr && item->submenu != nullptr) {
      // A style colour of 0 counts as not set and is replaced by a light grey.
      const YColor colour = GetStyleColor(1) != 0 ? GetStyleColor(1) : 0xFFE0E0E0u;
      if (YAlphaMask* icon = StyleSubmenuArrow(this, visualState)) {
        drawer.PaintAlignedMask(arrow, icon, {0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1}, 0,
                                colour, kPaintMode, -1, -1);
      } else {
        // A style without the icon: a small triangle in its text colour.
        const int32_t middle = (arrow.top + arrow.bottom) / 2;
        const int32_t x = arrow.left + (arrow.right - arrow.left + 1 - YPopupMenu::kArrowWidth / 2) / 2;
        // One-pixel columns shrink towards the right: for a half width of n the first is 2n - 1
        // pixels high and the last 1.
        for (int32_t i = 0; i < YPopupMenu::kArrowWidth / 2; ++i) {
          drawer.FillRectangle({x + i, middle - (YPopupMenu::kArrowWidth / 2 - 1 - i), x + i,
                                middle + (YPopupMenu::kArrowWidth / 2 - 1 - i)},
                               colour, kPaintMode);
        }
      }
    }
  }
  YListBox::PaintItemCaption(drawer, handle, rect, visualState, index);
}

YControl* YMenuList::GetRowLookControl() { return menu; }

void YMenuList::ClickItem(const YControlEvent& event, int32_t index) {
  YListBox::ClickItem(event, index);
  // Only the release of the button activates; a press or an arrow key just selects.
  // ActivateCurrent works on the list's current item, so the base call has to come first.
  if (event.type == E::kLeftUp && index >= 0 && index < GetCount()) menu->ActivateCurrent();
}

// ---- the menu ----

YPopupMenu::YPopupMenu(YWindowControl* requester, const YString& menuName)
    : YPopupWindow(WindowControlOf(requester), menuName) {
  // Deactivation and Escape are handled in ProcessEvent and HandleMenuKey, because they must end
  // the whole chain and not this window alone.
  flags.closeWhenDeactivated = 0;
  flags.closeOnEscape = 0;
  resizeBorderSize = 0;
  list = new YMenuList(this, YString::ConstructFromAscii("Items"));
  // The menu keeps the pointer to add and look up items, while the list is set to own the source.
  items = new YMenuItemSource();
  list->SetSource(items, true);
  list->options |= YListBox::kOwnsSource | YListBox::kSelectOnMove | YListBox::kSelectableOnly;
  // The menu does without a scroll bar: ComputeSize spreads rows that exceed the work area's
  // height over more columns, as far as its width allows.
  list->vScrollBar->flags.showable = 0;
  list->vScrollBar->ChangeVisible(false);
  list->minVisibleRows = 0;
  minimalClientSize.x = ScaleX(100);
  controlType = kControlMenu;
  captionType = 0;
  // A frameless "Close" under the rows ends the menu as cancelled.
  closeButton = new YButton(this, YString::ConstructFromAscii("Close"), YStandardButton::kClose);
  closeButton->controlType = kControlNoBackground;
}

YPopupMenu::~YPopupMenu() {
  // A dying menu leaves the chain it is part of.
  if (parentMenu != nullptr && parentMenu->openSubmenu == this) parentMenu->openSubmenu = nullptr;
  if (openSubmenu != nullptr && openSubmenu->parentMenu == this) openSubmenu->parentMenu = nullptr;
}

YMenuItem* YPopupMenu::AddItem(YMenuItem* item) {
  items->items.Add(item);
  return item;
}

// The value must not be -1, because ShowMenuModal reads that as cancelled.
YMenuItem* YPopupMenu::AddItem(const char* text, int64_t itemValue) {
  return AddItem(new YMenuItem(YString::ConstructFromAscii(text), -1, itemValue, false));
}

void YPopupMenu::AddSeparator() {
  // A separator never becomes the first row.
  if (GetCount() == 0) return;
  YCaptionHandle line;
  line.Edit().SetRichTextMarkup(YString::ConstructFromAscii("<hline>"));
  auto* separator = new YMenuItem(line, 0);
  // This makes the arrow keys step over the line and ActivateCurrent ignore it.
  separator->SetSelectable(false);
  AddItem(separator);
}

// The fallback is the width of the triangle's box, so measuring and painting agree when the style
// has no icon.
int32_t YPopupMenu::GetArrowWidth() {
  uint8_t state = 0;
  list->GetVisualState(state);
  const YAlphaMask* icon = StyleSubmenuArrow(list, state);
  return icon != nullptr ? icon->GetWidth() : kArrowWidth;
}

// Gives null for an index outside the rows, which callers use as their test for no current item.
YMenuItem* YPopupMenu::GetMenuItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? items->items[index] : nullptr;
}

void YPopupMenu::LoadDescription(const YXmlItem& element) {
  list->LoadDescription(element);
  const YString itemName = YString::ConstructFromAscii("item");
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (child->name.CompareNoCase(0, itemName, 0, INT_MAX) != 0) continue;
    const YString text = child->GetAttributeText("text", YString());
    // No "icon" is no icon; a name the table does not know is icon 0.
    int32_t icon = -1;
    if (child->HasAttribute("icon")) icon = std::max(0, FindIconName(child->GetAttributeText("icon", YString())));
    const int64_t id = yxml::ReadInt(*child, "id", 0);
    YMenuItem* item = AddItem(new YMenuItem(text, icon, id, false));
    // An item that contains items of its own becomes a submenu, built by the same method to any
    // depth.
    if (child->HasSubItem(itemName)) {
      auto* sub = new YPopupMenu(dynamic_cast<YWindowControl*>(ownerWindow), YString());
      // The submenu starts with this list's settings. They are copied before its own description
      // is read, so that the description can still override them.
      sub->list->options = list->options;
      sub->list->viewOptions = list->viewOptions;
      sub->list->itemHeight = list->itemHeight;
      sub->list->checkBoxGap = list->checkBoxGap;
      sub->list->columnCount = list->columnCount;
      sub->LoadDescription(*child);
      item->SetSubmenu(sub, true);
    }
  }
}

// Besides returning the size, this sets hasSubmenuItems and the list's row height and column
// count, which painting and submenu placement rely on. The first pass measures captions at the
// present row height, the second at the width available.
YExtent YPopupMenu::ComputeSize() {
  YExtent result = list->GetMinimalSize();
  const YRect work = flags.hasNativeWindow ? GetSystem()->GetWorkArea(this)
                                           : GetSystem()->GetWorkAreaAt(nullptr);
  const int64_t workWidth = std::max(1, work.right - work.left + 1);
  const int64_t workHeight = std::max(1, work.bottom - work.top + 1);
  const int32_t count = GetCount();
  hasSubmenuItems = 0;
  for (YMenuItem* item : items->items) {
    if (item->submenu != nullptr) hasSubmenuItems = 1;
  }
  int64_t a = hasSubmenuItems != 0 ? static_cast<int64_t>(arrowGap) + GetArrowWidth() : 0;
  if (list->ShowsChecks()) a += list->checkBoxSize + 2 * static_cast<int64_t>(list->checkBoxGap);
  const int32_t r0 = list->rowHeight;
  MeasuringDrawer measuring(list);
  YDrawer& drawer = measuring.Get();
  int64_t width = a + 1;
  int64_t tallest = 0;
  for (YMenuItem* item : items->items) {
    YCaption* rowCaption = item->caption.Get();
    if (rowCaption == nullptr) continue;
    const int64_t w = rowCaption->GetWidthForHeight(item->caption, drawer, r0 - 2) + a;
    if (w > workWidth) {
      // One caption wider than the work area discards the first pass. The second then decides
      // alone, with captions held to the available width and as tall as that makes them.
      width = 1;
      tallest = 1;
      break;
    }
    width = std::max(width, w);
    tallest = std::max<int64_t>(tallest, r0 - 2);
  }
  for (YMenuItem* item : items->items) {
    YCaption* rowCaption = item->caption.Get();
    if (rowCaption == nullptr) continue;
    int32_t used = 0;
    const int64_t h = rowCaption->GetHeightForWidth(item->caption, drawer,
                                                 Clamp32(std::max<int64_t>(1, workWidth - a)), &used);
    width = std::max(width, used + a);
    tallest = std::max(tallest, h);
  }
  YStyle* menuStyle = GetStyle();
  const int64_t metric =
      menuStyle != nullptr ? ScaleY(menuStyle->GetMetric(YListBox::kMetricDefaultItemHeight)) : 0;
  // The tallest caption sets the height of all rows. The present row height is among the
  // candidates, so a repeated fit never shrinks the rows, and the 1 keeps the divisions below from
  // dividing by zero.
  const int64_t rowHeight = std::max<int64_t>({tallest + 2, metric, r0, 1});
  list->itemHeight = Clamp32(rowHeight);
  list->viewOptions |= YScrollView::kItemHeightInPixels;
  list->rowHeight = Clamp32(rowHeight);
  const int64_t fit = std::max<int64_t>(1, workHeight / rowHeight);
  // 45 items at 25 pixels in a work height of 1000 fit 40 to a column, so they need two columns
  // and 23 rows. The count already set is the minimum; the work area's width limits the result,
  // but one column always remains.
  int64_t columns = std::max<int64_t>(list->columnCount, (count + fit - 1) / fit);
  const int64_t columnWidth = width + 4;
  columns = std::max<int64_t>(1, std::min<int64_t>(columns, workWidth / columnWidth));
  list->columnCount = Clamp32(columns);
  const int64_t rows = (count + columns - 1) / columns;
  result.x = std::max(result.x, Clamp32(columnWidth * columns));
  result.y = std::max(result.y, Clamp32(rowHeight * rows));
  return result;
}

void YPopupMenu::FitAt(YPoint point) {
  const YExtent wanted = ComputeSize();
  const int32_t w = std::max({wanted.x, minimalClientSize.x, 1});
  const int32_t rowsHeight = std::max(wanted.y, 1);
  const int32_t buttonHeight = std::max(closeButton->minimalClientSize.y, 1);
  // The rows start at the top and the button follows directly: with 200 pixels of rows and a
  // button of 24, the list covers 0..199 and the button 200..223. The border stays free below.
  const int32_t h = rowsHeight + buttonHeight + kBottomBorder;
  if (flags.hasNativeWindow) GetSystem()->RequestSize(this, w, h);
  size = {w, h};
  contentRect = {0, 0, w - 1, h - 1};
  clientRect = contentRect;
  list->position = {0, 0};
  list->size = {w, rowsHeight};
  list->contentRect = {0, 0, w - 1, rowsHeight - 1};
  list->clientRect = list->contentRect;
  closeButton->position = {0, rowsHeight};
  closeButton->size = {w, buttonHeight};
  closeButton->contentRect = {0, 0, w - 1, buttonHeight - 1};
  closeButton->clientRect = closeButton->contentRect;
  UpdateWindowPositions();
  list->Refresh();
  // Placing comes last, when the size is final.
  ycontrolwindow::PlaceWindowAt(this, point);
}

void YPopupMenu::PlaceAtMouse(YControl* styleSource) {
  if (styleSource != nullptr) SetStyleFrom(styleSource);
  const YPoint mouse = flags.hasNativeWindow ? GetSystem()->GetCursorPos() : YPoint{};
  FitAt(mouse);
  // The style may change the size: fit a second time.
  Restyle();
  FitAt(mouse);
  // A menu can be shown repeatedly, so the last result and all links are cleared. A bar that wants
  // the outcome has to set ownerBar after this call.
  chosenItem = nullptr;
  chosenValue = -1;
  openSubmenu = nullptr;
  parentMenu = nullptr;
  ownerBar = nullptr;
}

int32_t YPopupMenu::ShowMenuModal() {
  PlaceAtMouse(nullptr);
  list->SetFocus();
  ycontrolwindow::ShowModal(this);
  // A submenu may still be open when the modal run ends, so the rest of the chain is hidden before
  // the result is read.
  HideSubmenus();
  return chosenValue == -1 ? kCancelled : kChosen;
}

void YPopupMenu::ShowMenuModeless() {
  PlaceAtMouse(nullptr);
  list->SetFocus();
  ycontrolwindow::ShowModeless(this);
}

YPopupMenu* YPopupMenu::GetRoot() {
  YPopupMenu* root = this;
  // A chain is short; the bound only guards against a loop someone linked by hand.
  for (int32_t i = 0; root->parentMenu != nullptr && i < 1024; ++i) root = root->parentMenu;
  return root;
}

// Looks down the chain, up the chain and at this menu. A null argument gives false, so activation
// that goes to no known window counts as leaving the menu.
bool YPopupMenu::IsInChain(const YControl* other) {
  for (YPopupMenu* m = openSubmenu; m != nullptr; m = m->openSubmenu) {
    if (m == other) return true;
  }
  for (YPopupMenu* m = parentMenu; m != nullptr; m = m->parentMenu) {
    if (m == other) return true;
  }
  return other == this;
}

void YPopupMenu::HideSubmenus() {
  YPopupMenu* sub = openSubmenu;
  openSubmenu = nullptr;
  while (sub != nullptr) {
    // The next menu is read before the links are cut; otherwise the walk would end here and leave
    // deeper menus on screen. The windows are hidden, not destroyed, and can be opened again.
    YPopupMenu* next = sub->openSubmenu;
    sub->openSubmenu = nullptr;
    sub->parentMenu = nullptr;
    ycontrolwindow::HideWindow(sub);
    sub = next;
  }
}

void YPopupMenu::OpenSubmenu(YPopupMenu* menu, int32_t index) {
  // Asking for the submenu that is already open changes nothing, so it is not hidden and shown
  // again. A null menu only closes the open one.
  if (menu == openSubmenu) return;
  HideSubmenus();
  openSubmenu = menu;
  if (menu == nullptr) return;
  menu->SetStyleFrom(this);
  menu->Restyle();
  const int32_t columns = std::max(1, list->columnCount);
  // The submenu's top lines up with its row, less what is scrolled away. With two columns, index 5
  // lies in row 2. It opens at the right edge of the whole menu, not of the column.
  const int64_t row = columns > 1 ? index / columns : index;
  const int64_t y = static_cast<int64_t>(position.y) + list->windowPosition.y + list->clientRect.top +
                    row * list->rowHeight - list->vScrollBar->scrollPos;
  menu->FitAt({Clamp32(static_cast<int64_t>(position.x) + GetDisplayedWidth()), Clamp32(y)});
  menu->chosenItem = nullptr;
  menu->openSubmenu = nullptr;
  // The link is set before the window is shown. If showing it deactivates this menu, IsInChain
  // already finds the new one and the chain stays open.
  menu->parentMenu = this;
  menu->ownerBar = nullptr;
  menu->list->SetFocus();
  ycontrolwindow::ShowWindow(menu);
  // This menu takes the activation back, so hovering opens a submenu without handing the keyboard
  // to it.
  ActivateWindow();
}

void YPopupMenu::OpenSubmenuAt(int32_t index) {
  YMenuItem* item = GetMenuItem(index);
  if (item == nullptr) return;
  if (item->IsSelectable() && item->submenu != nullptr) {
    OpenSubmenu(item->submenu, index);
  } else {
    // Moving to a plain or unselectable row closes the submenu of the previous one. An index
    // outside the rows returns above and leaves it open.
    OpenSubmenu(nullptr, index);
  }
}

void YPopupMenu::SendToOwner(int32_t outcome) {
  YControlEvent closed;
  closed.type = kMenuClosedEvent;
  closed.sender = this;
  // The field carries the outcome as an integer, not a window; the receiver has to cast it back
  // and must not dereference it. ownerBar must not be null here.
  closed.relatedWindow = reinterpret_cast<void*>(static_cast<intptr_t>(outcome));
  ownerBar->ProcessEvent(closed);
}

void YPopupMenu::CloseChain(int32_t result) {
  HideSubmenus();
  // Under a bar the menu does not close its own window; the bar learns the outcome and acts on it.
  if (ownerBar != nullptr) {
    SendToOwner(result);
    return;
  }
  ycontrolwindow::CloseWindow(this, result);
}

void YPopupMenu::ActivateCurrent() {
  const int32_t index = list->GetCurrentItem();
  YMenuItem* item = GetMenuItem(index);
  if (item == nullptr) return;
  if (item->submenu != nullptr) {
    OpenSubmenuAt(index);
    return;
  }
  if (!item->IsSelectable()) return;
  // The choice is stored in the root, the menu that was shown to the caller, and before the chain
  // closes, because ShowMenuModal reads it once the modal run is over.
  YPopupMenu* root = GetRoot();
  root->chosenItem = item;
  YEventArgs args;
  args.sender = item;
  item->chosenEvent.Post(&GlobalEventQueue, &args);
  root->chosenValue = item->value;
  root->CloseChain(kChosen);
}

bool YPopupMenu::HandleMenuKey(YControlEvent& event) {
  // The release of a menu key is swallowed as well, so that neither list nor window reacts to the
  // second half of a keystroke already used.
  if (event.type == E::kKeyUp) {
    switch (event.key) {
      case E::kVkEnter:
      case E::kVkEscape:
      case kVkSpace:
      case E::kVkLeft:
      case E::kVkRight:
        return true;
      default:
        return false;
    }
  }
  if (event.type != E::kKeyDown) return false;
  switch (event.key) {
    case E::kVkEnter:
    case kVkSpace:
      ActivateCurrent();
      return true;
    case E::kVkEscape: {
      chosenValue = -1;
      // Escape ends the whole chain from any depth, while Left closes one level.
      YPopupMenu* root = GetRoot();
      root->chosenValue = -1;
      root->CloseChain(kCancelled);
      return true;
    }
    case E::kVkLeft:
      if (parentMenu != nullptr) {
        // The parent is kept in a local, because the link is cut before this window is hidden and
        // the parent still has to get the focus back.
        YPopupMenu* parentOne = parentMenu;
        parentOne->openSubmenu = nullptr;
        parentMenu = nullptr;
        HideSubmenus();
        ycontrolwindow::HideWindow(this);
        parentOne->list->SetFocus();
        parentOne->ActivateWindow();
      } else if (ownerBar != nullptr) {
        // Only the first menu has no parent; there the bar gets the key, if there is one.
        ForwardEventTo(ownerBar, event);
      }
      return true;
    case E::kVkRight: {
      const int32_t index = list->GetCurrentItem();
      YMenuItem* item = GetMenuItem(index);
      if (item != nullptr && item->submenu != nullptr) {
        if (item->IsSelectable()) {
          OpenSubmenuAt(index);
          // OpenSubmenu leaves the activation with the parent, so the key has to move it into the
          // submenu.
          if (openSubmenu != nullptr) openSubmenu->ActivateWindow();
        } else {
          OpenSubmenu(nullptr, index);
        }
      } else if (ownerBar != nullptr) {
        ForwardEventTo(ownerBar, event);
      }
      return true;
    }
    default:
      return false;
  }
}

int32_t YPopupMenu::ProcessEvent(YControlEvent& event) {
  if (HandleMenuKey(event)) return 1;
  // A modalResult other than 0 means the menu is ending already and must not be cancelled on top
  // of its result.
  if (event.type == E::kActivation && event.activated == 0 && closeOnDeactivate != 0 &&
      modalResult == 0) {
    YPopupMenu* root = GetRoot();
    const auto* other = static_cast<const YControl*>(event.relatedWindow);
    // Activation that moves to another menu of the chain cancels nothing. A chain under a bar is
    // not cancelled here either.
    if (root->ownerBar == nullptr && !IsInChain(other)) {
      chosenValue = -1;
      root->chosenValue = -1;
      root->CloseChain(kCancelled);
      return 1;
    }
  }
  return YPopupWindow::ProcessEvent(event);
}
