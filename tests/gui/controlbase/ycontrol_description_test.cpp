/*
 * Loads control descriptions from XML items built in memory and checks the fields, flags, layouts
 * and client control they leave behind, then goes the other way and checks what a window writes
 * about its own structure. The loading tests set attributes as text, call LoadDescription on a
 * control of a fresh tree and read the result straight from the control. The writing tests look at
 * the XML tree first and then at the file on disk, for which the data folders are moved into a
 * temporary folder. The developer action test also swaps the global page export hook, which has to
 * be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/yglobals.h"
#include "gui/controlbase/control_test_util.h"
#include "gui/description/ymanualexport.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ycaptionpanel.h"
#include "gui/style/ytexturedstyle.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

// Attributes are handed over as text, as they would come from a file, so the loader has to do the
// conversion to numbers and flags itself.
YVariant V(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

// Fills the caller's item and returns its address, so that the call can stand inside the
// LoadDescription argument. The item stays the caller's and nothing is allocated for it here.
YXmlItem* Element(YXmlItem& root, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  for (const auto& [key, value] : attributes) root.SetAttribute(YHashedName(T(key)), V(value));
  return &root;
}

// The window last passed to the export hook. The hook is a lambda without captures, so it reports
// through this global, and each check has to reset it first.
YControl* g_exported = nullptr;

// The data folders in a temporary folder for one test.
struct DataHome {
  // The body runs after the members are built, so the reset comes when both environment variables
  // already point into the temporary folder.
  DataHome() { ydatafolders::ResetSpecialFolders(); }
  // The body runs before the members go: first the reset, then the environment is restored, and
  // the temporary folder is destroyed last.
  ~DataHome() { ydatafolders::ResetSpecialFolders(); }
  // Has to stay the first member, because the two variables below are built from its path.
  testutil::TempFolder temp;
  testutil::ScopedEnv home{"HOME", temp.Path()};
  testutil::ScopedEnv data{"OMBRIVOX_DATA_HOME", temp / "data"};
};

// Gives a marker for a missing attribute, so that a test can tell one that was not written from
// one written empty.
std::string Text(const YXmlItem& item, const char* key) {
  const YString value = item.GetAttributeText(YHashedName(T(key)), T("<none>"));
  return testutil::S(value);
}

}  // namespace

// The whole text has to match a keyword: "largest" gives 0 although it starts with "large", and
// "right" alone gives 0 while "Right,Bottom" gives 10. An empty text counts as unknown.
TEST(ControlDescription, KeywordsAreFoundWithoutCaseAndUnknownOnesTakeTheirFallback) {
  struct Case {
    const char* attribute;
    const char* text;
    int32_t expected;
  } cases[] = {
      {"controltype", "KNOB", kControlKnob},
      {"controltype", "nonsense", kControlWindow},
      {"controltype", "", kControlWindow},
      {"font", "BOLD", 1},
      {"font", "huge", 0},
      {"layoutplacement", "Right,Bottom", 10},
      {"layoutplacement", "right", 0},
      {"layoutplacement", "", 0},
      {"captiontype", "large", 3},
      {"captiontype", "largest", 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own tree, so a fallback cannot be mistaken for a value left by the case
    // before.
    Tree t;
    YControl* control = t.Add(t.window, "c", 0, 0, 10, 10);
    YXmlItem element;
    control->LoadDescription(*Element(element, {{c.attribute, c.text}}));
    const std::string attribute = c.attribute;
    // Picks the field that belongs to the attribute. Whatever is not named here is read from
    // captionType, so a row with a new attribute needs its own branch.
    const int32_t got = attribute == "controltype"       ? control->controlType
                        : attribute == "font"            ? control->font
                        : attribute == "layoutplacement" ? control->layoutPlacement
                                                         : control->captionType;
    EXPECT_EQ(got, c.expected) << c.attribute << "=" << c.text;
  }
}

TEST(ControlDescription, SizesRatiosAndBordersAreTakenAsWritten) {
  Tree t;
  YControl* control = t.Add(t.window, "c", 0, 0, 10, 10);
  YXmlItem element;
  control->LoadDescription(*Element(element, {{"id", "Gain"},
                                              {"posx", "7"},
                                              {"posy", "-3"},
                                              {"sizex", "30"},
                                              {"sizey", "12.6"},
                                              {"minclientsizex", "40"},
                                              {"layoutratiox", "0"},
                                              {"layoutratioy", "300"},
                                              {"layoutborderx", "4"},
                                              {"layoutbordery", "2"},
                                              {"layoutsaveratiox", "0"},
                                              {"autodetectminimalsize", "1"},
                                              {"plastic", "1"},
                                              {"colorize", "FF0000"}}));
  EXPECT_EQ(testutil::S(control->name), "Gain");
  EXPECT_EQ(control->position, (YPoint{7, -3}));
  // A text is read up to its first character that is not a digit.
  EXPECT_EQ(control->size, (YExtent{30, 12}));
  // Only the width was written, so the height stays 0.
  EXPECT_EQ(control->minimalClientSize, (YExtent{40, 0}));
  // The ratios are not limited to 0 to 100: both 0 and 300 arrive unchanged.
  EXPECT_EQ(control->layoutRatio, (YExtent{0, 300}));
  EXPECT_EQ(control->layoutBorder, (YExtent{4, 2}));
  // The two directions are independent. Only the one for x was written as 0, so the one for y
  // keeps its set state.
  EXPECT_FALSE(control->flags.layoutSaveRatioX);
  EXPECT_TRUE(control->flags.layoutSaveRatioY);
  // This one attribute sets both directions, unlike the ratio flags above.
  EXPECT_TRUE(control->flags.autoMinimalWidth);
  EXPECT_TRUE(control->flags.autoMinimalHeight);
  EXPECT_TRUE(control->flags.plastic);
  // Only the lower 24 bits are compared, which leaves the top byte open.
  EXPECT_EQ(control->colorize & 0xFFFFFFu, 0xFF0000u);
}

// A missing showhelp counts as on and brings the button back even though the bit was cleared
// before loading. A help text that is not empty wins over showhelp "0", while an empty one changes
// nothing.
TEST(ControlDescription, TheHelpButtonFollowsShowHelpAndAnyHelpText) {
  struct Case {
    // An empty optional means the attribute is not written at all, which is a different case from
    // writing an empty text.
    std::optional<const char*> showhelp, help;
    bool button;
  } cases[] = {
      {std::nullopt, std::nullopt, true},
      {"0", std::nullopt, false},
      {"0", "Turns the gain.", true},
      {"1", std::nullopt, true},
      {"0", "", false},
  };
  for (const Case& c : cases) {
    Tree t;
    YControl* control = t.Add(t.window, "c", 0, 0, 10, 10);
    // The class chose no Help button and to show its parent's help.
    control->captionButtons &= ~uint8_t{8};
    control->flags.useParentHelp = 1;
    YXmlItem element;
    if (c.showhelp) element.SetAttribute("showhelp", V(*c.showhelp));
    if (c.help) element.SetAttribute("help", V(*c.help));
    control->LoadDescription(element);
    EXPECT_EQ((control->captionButtons & 8) != 0, c.button) << c.showhelp.value_or("-") << "/" << c.help.value_or("-");
    // The first star takes the pointer out of the optional and the second its first character, so
    // the test for a present help has to come first. Only a real text ends the use of the parent's
    // help.
    EXPECT_EQ(control->flags.useParentHelp, c.help && **c.help != '\0' ? 0 : 1);
  }
}

TEST(ControlDescription, OnlyTheLastClientLayoutChildIsTheClientControl) {
  Tree t;
  YControl* first = t.Add(t.window, "first", 0, 0, 10, 10);
  YControl* second = t.Add(t.window, "second", 0, 0, 10, 10);
  YXmlItem element;
  Element(element, {{"clientlayout", "1"}});
  first->LoadDescription(element);
  second->LoadDescription(element);
  EXPECT_EQ(t.window->clientControl, second);
  // When the second control takes over the client place, the first one also loses its placed flag,
  // so no two controls claim the same area.
  EXPECT_FALSE(first->flags.layoutPlaced);
  EXPECT_TRUE(second->flags.layoutPlaced);
  // A "0" only withdraws a control's own claim. Loaded into the first control, which is no longer
  // the client control, it must leave the second in place.
  YXmlItem none;
  Element(none, {{"clientlayout", "0"}});
  first->LoadDescription(none);
  EXPECT_EQ(t.window->clientControl, second);
}

// The attributes with "0" have to turn off something that is on by default, and "collapsed" has to
// turn something on, so every line shows a change made by the loader.
TEST(ControlDescription, StatesAndFlagsRunTheirOperations) {
  Tree t;
  YControl* control = t.Add(t.window, "c", 0, 0, 10, 10);
  YXmlItem element;
  control->LoadDescription(*Element(element, {{"visible", "0"},
                                              {"enabled", "0"},
                                              {"tabstop", "0"},
                                              {"collapsed", "1"},
                                              {"closeonescape", "0"},
                                              {"movetoscreencenter", "0"},
                                              {"autosavestate", "0"},
                                              {"savesubcontrolstate", "0"},
                                              {"caption", "Gain"}}));
  EXPECT_FALSE(control->flags.visible);
  EXPECT_FALSE(control->flags.enabled);
  EXPECT_FALSE(control->flags.tabStop);
  EXPECT_TRUE(control->IsCollapsed());
  EXPECT_FALSE(control->flags.closeOnEscape);
  EXPECT_FALSE(control->flags.moveToScreenCenter);
  EXPECT_FALSE(control->flags.autoSaveState);
  EXPECT_FALSE(control->flags.saveSubControlState);
  EXPECT_EQ(testutil::S(control->GetCaption()), "Gain");
  // No captiontype is written in this description, so the 2 has to come about without one.
  EXPECT_EQ(control->captionType, 2);
}

TEST(ControlDescription, SubElementsBuildLayoutsAndUnknownNamesNothing) {
  // The element names are turned into types through the registry, so it has to be installed before
  // the description is loaded.
  InstallGuiTypeRegistry();
  Tree t;
  YControl* panel = t.Add(t.window, "panel", 0, 0, 100, 100);
  YXmlItem element;
  // The unknown name comes first on purpose of order: the element after it must still be built.
  element.AppendSubItem(T("foo"));
  element.AppendSubItem(T("Horizontal"))->SetAttribute("layoutspace", V("5"));
  panel->LoadDescription(element);
  // A layout is kept in the panel's layouts and does not count as a child control.
  EXPECT_EQ(panel->GetChildCount(), 0);
  ASSERT_EQ(panel->layouts.GetCount(), 1);
  auto* row = dynamic_cast<YLinearLayout*>(panel->layouts[0]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->layoutspace, 5);
}

TEST(ControlDescription, TheStructureListsEveryControlWithItsGeometryAndFlags) {
  Tree t(100, 80);
  YControl* panel = t.Add(t.window, "panel", 0, 0, 60, 40);
  auto* row = new YLinearLayout(panel, YLinearLayout::kRow);
  YControl* a = t.Add(panel, "a", 0, 0, 10, 10);
  YControl* b = t.Add(panel, "b", 0, 0, 10, 10);
  row->AddControl(a);
  row->AddControl(b);
  // Hidden before the structure is written, so that one control differs from the rest in its
  // visible state.
  b->SetVisible(false);
  panel->SetClientControl(nullptr);
  t.window->SetClientControl(panel);
  t.Show();

  YXmlItem root;
  root.name = T("ControlStructure");
  t.window->WriteControlStructure(root);
  EXPECT_EQ(Text(root, "ID"), "Main");
  // The count covers the whole subtree: the panel and its children a and b make 3, although the
  // window has only one direct child.
  EXPECT_EQ(Text(root, "SUBCONTROLS"), "3");
  // A visible and enabled window writes neither attribute. They appear only for the exception, as
  // the hidden b shows below.
  EXPECT_EQ(Text(root, "Visible"), "<none>");
  EXPECT_EQ(Text(root, "Enabled"), "<none>");
  EXPECT_EQ(Text(root, "ClientLayout"), "panel");
  EXPECT_EQ(Text(root, "Size"), "100,80");
  EXPECT_EQ(Text(root, "ResizableX"), "false");
  const YXmlItem* panelItem = root.FindSubItem(T("control"));
  ASSERT_NE(panelItem, nullptr);
  EXPECT_EQ(Text(*panelItem, "LayoutRatio"), "100,100");
  const YXmlItem* layoutItem = panelItem->FindSubItem(T("layout"));
  ASSERT_NE(layoutItem, nullptr);
  // Each name is followed by a comma and a space, the last one included.
  EXPECT_EQ(testutil::S(layoutItem->value.ToString()), "a, b, ");
  // The panel's sub-items hold its layout as well as its controls, so b is looked up by its ID and
  // not by its place in the list.
  const YXmlItem* second = panelItem->subItems.first;
  while (second != nullptr && testutil::S(second->GetAttributeText("ID", YString())) != "b") second = second->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(*second, "Visible"), "false");
  EXPECT_EQ(Text(*second, "VisibleControl"), "false");
}

TEST(ControlDescription, TheDumpIsAnXmlFileInThePrivateTemporaryFolder) {
  DataHome home;
  testutil::TempFolder& temp = home.temp;
  Tree t;
  // The name holds characters that XML reserves, so the file only parses if they are escaped on
  // writing.
  t.Add(t.window, "knob & <gain>", 3, 4, 10, 10);
  t.Show();
  EXPECT_EQ(testutil::S(t.window->DumpControlStructure()), "");
  const std::string path = temp / "data/Brisvane/!temp/ControlStructure_Main.xml";
  ASSERT_TRUE(std::filesystem::exists(path));
  // The syntax check is left out on machines without xmllint; the checks of the content below run
  // everywhere.
  if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
    const std::string command = "xmllint --noout '" + path + "' 2> /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("ControlStructure"), std::string::npos);
  // The position is the 3 and 4 given when the control was added.
  EXPECT_NE(content.str().find("Pos=\"3,4\""), std::string::npos);
}

// The developer action of a caption bar wants Ctrl and Shift on a window with a native
// window: with Alt the structure dump, without it the manual page export. The caption
// bar's spacer leads to it with the middle button.
TEST(ControlDescription, TheDeveloperActionNeedsCtrlAndShift) {
  DataHome home;
  testutil::TempFolder& temp = home.temp;
  Tree t;
  t.Show();
  t.window->flags.hasNativeWindow = 1;
  // The hook is global to the process, so the former one is kept and put back at the end for the
  // tests that follow.
  const YManualPageExport previous = SetManualPageExport([](YControl* window) { g_exported = window; });
  const std::string path = temp / "data/Brisvane/!temp/ControlStructure_Main.xml";
  constexpr uint8_t kCtrl = YControlEvent::kControl, kShift = YControlEvent::kShift, kAlt = YControlEvent::kAlt;
  struct Case {
    uint8_t keys;
    bool dumped, exported;
  };
  for (const Case& c : {Case{0, false, false}, Case{kCtrl, false, false}, Case{kCtrl | kAlt, false, false},
                        Case{kShift | kAlt, false, false}, Case{kCtrl | kShift, false, true},
                        Case{kCtrl | kShift | kAlt, true, false}}) {
    // Both traces of the case before have to go first, or an old file or pointer would count as
    // this case's result.
    std::filesystem::remove(path);
    g_exported = nullptr;
    t.native->modifiers = c.keys;
    // The return value tells whether either action ran, so the four incomplete key combinations
    // have to give false.
    EXPECT_EQ(t.window->DebugCaptionClick(), c.dumped || c.exported) << int{c.keys};
    EXPECT_EQ(std::filesystem::exists(path), c.dumped) << int{c.keys};
    EXPECT_EQ(g_exported == t.window, c.exported) << int{c.keys};
  }

  YTexturedStyle captions;
  captions.window.normalcaption.captionimageheight = 24;
  t.window->captionType = 2;
  t.window->caption = T("Main");
  captions.UpdateCaptionPanel(t.window);
  YCaptionPanel* panel = FindCaptionPanel(t.window);
  ASSERT_NE(panel, nullptr);
  g_exported = nullptr;
  // Ctrl and Shift without Alt, so the click on the spacer has to end in the page export and not
  // in the dump.
  t.native->modifiers = kCtrl | kShift;
  YControlPositionArgs args;
  args.sender = panel->spacer;
  // Runs the handlers at once, so no round of the event queue is needed before the check.
  panel->spacer->middleClickEvent.ExecuteImmediately(&args);
  EXPECT_EQ(g_exported, t.window);
  // Without a native window there is nothing to act on.
  g_exported = nullptr;
  t.window->flags.hasNativeWindow = 0;
  EXPECT_FALSE(t.window->DebugCaptionClick());
  EXPECT_EQ(g_exported, nullptr);
  // The style was declared after the tree and is destroyed before it, so its panel is taken off
  // the window while both still exist.
  captions.RemoveCaptionPanel(t.window);
  SetManualPageExport(previous);
}
