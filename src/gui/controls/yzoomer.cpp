/*
 * Keeps a visible window, start and page, inside a full range and mirrors it on a scroll bar with
 * integer units. Buttons, zoom steps, loading and the bar itself write start and page unchecked
 * and rely on Update to clamp them, rescale the bar and enable the buttons. The bar reports back
 * through OnScroll, which converts its position into a start. Build creates the parts and must run
 * before the first Update, which uses the scroll bar without a null check.
 */
#include "gui/controls/yzoomer.h"

#include <algorithm>
#include <cmath>

#include "core/yvariant.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/layout/ysidelayout.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"
#include "plugin/yiconnames.h"

namespace {

// Anything below the smallest normal double counts as no difference.
constexpr double kTiny = 2.3e-308;
// One more than kBarRange: the units from 0 to kBarRange number 2^30, and position plus page may
// not exceed that.
constexpr double kBarPageLimit = 1073741824.0;

// The style's colour "red", its highlight.
constexpr int32_t kLockedColor = 2;

}  // namespace

YZoomer::YZoomer(YControl* parentControl, const YString& controlName, int32_t orientation, double newFullMinimum,
                 double newFullMaximum, uint8_t buttons, double newMinimalPage)
    : YControl(parentControl, controlName),
      fullMinimum(newFullMinimum),
      fullMaximum(newFullMaximum),
      minimalPage(newMinimalPage) {
  controlType = kControlEmpty;
  flags.tabStop = 0;
  // The view begins as the whole range. Both must be set before Build, whose closing Update reads
  // them.
  start.own = fullMinimum;
  page.own = fullMaximum - fullMinimum;
  Build(orientation, buttons);
}

// Overwrites the part pointers without freeing anything, so earlier parts have to be deleted
// first, as LoadDescription does. A button that isn't asked for keeps its null pointer, which
// Update checks.
void YZoomer::Build(int32_t orientation, uint8_t buttons) {
  const bool horizontal = orientation == 1;
  scrollBar = new YScrollBar(this, YString::ConstructFromAscii("ScrollBar"), horizontal ? 1 : 0, 0, 100, 0, 10);
  SetClientControl(scrollBar);
  scrollBar->flags.useParentHelp = 1;
  scrollBar->changeEvent.AddHandler(this, &YZoomer::OnScroll);
  if ((buttons & kZoomDefaultButton) != 0) {
    zoomDefaultButton = AddButton("ZoomDefault", "zoomdefault", horizontal);
    zoomDefaultButton->buttonClickEvent.AddHandler(this, &YZoomer::OnZoomDefaultButton);
  }
  if ((buttons & kZoomOutButton) != 0) {
    zoomOutButton = AddButton("ZoomOut", "zoomout", horizontal);
    zoomOutButton->buttonClickEvent.AddHandler(this, &YZoomer::OnZoomOutButton);
  }
  if ((buttons & kZoomInButton) != 0) {
    zoomInButton = AddButton("ZoomIn", "zoomin", horizontal);
    zoomInButton->buttonClickEvent.AddHandler(this, &YZoomer::OnZoomInButton);
  }
  if ((buttons & kLockButton) != 0) {
    lockButton = AddButton("ZoomLock", "lock", horizontal);
    lockButton->buttonFlags |= YButton::kSwitchable;
    // The button's switch shares the lock's own state, so a click needs no copying and
    // OnLockButton has only to refresh the other buttons.
    lockButton->switched = YBoundBool::Bind(lock.current);
    // Locked, the padlock takes the style's highlight colour, so the state reads at a glance.
    YCaptionHandle locked(lockButton->GetCaption());
    YCaption& shown = locked.Edit();
    shown.iconColorIndex = kLockedColor;
    shown.colorIndex = kLockedColor;
    lockButton->SetSwitchedCaption(locked);
    lockButton->buttonClickEvent.AddHandler(this, &YZoomer::OnLockButton);
  }
  Update(false);
}

// Each button gets a side layout of its own, at the right of a horizontal zoomer and at the bottom
// of a vertical one. The buttons stay out of the tab order and use the zoomer's help.
YButton* YZoomer::AddButton(const char* buttonName, const char* icon, bool horizontal) {
  YCaptionHandle image;
  MakeIconCaption(image, FindIconName(YString::ConstructFromAscii(icon)), 5);
  auto* button = new YButton(this, YString::ConstructFromAscii(buttonName), image);
  button->controlType = kControlNoBackground;
  button->flags.tabStop = 0;
  button->flags.useParentHelp = 1;
  (new YSideLayout(this, horizontal ? YSideLayout::kRight : YSideLayout::kBottom))->AddControl(button);
  return button;
}

void YZoomer::Update(bool notify) {
  const double full = fullMaximum - fullMinimum;
  // The page comes first because the limit for start depends on it. In a range of 0 to 100, a page
  // of 150 with start 30 becomes 100, which forces start to 0. The minimal page wins over the full
  // range if the two conflict, and start then rests at fullMinimum.
  page.Put(std::max(minimalPage, std::min(full, page.Get())));
  page.set = true;
  start.Put(std::max(fullMinimum, std::min(fullMaximum - page.Get(), start.Get())));
  start.set = true;
  // Bar units per unit of the range; an almost empty range would otherwise divide by zero. For 0
  // to 100 with start 50 and page 25, the bar gets position 536870911 and page 268435456. The page
  // is at least one unit, however far the view is zoomed in.
  const double u = std::fabs(full) >= 1e-10 ? kBarRange / full : kBarRange;
  const double barPage = std::clamp(std::floor(std::max(page.Get() * u, 1.0) + 0.5), 1.0, kBarPageLimit);
  const double barPosition =
      std::clamp(std::trunc((start.Get() - fullMinimum) * u), 0.0, kBarPageLimit - barPage);
  scrollBar->SetRange(0, kBarRange, static_cast<int32_t>(barPosition), static_cast<int32_t>(barPage), false);
  scrollBar->SetEnabled(barPage < kBarPageLimit);
  scrollBar->Invalidate();
  const bool unlocked = !IsLocked();
  // Each zoom button is enabled while its direction has room left, and a lock disables all three.
  if (zoomInButton != nullptr) zoomInButton->SetEnabled(page.Get() > minimalPage + kTiny && unlocked);
  const bool zoomedIn = page.Get() < full - kTiny && unlocked;
  if (zoomOutButton != nullptr) zoomOutButton->SetEnabled(zoomedIn);
  if (zoomDefaultButton != nullptr) zoomDefaultButton->SetEnabled(zoomedIn);
  if (!notify) return;
  ExecuteOnChange(this);
  if (follower != nullptr) follower->Invalidate();
}

// Takes the numbers as they come; a page or start outside the new range is corrected by Update.
void YZoomer::SetView(double newFullMinimum, double newFullMaximum, double newStart, double newPage, bool notify) {
  fullMinimum = newFullMinimum;
  fullMaximum = newFullMaximum;
  start.Put(newStart);
  start.set = true;
  page.Put(newPage);
  page.set = true;
  Update(notify);
}

// Changes the page and keeps the centre of the view, until Update pushes the view back at an end
// of the range. Neither variant looks at the lock; ZoomIn and ZoomOut do that first.
void YZoomer::ZoomStep(bool in, bool notify) {
  if (delegatedZooming) {
    const double oldStart = start.Get();
    const double oldPage = page.Get();
    YEventArgs args;
    args.sender = this;
    (in ? zoomInRequest : zoomOutRequest).ExecuteImmediately(&args);
    // The handlers have set a new page by now, and start moves by half the difference. From start
    // 20 and page 40, a new page of 20 gives start 30, so the centre stays at 40.
    start.Put(oldStart + (oldPage - page.Get()) / 2);
  } else if (in) {
    // Start has to move before the page shrinks, since it needs the old page. With factor 0.8,
    // start 20 and page 40 become 24 and 32, and the centre stays at 40.
    start.Put(start.Get() + (0.5 - zoomFactor / 2) * page.Get());
    page.Put(page.Get() * zoomFactor);
  } else {
    // The reverse step: start 24 and page 32 widen to a page of 40 and go back to start 20.
    const double wider = page.Get() / zoomFactor;
    start.Put(start.Get() - wider * (1 - zoomFactor) / 2);
    page.Put(wider);
  }
  Update(notify);
}

void YZoomer::ZoomIn(bool notify, bool force) {
  // The lock stops the user's buttons, which pass force as false; a caller with force set zooms
  // regardless.
  if (IsLocked() && !force) return;
  ZoomStep(true, notify);
}

void YZoomer::ZoomOut(bool notify, bool force) {
  if (IsLocked() && !force) return;
  ZoomStep(false, notify);
}

void YZoomer::ZoomInAround(double x, bool notify, bool force) {
  if (IsLocked() && !force) return;
  YEventArgs args;
  args.sender = this;
  if (delegatedZooming) {
    zoomInRequest.ExecuteImmediately(&args);
    return;
  }
  // Shrinks the distance from start to x by the same factor as the page. With start 20, page 40
  // and x = 30, the result is 22 and 32, and x still lies a quarter into the view.
  start.Put((start.Get() - x) * zoomFactor + x);
  page.Put(page.Get() * zoomFactor);
  Update(notify);
}

void YZoomer::ZoomOutAround(double x, bool notify, bool force) {
  if (IsLocked() && !force) return;
  YEventArgs args;
  args.sender = this;
  if (delegatedZooming) {
    zoomOutRequest.ExecuteImmediately(&args);
    return;
  }
  page.Put(page.Get() / zoomFactor);
  // Undoes ZoomInAround for the same x: 22 and 32 around 30 return to 20 and 40.
  start.Put((start.Get() - x) / zoomFactor + x);
  Update(notify);
}

void YZoomer::ScrollSteps(int32_t count) {
  const int32_t step = scrollBar->GetStep();
  const int32_t direction = count < 0 ? 1 : -1;
  for (int32_t i = std::abs(count); i > 0; --i) {
    // Summed in 64 bits, so that the target can't overflow before Clamp brings it back into the
    // bar's range. The position is read afresh for each step, and the loop ends as soon as
    // SetPosition returns false.
    const int64_t target = static_cast<int64_t>(scrollBar->scrollPos) + static_cast<int64_t>(direction) * step;
    if (!scrollBar->SetPosition(scrollBar->Clamp(target), true)) break;
  }
}

void YZoomer::SetLock(const YBoundBool& request, bool notify) {
  if (lock.Take(request)) Update(notify);
  // Bound again after Take, which may have changed what lock.current refers to.
  if (lockButton != nullptr) lockButton->switched = YBoundBool::Bind(lock.current);
}

void YZoomer::OnScroll(YEventArgs* args) {
  static_cast<void>(args);
  // The inverse of the position computed in Update. The cast makes the division a floating one;
  // between integers, any position below kBarRange would give 0.
  start.Put(scrollBar->scrollPos / static_cast<double>(kBarRange) * (fullMaximum - fullMinimum) + fullMinimum);
  start.set = true;
  Update(true);
}

void YZoomer::OnZoomInButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  ZoomIn(true, false);
}

void YZoomer::OnZoomOutButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  ZoomOut(true, false);
}

void YZoomer::OnZoomDefaultButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  // Checked here because this handler sets the view directly instead of going through ZoomOut. It
  // also fires no zoom request, even when zooming is delegated.
  if (IsLocked()) return;
  start.Put(fullMinimum);
  page.Put(fullMaximum - fullMinimum);
  Update(true);
}

void YZoomer::OnLockButton(YControlPositionArgs* args) {
  static_cast<void>(args);
  Update(false);
}

void YZoomer::LoadDescription(const YXmlItem& element) {
  // A described zoomer always has every button: the parts built before make way first.
  for (YControl* part : {static_cast<YControl*>(scrollBar), static_cast<YControl*>(zoomInButton),
                         static_cast<YControl*>(zoomOutButton), static_cast<YControl*>(zoomDefaultButton),
                         static_cast<YControl*>(lockButton)}) {
    // Deleting a null pointer does nothing, so buttons that were never built need no test.
    delete part;
  }
  scrollBar = nullptr;
  zoomInButton = zoomOutButton = zoomDefaultButton = lockButton = nullptr;
  // The old side layouts belonged to the deleted buttons; Build adds new ones.
  ClearLayouts();
  YControl::LoadDescription(element);
  // Without the attribute the zoomer is vertical. GetAttribute takes no name, so it has to follow
  // the HasAttribute call directly.
  const bool vertical = !element.HasAttribute("vertical") || element.GetAttribute().ToBool() != 0;
  fullMinimum = yxml::ReadDouble(element, "mmin", fullMinimum);
  fullMaximum = yxml::ReadDouble(element, "mmax", fullMaximum);
  minimalPage = yxml::ReadDouble(element, "minpagesize", minimalPage);
  // Missing attributes keep the present numbers. Nothing is clamped until the Update at the end of
  // Build, when the range is complete.
  page.Put(yxml::ReadDouble(element, "pagesize", page.Get()));
  start.Put(yxml::ReadDouble(element, "position", start.Get()));
  Build(vertical ? 0 : 1, kAllButtons);
}

bool YZoomer::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  state.SetAttribute("mmin", YVariant()).SetDouble(fullMinimum);
  state.SetAttribute("mmax", YVariant()).SetDouble(fullMaximum);
  // The state names the start "pos", while a description calls it "position"; LoadWindowState
  // depends on this name.
  state.SetAttribute("pos", YVariant()).SetDouble(start.Get());
  state.SetAttribute("pagesize", YVariant()).SetDouble(page.Get());
  return true;
}

void YZoomer::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  page.Put(yxml::ReadDouble(state, "pagesize", page.Get()));
  start.Put(yxml::ReadDouble(state, "pos", start.Get()));
  fullMaximum = yxml::ReadDouble(state, "mmax", fullMaximum);
  fullMinimum = yxml::ReadDouble(state, "mmin", fullMinimum);
  // Clamping waits until all four numbers are read. Against an old range of 0 to 1, a stored page
  // of 40 would be cut to 1. No change event is fired.
  Update(false);
}

void YZoomer::StoreHelpInfo(YXmlItem& helpPage) const {
  SetHelpTitle(helpPage, "Zoomer", "Zoomer provides a simple way to zoom and move in an enlargeable view. ");
  static const char* const kLines[] = {
      "<control><img icon=zoomin> Plus button</control> zooms-in.",
      "<control><img icon=zoomout> Minus button</control> zooms-out.",
      ("<control><img icon=zoomdefault> Zoom default button</control> zooms to the default ratio, which typically "
       "means full zoom-out."),
      "<control><img icon=lock> Lock button</control> locks the zoom ratio.",
  };
  // The count must match the entries of kLines, and the icon names in them are those Build gives
  // the buttons.
  AddHelpLines(helpPage, kLines, 4);
}
