/*
 * Saves the drawer's clip on construction; SetRect with intersect cuts against that saved clip,
 * not the last one set, so a later call can widen it again, and Restore puts it back once per
 * change.
 */
#include "gui/draw/yclipguard.h"

#include <algorithm>

#include "gui/draw/ydrawer.h"

YRect IntersectRects(const YRect& a, const YRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

YClipGuard::YClipGuard(YDrawer& drawer, YRect rect, bool intersect)
    : drawer_(drawer), saved_(drawer.GetClipRect()) {
  SetRect(rect, intersect);
}

void YClipGuard::SetRect(YRect rect, bool intersect) {
  if (intersect) rect = IntersectRects(rect, saved_);
  if (rect.IsEmpty()) {
    empty_ = true;
    return;
  }
  empty_ = false;
  changed_ = true;
  drawer_.SetClipRect(rect);
}

void YClipGuard::Restore() {
  if (!changed_) return;
  changed_ = false;
  drawer_.SetClipRect(saved_);
}
