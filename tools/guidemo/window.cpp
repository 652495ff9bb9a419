// ombrivox-gui-demo --window [--opengl] --scene NAME: the scene, laid out at the display's
// scale, in a real X window of the X11 window system, shown through the software back
// buffer (with --opengl through the OpenGL drawer, and through the back buffer again when
// OpenGL fails), with a trace of the control events the window's tree gets on stdout, one
// line per event; Escape or the window manager's close ends it, and the last line counts
// the X errors the connection saw.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "gui/draw/ydraweropengl.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yx11windowsystem.h"
#include "plugin/ycontrolevent.h"
#include "scenes.h"

namespace {

// The scene's picture, and the trace of what the control tree hands the window.
class DemoWindow : public YWindowControl {
 public:
  DemoWindow(const YBitmap& scene, YX11WindowSystem& windows)
      : YWindowControl(nullptr, YString("Demo")), scene_(scene), windows_(windows) {}

  void Paint(YDrawer& drawer) override {
    drawer.BitBlt({0, 0, scene_.GetWidth() - 1, scene_.GetHeight() - 1}, &scene_, {0, 0}, 255,
                  YBlendMode::Copy);
  }
  int32_t ProcessEvent(YControlEvent& event) override {
    using E = YControlEvent;
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    switch (event.type) {
      case E::kLeftDown:
      case E::kRightDown:
      case E::kMiddleDown:
        std::printf("click %d at %d,%d\n", event.type - E::kLeftDown, x, y);
        break;
      case E::kLeftDoubleClick:
      case E::kRightDoubleClick:
      case E::kMiddleDoubleClick:
        std::printf("double-click %d at %d,%d\n", event.type - E::kLeftDoubleClick, x, y);
        break;
      case E::kMouseWheel:
        std::printf("wheel %d at %d,%d\n", event.wheelDelta, x, y);
        break;
      case E::kCharacter: {
        // The trace is ASCII: the demo's script types nothing else.
        const char16_t c = event.character;
        if (c < 0x80)
          std::printf("char '%c'\n", static_cast<char>(c));
        else
          std::printf("char U+%04X\n", static_cast<unsigned>(c));
        break;
      }
      case E::kKeyDown:
        std::printf("key %d\n", event.key);
        if (event.key == E::kVkEscape) windows_.PostQuit();
        break;
      default:
        return 0;
    }
    std::fflush(stdout);
    return 1;
  }
  int32_t OnNativeEvent(const YNativeEvent& event) override {
    if (event.type == YNativeEvent::kClose) windows_.PostQuit();
    return 1;
  }

 private:
  const YBitmap& scene_;
  YX11WindowSystem& windows_;
};

}  // namespace

int RunWindow(const std::string& scene, bool openGL) {
  const YDemoScene* found = nullptr;
  for (const YDemoScene& s : DemoScenes())
    if (scene == s.name) found = &s;
  if (found == nullptr) {
    std::fprintf(stderr, "ombrivox-gui-demo: no scene \"%s\" (--list names them)\n", scene.c_str());
    return 2;
  }
  // The connection closes with the process: closing it earlier would unload Mesa's driver,
  // whose own allocations would then outlive their code. So the system is never deleted.
  static YX11WindowSystem* const windows = new YX11WindowSystem();
  if (!windows->IsConnected()) {
    std::fprintf(stderr, "ombrivox-gui-demo: the X display does not open\n");
    return 1;
  }
  // The display's scale becomes the windows' scale, and the scene is laid out at it, rounded
  // to the whole factor the scenes take.
  windows->Initialize(nullptr);
  const double scale = windows->GetDefaultScale();
  std::printf("scale %g\n", scale);
  YBitmap picture;
  DrawScene(*found, picture, static_cast<int32_t>(std::clamp(std::lround(scale), 1L, 16L)));
  ygpu::Settings().Enable = openGL ? 1 : 0;
  {
    DemoWindow window(picture, *windows);
    windows->CreateWindow(&window, YString("Ombrivox GUI demo"), 1, 0, 0, picture.GetWidth(),
                          picture.GetHeight(), false);
    if (!windows->HasNativeWindow(&window)) {
      std::fprintf(stderr, "ombrivox-gui-demo: the window could not be made\n");
      return 1;
    }
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    if (openGL && data->openGLDrawer != nullptr) {
      std::printf("opengl\n");
    } else if (openGL) {
      const YX11OpenGLSetup* setup = windows->GetOpenGLSetup();
      std::printf("opengl failed: %s\n", setup != nullptr ? setup->GetLastError().c_str() : "");
    }
    windows->Show(&window);
    windows->Activate(&window);
    // The first paint is on the server before the trace says the window is shown.
    while (data->paints == 0) windows->WaitAndDispatch(-1);
    windows->Sync();
    std::printf("presented\n");
    std::fflush(stdout);
    windows->RunMessageLoop();
    windows->DestroyWindow(&window);
  }
  if (openGL) YDrawerOpenGL::ShutdownOpenGL();
  windows->Sync();
  std::printf("x errors %d\n", YX11WindowSystem::GetXErrorCount());
  std::fflush(stdout);
  return 0;
}
