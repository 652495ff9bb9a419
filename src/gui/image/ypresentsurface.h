#pragma once
// Where a window that draws without OpenGL shows its back buffer: the window paints into a
// plain YBitmap through the software drawer, resizes it to the area to paint (which keeps
// the pixels when the size is unchanged), and hands the dirty rectangle to its surface. The
// X11 window system implements the surface with XPutImage; the bitmap's bytes (blue, green,
// red, alpha) are the 32-bit little-endian pixels of a 24-bit TrueColor visual as they are.
#include "gui/image/ybitmap.h"

class YPresentSurface {
 public:
  virtual ~YPresentSurface() = default;
  // Copies the rectangle (inclusive, clipped to the bitmap by the caller) of the back buffer
  // to the same place of the window.
  virtual void Present(const YBitmap& backBuffer, const YRect& area) = 0;
};

// Makes the back buffer the size of the window's area; true when it was resized, in which
// case the whole area has to be repainted before it is presented.
inline bool EnsureBackBuffer(YBitmap& backBuffer, YSize size) {
  if (backBuffer.GetSize() == size && !backBuffer.IsPalette()) return false;
  backBuffer.SetSize(size);
  return true;
}
