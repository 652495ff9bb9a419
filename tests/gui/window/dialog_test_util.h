#pragma once
// What the dialog tests share: a shown owner window with the flat test style on a headless
// screen, and the keys and clicks a user gives a modal dialog through the responder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controlbase/yflatteststyle.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ystatic.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"
#include "text_util.h"
#include "window_test_util.h"

namespace dialogtest {

inline void Key(YControl* window, int32_t type, int32_t key, char16_t character = 0) {
  YControlEvent event;
  event.type = type;
  event.key = key;
  event.character = character;
  event.sender = window;
  window->DispatchEvent(event);
}
inline void PressKey(YControl* window, int32_t key) {
  Key(window, YControlEvent::kKeyDown, key);
  Key(window, YControlEvent::kKeyUp, key);
}
// The message of a message box window, or "not a box" for any other window.
inline std::string BoxText(YWindowControl* window) {
  auto* box = dynamic_cast<YMessageBoxWindow*>(window);
  if (box == nullptr) return "not a box";
  YString text;
  YSharedCaption::GetText(box->messageControl->GetCaptionHandle(), text);
  return testutil::S(text);
}

inline void PressEnter(YControl* window) { PressKey(window, YControlEvent::kVkEnter); }
inline void PressEscape(YControl* window) { PressKey(window, YControlEvent::kVkEscape); }
inline void TypeText(YControl* window, const char* text) {
  for (const char* c = text; *c != 0; ++c) {
    Key(window, YControlEvent::kCharacter, 0, static_cast<char16_t>(*c));
  }
}

struct Screen : windowtest::SoftwareScreen {
  using Style = YFlatTestStyle;
  Screen() {
    owner.style = &style;
    owner.size = YExtent{400, 300};
    ycontrolwindow::CreateNativeWindow(&owner, 1, false);
    ycontrolwindow::ShowWindow(&owner);
    windows.dialogResponder = [this](YWindowControl* window) {
      if (window == nullptr || answers.empty()) return;
      std::function<void(YWindowControl*)> answer = std::move(answers.front());
      answers.erase(answers.begin());
      answer(window);
    };
  }
  // The next modal loop that waits runs answer once with its window; a loop left without an
  // answer ends cancelled.
  void Answer(std::function<void(YWindowControl*)> answer) { answers.push_back(std::move(answer)); }
  std::vector<std::function<void(YWindowControl*)>> answers;
  windowtest::Environment env;
  YFlatTestStyle style;
  windowtest::QuestionWindow owner{"Owner"};
};

// A GUI module on the headless system, which the manager owns from here on: the framework's
// warning box and context help are in place.
struct Gui {
  Gui() : windows(new YHeadlessWindowSystem()) {
    windows->workArea = {0, 0, 1279, 719};
    module = std::make_unique<YWindowsModule>();
    module->InitializeGui(YXmlItem(), windows);
  }
  windowtest::Environment env;
  YHeadlessWindowSystem* windows;
  std::unique_ptr<YWindowsModule> module;
};

}  // namespace dialogtest
