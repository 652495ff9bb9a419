#pragma once
// The painter of a top-level window: it records which area of a control and of its window
// must be repainted, paints one control through a drawer that carries the control's style,
// and lends a control such a drawer while it measures itself outside painting.
#include <cstdint>

#include "plugin/ygeometry.h"

class YControl;
class YDrawer;

class YControlPainter {
 public:
  YControlPainter() = default;
  virtual ~YControlPainter() = default;
  YControlPainter(const YControlPainter&) = delete;
  YControlPainter& operator=(const YControlPainter&) = delete;

  // Kept for the owner; nothing reads it.
  virtual void Attach(void* pointer) { attached = pointer; }
  virtual void OnControlPrepared(YControl* control) { static_cast<void>(control); }
  // Merges rect (control coordinates) into the control's pending rectangle and, moved into
  // window coordinates and clipped by the window's visible rectangle, into the window's.
  // False when the rectangle already lay inside the control's pending rectangle. Called with
  // the paint lock held.
  virtual bool MarkDirty(YControl* control, YRect rect);
  // Paints the control, clipped to rect of its own coordinates, into the window's drawer.
  virtual void PaintControl(YControl* control, YRect rect);
  // A drawer that answers the control's style questions; handed back to ReleaseDrawer.
  virtual YDrawer* CreateDrawer(YControl* control);
  virtual void ReleaseDrawer(YControl* control, YDrawer* drawer);
  virtual void OnControlHidden(YControl* control) { static_cast<void>(control); }
  virtual void OnControlReleased(YControl* control) { static_cast<void>(control); }

  void* attached = nullptr;
};

// The union (bounding rectangle) and the intersection of inclusive rectangles; an empty
// operand leaves the other one in the union.
YRect UnionRect(YRect a, YRect b);
YRect IntersectRect(YRect a, YRect b);
YRect OffsetRect(YRect r, int32_t dx, int32_t dy);
bool RectContains(YRect r, YPoint p);
// Whether inner lies inside outer, corner by corner.
bool RectInside(YRect inner, YRect outer);
