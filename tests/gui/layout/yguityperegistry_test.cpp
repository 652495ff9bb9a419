#include "gui/layout/yguityperegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "control/modulator_text.h"
#include "control/ymodulatorvalues.h"
#include "core/yexception.h"
#include "gui/control/control_test_util.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "io/yxmlitem.h"
#include "plugin/yintegervalues.h"
#include "plugin/yvalue.h"

namespace {

using controltest::Tree;
using modtext::V;

const char* const kLayoutNames[] = {"grid",   "top",      "left",       "right",   "bottom",
                                    "corner", "vertical", "horizontal", "overlay", "occupyborder"};
const char* const kControlNames[] = {
    "control",       "panel",          "display",     "editor",
    "container",     "static",         "label",       "multilinestatic",
    "button",        "repeaterbutton", "checkbox",    "comboedit",
    "edit",          "multilineedit",  "tabset",      "listbox",
    "treecontrol",   "menubar",        "progressbar", "scrollbar",
    "tracker",       "vtracker",       "rotator",     "knob",
    "valuebutton",   "zoomer",         "splitter",    "switcher",
    "selector",      "directorytree",  "coloreditor", "colorselectbutton",
    "filelistbox",   "fileselector",   "grapheditor", "signalgeneratoreditor",
    "vector2deditor"};
const char* const kValueNames[] = {"int",    "int32",    "int64",        "int16", "float",
                                   "double", "percents", "frequencylog", "pitch"};

YString Upper(const char* name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return YString::ConstructFromAscii(s.c_str());
}

// An element of that name, kept for the test's length.
YXmlItem& Element(const char* name) {
  static YXmlItem element;
  element.name = YString::ConstructFromAscii(name);
  return element;
}

}  // namespace

TEST(GuiTypeRegistry, NamesHashWithoutCaseIntoTheirBuckets) {
  struct Case {
    const char* name;
    uint16_t hash;
  } cases[] = {{"grid", 11220}, {"GrId", 11220}, {"int", 38768}, {"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(YGuiTypeRegistry::HashName(YString::ConstructFromAscii(c.name)), c.hash) << c.name;
  }
  EXPECT_EQ(YGuiTypeRegistry::HashName(YString(u"grid")), 11220);
  EXPECT_EQ(YGuiTypeRegistry::ControlBucketOf(11220), 17);
  EXPECT_EQ(YGuiTypeRegistry::ValueBucketOf(38768), 2);
}

TEST(GuiTypeRegistry, EveryControlAndLayoutNameIsFoundAgainInASortedBucket) {
  YGuiTypeRegistry types;
  // The names this build already creates keep their own creators.
  for (const char* name : kControlNames) {
    if (types.FindControlCreator(YString::ConstructFromAscii(name)) != nullptr) continue;
    types.InsertCreator(new YGuiTypeCreator(YString::ConstructFromAscii(name)), false);
  }
  EXPECT_EQ(types.controlCount, 47);
  auto check = [&](const char* name) {
    const YString text = YString::ConstructFromAscii(name);
    YGuiTypeCreator* found = types.FindCreator(Element(name));
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, text);
    EXPECT_EQ(types.FindControlCreator(Upper(name)), found) << name;
    const auto& bucket =
        types.ControlBucket(YGuiTypeRegistry::ControlBucketOf(YGuiTypeRegistry::HashName(text)));
    bool inBucket = false;
    for (YGuiTypeCreator* c : bucket) inBucket = inBucket || c == found;
    EXPECT_TRUE(inBucket) << name;
  };
  for (const char* name : kLayoutNames) check(name);
  for (const char* name : kControlNames) check(name);
  for (int32_t b = 0; b < YGuiTypeRegistry::kControlBuckets; ++b) {
    const auto& bucket = types.ControlBucket(b);
    for (int32_t i = 1; i < bucket.GetCount(); ++i) {
      EXPECT_LT(bucket[i - 1]->name.CompareNoCase(0, bucket[i]->name, 0, 1 << 30), 0);
    }
  }
  for (const char* unknown : {"gri", "gridx", "", "knobs", "int"}) {
    EXPECT_EQ(types.FindCreator(Element(unknown)), nullptr) << unknown;
  }
}

TEST(GuiTypeRegistry, ValueNamesRoundTripThroughCreateValue) {
  YGuiTypeRegistry types;
  EXPECT_EQ(types.valueCount, 9);
  for (const char* name : kValueNames) {
    for (const YString& type : {YString::ConstructFromAscii(name), Upper(name)}) {
      YXmlItem element;
      YVariant text;
      text.SetText(type);
      element.SetAttribute("type", text);
      std::unique_ptr<YValue> value(types.CreateValue(element));
      ASSERT_NE(value, nullptr) << name;
      EXPECT_NE(types.FindValueCreator(type), nullptr);
    }
  }
  // "int" and "int32" are one kind of value.
  const struct {
    const char* name;
    const std::type_info& type;
  } kinds[] = {{"int", typeid(YIntValue)},
               {"int32", typeid(YIntValue)},
               {"int16", typeid(YSizedIntValue<int16_t>)},
               {"float", typeid(YFloatValue)},
               {"percents", typeid(YPercentValue)},
               {"pitch", typeid(YSignedDoubleValue)}};
  for (const auto& kind : kinds) {
    YXmlItem element;
    element.SetAttribute("type", V(kind.name));
    std::unique_ptr<YValue> value(types.CreateValue(element));
    ASSERT_NE(value, nullptr) << kind.name;
    EXPECT_EQ(typeid(*value), kind.type) << kind.name;
  }

  YXmlItem shortInt;
  shortInt.SetAttribute("type", V("int16"));
  shortInt.SetAttribute("max", V("32767"));
  shortInt.SetAttribute("min", V("-32768"));
  std::unique_ptr<YValue> s(types.CreateValue(shortInt));
  s->SetText("70000");
  EXPECT_EQ(static_cast<YSizedIntValue<int16_t>&>(*s).Get(), 4464);

  YXmlItem unknown;
  unknown.SetAttribute("type", V("intx"));
  EXPECT_EQ(types.CreateValue(unknown), nullptr);
  EXPECT_THROW(types.CreateValue(YXmlItem()), YException);
}

TEST(GuiTypeRegistry, LayoutElementsBuildTheirLayoutsAndSkipUnknownChildren) {
  InstallGuiTypeRegistry();
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 100, 100);
  YXmlItem corner;
  corner.name = "Corner";
  corner.SetAttribute("layoutspace", V("3"));
  corner.AppendSubItem("nosuchthing");
  corner.AppendSubItem("overlay");
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  YGuiTypeCreator* creator = types->FindCreator(corner);
  ASSERT_NE(creator, nullptr);
  creator->Create(panel, corner, true);
  ASSERT_EQ(panel->layouts.GetCount(), 2);
  auto* made = dynamic_cast<YCornerLayout*>(panel->layouts[0]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->layoutspace, 3);
  EXPECT_NE(dynamic_cast<YOverlayLayout*>(panel->layouts[1]), nullptr);
}
