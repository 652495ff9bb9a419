#pragma once
// What the menu tests share: a 1920 x 1080 headless screen with an owner window, a style
// with 10-pixel rows, scripted steps for the modal loop and key presses.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../window/window_test_util.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controls/ylistbox.h"
#include "gui/window/ycontrolwindow.h"
#include "text_util.h"

namespace menutest {

using E = YControlEvent;

using testutil::T;

// A style with rows of 10 pixels at least.
class RowStyle : public YFlatTestStyle {
 public:
  // The menus' places are written for windows without frames.
  RowStyle() { framed = false; }
  int32_t GetMetric(int32_t index) const override {
    return index == YListBox::kMetricDefaultItemHeight ? 10 : 0;
  }
};

// An owner window on a 1920 x 1080 screen, menus in the row style.
struct MenuScreen : windowtest::SoftwareScreen {
  MenuScreen() : previousStyle(YControl::GetDefaultStyle()) {
    YControl::SetDefaultStyle(&style);
    windows.workArea = {0, 0, 1919, 1079};
    owner.size = YExtent{400, 300};
    ycontrolwindow::CreateNativeWindow(&owner, 1, false);
    ycontrolwindow::ShowWindow(&owner);
    windows.SetCursorPos(nullptr, YPoint{100, 100});
  }
  ~MenuScreen() { YControl::SetDefaultStyle(previousStyle); }
  // Runs the steps in order once the modal loop waits for input.
  void Script(std::vector<std::function<void()>> steps) {
    script = std::move(steps);
    next = 0;
    windows.dialogResponder = [this](YWindowControl*) {
      while (next < script.size()) script[next++]();
    };
  }
  RowStyle style;
  YStyle* previousStyle;
  windowtest::QuestionWindow owner{"Owner"};
  std::vector<std::function<void()>> script;
  size_t next = 0;
};

inline void Key(YControl* window, int32_t key) {
  YControlEvent down;
  down.type = E::kKeyDown;
  down.key = key;
  EXPECT_NE(window->DispatchEvent(down), 0) << key;
  YControlEvent up = down;
  up.type = E::kKeyUp;
  window->DispatchEvent(up);
}

}  // namespace menutest
