/*
 * Shows items in equal cells and turns presses and arrow keys into a selected index. User changes
 * run through SetSelection into Apply, which clamps the index, steps the value object, lays out
 * again and posts the change event. Changes made to the value elsewhere come back through
 * Actualise, which takes the index from the value and posts nothing. Painting and hit testing both
 * use the rectangles that LayOutItems stores in the items, so those must be current first.
 */
#include "gui/controls/yselector.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/yvariant.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/yarrowkeys.h"
#include "gui/controls/ystatic_creators.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"
#include "plugin/yvalue.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

// The middle colour of the selected item's gradient: darker for a light colour, lighter for
// a dark one.
YColor ShiftedColor(YColor v, uint32_t g) {
  const uint32_t r = (v >> 16) & 255u, gr = (v >> 8) & 255u, b = v & 255u;
  const uint32_t m = std::max({r, gr, b});
  auto scale = [](uint32_t c, uint32_t num, uint32_t den) { return std::min(c * num / den, 255u); };
  uint32_t out[3] = {r, gr, b};
  if (m >= 128) {
    for (uint32_t& c : out) c = g < m ? scale(c, m - g, m) : 0;
  } else {
    const uint32_t t = std::min(m + g, 255u);
    for (uint32_t& c : out) c = m == 0 ? t : scale(c, t, m);
  }
  return (v & 0xFF000000u) | (out[0] << 16) | (out[1] << 8) | out[2];
}

}  // namespace

YSelector::YSelector(YControl* parentControl, const YString& controlName, YValue* stepsValue, bool fill)
    : YValueControl(parentControl, controlName, stepsValue, false, nullptr, false) {
  controlType = kControlSelector;
  flags.hotTracking = 1;
  if (stepsValue != nullptr && fill) FillFromValue(stepsValue);
}

YSelector::~YSelector() { ClearItems(); }

void YSelector::AddItem(const YCaptionHandle& itemCaption) {
  auto* item = new YSelectorItem;
  item->caption = itemCaption;
  // Edit makes the item's block its own, so the caller's later changes stay out.
  item->caption.Edit().alignment = 5;
  items.push_back(item);
}

void YSelector::ClearItems() {
  // The selector owns its items through raw pointers, so they are deleted before the vector is
  // emptied.
  for (YSelectorItem* item : items) delete item;
  items.clear();
  hovered = -1;
}

int32_t YSelector::StepIndexOf(YValue* steps) {
  const int32_t n = steps->GetStepCount();
  // Fewer than two steps leave nothing to choose between.
  if (n < 2) return 0;
  // With 5 steps a normalized 0.6 gives 2.4 and so step 2; 0.625 gives 2.5, which also rounds to
  // 2.
  return static_cast<int32_t>(std::nearbyint((n - 1) * steps->GetNormalized()));
}

void YSelector::FillFromValue(YValue* steps) {
  // Items are appended to those already there, so a caller that replaces the steps clears the list
  // first.
  for (int32_t i = 0; i < steps->GetStepCount(); ++i) AddItem(steps->GetStepCaption(i));
  selection.Put(StepIndexOf(steps));
}

void YSelector::Apply(bool notify) {
  selection.Put(Clamped(selection.Get()));
  // The clamp above comes first, so the value gets an index within the items, or 0 when there are
  // none.
  if (value != nullptr) value->SetStep(selection.Get());
  Relayout();
  if (notify) {
    YEventArgs change;
    change.sender = this;
    changeEvent.Post(&GlobalEventQueue, &change);
  }
}

void YSelector::SetSelection(const YBoundInt& request, bool notify) {
  if (!selection.Take(request)) return;
  Apply(notify);
}

void YSelector::SetValueObject(YValue* newValue, bool owns) {
  // The old items go before the base class installs the value, because Actualise leaves a value
  // alone only while the list is empty.
  ClearItems();
  YValueControl::SetValueObject(newValue, owns);
  if (newValue != nullptr) FillFromValue(newValue);
  Relayout();
}

void YSelector::LoadDescription(const YXmlItem& element) {
  YValueControl::LoadDescription(element);
  const YString itemName = YString::ConstructFromAscii("item");
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (child->name.CompareNoCase(0, itemName, 0, INT_MAX) != 0) continue;
    AddItem(YCaptionHandle(child->value.ToString(), YCaptionHandle::kValueFlags));
  }
}

YExtent YSelector::MeasureItems(int32_t first, int32_t last) {
  // An empty selector still asks for a small scaled square.
  if (last < 0) return {ScaleX(16), ScaleY(16)};
  int32_t w = 0;
  int32_t h = 0;
  YControlPainter* measurer = window != nullptr ? window->GetPainter() : nullptr;
  YDrawer* drawer = measurer != nullptr ? measurer->CreateDrawer(this) : nullptr;
  // Without a window or painter there is no drawer; the loop is skipped and only the spacing
  // counts.
  for (int32_t i = first; drawer != nullptr && i <= last; ++i) {
    YCaption* c = items[i]->caption.Get();
    if (c == nullptr) continue;
    int32_t iw = 0;
    int32_t ih = 0;
    c->GetPreferredSize(items[i]->caption, *drawer, iw, ih);
    w = std::max(w, iw);
    h = std::max(h, ih);
  }
  if (drawer != nullptr) measurer->ReleaseDrawer(this, drawer);
  const int32_t k = last - first + 1;
  const int32_t p = itemSpacing;
  if (gridMode) {
    const int32_t c = std::max(columns, 1);
    // Rows are rounded up: 5 items of at most 30 by 10 in 2 columns with spacing 2 need 2 * 32 by
    // 12 * 3, or 64 by 36.
    return {c * (w + p), (h + p) * ((k + c - 1) / c)};
  }
  return {(w + p) * k, h + p};
}

YExtent YSelector::GetMinimalSize() { return MeasureItems(0, GetItemCount() - 1); }

uint8_t YSelector::GetPlasticFlags() { return gridMode ? 3 : YValueControl::GetPlasticFlags(); }

void YSelector::LayOutItems() {
  const int32_t n = GetItemCount();
  if (n == 0) return;
  const YRect c = clientRect;
  const int64_t w = c.right - c.left + 1;
  const int64_t h = c.bottom - c.top + 1;
  const int32_t cols = gridMode ? std::max(columns, 1) : n;
  const int32_t rows = (n + cols - 1) / cols;
  // Each edge is computed from the whole size, so rounding never adds up and neighbours meet
  // without gaps. Three items in a width of 100 get 0..32, 33..65 and 66..99. The products are
  // 64-bit so that a large size cannot overflow them.
  for (int32_t i = 0; i < n; ++i) {
    YRect& r = items[i]->rect;
    r.left = c.left + static_cast<int32_t>(w * (i % cols) / cols);
    r.top = c.top + static_cast<int32_t>(h * (i / cols) / rows);
    r.right = c.left + static_cast<int32_t>(w * (i % cols + 1) / cols) - 1;
    r.bottom = c.top + static_cast<int32_t>(h * (i / cols + 1) / rows) - 1;
  }
}

void YSelector::UpdateGeometry() {
  Actualise();
  YValueControl::UpdateGeometry();
  // The cells divide clientRect, so they are computed after the base class has updated the
  // geometry.
  LayOutItems();
}

void YSelector::Actualise() {
  YValueControl::Actualise();
  // Without items (while a new value is installed, before its steps are filled in) a clamp
  // would move the value to its first step.
  if (value == nullptr || items.empty()) return;
  const int32_t index = StepIndexOf(value);
  // UpdateGeometry calls this method, so stopping on an equal index also keeps each layout pass
  // from asking for another.
  if (index == selection.Get()) return;
  selection.Put(Clamped(index));
  value->SetStep(selection.Get());
  Relayout();
}

void YSelector::Paint(YDrawer& drawer) {
  const YColor v = drawer.GetColor(1);
  const YStyle* activeStyle = GetStyle();
  const uint32_t g = activeStyle != nullptr ? static_cast<uint32_t>(activeStyle->GetMetric(kMetricSelectorGradient)) & 255u : 0;
  const int32_t chosen = selection.Get();
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    const YRect r = items[i]->rect;
    // A cell narrower than one pixel has its right edge left of its left edge and is not drawn.
    if (r.IsEmpty()) continue;
    if (i == chosen) {
      if (g != 0) {
        const YColor s = ShiftedColor(v, g);
        const int32_t middle = (r.top + r.bottom) / 2;
        drawer.FillRectangleGradient({r.left, r.top, r.right, middle}, v, s, 0, kBlend);
        // The lower half starts one row below the middle, so no row is blended twice.
        drawer.FillRectangleGradient({r.left, middle + 1, r.right, r.bottom}, s, v, 0, kBlend);
      } else {
        drawer.FillRectangle(r, v, kBlend);
      }
    } else if (i == hovered) {
      // Hovering uses the selection colour at about 30/256 of its alpha: 255 becomes 30 and 127
      // becomes 15.
      drawer.FillRectangle(r, (v & 0x00FFFFFFu) | ((((v >> 24) + 1) * 30 >> 8) << 24), kBlend);
    }
    if (YCaption* c = items[i]->caption.Get()) c->Paint(items[i]->caption, drawer, r, nullptr, 255);
  }
}

int32_t YSelector::ItemAt(YPoint local) const {
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    const YRect& r = items[i]->rect;
    if (local.x >= r.left && local.x <= r.right && local.y >= r.top && local.y <= r.bottom) return i;
  }
  return -1;
}

int32_t YSelector::ProcessEvent(YControlEvent& event) {
  // Item rectangles are relative to the control, while events carry window coordinates.
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  const int32_t sel = selection.Get();
  switch (event.type) {
    case YControlEvent::kLeftDown: {
      const bool inside = local.x >= clientRect.left && local.x <= clientRect.right && local.y >= clientRect.top &&
                          local.y <= clientRect.bottom;
      const int32_t item = inside ? ItemAt(local) : -1;
      if (item >= 0) SetSelection(YBoundInt::Value(item), true);
      // A press also refreshes the hovered item, as a move does.
      [[fallthrough]];
    }
    case YControlEvent::kMouseMove: {
      const int32_t under = ItemAt(local);
      if (under != hovered) {
        hovered = under;
        Invalidate();
      }
      return 1;
    }
    case YControlEvent::kRightUp:
      // When the base class reports a change, the selection is read back from the value.
      if (OnValueChanged(&event) && value != nullptr) SetSelection(YBoundInt::Value(StepIndexOf(value)), true);
      return 1;
    case YControlEvent::kMouseLeave:
      if (hovered >= 0) {
        hovered = -1;
        Invalidate();
      }
      return 1;
    case YControlEvent::kKeyDown:
    case YControlEvent::kKeyUp:
      if (yarrowkeys::Step(event, sel, GetItemCount(), [this](int32_t i) { SetSelection(YBoundInt::Value(i), true); })) {
        return 1;
      }
      return YControl::ProcessEvent(event);
    default:
      return YControl::ProcessEvent(event);
  }
}

bool YSelector::SaveWindowState(YXmlItem& state) {
  // The plain control state is saved, not the value control's, because the index stands for the
  // value here.
  YControl::SaveWindowState(state);
  YVariant index;
  index.SetInt32(selection.Get());
  state.SetAttribute(YHashedName("selected"), index);
  return true;
}

void YSelector::LoadWindowState(const YXmlItem& state) {
  if (!state.HasAttribute(YHashedName("selected"))) {
    // A state without an index is left to the value control's reader.
    YValueControl::LoadWindowState(state);
    return;
  }
  // The attribute is read before the base class loads, since its own lookups could change which
  // one GetAttribute returns.
  const int64_t stored = state.GetAttribute().ToInt();
  YControl::LoadWindowState(state);
  // The stored number is limited to 32 bits before the cast, so a huge one ends at the last item
  // instead of wrapping. The items must exist by now: with none, the index becomes 0.
  selection.Put(Clamped(static_cast<int32_t>(std::clamp<int64_t>(stored, INT32_MIN, INT32_MAX))));
  Apply(false);
}

YGuiTypeCreator* MakeSelectorCreator() {
  return MakeControlCreator("selector", [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
    // The selector starts without a value, so its items come from the "item" children of the
    // description.
    auto* selector = new YSelector(p, n, nullptr, false);
    selector->LoadDescription(e);
    return selector;
  });
}
