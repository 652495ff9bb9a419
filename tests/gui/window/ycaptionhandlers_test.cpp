// The debug caption click by its modifier keys, and the window screenshot.
#include "gui/window/ycaptionhandlers.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog_test_util.h"
#include "gui/description/ymanualexport.h"
#include "gui/image/ybitmap.h"
#include "io/yfile.h"
#include "text_util.h"

namespace {

YControl* g_exported = nullptr;
// The hook is a plain function with no context of its own, so the window it receives is passed on
// through the global.
void RecordExport(YControl* window) { g_exported = window; }

TEST(CaptionHandlers, TheDebugClickDumpsOrExportsOnlyWithCtrlAndShift) {
  struct Case {
    uint8_t modifiers;
    bool dumps;
    bool exports;
  };
  constexpr uint8_t kCtrl = YControlEvent::kControl;
  constexpr uint8_t kShift = YControlEvent::kShift;
  constexpr uint8_t kAlt = YControlEvent::kAlt;
  const Case cases[] = {{kCtrl, false, false},
                        {static_cast<uint8_t>(kCtrl | kAlt), false, false},
                        {static_cast<uint8_t>(kCtrl | kShift), false, true},
                        {static_cast<uint8_t>(kCtrl | kShift | kAlt), true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    // A new screen for each case redirects the data home and resets the special folders, so the
    // dump path below must be worked out after it.
    dialogtest::Screen screen;
    g_exported = nullptr;
    const YManualPageExport previous = SetManualPageExport(&RecordExport);
    // The private temporary folder.
    const YString dump = YFile::CombinePath(YFile::GetSpecialFolder(21),
                                            YString("ControlStructure_Owner.xml"));
    DebugCaptionClick(&screen.owner, c.modifiers);
    // Put back before the checks, so that no later test runs with this hook.
    SetManualPageExport(previous);
    EXPECT_EQ(YFile::Exists(dump), c.dumps);
    // Comparing with the owner also catches an export of the wrong window. Adding Alt replaces the
    // export by the dump; it does not add to it.
    EXPECT_EQ(g_exported == &screen.owner, c.exports);
  }
}

TEST(CaptionHandlers, AScreenshotCopiesTheWindowAndEndsTheBusyMode) {
  dialogtest::Gui gui;
  windowtest::QuestionWindow window{"Shot", 0xFF204060u};
  window.size = YExtent{40, 30};
  ycontrolwindow::CreateNativeWindow(&window, 1, false);
  YBitmap shot;
  ASSERT_TRUE(TakeWindowScreenshot(&window, shot));
  EXPECT_EQ(shot.GetWidth(), 40);
  EXPECT_EQ(shot.GetHeight(), 30);
  // Mode -1 means that no busy mode is left on once the screenshot is done.
  EXPECT_EQ(YWindows::Get()->GetMode(), -1);
  // A control inside the window is accepted as well, not only the window itself.
  YControl loose(&window, YString("Inner"));
  EXPECT_TRUE(TakeWindowScreenshot(&loose, shot));
}

}  // namespace
