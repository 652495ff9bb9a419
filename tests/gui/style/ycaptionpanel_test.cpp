// The caption bar a textured style builds from real controls: which window buttons it shows,
// how caption buttons join it and reach their own click events, what a double click does,
// and how its size and removal reach the control.
#include "gui/style/ycaptionpanel.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/yevent.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/image/yfont.h"
#include "gui/style/ytexturedstyle.h"
#include "plugin/ycontrolevent.h"
#include "text_util.h"

namespace {

// A window 300 wide with a caption strip 24 high. The four content borders all differ, so a test
// notices if two of them are swapped.
struct Scene {
  Scene() {
    window.size = {300, 120};
    window.controlType = kControlWindow;
    window.captionType = 2;
    window.caption = YString::ConstructFromAscii("Title");
    YStyleCaption& c = style.window.normalcaption;
    c.captionimageheight = 24;
    c.contentleftborder = 3;
    c.contentrightborder = 5;
    c.contenttopborder = 2;
    c.contentbottomborder = 4;
  }
  // Builds or refreshes the panel and then lays it out. Styling and geometry come last because
  // positions and sizes are read from the returned panel. The result is null when the window has
  // no caption, and calling it again on the same window is allowed.
  YCaptionPanel* Update() {
    style.UpdateCaptionPanel(&window);
    window.flags.windowLaidOut = 1;
    YCaptionPanel* panel = FindCaptionPanel(&window);
    if (panel != nullptr) panel->ApplyStyle();
    window.UpdateGeometryTree();
    return panel;
  }
  // The style is declared first, so the window and the root are destroyed while it still exists.
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
};

using testutil::T;

// A child that is hidden and a child that was never made both count as not shown.
bool Shows(YCaptionPanel* panel, const char* name) {
  for (YControl* child : panel->children) {
    if (child->name == T(name)) return child->flags.visible != 0;
  }
  return false;
}

struct Counter : YEventReceiver {
  void OnClick(YEventArgs*) { ++clicks; }
  int32_t clicks = 0;
};

}  // namespace

TEST(CaptionPanel, SitsOverTheCaptionStripWithItsSpacerFirst) {
  Scene s;
  YCaptionPanel* panel = s.Update();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name, T("CaptionPanel"));
  EXPECT_EQ(panel->position.x, 3);
  EXPECT_EQ(panel->position.y, 2);
  // 300 less the side borders 3 and 5 leaves 292; below, 24 less 2 and 4 leaves a height of 18.
  EXPECT_EQ(panel->size.x, 300 - 3 - 5);
  EXPECT_EQ(panel->size.y, 24 - 2 - 4);
  EXPECT_EQ(panel->GetChild(0), panel->spacer);
  EXPECT_EQ(panel->spacer->name, T("Dummy"));
  // Neither has a look of its own.
  EXPECT_EQ(panel->flags.transparent, 1);
  EXPECT_EQ(panel->spacer->flags.transparent, 1);
  // The spacer takes what the buttons leave.
  ASSERT_NE(panel->closeButton, nullptr);
  // The spacer, the close button and the layout border on both sides of each must add up to the
  // full 292, with no gap and no overlap.
  EXPECT_EQ(panel->spacer->size.x + panel->closeButton->size.x +
                2 * panel->closeButton->effectiveLayoutBorder.x + 2 * panel->spacer->effectiveLayoutBorder.x,
            panel->size.x);
  EXPECT_EQ(panel->helpButton, nullptr);
}

// The caption is measured upper-cased as the window asks for its caption, whatever its other
// text asks for.
TEST(CaptionPanel, TheCaptionFollowsTheCaptionsOwnUpperCaseSwitch) {
  // The general upper-case switches are on throughout, so a spacer that followed them instead of
  // the caption's own flag would fail in the first pass.
  Scene s;
  s.style.enableUpperCase = 1;
  s.window.flags.upperCase = 1;
  for (const uint8_t caption : {uint8_t{0}, uint8_t{1}}) {
    s.window.flags.captionUpperCase = caption;
    YCaptionPanel* panel = s.Update();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->spacer->captionUpperCase, caption != 0);
  }
}

TEST(CaptionPanel, ShowsTheWindowButtonsTheWindowAllows) {
  struct Case {
    bool collapsable;
    bool resizable;
    uint8_t buttons;
    bool collapse, maximize, close;
  };
  // 31 sets the five low bits, and clearing one takes a button away: 1 for Close, 2 for Maximize,
  // 16 for Collapse. For the last two the bit is not enough, as the window must also be resizable
  // or collapsable: in the first row 31 still shows Close alone.
  const Case cases[] = {{false, false, 31, false, false, true},
                        {true, false, 31, true, false, true},
                        {true, false, 31 & ~16, false, false, true},
                        {false, true, 31, false, true, true},
                        {false, true, 31 & ~2, false, false, true},
                        {false, false, 31 & ~1, false, false, false}};
  for (const Case& c : cases) {
    Scene s;
    s.window.flags.collapsable = c.collapsable ? 1 : 0;
    s.window.flags.resizableX = s.window.flags.resizableY = c.resizable ? 1 : 0;
    s.window.captionButtons = c.buttons;
    YCaptionPanel* panel = s.Update();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Shows(panel, "Collapse"), c.collapse);
    EXPECT_EQ(Shows(panel, "Maximize"), c.maximize);
    EXPECT_EQ(Shows(panel, "Close"), c.close);
    EXPECT_FALSE(Shows(panel, "Help"));
  }
}

TEST(CaptionPanel, AControlWithoutACaptionGetsNoPanelAndALostCaptionHidesIt) {
  Scene s;
  s.window.captionType = 0;
  EXPECT_EQ(s.Update(), nullptr);
  s.window.captionType = 2;
  YCaptionPanel* panel = s.Update();
  ASSERT_NE(panel, nullptr);
  s.window.captionType = 0;
  s.style.UpdateCaptionPanel(&s.window);
  // The panel is hidden and not deleted, so the pointer taken earlier is still the one that is
  // found.
  EXPECT_EQ(FindCaptionPanel(&s.window), panel);
  EXPECT_EQ(panel->flags.visible, 0);
}

TEST(CaptionPanel, CaptionButtonsJoinInTheirOrderAndRunTheirClickEventsOnce) {
  Scene s;
  // Second is added before First, so the expected positions can only come from the order field and
  // not from the sequence of AddPart calls.
  auto* second = new YCaptionButton(T("Second"), YCaptionHandle(), false);
  auto* first = new YCaptionButton(T("First"), YCaptionHandle(), false);
  second->order = 2;
  first->order = 1;
  // A minimum width keeps the buttons from being empty, so that their left edges differ and the
  // strict comparisons below mean something.
  first->minWidth = second->minWidth = 10;
  s.window.AddPart(second);
  s.window.AddPart(first);
  s.window.captionButtons = 1;  // Close only
  Counter counter;
  first->ClickEvent.AddHandler(&counter, &Counter::OnClick);
  YCaptionPanel* panel = s.Update();
  ASSERT_NE(panel, nullptr);
  auto* firstButton = dynamic_cast<YButton*>(s.style.GetCaptionButtonControl(first));
  auto* secondButton = dynamic_cast<YButton*>(s.style.GetCaptionButtonControl(second));
  ASSERT_NE(firstButton, nullptr);
  ASSERT_NE(secondButton, nullptr);
  EXPECT_EQ(CaptionButtonOf(firstButton), first);
  EXPECT_LT(firstButton->position.x, secondButton->position.x);
  EXPECT_LT(secondButton->position.x, panel->closeButton->position.x);
  // The two caption buttons plus Close.
  EXPECT_EQ(panel->buttonCount, 3);
  // A second update keeps the buttons.
  s.Update();
  EXPECT_EQ(s.style.GetCaptionButtonControl(first), firstButton);
  firstButton->Click({1, 1});
  // Click only queues the event; the handler runs when the queue is executed. The count of 1 also
  // shows that the second update did not connect the button twice.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(counter.clicks, 1);

  s.style.RemoveCaptionPanel(&s.window);
  EXPECT_EQ(FindCaptionPanel(&s.window), nullptr);
  // Removing the panel takes the built controls away but leaves the caption buttons alive, with
  // their link to the control cleared.
  EXPECT_EQ(first->control, nullptr);
  EXPECT_EQ(second->control, nullptr);
}

// Reads the switch state inside the handler, which shows that the state was written before the
// event was raised and not after it.
struct ClickRecorder : YEventReceiver {
  void OnClick(YEventArgs* args) {
    ++clicks;
    sender = args->sender;
    data = args->data;
    state = static_cast<YCaptionButton*>(args->data)->switchState.Get();
  }
  int32_t clicks = 0;
  void* sender = nullptr;
  void* data = nullptr;
  bool state = false;
};

TEST(CaptionPanel, CheckCaptionClickWritesTheButtonsStateIntoItsCaptionButtonAtOnce) {
  Scene s;
  bool linked = false;
  auto* part = new YCaptionButton(T("Hold"), YCaptionHandle(), true, &linked);
  part->flags |= YCaptionButton::kSwitch;
  s.window.AddPart(part);
  ClickRecorder recorder;
  part->ClickEvent.AddHandler(&recorder, &ClickRecorder::OnClick);
  s.Update();
  auto* button = dynamic_cast<YButton*>(s.style.GetCaptionButtonControl(part));
  ASSERT_NE(button, nullptr);
  // Declared outside the loop because the button keeps the address of this variable while it is in
  // the group.
  int32_t group = 0;
  struct Case {
    bool inGroup;
    int32_t groupValue;
    int32_t switched;
    bool expected;
  };
  // In a group the group's value decides, whatever the button's own switch says.
  for (const Case c : {Case{false, 0, 1, true}, Case{false, 0, 0, false}, Case{true, 3, 0, true},
                       Case{true, 2, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.inGroup << c.groupValue << c.switched);
    button->SetGroupVariable(c.inGroup ? &group : nullptr);
    // In a group the button counts as on when the variable equals 3. So group value 3 gives true
    // although the switch is 0, and group value 2 gives false although the switch is 1.
    button->SetSwitchedValue(3);
    group = c.groupValue;
    button->switched.Put(c.switched);
    // The linked variable starts with the opposite value, so the check passes only if the click
    // really wrote to it.
    linked = !c.expected;
    const int32_t before = recorder.clicks;
    CheckCaptionClick(button);
    // At once, not at the next tick.
    EXPECT_EQ(recorder.clicks, before + 1);
    EXPECT_EQ(linked, c.expected);
    EXPECT_EQ(recorder.state, c.expected);
    EXPECT_EQ(recorder.sender, &s.window);
    EXPECT_EQ(recorder.data, part);
  }
  // A button that was not built for a caption button, even one with a pointer, does nothing.
  YButton stranger(&s.window, T("X"), YCaptionHandle());
  // The pointer names a real caption button, yet the call must not raise its event: a matching
  // pointer does not make a button one that the panel built.
  stranger.pointer = part;
  CheckCaptionClick(&stranger);
  CheckCaptionClick(&s.window);
  // One click for each of the four cases, and none from the two calls above.
  EXPECT_EQ(recorder.clicks, 4);
}

TEST(CaptionPanel, ADoubleClickOrTheCollapseButtonTogglesACollapsibleWindow) {
  Scene s;
  s.window.flags.collapsable = 1;
  s.window.collapsedSize = {300, 24};
  YCaptionPanel* panel = s.Update();
  ASSERT_NE(panel, nullptr);
  YControlEvent event;
  event.type = YControlEvent::kLeftDoubleClick;
  // The double click is handled directly and collapses the window at once, while the button's
  // click further down has to pass through the event queue.
  panel->ProcessEvent(event);
  EXPECT_TRUE(s.window.IsCollapsed());
  ASSERT_NE(panel->collapseButton, nullptr);
  panel->collapseButton->Click({1, 1});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_FALSE(s.window.IsCollapsed());
}

TEST(CaptionPanel, TheSpacerAsksForTheCaptionTextAndTheCaptionSizeForThePanel) {
  Scene s;
  // Before the panel exists the caption asks for no width; the same call returns the panel's
  // minimal width once it has been built.
  YStyleSize before = s.style.GetCaptionSize(&s.window);
  EXPECT_EQ(before.x, 0);
  YCaptionPanel* panel = s.Update();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->spacer->captionFont, nullptr);
  // The text width plus a fixed 8. The panel's own minimum has to hold this and the side borders 3
  // and 5 as well.
  EXPECT_EQ(panel->spacer->GetMinimalSize().x, panel->spacer->captionFont->GetTextWidth(s.window.caption) + 8);
  const YStyleSize size = s.style.GetCaptionSize(&s.window);
  EXPECT_EQ(size.x, panel->minimalSize.x);
  EXPECT_GE(size.x, panel->spacer->GetMinimalSize().x + 3 + 5);
}

TEST(CaptionPanel, ButtonsThatFollowTheContentsRestWhileTheContentsAreSwitchedOff) {
  Scene s;
  auto* follows = new YCaptionButton(T("Presets"), YCaptionHandle(), false);
  auto* stays = new YCaptionButton(T("Enable"), YCaptionHandle(), true);
  // The option bit 0x10 makes a button follow the owner's EnabledSubControls flag.
  stays->flags &= static_cast<uint8_t>(~0x10);
  s.window.AddPart(follows);
  s.window.AddPart(stays);
  // Both passes use the same scene, so the second one shows that an update enables a button which
  // the first had switched off.
  for (const bool contents : {false, true}) {
    SCOPED_TRACE(contents);
    s.window.flags.enablesChildren = contents ? 1 : 0;
    s.Update();
    YControl* followsButton = s.style.GetCaptionButtonControl(follows);
    YControl* staysButton = s.style.GetCaptionButtonControl(stays);
    ASSERT_NE(followsButton, nullptr);
    ASSERT_NE(staysButton, nullptr);
    EXPECT_EQ(followsButton->flags.enabled != 0, contents);
    EXPECT_TRUE(staysButton->flags.enabled);
  }
}
