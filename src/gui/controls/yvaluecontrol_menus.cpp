// The menu of all steps of a discrete value: a grid of buttons when the value asks for
// columns, a window of named columns when the steps fall into groups, a plain popup menu
// otherwise.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ypopupwindow.h"
#include "plugin/yvalue.h"

namespace {

// The style's font "bold" and colour "red" mark the current step; the group headers take
// the font "large2".
constexpr int32_t kCurrentFont = 1;
constexpr int32_t kCurrentColor = 2;
constexpr int32_t kHeaderFont = 5;
// Plain menus get one more column per 32 items.
constexpr int32_t kItemsPerColumn = 32;
// More listed steps than this, with a run of kGroupRun steps of one first word, open the
// grouped window.
constexpr int32_t kGroupedAbove = 19;
constexpr int32_t kGroupRun = 5;

struct Entry {
  int32_t index = 0;
  YCaptionHandle caption;
  YString text;
  YString group;
  YString item;
};

YString TextOf(const YCaptionHandle& caption) {
  YString text;
  YSharedCaption::GetText(caption, text);
  return text;
}

bool HasContent(const YCaptionHandle& handle, const YString& text) {
  const YCaption* c = handle.Get();
  if (c == nullptr) return false;
  const bool icon = c->iconBitmap != nullptr || c->iconMask != nullptr || c->iconCallback != nullptr ||
                    c->ownedIcon != nullptr ||
                    (c->iconId != 0 && (c->iconKind == YCaption::kIconStandard || c->iconKind == YCaption::kIconStandardBitmap));
  return icon || c->richText != nullptr || c->painter != nullptr || c->paintCallback != nullptr || !text.IsEmpty();
}

bool SameGroup(const YString& a, const YString& b) {
  return a.GetLength() == b.GetLength() && a.CompareNoCase(0, b, 0, a.GetLength()) == 0;
}

YString Trimmed(YString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

// The first word: the text up to its first blank, the whole text when it has none or
// begins with one.
YString FirstWord(const YString& text) {
  const int32_t blank = text.Find(YString(" "));
  return blank <= 0 ? text : text.Mid(0, blank);
}

// A member of a named group shows its text without the group name when the name is followed
// by a blank and a capital or a digit.
YString WithoutGroupName(const YString& text, const YString& group) {
  const int32_t n = group.GetLength();
  if (n + 1 >= text.GetLength() || text.GetAt(n) != u' ') return text;
  const char16_t c = text.GetAt(n + 1);
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return text.Mid(n + 1, text.GetLength() - n - 1);
  return text;
}

YControl* AddGap(YControl* window, YSideLayout* layout) {
  auto* gap = new YControl(window, YString());
  gap->controlType = kControlEmpty;
  gap->minimalClientSize = {8, 8};
  gap->flags.tabStop = 0;
  layout->AddControl(gap);
  return gap;
}

YButton* AddStepButton(YControl* window, YSideLayout* layout, const Entry& entry, const YCaptionHandle& shown) {
  auto* button = new YButton(window, YString::FromInteger(entry.index), shown);
  button->controlType = kControlNoBackground;
  button->modalValue = entry.index + YValueControl::kStepCommandBase;
  layout->AddControl(button);
  return button;
}

}  // namespace

void YValueControl::ShowChoiceMenu() {
  if (value == nullptr || (options & kChoiceMenu) == 0) return;
  const int32_t n = value->GetStepCount();
  const int32_t k = n > 1 ? static_cast<int32_t>(std::nearbyint((n - 1) * value->GetNormalized())) : 0;
  auto* owner = dynamic_cast<YWindowControl*>(window);
  YString popupName = name;
  popupName.Append(YString("Menu"));

  std::vector<Entry> listed;
  bool hashGrouping = false;
  for (int32_t i = 0; i < n; ++i) {
    Entry e;
    e.index = i;
    e.caption = value->GetStepCaption(i);
    e.text = TextOf(e.caption);
    if (!HasContent(e.caption, e.text)) continue;
    if (e.text.Find(YString(" # ")) >= 0) hashGrouping = true;
    listed.push_back(std::move(e));
  }

  // Grid form.
  const int32_t columns = value->GetExtra();
  if (columns > 0) {
    YPopupWindow popup(owner, popupName);
    popup.SetStyleFrom(this);
    YSideLayout* row = nullptr;
    for (size_t j = 0; j < listed.size(); ++j) {
      if (j % static_cast<size_t>(columns) == 0) row = new YSideLayout(&popup, YSideLayout::kTop);
      AddStepButton(&popup, row, listed[j], listed[j].caption);
    }
    popup.ApplyStyle();
    const int32_t result = popup.ShowAtMouse();
    if (result >= kStepCommandBase) ApplyStep(result - kStepCommandBase);
    return;
  }

  if (hashGrouping) {
    // Every step with a text takes part, split into group and item at its first " # ".
    listed.clear();
    for (int32_t i = 0; i < n; ++i) {
      Entry e;
      e.index = i;
      e.caption = value->GetStepCaption(i);
      e.text = TextOf(e.caption);
      if (e.text.IsEmpty()) continue;
      const int32_t at = e.text.Find(YString(" # "));
      if (at >= 0) {
        e.group = Trimmed(e.text.Mid(0, at));
        e.item = Trimmed(e.text.Mid(at + 3, e.text.GetLength() - at - 3));
      } else {
        e.item = Trimmed(e.text);
      }
      listed.push_back(std::move(e));
    }
  } else {
    for (Entry& e : listed) e.group = FirstWord(e.text);
  }
  for (Entry& e : listed) {
    if (e.index != k) continue;
    YCaption& c = e.caption.Edit();
    c.fontId = kCurrentFont;
    c.colorIndex = kCurrentColor;
  }

  bool grouped = false;
  if ((options & kGroupedChoice) != 0) {
    grouped = hashGrouping;
    if (!grouped && static_cast<int32_t>(listed.size()) > kGroupedAbove) {
      int32_t run = 0;
      for (size_t j = 0; j < listed.size() && !grouped; ++j) {
        const bool same = j > 0 && !listed[j].group.IsEmpty() && SameGroup(listed[j].group, listed[j - 1].group);
        run = same ? run + 1 : 1;
        if (listed[j].group.IsEmpty()) run = 0;
        grouped = run >= kGroupRun;
      }
    }
  }

  if (grouped) {
    YPopupWindow popup(owner, popupName);
    popup.SetStyleFrom(this);
    YSideLayout* column = nullptr;
    // Steps in the run of the current group name.
    int32_t groupSize = 0;
    const auto nextHasGroup = [&listed](size_t j, const YString& group) {
      return j + 1 < listed.size() && SameGroup(listed[j + 1].group, group);
    };
    for (size_t j = 0; j < listed.size(); ++j) {
      Entry& e = listed[j];
      bool named = !e.group.IsEmpty();
      bool opens = j == 0;
      if (j > 0 && !SameGroup(e.group, listed[j - 1].group)) {
        opens = hashGrouping || groupSize >= 2 || nextHasGroup(j, e.group);
        if (!opens) named = false;
        groupSize = 0;
      }
      if (opens) {
        if (column != nullptr) AddGap(&popup, new YSideLayout(&popup, YSideLayout::kLeft));
        column = new YSideLayout(&popup, YSideLayout::kLeft);
        YString header = e.group;
        if (!hashGrouping && !nextHasGroup(j, e.group)) {
          header = YString();
          named = false;
        }
        auto* title = new YStatic(&popup, YString(), YCaptionHandle(header, YCaptionHandle::kValueFlags), false);
        title->font = kHeaderFont;
        title->layoutPlacement = 0;
        title->layoutBorder.x = 10;
        title->layoutRatio = {0, 0};
        column->AddControl(title);
        AddGap(&popup, column);
      }
      ++groupSize;
      YCaptionHandle shown;
      if (hashGrouping) {
        shown = YCaptionHandle(e.item, YCaptionHandle::kValueFlags);
      } else if (named) {
        shown = YCaptionHandle(WithoutGroupName(e.text, e.group), YCaptionHandle::kValueFlags);
      } else {
        shown = e.caption;
      }
      YButton* button = AddStepButton(&popup, column, e, shown);
      button->minimalClientSize.y = 20;
    }
    popup.ApplyStyle();
    const int32_t result = popup.ShowAtMouse();
    if (result >= kStepCommandBase) ApplyStep(result - kStepCommandBase);
    return;
  }

  // The plain popup menu: a new one each time, the previous one deleted.
  delete choicePopup;
  choicePopup = nullptr;
  auto* menu = new YPopupMenu(owner, popupName);
  choicePopup = menu;
  menu->destroyEvent.AddHandler(this, &YValueControl::OnChoicePopupDestroyed);
  for (const Entry& e : listed) menu->AddItem(new YMenuItem(e.caption, e.index));
  if (static_cast<int32_t>(listed.size()) > kItemsPerColumn) menu->GetList()->columnCount = n / kItemsPerColumn;
  // A drop-down's menu of short steps still spans the field it opens from.
  menu->minimalClientSize.x = std::max(menu->minimalClientSize.x, GetDisplayedWidth());
  menu->closeEvent.AddHandler(this, &YValueControl::OnChoiceSelected);
  menu->PlaceAtMouse(this);
  menu->ShowMenuModeless();
}
