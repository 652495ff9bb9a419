/*
 * Builds an OpenGL context on an X display, either for a given window or for a tiny pixel buffer,
 * and binds it to the calling thread. Both public creation calls lead to Create, which drops any
 * earlier context, checks the display and the extension, picks a configuration, and makes drawable
 * and context while an ErrorTrap counts X errors. A failed creation leaves its reason in error.
 * Inside, a window id of zero means the pixel buffer.
 */
#include "gl/glx_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform::gl {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

void* LookUp(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Counts the X errors of the calls between its construction and Finish instead of letting
// Xlib's default handler end the process.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    // Errors of earlier requests still go to the old handler, so only later ones are counted.
    XSync(display_, False);
    errors_ = 0;
    previous_ = XSetErrorHandler(&ErrorTrap::Count);
  }
  // Must be called, as nothing else puts the old handler back. X errors arrive asynchronously, so
  // the sync has to come before the handler is restored and the count read.
  int Finish() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    return errors_;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++errors_;
    return 0;
  }
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  // Static because Xlib hands the handler no user pointer; the constructor resets it, so traps
  // must not overlap.
  static inline int errors_ = 0;
};

GLXFBConfig ChooseConfig(Display* display, unsigned long window, std::string& error) {
  int screen = DefaultScreen(display);
  VisualID wanted = 0;
  if (window != 0) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
      error = "The window does not exist.";
      return nullptr;
    }
    screen = XScreenNumberOfScreen(attributes.screen);
    wanted = XVisualIDFromVisual(attributes.visual);
  }
  const int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            window != 0 ? GLX_WINDOW_BIT : GLX_PBUFFER_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            window != 0 ? True : False,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  GLXFBConfig chosen = nullptr;
  for (int i = 0; i < count && chosen == nullptr; ++i) {
    int visual = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual);
    // A window's configuration must carry the id of the window's own visual; the pixel buffer
    // takes the first match.
    if (window == 0 || static_cast<VisualID>(visual) == wanted) chosen = configs[i];
  }
  if (configs != nullptr) XFree(configs);
  if (chosen == nullptr)
    error = window != 0 ? "The window's visual has no OpenGL configuration."
                        : "GLX has no pixel buffer configuration.";
  return chosen;
}

}  // namespace

GlxContext::~GlxContext() { Destroy(); }

void GlxContext::Destroy() {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  if (context_ != nullptr) {
    // GLX puts off destroying a context that is still current, so it is released first if this
    // thread holds it.
    if (glXGetCurrentContext() == static_cast<GLXContext>(context_))
      glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(context_));
  }
  if (pbuffer_ != 0) glXDestroyPbuffer(display, pbuffer_);
  context_ = nullptr;
  pbuffer_ = 0;
  // The window belongs to the caller, so it is only forgotten, not destroyed.
  window_ = 0;
  display_ = nullptr;
}

bool GlxContext::CreateForWindow(void* display, unsigned long window, const GlxContext* share) {
  // Refused before Create, where zero would mean the hidden pixel buffer; an earlier context
  // survives this failure.
  if (window == 0) {
    error = "There is no window.";
    return false;
  }
  return Create(display, window, share);
}

bool GlxContext::CreateHidden(void* display, const GlxContext* share) {
  return Create(display, 0, share);
}

bool GlxContext::Create(void* connection, unsigned long window, const GlxContext* share) {
  // The earlier context is lost even when the checks below fail, and passing this object as its
  // own share is refused, since its display_ is null by then.
  Destroy();
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) {
    error = "There is no X display.";
    return false;
  }
  if (share != nullptr && share->display_ != connection) {
    error = "The shared context belongs to another display.";
    return false;
  }
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  const auto createContext =
      reinterpret_cast<CreateContextAttribs>(LookUp("glXCreateContextAttribsARB"));
  // The lookup may return a pointer even for an unsupported function, so the extension string is
  // checked too.
  if (extensions == nullptr || std::strstr(extensions, "GLX_ARB_create_context") == nullptr ||
      createContext == nullptr) {
    error = "GLX cannot create contexts by attributes.";
    return false;
  }
  const GLXFBConfig config = ChooseConfig(display, window, error);
  if (config == nullptr) return false;
  ErrorTrap trap(display);
  // Set before anything is made, because Destroy does nothing while display_ is null and could not
  // clean up after a failure.
  display_ = display;
  if (window != 0) {
    window_ = window;
  } else {
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    pbuffer_ = glXCreatePbuffer(display, config, size);
  }
  // The compatibility profile of 3.0 or later, so the drawer's fixed-function calls keep working.
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                            3,
                            GLX_CONTEXT_MINOR_VERSION_ARB,
                            0,
                            GLX_CONTEXT_PROFILE_MASK_ARB,
                            GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                            None};
  const GLXContext shared = share != nullptr ? static_cast<GLXContext>(share->context_) : nullptr;
  context_ = createContext(display, config, shared, True, attributes);
  const int errors = trap.Finish();
  // The pixel buffer's id is allocated on the client side and can be nonzero though the server
  // refused it; the error count catches that.
  if (context_ == nullptr || errors != 0 || (window == 0 && pbuffer_ == 0)) {
    error = "GLX cannot create an OpenGL 3.0 context.";
    Destroy();
    return false;
  }
  if (!MakeCurrent()) {
    error = "The GLX context cannot be made current.";
    Destroy();
    return false;
  }
  // GLEW would need this context current anyway; the few entry points it would give are
  // looked up directly.
  if (!LoadFramebufferFunctions(framebuffers, LookUp)) framebuffers = FramebufferFunctions();
  // Missing framebuffer functions do not fail creation: the table is emptied as a whole, so its
  // Complete returns false.
  error.clear();
  return true;
}

bool GlxContext::MakeCurrent() {
  if (context_ == nullptr) return false;
  const GLXDrawable drawable = window_ != 0 ? window_ : pbuffer_;
  return glXMakeCurrent(static_cast<Display*>(display_), drawable,
                        static_cast<GLXContext>(context_)) == True;
}

// Releases whichever context is current on this thread, even if it is not this one.
void GlxContext::ReleaseCurrent() {
  if (display_ != nullptr) glXMakeCurrent(static_cast<Display*>(display_), None, nullptr);
}

void GlxContext::SwapBuffers() {
  if (display_ != nullptr && window_ != 0) glXSwapBuffers(static_cast<Display*>(display_), window_);
}

}  // namespace platform::gl
