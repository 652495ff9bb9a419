#pragma once
// The editor's tests run on the headless window system; a plain control of it stands for a
// parent or a subclass's editor control.
#include "gui/window/yheadlesswindowsystem.h"

namespace testhost {

// The name the tests of other folders still use for the headless system.
using FakeWindowSystem = YHeadlessWindowSystem;

class FakeControl : public YWindowControl {
 public:
  explicit FakeControl(const char* controlName)
      : YWindowControl(nullptr, YString::ConstructFromAscii(controlName)) {}
};

}  // namespace testhost
