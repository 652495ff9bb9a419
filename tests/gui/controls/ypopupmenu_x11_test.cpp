// The window system's popup menu on a real X display: the framework's own menu in an
// override-redirect window, chosen with xdotool's click. ctest runs it under xvfb-run
// (GuiUnderXvfb); elsewhere it skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/controls/ypopupmenu.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yx11windowsystem.h"
#include "menu_test_util.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>

namespace {

class MenuHelp : public YPopupMenuControlHelp {
 public:
  void ShowControlHelp(YControl*) override {}
};

struct HelpRegistration {
  explicit HelpRegistration(YControlHelp* help) : previous(GetControlHelp()) {
    SetControlHelp(help);
  }
  ~HelpRegistration() { SetControlHelp(previous); }
  YControlHelp* previous;
};

YMenuEntry Entry(const char* caption, int32_t command) {
  YMenuEntry entry;
  entry.caption = YString::ConstructFromAscii(caption);
  entry.command = command;
  return entry;
}

TEST(X11WindowMenu, APopupMenuShowsOverrideRedirectAndReturnsTheClickedCommand) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr ||
      std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "No test display or no xdotool.";
  }
  windowtest::Environment env;
  ygpu::Settings().Enable = 0;
  menutest::RowStyle style;
  YStyle* const previousStyle = YControl::GetDefaultStyle();
  YControl::SetDefaultStyle(&style);
  {
    YX11WindowSystem windows;
    MenuHelp help;
    HelpRegistration registration(&help);
    windowtest::QuestionWindow owner("Owner");
    owner.size = YExtent{200, 150};
    ASSERT_TRUE(ycontrolwindow::CreateNativeWindow(&owner, 1, false));
    ycontrolwindow::ShowWindow(&owner);
    YArray<YMenuEntry> entries;
    entries.Add(Entry("First entry", 7));
    entries.Add(Entry("Second entry", 8));
    // Again with the focus at the pointer root, as without a window manager, where nothing has
    // taken the focus (an editor in a host never does): the menu that opens under the pointer
    // takes the focus and loses the pointer's on the way, which is no deactivation.
    for (const bool pointerRoot : {false, true}) {
      SCOPED_TRACE(pointerRoot ? "focus at the pointer root" : "focus as the server has it");
      if (pointerRoot) {
        Display* display = static_cast<Display*>(windows.GetDisplay());
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
      }
      ASSERT_TRUE(windows.SetCursorPos(nullptr, YPoint{300, 300}));
      // Runs inside the menu's modal loop, once the menu is up.
      bool shown = false;
      windows.PostCall([&] {
        YWindowControl* menu = windows.GetActiveWindow();
        ASSERT_NE(menu, nullptr);
        Display* display = static_cast<Display*>(windows.GetDisplay());
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(display, windows.GetXWindow(menu), &attributes), 0);
        shown = attributes.override_redirect != 0 && attributes.map_state == IsViewable;
        const YRect rect = windows.GetRect(menu);
        // The second row of 10 pixels.
        const std::string click = "xdotool mousemove " + std::to_string(rect.left + 4) + " " +
                                  std::to_string(rect.top + 14) + " click 1";
        ASSERT_EQ(std::system(click.c_str()), 0);
      });
      EXPECT_EQ(windows.ShowPopupMenu(&owner, entries), 8);
      EXPECT_TRUE(shown);
    }
    // Nothing registered: no menu shows and none is chosen.
    SetControlHelp(nullptr);
    EXPECT_LT(windows.ShowPopupMenu(&owner, entries), 0);
    windows.DestroyWindow(&owner);
  }
  YControl::SetDefaultStyle(previousStyle);
}

}  // namespace
