// What a control knows of itself as a window, without a window system.
#include "core/yevent.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controlbase/yopenglwindowdrawer.h"

void YControl::OnClose() {
  YEventArgs args;
  args.sender = this;
  args.data = this;
  closeEvent.Post(&GlobalEventQueue, &args);
}

bool YControl::IsFreeStanding() const {
  // Bounded by a count of steps: an owner chain never loops back in practice, but a broken
  // one must not hang the GUI.
  constexpr int32_t kMaxChain = 1000;
  int32_t steps = 0;
  for (const YControl* w = window; w != nullptr && steps < kMaxChain; ++steps) {
    if (w->flags.embedded) return false;
    if (!w->flags.popup) break;
    w = w->ownerWindow;
  }
  return true;
}

void YControl::AttachOpenGLDrawer(YOpenGLWindowDrawer* openGLDrawer) {
  if (openGLDrawer == nullptr || !IsWindow()) return;
  SetPainter(new YControlPainter());
  flags.fullRepaint = openGLDrawer->AttachToWindow(this) ? 0 : 1;
}
