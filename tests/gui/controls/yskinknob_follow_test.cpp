// The follower chain of skinned knobs and sliders ("followprevctrl"): a repaint of a leader
// reaches every later control of its chain and none before it, and a control that goes
// leaves no pointer behind in its neighbours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinslider.h"

namespace {

std::vector<std::string>* invalidated = nullptr;

template <class Base>
class Counted : public Base {
 public:
  Counted(YControl* parentControl, const char* controlName)
      : Base(parentControl, YString::ConstructFromAscii(controlName), nullptr, false),
        tag(controlName) {}
  void Invalidate() override {
    if (invalidated != nullptr) invalidated->push_back(tag);
    Base::Invalidate();
  }
  std::string tag;
};

struct Chain {
  Chain() : root(YControl::MakeGuiRoot()) { invalidated = &log; }
  ~Chain() { invalidated = nullptr; }
  std::vector<std::string> Repaint(YControl* control) {
    log.clear();
    control->Invalidate();
    return log;
  }
  std::vector<std::string> log;
  std::unique_ptr<YControl> root;
};

TEST(SkinKnobFollowers, ARepaintRunsDownTheChainOnly) {
  Chain c;
  auto* slider = new Counted<YSkinSlider>(c.root.get(), "s");
  auto* first = new Counted<YSkinKnob>(c.root.get(), "a");
  auto* second = new Counted<YSkinKnob>(c.root.get(), "b");
  auto* third = new Counted<YSkinKnob>(c.root.get(), "c");
  second->Follow(first);
  third->Follow(second);
  EXPECT_EQ(c.Repaint(first), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(c.Repaint(second), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(c.Repaint(third), (std::vector<std::string>{"c"}));
  first->Follow(slider);
  EXPECT_EQ(c.Repaint(slider), (std::vector<std::string>{"s", "a", "b", "c"}))
      << "a slider leads as well";

  // The middle of the chain goes: its neighbours forget it.
  delete second;
  EXPECT_EQ(first->followingControl, nullptr);
  EXPECT_EQ(third->followedControl, nullptr);
  EXPECT_EQ(c.Repaint(first), (std::vector<std::string>{"a"}));
  delete slider;
  EXPECT_EQ(first->followedControl, nullptr);
  delete first;
  delete third;
}

}  // namespace
