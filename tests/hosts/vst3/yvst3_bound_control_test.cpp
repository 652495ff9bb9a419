// A value control bound to a parameter of a plug-in behind the VST 3 adapter: the host sees
// the user's drag as one edit, begun at the press, performed as the value moves and ended
// at the release.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/controls/value_test_util.h"
#include "plugin/yparameter.h"
#include "vst3_test_host.h"

namespace {

using namespace vst3test;
using E = YControlEvent;

// What binding a control to a parameter does: the parameter takes the control's changes and
// reports them, and the control's input reaches the parameter's gesture event.
class Binding : public YEventReceiver {
 public:
  Binding(YParameter& bound, YControl& control) : parameter(bound) {
    control.changeEvent.AddHandler(this, &Binding::OnChange);
    control.rawInputEvent.AddHandler(this, &Binding::OnInput);
  }
  void OnChange(YEventArgs* args) {
    static_cast<void>(args);
    parameter.SetValueAndNotify(true, false, true);
  }
  void OnInput(YRawInputArgs* args) {
    YGestureArgs gesture;
    gesture.sender = &parameter;
    gesture.event = args->event;
    parameter.Gesture.ExecuteImmediately(&gesture);
  }
  YParameter& parameter;
};

TEST(Vst3BoundControl, ADragOfABoundControlIsOneEditForTheHost) {
  auto* plugin = new TestPlugin();
  AdapterHolder a(new yvst3::YAudioPluginVST3Adapter(plugin));
  a->initialize(nullptr);
  Handler handler;
  a->setComponentHandler(&handler);
  valuetest::Bench b;
  auto* knob = b.Put(new YDragValueControl(&b.owner, YString("Mode"), plugin->mode.GetValueObject(), false));
  Binding binding(plugin->mode, *knob);
  ASSERT_EQ(knob->stepInterval, 250) << "four steps";

  b.Send(E::kLeftDown, 30, 40, E::kLeftButton);
  // 63 pixels up are 252 units: one step.
  b.Send(E::kMouseMove, 30, -23, E::kLeftButton);
  b.Send(E::kLeftUp, 30, 40);
  GlobalEventQueue.ExecutePendingEvents();
  a->RunUserInterfaceWork();

  EXPECT_EQ(plugin->mode.value.Get(), 2);
  std::vector<Edit> seen;
  for (const Edit& e : handler.Edits()) {
    if (e.id == 1) seen.push_back(e);
  }
  const std::vector<Edit> expected = {{"begin", 1, 0}, {"perform", 1, 2.0 / 3.0}, {"end", 1, 0}};
  EXPECT_EQ(seen, expected);
  delete knob;
  a->setComponentHandler(nullptr);
}

}  // namespace
