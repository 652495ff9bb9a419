#pragma once
// The OpenGL entry points the drawer calls, and the context it draws through. OpenGL 1.x
// comes from the system's own libGL; the framebuffer-object calls of later versions are
// looked up at run time by whoever creates the context (EGL or GLX), since the library does
// not export them on every system.
#include <GL/gl.h>

#include <cstdint>
#include <string>

namespace platform::gl {

struct FramebufferFunctions {
  void (*genFramebuffers)(int32_t, uint32_t*) = nullptr;
  void (*deleteFramebuffers)(int32_t, const uint32_t*) = nullptr;
  void (*bindFramebuffer)(uint32_t, uint32_t) = nullptr;
  void (*framebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t) = nullptr;
  uint32_t (*checkFramebufferStatus)(uint32_t) = nullptr;
  void (*drawBuffers)(int32_t, const uint32_t*) = nullptr;

  bool Complete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
           checkFramebufferStatus && drawBuffers;
  }
};

// Fills the table through a lookup of the platform (eglGetProcAddress, glXGetProcAddress);
// false when one of the entry points is missing.
bool LoadFramebufferFunctions(FramebufferFunctions& functions, void* (*lookup)(const char*));

// One rendering context. It is current on at most one thread, and the drawer makes it current
// only for a frame, a screenshot or its set-up.
class Context {
 public:
  virtual ~Context() = default;
  virtual bool MakeCurrent() = 0;
  virtual void ReleaseCurrent() = 0;
  // Shows the window's back buffer; nothing for a context without a window.
  virtual void SwapBuffers() = 0;
  // Whether framebuffer 0 is a window one can see; without one the drawer keeps its frame in
  // a framebuffer object only.
  virtual bool HasWindowSurface() const = 0;
  virtual const FramebufferFunctions& Framebuffers() const = 0;
};

// The text of an OpenGL error code, as GLU's table gives it.
const char* ErrorString(uint32_t error);

}  // namespace platform::gl
