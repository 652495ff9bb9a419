#pragma once
// OpenGL contexts on an X display through GLX: one on a window, which the window system
// makes for every editor window, and a hidden one on a small pixel buffer, the global context
// whose textures the window contexts share. Contexts are made with
// glXCreateContextAttribsARB (a compatibility profile of 3.0 or later) and get the context
// they share with at creation. X errors during creation are caught, not fatal.
#include <string>

#include "gl/gl_context.h"

namespace platform::gl {

class GlxContext : public Context {
 public:
  GlxContext() = default;
  ~GlxContext() override;
  GlxContext(const GlxContext&) = delete;
  GlxContext& operator=(const GlxContext&) = delete;

  // display is the connection's Display*; window an X window of a visual that GLX can draw
  // with. share, when given, must be a context of the same display. Leaves the context
  // current on success; false with the reason in GetError.
  bool CreateForWindow(void* display, unsigned long window, const GlxContext* share);
  // The hidden context on a 1 by 1 pixel buffer.
  bool CreateHidden(void* display, const GlxContext* share);
  const std::string& GetError() const { return error; }
  void* GetDisplay() const { return display_; }

  bool MakeCurrent() override;
  void ReleaseCurrent() override;
  void SwapBuffers() override;
  bool HasWindowSurface() const override { return window_ != 0; }
  const FramebufferFunctions& Framebuffers() const override { return framebuffers; }

 private:
  bool Create(void* display, unsigned long window, const GlxContext* share);
  void Destroy();

  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned long window_ = 0;
  unsigned long pbuffer_ = 0;
  FramebufferFunctions framebuffers;
  std::string error;
};

}  // namespace platform::gl
