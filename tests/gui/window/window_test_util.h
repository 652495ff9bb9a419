#pragma once
// What the window tests share: a data root of their own (OMBRIVOX_DATA_HOME) with the GPU
// settings reset around it, the warning boxes shown meanwhile, and a control that paints
// one colour and answers clicks like a two-button question box.
#include <stdlib.h>

#include <string>
#include <vector>

#include "gui/draw/ydrawer.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yfile.h"
#include "temp_files.h"
#include "text_util.h"
#include "win32/message_box.h"

namespace windowtest {

// Every warning box of the test, as UTF-8; the hook also runs what a test wants done while
// a box is open.
inline std::vector<std::string>& Warnings() {
  static std::vector<std::string> warnings;
  return warnings;
}
inline void (*&WhileBoxOpen())() {
  static void (*call)() = nullptr;
  return call;
}
inline int RecordBox(const char16_t* text, const char16_t*, uint32_t) {
  std::string utf8;
  for (const char16_t* c = text; c != nullptr && *c != 0; ++c)
    utf8.push_back(static_cast<char>(*c));
  Warnings().push_back(utf8);
  if (WhileBoxOpen() != nullptr) WhileBoxOpen()();
  return 1;
}

class Environment {
 public:
  Environment() : previousHook(platform::SetMessageBoxHook(&RecordBox)) {
    const char* old = getenv("OMBRIVOX_DATA_HOME");
    hadOld = old != nullptr;
    if (hadOld) previous = old;
    setenv("OMBRIVOX_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
    ydatafolders::ResetSpecialFolders();
    ygpu::ResetSettings();
    Warnings().clear();
    WhileBoxOpen() = nullptr;
  }
  ~Environment() {
    platform::SetMessageBoxHook(previousHook);
    if (hadOld) {
      setenv("OMBRIVOX_DATA_HOME", previous.c_str(), 1);
    } else {
      unsetenv("OMBRIVOX_DATA_HOME");
    }
    ydatafolders::ResetSpecialFolders();
    ygpu::ResetSettings();
    WhileBoxOpen() = nullptr;
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The path of "GPU.xml" in the brand's user data folder.
  std::string GpuFile() const { return testutil::S(ygpu::GpuSettingsPath()); }
  void WriteGpuFile(const std::string& text) const { testutil::WriteFile(GpuFile(), text); }

  testutil::TempFolder folder;

 private:
  platform::MessageBoxHook previousHook;
  bool hadOld = false;
  std::string previous;
};

// A headless screen of 1280 x 720 whose windows draw in software.
struct SoftwareScreen {
  SoftwareScreen() {
    ygpu::Settings().Enable = 0;
    windows.workArea = {0, 0, 1279, 719};
  }
  YHeadlessWindowSystem windows;
};

// A window that fills what it paints with one colour; a click ends it as a question box
// would: Yes in its left half, No in its right half.
class QuestionWindow : public YWindowControl {
 public:
  explicit QuestionWindow(const char* windowName, YColor fill = 0xFF336699u)
      : YWindowControl(nullptr, YString::ConstructFromAscii(windowName)), colour(fill) {}

  void Paint(YDrawer& drawer) override {
    const YRect whole{0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1};
    drawer.FillRectangle(whole, colour, YBlendMode::AlphaBlend);
    ++paints;
  }
  int32_t OnNativeEvent(const YNativeEvent& event) override {
    events.push_back(event.type);
    if (event.type != YNativeEvent::kMouseUp) return 0;
    int32_t width = 0;
    int32_t height = 0;
    GetSystem()->GetSize(this, width, height);
    GetSystem()->EndModal(this, event.x < width / 2 ? kModalYes : kModalNo);
    return 1;
  }
  void RescaleWindow(double oldScale, double newScale) override {
    rescales.push_back({oldScale, newScale});
  }
  void OnSizeChanged(int32_t width, int32_t height) override { sizes.push_back({width, height}); }

  YColor colour;
  int32_t paints = 0;
  std::vector<int32_t> events;
  std::vector<std::pair<double, double>> rescales;
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

}  // namespace windowtest
