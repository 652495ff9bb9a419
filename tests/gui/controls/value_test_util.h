#pragma once
// What the value-control tests share: a shown owner window on a headless screen with the
// control placed in it, input sent through the window, and value objects to edit.
#include <string>
#include <vector>

#include "../window/dialog_test_util.h"
#include "controls_test_util.h"
#include "gui/controls/yvaluecontrol.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace valuetest {

using controlstest::Counter;
using controlstest::Place;
using E = YControlEvent;

// A value from 0 to 4000 whose increment is 1, at its default 2000.
inline YDoubleValue* Units() { return new YDoubleValue(nullptr, 2000, 0, 4000); }

struct Bench : dialogtest::Screen {
  // The control at (10, 10), 60 x 40, in the shown owner window.
  template <typename C>
  C* Put(C* control) {
    Place(control, 10, 10, 60, 40);
    owner.UpdateWindowPositions();
    control->changeEvent.AddHandler(&changes, &Counter::OnEvent);
    return control;
  }
  int32_t Send(int32_t type, int32_t x, int32_t y, uint8_t modifiers = 0) {
    YControlEvent event;
    event.type = type;
    event.position = {x, y};
    event.modifiers = modifiers;
    event.sender = &owner;
    return owner.DispatchEvent(event);
  }
  int32_t Wheel(int32_t delta, uint8_t modifiers = 0) {
    YControlEvent event;
    event.type = E::kMouseWheel;
    event.position = {30, 30};
    event.wheelDelta = delta;
    event.modifiers = modifiers;
    return owner.DispatchEvent(event);
  }
  int32_t Key(YControl* control, int32_t key, uint8_t modifiers = 0) {
    YControlEvent event;
    event.type = E::kKeyDown;
    event.key = key;
    event.modifiers = modifiers;
    return control->ProcessEvent(event);
  }
  Counter changes;
};

// A parameter that only keeps its normalized value, for controls bound to one.
class PlainParameter : public YParameter {
 public:
  double GetNormalized() override { return normalized; }
  bool SetNormalized(double x) override {
    const bool moved = x != normalized;
    normalized = x;
    return moved;
  }
  double normalized = 0;
};

inline double Of(const YValueControl* c) { return static_cast<const YDoubleValue*>(c->value)->Get(); }

struct Steps {
  explicit Steps(std::vector<std::string> names) : texts(std::move(names)) {
    for (const std::string& t : texts) pointers.push_back(t.c_str());
  }
  // The texts are copied, so the item table points at this object's own.
  Steps(const Steps& other) : Steps(other.texts) {}
  Steps& operator=(const Steps&) = delete;
  YChoiceValue* Make() { return new YChoiceValue(nullptr, pointers.data(), static_cast<int32_t>(pointers.size()), 0); }
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
};

}  // namespace valuetest
