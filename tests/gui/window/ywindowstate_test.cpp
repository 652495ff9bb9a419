/*
 * Checks that a window's place, size, maximized and collapsed state survive a trip through its
 * state file. A headless window system with two fixed monitors stands in for the desktop, so the
 * expected rectangles are exact pixel values. Most tests create a window, save or hand-write a
 * state, then load it through LoadStateAtFirstLayout or a layout pass and compare the native
 * rectangle and flags. Windows share a state file by having the same name, which is how a second
 * window picks up what the first one saved. LoadStateAtFirstLayout returns false when a state was
 * read and true when there was none to use.
 */
#include "gui/window/ywindowstate.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ymodule.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "io/yxmlbinary.h"
#include "io/yxmlitem.h"
#include "window_test_util.h"

namespace {

using testutil::S;
using testutil::U;
using windowtest::Environment;
using windowtest::QuestionWindow;

TEST(YWindowState, PairsReadWithEitherSeparatorAndMissingNumbersAsZero) {
  struct Case {
    const char* text;
    bool read;
    int32_t first;
    int32_t second;
  };
  // One number is enough for a read: "5," gives 5 and 0. Text without a leading number is refused.
  const Case cases[] = {{"120,-40", true, 120, -40},
                        {"7;9", true, 7, 9},
                        {"5,", true, 5, 0},
                        {"abc", false, 0, 0},
                        {"", false, 0, 0}};
  for (const Case& c : cases) {
    // Starting at -1 shows that a refused text still sets both outputs to 0 instead of leaving
    // them untouched.
    int32_t first = -1;
    int32_t second = -1;
    EXPECT_EQ(ywindowstate::ParsePair(U(c.text), first, second), c.read) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
  EXPECT_EQ(S(ywindowstate::FormatPair(-3, 1200)), "-3,1200");
}

// The setting the state tests run in: a module that names the data folder, and two monitors side
// by side. Declare it before the windows of a test, so that they are destroyed first.
struct StateGui {
  StateGui() {
    ygpu::Settings().Enable = 0;
    module.dataFolderName = YString("Product");
    windows.workArea = {0, 0, 1919, 1039};
    // The primary monitor keeps 40 rows at the bottom out of its work area (1039 against 1079).
    // The second starts at x = 1920, has scale 2.0 and gives its whole area, so a window's x
    // decides which scale and limits apply.
    windows.monitors = {{YRect{0, 0, 1919, 1079}, YRect{0, 0, 1919, 1039}, 1.0},
                        {YRect{1920, 0, 3839, 1079}, YRect{1920, 0, 3839, 1079}, 2.0}};
    windows.Initialize(nullptr);
    YControl::SetStateModule(&module);
  }
  // The state module is a static pointer to this object's member, so it is cleared before the
  // member goes. A copy would leave it pointing at the wrong module, hence the deleted copy
  // operations.
  ~StateGui() { YControl::SetStateModule(nullptr); }
  StateGui(const StateGui&) = delete;
  StateGui& operator=(const StateGui&) = delete;
  YModule module;
  YHeadlessWindowSystem windows;
};

TEST(YWindowState, TheStateFileRoundTripsAsXmlTextAndRestoresPlaceSizeAndMaximized) {
  Environment env;
  StateGui gui;
  // A global switch, set back at the end of the test. The xmllint check below needs the file as
  // XML text.
  DisableYBX = true;
  std::string path;
  {
    QuestionWindow window("Panel");
    // x = 2000 lies on the second monitor, so 600 x 400 pixels at scale 2.0 must be saved as 300 x
    // 200.
    gui.windows.CreateWindow(&window, YString("Panel"), 1, 2000, 100, 600, 400, false);
    ASSERT_DOUBLE_EQ(gui.windows.GetScale(&window), 2.0);
    EXPECT_EQ(window.SaveControlState(), 0);
    // Copied out because the window is gone after this block, while the file is read further down.
    path = S(window.GetStateFilePath());
  }
  EXPECT_NE(path.find("/Product/Window_Panel.winstate"), std::string::npos);
  // Compressed XML text: zlib's own inflate and xmllint read it.
  const std::string check =
      "/usr/bin/python3 -c \"import sys, zlib; sys.stdout.buffer.write(zlib.decompress("
      "open(sys.argv[1], 'rb').read()))\" '" +
      path + "' | /usr/bin/xmllint --noout -";
  EXPECT_EQ(std::system(check.c_str()), 0);
  YXmlItem saved;
  YXmlItem::LoadFromFile(saved, U(path));
  EXPECT_EQ(S(saved.name), "ControlState");
  EXPECT_EQ(S(saved.GetAttributeText(YHashedName("WindowPos"), YString())), "2000,100");
  // Style units: the pixels over the window's scale.
  EXPECT_EQ(S(saved.GetAttributeText(YHashedName("WindowSize"), YString())), "300,200");
  EXPECT_FALSE(saved.HasAttribute(YHashedName("maximized")));

  QuestionWindow reopened("Panel");
  // Opened at another place and size on the same monitor, so only the file can bring back 2000,100
  // and 600 x 400.
  gui.windows.CreateWindow(&reopened, YString("Panel"), 1, 2500, 10, 50, 50, false);
  EXPECT_FALSE(reopened.LoadStateAtFirstLayout());
  // Right and bottom belong to the rectangle: 2000 + 600 - 1 = 2599 and 100 + 400 - 1 = 499.
  EXPECT_EQ(gui.windows.GetRect(&reopened), (YRect{2000, 100, 2599, 499}));

  gui.windows.Maximize(&reopened);
  EXPECT_EQ(reopened.SaveControlState(), 0);
  QuestionWindow third("Panel");
  gui.windows.CreateWindow(&third, YString("Panel"), 1, 2100, 10, 50, 50, false);
  // A drag under way when the maximized state arrives ends there.
  third.resizeZone = 2;
  third.flags.moving = 1;
  EXPECT_FALSE(third.LoadStateAtFirstLayout());
  EXPECT_TRUE(gui.windows.IsMaximized(&third));
  EXPECT_EQ(third.resizeZone, 0);
  EXPECT_EQ(third.flags.moving, 0);
  // The maximized window fills the work area of the second monitor, where it was created.
  EXPECT_EQ(gui.windows.GetRect(&third), (YRect{1920, 0, 3839, 1079}));
  DisableYBX = false;
}

// A window with a kept and a plain caption button, a collapsable named child holding a
// named grandchild, and two children that are not saved (no name, saving off).
struct SubStateWindow {
  SubStateWindow() : window("Panel") {
    kept = new YCaptionButton(YString("Pin"), YCaptionHandle(YString("Pin"), 0), true);
    plain = new YCaptionButton(YString("Help"), YCaptionHandle(YString("?"), 0), true);
    // Clearing this one bit is the only difference in how the two buttons keep state; both are
    // switched on before the save.
    plain->flags2 &= static_cast<uint8_t>(~YCaptionButton::kKeepsState);
    window.AddPart(kept);
    window.AddPart(plain);
    knobs = new YControl(&window, YString("Knobs"));
    knobs->flags.collapsable = 1;
    inner = new YControl(knobs, YString("Inner"));
    inner->flags.collapsable = 1;
    new YControl(&window, YString());
    YControl* unsaved = new YControl(&window, YString("Unsaved"));
    unsaved->flags.enableSaveState = 0;
    unsaved->flags.collapsable = 1;
    // Named and allowed to save, but not collapsable, so it has nothing to write.
    new YControl(&window, YString("Empty"));
  }
  QuestionWindow window;
  YCaptionButton* kept;
  YCaptionButton* plain;
  YControl* knobs;
  YControl* inner;
};

TEST(YWindowState, CaptionButtonsAndNamedChildrenKeepTheirStateInTheStateFile) {
  Environment env;
  StateGui gui;
  std::string path;
  {
    SubStateWindow saved;
    gui.windows.CreateWindow(&saved.window, YString("Panel"), 1, 100, 100, 300, 200, false);
    *saved.kept->switchState.current = true;
    *saved.plain->switchState.current = true;
    // Two levels down, so both saving and loading have to go through Knobs to reach it.
    saved.inner->SetCollapsed(YCollapseRequest::Value(true));
    // With place and size left out, the file holds just the button and child states.
    saved.window.flags.saveWindowPos = 0;
    saved.window.flags.saveWindowSize = 0;
    EXPECT_EQ(saved.window.SaveControlState(), 0);
    path = S(saved.window.GetStateFilePath());
  }
  YXmlItem file;
  YXmlItem::LoadFromFile(file, U(path));
  EXPECT_EQ(S(file.GetAttributeText(YHashedName("Pin"), YString())), "1");
  EXPECT_FALSE(file.HasAttribute(YHashedName("Help")));
  const YXmlItem* knobs = file.FindSubItem(YString("Knobs"));
  ASSERT_NE(knobs, nullptr);
  // An expanded collapsable control writes "0" rather than nothing, which lets a load expand it
  // again.
  EXPECT_EQ(S(knobs->GetAttributeText(YHashedName("collapsed"), YString())), "0");
  const YXmlItem* inner = knobs->FindSubItem(YString("Inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(S(inner->GetAttributeText(YHashedName("collapsed"), YString())), "1");
  // A child that wrote nothing leaves no sub-item; unnamed and unsaved ones none either.
  EXPECT_EQ(file.FindSubItem(YString("Empty")), nullptr);
  EXPECT_EQ(file.FindSubItem(YString("Unsaved")), nullptr);

  SubStateWindow reopened;
  gui.windows.CreateWindow(&reopened.window, YString("Panel"), 1, 100, 100, 300, 200, false);
  // Collapsed beforehand, so that the saved "0" has to change something; Inner starts expanded and
  // has to go the other way.
  reopened.knobs->SetCollapsed(YCollapseRequest::Value(true));
  EXPECT_FALSE(reopened.window.LoadStateAtFirstLayout());
  EXPECT_TRUE(reopened.kept->switchState.Get());
  EXPECT_FALSE(reopened.plain->switchState.Get());
  EXPECT_FALSE(reopened.knobs->IsCollapsed());
  EXPECT_TRUE(reopened.inner->IsCollapsed());

  // Without sub-control saving only the window's own collapse state is read.
  SubStateWindow closed;
  closed.window.flags.saveSubControlState = 0;
  gui.windows.CreateWindow(&closed.window, YString("Panel"), 1, 100, 100, 300, 200, false);
  EXPECT_FALSE(closed.window.LoadStateAtFirstLayout());
  EXPECT_FALSE(closed.kept->switchState.Get());
  EXPECT_FALSE(closed.inner->IsCollapsed());
}

// Feeds LoadWindowPlace an item built in memory, without a file. The windows sit on the primary
// monitor at scale 1.0, so saved sizes equal pixels. Size is limited first, then the place is
// moved: for "1800,1000" with 300 x 200, the left edge becomes 1919 - 300 + 1 = 1620 and the top
// 1039 - 200 + 1 = 840.
TEST(YWindowState, ASavedPlaceOffTheWorkAreaIsFittedIntoIt) {
  Environment env;
  StateGui gui;
  struct Case {
    const char* pos;
    const char* size;
    YRect rect;
  };
  const Case cases[] = {
      // Larger than the work area: limited to it.
      {"100,100", "4000,3000", YRect{0, 0, 1919, 1039}},
      // Past the right and bottom edges: moved back in.
      {"1800,1000", "300,200", YRect{1620, 840, 1919, 1039}},
      // Before the left edge of the primary monitor.
      {"-500,20", "300,200", YRect{0, 20, 299, 219}},
      // A size that is no size keeps the window's own.
      {"50,60", "0,-4", YRect{50, 60, 149, 139}},
      // A huge number stays a rectangle.
      {"10,10", "99999999999,5", YRect{0, 10, 1919, 14}},
  };
  for (const Case& c : cases) {
    QuestionWindow window("W");
    // The 100 x 80 given here is the size that remains when the saved one is "0,-4": 50 + 100 - 1
    // = 149 and 60 + 80 - 1 = 139.
    gui.windows.CreateWindow(&window, YString("W"), 1, 0, 0, 100, 80, false);
    YXmlItem state;
    YVariant pos;
    pos.SetText(U(c.pos));
    state.SetAttribute(YHashedName("WindowPos"), pos);
    YVariant size;
    size.SetText(U(c.size));
    state.SetAttribute(YHashedName("WindowSize"), size);
    // A place that had to be corrected still counts as loaded.
    EXPECT_TRUE(ywindowstate::LoadWindowPlace(&window, state, true));
    EXPECT_EQ(gui.windows.GetRect(&window), c.rect) << c.pos << " " << c.size;
  }
}

TEST(YWindowState, AMissingOrCorruptFileLeavesTheWindowWhereItIs) {
  Environment env;
  StateGui gui;
  QuestionWindow window("Broken");
  gui.windows.CreateWindow(&window, YString("Broken"), 1, 30, 40, 100, 80, false);
  EXPECT_TRUE(window.LoadStateAtFirstLayout());
  // The element is never closed. Its readable WindowPos must not be applied either, so a broken
  // file changes nothing.
  testutil::WriteFile(S(window.GetStateFilePath()), "<ControlState WindowPos=\"5,5\"");
  EXPECT_TRUE(window.LoadStateAtFirstLayout());
  EXPECT_EQ(gui.windows.GetRect(&window), (YRect{30, 40, 129, 119}));
}

TEST(YWindowState, TheFirstLayoutReadsTheStateFileOnce) {
  Environment env;
  StateGui gui;
  QuestionWindow window("Once");
  gui.windows.CreateWindow(&window, YString("Once"), 1, 10, 10, 100, 80, false);
  const std::string path = S(window.GetStateFilePath());
  // Plain text, not compressed: the loader takes this form too.
  testutil::WriteFile(path, "<ControlState WindowPos=\"300,200\" WindowSize=\"150,100\"/>");
  // The layout pass itself triggers the load here. Afterwards the native rectangle and the
  // control's own position and size must agree.
  static_cast<YControl&>(window).RelayoutWindow();
  EXPECT_EQ(gui.windows.GetRect(&window), (YRect{300, 200, 449, 299}));
  EXPECT_EQ(window.position, (YPoint{300, 200}));
  EXPECT_EQ(window.size, (YExtent{150, 100}));
  EXPECT_TRUE(window.flags.stateLoaded);
  EXPECT_TRUE(window.flags.positionRestored);

  // The file now names another place. The second pass must ignore it, or a later layout would
  // throw the window back to a saved place.
  testutil::WriteFile(path, "<ControlState WindowPos=\"5,5\"/>");
  static_cast<YControl&>(window).RelayoutWindow();
  EXPECT_EQ(gui.windows.GetRect(&window), (YRect{300, 200, 449, 299}));

  // A state without a place restores no place, and a window that keeps no state reads none.
  QuestionWindow other("Other");
  other.flags.collapsable = 1;
  gui.windows.CreateWindow(&other, YString("Other"), 1, 10, 10, 100, 80, false);
  testutil::WriteFile(S(other.GetStateFilePath()), "<ControlState collapsed=\"1\"/>");
  static_cast<YControl&>(other).RelayoutWindow();
  EXPECT_TRUE(other.IsCollapsed());
  EXPECT_FALSE(other.flags.positionRestored);
  // Shares the name "Once" and so the file that now says 5,5; staying at 10,10 proves that the
  // file was not read.
  QuestionWindow unsaved("Once");
  unsaved.flags.autoSaveState = 0;
  // Not centred at its first layout, so that its place shows that nothing was read.
  unsaved.flags.moveToScreenCenter = 0;
  gui.windows.CreateWindow(&unsaved, YString("Once"), 1, 10, 10, 100, 80, false);
  // Where a control window's creation puts the control: the pass places the native window
  // at the control's own place.
  unsaved.position = {10, 10};
  unsaved.size = {100, 80};
  static_cast<YControl&>(unsaved).RelayoutWindow();
  EXPECT_EQ(gui.windows.GetRect(&unsaved), (YRect{10, 10, 109, 89}));
  EXPECT_FALSE(unsaved.flags.stateLoaded);
}

}  // namespace
