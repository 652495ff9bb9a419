// ombrivox-gui-demo --scene NAME --png FILE [--scale S] [--input AUDIO]
// Renders a named scene through the software drawer and writes it as a PNG file; --scale
// enlarges the picture by a whole factor, pixel for pixel, or, for a scene that draws at a
// scale (the style gallery, the control tree), draws it at that scale. --input hands an audio
// file to the scenes that play one (the modulator scene). --list names the scenes.
// ombrivox-gui-demo --copy TEXT puts the text on the X clipboard and serves it from the
// background until another client takes the clipboard; --paste prints the clipboard's text.
// ombrivox-gui-demo --window [--opengl] --scene NAME shows the scene in an X window and traces its
// input. ombrivox-gui-demo --manual DIR writes the control gallery's HTML manual page into DIR,
// --editor-manual DIR the product editor's, --generator-manual DIR the signal generator editor's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "scenes.h"
#include "x11/clipboard.h"
#include "x11/selection_text.h"
// Xlib last: its macros would rename names of the headers above.
#include <X11/Xlib.h>

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: ombrivox-gui-demo --scene NAME --png FILE [--scale S] [--input AUDIO]\n       "
      "ombrivox-gui-demo --list\n       ombrivox-gui-demo --copy TEXT\n       "
      "ombrivox-gui-demo --paste\n       ombrivox-gui-demo --window [--opengl] --scene NAME\n       "
      "ombrivox-gui-demo --manual DIR\n       ombrivox-gui-demo --editor-manual DIR\n       ombrivox-gui-demo --generator-manual DIR\n");
  return 2;
}

int Copy(const std::string& utf8);

}  // namespace

int RunWindow(const std::string& scene, bool openGL);
int RunManual(const std::string& folder);
int RunEditorManual(const std::string& folder);
int RunGeneratorManual(const std::string& folder);

namespace {

int Copy(const std::string& utf8) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ombrivox-gui-demo: the X display does not open\n");
    return 1;
  }
  platform::x11::Clipboard clipboard(display);
  const std::u16string text = platform::x11::DecodeSelectionText(
      platform::x11::SelectionTarget::kUtf8String, reinterpret_cast<const uint8_t*>(utf8.data()),
      utf8.size());
  if (!clipboard.SetText(text)) {
    std::fprintf(stderr, "ombrivox-gui-demo: the clipboard cannot be owned\n");
    return 1;
  }
  XSync(display, False);
  // The clipboard is ours before the command returns, so a paste right after it finds it; the
  // rest of the work goes on in the background, as xclip does.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child > 0) _exit(0);
  while (clipboard.OwnsSelection()) {
    XEvent event;
    XNextEvent(display, &event);
    clipboard.HandleEvent(&event);
  }
  XCloseDisplay(display);
  return 0;
}

int Paste() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ombrivox-gui-demo: the X display does not open\n");
    return 1;
  }
  int result = 1;
  {
    platform::x11::Clipboard clipboard(display);
    std::u16string text;
    if (clipboard.GetText(text)) {
      const std::string utf8 =
          platform::x11::EncodeSelectionText(platform::x11::SelectionTarget::kUtf8String, text);
      std::fwrite(utf8.data(), 1, utf8.size(), stdout);
      result = 0;
    } else {
      std::fprintf(stderr, "ombrivox-gui-demo: the clipboard holds no text\n");
    }
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene, png;
  int scale = 1;
  bool window = false;
  bool openGL = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      for (const YDemoScene& s : DemoScenes()) std::printf("%s\t%s\n", s.name, s.description);
      return 0;
    }
    if (arg == "--paste") return Paste();
    if (arg == "--window") {
      window = true;
      continue;
    }
    if (arg == "--opengl") {
      openGL = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (arg == "--copy") return Copy(argv[i + 1]);
    if (arg == "--manual") return RunManual(argv[i + 1]);
    if (arg == "--editor-manual") return RunEditorManual(argv[i + 1]);
    if (arg == "--generator-manual") return RunGeneratorManual(argv[i + 1]);
    if (arg == "--scene") {
      scene = argv[++i];
    } else if (arg == "--png") {
      png = argv[++i];
    } else if (arg == "--input") {
      DemoInputFile() = argv[++i];
    } else if (arg == "--scale") {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || value < 1 || value > 16) {
        std::fprintf(stderr, "--scale takes a whole factor from 1 to 16\n");
        return 2;
      }
      scale = static_cast<int>(value);
    } else {
      return Usage();
    }
  }
  if (window && !scene.empty()) return RunWindow(scene, openGL);
  if (scene.empty() || png.empty()) return Usage();
  for (const YDemoScene& s : DemoScenes()) {
    if (scene != s.name) continue;
    YBitmap bitmap;
    try {
      DrawScene(s, bitmap, scale);
      YMediumString path;
      path.AssignUtf8(png.data(), static_cast<int64_t>(png.size()));
      bitmap.SavePng(YString(path));
    } catch (const YException& e) {
      YMemoryBuffer message = YString::ToUtf8(e.message, true);
      std::fprintf(stderr, "ombrivox-gui-demo: %s\n", reinterpret_cast<const char*>(message.data));
      message.Clear();
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "ombrivox-gui-demo: no scene \"%s\" (--list names them)\n", scene.c_str());
  return 2;
}
