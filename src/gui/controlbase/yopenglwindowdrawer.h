#pragma once
// What a window asks of the OpenGL drawer that its window system made for it. The OpenGL
// layer's drawer implements it beside the drawing operations; the control base only hands
// the window over and learns how the window must repaint.
class YControl;

class YOpenGLWindowDrawer {
 public:
  virtual ~YOpenGLWindowDrawer() = default;
  // Binds the drawer to the window and prepares its frame, with the drawer's context
  // current only for the duration: textures queued for deletion go, the extension entry
  // points are read, and, where the GPU allows textures above 4096 pixels, framebuffer
  // objects exist and the GPU setting "Enable" is not 2, the frame goes into a framebuffer
  // object with a colour texture the size of the window. True when it does: only dirty
  // areas then need painting, since the frame keeps the rest.
  virtual bool AttachToWindow(YControl* window) = 0;
};
