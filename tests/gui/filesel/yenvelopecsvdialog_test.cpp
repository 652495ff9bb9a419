// The envelope menu's CSV items through the installed file selection window "ImportCSV":
// an export named in the window, read back with and without the Replace box.
#include "gui/filesel/yenvelopecsvdialog.h"

#include <gtest/gtest.h>

#include <string>

#include "../window/dialog_test_util.h"
#include "core/ylock.h"
#include "core/ymodule.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yfileselector.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/graph/ygrapheditor.h"
#include "temp_files.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Puts a three-point envelope into a graph of a new editor and installs the CSV file chooser. The
// chooser sits in a slot reached through a static call and the state module pointer is shared by
// the controls, so the destructor clears both; otherwise they would outlast this screen, and the
// module pointer would point at a destroyed member.
struct CsvScreen : dialogtest::Screen {
  CsvScreen() {
    module.dataFolderName = U("Product");
    YControl::SetStateModule(&module);
    envelope.Lock = &lock;
    for (double x : {0.0, 0.25, 1.0}) envelope.AddPoint(YEnvelopePoint(x, x * 0.5, 0));
    graph.SetEnvelope(&envelope, false);
    editor = new YGraphEditor(&owner, U("Graph"));
    editor->AddGraph(&graph, true);
    InstallEnvelopeCsvFileChooser();
  }
  ~CsvScreen() {
    YEnvelopeGraphMenu::InstalledCsvFileChooser() = nullptr;
    YControl::SetStateModule(nullptr);
  }
  CsvScreen(const CsvScreen&) = delete;
  CsvScreen& operator=(const CsvScreen&) = delete;

  YModule module;
  testutil::TempFolder folder;
  YReadWriteLock lock;
  YEnvelope envelope;
  YEnvelopeGraph graph;
  YGraphEditor* editor = nullptr;
};

// Returns the first check box among the direct children of the custom panel, or null when there is
// none. The export part of the test relies on that null.
YCheckBox* ReplaceBox(YFileSelectionWindow* window) {
  for (int32_t i = 0; i < window->customPanel->GetChildCount(); ++i) {
    if (auto* box = dynamic_cast<YCheckBox*>(window->customPanel->GetChild(i)); box != nullptr) return box;
  }
  return nullptr;
}

}  // namespace

TEST(EnvelopeCsvFileChooser, ExportsWhereTheWindowSaysAndImportsWithTheReplaceBox) {
  CsvScreen s;
  YEnvelopeGraphMenu menu(s.editor, s.graph, {}, {}, false);
  std::string title, name;
  s.Answer([&](YWindowControl* w) {
    auto* window = dynamic_cast<YFileSelectionWindow*>(w);
    ASSERT_NE(window, nullptr);
    title = S(window->caption);
    name = S(window->name);
    EXPECT_EQ(ReplaceBox(window), nullptr);
    window->selector->tree->SelectPath(U(s.folder.Path()), true);
    ASSERT_NE(window->fileNameEdit, nullptr);
    // The name is typed without an extension; the folder must then hold exactly "curve.csv".
    window->fileNameEdit->SetText(U("curve"));
    window->OnOk(nullptr);
  });
  menu.OnExportCSV(nullptr);
  EXPECT_EQ(title, "Export a CSV file");
  EXPECT_EQ(name, "File_ImportCSV");
  EXPECT_EQ(s.folder.Names(), std::vector<std::string>{"curve.csv"});

  struct Case {
    bool replace;
    int32_t points;
  };
  // Both imports act on the same envelope, so their order matters: 3 points plus the 3 read back
  // make 6, then the replacing import brings 6 down to 3.
  for (const Case& c : {Case{false, 6}, Case{true, 3}}) {
    SCOPED_TRACE(c.replace);
    s.Answer([&](YWindowControl* w) {
      auto* window = dynamic_cast<YFileSelectionWindow*>(w);
      ASSERT_NE(window, nullptr);
      title = S(window->caption);
      YCheckBox* box = ReplaceBox(window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(S(box->name), "Replace");
      // The box starts checked every time.
      EXPECT_EQ(box->GetState(), 1);
      // The box is checked at this point, so one toggle clears it and the import adds to the
      // envelope.
      if (!c.replace) box->Toggle();
      window->selector->tree->SelectPath(U(s.folder.Path()), true);
      window->SetFileName(U("curve.csv"), true);
      window->OnOk(nullptr);
    });
    menu.OnImportCSV(nullptr);
    EXPECT_EQ(title, "Import a CSV file");
    EXPECT_EQ(s.envelope.GetPointCount(), c.points);
  }
  // A cancelled choice imports nothing.
  menu.OnImportCSV(nullptr);
  // No answer was queued for this last opening. The count is still the 3 points that the replacing
  // import left.
  EXPECT_EQ(s.envelope.GetPointCount(), 3);
}
