// The caption bar's controls and what their buttons and double clicks do to the window.
#include "gui/style/ycaptionpanel.h"

#include <algorithm>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/image/yfont.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ystylerecords.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/ycaption.h"
#include "plugin/ycontrolevent.h"

namespace {

// The option bit of caption buttons usable only while the owner's children are.
constexpr uint8_t kFollowsSubControls = 0x10;


// These bits are tested in the control's captionButtons. A set bit is not enough to show a button:
// Update also asks for a window, and for more in the case of minimizing and maximizing.
constexpr uint8_t kCloseBit = 1;
constexpr uint8_t kMaximizeBit = 2;
constexpr uint8_t kMinimizeBit = 4;
constexpr int32_t kIconClose = 26;
constexpr int32_t kIconMinimize = 29;
constexpr int32_t kIconCollapse = 31;
constexpr int32_t kIconFullscreen = 33;

// Null for a control that is no window or has no native window yet, so each caller must test the
// result before reaching for the window system.
YWindowControl* NativeOf(YControl* w) {
  return w != nullptr && w->IsWindow() && w->flags.hasNativeWindow ? dynamic_cast<YWindowControl*>(w) : nullptr;
}

// Both directions must be resizable; a window that can grow only sideways gets no Maximize button.
bool CanMaximize(const YControl* w) {
  return w->IsWindow() && (w->captionButtons & kMaximizeBit) != 0 && w->flags.resizableX && w->flags.resizableY;
}

YCaptionHandle IconCaption(int32_t icon) {
  YCaptionHandle handle;
  MakeIconCaption(handle, icon, 0);
  return handle;
}

// The bar is filled inside a layout pass: showing or hiding its parts must not start another.
void SetShown(YControl* control, bool show) {
  if (show && !control->flags.showable) return;
  if ((control->flags.visible != 0) == show) return;
  // The notice goes out before the flag is cleared, and only if the control is really on show at
  // that moment.
  if (!show && control->IsShown()) control->NotifyHidden();
  control->flags.visible = show ? 1 : 0;
}

// The empty control that keeps a gap after a caption button that asks for one.
class YCaptionGap : public YControl {
 public:
  explicit YCaptionGap(YControl* parentControl) : YControl(parentControl, YString()) {
    controlType = kControlEmpty;
    layoutRatio = {0, 0};
  }
  YExtent GetMinimalSize() override { return {8, 1}; }
};

}  // namespace

// Looks at direct children only, so the panel of a nested control is never returned for its
// container.
YCaptionPanel* FindCaptionPanel(const YControl* control) {
  if (control == nullptr) return nullptr;
  for (YControl* child : control->children) {
    if (auto* panel = dynamic_cast<YCaptionPanel*>(child)) return panel;
  }
  return nullptr;
}

YCaptionButton* CaptionButtonOf(const YControl* button) {
  // Other buttons may keep something else in their pointer.
  const auto* b = dynamic_cast<const YButtonBase*>(button);
  // The parent test has to come before the cast below: pointer is untyped, and only inside a
  // caption panel does Update store a YCaptionButton in it.
  if (b == nullptr || dynamic_cast<const YCaptionPanel*>(b->parent) == nullptr) return nullptr;
  return static_cast<YCaptionButton*>(b->pointer);
}

void CheckCaptionClick(YControl* button) {
  YCaptionButton* source = CaptionButtonOf(button);
  // The cast to YButton relies on the test in CaptionButtonOf and on SetButton creating the
  // panel's buttons as YButton.
  if (source != nullptr) source->OnClicked(static_cast<YButton*>(button)->IsOn());
}

YCaptionSpacer::YCaptionSpacer(YControl* parentControl, const YStyleCaption* record)
    : YPanel(parentControl, YString("Dummy"), false), captionRecord(record) {
  flags.transparent = 1;
  flags.autoMinimalWidth = 1;
  flags.autoMinimalHeight = 1;
}

YExtent YCaptionSpacer::GetMinimalSize() {
  // The parent is the caption panel and its parent the framed control, whose caption is measured.
  // A text 60 pixels wide asks for 68; without a frame or font only the 8 pixels remain.
  const YControl* frame = parent != nullptr ? parent->parent : nullptr;
  if (frame == nullptr || captionFont == nullptr) return {8, 0};
  // The style's fonts are shared: other text may have changed the switch since.
  captionFont->upperCase = captionUpperCase;
  return {captionFont->GetTextWidth(frame->caption) + 8, 0};
}

YCaptionPanel::YCaptionPanel(YControl* parentControl, const YStyleCaption* record)
    : YPanel(parentControl, YString("CaptionPanel"), false), captionRecord(record) {
  // Placed by the style over the caption strip, outside the control's client area.
  flags.overlayControl = 1;
  flags.transparent = 1;
  flags.tabStop = 0;
  flags.minimalSizeFromLayouts = 1;
  flags.autoMinimalWidth = 1;
  flags.autoMinimalHeight = 1;
  // The style gives the panel the strip's size.
  flags.autoSize = 0;
  // Created here and never replaced, so Update can use the spacer without a null test.
  spacer = new YCaptionSpacer(this, record);
  doubleClickEvent.AddHandler(this, &YCaptionPanel::OnDoubleClick);
  spacer->middleClickEvent.AddHandler(this, &YCaptionPanel::OnDeveloperClick);
}

void YCaptionPanel::AddDecorationSize(YExtent& total) {
  if (captionRecord != nullptr)
    total.x += captionRecord->contentleftborder + captionRecord->contentrightborder;
}

int32_t YCaptionPanel::ProcessEvent(YControlEvent& event) {
  if (event.type == YControlEvent::kLeftDoubleClick) {
    YControlPositionArgs args;
    args.sender = this;
    args.x = event.position.x;
    args.y = event.position.y;
    // The arguments live on the stack, so the handlers must run before this returns; a queued call
    // would read a dead object.
    doubleClickEvent.ExecuteImmediately(&args);
    return 1;
  }
  return YPanel::ProcessEvent(event);
}

// Rebuilds the row from scratch but reuses the buttons: spacer first, then the program's buttons
// by their order value, then Collapse, Minimize, Maximize and Close. Calling it again after any
// change to the control's captions, parts or flags is what brings the bar up to date.
void YCaptionPanel::Update(const YStyleCaption* record) {
  YControl* c = Owner();
  captionRecord = record;
  spacer->captionRecord = record;
  // Leaves early with the old layout and buttons in place; the next update with a record rebuilds
  // the row.
  if (c->captionType == 0 || record == nullptr) {
    SetShown(this, false);
    return;
  }
  const int32_t width = c->GetDisplayedWidth();
  position = {record->contentleftborder, record->contenttopborder};
  // A control 200 wide with side borders of 6 and 4 gets a panel of 190. A control narrower than
  // its borders gets 0 and not a negative size.
  size = {std::max(0, width - record->contentleftborder - record->contentrightborder),
          std::max(0, record->captionimageheight - record->contenttopborder - record->contentbottomborder)};
  colorize = c->colorize;

  // The layouts go before the gaps, so that no layout still refers to a control that is being
  // deleted.
  ClearLayouts();
  // Counts down because deleting a child shortens the list, which would make a rising index skip
  // the next one.
  for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
    if (dynamic_cast<YCaptionGap*>(GetChild(i)) != nullptr) delete GetChild(i);
  }
  // SetButton adds to this layout, so it must exist before the first button is placed.
  layout = new YLinearLayout(this, YLinearLayout::kRow);
  layout->AddControl(spacer);
  buttonCount = 0;

  // Sorting a copy leaves the control's own list alone, and the stable sort keeps buttons of equal
  // order in the sequence of that list.
  YArray<YCaptionButton*> sorted;
  for (YCaptionButton* part : c->parts) sorted.Add(part);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const YCaptionButton* a, const YCaptionButton* b) { return a->order < b->order; });
  for (YCaptionButton* part : sorted) {
    auto* slot = static_cast<YButton*>(part->control);
    // buttonCount does not include this button yet, so the first button never gets a gap. For
    // later ones SetButton puts the gap after the button.
    const bool gap = buttonCount != 0 && (part->flags2 & YCaptionButton::kSpacer) != 0;
    SetButton(slot, true, part->name, part->caption, -1, &YCaptionPanel::OnCaptionButton, gap, part);
    // On the first pass the slot was null and SetButton created the button; storing it here lets
    // the next update find and reuse it.
    part->control = slot;
    slot->pointer = part;
    slot->SetHelp(part->helpText);
    // Must follow SetButton, which resets the colour to the panel's. A colour with zero alpha
    // means none of its own.
    if ((part->colour >> 24) != 0) slot->colorize = part->colour;
    // SetButton has just shown the button, so a part without the visible bit is hidden again here.
    // It still stands in the layout and in buttonCount.
    SetShown(slot, (part->flags & YCaptionButton::kVisible) != 0);
    bool enabled = (part->flags & YCaptionButton::kEnabled) != 0;
    if (c->flags.followsParentEnabled) enabled = enabled && c->IsEffectivelyEnabled();
    // Most buttons act on the contents, so they rest while the contents are switched off;
    // a button without the bit (an Enable button) stays usable to switch them on again.
    if ((part->flags & kFollowsSubControls) != 0 && !c->flags.enablesChildren) enabled = false;
    slot->flags.enabled = enabled;
    if ((part->flags & YCaptionButton::kSwitch) != 0) {
      slot->buttonFlags |= YButton::kSwitchable;
      if (part->switchedCaption.Get() != nullptr) slot->SetSwitchedCaption(part->switchedCaption);
      // The part holds the true switch state, and each update copies it over whatever the button
      // shows.
      slot->switched.Put(part->switchState.Get() ? 1 : 0);
    }
  }

  if (helpButton != nullptr) SetShown(helpButton, false);
  SetButton(collapseButton, c->HasCollapseButton(), YString("Collapse"), {}, kIconCollapse,
            &YCaptionPanel::OnCollapse, false, nullptr);
  SetButton(minimizeButton, (c->captionButtons & kMinimizeBit) != 0 && c->IsWindow() && c->IsFreeStanding(),
            YString("Minimize"), {}, kIconMinimize, &YCaptionPanel::OnMinimize, false, nullptr);
  SetButton(maximizeButton, CanMaximize(c), YString("Maximize"), {}, kIconFullscreen,
            &YCaptionPanel::OnMaximize, false, nullptr);
  // Tests the pointer and not visibility: once created, the button stays and keeps following the
  // window's state even while hidden.
  if (maximizeButton != nullptr) {
    YWindowControl* native = NativeOf(c);
    maximizeButton->buttonFlags |= YButton::kSwitchable;
    maximizeButton->switched.Put(native != nullptr && native->GetSystem()->IsMaximized(native) ? 1 : 0);
  }
  SetButton(closeButton, (c->captionButtons & kCloseBit) != 0 && c->IsWindow(), YString("Close"),
            {}, kIconClose, &YCaptionPanel::OnClose, false, nullptr);
  SetShown(this, true);
}

// Creates the button on its first visible use and stores it through slot; later calls only show it
// and refresh caption and colour. The control type, least width and click handler are fixed at
// creation, so later changes to the source's background bit or minWidth do not reach an existing
// button.
void YCaptionPanel::SetButton(YButton*& slot, bool visible, const YString& buttonName,
                              const YCaptionHandle& buttonCaption, int32_t icon,
                              void (YCaptionPanel::*click)(YControlPositionArgs*), bool gap,
                              const YCaptionButton* source) {
  if (!visible) {
    // A hidden button is neither added to the layout nor counted, so it takes no room in the row.
    if (slot != nullptr) SetShown(slot, false);
    return;
  }
  if (slot != nullptr) {
    // A window button's icon never changes.
    if (icon < 0 && slot->GetCaptionHandle().Get() != buttonCaption.Get()) slot->SetCaption(buttonCaption);
    SetShown(slot, true);
  } else {
    slot = new YButton(this, buttonName, icon >= 0 ? IconCaption(icon) : buttonCaption);
    const bool noBackground = source != nullptr && (source->flags & YCaptionButton::kNoBackground) != 0;
    slot->controlType = noBackground ? kControlNoBackground : kControlCaptionButton;
    slot->backgroundAlpha = 180;
    slot->flags.tabStop = 0;
    slot->layoutRatio = {0, 100};
    // A caption-bar button is as wide as its caption asks, or the caption button's least width.
    slot->flags.autoMinimalWidth = 1;
    slot->flags.autoMinimalHeight = 1;
    if (source != nullptr) slot->minimalClientSize.x = source->minWidth;
    slot->buttonClickEvent.AddHandler(this, click);
    // The window's own buttons lead to the developer action too.
    if (source == nullptr) slot->middleClickEvent.AddHandler(this, &YCaptionPanel::OnDeveloperClick);
    // Comes last so that the style is applied to the control type and flags set above.
    slot->ApplyStyle();
  }
  layout->AddControl(slot);
  slot->colorize = colorize;
  ++buttonCount;
  if (gap) layout->AddControl(new YCaptionGap(this));
}

// Collapsing takes precedence over everything else. Otherwise a window that can be maximized
// toggles between maximized and restored, and with Ctrl held, or when it cannot be maximized, it
// is restored and laid out afresh.
void YCaptionPanel::OnDoubleClick(YControlPositionArgs*) {
  YControl* w = Owner();
  if (w->flags.collapsable) {
    w->ToggleCollapsed();
    return;
  }
  YWindowControl* native = NativeOf(w);
  if (native == nullptr) return;
  YWindowSystem* system = native->GetSystem();
  const bool maximized = system->IsMaximized(native);
  if (CanMaximize(w) && (w->GetModifierKeys() & YControlEvent::kControl) == 0) {
    if (maximized) system->Restore(native); else system->Maximize(native);
    return;
  }
  // Restoring comes first, so that the new layout is not made for the maximized size.
  if (maximized) system->Restore(native);
  w->RestyleAndGrow(false);
  w->RelayoutWindow();
}

void YCaptionPanel::OnDeveloperClick(YControlPositionArgs*) { Owner()->DebugCaptionClick(); }

void YCaptionPanel::OnCollapse(YControlPositionArgs*) { Owner()->ToggleCollapsed(); }

void YCaptionPanel::OnMinimize(YControlPositionArgs*) {
  YWindowControl* native = NativeOf(Owner());
  // Asks again whether the window stands free, because that may have changed since the update that
  // showed the button.
  if (native != nullptr && Owner()->IsFreeStanding()) native->GetSystem()->Minimize(native);
}

void YCaptionPanel::OnMaximize(YControlPositionArgs*) {
  YWindowControl* native = NativeOf(Owner());
  if (native == nullptr) return;
  YWindowSystem* system = native->GetSystem();
  if (system->IsMaximized(native)) system->Restore(native); else system->Maximize(native);
}

void YCaptionPanel::OnClose(YControlPositionArgs*) {
  YControl* w = Owner();
  // QueryClose can refuse, and then the window stays as it is.
  if (w->QueryClose()) w->CancelWindow();
}

void YCaptionPanel::OnCaptionButton(YControlPositionArgs* args) {
  // The sender is the clicked button, from which CheckCaptionClick finds the part it was built
  // from.
  if (args != nullptr) CheckCaptionClick(static_cast<YControl*>(args->sender));
}
