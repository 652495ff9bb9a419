// ombrivox-gui-demo --scene NAME --png FILE [--scale S]
// Renders a named scene through the software drawer and writes it as a PNG file; --scale
// enlarges the picture by a whole factor, pixel for pixel, or, for a scene that draws at a
// scale (the style gallery), draws it at that scale. --list names the scenes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "scenes.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: ombrivox-gui-demo --scene NAME --png FILE [--scale S]\n       "
               "ombrivox-gui-demo --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene, png;
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      for (const YDemoScene& s : DemoScenes()) std::printf("%s\t%s\n", s.name, s.description);
      return 0;
    }
    if (i + 1 >= argc) return Usage();
    if (arg == "--scene") {
      scene = argv[++i];
    } else if (arg == "--png") {
      png = argv[++i];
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
  if (scene.empty() || png.empty()) return Usage();
  for (const YDemoScene& s : DemoScenes()) {
    if (scene != s.name) continue;
    YBitmap bitmap;
    try {
      if (s.drawScaled != nullptr) {
        s.drawScaled(bitmap, scale);
      } else {
        s.draw(bitmap);
        if (scale > 1) bitmap.Resize({bitmap.GetWidth() * scale, bitmap.GetHeight() * scale}, 0);
      }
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
