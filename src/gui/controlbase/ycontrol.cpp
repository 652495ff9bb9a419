/*
 * Keeps the control tree consistent while controls are created, moved, restyled, collapsed and
 * deleted. Children are owned through the children list, while focus, hover, capture, ring and
 * handler entries are plain pointers that have to be cleared before their target goes. Painter and
 * style are reached through the window pointer, so their resources are released before that
 * pointer changes. The windowLaidOut bit of the window decides whether a change triggers a
 * relayout or is only recorded. Moving a control or deleting children breaks the focus ring, which
 * BuildFocusRing links again.
 */
#include "gui/controlbase/ycontrol.h"

#include <algorithm>
#include <cstring>

#include "core/yexception.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrolarrays.h"
#include "gui/controlbase/ynativewindow.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/layout/ylayout.h"
#include "gui/plugineditor/yguieditorhook.h"
#include "gui/style/ystyle.h"
#include "gui/window/ywindows.h"

// GetByte copies the struct as raw bytes, so a flag that pushed it past twelve bytes would shift
// or cut off what callers read.
static_assert(sizeof(YControlFlags) == 12, "the flags are twelve bytes of bits");

uint8_t YControlFlags::GetByte(int32_t index) const {
  if (index < 0 || index >= 12) return 0;
  uint8_t bytes[12];
  std::memcpy(bytes, this, sizeof(bytes));
  return bytes[index];
}

namespace {

// A function-local static is initialised on first use, so controls built during static
// initialisation of other units already find a valid slot.
YStyle*& DefaultStyleSlot() {
  static YStyle* defaultStyle = nullptr;
  return defaultStyle;
}

YControl*& ModalWindowSlot() {
  static YControl* modalWindow = nullptr;
  return modalWindow;
}

int32_t IndexOf(const YArray<YControl*>& list, const YControl* control) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i] == control) return i;
  }
  return -1;
}

// Does nothing when the control is not listed, so the destructor can call it without checking
// first.
void RemoveFrom(YArray<YControl*>& list, const YControl* control) {
  int32_t i = IndexOf(list, control);
  if (i >= 0) list.RemoveAt(i, false, false);
}

}  // namespace

YStyle* YControl::GetDefaultStyle() { return DefaultStyleSlot(); }
void YControl::SetDefaultStyle(YStyle* defaultStyle) { DefaultStyleSlot() = defaultStyle; }
YControl* YControl::GetModalWindow() { return ModalWindowSlot(); }
void YControl::SetModalWindow(YControl* modalWindow) { ModalWindowSlot() = modalWindow; }

YControl::YControl() {
  // The plug-in core reaches the controls it is shown by through the hook.
  InstallGuiEditorHook();
  ResetAttributes(YString());
  window = this;
}

// Under the GUI root the new control becomes its own window: parent stays null and the root's
// children list does not receive it. It still takes the root's colour and module.
YControl::YControl(YControl* parentControl, const YString& newName) {
  if (parentControl == nullptr) {
    throw YException(YString(), YString("A control needs a parent."), 0);
  }
  InstallGuiEditorHook();
  ResetAttributes(newName);
  colorize = parentControl->colorize;
  guiModule = parentControl->guiModule;
  if (parentControl->flags.guiRoot) {
    window = this;
  } else {
    parent = parentControl;
    window = parentControl->window;
    parentControl->children.Add(this);
  }
}

YControl* YControl::MakeGuiRoot() {
  YControl* root = new YControl();
  root->flags.guiRoot = 1;
  return root;
}

void YControl::ResetAttributes(const YString& newName) {
  name = YString("IDNotDefined");
  if (!newName.IsEmpty()) name = newName;
}

// Teardown runs from the outside in: handlers first, while parent and children are still linked,
// then the pointers held by others, then painter and style resources, and last the children and
// the list entry in the parent.
YControl::~YControl() {
  if (flags.guiRoot) {
    children.Free();
    return;
  }
  YControl* top = window;
  const uint8_t laidOut = top != nullptr ? top->flags.windowLaidOut : 0;
  // With the bit cleared, a handler or child destructor that restyles or collapses something
  // cannot start a relayout of a half-destroyed tree. Nested destructors save and restore the 0
  // they find, so the outermost one brings the real value back.
  if (top != nullptr) top->flags.windowLaidOut = 0;

  YEventArgs args;
  args.sender = this;
  // Fired before anything is unlinked, so handlers can still walk the control's parent, window and
  // children.
  destroyEvent.ExecuteImmediately(&args);

  ForgetDragControl(this);
  // A modal window torn down inside its own loop must not keep the input locked to it.
  if (ModalWindowSlot() == this) ModalWindowSlot() = nullptr;
  ClearPointersTo(this);
  focusChild = nullptr;
  hoverChild = nullptr;
  captureChild = nullptr;
  globalHandlers.Free();

  if (parent != nullptr && parent->clientControl == this) parent->clientControl = nullptr;

  flags.geometryValid = 0;
  if (top != nullptr && top->painter != nullptr) top->painter->OnControlReleased(this);
  if (YStyle* current = GetStyle()) current->ReleaseControl(this);

  // Every button passed to AddPart is deleted here, so a button may be added to one control only,
  // and once.
  for (int32_t i = 0; i < parts.GetCount(); ++i) delete parts[i];
  parts.Free();
  while (children.GetCount() > 0) delete children[0];
  if (parent != nullptr) RemoveFrom(parent->children, this);

  // A dying window lets go of the windows it owns and of its owner.
  if (IsWindow()) {
    if (ownerWindow != nullptr) RemoveFrom(ownerWindow->ownedWindows, this);
    // Owned windows are not deleted with their owner. They live on without one, and their own
    // destructors then skip the ownedWindows removal.
    for (YControl* owned : ownedWindows) owned->ownerWindow = nullptr;
    ownedWindows.Free();
    flags.saveWindowPos = 0;
  }
  // Only that one bit goes back to a surviving window.
  if (top != nullptr && top != this) top->flags.windowLaidOut = laidOut;

  delete painter;
  painter = nullptr;
}

// Must run while window and parent still describe the old place, because it finds the pointers by
// walking up from the dying control.
void YControl::ClearPointersTo(YControl* dying) {
  // Every pointer into the dying control or its subtree goes: the window's focus, the
  // ancestors' focus, hover and capture paths, the ring and the window's key handlers.
  YControl* top = window;
  if (top == nullptr) return;
  if (top->focusedControl != nullptr && top->focusedControl->IsDescendantOf(dying)) {
    top->focusedControl = nullptr;
  }
  bool releasedCapture = false;
  for (YControl* c = dying->parent; c != nullptr; c = c->parent) {
    if (c->focusChild != nullptr && c->focusChild->IsDescendantOf(dying)) c->focusChild = nullptr;
    if (c->hoverChild != nullptr && c->hoverChild->IsDescendantOf(dying)) c->hoverChild = nullptr;
    if (c->captureChild != nullptr && c->captureChild->IsDescendantOf(dying)) {
      c->captureChild = nullptr;
      releasedCapture = true;
    }
    // Only a link to the dying control itself is cleared here, not one to a control further down
    // its subtree.
    if (c->linkedControl == dying) c->linkedControl = nullptr;
  }
  // A capture through the dying control ends with it.
  if (releasedCapture) {
    // Capture is a chain of captureChild pointers from the window down. Once one link is cut the
    // links above it lead nowhere, so the whole path is cleared and the native capture is given
    // back.
    for (YControl* c = dying->parent; c != nullptr; c = c->parent) c->captureChild = nullptr;
    if (YNativeWindow* native = top->GetNativeWindow()) native->ReleaseMouse();
  }
  // The whole subtree leaves the ring, and the window's key handlers forget it.
  UnlinkFromRing(dying);
  // Runs backwards so that a removal does not shift an entry that is still to be tested.
  for (int32_t i = top->globalHandlers.GetCount() - 1; i >= 0; --i) {
    if (top->globalHandlers[i]->IsDescendantOf(dying)) top->globalHandlers.RemoveAt(i, false, false);
  }
}

// Joins the neighbours and then does the same for each child. In the ring A, B, C, D with C a
// child of B, removing B links A to C, and removing C then links A to D. A control that is its own
// neighbour leaves null instead of a link to itself.
void YControl::UnlinkFromRing(YControl* control) {
  YControl* previous = control->previousInRing;
  YControl* next = control->nextInRing;
  if (previous != nullptr && previous->nextInRing == control) {
    previous->nextInRing = next != control ? next : nullptr;
  }
  if (next != nullptr && next->previousInRing == control) {
    next->previousInRing = previous != control ? previous : nullptr;
  }
  control->nextInRing = nullptr;
  control->previousInRing = nullptr;
  for (YControl* child : control->children) UnlinkFromRing(child);
}

// A control counts as its own descendant, which the pointer clearing and the cycle check in
// SetParent rely on. A null ancestor gives false.
bool YControl::IsDescendantOf(const YControl* ancestor) const {
  for (const YControl* c = this; c != nullptr; c = c->parent) {
    if (c == ancestor) return true;
  }
  return false;
}

// ---- tree ----

void YControl::LeaveParent() {
  if (parent != nullptr && parent->clientControl == this) parent->clientControl = nullptr;
  // Has to come before the move, since painter and style are looked up through the old window.
  ReleaseStyleResources();
  if (parent != nullptr) {
    int32_t i = IndexOf(parent->children, this);
    // A control missing from its parent's list is a broken tree: the array says so.
    parent->children.RemoveAt(i, false, false);
  }
}

void YControl::SetParent(YControl* newParent) {
  if (newParent == parent) return;
  // Without this check the control would become its own ancestor, and each walk along parent
  // pointers would run forever.
  if (newParent != nullptr && newParent->IsDescendantOf(this)) {
    throw YException(YString(), YString("A control cannot move under its own subtree."), 0);
  }
  ClearPointersTo(this);
  LeaveParent();
  // The old parent's layout would go on placing a control it no longer holds.
  if (ownerLayout.layout != nullptr) ownerLayout.layout->RemoveControl(this);
  // The GUI root counts as no parent, so the control becomes a window of its own, as with null.
  if (newParent != nullptr && newParent->flags.guiRoot) newParent = nullptr;
  parent = newParent;
  if (newParent != nullptr) {
    newParent->children.Add(this);
    window = newParent->window;
  } else {
    window = this;
  }
  PropagateWindow();
  // The window the control ends up in starts over without focus, hover, capture or global
  // handlers, and its ring is taken apart. Handlers have to be added again and BuildFocusRing has
  // to run before the focus can travel.
  YControl* top = window;
  top->focusedControl = nullptr;
  top->focusChild = nullptr;
  top->linkedControl = nullptr;
  top->hoverChild = nullptr;
  top->captureChild = nullptr;
  top->offset = {};
  top->globalHandlers.Clear();
  for (YControl* c = top; c != nullptr;) {
    // The successor is read before the links are cleared, and the walk ends on coming back to the
    // window or on a null link.
    YControl* next = c->nextInRing;
    c->nextInRing = nullptr;
    c->previousInRing = nullptr;
    c = next != top ? next : nullptr;
  }
  top->PropagateAcceptFiles();
}

// Looks for a capture that passes through this control by following captureChild downwards. When
// there is none it returns early, so a capture held elsewhere in the window is left alone.
void YControl::ReleaseCaptureBelow() {
  bool held = false;
  for (YControl* c = this; c != nullptr; c = c->captureChild) {
    if (c->captureChild != nullptr) held = true;
  }
  if (!held) return;
  for (YControl* c = this; c != nullptr; c = c->parent) c->captureChild = nullptr;
  if (YNativeWindow* native = window->GetNativeWindow()) native->ReleaseMouse();
}

bool YControl::DeleteChildren(int32_t first) {
  // A negative index counts as 0, which deletes every child, even those marked keptOnRebuild, and
  // also releases the control's own painter and style resources.
  if (first < 0) first = 0;
  ReleaseCaptureBelow();
  clientControl = nullptr;
  if (first == 0) {
    flags.geometryValid = 0;
    if (window->painter != nullptr) window->painter->OnControlReleased(this);
    if (YStyle* current = GetStyle()) current->ReleaseControl(this);
  }
  bool focusedDeleted = false;
  // The index advances only past a kept child. A deleted one takes itself out of the list, so the
  // next child moves into the same place.
  for (int32_t i = first; i < children.GetCount();) {
    YControl* child = children[i];
    if (first != 0 && child->flags.keptOnRebuild) {
      ++i;
      continue;
    }
    // The window's focus is read afresh for each child: a child's destructor may delete
    // other controls (a dialog's button row its partners), and a dying control takes itself
    // out of the window's focus, so a pointer kept from before could point at freed memory.
    const YControl* focused = window->focusedControl;
    delete child;
    if (focused != nullptr && window->focusedControl == nullptr) focusedDeleted = true;
  }
  // The window's focus is dropped even when it lay outside the deleted children, so the return
  // value is the caller's only hint that it was among them. The ring stays broken at this control
  // until it is built again.
  window->focusedControl = nullptr;
  offset = {};
  nextInRing = nullptr;
  previousInRing = nullptr;
  focusChild = nullptr;
  hoverChild = nullptr;
  captureChild = nullptr;
  linkedControl = nullptr;
  globalHandlers.Clear();
  return focusedDeleted;
}

void YControl::SortChildren() { ycontrolarrays::SortByOrder(children); }

int32_t YControl::CountDescendants() const {
  int32_t n = 0;
  for (const YControl* child : children) n += 1 + child->CountDescendants();
  return n;
}

void YControl::PropagateWindow() {
  for (YControl* child : children) {
    child->window = window;
    child->PropagateWindow();
  }
}

// Stops at the first control that takes files, as one is enough to mark the window. It sets the
// window's flag but does not clear it when none is found.
bool YControl::PropagateAcceptFiles() {
  for (YControl* child : children) {
    if (child->flags.acceptsDroppedFiles || child->PropagateAcceptFiles()) {
      window->flags.acceptsDroppedFiles = 1;
      return true;
    }
  }
  return false;
}

// ---- styles ----

YStyle* YControl::GetStyle() const {
  if (window != nullptr && window->style != nullptr) return window->style;
  if (guiModule != nullptr && guiModule->style != nullptr) return guiModule->style;
  return GetDefaultStyle();
}

void YControl::SetStyle(YStyle* newStyle) {
  YStyle* current = GetStyle();
  if (current != nullptr && current->GetStyleFor(window) == newStyle) return;
  if (current == nullptr && newStyle == nullptr) return;
  // Released while GetStyle still answers the old style, which is the one that holds the
  // resources.
  ReleaseStyleResources();
  style = newStyle;
  if (newStyle != nullptr) newStyle->PrepareInstance(window);
  // A zero size on an auto-sized control lets the next sizing pass work it out from the new
  // style's metrics.
  if (flags.autoSize) size = {};
  RestyleStep();
}

void YControl::SetStyleFrom(YControl* other) {
  if (other == nullptr || other->window->style == window->style) return;
  ReleaseStyleResources();
  style = other->window->style;
  if (style != nullptr) style->PrepareInstance(window);
  if (flags.autoSize) size = {};
  RestyleStep();
}

void YControl::Restyle() {
  if (flags.autoSize) size = {};
  RestyleStep();
}

void YControl::RestyleStep() {
  // The sizing pass that recomputes minimal sizes belongs to the layouts; until a window was
  // laid out there is nothing to redo here.
  if (!window->flags.windowLaidOut) return;
  flags.minimalSizeValid = 0;
  if (IsWindow()) {
    Relayout();
  } else if (flags.visible) {
    Invalidate();
  }
}

void YControl::ReleaseStyleResources() {
  // A control whose geometry is not valid ends the descent, so its children are not visited. The
  // flag is cleared before the calls, which makes a second call harmless.
  if (!flags.geometryValid) return;
  flags.geometryValid = 0;
  if (window->painter != nullptr) window->painter->OnControlReleased(this);
  if (YStyle* current = GetStyle()) current->ReleaseControl(this);
  for (YControl* child : children) child->ReleaseStyleResources();
}

// ---- state ----

void YControl::SetEnabled(bool enable) {
  if ((flags.enabled != 0) == enable) return;
  flags.enabled = enable ? 1 : 0;
  Invalidate();
  // Two controls may link to each other: A disables B, B calls A back, and A returns at the first
  // test because its flag already has the new value.
  if (linkedControl != nullptr && linkedControl != this) linkedControl->SetEnabled(enable);
  if (enable) return;
  // Disabling a control on the focus path hands the focus on along the ring.
  YControl* focused = window->focusedControl;
  if (focused == nullptr || !focused->IsDescendantOf(this)) return;
  // Starts behind the focused control and goes round once. If no control can take the focus, it
  // stays where it was.
  for (YControl* c = focused->nextInRing; c != nullptr && c != focused; c = c->nextInRing) {
    if (c->CanTakeFocus()) {
      c->SetFocus();
      return;
    }
  }
}

void YControl::SetValue(double normalized) { static_cast<void>(normalized); }

// True only when the climb reaches the top with each control on the way enabled. Each step up also
// needs permission: the control is part of its parent, follows it, or the parent enables its
// children. A child with none of these is reported as disabled even if both enabled flags are set.
bool YControl::IsEffectivelyEnabled() const {
  for (const YControl* c = this; c->flags.enabled;) {
    if (c->parent == nullptr) return true;
    if (!(c->flags.partOfParent || c->parent->flags.enablesChildren || c->flags.followsParentEnabled)) {
      return false;
    }
    c = c->parent;
  }
  return false;
}

bool YControl::IsShown() const {
  for (const YControl* c = this; c != nullptr; c = c->parent) {
    if (!c->flags.visible) return false;
  }
  return true;
}

// For a size of 300 x 200 and a collapsed size of 120 x 24, the collapsed control shows as 300 x
// 24.
int32_t YControl::GetDisplayedWidth() const {
  return IsCollapsed() ? std::max(size.x, collapsedSize.x) : size.x;
}

int32_t YControl::GetDisplayedHeight() const { return IsCollapsed() ? collapsedSize.y : size.y; }

// Only a control that is not yet in a ring can join. With A and B linked to each other, joining C
// to A gives A, C, B and back to A; joining a lone control makes a ring of two. The new member
// also takes over the byte that the other one reads.
void YControl::LinkCollapsedWith(YControl* other) {
  if (other == nullptr || other == this || collapseLink != nullptr) return;
  // Splice this control into other's ring.
  YControl* next = other->collapseLink != nullptr ? other->collapseLink : other;
  other->collapseLink = this;
  collapseLink = next;
  collapsed.current = other->collapsed.current;
}

// A request that changes nothing returns before any notification or relayout. Otherwise this
// control is told first, then the rest of its ring, and only then is the window laid out, so each
// member already has its new state.
void YControl::SetCollapsed(const YCollapseRequest& request) {
  YCollapsedState& state = collapsed;
  switch (request.kind) {
    case YCollapseRequest::kBind:
      state.explicitValue = 1;
      if (request.shared == nullptr || state.current == request.shared) return;
      state.current = request.shared;
      break;
    case YCollapseRequest::kValue:
      state.explicitValue = 1;
      if (*state.current == request.value) return;
      *state.current = request.value;
      break;
    case YCollapseRequest::kOwn:
      if (state.current == &state.own) return;
      state.current = &state.own;
      break;
  }
  OnCollapsedChanged(request);
  for (YControl* c = collapseLink; c != nullptr && c != this; c = c->collapseLink) {
    switch (request.kind) {
      case YCollapseRequest::kBind: c->collapsed.current = request.shared; break;
      case YCollapseRequest::kOwn: c->collapsed.current = &c->collapsed.own; break;
      case YCollapseRequest::kValue:
        // Members that share the byte already see the new value and skip the write, but
        // OnCollapsedChanged still runs for each of them.
        if (*c->collapsed.current != request.value) *c->collapsed.current = request.value;
        break;
    }
    c->OnCollapsedChanged(request);
  }
  YControl* top = window;
  if (!top->flags.windowLaidOut) return;
  if (IsWindow()) {
    flags.minimalSizeValid = 0;
    Relayout();
    return;
  }
  int32_t w = top->GetDisplayedWidth();
  int32_t h = top->GetDisplayedHeight();
  const bool nowCollapsed = IsCollapsed();
  if (nowCollapsed) {
    if (flags.collapseFitsWindow) top->flags.saveWindowSize = 0;
    // Gives back only the room that an earlier expansion added. If expanding a control from 20 to
    // 150 pixels raised the window from 400 to 530, collapsing takes 150 - 20 = 130 off and
    // returns it to 400.
    if (flags.grewWindowX) w -= std::max(0, size.x - collapsedSize.x);
    if (flags.grewWindowY) h -= std::max(0, size.y - collapsedSize.y);
    if (flags.grewWindowX || flags.grewWindowY) top->size = {w, h};
  }
  top->flags.minimalSizeValid = 0;
  top->Relayout();
  if (!nowCollapsed) {
    // Compares the window before and after the relayout. Growth is noted per axis, so a window
    // that had room enough is not shrunk by the next collapse.
    flags.grewWindowX = w < top->GetDisplayedWidth() ? 1 : 0;
    flags.grewWindowY = h < top->GetDisplayedHeight() ? 1 : 0;
  }
}

void YControl::ToggleCollapsed() { SetCollapsed(YCollapseRequest::Value(!IsCollapsed())); }

YControl* YControl::FindVisiblePopup() {
  for (YControl* owned : ownedWindows) {
    if (owned->flags.popup && owned->IsDisplayable() && owned->IsShown()) return owned;
    if (YControl* found = owned->FindVisiblePopup()) return found;
  }
  return nullptr;
}

void YControl::BuildFocusRing() {
  YControl* top = window;
  YControl* last = top;
  // Depth-first pre-order without recursion limits on deep trees.
  YArray<YControl*> stack;
  // Children are pushed last to first so that the first one is popped first. A window with
  // children A and B, where A holds A1, gives window, A, A1, B and back to the window.
  for (int32_t i = top->children.GetCount() - 1; i >= 0; --i) stack.Add(top->children[i]);
  while (!stack.IsEmpty()) {
    YControl* c = stack[stack.GetCount() - 1];
    stack.RemoveAt(stack.GetCount() - 1, false, false);
    last->nextInRing = c;
    c->previousInRing = last;
    last = c;
    for (int32_t i = c->children.GetCount() - 1; i >= 0; --i) stack.Add(c->children[i]);
  }
  last->nextInRing = top;
  top->previousInRing = last;
}

// ---- geometry ----

YPoint YControl::GetChildOrigin(const YControl* child) const {
  // An overlay's position is already in this control's coordinates, so neither offset nor client
  // area applies. A layout-placed child adds at most its own offset. The rest also start at the
  // client corner: position 10, offset 0 and clientRect.left 4 give x = 14.
  if (child->flags.overlayControl) return child->position;
  if (child->flags.layoutPlaced) {
    if (child->flags.clientNoOffset) return child->position;
    return {child->position.x + child->offset.x, child->position.y + child->offset.y};
  }
  return {child->position.x + child->offset.x + clientRect.left,
          child->position.y + child->offset.y + clientRect.top};
}

// Called on a control that is not a window, it builds on the windowPosition and visibleRect stored
// there, so those have to be current already.
void YControl::UpdateWindowPositions() {
  if (IsWindow()) {
    windowPosition = {};
    visibleRect = {0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1};
  }
  for (YControl* child : children) {
    YPoint origin = GetChildOrigin(child);
    child->windowPosition = {windowPosition.x + origin.x, windowPosition.y + origin.y};
    // Right and bottom edges are inclusive, hence the - 1. A child 50 wide at x = 80 in a parent
    // visible from 0 to 99 has its own range 0 to 49 and the parent's range -80 to 19, which
    // leaves 0 to 19.
    YRect own{0, 0, child->GetDisplayedWidth() - 1, child->GetDisplayedHeight() - 1};
    // What the parent leaves visible, moved into the child's coordinates.
    YRect fromParent = OffsetRect(visibleRect, -origin.x, -origin.y);
    child->visibleRect = IntersectRect(own, fromParent);
    if (child->visibleRect.IsEmpty()) child->visibleRect = YRect{};
    child->UpdateWindowPositions();
  }
}

// ---- operations the base leaves neutral ----

YExtent YControl::ComputePlasticSize(YExtent available) {
  static_cast<void>(available);
  throw YException(YString(), YString("Service \"compute plastic control size\" is not implemented."), 1);
}

void YControl::OnWindowResized(YExtent oldSize, YExtent newSize) {
  static_cast<void>(oldSize);
  static_cast<void>(newSize);
}

void YControl::Paint(YDrawer& drawer) { static_cast<void>(drawer); }

int32_t YControl::ProcessGlobalEvent(YControlEvent& event) {
  static_cast<void>(event);
  return 0;
}

void YControl::OnCollapsedChanged(const YCollapseRequest& request) { static_cast<void>(request); }

// Goes through the virtual method of each child, so a class that overrides it has to call the base
// to reach its own subtree.
void YControl::PrepareForManual() {
  SetCollapsed(YCollapseRequest::Value(false));
  SetEnabled(true);
  flags.enablesChildren = 1;
  flags.autoSaveState = 0;
  flags.closeWhenDeactivated = 0;
  for (YControl* child : children) child->PrepareForManual();
}

// The request climbs until an override answers. The point is passed on unchanged, not converted to
// the parent's coordinates.
bool YControl::DragOver(YControl* source, const YString& text, YPoint point) {
  return parent != nullptr && parent->DragOver(source, text, point);
}

bool YControl::Drop(YControl* source, const YString& text, YPoint point) {
  return parent != nullptr && parent->Drop(source, text, point);
}

void YControl::EndDrag(YControl* target, const YString& text, YPoint point, bool accepted) {
  static_cast<void>(target);
  static_cast<void>(text);
  static_cast<void>(point);
  static_cast<void>(accepted);
}

bool YControl::AcceptFiles(const YStringArray& files) {
  return parent != nullptr && parent->AcceptFiles(files);
}

void YControl::AddPart(YCaptionButton* button) {
  if (button == nullptr) return;
  parts.Add(button);
  button->owner = this;
  // The top byte is the alpha. The button's default 0x00808080 has alpha 0 and is replaced, while
  // a colour such as 0xFF808080 is kept.
  if ((button->colour >> 24) == 0) button->colour = colorize;
}

// The handlers run before this returns. A null control gives false, which is also the fallback
// value handed to GuardedCall.
bool ExecuteOnChange(YControl* control) {
  if (control == nullptr) return false;
  return GuardedCall("ExecuteOnChange", false, [control] {
    YEventArgs args;
    args.sender = control;
    return control->changeEvent.ExecuteImmediately(&args);
  });
}
