// The manual walk over a window on the headless screen: sections, headings, pictures and
// their names, and the control types.
#include "gui/help/ymanualwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../window/dialog_test_util.h"
#include "core/yexception.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ytracker.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/image/ybitmap.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "gui/window/ycaptionhandlers.h"
#include "io/yfile.h"
#include "io/ystream.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yvalue.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// Fixture with a shown 600 x 400 window named Main and a writer that sends its text to out and its
// pictures to a temporary images folder. The writer holds a pointer to this object's own out, so a
// copied Page would write into the wrong stream; copying is therefore deleted.
struct Page : dialogtest::Screen {
  Page() {
    window = new YWindowControl(nullptr, U("Main"));
    window->style = &style;
    window->controlType = kControlWindow;
    window->size = {600, 400};
    ycontrolwindow::CreateWindow(window, nullptr, U("Main"), 1, YPoint{}, YExtent{600, 400}, false);
    ycontrolwindow::ShowWindow(window);
    images = folder / "images";
    fs::create_directories(images);
    writer.imagesFolder = U(images);
    writer.output = &out;
  }
  // The destructor body runs before the members and the Screen base are destroyed, so the style
  // that the window points to still exists while the window is deleted.
  ~Page() { delete window; }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  // Sets the geometry by hand instead of through a layout. The right and bottom of contentRect are
  // inclusive: a 40 x 40 control gets {0, 0, 39, 39}. A null help leaves the control without any.
  // The window positions are updated last because they depend on the values set before.
  template <typename C>
  C* Place(C* control, int32_t x, int32_t y, int32_t w, int32_t h, const char* help) {
    control->position = {x, y};
    control->size = {w, h};
    control->contentRect = {0, 0, w - 1, h - 1};
    control->flags.visible = 1;
    if (help != nullptr) control->SetHelp(U(help));
    window->UpdateWindowPositions();
    return control;
  }
  YControl* Add(YControl* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t h, const char* help) {
    return Place(new YControl(parent, U(name)), x, y, w, h, help);
  }
  // What the walk wrote since the last call.
  std::string Written() {
    // Reads from the end of the previous call up to the current size. The read stops at the end of
    // the stream, so the next output of the writer is appended and not written over older text.
    const int64_t size = out.GetSize();
    std::string text(static_cast<size_t>(size - consumed), '\0');
    out.Seek(consumed, 0);
    out.Read(text.data(), size - consumed);
    consumed = size;
    return text;
  }
  int64_t consumed = 0;
  testutil::TempFolder folder;
  std::string images;
  YMemoryStream out;
  YManualWriter writer;
  YWindowControl* window;
};

// A top-level window of the flat test style with its help, shown.
void ShowOnScreen(YWindowControl& window, YStyle& style, const char* help) {
  window.style = &style;
  window.controlType = kControlWindow;
  window.size = {200, 100};
  window.SetHelp(U(help));
  ycontrolwindow::CreateWindow(&window, nullptr, window.name, 1, YPoint{}, YExtent{200, 100}, false);
  ycontrolwindow::ShowWindow(&window);
}

// Rewinds and reads the whole stream, for tests that have a stream of their own instead of a Page
// with its consumed mark.
std::string Contents(YMemoryStream& out) {
  std::string text(static_cast<size_t>(out.GetSize()), '\0');
  out.Seek(0, 0);
  out.Read(text.data(), out.GetSize());
  return text;
}

// The search resumes one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ManualWriter, ANamedWindowIsWrittenOnceAndTheHashNameEveryTime) {
  Page p;
  p.window->SetHelp(U("<name>Main window</name> holds everything."));
  // The three spellings are one name to the writer: the first call writes the section and the
  // other two find it already written, so a single heading is expected.
  for (const char* name : {"Main", "MAIN", "main"}) WriteManualSubWindow(p.window, p.writer, U(name), 0, false);
  // The window's name, given as a title that starts with a capital, heads its section.
  EXPECT_EQ(Count(p.Written(), "<h1>Main</h1>"), 1);
  // With "#" the heading comes from the name tag of the window's help, "Main window", and not from
  // the window's own name. Such a walk is not remembered as done, so two calls give two headings.
  for (int i = 0; i < 2; ++i) WriteManualSubWindow(p.window, p.writer, U("#"), 0, false);
  EXPECT_EQ(Count(p.Written(), "<h1>Main window</h1>"), 2);
  // A finished walk leaves the writer as it found it, with depth 0 and no window picture, which
  // lets the same writer start another walk.
  EXPECT_EQ(p.writer.walkDepth, 0);
  EXPECT_EQ(p.writer.windowPicture, nullptr);
  // A hidden window is not on the screen.
  p.window->flags.visible = 0;
  try {
    WriteManualSubWindow(p.window, p.writer, U("Again"), 0, false);
    ADD_FAILURE() << "exported a hidden window";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Window has been unexpectedly closed.");
  }
  // The picture pointer must be cleared on the way out through the exception as well, or the
  // writer would keep pointing at a bitmap of the walk that failed.
  EXPECT_EQ(p.writer.windowPicture, nullptr);
}

TEST(ManualWriter, SectionsTitlesAndHeadingLevels) {
  Page p;
  // This control is added first, so it is child 0, which the end of the test relies on.
  p.Add(p.window, "Mix", 10, 10, 60, 20, "<name>Mix</name>")->controlType = kControlStatic;
  p.Add(p.window, "Gain", 80, 10, 40, 40, "<name><img icon=knob> Gain</name> sets the gain. <img icon=knob> turns.")
      ->controlType = kControlKnob;
  // Icon tags that are never closed run to the ends of the title and of the text.
  p.Add(p.window, "Broken", 130, 10, 20, 20, "<name><img icon=x Broken</name> opens <img icon=y")->controlType =
      kControlStatic;
  // A control left out of the documentation writes nothing, help or not.
  YControl* left = p.Add(p.window, "Undocumented", 160, 10, 20, 20, "<name>Undocumented</name> is left out.");
  left->controlType = kControlKnob;
  // The knob has a name and a sentence of help, which would normally earn it a section; clearing
  // manualEntry is what keeps it out.
  left->flags.manualEntry = 0;
  YControl* parent = p.window;
  for (int depth = 1; depth <= 7; ++depth) {
    const std::string name = "Panel" + std::to_string(depth);
    // The panels are nested in one another, and each is 10 smaller than its parent so that it fits
    // inside: 290 for Panel1 down to 230 for Panel7.
    parent = p.Add(parent, name.c_str(), 1, 1, 300 - depth * 10, 300 - depth * 10,
                   ("<name>" + name + "</name> is level " + std::to_string(depth) + ".").c_str());
    parent->controlType = kControlPanel;
  }
  WriteManualSubWindow(p.window, p.writer, U("#"), 0, false);
  const std::string page = p.Written();
  // Only its name: no section of its own.
  EXPECT_EQ(page.find("Mix"), std::string::npos) << page;
  EXPECT_EQ(page.find("Undocumented"), std::string::npos) << page;
  // The icon in the title is the control's own picture; in the body it gives way.
  EXPECT_NE(page.find("\n\n<h6><img src=\"images/Main_Gain.png\" width=\"30\" /> Gain</h6>\n<p>\n"
                      "<span class=\"name\"> Gain</span> sets the gain. This turns.\n</p>"),
            std::string::npos)
      << page;
  // The unclosed icon tag swallows the rest of the title, so the heading is the picture alone.
  // Picture widths are three quarters of the control's: 20 gives 15 here, and the 40 of Gain gives
  // 30.
  EXPECT_NE(page.find("<h6><img src=\"images/Main_Broken.png\" width=\"15\" /></h6>\n<p>\n"
                      "<span class=\"name\">This"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<div class=\"container1\">\n<h1>Main</h1>"), std::string::npos) << page;
  // The window is level 1, so Panel1 is level 2 and Panel3 is level 4. The level stops at 5:
  // Panel4 reaches it, and Panel5 to Panel7 share its container class and heading although they
  // lie deeper.
  EXPECT_NE(page.find("<div class=\"container4\">\n<h4>Panel3</h4>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"container5\">\n<h5>Panel4</h5>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"container5\">\n<h5>Panel5</h5>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"container5\">\n<h5>Panel6</h5>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"container5\">\n<h5>Panel7</h5>"), std::string::npos);
  // Containers must be balanced. The closing tags also include those of the centred picture
  // blocks, which open with an align attribute, so these are subtracted before comparing.
  EXPECT_EQ(Count(page, "<div class=\"container"), Count(page, "</div>") - Count(page, "<div align"));
  // With the page flag a control whose help is only its name gets a picture headed by it.
  YControl* mix = p.window->GetChild(0);
  YBitmap picture;
  // WriteManualControl is called directly below, without the window walk that takes the
  // screenshot, so the test has to supply the picture. The ASSERT stops the test if there is none
  // to point the writer at.
  ASSERT_TRUE(TakeWindowScreenshot(p.window, picture));
  p.writer.windowPicture = &picture;
  WriteManualControl(mix, p.writer, YString(), true);
  // The file name carries no number, which also shows that the walk above saved no picture for
  // Mix. Its width of 60 becomes 45. The heading is h1 again because the control is written on its
  // own and not below the window.
  EXPECT_EQ(p.Written(),
            "<p></p>\n\n\n<div class=\"container1\">\n<h1>Mix</h1>\n<div align=\"center\"><img "
            "class=\"mainscreenshot\"  src=\"images/Main_Mix.png\" width=\"45\" /></div>\n</div>");
}

TEST(ManualWriter, HeadingsAndItemsOfAHelpTextStandOutsideItsParagraphs) {
  Page p;
  p.Add(p.window, "Graphs", 10, 10, 100, 50,
        "<name>Graphs</name> show curves.<header1>Curve</header1>A curve.<li>Drag</li><li>Click</li>Done.");
  WriteManualControl(p.window->GetChild(0), p.writer, YString(), false);
  const std::string page = p.Written();
  // The open paragraph is closed before a heading or an item and a new one is begun for the text
  // after it. The two neighbouring items share one list.
  EXPECT_NE(page.find("<p>\n<span class=\"name\">Graphs</span> show curves.\n</p>\n<h3>Curve</h3>\n<p>\nA curve.\n</p>\n"
                      "<ul><li>Drag</li><li>Click</li></ul>\n<p>\nDone.\n</p>"),
            std::string::npos)
      << page;
}

TEST(ManualWriter, PictureWidthsAndNames) {
  Page p;
  YControl* wide = p.Add(p.window, "Wide", 0, 0, 500, 20, nullptr);
  // Three quarters of 2000 would be 1500, which is over the limit of 800 for the width attribute;
  // the 500 of the other control gives 375 and stays below it.
  YControl* huge = p.Add(p.window, "Huge", 0, 30, 2000, 20, nullptr);
  YBitmap picture;
  ASSERT_TRUE(TakeWindowScreenshot(p.window, picture));
  p.writer.windowPicture = &picture;
  EXPECT_EQ(S(SaveManualPicture(wide, p.writer, YString())), " src=\"images/Main_Wide.png\" width=\"375\" ");
  EXPECT_EQ(S(SaveManualPicture(huge, p.writer, YString())), " src=\"images/Main_Huge.png\" width=\"800\" ");
  // The first picture of a name has no number. When the file exists already, numbers are tried
  // from 0, so the second picture ends in 0 and the third in 1.
  EXPECT_EQ(S(SaveManualPicture(wide, p.writer, YString())), " src=\"images/Main_Wide0.png\" width=\"375\" ");
  EXPECT_EQ(S(SaveManualPicture(wide, p.writer, YString())), " src=\"images/Main_Wide1.png\" width=\"375\" ");
  // Past 999 the count goes on instead of overwriting the last picture.
  for (int i = 2; i <= 999; ++i) testutil::WriteFile(p.images + "/Main_Wide" + std::to_string(i) + ".png", "");
  // The empty files written above occupy the numbers 2 to 999, and 0 and 1 were used by the
  // earlier saves, so 1000 is the first free one. Existing files decide this, not a counter in the
  // writer.
  EXPECT_EQ(S(SaveManualPicture(wide, p.writer, YString())), " src=\"images/Main_Wide1000.png\" width=\"375\" ");
  // Names that could break the page become plain.
  wide->name = U("a b\"c&d/e");
  // The space, the quote and the ampersand each turn into an underscore, while the slash is
  // dropped. The given prefix stands before the window's name.
  EXPECT_EQ(S(SaveManualPicture(wide, p.writer, U("CONTROLS_"))),
            " src=\"images/CONTROLS_Main_a_b_c_de.png\" width=\"375\" ");
  // Loads the very first picture. It still has the control's full 500 x 20 pixels: the smaller
  // width is just an attribute in the page, and the later saves did not overwrite this file.
  const YBitmap saved = [&] {
    YBitmap b;
    b.LoadPng(U(p.images + "/Main_Wide.png"));
    return b;
  }();
  EXPECT_EQ(saved.GetWidth(), 500);
  EXPECT_EQ(saved.GetHeight(), 20);
  // Without a window picture nothing is saved.
  p.writer.windowPicture = nullptr;
  EXPECT_TRUE(SaveManualPicture(wide, p.writer, YString()).IsEmpty());
}

TEST(ManualWriter, AnImagesFolderOf250CharactersLeavesNoRoomForTheName) {
  Page p;
  // Starts from the temporary folder's path; the loop below appends folders of at most 60
  // characters until the path has 250 to 252 characters, whatever length it began with.
  std::string deep = p.folder.Path();
  while (deep.size() < 250) deep += "/" + std::string(std::min<size_t>(60, 251 - deep.size()), 'd');
  fs::create_directories(deep);
  p.writer.imagesFolder = U(deep);
  YControl* c = p.Add(p.window, "Name", 0, 0, 20, 20, nullptr);
  YBitmap picture;
  ASSERT_TRUE(TakeWindowScreenshot(p.window, picture));
  p.writer.windowPicture = &picture;
  // Nothing is left of "Main_Name", but the extension and the number remain, so three saves in a
  // row still give three different files.
  for (const char* file : {".png", "0.png", "1.png"}) {
    EXPECT_EQ(S(SaveManualPicture(c, p.writer, YString())), std::string(" src=\"images/") + file + "\" width=\"15\" ");
  }
}

TEST(ManualWriter, EachControlTypeIsDescribedOnceUnderTheFirstControlMet) {
  Page p;
  for (const char* name : {"Cutoff", "Resonance"}) {
    // Both knobs have the same control type and differ in name and place: Cutoff at x 0, Resonance
    // at x 50. Cutoff is added first and is therefore the first one met.
    auto* knob = new YKnob(p.window, U(name), new YDoubleValue(nullptr, 0.5, 0, 1), true);
    p.Place(knob, name[0] == 'C' ? 0 : 50, 0, 40, 40, "<name>Knob</name> turns a value.");
  }
  WriteManualSubWindow(p.window, p.writer, U("#"), 0, false);
  // ASSERT and not EXPECT, because the lines below read element 0. The pair holds the type's title
  // and its HTML text.
  ASSERT_EQ(p.writer.controlTypes.size(), 1u);
  const std::string description = S(p.writer.controlTypes[0].second);
  EXPECT_EQ(S(p.writer.controlTypes[0].first), "Knob");
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix. The picture is that of the first knob, with CONTROLS_ before its usual name.
  EXPECT_EQ(description.rfind("<h3>Knob</h3>\n\n<div align=\"center\"><img src=\"images/CONTROLS_Main_Cutoff.png\"", 0),
            0u)
      << description;
  EXPECT_NE(description.find("<li><span class=\"control\">Click and drag using the left mouse button</span>"),
            std::string::npos);
}

TEST(ManualWriter, TheCaptionBarsDeveloperActionWritesTheWindowsPageWhileTheGuiRuns) {
  dialogtest::Gui gui;
  YFlatTestStyle style;
  YWindowControl window(nullptr, U("Settings"));
  ShowOnScreen(window, style, "<name>Settings</name> window holds the options.");
  // The click with Control and Shift held is the developer action. It takes no writer or folder,
  // so the results are looked up in the user data folder: the page under Manual, named after the
  // window, and its picture under Manual/images.
  DebugCaptionClick(&window, YControlEvent::kControl | YControlEvent::kShift);
  const std::string page = S(YDataFolders::GetDataPath_User(U("Manual"))) + "/Settings.html";
  ASSERT_TRUE(fs::exists(page));
  const std::string html = testutil::ReadFile(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<span class=\"name\">Settings</span> window holds the options."), std::string::npos) << html;
  EXPECT_TRUE(fs::exists(S(YDataFolders::GetDataPath_User(U("Manual/images"))) + "/Settings.png"));
  // The window is a local object, so it is taken off the screen while the style and the GUI
  // declared before it still exist.
  ycontrolwindow::HideWindow(&window);
}

TEST(ManualWriter, ASubWindowBlockAndTheCaptionButtonsOfAControl) {
  Page p;
  p.window->SetHelp(U("<name>Editor</name> edits the curve."));
  YControl* graph = p.Add(p.window, "Graph", 10, 10, 100, 60, "<name>Graph</name> shows the curve.");
  graph->controlType = kControlDisplay;
  graph->captionType = 1;
  auto* lock = new YCaptionButton(U("Lock"), YCaptionHandle(U("Lock"), 24), true);
  lock->helpText = U("<name>Lock</name> keeps the curve as it is.");
  graph->AddPart(lock);
  // The help of this button has no name tag. Without a title there is no entry, so its name must
  // not turn up in the page.
  auto* silent = new YCaptionButton(U("Quiet"), YCaptionHandle(U("Quiet"), 24), false);
  silent->helpText = U("No title, so no entry.");
  graph->AddPart(silent);
  // The 1 in place of the usual 0 asks for the sub-window form, where the page is wrapped in a
  // block of its own.
  WriteManualSubWindow(p.window, p.writer, U("#"), 1, false);
  const std::string page = p.Written();
  // A window is its own block: no container of its own, its heading not raised.
  EXPECT_EQ(page.rfind("<div class=\"subwindow\">\r\n\n<h1>Editor</h1>", 0), 0u) << page;
  EXPECT_EQ(Count(page, "<div class=\"container"), 0);
  // A caption button is described under its control, and its picture name joins window, control
  // and button. Unlike the pictures of controls, the image has no width attribute.
  EXPECT_NE(page.find("<h6><img src=\"images/Main_Graph_Lock.png\" />\nLock</h6>\n<p>\n"
                      "<span class=\"name\">Lock</span> keeps the curve as it is.\n</p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("Quiet"), std::string::npos);
  EXPECT_TRUE(fs::exists(p.images + "/Main_Graph_Lock.png"));
  // The closing tag has 6 characters and the line end 2, so the last 8 characters must be exactly
  // the end of the block.
  EXPECT_EQ(page.substr(page.size() - 8), "</div>\r\n");
}

// Counts its manual turns; the walk reaches a control that is no entry of its parent's
// section only through this slot.
class Recorder : public YControl {
 public:
  using YControl::YControl;
  // During a control's turn the exported window must still be the exclusive one, and the check
  // runs in here because the walk resets that global before it returns. The cast just marks the
  // writer as used.
  void WriteManualSection(YManualWriter& writer) override {
    ++turns;
    EXPECT_EQ(ManualExclusiveWindow, window);
    static_cast<void>(writer);
  }
  int turns = 0;
};

// Checks, while the window is made ready, that the other window hears nothing of a click.
struct Preparation : YEventReceiver {
  // Runs inside the walk. The press is addressed to the other window directly and the messages are
  // pumped at once, so a press that was let through would already be in that window's event list
  // when the handler returns.
  void OnPrepare(YEventArgs* args) {
    senders.push_back(args->sender);
    exclusive = ManualExclusiveWindow;
    YNativeEvent press;
    press.type = YNativeEvent::kMouseDown;
    system->InjectEvent(other, press);
    system->PumpMessages();
  }
  YHeadlessWindowSystem* system = nullptr;
  YWindowControl* other = nullptr;
  YWindowControl* exclusive = nullptr;
  std::vector<void*> senders;
};

TEST(ManualWriter, TheExportedWindowHasTheScreenToItselfAndControlsOutsideTheSectionsGetTheirTurn) {
  dialogtest::Gui gui;
  YFlatTestStyle style;
  windowtest::QuestionWindow other("Other");
  other.style = &style;
  other.size = {100, 100};
  // The second window is created and shown first so that there is something on the screen for the
  // export to shut out.
  ycontrolwindow::CreateNativeWindow(&other, 1, false);
  ycontrolwindow::ShowWindow(&other);
  YWindowControl window(nullptr, U("Settings"));
  ShowOnScreen(window, style, "<name>Settings</name> window holds the options.");
  auto* entry = new Recorder(&window, U("Entry"));
  auto* apart = new Recorder(&window, U("Apart"));
  // Takes this control out of its parent's section, so its help text is not written; its own turn
  // through WriteManualSection remains.
  apart->flags.inParentHelp = 0;
  for (Recorder* r : {entry, apart}) {
    // The two recorders lie side by side, at x 10 and x 70, each 50 wide.
    r->position = {10 + (r == apart ? 60 : 0), 10};
    r->size = {50, 30};
    r->SetHelp(U(r == entry ? "<name>Entry</name> is described." : "<name>Apart</name> is not."));
  }
  auto* button = new YButton(&window, U("More"), YCaptionHandle(U("More"), 24));
  button->flags.inParentHelp = 0;
  button->position = {130, 10};
  button->size = {50, 30};
  struct Manual : YEventReceiver {
    void On(YEventArgs* args) { data = args->data; }
    void* data = nullptr;
  } manual;
  // The button is no part of the parent's section either. It gets its turn through an event, whose
  // handler keeps the data pointer for the comparison with the writer below.
  button->manualEvent.AddHandler(&manual, &Manual::On);
  window.UpdateWindowPositions();
  Preparation preparation;
  preparation.system = gui.windows;
  preparation.other = &other;
  YWindows::Get()->manualPreparationEvent.AddHandler(&preparation, &Preparation::OnPrepare);
  testutil::TempFolder folder;
  YMemoryStream out;
  YManualWriter writer;
  writer.output = &out;
  writer.imagesFolder = U(folder.Path());
  // ManualMode is global, so it is set just for the walk. Catching the exception here lets control
  // reach the reset below even when the export fails.
  ManualMode = 1;
  try {
    WriteManualSubWindow(&window, writer, U("#"), 0, false);
  } catch (const YException& e) {
    ADD_FAILURE() << S(e.message);
  }
  ManualMode = 0;
  const std::string page = Contents(out);
  // Comparing the whole list shows that the event was raised exactly once and with the exported
  // window as its sender.
  EXPECT_EQ(preparation.senders, std::vector<void*>{&window});
  EXPECT_EQ(preparation.exclusive, &window);
  EXPECT_TRUE(other.events.empty());
  EXPECT_EQ(ManualExclusiveWindow, nullptr);
  // The entry is written and then has its own turn; the other control only has its turn.
  EXPECT_NE(page.find("<span class=\"name\">Entry</span> is described."), std::string::npos) << page;
  EXPECT_EQ(page.find("Apart"), std::string::npos) << page;
  EXPECT_EQ(entry->turns, 1);
  EXPECT_EQ(apart->turns, 1);
  // The event hands over the writer itself, so a handler can add its own text to the page.
  EXPECT_EQ(manual.data, &writer);
  // Afterwards the other window hears clicks again.
  YNativeEvent press;
  press.type = YNativeEvent::kMouseDown;
  gui.windows->InjectEvent(&other, press);
  gui.windows->PumpMessages();
  // Exactly one event: the press sent now arrived, and the one from the preparation was discarded
  // and not merely held back until the walk was over.
  EXPECT_EQ(other.events.size(), 1u);
  YWindows::Get()->manualPreparationEvent.RemoveHandlersOf(&preparation);
  ycontrolwindow::HideWindow(&window);
  ycontrolwindow::HideWindow(&other);
}

TEST(ManualWriter, AnEditorRootIsHeadedByTheProductsTitle) {
  dialogtest::Gui gui;
  gui.module->name = U("Ombrivox");
  YFlatTestStyle style;
  YAudioPluginEditor editor(nullptr, U("Editor"), nullptr);
  // The heading of an editor root is taken from the name of this module, so the name tag in the
  // help gives no h1 here as it does for a plain window.
  editor.guiModule = gui.module.get();
  ShowOnScreen(editor, style, "<name>Main panel</name> holds the knobs.");
  YMemoryStream out;
  YManualWriter writer;
  writer.output = &out;
  testutil::TempFolder folder;
  writer.imagesFolder = U(folder.Path());
  WriteManualSubWindow(&editor, writer, U("#"), 0, false);
  const std::string page = Contents(out);
  EXPECT_NE(page.find("<h1>Ombrivox</h1>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<h1>Main panel</h1>"), std::string::npos) << page;
  ycontrolwindow::HideWindow(&editor);
}

}  // namespace

namespace {

// A graph that writes a heading at the depth the walk gives it.
class SectionGraph : public YGraph {
 public:
  void WriteManualSection(YGraphEditor& editor, YManualWriter& writer) override {
    static_cast<void>(editor);
    // Puts the depth found in the writer into the tag, so the page shows which level the editor
    // passed on: a depth of 2 writes h2.
    writer.Write(U("<h" + std::to_string(writer.headingDepth) + ">Curve</h>"));
  }
};

// Keeps the writer that arrives as the event's data and counts the calls, so the test can tell a
// missing call from a repeated one.
struct SectionListener : YEventReceiver {
  void OnSection(YEventArgs* args) {
    ++calls;
    writer = static_cast<YManualWriter*>(args->data);
  }
  int calls = 0;
  YManualWriter* writer = nullptr;
};

TEST(ManualWriter, AGraphEditorDescribesItselfAndLetsItsGraphsAndListenersWrite) {
  const int32_t savedMode = ManualMode;
  for (int32_t mode : {0, 2}) {
    // A new Page for each mode, so the text, the heading depth and the list of control types start
    // empty both times.
    Page p;
    auto* editor = new YGraphEditor(p.window, U("Graphs"));
    p.Place(editor, 10, 10, 300, 200, "<name>Curves</name> show the shape.");
    SectionGraph graph;
    editor->AddGraph(&graph, false);
    SectionListener listener;
    editor->ManualSectionEvent.AddHandler(&listener, &SectionListener::OnSection);
    // The global mode is changed around this one call and put back before the checks, so a failing
    // ASSERT cannot leave it set for later tests.
    ManualMode = mode;
    WriteManualControl(editor, p.writer, YString(), false);
    ManualMode = savedMode;
    const std::string page = p.Written();
    // The graph writes one level below the editor's own heading; not when editors keep
    // their sub-windows out of the export.
    EXPECT_EQ(page.find("<h2>Curve</h>") != std::string::npos, mode == 0) << page;
    EXPECT_EQ(Count(page, "Curve</h>"), mode == 0 ? 1 : 0);
    // The editor raises the depth for its graphs and must lower it again, or the sections after it
    // would be one level too deep.
    EXPECT_EQ(p.writer.headingDepth, 1);
    // Mode 2 silences the graphs but not the listeners: the event is raised once in both modes.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.writer, &p.writer);
    // FindControlType returns a pointer that is null for an unknown type, so this is asserted
    // before the next line dereferences it.
    ASSERT_NE(p.writer.FindControlType(U("Graph editor")), nullptr);
    EXPECT_NE(S(*p.writer.FindControlType(U("Graph editor"))).find("Zoomers"), std::string::npos);
  }
}

}  // namespace
