#pragma once
// An OpenGL context without a window, on Mesa's surfaceless EGL platform: off-screen drawing
// and the OpenGL drawer's tests render into framebuffer objects of it (llvmpipe on a machine
// without a GPU). The framebuffer entry points come from eglGetProcAddress, as GLEW needs
// GLX to find them.
#include <string>

#include "gl/gl_context.h"

namespace platform::gl {

class SurfacelessContext : public Context {
 public:
  SurfacelessContext() = default;
  ~SurfacelessContext() override;
  SurfacelessContext(const SurfacelessContext&) = delete;
  SurfacelessContext& operator=(const SurfacelessContext&) = delete;

  // Creates the context, sharing textures with share when given, and makes it current on this
  // thread; false with the reason in GetError when the system has no such platform or context.
  bool Create(const SurfacelessContext* share = nullptr);
  bool IsCreated() const { return context != nullptr; }
  const std::string& GetError() const { return error; }

  bool MakeCurrent() override;
  void ReleaseCurrent() override;
  void SwapBuffers() override {}
  bool HasWindowSurface() const override { return false; }
  const FramebufferFunctions& Framebuffers() const override { return framebuffers; }

 private:
  void Destroy();

  void* context = nullptr;
  FramebufferFunctions framebuffers;
  std::string error;
};

}  // namespace platform::gl
