// The product editor built from the embedded descriptor, as a host opens it: headless, drawn
// by the software drawer. It shows the background with every control at its place, a drag
// on a knob reaches the host as one gesture, a host's change repaints the control, a
// description that does not build leaves no editor behind, and the settings menu paints in
// the editor's style and begins with the description's own entries.
#include "gui/description/yproducteditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/analysis/yanalyzergraphs.h"
#include "gui/analysis/ytunercontrol.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yskinbutton.h"
#include "gui/controls/yskindropdown.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/image/ybitmap.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "home_root.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/test_host.h"
#include "plugin/yanalyzerset.h"
#include "plugin/yguidescription.h"
#include "plugin/yiconnames.h"
#include "product/ycustomplugin.h"
#include "product/ypresetbrowser.h"
#include "product/yproductdata.h"
#include "product_editor_fixture.h"
#include "temp_files.h"

namespace {

using producteditortest::Description;
using producteditortest::Drain;
using producteditortest::MenuWindows;
using producteditortest::Name;
using producteditortest::ProductEditor;
using testutil::S;

// The background image is 1200 x 1200 design pixels, so at a window scale of 1 the editor is
// 600 x 600 and every design rectangle is halved.
TEST_F(ProductEditor, BuildsEveryControlAtItsDesignPlaceAndPaintsThem) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDesignSize(), (YSize{1200, 1200}));
  EXPECT_EQ(editor->size, (YExtent{600, 600}));

  struct Placed {
    const char* target;
    int32_t nth;
    const char* kind;
    YRect design;
  };
  // Sizes of the knobs, the slider and the switch come from their images, those of the menu
  // and the unit texts from "size".
  const Placed placed[] = {
      {"1", 0, "knob", {485, 468, 0, 0}},
      {"1", 1, "units", {487, 777, 487 + 226 - 1, 777 + 50 - 1}},
      {"2", 0, "menu", {375, 202, 375 + 448 - 1, 202 + 50 - 1}},
      {"3", 0, "knob", {387, 276, 0, 0}},
      {"3", 1, "slider", {362, 243, 0, 0}},
      {"3", 2, "units", {543, 328, 543 + 114 - 1, 328 + 44 - 1}},
      {"4", 0, "switch", {782, 362, 0, 0}},
      {"5", 0, "knob", {130, 801, 0, 0}},
      {"6", 0, "knob", {930, 801, 0, 0}},
      {"7", 0, "knob", {533, 945, 0, 0}},
      {"7", 1, "units", {543, 1113, 543 + 114 - 1, 1113 + 44 - 1}},
      {"8", 0, "knob", {188, 358, 0, 0}},
      {"9", 0, "knob", {988, 358, 0, 0}},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(std::string(p.target) + " " + p.kind);
    YControl* control = Child(*editor, p.target, p.nth);
    ASSERT_NE(control, nullptr);
    const char* kind = dynamic_cast<YSkinSwitch*>(control) != nullptr       ? "switch"
                       : dynamic_cast<YSkinKnob*>(control) != nullptr       ? "knob"
                       : dynamic_cast<YSkinSlider*>(control) != nullptr     ? "slider"
                       : dynamic_cast<YSkinDropDown*>(control) != nullptr   ? "menu"
                       : dynamic_cast<YSkinValueText*>(control) != nullptr  ? "units"
                                                                            : "other";
    EXPECT_STREQ(kind, p.kind);
    const bool sizedByImage = p.design.right == 0;
    EXPECT_EQ(control->position, (YPoint{static_cast<int32_t>(std::nearbyint(p.design.left * 0.5)),
                                         static_cast<int32_t>(std::nearbyint(p.design.top * 0.5))}));
    if (!sizedByImage) {
      EXPECT_EQ(control->size.x, static_cast<int32_t>(std::nearbyint((p.design.right - p.design.left + 1) * 0.5)));
    }
  }
  // The menu shows the mode's bank name.
  EXPECT_EQ(S(static_cast<YSkinDropDown*>(Child(*editor, "2"))->value->GetText()), "Filter");
  // The meters take no input; the A/B knob does.
  EXPECT_EQ(Child(*editor, "8")->flags.acceptsInput, 0);
  EXPECT_EQ(Child(*editor, "1")->flags.acceptsInput, 1);

  YBitmap shot;
  ASSERT_TRUE(windows->GetScreenShot(editor, shot));
  EXPECT_EQ(shot.GetWidth(), 600);
  const std::string path = testutil::TempDirectory() + "/product_editor.png";
  shot.SavePng(YString::ConstructFromAscii(path.c_str()));
  std::printf("product editor picture: %s\n", path.c_str());

  // At the design size every control sits at its design position.
  windows->SetRect(editor, YRect{0, 0, 1199, 1199});
  editor->RelayoutWindow();
  windows->Invalidate(editor, nullptr);
  windows->PumpMessages();
  EXPECT_EQ(editor->size, (YExtent{1200, 1200}));
  EXPECT_EQ(Child(*editor, "7")->position, (YPoint{533, 945}));
  EXPECT_EQ(Child(*editor, "2")->size, (YExtent{448, 50}));
  EXPECT_EQ(plugin->StoredEditorSize[0], 1200);
}

// A press, a drag upwards and a release on the A/B knob: the host sees one gesture with the
// new value, and the multiparameter has it.
TEST_F(ProductEditor, DraggingTheKnobEditsTheMultiparameterInOneHostGesture) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YControl* knob = Child(*editor, "1");
  ASSERT_NE(knob, nullptr);
  const int32_t row = RowOf(0);
  ASSERT_GE(row, 0);
  const double before = plugin->MultiParameters[0]->Value.GetNormalized();
  const int32_t x = knob->windowPosition.x + knob->size.x / 2;
  const int32_t y = knob->windowPosition.y + knob->size.y / 2;
  host->calls.clear();
  Send(*editor, YControlEvent::kLeftDown, x, y, YControlEvent::kLeftButton);
  for (int32_t step = 1; step <= 4; ++step) {
    Send(*editor, YControlEvent::kMouseMove, x, y - 10 * step, YControlEvent::kLeftButton);
  }
  Send(*editor, YControlEvent::kLeftUp, x, y - 40, 0);
  Drain();

  const double after = plugin->MultiParameters[0]->Value.GetNormalized();
  EXPECT_GT(after, before);
  std::vector<std::string> order;
  double reported = -1;
  for (const testhost::Call& call : host->calls) {
    if (call.row != row) continue;
    if (order.empty() || order.back() != call.name) order.push_back(call.name);
    if (call.name == "AutomateParameter") reported = call.value;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"BeginEdit", "AutomateParameter", "EndEdit"}));
  EXPECT_DOUBLE_EQ(reported, after);
}

// A host's change of the A/B multiparameter repaints the knob and its unit text, and only
// what changed: the window then shows what a whole repaint shows.
TEST_F(ProductEditor, AHostChangeRepaintsTheMultiparametersControls) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(editor);
  ASSERT_NE(data, nullptr);
  Drain();
  editor->FlushPendingPaint();
  windows->PumpMessages();
  data->lastPaint = YRect{};
  plugin->SetParameterFromHost(0, RowOf(0), 0.75);
  // A change that meets the plug-in's locks held by another thread is kept for the next
  // caller that gets them, at the latest the next block; no block runs here, so the test
  // settles it as a host's call does (the bound only ends a hang).
  ASSERT_TRUE(plugin->SettlePendingHostChanges(60000));
  Drain();
  editor->FlushPendingPaint();
  windows->PumpMessages();
  EXPECT_DOUBLE_EQ(plugin->MultiParameters[0]->Value.GetNormalized(), 0.75);
  const YControl* knob = Child(*editor, "1");
  const YControl* units = Child(*editor, "1", 1);
  const YRect painted = data->lastPaint;
  for (const YControl* control : {knob, units}) {
    EXPECT_LE(painted.left, control->windowPosition.x);
    EXPECT_LE(painted.top, control->windowPosition.y);
    EXPECT_GE(painted.right, control->windowPosition.x + control->size.x - 1);
    EXPECT_GE(painted.bottom, control->windowPosition.y + control->size.y - 1);
  }
  EXPECT_LT(painted.right - painted.left + 1, editor->size.x);
  YBitmap partial;
  ASSERT_TRUE(windows->GetScreenShot(editor, partial));
  windows->Invalidate(editor, nullptr);
  windows->PumpMessages();
  EXPECT_EQ(data->lastPaint, (YRect{0, 0, editor->size.x - 1, editor->size.y - 1}));
  YBitmap whole;
  ASSERT_TRUE(windows->GetScreenShot(editor, whole));
  int32_t differing = 0;
  for (int32_t y = 0; y < whole.GetHeight(); ++y) {
    for (int32_t x = 0; x < whole.GetWidth(); ++x) differing += partial.GetRow(y)[x] != whole.GetRow(y)[x] ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

// A description that does not build: the exact message, and no editor left behind (the
// knob made before the failing element is gone with it, and no multiparameter still lists
// a control of it).
TEST_F(ProductEditor, ADescriptionThatFailsLeavesNoEditorBehind) {
  Release();
  const struct {
    const char* rootExtra;
    const char* element;
    const char* message;
  } cases[] = {
      {"", "<control type=\"image\"/>",
       "Error loading control  of type image.\n\nError: Control at position 0,0 has no target."},
      {"", "<control target=\"0\" type=\"slider\" pos=\"120;48\"/>",
       "Error loading control 0 of type slider.\n\nError: Control attached to multiparameter -1 by "
       "specifying '0' (mp count is 9)."},
      {"", "<control target=\"12\" type=\"Knob\" pos=\"120\"/>",
       "Error loading control 12 of type Knob.\n\nError: Control attached to multiparameter 11 by "
       "specifying '12' (mp count is 9)."},
      {"", "<control type=\"lock\" target=\"2,,5\" image=\"Invert\" height=\"38\"/>",
       "Error loading control 2,,5 of type lock.\n\nError: Invalid lock multiparameter number 0."},
      {"", "<control type=\"meter\" target=\"8\" color1=\"FF0000FF\"/>",
       "Error loading control 8 of type meter.\n\nError: Could not find required attribute (size)."},
      {"Background=\"NoSuchImage\"", "", "Main image is not available."},
      {"", "<control type=\"analyzer\" source=\"17\"/>",
       "Error loading control  of type analyzer.\n\nError: Analyzer has invalid source."},
      {"", "<control type=\"tuner\" source=\"0\"/>",
       "Error loading control  of type tuner.\n\nError: Tuner has invalid source."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::string descriptor = Description(c.rootExtra, c.element);
    Make(&descriptor);
    ASSERT_TRUE(plugin->CanCreateEditor());
    std::string message = "no error";
    try {
      delete plugin->CreateEditorWindow(windows->GetModuleParent(), Name());
    } catch (const YException& error) {
      message = S(error.message);
    }
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(plugin->CreateEditor());
    EXPECT_EQ(plugin->EditorRoot, nullptr);
    for (YMultiParameter* multi : plugin->MultiParameters) EXPECT_EQ(multi->Controls.GetCount(), 0);
    Release();
  }
}

// A control with "hideonbypass" hides while the plug-in is bypassed; the others stay.
TEST_F(ProductEditor, HideOnBypassControlsFollowTheBypass) {
  Release();
  const std::string descriptor =
      Description("", "<control target=\"5\" pos=\"130,801\" imagerotated=\"InGain\" baseangle=\"38\" "
                      "hideonbypass=\"1\"/>");
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YControl* hiding = Child(*editor, "5");
  YControl* staying = Child(*editor, "1");
  ASSERT_NE(hiding, nullptr);
  for (const double bypass : {1.0, 0.0}) {
    plugin->Bypass.SetNormalized(bypass);
    plugin->Bypass.SetValueAndNotify(true, false, true);
    Drain();
    EXPECT_EQ(hiding->flags.visible, bypass < 0.5 ? 1 : 0) << bypass;
    EXPECT_EQ(staying->flags.visible, 1);
  }
}

// Two variants: the root itself (there is no "GUI0") and "GUI1". The "gui" switch of the
// first moves to the second, which every later editor shows too; the first variant's
// controls are in the order of their "sortindex", read as a signed byte.
TEST_F(ProductEditor, TheGuiCommandShowsTheNextVariantForEveryLaterEditor) {
  Release();
  const std::string descriptor =
      "<plugin name=\"Ombrivox\" company=\"Brisvane\" publicmulti=\"7\" multi=\"9\" mod=\"0\" "
      "midi=\"0\" sidechain=\"1\" maxoversampling=\"2\" presetfolders=\"0\" ModularExMPs=\"4\" "
      "GUICount=\"2\">"
      "<control target=\"GUI\" pos=\"782,362\" height=\"38\" count=\"2\" image=\"Invert\"/>"
      "<control target=\"1\" pos=\"485,468\" imagerotated=\"MixKnob\" baseangle=\"45\" sortindex=\"5\"/>"
      "<control target=\"5\" pos=\"130,801\" imagerotated=\"InGain\" baseangle=\"38\"/>"
      "<control target=\"6\" pos=\"930,801\" imagerotated=\"InGain\" baseangle=\"38\" sortindex=\"5\"/>"
      "<control target=\"7\" pos=\"533,945\" imagerotated=\"OutGain\" baseangle=\"42\" sortindex=\"200\"/>"
      "<GUI1><control target=\"1\" type=\"units\" pos=\"487,777\" size=\"226,50\"/></GUI1>"
      "</plugin>";
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  auto names = [](CustomPluginEditor& e) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < e.GetChildCount(); ++i) out.push_back(S(e.GetChild(i)->name));
    return out;
  };
  EXPECT_EQ(names(*editor), (std::vector<std::string>{"7", "GUI", "5", "1", "6"}));

  YControl* button = Child(*editor, "GUI");
  ASSERT_NE(button, nullptr);
  const int32_t x = button->windowPosition.x + button->size.x / 2;
  const int32_t y = button->windowPosition.y + button->size.y / 2;
  Send(*editor, YControlEvent::kLeftDown, x, y, YControlEvent::kLeftButton);
  Send(*editor, YControlEvent::kLeftUp, x, y, 0);
  Drain();
  EXPECT_EQ(names(*editor), (std::vector<std::string>{"1"}));
  EXPECT_EQ(plugin->guiDescription->layoutIndex, 1);
  // The rebuilt controls are placed at the editor's scale, which the rebuild kept.
  EXPECT_EQ(editor->size, (YExtent{600, 600}));
  EXPECT_EQ(Child(*editor, "1")->position, (YPoint{244, 388}));

  plugin->DestroyPluginWindow();
  editor = Open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(names(*editor), (std::vector<std::string>{"1"}));
}

// The "presets" element is the presets button: a press opens the plug-in's browser over the
// editor, a preset loaded there reaches the host as automation and a preset change, the
// button shows its name, the next press closes the browser and closing the editor takes
// an open browser with it.
TEST_F(ProductEditor, ThePresetsButtonOpensTheBrowserWhoseLoadTheHostHears) {
  Release();
  testutil::HomeRoot home;
  const std::string descriptor =
      Description("", "<control target=\"presets\" pos=\"782,362\" height=\"38\" image=\"Invert\"/>");
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  auto* button = dynamic_cast<YSkinPresetsButton*>(Child(*editor, "presets"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(S(button->GetPresetText()), "INIT");

  YMultiParameter& mix = *plugin->MultiParameters[0];
  mix.Value.SetNormalized(0.8);
  plugin->SavePresetFile(YString(), YString("Warm"), YString());
  mix.Value.SetNormalized(0.2);
  const int32_t row = RowOf(0);
  ASSERT_GE(row, 0);

  auto press = [&] {
    const int32_t x = button->windowPosition.x + button->size.x / 2;
    const int32_t y = button->windowPosition.y + button->size.y / 2;
    Send(*editor, YControlEvent::kLeftDown, x, y, YControlEvent::kLeftButton);
    Send(*editor, YControlEvent::kLeftUp, x, y, 0);
    Drain();
  };
  press();
  YPresetBrowser* browser = plugin->PresetBrowser;
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->IsShown());
  EXPECT_EQ(browser->ownerWindow, editor);
  ASSERT_EQ(browser->presetsList->GetCount(), 1);
  browser->presetsList->SetCurrentItem(0, false);
  host->calls.clear();
  browser->OnLoad(nullptr);
  Drain();
  EXPECT_NEAR(mix.Value.GetNormalized(), 0.8, 1e-6);
  double reported = -1;
  for (const testhost::Call& call : host->calls) {
    if (call.name == "AutomateParameter" && call.row == row) reported = call.value;
  }
  EXPECT_NEAR(reported, 0.8, 1e-6);
  EXPECT_EQ(host->Count("NotifyPresetChanged"), 1);
  EXPECT_EQ(S(button->GetPresetText()), "Warm");

  press();
  EXPECT_EQ(plugin->PresetBrowser, nullptr);
  press();
  ASSERT_NE(plugin->PresetBrowser, nullptr);
  plugin->DestroyPluginWindow();
  EXPECT_EQ(plugin->PresetBrowser, nullptr);
}

TEST_F(ProductEditor, WindowsKeepTheirStateInTheProductsDataFolderAndTheEditorNotItsPlace) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(YControl::GetStateModule(), YModuleRegistry::FindModule(Name()));
  const std::string path = S(editor->GetStateFilePath());
  const std::string home = std::getenv("OMBRIVOX_DATA_HOME");
  EXPECT_EQ(path.rfind(home, 0), 0u) << path;
  EXPECT_NE(path.find("/Window_"), std::string::npos) << path;
  // Hiding writes the editor's state file, without the place and size the host decides.
  ycontrolwindow::HideWindow(editor);
  YXmlItem state;
  YXmlItem::LoadFromFile(state, YString::ConstructFromAscii(path.c_str()));
  EXPECT_TRUE(S(state.name) == "ControlState");
  EXPECT_FALSE(state.HasAttribute(YHashedName("WindowPos")));
  EXPECT_FALSE(state.HasAttribute(YHashedName("WindowSize")));
}

// An "analyzer" element: a plain graph editor bound to an analyzer that goes into the
// plug-in's analysis table at its source and is fed from there. Closing and reopening the
// editor 50 times leaves no graph editor bound and no analyzer of a closed editor (the
// sanitizer build watches the pointers). A source outside 1 to 16 fails the element: see
// ADescriptionThatFailsLeavesNoEditorBehind.
TEST_F(ProductEditor, AnalyzerElementsShowAFedAnalyzerAndGoWithTheEditor) {
  Release();
  const std::string descriptor =
      Description("", "<control type=\"analyzer\" source=\"3\" pos=\"100,100\" size=\"400,200\"/>");
  Make(&descriptor);
  for (int32_t round = 0; round < 50; ++round) {
    CustomPluginEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    auto* graph = dynamic_cast<YGraphEditor*>(Child(*editor, "Graph"));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(plugin->Analyzers, nullptr);
    auto* shown = dynamic_cast<YEditorAnalyzer*>(plugin->Analyzers->analyzers[2]);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->graphs.GetEditorCount(), 1);
    EXPECT_EQ(shown->graphs.GetEditor(0), graph);
    EXPECT_EQ(graph->GetGraphCount(), 10);
    EXPECT_FALSE(graph->flags.acceptsInput);
    EXPECT_GT(shown->analyzer.GetFftSize(), 0) << "set up for the plug-in's rate";
    if (round == 0) {
      std::vector<float> tone(4096, 0.25f);
      float* channels[1] = {tone.data()};
      shown->Process(channels, channels, channels, 4096, 1);
      windows->Invalidate(editor, nullptr);
      windows->PumpMessages();
    }
    plugin->DestroyPluginWindow();
    Drain();
    for (YAnalyzerDisplay* left : plugin->Analyzers->analyzers) EXPECT_EQ(left, nullptr);
  }
}

// A "tuner" element: a tuner display in the editor over engines that join the analysis table
// at the source and are fed from there; "notes" sets the reference strings 1 to 6 and
// "polytuner" shows the strings.
TEST_F(ProductEditor, TunerElementsShowEnginesOfTheAnalysisTable) {
  Release();
  const std::string descriptor = Description(
      "", "<control type=\"tuner\" source=\"16\" notes=\"28,33,200\" polytuner=\"1\" pos=\"10,10\" "
          "size=\"300,100\"/>");
  Make(&descriptor);
  for (int32_t round = 0; round < 3; ++round) {
    CustomPluginEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    auto* engines = dynamic_cast<YTunerControl*>(plugin->Analyzers->tuners[15]);
    ASSERT_NE(engines, nullptr);
    ASSERT_NE(engines->display, nullptr);
    EXPECT_EQ(engines->display->stringTuner, &engines->strings);
    EXPECT_FALSE(engines->singleNote);
    const int32_t notes[8] = {-1, 28, 33, -1, 55, 59, 64, -1};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(engines->settings.Note[i], notes[i]) << i;
    plugin->DestroyPluginWindow();
    Drain();
    EXPECT_EQ(plugin->Analyzers->tuners[15], nullptr);
  }
}

// An analyzer element's own value holds the analyzer's settings, as "$" and base64 or as
// pairs of hexadecimal digits of the stored form.
TEST_F(ProductEditor, AnAnalyzerElementsValueHoldsItsSettings) {
  YXmlItem stored;
  {
    Analyzer settings;
    settings.ViewType = 2;
    settings.ResolutiondB = -90;
    YArchive archive{YArchive::Storing, &stored};
    settings.Store(archive);
  }
  YMemoryStream binary;
  YXmlItem::WriteBinary(stored, binary, false);
  std::string hex;
  for (int64_t i = 0; i < binary.GetSize(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02x", binary.GetData()[i]);
    hex += pair;
  }
  for (const std::string& value : {S(YXmlItem::SaveToText(stored)), hex}) {
    SCOPED_TRACE(value.substr(0, 12));
    Release();
    const std::string descriptor =
        Description("", "<control type=\"analyzer\" source=\"1\">" + value + "</control>");
    Make(&descriptor);
    ASSERT_NE(Open(), nullptr);
    auto* shown = dynamic_cast<YEditorAnalyzer*>(plugin->Analyzers->analyzers[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->analyzer.ViewType, 2);
    EXPECT_EQ(shown->analyzer.ResolutiondB, -90);
    plugin->DestroyPluginWindow();
  }
}

// The settings menu as a right click on the editor's background opens it, and the same
// entries from a window that carries the editor's style itself: the editor keeps no style of
// its own (its module does), and its menu must still paint in that style, pixel for pixel as
// the other one, with text on its rows. 50 %, command 0, is a choice like any other.
TEST_F(ProductEditor, TheSettingsMenuPaintsInTheStyleOfTheEditorsModule) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->style, nullptr);
  ASSERT_NE(editor->GetStyle(), nullptr);
  menuWindows->popups = true;
  windows->SetCursorPos(nullptr, YPoint{100, 100});

  // Each run pictures the menu once it waits for input, then ends it with the key.
  struct Run {
    YBitmap picture;
    int32_t rows = 0;
    int32_t rowHeight = 0;
  };
  auto pictureThenKey = [this](Run& run, int32_t key) {
    windows->dialogResponder = [this, &run, key](YWindowControl* shown) {
      auto* menu = dynamic_cast<YPopupMenu*>(shown);
      if (menu == nullptr || run.rows > 0) return;
      run.rows = menu->GetCount();
      run.rowHeight = menu->GetList()->rowHeight;
      ASSERT_TRUE(windows->GetScreenShot(menu, run.picture));
      for (const int32_t type : {YControlEvent::kKeyDown, YControlEvent::kKeyUp}) {
        YControlEvent event;
        event.type = type;
        event.key = key;
        menu->DispatchEvent(event);
      }
    };
  };
  Run fromEditor;
  pictureThenKey(fromEditor, YControlEvent::kVkEnter);
  const YExtent before = editor->size;
  Send(*editor, YControlEvent::kRightDown, 20, 300, YControlEvent::kRightButton);
  Send(*editor, YControlEvent::kRightUp, 20, 300, 0);
  Drain();
  ASSERT_GT(fromEditor.rows, 10);
  // The first row, 50 %, was current and chosen: half the size of 100 %.
  EXPECT_EQ(editor->size, (YExtent{before.x / 2, before.y / 2}));

  // A window of the same module that carries the style itself.
  windowtest::QuestionWindow plain("Plain");
  plain.guiModule = editor->guiModule;
  plain.style = editor->GetStyle();
  plain.size = YExtent{200, 100};
  ycontrolwindow::CreateNativeWindow(&plain, 1, false);
  ycontrolwindow::ShowWindow(&plain);
  YArray<YMenuEntry> entries;
  for (const YMenuEntry& entry : windows->menu) entries.Add(entry);
  Run fromPlain;
  pictureThenKey(fromPlain, YControlEvent::kVkEscape);
  windows->SetCursorPos(nullptr, YPoint{100, 100});
  EXPECT_EQ(ShowMenuEntriesOrNone(&plain, entries), -1);
  windows->dialogResponder = nullptr;

  const YBitmap& shown = fromEditor.picture;
  ASSERT_GT(shown.GetWidth(), 100);
  ASSERT_EQ(shown.GetWidth(), fromPlain.picture.GetWidth());
  ASSERT_EQ(shown.GetHeight(), fromPlain.picture.GetHeight());
  int64_t differing = 0;
  for (int32_t y = 0; y < shown.GetHeight(); ++y) {
    for (int32_t x = 0; x < shown.GetWidth(); ++x) {
      differing += (shown.GetRow(y)[x] & 0xFFFFFFu) != (fromPlain.picture.GetRow(y)[x] & 0xFFFFFFu);
    }
  }
  EXPECT_EQ(differing, 0);
  // The rows hold text: the second row ("75%") has pixels far from its background's.
  const auto lightness = [](uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
  };
  const int32_t rowHeight = fromEditor.rowHeight;
  ASSERT_GT(rowHeight, 8);
  uint32_t darkest = 765;
  uint32_t lightest = 0;
  for (int32_t y = rowHeight; y < 2 * rowHeight; ++y) {
    for (int32_t x = 0; x < shown.GetWidth(); ++x) {
      darkest = std::min(darkest, lightness(shown.GetRow(y)[x]));
      lightest = std::max(lightest, lightness(shown.GetRow(y)[x]));
    }
  }
  EXPECT_GT(lightest - darkest, 300u);
  const std::string path = testutil::TempDirectory() + "/product_editor_settings_menu.png";
  shown.SavePng(YString::ConstructFromAscii(path.c_str()));
  std::printf("settings menu picture: %s\n", path.c_str());
}

// The product on Description() with its "maxoversampling" set to maxFactor.
std::string DescriptionWithMenu(const char* maxFactor, const std::string& elements) {
  std::string text = Description("", elements);
  const std::string preset = "maxoversampling=\"2\"";
  text.replace(text.find(preset), preset.size(), std::string("maxoversampling=\"") + maxFactor + "\"");
  return text;
}

// The entries of the settings menu a right click on the background asks the window system
// to show, which answers chosen.
std::vector<YMenuEntry> SettingsMenu(MenuWindows& windows, CustomPluginEditor& editor, int32_t chosen) {
  windows.menu.clear();
  windows.chosenCommand = chosen;
  for (const int32_t type : {YControlEvent::kRightDown, YControlEvent::kRightUp}) {
    YControlEvent event;
    event.type = type;
    event.position = {20, 300};
    event.modifiers = type == YControlEvent::kRightDown ? YControlEvent::kRightButton : 0;
    event.sender = &editor;
    editor.DispatchEvent(event);
  }
  Drain();
  windows.chosenCommand = -1;
  return windows.menu;
}

// The description's "menu" elements come first, in document order, and a separator after
// them: the oversampling levels up to the description's maximum with the current one checked
// (the target compared without regard to case), and switches captioned with their
// multiparameters' names, numbered from 1000 in the order of the elements. A target that is
// neither "oversampling" nor a multiparameter's number gives no entry; a number is read up
// to its first other character. Without "menu" elements the menu begins with the zoom.
TEST_F(ProductEditor, TheDescriptionsMenuElementsComeFirstInTheSettingsMenu) {
  const struct Case {
    const char* maxFactor;
    const char* elements;
    // Before "50%": "-" a separator, "#n" the name of multiparameter n; "+" marks a checked one.
    std::vector<std::string> captions;
    std::vector<int32_t> commands;
  } cases[] = {
      {"8", "", {}, {}},
      {"8", "<menu target=\"oversampling\"/>",
       {"+Oversampling OFF", "Oversampling 2x", "Oversampling 4x", "Oversampling 8x", "-"},
       {2000, 2001, 2002, 2003, -1}},
      {"2", "<menu target=\"OverSampling\"/>", {"+Oversampling OFF", "Oversampling 2x", "-"}, {2000, 2001, -1}},
      {"8", "<menu target=\"3\"/><menu target=\"1\"/>", {"#3", "+#1", "-"}, {1000, 1001, -1}},
      {"8",
       "<menu target=\"0\"/><menu target=\"10\"/><menu target=\"-3\"/><menu target=\"gain\"/>"
       "<menu target=\"2x\"/>",
       {"+#2", "-"}, {1000, -1}},
  };
  const int32_t on = FindIconName(YString("checkboxon"));
  const int32_t off = FindIconName(YString("checkboxoff"));
  std::string descriptor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    Release();
    descriptor = DescriptionWithMenu(c.maxFactor, c.elements);
    Make(&descriptor);
    CustomPluginEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // 0.5 and more shows checked.
    const double values[] = {0.9, 0.5, 0.49};
    for (int32_t i = 0; i < 3; ++i) plugin->MultiParameters[i]->Value.value.Set(values[i]);
    const std::vector<YMenuEntry> menu = SettingsMenu(*menuWindows, *editor, -1);
    ASSERT_GT(menu.size(), c.captions.size());
    for (size_t i = 0; i < c.captions.size(); ++i) {
      std::string expected = c.captions[i];
      const bool checked = expected[0] == '+';
      if (checked) expected = expected.substr(1);
      if (expected[0] == '#') {
        expected = S(plugin->MultiParameters[std::stoi(expected.substr(1)) - 1]->Name);
        ASSERT_FALSE(expected.empty());
      }
      EXPECT_EQ(menu[i].command < 0 ? "-" : S(menu[i].caption), expected) << i;
      EXPECT_EQ(menu[i].command, c.commands[i]) << i;
      if (menu[i].command >= 1000) {
        EXPECT_EQ(menu[i].icon, checked ? on : off) << i;
      }
    }
    EXPECT_EQ(S(menu[c.captions.size()].caption), "50%");
    EXPECT_EQ(menu[c.captions.size()].command, 0);
  }
}

// The product can sleep on silence, so its menu offers the switch and the status line, which
// follows the audio side's sleep; choosing the switch reaches the audio side's permission.
// The zoom entry of the editor's size is marked, and only that one.
TEST_F(ProductEditor, TheSettingsMenuShowsTheSleepOnSilenceAndTheCurrentZoom) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  ygpu::Settings().PluginSleepOnSilence = true;
  SetPluginSleepEnabled(true);
  const auto captionOf = [](const std::vector<YMenuEntry>& menu, int32_t command) {
    for (const YMenuEntry& entry : menu) {
      if (entry.command == command) return S(entry.caption);
    }
    return std::string("none");
  };
  std::vector<YMenuEntry> menu = SettingsMenu(*menuWindows, *editor, -1);
  EXPECT_EQ(captionOf(menu, 301), "Intelligent sleep on silence");
  EXPECT_EQ(captionOf(menu, 302), "Current status: Active");
  std::vector<std::string> marked;
  for (const YMenuEntry& entry : menu) {
    if (entry.marked) marked.push_back(S(entry.caption));
  }
  EXPECT_EQ(marked, std::vector<std::string>{"100%"});
  ASSERT_TRUE(plugin->MaySleep());
  plugin->asleep.store(true);
  EXPECT_EQ(captionOf(SettingsMenu(*menuWindows, *editor, -1), 302), "Current status: Disabled");
  plugin->asleep.store(false);
  SettingsMenu(*menuWindows, *editor, 301);
  EXPECT_FALSE(ygpu::Settings().PluginSleepOnSilence);
  EXPECT_FALSE(IsPluginSleepEnabled());
  EXPECT_FALSE(plugin->MaySleep());
  EXPECT_EQ(captionOf(SettingsMenu(*menuWindows, *editor, -1), 302), "none");
  SettingsMenu(*menuWindows, *editor, 301);
  EXPECT_TRUE(IsPluginSleepEnabled());
  // 150 % marks its own entry.
  SettingsMenu(*menuWindows, *editor, 3);
  marked.clear();
  for (const YMenuEntry& entry : SettingsMenu(*menuWindows, *editor, -1)) {
    if (entry.marked) marked.push_back(S(entry.caption));
  }
  EXPECT_EQ(marked, std::vector<std::string>{"150%"});
}

// The chosen entry acts: a level becomes the description's oversampling and the plug-in's
// factor, also when it is current, and the latency is reported; a switch goes from 0.5 or
// more to 0 and from below it to 1 (or to its maximum when that is below 1), and the host
// hears the new value.
TEST_F(ProductEditor, TheSettingsMenusDescriptionEntriesAct) {
  Release();
  const std::string descriptor =
      DescriptionWithMenu("8", "<menu target=\"oversampling\"/><menu target=\"3\"/>");
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YGuiDescription& description = *plugin->guiDescription;
  const int32_t on = FindIconName(YString("checkboxon"));
  for (const int32_t level : {2, 2, 0, 3}) {
    SCOPED_TRACE(level);
    host->calls.clear();
    SettingsMenu(*menuWindows, *editor, 2000 + level);
    EXPECT_EQ(description.oversampling.Get(), level);
    EXPECT_EQ(plugin->OversamplingFactor, 1 << level);
    EXPECT_GE(host->Count("ReportLatency"), 1);
    const std::vector<YMenuEntry> menu = SettingsMenu(*menuWindows, *editor, -1);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(menu[i].icon == on, i == level) << i;
  }

  YMultiParameter& multi = *plugin->MultiParameters[2];
  const int32_t row = RowOf(2);
  ASSERT_GE(row, 0);
  const struct {
    double before;
    double maximum;
    double after;
  } switches[] = {{0.5, 1.0, 0.0}, {0.49, 1.0, 1.0}, {1.0, 1.0, 0.0}, {0.0, 0.8, 0.8}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.before);
    multi.Value.value.max = c.maximum;
    multi.Value.value.Set(c.before);
    host->calls.clear();
    SettingsMenu(*menuWindows, *editor, 1000);
    EXPECT_DOUBLE_EQ(multi.Value.value.Get(), c.after);
    EXPECT_DOUBLE_EQ(multi.Value.GetProcessing(), c.after);
    double reported = -1;
    for (const testhost::Call& call : host->calls) {
      if (call.name == "AutomateParameter" && call.row == row) reported = call.value;
    }
    EXPECT_NEAR(reported, multi.Value.GetNormalized(), 1e-9);
  }
}

// A "menu" element without "target": the XML layer's message in an error box, and no menu.
TEST_F(ProductEditor, AMenuElementWithoutTargetShowsTheErrorAndNoMenu) {
  Release();
  const std::string descriptor = DescriptionWithMenu("8", "<menu target=\"1\"/><menu/>");
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> errors;
  windows->dialogResponder = [&errors](YWindowControl* window) {
    auto* box = dynamic_cast<YMessageBoxWindow*>(window);
    if (box == nullptr) return;
    YString text;
    YSharedCaption::GetText(box->messageControl->GetCaptionHandle(), text);
    errors.push_back(S(text));
    box->buttons[0]->Click({});
  };
  windows->menuParent = nullptr;
  EXPECT_TRUE(SettingsMenu(*menuWindows, *editor, 0).empty());
  windows->dialogResponder = nullptr;
  EXPECT_EQ(windows->menuParent, nullptr);
  EXPECT_EQ(errors, (std::vector<std::string>{"Could not find required attribute (target)."}));
  // Nothing was carried out: 50 % would have halved the editor.
  EXPECT_EQ(editor->size, (YExtent{600, 600}));
}

// The "oversampling" switch steps the description's level, and the plug-in's factor follows
// with every step (a two-state switch image: 2x, off, 2x).
TEST_F(ProductEditor, TheOversamplingSwitchSetsThePluginsFactor) {
  Release();
  const std::string descriptor =
      Description("", "<control target=\"oversampling\" pos=\"782,362\" height=\"38\" image=\"Invert\"/>");
  Make(&descriptor);
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YControl* button = Child(*editor, "oversampling");
  ASSERT_NE(button, nullptr);
  const int32_t x = button->windowPosition.x + button->size.x / 2;
  const int32_t y = button->windowPosition.y + button->size.y / 2;
  std::vector<int32_t> factors;
  for (int32_t click = 0; click < 3; ++click) {
    Send(*editor, YControlEvent::kLeftDown, x, y, YControlEvent::kLeftButton);
    Send(*editor, YControlEvent::kLeftUp, x, y, 0);
    Drain();
    factors.push_back(plugin->OversamplingFactor);
    EXPECT_EQ(1 << plugin->guiDescription->oversampling.Get(), plugin->OversamplingFactor);
  }
  EXPECT_EQ(factors, (std::vector<int32_t>{2, 1, 2}));
}

}  // namespace
