// ombrivox-gui-demo --window [--opengl] --scene NAME: the scene in a real X window, shown
// through the software back buffer (with --opengl through the OpenGL drawer, and through the
// back buffer again when OpenGL fails), with a trace of the input the window gets on stdout,
// one line per event; Escape or the window manager's close ends it, and the last line counts
// the X errors the connection saw.
#include <cstdio>
#include <memory>
#include <string>

#include "gui/draw/ydraweropengl.h"
#include "gui/image/ybitmap.h"
#include "scenes.h"
#include "x11/display_scale.h"
#include "x11/event_loop.h"
#include "x11/input.h"
#include "x11/present.h"
#include "x11/window.h"
// Xlib last: its macros would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

}  // namespace

int RunWindow(const std::string& scene, bool openGL) {
  const YDemoScene* found = nullptr;
  for (const YDemoScene& s : DemoScenes())
    if (scene == s.name) found = &s;
  if (found == nullptr) {
    std::fprintf(stderr, "ombrivox-gui-demo: no scene \"%s\" (--list names them)\n", scene.c_str());
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ombrivox-gui-demo: the X display does not open\n");
    return 1;
  }
  XSetErrorHandler(&CountXError);
  YBitmap backBuffer;
  found->draw(backBuffer);
  std::printf("scale %g\n", platform::x11::DisplayScale(display));
  platform::x11::WindowParameters parameters;
  parameters.width = backBuffer.GetWidth();
  parameters.height = backBuffer.GetHeight();
  parameters.title = "Ombrivox GUI demo";
  std::string error;
  const unsigned long window = platform::x11::CreateNativeWindow(display, parameters, error);
  if (window == 0) {
    std::fprintf(stderr, "ombrivox-gui-demo: %s\n", error.c_str());
    return 1;
  }
  XMapWindow(display, window);
  // Everything that holds the connection goes before it closes.
  auto presenter = std::make_unique<platform::x11::Presenter>(display, window);
  std::unique_ptr<YDrawerOpenGL> drawer;
  if (openGL) {
    drawer = std::make_unique<YDrawerOpenGL>();
    if (drawer->CreateWindowContext(display, window)) {
      std::printf("opengl\n");
    } else {
      std::printf("opengl failed: %s\n", drawer->GetLastError().c_str());
      drawer.reset();
    }
  }
  platform::x11::EventLoop loop(ConnectionNumber(display));
  platform::x11::DoubleClicks doubleClicks;
  XIM method = XOpenIM(display, nullptr, nullptr, nullptr);
  XIC context = method != nullptr
                    ? XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                XNClientWindow, window, nullptr)
                    : nullptr;
  const Atom deleteWindow = platform::x11::DeleteWindowAtom(display);
  bool running = true;
  while (running) {
    while (running && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (XFilterEvent(&event, None)) continue;
      switch (event.type) {
        case Expose: {
          const XExposeEvent& e = event.xexpose;
          if (drawer != nullptr) {
            // The whole frame at once, after the last of a series of exposures.
            if (e.count != 0) break;
            drawer->BeginFrame(backBuffer.GetWidth(), backBuffer.GetHeight());
            drawer->BitBlt({0, 0, backBuffer.GetWidth() - 1, backBuffer.GetHeight() - 1},
                           &backBuffer, {0, 0}, 255, static_cast<int32_t>(YBlendMode::Copy));
            drawer->EndFrame();
            // The swap's requests are on the server before the trace says the frame is shown.
            XSync(display, False);
          } else {
            presenter->Present(backBuffer.GetPixels(), backBuffer.GetWidth(),
                               backBuffer.GetHeight(), e.x, e.y, e.width, e.height);
          }
          if (e.count == 0) std::printf("presented\n");
          break;
        }
        case ButtonPress: {
          const XButtonEvent& b = event.xbutton;
          const platform::x11::PointerButton button =
              platform::x11::TranslateButton(b.button, true);
          if (button.kind == platform::x11::PointerButton::kWheel) {
            std::printf("wheel %d at %d,%d\n", button.wheelDelta, b.x, b.y);
          } else if (button.kind == platform::x11::PointerButton::kPress) {
            const bool twice =
                doubleClicks.Press(button.index, static_cast<uint32_t>(b.time), b.x, b.y);
            std::printf("%s %d at %d,%d\n", twice ? "double-click" : "click", button.index, b.x,
                        b.y);
          }
          break;
        }
        case KeyPress: {
          char text[32] = {};
          KeySym keysym = 0;
          Status status = 0;
          const int length =
              context != nullptr
                  ? Xutf8LookupString(context, &event.xkey, text, sizeof text - 1, &keysym, &status)
                  : XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
          const int32_t key = platform::x11::KeySymToVirtualKey(keysym);
          // Printable text is a character event; keys without text are key events.
          if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F)
            std::printf("char '%s'\n", std::string(text, static_cast<size_t>(length)).c_str());
          else
            std::printf("key %d\n", key);
          if (keysym == XK_Escape) running = false;
          break;
        }
        case ClientMessage:
          if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) running = false;
          break;
        default:
          break;
      }
      std::fflush(stdout);
    }
    if (running) loop.Wait();
  }
  if (drawer != nullptr) {
    drawer.reset();
    YDrawerOpenGL::ShutdownOpenGL();
  }
  presenter.reset();
  if (context != nullptr) XDestroyIC(context);
  if (method != nullptr) XCloseIM(method);
  XDestroyWindow(display, window);
  XSync(display, False);
  std::printf("x errors %d\n", g_xErrors);
  std::fflush(stdout);
  // The connection closes with the process: closing it here would unload Mesa's driver, whose
  // own allocations would then outlive their code.
  return 0;
}
