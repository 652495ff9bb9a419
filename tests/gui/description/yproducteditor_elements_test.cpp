// The product editor's element kinds beyond the plain value controls: the lock switch shared
// by several multiparameters, the order control with its items and enabling parameters, the
// meter display, the trigger and preset-step switches with the number they carry, the XY
// pad's partners, the documentation flag, and the builders other subsystems register for
// the analysis displays and the presets button. Each is built from a small description on a
// plug-in with real multiparameters, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../controls/skin_test_util.h"
#include "control/link_host.h"
#include "control/ymultiparameter.h"
#include "core/ycolor.h"
#include "gui/controls/ymeterelement.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinneedle.h"
#include "gui/controls/yskinordercontrol.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinxypad.h"
#include "gui/description/yproducteditor.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "plugin/yguidescription.h"
#include "text_util.h"

namespace {

using linkhost::LinkHostPlugin;
using linkhost::LoadMulti;
using linkhost::SetNumber;
using linkhost::SetText;
using testutil::S;
using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

struct Rig {
  Rig() : plugin(10) {
    plugin.Initialize();
    plugin.guiDescription = std::make_unique<YGuiDescription>();
    editor = std::make_unique<CustomPluginEditor>(nullptr, YString("Editor"), &plugin);
    skintest::AddImage(editor->images, "plugin", 400, 300, 0xFF202020u);
    skintest::AddImage(editor->images, "Switch", 20, 40, 0xFFFFFFFFu);
    skintest::AddImage(editor->images, "Pad", 60, 60, 0xFF808080u);
  }
  // Multiparameter n (from 1) loaded from the texts and numbers.
  YMultiParameter& Multi(int n, std::initializer_list<std::pair<const char*, std::string>> texts,
                         std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    YXmlItem element;
    for (const auto& [key, text] : texts) SetText(element, key, text);
    for (const auto& [key, number] : numbers) SetNumber(element, key, number);
    YMultiParameter& multi = *plugin.Multi(n - 1);
    LoadMulti(multi, element);
    return multi;
  }
  YXmlItem& Element(Attributes attributes) {
    YXmlItem* element = plugin.guiDescription->root.AppendSubItem(YString("control"));
    for (const auto& [key, text] : attributes) SetText(*element, key, text);
    return *element;
  }
  // The build's error message, or "no error".
  std::string Build() {
    return skintest::ErrorOf([&] { editor->BuildControls(); });
  }
  YControl* Child(const char* name) {
    for (int32_t i = 0; i < editor->GetChildCount(); ++i) {
      if (S(editor->GetChild(i)->name) == name) return editor->GetChild(i);
    }
    return nullptr;
  }
  const YEditorPlacement* PlacementOf(const YControl* control) const {
    for (const YEditorPlacement& p : editor->placements) {
      if (p.control == control) return &p;
    }
    return nullptr;
  }

  linkhost::MultiParameterScope scope;
  YHeadlessWindowSystem windows;
  LinkHostPlugin plugin;
  std::unique_ptr<CustomPluginEditor> editor;
};

YBitmap PaintAlone(YControl& control) {
  YBitmap target;
  target.SetSize({control.size.x, control.size.y});
  target.Fill(0xFF000000u);
  YDrawerToYBitmap drawer(&target);
  control.PaintBackground(drawer);
  return target;
}

}  // namespace

// One lock switch over multiparameters 2 and 5: both point at 2's flag, the switch has two
// states whatever the element said, and switching it sets the flag that presets respect.
TEST(ProductEditorElements, ALockSwitchSharesTheFirstMultiparametersFlag) {
  Rig rig;
  YXmlItem& lock = rig.Element({{"type", "Lock"}, {"target", "2,5"}, {"pos", "10,20"}, {"image", "Switch"},
                                {"count", "5"}});
  ASSERT_EQ(rig.Build(), "no error");
  auto* control = dynamic_cast<YSkinSwitch*>(rig.Child("2,5"));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(S(lock.GetAttributeText(YHashedName(YString("count")), YString())), "2");
  YMultiParameter& owner = *rig.plugin.Multi(1);
  EXPECT_EQ(owner.PresetLock, &owner.OwnPresetLock);
  EXPECT_EQ(rig.plugin.Multi(4)->PresetLock, &owner.OwnPresetLock);
  EXPECT_EQ(rig.plugin.Multi(2)->PresetLock, nullptr);
  control->value->SetNormalized(1.0);
  EXPECT_EQ(owner.OwnPresetLock, 1);
  control->UpdateGeometry();
  EXPECT_EQ(PaintAlone(*control).GetRow(control->size.y / 2)[control->size.x / 2], 0xFFFFFFFFu);
  // No multiparameter lists the lock, but it has its place.
  EXPECT_EQ(owner.Controls.GetCount(), 0);
  const YEditorPlacement* placed = rig.PlacementOf(control);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->left, 10);
  EXPECT_EQ(placed->scaleX, &control->scaleX);
}

// Info "Low;Mid#Dynamics;High#FF8000" and a bold title: three items in their colours, the
// title as help; "enableparams" ties items 1 to 3 to multiparameters 4 to 6, whose values
// then decide which items are on.
TEST(ProductEditorElements, AnOrderControlTakesItsItemsFromInfoAndItsSwitchesFromTheElement) {
  Rig rig;
  rig.Multi(3, {{"Name", "Order"}, {"Info", "Low;Mid#Dynamics;High#FF8000<b>Bands</b>"},
                {"GUIEditorMode2", "Order"}});
  rig.Element({{"type", "order"}, {"target", "3"}, {"size", "90,20"}, {"enableparams", "4,5;6"}});
  // The items in their own order.
  rig.plugin.Multi(2)->Value.SetNormalized(0.0);
  ASSERT_EQ(rig.Build(), "no error");
  auto* order = dynamic_cast<YSkinOrderControl*>(rig.Child("3"));
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->GetItemCount(), 3);
  const char* names[] = {"Low", "Mid", "High"};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(S(order->items[i]->caption.Get()->text), names[i]);
  uint32_t first = 0;
  HSVToRGB(&first, 255, 128, 128);
  EXPECT_EQ(order->items[0]->color & 0xFFFFFFu, first & 0xFFFFFFu);
  EXPECT_EQ(order->items[1]->color, CategoryColor(YString("Dynamics")));
  EXPECT_EQ(order->items[2]->color, HexTextToColor(YString("FF8000")));
  EXPECT_EQ(S(order->help), "<b>Bands</b>");
  ASSERT_EQ(order->itemSwitches.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(order->itemSwitches[i], &rig.plugin.Multi(3 + i)->Value) << i;
  rig.plugin.Multi(4)->Value.SetNormalized(0.0);
  EXPECT_FALSE(order->IsItemOn(1));
  EXPECT_TRUE(order->IsItemOn(0));
  EXPECT_EQ(rig.plugin.Multi(2)->Controls.GetCount(), 1);

  // Switch references in the items' own texts, when the first item names one: a number
  // outside the list leaves its item without a switch.
  Rig named;
  named.Multi(3, {{"Name", "Order"}, {"Info", "A*4;B;C*12"}, {"GUIEditorMode2", "Order"}});
  named.Element({{"type", "order"}, {"target", "3"}, {"size", "90,20"}});
  ASSERT_EQ(named.Build(), "no error");
  auto* referenced = dynamic_cast<YSkinOrderControl*>(named.Child("3"));
  ASSERT_NE(referenced, nullptr);
  ASSERT_EQ(referenced->itemSwitches.size(), 3u);
  EXPECT_EQ(referenced->itemSwitches[0], &named.plugin.Multi(3)->Value);
  EXPECT_EQ(referenced->itemSwitches[1], nullptr);
  EXPECT_EQ(referenced->itemSwitches[2], nullptr);
  EXPECT_EQ(S(referenced->items[2]->caption.Get()->text), "C");
}

// The meter display fills from its start to the level in the first colour with a line of
// the second at the level; a "Meter down" multiparameter's graph hangs from the top.
TEST(ProductEditorElements, AMeterShowsTheLevelInItsColours) {
  const struct {
    const char* kind;
    int32_t graph;
    int32_t filledRow;  // a row of the 10 x 40 display inside the filled half
    int32_t emptyRow;
    int32_t lineRow;
  } cases[] = {
      {"Meter up", 0, 35, 5, 20},
      {"Meter down", 1, 5, 35, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Rig rig;
    YMultiParameter& meter = rig.Multi(7, {{"Name", "Level"}, {"Mode", "Meter"}, {"GUIEditorMode2", c.kind}});
    rig.Element({{"type", "meter"}, {"target", "7"}, {"pos", "100,50"}, {"size", "10,40"}, {"color1", "FF0000FF"},
                 {"color2", "00FF00FF"}, {"linesize", "2"}});
    ASSERT_EQ(rig.Build(), "no error");
    auto* display = dynamic_cast<YMeterElement*>(rig.Child("7"));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->graphs.size(), 1u);
    EXPECT_EQ(display->graphs[0].index, c.graph);
    EXPECT_EQ(display->size, (YExtent{10, 40}));
    EXPECT_EQ(display->flags.acceptsInput, 0);
    const YEditorPlacement* placed = rig.PlacementOf(display);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->scaleX, nullptr);
    EXPECT_EQ(placed->bottom, 89);

    meter.Value.SetNormalized(0.5);
    const YBitmap picture = PaintAlone(*display);
    const uint32_t fill = HexTextToColor(YString("FF0000FF"));
    const uint32_t line = HexTextToColor(YString("00FF00FF"));
    EXPECT_EQ(picture.GetRow(c.filledRow)[5], fill);
    EXPECT_EQ(picture.GetRow(c.emptyRow)[5], 0xFF000000u);
    EXPECT_EQ(picture.GetRow(c.lineRow)[5], line);
  }
}

// A Trigger switch and the preset step buttons carry a number for their handlers: the
// multiparameter's place in the list and the preset target's index.
TEST(ProductEditorElements, TriggerAndPresetStepSwitchesCarryTheirNumber) {
  Rig rig;
  YMultiParameter& trigger = rig.Multi(4, {{"Name", "Go"}, {"Mode", "Trigger"}});
  rig.plugin.guiDescription->AddPresetTarget(YString("FX"));
  rig.Element({{"type", "switch"}, {"target", "4"}, {"image", "Switch"}});
  rig.Element({{"target", "PresetNext"}, {"presetid", "fx"}, {"image", "Switch"}});
  rig.Element({{"target", "presetprev"}, {"image", "Switch"}});
  ASSERT_EQ(rig.Build(), "no error");
  int64_t number = -1;
  ASSERT_TRUE(rig.Child("4")->tags.FindValue(0, number));
  EXPECT_EQ(number, 3);
  ASSERT_TRUE(rig.Child("PresetNext")->tags.FindValue(0, number));
  EXPECT_EQ(number, 1);
  ASSERT_TRUE(rig.Child("presetprev")->tags.FindValue(0, number));
  EXPECT_EQ(number, 0);

  trigger.Value.SetNormalized(0.0);
  YEventArgs pressed;
  pressed.sender = rig.Child("4");
  static_cast<YSkinSwitch*>(rig.Child("4"))->switchedOnEvent.ExecuteImmediately(&pressed);
  EXPECT_EQ(trigger.Value.GetNormalized(), 1.0);
}

// The XY pad makes its two multiparameters partners; a later control of one of them clears
// that link again. A control shows its multiparameter's help and is documented unless the
// multiparameter says "GenerateDoc" 0.
TEST(ProductEditorElements, XYPartnersAndTheDocumentationFlagFollowTheMultiparameters) {
  Rig rig;
  rig.Multi(1, {{"Name", "X"}, {"Info", "Across"}}, {{"GenerateDoc", 0}});
  rig.Multi(2, {{"Name", "Y"}, {"Info", "Along"}});
  rig.Element({{"type", "xypad"}, {"target", "1"}, {"target2", "2"}, {"image", "Pad"}, {"size", "60,60"}});
  ASSERT_EQ(rig.Build(), "no error");
  YMultiParameter& x = *rig.plugin.Multi(0);
  YMultiParameter& y = *rig.plugin.Multi(1);
  EXPECT_EQ(x.XYPartner, &y.Value);
  EXPECT_EQ(y.XYPartner, &x.Value);
  YControl* pad = rig.Child("1");
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(S(pad->help), "Across");
  EXPECT_EQ(pad->flags.manualEntry, 0);

  Rig second;
  second.Multi(2, {{"Name", "Y"}, {"Info", "Along"}});
  second.plugin.Multi(1)->XYPartner = &second.plugin.Multi(0)->Value;
  second.Element({{"type", "switch"}, {"target", "2"}, {"image", "Switch"}});
  ASSERT_EQ(second.Build(), "no error");
  EXPECT_EQ(second.plugin.Multi(1)->XYPartner, nullptr);
  EXPECT_EQ(second.Child("2")->flags.manualEntry, 1);
}

// A Banks multiparameter with "XYPad4Banks" makes its pad the face of the morph: one point
// per bank, the multiparameter's exponent, and each point named after its bank or, unnamed,
// by its letter. Without the switch, with two banks or on the last multiparameter the pad
// stays a plain square pad.
TEST(ProductEditorElements, AnXYPadOverBanksShowsOnePointPerBank) {
  const struct {
    int multi;
    int banks;
    bool fourBanks;
    std::vector<std::string> captions;
  } cases[] = {
      {1, 4, true, {"Low", "B", "High", "D"}},
      {1, 6, true, {"Low", "B", "High", "D", "E", "F"}},
      {1, 3, true, {"Low", "B", "High"}},
      {1, 4, false, {}},
      {1, 2, true, {}},
      {9, 4, true, {}},
  };
  for (const auto& c : cases) {
    Rig rig;
    const std::string target = std::to_string(c.multi);
    YMultiParameter& x = rig.Multi(c.multi, {{"Name", "Morph"}, {"Mode", "Banks"}, {"BankName0", "Low"}, {"BankName2", "High"}},
                                   {{"BankCount", c.banks}, {"XYPad4Banks", c.fourBanks ? 1 : 0}, {"XYRatioPower", 2.5}});
    rig.Element({{"type", "xypad"}, {"target", target.c_str()}, {"target2", "2"}, {"image", "Pad"}, {"size", "60,60"}});
    ASSERT_EQ(rig.Build(), "no error") << c.banks;
    auto* pad = dynamic_cast<YSkinXYPad*>(rig.Child(target.c_str()));
    ASSERT_NE(pad, nullptr);
    if (c.captions.empty()) {
      EXPECT_EQ(pad->cornerCount, 4) << c.multi << " " << c.banks;
      EXPECT_FALSE(pad->exponentBound);
      for (const YCaptionHandle& label : pad->cornerLabels) EXPECT_EQ(label.Get(), nullptr);
      continue;
    }
    const int n = static_cast<int>(c.captions.size());
    ASSERT_EQ(pad->cornerCount, n);
    ASSERT_EQ(static_cast<int>(pad->cornerLabels.size()), n);
    for (int i = 0; i < n; ++i) {
      YString text;
      YSharedCaption::GetText(pad->cornerLabels[static_cast<size_t>(i)], text);
      EXPECT_EQ(S(text), c.captions[static_cast<size_t>(i)]) << c.banks << " bank " << i;
    }
    // Four banks sit at the square's corners, other counts on the disc.
    EXPECT_EQ((pad->shape & YXYPad::kDisc) != 0, n != 4) << n;
    EXPECT_TRUE(pad->exponentBound);
    EXPECT_EQ(pad->exponent, &x.XYRatioPower);
    EXPECT_EQ(*pad->exponent, 2.5);
  }
}

// "followprevctrl" ties a knob to the slider or knob built just before it, both ways, also
// across an element of a type no control is made for; any other control in between, or
// none before, ties nothing.
TEST(ProductEditorElements, AFollowingKnobAndItsLeaderKeepEachOther) {
  Rig rig;
  rig.Multi(3, {{"Name", "Follower"}, {"Info", "Turns with the slider"}});
  rig.Element({{"type", "slider"}, {"target", "1"}, {"size", "20,60"}});
  rig.Element({{"type", "dial"}, {"target", "2"}, {"image", "Switch"}});
  rig.Element({{"target", "3"}, {"image", "Switch"}, {"followprevctrl", "1"}});
  rig.Element({{"target", "4"}, {"image", "Switch"}, {"followprevctrl", "1"}});
  rig.Element({{"type", "switch"}, {"target", "5"}, {"image", "Switch"}});
  rig.Element({{"target", "6"}, {"image", "Switch"}, {"followprevctrl", "1"}});
  ASSERT_EQ(rig.Build(), "no error");
  auto* slider = dynamic_cast<YSkinSlider*>(rig.Child("1"));
  auto* knob = dynamic_cast<YSkinKnob*>(rig.Child("3"));
  auto* second = dynamic_cast<YSkinKnob*>(rig.Child("4"));
  auto* alone = dynamic_cast<YSkinKnob*>(rig.Child("6"));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(rig.Child("2"), nullptr);
  EXPECT_EQ(knob->followedControl, slider);
  EXPECT_EQ(slider->followingControl, knob);
  EXPECT_EQ(second->followedControl, knob);
  EXPECT_EQ(knob->followingControl, second);
  EXPECT_EQ(alone->followedControl, nullptr);
  // A follower shows no help of its own.
  EXPECT_TRUE(knob->help.IsEmpty());
}

// A label needs no multiparameter: one without a target, or with a number the plug-in
// does not have, is built and placed, bound to nothing.
TEST(ProductEditorElements, ALabelWithoutAMultiparameterStandsAlone) {
  Rig rig;
  rig.Element({{"type", "text"}, {"target", "12"}, {"pos", "4,5"}, {"size", "40,10"}, {"text", "Mix"}});
  rig.Element({{"type", "text"}, {"pos", "4,20"}, {"size", "40,10"}, {"text", "Wet"}});
  ASSERT_EQ(rig.Build(), "no error");
  ASSERT_EQ(rig.editor->GetChildCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    YControl* label = rig.editor->GetChild(i);
    EXPECT_NE(dynamic_cast<YSkinLabel*>(label), nullptr) << i;
    ASSERT_NE(rig.PlacementOf(label), nullptr) << i;
  }
  EXPECT_EQ(rig.PlacementOf(rig.Child("12"))->top, 5);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(rig.plugin.Multi(i)->Controls.GetCount(), 0) << i;
}

// Elements that do not build: the message names the element and the cause.
TEST(ProductEditorElements, BadElementsGiveTheirMessage) {
  const struct {
    Attributes element;
    const char* message;
  } cases[] = {
      {{{"type", "lock"}, {"target", "2,,5"}, {"image", "Switch"}},
       "Error loading control 2,,5 of type lock.\n\nError: Invalid lock multiparameter number 0."},
      {{{"type", "lock"}, {"target", "2,12"}, {"image", "Switch"}},
       "Error loading control 2,12 of type lock.\n\nError: Invalid lock multiparameter number 12."},
      {{{"type", "order"}, {"target", "3"}, {"size", "90,20"}, {"enableparams", "4;5"}},
       "Error loading control 3 of type order.\n\nError: Order has incorrect number of enableparams."},
      {{{"type", "order"}, {"target", "3"}, {"size", "90,20"}, {"enableparams", "4;5;12"}},
       "Error loading control 3 of type order.\n\nError: Control attached to multiparameter 11 (mp count is 9)."},
      {{{"type", "order"}, {"target", "4"}, {"size", "90,20"}},
       "Error loading control 4 of type order.\n\nError: Unusable number of items for order control."},
      {{{"type", "meter"}, {"target", "7"}},
       "Error loading control 7 of type meter.\n\nError: Could not find required attribute (size)."},
      {{{"target", "presetnext"}, {"presetid", "Drums"}, {"image", "Switch"}},
       "Error loading control presetnext of type .\n\nError: Unknown preset ID."},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Multi(3, {{"Name", "Order"}, {"Info", "Low;Mid;High"}});
    rig.Multi(4, {{"Name", "Lonely"}, {"Info", "Alone<b>One item</b>"}});
    rig.Element(c.element);
    EXPECT_EQ(rig.Build(), c.message);
  }
}

namespace {

int g_built = 0;

YControl* BuildTestDisplay(CustomPluginEditor& editor, YXmlItem& element, CustomPluginEditor::ElementBuild& build) {
  static_cast<void>(build);
  ++g_built;
  if (element.GetRequiredAttribute(YHashedName(YString("source"))).ToInt() > 16) {
    ThrowYException(YString("Analyzer has invalid source."));
  }
  auto* control = new YControl(&editor, YString("Graph"));
  control->SetSize(30, 20);
  return control;
}

}  // namespace

// The analysis displays are built by what their subsystem registers; without it the element
// is skipped. A registered builder's control is placed without a scale pair and its errors
// are wrapped like any element's.
TEST(ProductEditorElements, AnalysisElementsUseTheRegisteredBuilder) {
  {
    Rig rig;
    rig.Element({{"type", "analyzer"}, {"source", "1"}});
    ASSERT_EQ(rig.Build(), "no error");
    EXPECT_EQ(rig.editor->GetChildCount(), 0);
  }
  const YEditorElementBuilder previous = SetEditorElementBuilder("analyzer", &BuildTestDisplay);
  {
    Rig rig;
    rig.Element({{"type", "Analyzer"}, {"source", "2"}, {"pos", "5,6"}});
    ASSERT_EQ(rig.Build(), "no error");
    EXPECT_EQ(g_built, 1);
    YControl* graph = rig.Child("Graph");
    ASSERT_NE(graph, nullptr);
    const YEditorPlacement* placed = rig.PlacementOf(graph);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->scaleX, nullptr);
    EXPECT_EQ(placed->right, 34);
    Rig failing;
    failing.Element({{"type", "analyzer"}, {"source", "17"}});
    EXPECT_EQ(failing.Build(), "Error loading control  of type analyzer.\n\nError: Analyzer has invalid source.");
  }
  EXPECT_EQ(SetEditorElementBuilder("analyzer", previous), &BuildTestDisplay);
}
