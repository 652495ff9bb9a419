/*
 * Creates OpenGL contexts that have no window or surface, all on one EGL display kept for the
 * process. Create gets the display, makes the context, binds it to the calling thread and then
 * loads the framebuffer functions, so after a success the context is already current. When a step
 * fails, the object is left without a context and the reason is in the error text.
 */
#include "gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace platform::gl {

namespace {

void* LookUp(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// The surfaceless display of the process, initialised once and never terminated: terminating
// it unloads Mesa's driver, whose own allocations then outlive their code, and it would have
// to be set up again for the next context anyway.
EGLDisplay ProcessDisplay(std::string& error) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string failure;
  // Set before the attempt, so a failure is final: later calls answer the same text without trying
  // again.
  static bool tried = false;
  if (!tried) {
    tried = true;
    // Asked without a display, EGL lists its client extensions, or answers null when it does not
    // support that query.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(LookUp("eglGetPlatformDisplayEXT"));
    if (extensions == nullptr ||
        std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr) {
      failure = "EGL has no surfaceless platform.";
    } else if (getPlatformDisplay == nullptr) {
      failure = "EGL cannot open platform displays.";
    } else {
      const EGLDisplay candidate =
          getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (candidate == EGL_NO_DISPLAY || eglInitialize(candidate, nullptr, nullptr) != EGL_TRUE)
        failure = "The surfaceless EGL display does not start.";
      else
        display = candidate;
    }
  }
  // The text is touched only on failure, so a caller's earlier error survives a successful call.
  if (display == EGL_NO_DISPLAY) error = failure;
  return display;
}

}  // namespace

SurfacelessContext::~SurfacelessContext() { Destroy(); }

void SurfacelessContext::Destroy() {
  if (context == nullptr) return;
  std::string ignored;
  const EGLDisplay display = ProcessDisplay(ignored);
  // EGL only marks a context for deletion while it is current, so it is unbound first. The check
  // covers the calling thread alone.
  if (eglGetCurrentContext() == static_cast<EGLContext>(context))
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, static_cast<EGLContext>(context));
  context = nullptr;
}

bool SurfacelessContext::Create(const SurfacelessContext* share) {
  Destroy();
  const EGLDisplay display = ProcessDisplay(error);
  if (display == EGL_NO_DISPLAY) return false;
  // The bound API is per-thread state that decides what eglCreateContext makes; its default is
  // OpenGL ES.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    error = "EGL offers no desktop OpenGL.";
    return false;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  const bool haveConfig =
      eglChooseConfig(display, configAttributes, &config, 1, &configs) == EGL_TRUE && configs > 0;
  // The compatibility profile of 3.0 or later, so the drawer's fixed-function calls keep working.
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      0,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  // A share without a context gives an unshared one. So does passing this very object, since
  // Destroy has already cleared its context.
  const EGLContext shared =
      share != nullptr ? static_cast<EGLContext>(share->context) : EGL_NO_CONTEXT;
  // With no matching config the context is requested without one, which EGL accepts only if it
  // supports config-less contexts; otherwise creation fails below.
  const EGLContext created =
      eglCreateContext(display, haveConfig ? config : EGL_NO_CONFIG_KHR, shared, contextAttributes);
  if (created == EGL_NO_CONTEXT) {
    error = "EGL cannot create an OpenGL 3.0 context.";
    return false;
  }
  // Stored before the remaining steps because MakeCurrent and Destroy both work on this member.
  context = created;
  if (!MakeCurrent()) {
    error = "The EGL context cannot be made current without a surface.";
    Destroy();
    return false;
  }
  if (!LoadFramebufferFunctions(framebuffers, LookUp)) {
    error = "The OpenGL context has no framebuffer objects.";
    Destroy();
    return false;
  }
  error.clear();
  return true;
}

bool SurfacelessContext::MakeCurrent() {
  if (context == nullptr) return false;
  std::string ignored;
  return eglMakeCurrent(ProcessDisplay(ignored), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context)) == EGL_TRUE;
}

// Unbinds whichever context is current on the calling thread, even if it belongs to another
// object.
void SurfacelessContext::ReleaseCurrent() {
  std::string ignored;
  const EGLDisplay display = ProcessDisplay(ignored);
  if (display != EGL_NO_DISPLAY)
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace platform::gl
