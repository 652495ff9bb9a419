#pragma once
// The present surface of an X window: the software back buffer goes to the window through the
// X11 layer's presenter (a shared-memory image where the server offers one, else XPutImage).
#include "gui/image/ypresentsurface.h"
#include "x11/present.h"

class YX11PresentSurface : public YPresentSurface {
 public:
  // display is the connection's Display*; the window must outlive the surface.
  YX11PresentSurface(void* display, unsigned long window) : presenter_(display, window) {}

  void Present(const YBitmap& backBuffer, const YRect& area) override {
    if (area.IsEmpty()) return;
    presenter_.Present(backBuffer.GetPixels(), backBuffer.GetWidth(), backBuffer.GetHeight(),
                       area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1);
  }
  // Why the last frame could not be shown; empty when it was.
  const std::string& GetError() const { return presenter_.GetError(); }
  bool UsesSharedMemory() const { return presenter_.UsesSharedMemory(); }

 private:
  platform::x11::Presenter presenter_;
};
