#pragma once
// A scope that narrows a drawer's clip rectangle and puts the saved one back when it ends,
// also when an exception passes through the painting inside it.
#include "plugin/ygeometry.h"

class YDrawer;

// The overlap of two rectangles; empty when they do not meet.
YRect IntersectRects(const YRect& a, const YRect& b);

class YClipGuard {
 public:
  // Saves the drawer's clip and sets the new one as SetRect does.
  YClipGuard(YDrawer& drawer, YRect rect, bool intersect);
  YClipGuard(const YClipGuard&) = delete;
  YClipGuard& operator=(const YClipGuard&) = delete;
  ~YClipGuard() { Restore(); }

  // The clip becomes the rectangle, cut to the saved clip with intersect. When nothing of it
  // remains only the empty flag is set, and the drawer's clip stays as it was.
  void SetRect(YRect rect, bool intersect);
  // Sets the saved clip again when the guard changed it.
  void Restore();

  // Nothing of the last rectangle asked for is visible.
  bool IsEmpty() const { return empty_; }
  bool IsChanged() const { return changed_; }
  const YRect& GetSavedRect() const { return saved_; }

 private:
  YDrawer& drawer_;
  YRect saved_;
  bool empty_ = false;
  bool changed_ = false;
};
