// The signal generator editor in the manual: its own help entry, the Harmonics page written
// after the Normal one, and the four windows its buttons open exported as sub-window blocks
// unless the manual's mode leaves them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../help/manual_test_util.h"
#include "../window/dialog_test_util.h"
#include "core/yexception.h"
#include "core/yglobals.h"
#include "generator/ysignalgenerator.h"
#include "gui/controls/ybutton.h"
#include "gui/generator/ysignalgeneratoreditor.h"
#include "gui/help/ymanualwriter.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

using manualtest::Count;

struct ManualScreen : dialogtest::Screen {
  ManualScreen() {
    window = new YWindowControl(nullptr, U("Generator"));
    window->style = &style;
    window->controlType = kControlWindow;
    window->size = {640, 360};
    window->flags.autoSaveState = 0;
    // Sized from its contents, so that every control of the editor gets its place.
    window->flags.autoMinimalWidth = 1;
    window->flags.autoMinimalHeight = 1;
    window->flags.ignorePlasticFlags = 1;
    ycontrolwindow::CreateWindow(window, nullptr, U("Generator"), 1, YPoint{}, YExtent{640, 360}, false);
    editor = new YSignalGeneratorEditor(window, U("SignalGenerator"));
    editor->SetHelp(U("<name>Signal generator</name> designs the shape."));
    // The flat test style measures no text: the buttons get a size of their own.
    manualtest::GiveSizes(editor, true);
    (new YLinearLayout(window, YLinearLayout::kColumn))->AddControl(editor);
    ycontrolwindow::ShowWindow(window);
  }
  ~ManualScreen() { delete window; }
  ManualScreen(const ManualScreen&) = delete;
  ManualScreen& operator=(const ManualScreen&) = delete;

  YWindowControl* window;
  YSignalGeneratorEditor* editor;
};

TEST(YSignalGeneratorEditorManual, TheHelpEntryEndsWithTheGeneratorsNamedText) {
  ManualScreen s;
  YXmlItem item;
  StoreManualHelpInfo(*s.editor, item);
  YString expected = s.editor->help;
  expected.Append(GetGlobals().GetText(U("F_SignalGenerator")));
  EXPECT_EQ(item.GetAttributeText(YHashedName("info"), YString()), expected);
}

TEST(YSignalGeneratorEditorManual, TheHarmonicsPageFollowsAndTheButtonsWindowsAreSubWindowBlocks) {
  struct Case {
    int32_t mode;
    int blocks;
  };
  // Mode 2 keeps the editor's own pages but leaves the windows out.
  for (const Case c : {Case{1, 4}, Case{2, 0}}) {
    ManualScreen s;
    testutil::TempFolder folder;
    YMemoryStream out;
    YManualWriter writer;
    writer.output = &out;
    writer.imagesFolder = U(folder.Path());
    const int32_t savedMode = ManualMode;
    ManualMode = c.mode;
    try {
      WriteManualSubWindow(s.window, writer, U("#"), 0, true);
    } catch (const YException& e) {
      ADD_FAILURE() << S(e.message);
    }
    ManualMode = savedMode;
    const std::string page = manualtest::Contents(out);

    EXPECT_EQ(Count(page, "<div class=\"subwindow\">"), c.blocks) << c.mode << page;
    // The Normal page's Advanced button and the Harmonics page's Generator button.
    EXPECT_NE(page.find("<span class=\"name\">Advanced</span> button"), std::string::npos) << c.mode;
    EXPECT_NE(page.find("<span class=\"name\">Generator</span> button"), std::string::npos) << c.mode;
    if (c.blocks > 0) {
      for (const char* window : {"Harmonics generator", "Signal generator custom shape editor",
                                 "Signal generator step sequencer editor"}) {
        EXPECT_NE(page.find(window), std::string::npos) << window;
      }
    }
    for (size_t at = page.find("src=\"images/"); at != std::string::npos; at = page.find("src=\"images/", at + 1)) {
      const size_t begin = at + 12;
      const std::string file = page.substr(begin, page.find('"', begin) - begin);
      EXPECT_TRUE(fs::exists(fs::path(folder.Path()) / file)) << file;
    }

    // The editor shows its Normal page again, uncommitted, and keeps none of the windows.
    EXPECT_EQ(s.editor->generator->Mode, 0);
    EXPECT_TRUE(s.editor->normalPage->flags.visible);
    EXPECT_FALSE(s.editor->harmonicsPage->flags.visible);
    EXPECT_EQ(s.editor->advancedWindow, nullptr);
    EXPECT_EQ(s.editor->harmonicsWindow, nullptr);
    EXPECT_EQ(s.editor->shapeEditor, nullptr);
    EXPECT_EQ(s.editor->stepSequencer, nullptr);
    EXPECT_EQ(ManualExclusiveWindow, nullptr);
  }
}

}  // namespace
