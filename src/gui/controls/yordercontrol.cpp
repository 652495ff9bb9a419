/*
 * Shows items in the order a permutation gives and turns drags, clicks and arrow keys into changes
 * of order and selection. Positions and item indices are different numbers: the selection and hit
 * tests use positions, items and itemSwitches are indexed by item, and ItemAt leads from the first
 * to the second. Paint reads the bound parameter and lays out the rectangles, which HitTest then
 * searches. A drag changes the permutation, writes its index back to the parameter and fires
 * orderEvent.
 */
#include "gui/controls/yordercontrol.h"

#include <algorithm>
#include <cmath>

#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/yarrowkeys.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/ystyleshape.h"
#include "gui/image/ycolorhelpers.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ycaption.h"
#include "plugin/yparameter.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

uint32_t WithAlpha(uint32_t color, int32_t alpha) {
  return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

// The highlight: the colour's value moved by 60 towards the middle's other side.
uint32_t HighlightColor(uint32_t color) {
  uint8_t hue = 0;
  uint8_t saturation = 0;
  uint8_t value = 0;
  RGBToHSV(color, hue, saturation, value);
  // The step leads away from the nearer end, so 100 becomes 160 and 200 becomes 140. The result
  // stays within 60..195 and the byte cannot wrap.
  value = static_cast<uint8_t>(value < 128 ? value + 60 : value - 60);
  uint8_t out[3] = {0, 0, 0};
  // Hue 255 is just short of a full turn; dividing by 256 keeps it below 1.
  HSVToRGBFloat(out, hue / 256.0f, saturation / 255.0f, value / 255.0f);
  return (color & 0xFF000000u) | (static_cast<uint32_t>(out[2]) << 16) | (static_cast<uint32_t>(out[1]) << 8) | out[0];
}

}  // namespace

YOrderControl::YOrderControl(YControl* parentControl, const YString& controlName,
                             YValueEvent* boundParameter)
    : YValueControl(parentControl, controlName, nullptr, false, nullptr, false),
      bound(boundParameter) {
  controlType = kControlDisplay;
}

void YOrderControl::OnItemSwitchChanged(YEventArgs* args) {
  static_cast<void>(args);
  Invalidate();
}

// The control owns the items that AddItem allocates. The switches, the bound parameter and an
// external selection belong to others and are left alone.
YOrderControl::~YOrderControl() {
  for (YOrderItem* item : items) delete item;
}

void YOrderControl::AddItem(const YCaptionHandle& itemCaption, uint32_t itemColor) {
  auto* item = new YOrderItem;
  item->caption = itemCaption;
  // Edit gives the item a block of its own when the caption is shared or missing.
  item->caption.Edit().alignment = 5;
  item->color = itemColor;
  items.push_back(item);
}

// Gives -1 for a position outside the permutation or its array, and for an entry that names an
// item not added yet. Callers test for -1 before they index items.
int32_t YOrderControl::ItemAt(int32_t place) const {
  if (place < 0 || place >= permutation->count || place >= YPermutation::kMaximumCount) return -1;
  const int32_t item = permutation->order[place];
  return item >= 0 && item < GetItemCount() ? item : -1;
}

void YOrderControl::ReadParameter() {
  if (bound == nullptr) return;
  // Adding a half before truncating rounds to the nearest index, so an index written by
  // WriteParameter comes back as itself even when the product lands slightly below it.
  permutation->index = static_cast<int32_t>(std::trunc(bound->GetNormalized() * YPermutation::kLargestIndex + 0.5));
  permutation->Decode();
}

void YOrderControl::WriteParameter() {
  if (bound == nullptr) return;
  bound->SetNormalized(std::clamp(permutation->index * (1.0 / YPermutation::kLargestIndex), 0.0, 1.0));
}

void YOrderControl::SetSelectedPosition(int32_t* external, int32_t place, bool notify) {
  if (external != nullptr) {
    // From here on the control reads and writes the caller's variable, which must outlive its use
    // here. Its present value replaces the place argument, and the early return for an unchanged
    // position does not apply.
    selected = external;
    place = *external;
  } else if (*selected == place) {
    return;
  }
  *selected = std::clamp(place, 0, std::max(GetItemCount() - 1, 0));
  selectedChanged = true;
  Relayout();
  if (notify) ExecuteOnChange(this);
}

bool YOrderControl::IsItemOn(int32_t place) {
  const int32_t item = ItemAt(place);
  // The switch list may be shorter than the item list or hold nulls. A position without an item
  // counts as on too.
  if (item < 0 || item >= static_cast<int32_t>(itemSwitches.size()) || itemSwitches[item] == nullptr) return true;
  return itemSwitches[item]->GetNormalized() >= 0.5;
}

bool YOrderControl::SetItemOn(int32_t place, bool on) {
  const int32_t item = ItemAt(place);
  if (item < 0 || item >= static_cast<int32_t>(itemSwitches.size())) return false;
  YParameter* itemSwitch = itemSwitches[item];
  if (itemSwitch == nullptr) return true;
  if ((itemSwitch->GetNormalized() >= 0.5) == on) return false;
  itemSwitch->SetNormalized(on ? 1.0 : 0.0);
  itemSwitch->SetValueAndNotify(true, false, true);
  if (plugin != nullptr) plugin->RelayoutEditor();
  return true;
}

void YOrderControl::LayOutItems() {
  const int32_t n = GetItemCount();
  if (n == 0) return;
  const bool vertical = (orderOptions & kVertical) != 0;
  const int32_t g = vertical ? ScaleY(gap) : ScaleX(gap);
  const int32_t nearEdge = vertical ? clientRect.top : clientRect.left;
  const int32_t extent = vertical ? clientRect.bottom - clientRect.top + 1 : clientRect.right - clientRect.left + 1;
  const int32_t positions = std::min(n, std::clamp(permutation->count, 0, YPermutation::kMaximumCount));
  // The gaps come off first, then each position takes its share of what is left, so rounding
  // leaves no unused strip at the end. 97 pixels for three positions become 32, 32 and 33.
  int32_t remaining = extent - (positions - 1) * g;
  int32_t at = nearEdge;
  for (int32_t p = 0; p < positions; ++p) {
    const int32_t e = remaining / (positions - p);
    remaining -= e;
    const int32_t item = ItemAt(p);
    if (item >= 0) {
      YRect& r = items[item]->rect;
      r = clientRect;
      if (vertical) {
        r.top = at;
        r.bottom = at + e - 1;
      } else {
        r.left = at;
        r.right = at + e - 1;
      }
    }
    // A position without an item still uses up its share, so the others keep their places.
    at += e + g;
  }
}

void YOrderControl::Paint(YDrawer& drawer) {
  if (items.empty()) return;
  // Reading the parameter on each paint makes a change from outside visible with the next repaint.
  // The layout must follow, as it depends on the order just decoded.
  ReadParameter();
  LayOutItems();
  const int32_t positions = std::min(GetItemCount(), std::clamp(permutation->count, 0, YPermutation::kMaximumCount));
  const int32_t chosen = *selected;
  for (int32_t p = 0; p < positions; ++p) {
    const int32_t item = ItemAt(p);
    // The selected item is left for last, so that it lies over its neighbours while it is dragged.
    if (p == chosen || item < 0 || items[item]->rect.IsEmpty()) continue;
    PaintItem(drawer, p, item, items[item]->rect, false);
  }
  const int32_t item = ItemAt(chosen);
  if (item < 0 || items[item]->rect.IsEmpty()) return;
  YRect r = items[item]->rect;
  if (dragPosition >= 0) {
    const bool vertical = (orderOptions & kVertical) != 0;
    int32_t& lead = vertical ? r.top : r.left;
    int32_t& trail = vertical ? r.bottom : r.right;
    const int32_t extent = trail - lead;
    // During a drag the item follows the pointer instead of its slot and keeps its length. The
    // near edge is checked after the far one, so it wins if the item is longer than the area.
    lead = dragPosition;
    trail = lead + extent;
    const int32_t farEdge = vertical ? clientRect.bottom : clientRect.right;
    const int32_t nearEdge = vertical ? clientRect.top : clientRect.left;
    if (trail > farEdge) {
      lead -= trail - farEdge;
      trail = farEdge;
    }
    if (lead < nearEdge) {
      trail += nearEdge - lead;
      lead = nearEdge;
    }
  }
  PaintItem(drawer, chosen, item, r, true);
}

void YOrderControl::PaintItem(YDrawer& drawer, int32_t place, int32_t item, YRect rect, bool selectedItem) {
  const bool on = IsItemOn(place);
  uint32_t color = items[item]->color;
  const uint32_t r = (color >> 16) & 255u;
  // A colour with equal red, green and blue, such as the default white, gives way to the drawer's
  // colour 1.
  if (r == ((color >> 8) & 255u) && r == (color & 255u)) color = drawer.GetColor(1);
  const int32_t opacity = static_cast<int32_t>(color >> 24);
  // An item that is off keeps about a third of its opacity: 255 becomes 80. With an itemAlpha of
  // 160 the fill below then gets 50, against 160 for an item that is on.
  const int32_t a = on ? opacity : (opacity * 80 + 80) / 256;
  drawer.FillRectangle(rect, WithAlpha(color, (a + 1) * itemAlpha[selectedItem ? 1 : 0] / 256), kBlend);
  if (selectedItem && (orderOptions & kHighlightSelected) != 0) {
    YStyleShape shape;
    shape.left = rect.left;
    shape.top = rect.top;
    shape.right = rect.right;
    shape.bottom = rect.bottom;
    shape.type = 1;
    shape.cornerSize = ScaleX(4);
    shape.borderColor = 0;
    shape.fillColor = WithAlpha(HighlightColor(color), a);
    shape.gradientColor = shape.fillColor;
    drawer.PaintShape(shape);
  }
  YCaptionHandle& text = items[item]->caption;
  YCaption& shownCaption = text.Edit();
  // Both alphas are set for either state, because they stay in the item's caption from one paint
  // to the next.
  shownCaption.textAlpha = on ? 255 : 80;
  shownCaption.iconAlpha = on ? 255 : 80;
  shownCaption.Paint(text, drawer, rect, nullptr, 255);
}

YExtent YOrderControl::GetMinimalSize() {
  int32_t w = 0;
  int32_t h = 0;
  // Captions can be measured only with a drawer from the window's painter. Without one, the size
  // consists of padding and gaps alone.
  YControlPainter* measurer = window != nullptr ? window->GetPainter() : nullptr;
  YDrawer* drawer = measurer != nullptr ? measurer->CreateDrawer(this) : nullptr;
  for (YOrderItem* item : items) {
    YCaption* c = item->caption.Get();
    if (drawer == nullptr || c == nullptr) continue;
    int32_t iw = 0;
    int32_t ih = 0;
    c->GetPreferredSize(item->caption, *drawer, iw, ih);
    w = std::max(w, iw);
    h = std::max(h, ih);
  }
  if (drawer != nullptr) measurer->ReleaseDrawer(this, drawer);
  const int32_t n = GetItemCount();
  const int32_t f = 3 * ScaleX(4);
  const int32_t gapX = ScaleX(8);
  const int32_t gapY = ScaleY(8);
  // Each item gets room for the largest caption. Unscaled, three items side by side with a largest
  // caption of 50 by 14 need 3 * 62 + 2 * 8 = 202 by 34 pixels.
  if ((orderOptions & kVertical) != 0) return {w + f + gapX, n * (h + f) + std::max(n - 1, 0) * gapY};
  return {n * (w + f) + std::max(n - 1, 0) * gapX, h + f + gapY};
}

uint8_t YOrderControl::GetPlasticFlags() { return (orderOptions & kVertical) != 0 ? 2 : 1; }

void YOrderControl::UpdateGeometry() {
  YControl::UpdateGeometry();
  Actualise();
  Actualise();
}

// Gives a position, not an item index. The coordinate across the axis is ignored, so callers that
// care test the client area themselves.
int32_t YOrderControl::HitTest(YPoint local) const {
  const bool vertical = (orderOptions & kVertical) != 0;
  const int32_t c = Along(local);
  const int32_t positions = std::min(GetItemCount(), std::clamp(permutation->count, 0, YPermutation::kMaximumCount));
  for (int32_t p = 0; p < positions; ++p) {
    const int32_t item = ItemAt(p);
    if (item < 0) continue;
    const YRect& r = items[item]->rect;
    if (r.IsEmpty()) continue;
    if (vertical ? (r.top <= c && c <= r.bottom) : (r.left <= c && c <= r.right)) return p;
  }
  return -1;
}

int32_t YOrderControl::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  const bool inside = local.x >= clientRect.left && local.x <= clientRect.right && local.y >= clientRect.top &&
                      local.y <= clientRect.bottom;
  const bool vertical = (orderOptions & kVertical) != 0;
  switch (event.type) {
    case YControlEvent::kLeftDoubleClick:
      if (inside) {
        const int32_t p = HitTest(local);
        // SetItemOn also returns true for an item whose switch is null, hence the second look at
        // the list. A double-click that switched nothing goes on as an ordinary press.
        if (p >= 0 && SetItemOn(p, !IsItemOn(p)) && itemSwitches.size() > static_cast<size_t>(ItemAt(p)) &&
            itemSwitches[ItemAt(p)] != nullptr) {
          dragOffset = 0;
          dragPosition = -1;
          ExecuteOnChange(this);
          Invalidate();
          return 1;
        }
      }
      [[fallthrough]];
    case YControlEvent::kLeftDown:
      if (inside) {
        const int32_t p = HitTest(local);
        if (p >= 0) {
          SetSelectedPosition(nullptr, p, true);
          // The press already starts the drag. The offset keeps the grabbed point under the
          // pointer: an edge at 40 pressed at 55 gives -15, so a move to 75 puts the edge at 60.
          if (dragPosition < 0) {
            const YRect& r = items[ItemAt(p)]->rect;
            dragPosition = vertical ? r.top : r.left;
            dragOffset = dragPosition - Along(local);
          }
          SetMouseCapture();
          return 1;
        }
      }
      return YControl::ProcessEvent(event);
    case YControlEvent::kMouseMove:
      if (dragPosition >= 0) {
        dragPosition = Along(local) + dragOffset;
        const int32_t p = HitTest(local);
        const int32_t s = *selected;
        // The selection follows the item to its new position without a change event. The parameter
        // is written before orderEvent fires, so handlers find the new order there, and the next
        // paint does not decode the old one.
        if (p >= 0 && p != s && permutation->Move(s, p)) {
          SetSelectedPosition(nullptr, p, false);
          WriteParameter();
          YEventArgs args;
          args.sender = this;
          orderEvent.ExecuteImmediately(&args);
        }
        Invalidate();
        return 1;
      }
      return YControl::ProcessEvent(event);
    case YControlEvent::kLeftUp:
      // The order was written during the moves already; ending the drag just lets the item drop
      // into its slot.
      dragOffset = 0;
      dragPosition = -1;
      Invalidate();
      ReleaseMouseCapture();
      return YControl::ProcessEvent(event);
    case YControlEvent::kKeyDown:
    case YControlEvent::kKeyUp:
      // The keys move the selection and notify; they do not reorder the items.
      if (yarrowkeys::Step(event, *selected, GetItemCount(), [this](int32_t p) { SetSelectedPosition(nullptr, p, true); })) {
        return 1;
      }
      return YControl::ProcessEvent(event);
    default:
      return YControl::ProcessEvent(event);
  }
}
