/*
 * Checks the registry that turns type names from XML descriptions into controls, layouts and
 * values. A name is hashed without regard to case, the hash picks a bucket, and the creator found
 * for the name builds the object; values are looked up apart from controls and layouts, by the
 * type attribute. Tests of names and values use a registry of their own, while those that create
 * controls go through the one held by the global state, which has to be installed first. The later
 * tests pin the settings numeric types start with and how defaults, attributes and range checks
 * follow one another.
 */
#include "gui/layout/yguityperegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "control/modulator_text.h"
#include "control/ymodulatorvalues.h"
#include "core/yexception.h"
#include "gui/controlbase/control_test_util.h"
#include "gui/graph/yenvelopeeditor.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysignalshapevalue.h"
#include "generator/yshapecatalogue.h"
#include "plugin/yenumvalue.h"
#include "io/yxmlitem.h"
#include "plugin/yintegervalues.h"
#include "plugin/yvalue.h"

namespace {

using controltest::Tree;
using modtext::V;

const char* const kLayoutNames[] = {"grid",   "top",      "left",       "right",   "bottom",
                                    "corner", "vertical", "horizontal", "overlay", "occupyborder"};
// These 37 names and the ten layout names make up the 47 that controlCount is compared with, so a
// name added to either list changes that figure.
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
// The length of this list, 30, has to agree with valueCount; a value type added to the registry
// needs an entry here and a new count in the test.
const char* const kValueNames[] = {
    "int",          "int32",     "int64",           "int16",
    "float",        "double",    "stepdouble",      "percents",
    "signalgeneratorshape",      "frequency",       "frequencylog",
    "frequencylinear",           "volume",          "panorama",
    "pitch",        "timems",    "stdicon",         "stdbitmap",
    "stdcursor",    "stdfont",   "stdcolor",        "horizontalobjectlayout",
    "verticalobjectlayout",      "language",        "country",
    "threadpriority",            "controltype",     "captiontype",
    "modalvalue",   "checkboxstate"};

YString Upper(const char* name) {
  std::string s(name);
  // toupper is undefined for negative arguments, and a plain char may be negative, hence the cast
  // to unsigned char first.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return YString::ConstructFromAscii(s.c_str());
}

// An element of that name, kept for the test's length.
YXmlItem& Element(const char* name) {
  // One element serves all calls, so the next call renames what an earlier reference points to.
  // Finish each lookup before asking for another name.
  static YXmlItem element;
  element.name = YString::ConstructFromAscii(name);
  return element;
}

}  // namespace

// Letter case must not change the hash, since a description may spell "GrId" for "grid". The empty
// name hashes to 0, and a string made from UTF-16 text hashes like one made from ASCII.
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
    // Inserting a name that is already there would put it into its bucket twice, which breaks both
    // the count and the strict order checked below.
    if (types.FindControlCreator(YString::ConstructFromAscii(name)) != nullptr) continue;
    types.InsertCreator(new YGuiTypeCreator(YString::ConstructFromAscii(name)), false);
  }
  EXPECT_EQ(types.controlCount, 47);
  // A failed ASSERT_NE returns from this lambda only, so one missing name does not keep the
  // remaining names from being checked.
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
      // Strictly less, not less or equal: this also shows that no bucket holds two names that
      // differ only in case.
      EXPECT_LT(bucket[i - 1]->name.CompareNoCase(0, bucket[i]->name, 0, 1 << 30), 0);
    }
  }
  // A prefix, a longer name and the empty name must not match. "int" is a known name, but one of a
  // value, so the lookup of controls and layouts does not find it.
  for (const char* unknown : {"gri", "gridx", "", "knobs", "int"}) {
    EXPECT_EQ(types.FindCreator(Element(unknown)), nullptr) << unknown;
  }
}

TEST(GuiTypeRegistry, ValueNamesRoundTripThroughCreateValue) {
  YGuiTypeRegistry types;
  EXPECT_EQ(types.valueCount, 30);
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
    // typeid objects live until the program ends, so a reference to one can be kept in the table.
    const char* name;
    const std::type_info& type;
  } kinds[] = {{"int", typeid(YIntValue)},
               {"int32", typeid(YIntValue)},
               {"int16", typeid(YSizedIntValue<int16_t>)},
               {"float", typeid(YFloatValue)},
               {"percents", typeid(YPercentValue)},
               {"pitch", typeid(YSignedDoubleValue)},
               {"stepdouble", typeid(YStepDoubleValue)},
               {"signalgeneratorshape", typeid(YSignalShapeValue)},
               {"frequency", typeid(YLogValue)},
               {"frequencylinear", typeid(YLinearFrequencyValue)},
               {"volume", typeid(YVolumeValue)},
               {"panorama", typeid(YPanoramaValue)},
               {"timems", typeid(YTimeValue)},
               {"threadpriority", typeid(YEnumValue)}};
  for (const auto& kind : kinds) {
    YXmlItem element;
    element.SetAttribute("type", V(kind.name));
    std::unique_ptr<YValue> value(types.CreateValue(element));
    ASSERT_NE(value, nullptr) << kind.name;
    // Dereferencing gives the dynamic class, and the comparison is exact: a class merely derived
    // from the expected one would fail here, where a dynamic_cast would accept it.
    EXPECT_EQ(typeid(*value), kind.type) << kind.name;
  }

  YXmlItem shortInt;
  shortInt.SetAttribute("type", V("int16"));
  shortInt.SetAttribute("max", V("32767"));
  shortInt.SetAttribute("min", V("-32768"));
  std::unique_ptr<YValue> s(types.CreateValue(shortInt));
  s->SetText("70000");
  // The number is cut to 16 bits before the range is applied: 70000 - 65536 = 4464, which lies
  // within the limits. Clamping first would have given 32767.
  EXPECT_EQ(static_cast<YSizedIntValue<int16_t>&>(*s).Get(), 4464);

  YXmlItem unknown;
  unknown.SetAttribute("type", V("intx"));
  // An unknown type name yields null, which the caller has to check, while an element with no type
  // attribute at all throws.
  EXPECT_EQ(types.CreateValue(unknown), nullptr);
  EXPECT_THROW(types.CreateValue(YXmlItem()), YException);
}

TEST(GuiTypeRegistry, LayoutElementsBuildTheirLayoutsAndSkipUnknownChildren) {
  // Installing comes before EnsureGuiTypes, which then builds the registry of this class; the
  // static_cast below relies on that.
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
  // The overlay written inside the corner element becomes a second layout of the same panel, after
  // its parent, and the unknown child adds nothing and stops nothing.
  ASSERT_EQ(panel->layouts.GetCount(), 2);
  auto* made = dynamic_cast<YCornerLayout*>(panel->layouts[0]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->layoutspace, 3);
  EXPECT_NE(dynamic_cast<YOverlayLayout*>(panel->layouts[1]), nullptr);
}

namespace {

// Builds an element from key and text pairs and creates its value as a description would. The
// pairs must include "type", or CreateValue throws; an unknown type gives a null pointer.
std::unique_ptr<YValue> Make(const YGuiTypeRegistry& types, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  YXmlItem element;
  for (const auto& [key, text] : attributes) element.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), V(text));
  return std::unique_ptr<YValue>(types.CreateValue(element));
}

// The cast is unchecked, so pass only values of the double classes; "int" and "float" values need
// a cast to their own class.
double Number(YValue& value) { return static_cast<YDoubleValue&>(value).Get(); }

// Taking the names from the catalogue keeps the expected texts right when a shape is renamed.
std::string Shape(int32_t i) { return shapecatalogue::GetShapeName(i); }

}  // namespace

TEST(GuiTypeRegistry, TypedValuesStartWithTheSettingsOfTheirTypeName) {
  YGuiTypeRegistry types;
  // A frequency without a default takes 0 as its default and is clamped to 20 itself.
  auto frequency = Make(types, {{"type", "frequency"}});
  EXPECT_DOUBLE_EQ(Number(*frequency), 20);
  EXPECT_FALSE(frequency->IsDefault());
  auto linear = Make(types, {{"type", "frequencylinear"}});
  EXPECT_DOUBLE_EQ(Number(*linear), 1000);
  auto volume = Make(types, {{"type", "volume"}});
  EXPECT_DOUBLE_EQ(Number(*volume), 1);
  EXPECT_EQ(modtext::S(volume->GetFormattedText()), modtext::S(FormatDecibels(1)));
  auto pan = Make(types, {{"type", "panorama"}});
  EXPECT_DOUBLE_EQ(Number(*pan), 0);
  // 0 lies halfway through the range -1 .. 1, so the normalized origin is 0.5.
  EXPECT_DOUBLE_EQ(pan->GetOriginNormalized(), 0.5);
  auto time = Make(types, {{"type", "timems"}});
  EXPECT_DOUBLE_EQ(Number(*time), 1);
  auto step = Make(types, {{"type", "stepdouble"}, {"step", "0.25"}});
  EXPECT_DOUBLE_EQ(static_cast<YStepDoubleValue&>(*step).step, 0.25);
  // The reciprocal has to follow the step whenever an attribute changes it: 1 / 0.25 = 4.
  EXPECT_DOUBLE_EQ(static_cast<YStepDoubleValue&>(*step).reciprocal, 4);
  auto plain = Make(types, {{"type", "stepdouble"}});
  EXPECT_DOUBLE_EQ(static_cast<YStepDoubleValue&>(*plain).step, 0.01);
  // A keyword value starts at index 0, away from its default "Normal".
  auto priority = Make(types, {{"type", "threadpriority"}});
  EXPECT_EQ(modtext::S(priority->GetText()), "Idle");
  EXPECT_FALSE(priority->IsDefault());
  // True because index 0 was not the default; the text then shows that the value has really moved.
  EXPECT_TRUE(priority->ResetToDefault());
  EXPECT_EQ(modtext::S(priority->GetText()), "Normal");
}

TEST(GuiTypeRegistry, AStepDoubleQuantizesToItsStepAndThenToItsRange) {
  YGuiTypeRegistry types;
  // Quantizing goes to the nearest multiple, with a half going up: 0.63 / 0.25 = 2.52 gives 3
  // steps, or 0.75, and 0.125 is half a step and gives 0.25. The range comes last: -0.2 rounds to
  // -0.25 and is then raised to 0, and 7 is lowered to 1.
  struct Case {
    const char* step;
    double value;
    double expected;
  } cases[] = {
      {"0.25", 0.63, 0.75}, {"0.25", -0.2, 0.0}, {"0.25", 0.125, 0.25}, {"0.25", 7.0, 1.0},
      // No usable step keeps the one the type starts with.
      {"0", 0.123, 0.12}, {"-1", 0.567, 0.57}, {nullptr, 0.994, 0.99},
  };
  for (const Case& c : cases) {
    auto value = c.step != nullptr ? Make(types, {{"type", "stepdouble"}, {"step", c.step}})
                                   : Make(types, {{"type", "stepdouble"}});
    auto& v = static_cast<YStepDoubleValue&>(*value);
    v.Set(c.value);
    // Clearing the mark set so far shows that Clamp itself reports the change. In each case the
    // expected result differs from the value set, so the mark must come back.
    v.changed = 0;
    v.Clamp();
    // Multiples of 0.01 have no exact binary form, so these results are compared with a small
    // tolerance.
    EXPECT_NEAR(v.Get(), c.expected, 1e-12) << (c.step != nullptr ? c.step : "none") << " " << c.value;
    EXPECT_TRUE(v.changed);
  }
  // The generator's shape position runs over 0 .. 15.
  auto shape = Make(types, {{"type", "signalgeneratorshape"}, {"step", "0.25"}});
  auto& position = static_cast<YStepDoubleValue&>(*shape);
  // 1.13 / 0.25 = 4.52 rounds to 5 steps, or 1.25. With the 0 .. 1 range of a plain "stepdouble"
  // it would have ended at 1.
  position.Set(1.13);
  position.Clamp();
  EXPECT_DOUBLE_EQ(position.Get(), 1.25);
}

TEST(GuiTypeRegistry, ASignalShapePositionNamesTheBlendOfItsNeighbours) {
  YGuiTypeRegistry types;
  auto shape = Make(types, {{"type", "signalgeneratorshape"}});
  auto& value = static_cast<YSignalShapeValue&>(*shape);
  EXPECT_DOUBLE_EQ(value.Get(), 5);
  // The fraction is the share of the upper neighbour: 2.25 gives 25% of shape 3 and 75% of shape
  // 2. A share that rounds to nothing is left out, so 14.999 shows shape 15 alone, as the whole
  // positions show theirs. Position 15 is the last and has no upper neighbour to name.
  struct Case {
    double position;
    std::string text;
  } cases[] = {
      {2.25, "75% " + Shape(2) + ", 25% " + Shape(3)},
      {3, Shape(3)},
      {15, Shape(15)},
      {14.999, Shape(15)},
      {0, Shape(0)},
  };
  for (const Case& c : cases) {
    value.Set(c.position);
    EXPECT_EQ(modtext::S(value.GetFormattedText()), c.text) << c.position;
  }
}

TEST(GuiTypeRegistry, AKeywordIndexOutOfRangeIsHeldToTheList) {
  YGuiTypeRegistry types;
  auto priority = Make(types, {{"type", "threadpriority"}});
  // An index past the end goes to the last keyword and a negative one to the first, so the text is
  // found within the list for both.
  priority->SetStep(1000);
  EXPECT_EQ(modtext::S(priority->GetText()), "Critical");
  priority->SetStep(-5);
  EXPECT_EQ(modtext::S(priority->GetText()), "Idle");
}

namespace {

// The registry the global state builds, as the description readers use it.
YGuiTypeRegistry* GlobalTypes() {
  InstallGuiTypeRegistry();
  GetGlobals().EnsureGuiTypes();
  return static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
}

}  // namespace

// A control written directly in a control element belongs to no layout; one written in a
// layout element joins that layout once, with the layout's own attributes read from its
// element, and a later layout element takes the controls after it. Every kind of control
// does so, lists and trees included.
TEST(GuiTypeRegistry, ControlsJoinTheLayoutTheyAreWrittenIn) {
  YGuiTypeRegistry* types = GlobalTypes();
  Tree t;
  YXmlItem panel;
  panel.name = "panel";
  // Appends a child element and returns it, so that attributes or children of its own can be
  // added; a null name leaves the name attribute out.
  auto add = [](YXmlItem* parent, const char* type, const char* name) {
    YXmlItem* child = parent->AppendSubItem(YString::ConstructFromAscii(type));
    if (name != nullptr) child->SetAttribute("name", V(name));
    return child;
  };
  add(&panel, "button", "Direct");
  YXmlItem* vertical = add(&panel, "vertical", nullptr);
  add(vertical, "button", "First")->SetAttribute("space", V("4"));
  add(vertical, "listbox", "List");
  add(vertical, "treecontrol", "Tree");
  add(vertical, "horizontal", nullptr);
  add(vertical, "scrollbar", "Second");
  types->FindCreator(panel)->Create(t.window, panel, false);
  // The new control is appended to the window's children, so the last child is the panel just
  // made.
  YControl* made = t.window->GetChild(t.window->GetChildCount() - 1);
  // Five, not seven: the two layout elements create no child control. The controls inside them
  // become children of the panel itself, in the order they are written.
  ASSERT_EQ(made->GetChildCount(), 5);
  const char* names[] = {"Direct", "First", "List", "Tree", "Second"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(made->GetChild(i)->name, YString::ConstructFromAscii(names[i])) << i;
  ASSERT_EQ(made->layouts.GetCount(), 2);
  const YLayout* column = made->layouts[0];
  // "horizontal" stands inside "vertical", yet it is the panel's second layout and takes "Second",
  // which follows it within the same parent element.
  const YLayout* row = made->layouts[1];
  ASSERT_EQ(column->members.GetCount(), 3);
  EXPECT_EQ(column->members[0], made->GetChild(1));
  EXPECT_EQ(column->members[2], made->GetChild(3));
  ASSERT_EQ(row->members.GetCount(), 1);
  EXPECT_EQ(row->members[0], made->GetChild(4));
  EXPECT_EQ(made->GetChild(0)->ownerLayout.layout, nullptr);
  // The space attribute is read for the control that carries it: "First" gets 4, and "List" after
  // it stays at 0.
  EXPECT_EQ(made->GetChild(1)->layoutData, 4);
  EXPECT_EQ(made->GetChild(2)->layoutData, 0);
}

// "grapheditor" edits an envelope of its own, enabled, from 0 at its first X to 1 at its last.
TEST(GuiTypeRegistry, AGraphEditorElementStartsOnARisingLine) {
  YGuiTypeRegistry* types = GlobalTypes();
  Tree t;
  YXmlItem element;
  element.name = "GraphEditor";
  YGuiTypeCreator* creator = types->FindCreator(element);
  ASSERT_NE(creator, nullptr);
  creator->Create(t.window, element, false);
  auto* editor = dynamic_cast<YEnvelopeEditorGraph*>(t.window->GetChild(t.window->GetChildCount() - 1));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->flags.enabled, 1);
  const YEnvelope& envelope = *editor->graph.envelope;
  ASSERT_EQ(envelope.GetPointCount(), 2);
  // Compared exactly, without a tolerance: the end points have to sit on the envelope's limits
  // themselves.
  EXPECT_EQ(envelope.GetPoint(0).x, envelope.MinX);
  EXPECT_EQ(envelope.GetPoint(0).y, 0.0);
  EXPECT_EQ(envelope.GetPoint(1).x, envelope.MaxX);
  EXPECT_EQ(envelope.GetPoint(1).y, 1.0);
}

// Every control reads the common control attributes of its element after its creator's
// settings, so the element overrides them.
TEST(GuiTypeRegistry, TheElementsCommonAttributesOverrideTheCreatorsSettings) {
  YGuiTypeRegistry* types = GlobalTypes();
  const struct {
    const char* type;
    const char* key;
    const char* value;
  } cases[] = {
      {"static", "layoutratiox", "100"},    {"multilineedit", "layoutratioy", "7"}, {"progressbar", "layoutratioy", "9"},
      {"scrollbar", "layoutratiox", "3"},   {"listbox", "layoutratiox", "5"},       {"menubar", "layoutratioy", "4"},
      {"button", "layoutratiox", "6"},      {"checkbox", "layoutratiox", "8"},
  };
  for (const auto& c : cases) {
    // Names the control type in any failure below, since all cases share the same lines.
    SCOPED_TRACE(c.type);
    // A fresh tree for each case, so that nothing made for an earlier type can be taken for the
    // new control.
    Tree t;
    YXmlItem element;
    element.name = YString::ConstructFromAscii(c.type);
    element.SetAttribute(YHashedName(YString::ConstructFromAscii(c.key)), V(c.value));
    types->FindCreator(element)->Create(t.window, element, false);
    const YControl* made = t.window->GetChild(t.window->GetChildCount() - 1);
    // Index 11 is the last letter of "layoutratiox" or "layoutratioy" and tells which axis to
    // read. A key of another form would need its own way to pick the field.
    const int32_t ratio = c.key[11] == 'x' ? made->layoutRatio.x : made->layoutRatio.y;
    EXPECT_EQ(ratio, std::stoi(c.value));
  }
}

// Each numeric row of the type table as built before any attribute: class, value (= default),
// range, origin and format. "frequency" is the one whose default (0) lies below its range.
TEST(GuiTypeRegistry, NumericTypesAreBuiltAsTheTypeTableGivesThem) {
  YGuiTypeRegistry types;
  const struct Row {
    const char* name;
    double value, def, min, max, origin;
    const char* format;
  } rows[] = {
      {"double", 0, 0, 0, 1, 0, ""},
      {"stepdouble", 0, 0, 0, 1, 0, ""},
      {"percents", 0, 0, 0, 1, 0, ""},
      {"signalgeneratorshape", 5, 5, 0, 15, 0, ""},
      {"frequency", 20, 0, 20, 20000, 0, ""},
      {"frequencylog", std::log10(440.0), std::log10(440.0), std::log10(20.0), std::log10(20000.0), 0, ""},
      {"frequencylinear", 1000, 1000, 20, 20000, 0, ""},
      {"volume", 1, 1, 0, 1, 0, ""},
      {"panorama", 0, 0, -1, 1, 0.5, ""},
      {"pitch", 0, 0, -12, 12, 0.5, "{0;+.02}"},
      {"timems", 1, 1, 0, 1, 0, ""},
  };
  for (const Row& row : rows) {
    auto made = Make(types, {{"type", row.name}});
    // The double types share this base, so one cast serves the whole table. "int", "int32" and
    // "float" have other number types and are checked on their own below.
    auto* value = dynamic_cast<YNumericValue<double>*>(made.get());
    ASSERT_NE(value, nullptr) << row.name;
    EXPECT_DOUBLE_EQ(value->Get(), row.value) << row.name;
    EXPECT_DOUBLE_EQ(value->def, row.def) << row.name;
    EXPECT_DOUBLE_EQ(value->min, row.min) << row.name;
    EXPECT_DOUBLE_EQ(value->max, row.max) << row.name;
    EXPECT_DOUBLE_EQ(value->GetOrigin(), row.origin) << row.name;
    EXPECT_EQ(modtext::S(YString(value->GetFormat())), row.format) << row.name;
    // The increments follow from the range.
    EXPECT_DOUBLE_EQ(value->inc, (row.max - row.min) * 0.00025) << row.name;
  }
  for (const char* name : {"int", "int32"}) {
    auto made = Make(types, {{"type", name}});
    auto& value = static_cast<YIntValue&>(*made);
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(value.min, 0);
    EXPECT_EQ(value.max, 1);
  }
  auto single = Make(types, {{"type", "float"}});
  EXPECT_EQ(static_cast<YFloatValue&>(*single).min, 0.0f);
  EXPECT_EQ(static_cast<YFloatValue&>(*single).max, 1.0f);
  // The element's attributes still replace the table's settings.
  auto pitch = Make(types, {{"type", "pitch"}, {"min", "-24"}, {"max", "24"}, {"value", "3"}});
  EXPECT_DOUBLE_EQ(Number(*pitch), 3);
  EXPECT_DOUBLE_EQ(static_cast<YDoubleValue&>(*pitch).min, -24);
  auto log = Make(types, {{"type", "frequencylog"}, {"default", "2"}});
  // With a default but no value attribute the value starts at the default. 2 is the base 10
  // logarithm of 100 and lies inside the range of about 1.3 to 4.3.
  EXPECT_DOUBLE_EQ(Number(*log), 2);
}

// ResetToDefault tells whether the default differed from the value, before the validation
// holds the value at its range: a "frequency" without a default stays at 20 and reports true.
TEST(GuiTypeRegistry, ResetToDefaultReportsTheChangeBeforeTheValidation) {
  YGuiTypeRegistry types;
  auto frequency = Make(types, {{"type", "frequency"}});
  EXPECT_DOUBLE_EQ(Number(*frequency), 20);
  EXPECT_FALSE(frequency->IsDefault());
  // The default 0 differs from 20, so the answer is true, and the validation then lifts the 0 back
  // to 20. A second reset runs the same way, so true does not mean that the value has ended up
  // different.
  EXPECT_TRUE(frequency->ResetToDefault());
  EXPECT_DOUBLE_EQ(Number(*frequency), 20);
  EXPECT_TRUE(frequency->ResetToDefault());
  // A default inside the range: true once, then false.
  auto volume = Make(types, {{"type", "volume"}, {"default", "0.5"}, {"value", "0.25"}});
  // 0.25 becomes 0.5, which needs no correction, so the second reset finds value and default
  // equal.
  EXPECT_TRUE(volume->ResetToDefault());
  EXPECT_DOUBLE_EQ(Number(*volume), 0.5);
  EXPECT_FALSE(volume->ResetToDefault());
  // The integer and single-precision classes alike.
  auto integer = Make(types, {{"type", "int"}, {"min", "5"}, {"max", "9"}, {"default", "2"}});
  EXPECT_EQ(static_cast<YIntValue&>(*integer).Get(), 5);
  EXPECT_TRUE(integer->ResetToDefault());
  EXPECT_EQ(static_cast<YIntValue&>(*integer).Get(), 5);
  auto single = Make(types, {{"type", "float"}, {"min", "1"}, {"max", "2"}});
  EXPECT_TRUE(single->ResetToDefault());
  EXPECT_EQ(static_cast<YFloatValue&>(*single).Get(), 1.0f);
}
