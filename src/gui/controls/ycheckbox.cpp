/*
 * Toggles, resets, saves and draws a check box, and keeps the boxes of a group exclusive.
 * ProcessEvent sends clicks and Enter to Toggle and a right click to ResetToDefault, which resets
 * or opens the menu. Toggle and the reset store the new state, call Changed and then notify
 * through ExecuteOnChange. Changed repaints and, for a grouped box, lets SelectInGroup rewrite the
 * members' states. LoadWindowState and RefreshValues put the state directly and so skip the
 * repaint, the group and the notification.
 */
#include "gui/controls/ycheckbox.h"

#include "core/yexception.h"

#include <algorithm>

#include "gui/controls/ypopupmenu.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/style/ystyle.h"
#include "core/yvariant.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ywindowsystem.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kHandCursor = 4;

// Maps any byte onto the three states: 0 and 1 stay, 2 to 127 become 2, and 128 to 255 become 1.
// So 5 gives 2 and 200 gives 1.
uint8_t ClampState(uint8_t value) {
  if (value <= 1) return value;
  return value < 128 ? 2 : 1;
}

constexpr int32_t kMarkSize = 13;
constexpr int32_t kMarkGap = 4;

}  // namespace

// ---- group ----

void YControlGroup::Add(YCheckBox* box) {
  if (box == nullptr) return;
  members.Add(box);
  box->group = this;
  // The first checked box wins, and later ones are unchecked here without a repaint. A box in
  // state 2 joins a group that has no selection unchanged and does not become the selected one.
  if (selected != nullptr) {
    box->state.Put(0);
  } else if (box->state.Get() == 1) {
    selected = box;
  }
}

void YControlGroup::SetEnabled(bool enabled) {
  for (YControl* member : members) member->SetEnabled(enabled);
}

// ---- check box ----

YCheckBox::YCheckBox(YControl* parentControl, const YString& controlName,
                     const YCaptionHandle& newCaption, const YBoundBool& initial)
    : YStaticControl(parentControl, controlName, newCaption) {
  // A binding takes over the link to the outside value, a plain value goes into the box's own
  // byte, and with neither the member's initial state stands. Init has to come after this, because
  // it derives the default from the state.
  if (initial.IsBound()) {
    state.current = initial.current;
  } else if (initial.set) {
    state.own = initial.own;
  }
  Init();
}

YCheckBox::YCheckBox(YControl* parentControl, const YString& controlName, const YString& title,
                     const YString& description, const YBoundBool& initial)
    : YCheckBox(parentControl, controlName, YCaptionHandle(YString(), 24), initial) {
  YString markup("<b>");
  markup.Append(title);
  markup.Append(YString("</b><p>"));
  markup.Append(description);
  YCaption& shownCaption = captionHandle.Edit();
  try {
    shownCaption.SetRichTextMarkup(markup);
  } catch (const YException&) {
    // The caption keeps what the reader built up to the fault.
  }
  shownCaption.alignment = 1;
  // The title and its description keep their letter case whatever the style says.
  flags.upperCase = 0;
}

void YCheckBox::Init() {
  // Clamping comes first, so that the default recorded next is one of the three states.
  state.Put(ClampState(state.Get()));
  defaultState = state.Get();
  controlType = kControlCheckBox;
  layoutRatio.y = 0;
  alpha = 180;
}

// Callers store the new state before calling this. In a group the calling box ends up checked and
// selected whatever it stored.
void YCheckBox::Changed() {
  Invalidate();
  SelectInGroup();
}

void YCheckBox::SelectInGroup() {
  if (group == nullptr) return;
  for (YControl* member : group->members) {
    // The array holds plain controls, but Add takes only check boxes. The cast stays valid as long
    // as nothing else is appended to the public array.
    auto* box = static_cast<YCheckBox*>(member);
    const uint8_t wanted = box == this ? 1 : 0;
    // Only members whose state differs are written and repainted. ExecuteOnChange is not called
    // for them, so a box that loses its mark here sends no notification.
    if (box->state.Get() != wanted) {
      box->state.Put(wanted);
      box->Invalidate();
    }
  }
  group->selected = this;
}

void YCheckBox::BindState(const YBoundBool& binding) {
  if (state.Take(binding)) Changed();
}

YCaptionHandle YCheckBox::GetStateImage(int32_t forState) const {
  switch (forState) {
    case 0:
      return uncheckedImageSet ? uncheckedImage : YCaptionHandle();
    case 1:
      return checkedImageSet ? checkedImage : YCaptionHandle();
    case 2:
      return indeterminateImageSet ? indeterminateImage : YCaptionHandle();
    default:
      throw YException(YString("YCheckBox"), YString("Invalid checkbox state to get image to."), 1);
  }
}

void YCheckBox::SetStateImage(int32_t forState, const YCaptionHandle& image) {
  switch (forState) {
    case 0:
      uncheckedImage = image;
      uncheckedImageSet = true;
      break;
    case 1:
      checkedImage = image;
      checkedImageSet = true;
      break;
    case 2:
      indeterminateImage = image;
      indeterminateImageSet = true;
      break;
    default:
      throw YException(YString("YCheckBox"), YString("Invalid checkbox state to get image to."), 1);
  }
  Invalidate();
}

// Three-state boxes cycle 0, 1, 2, 0; others go from 0 to 1 and from anything else to 0. Toggling
// the checked box of a group stores 0, and Changed puts it back to 1 at once; ExecuteOnChange
// still runs.
void YCheckBox::Toggle() {
  const uint8_t old = state.Get();
  uint8_t next = 0;
  if ((boxFlags & kThreeState) != 0) {
    next = static_cast<uint8_t>((old + 1) % 3);
  } else {
    next = old == 0 ? 1 : 0;
  }
  if (next != old) {
    state.Put(next);
    Changed();
  }
  ExecuteOnChange(this);
}

bool YCheckBox::ResetToDefault(const YControlEvent* event) {
  if (event != nullptr) {
    // Other modifier bits are ignored. Ctrl alone goes on to the reset; no modifier, or Ctrl with
    // Shift, opens the menu.
    const uint8_t keys = event->modifiers & (YControlEvent::kControl | YControlEvent::kAlt | YControlEvent::kShift);
    if (keys != YControlEvent::kControl) return ShowContextMenu();
  }
  if (state.Get() == static_cast<uint8_t>(defaultState)) return false;
  state.Put(static_cast<uint8_t>(defaultState));
  Changed();
  ExecuteOnChange(this);
  Actualise();
  return true;
}

bool YCheckBox::ShowContextMenu() {
  if (GetWindowSystem() == nullptr) return false;
  YArray<YMenuEntry> entries;
  AddValueMenuEntries(entries, !help.IsEmpty());
  const int32_t chosen = ShowMenuEntries(this, entries);
  if (chosen == kValueMenuDefault) {
    // The null event skips the modifier test, which could otherwise lead straight back to this
    // menu.
    ResetToDefault(nullptr);
    return true;
  }
  if (chosen == kValueMenuHelp) {
    if (YControlHelp* shower = GetControlHelp()) shower->ShowControlHelp(this);
    return true;
  }
  return false;
}

void YCheckBox::LoadDescription(const YXmlItem& element) {
  YStaticControl::LoadDescription(element);
  bool b = false;
  if (yxml::ReadIfPresent(element, "threestate", b)) {
    SetFlagBits(boxFlags, kThreeState, b);
  }
  // This moves only the default. The current state follows the "check" attribute, which in turn
  // leaves the default alone and runs no ExecuteOnChange.
  if (yxml::ReadIfPresent(element, "default", b)) defaultState = b ? 1 : 0;
  if (yxml::ReadIfPresent(element, "check", b) && state.Get() != (b ? 1 : 0)) {
    state.Put(b ? 1 : 0);
    Changed();
  }
  if (yxml::ReadIfPresent(element, "radiobutton", b)) {
    SetFlagBits(boxFlags, kRadioLook, b);
  }
}

int32_t YCheckBox::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kLeftDown: {
      // Makes the position relative to the control before it is compared with visibleRect, whose
      // edges are inclusive. A press outside is consumed without a toggle.
      const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
      if (local.x >= visibleRect.left && local.x <= visibleRect.right && local.y >= visibleRect.top &&
          local.y <= visibleRect.bottom) {
        Toggle();
      }
      return 1;
    }
    case YControlEvent::kRightUp:
      ResetToDefault(&event);
      return 1;
    case YControlEvent::kKeyDown:
      if (event.key != YControlEvent::kVkEnter) break;
      Toggle();
      return 1;
    case YControlEvent::kKeyUp:
      if (event.key != YControlEvent::kVkEnter) break;
      return 1;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YCheckBox::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  return kHandCursor;
}

bool YCheckBox::SaveWindowState(YXmlItem& stateItem) {
  YStaticControl::SaveWindowState(stateItem);
  stateItem.SetAttribute("check", YVariant()).SetInt32(state.Get());
  return true;
}

void YCheckBox::LoadWindowState(const YXmlItem& stateItem) {
  YStaticControl::LoadWindowState(stateItem);
  // Without the attribute the default stays. A number outside 0 to 2 is cut to its low byte and
  // then clamped: 300 becomes 44 and then 2, -1 becomes 255 and then 1.
  int32_t value = defaultState;
  yxml::ReadIfPresent(stateItem, "check", value);
  // Only the three states exist; a hostile file cannot plant another.
  state.Put(value >= 0 && value <= 2 ? static_cast<uint8_t>(value) : ClampState(static_cast<uint8_t>(value)));
}

void YCheckBox::RefreshValues() { state.Put(static_cast<uint8_t>(defaultState)); }

YExtent YCheckBox::GetMinimalSize() {
  YExtent extent = YStaticControl::GetMinimalSize();
  // A caption of 50 by 10 asks for 67 by 13 with the mark and its gap.
  extent.x += kMarkSize + kMarkGap;
  extent.y = std::max(extent.y, kMarkSize);
  return extent;
}

void YCheckBox::Paint(YDrawer& drawer) {
  if (clientRect.IsEmpty()) return;
  // The style's mark was painted with the background; the caption follows its column. An
  // image of the program's own replaces the style's mark.
  YStyle* look = GetStyle() != nullptr ? GetStyle()->GetStyleFor(window) : nullptr;
  const int32_t column = look != nullptr ? look->GetCheckMarkColumn(this) : 0;
  // A shared byte may hold more than 2, for which GetStateImage would throw; hence the limit.
  if (column > 0 && GetStateImage(std::min<int32_t>(state.Get(), 2)).Get() == nullptr) {
    const YRect saved = clientRect;
    // The base class paints the caption within clientRect, so the left edge is moved for that call
    // and restored afterwards. Stopping at right + 1 leaves an empty rectangle when the control is
    // too narrow.
    clientRect.left = std::min(clientRect.left + column, clientRect.right + 1);
    YStaticControl::Paint(drawer);
    clientRect = saved;
    return;
  }
  // Edges are inclusive, hence the added 1. A height of 21 gives a mark of 13 that starts 4 below
  // the top; a height of 9 shrinks the mark to 9.
  const int32_t height = clientRect.bottom - clientRect.top + 1;
  const int32_t mark = std::min(kMarkSize, height);
  const int32_t top = clientRect.top + (height - mark) / 2;
  const YRect box{clientRect.left, top, clientRect.left + mark - 1, top + mark - 1};
  const YCaptionHandle image = GetStateImage(std::min<int32_t>(state.Get(), 2));
  if (YCaption* picture = image.Get()) {
    picture->Paint(image, drawer, box, nullptr, alpha);
  } else {
    // Keeps the red, green and blue of the drawer's colour and replaces its alpha; 180 becomes a
    // top byte of 0xB4.
    const YColor color = (drawer.GetColor(0) & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
    const YBlendMode mode = YBlendMode::AlphaBlend;
    const YPoint centre{box.left + mark / 2, box.top + mark / 2};
    const bool radio = (boxFlags & kRadioLook) != 0;
    if (radio) {
      drawer.Circle(centre, mark / 2, color, mode);
    } else {
      drawer.Rectangle(box, color, mode);
    }
    if (state.Get() == 1) {
      if (radio) {
        // For a mark of 13 the ring has radius 6 and this disc radius 3.
        drawer.FillCircle(centre, mark / 2 - 3, color, mode);
      } else {
        drawer.FillRectangle({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, color, mode);
      }
    } else if (state.Get() == 2) {
      drawer.FillRectangle({box.left + 3, centre.y - 1, box.right - 3, centre.y + 1}, color, mode);
    }
  }
  const YRect saved = clientRect;
  clientRect.left = std::min(clientRect.left + mark + kMarkGap, clientRect.right + 1);
  YStaticControl::Paint(drawer);
  clientRect = saved;
}
