// The path selection window and the path selector's Select path round trip, run modally on
// the headless screen over folders made in a temporary directory.
#include "gui/filesel/ypathselectionwindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../window/dialog_test_util.h"
#include "core/ymodule.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// The base must match whole segments: "/x/SamplesOld/a" is outside "/x/Samples" although the text
// begins the same. Case counts, a trailing slash on the base changes nothing, "/" holds "/home/a",
// and an empty base holds nothing.
TEST(PathInside, AFolderHoldsItselfAndWhatLiesBelowItSegmentBySegment) {
  struct Case {
    const char* path;
    const char* base;
    bool inside;
  };
  const Case cases[] = {
      {"/x/Samples", "/x/Samples", true},        {"/x/Samples/a/b", "/x/Samples", true},
      {"/x/SamplesOld/a", "/x/Samples", false},  {"/x", "/x/Samples", false},
      {"/x/samples/a", "/x/Samples", false},     {"/anything", "", false},
      {"/home/a", "/", true},                    {"/x/Samples/a", "/x/Samples/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPathInside(U(c.path), U(c.base)), c.inside) << c.path << " in " << c.base;
}

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++count; }
  int32_t count = 0;
};

// Makes a selector rooted at the temporary folder and counts its change events. The module is set
// before the selector is made and is reset before it is destroyed.
struct Fixture : dialogtest::Screen {
  Fixture() {
    fs::create_directories(folders / "take 1/inner");
    fs::create_directories(folders / "Take 10");
    module.dataFolderName = U("Product");
    YControl::SetStateModule(&module);
    selector = new YPathSelector(&owner, U("Folder"), U(folders.Path()));
    selector->changeEvent.AddHandler(&changes, &Counter::On);
  }
  ~Fixture() { YControl::SetStateModule(nullptr); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  // Opens Select path; the answer sees the window, then Ok or Cancel ends it.
  void Select(const std::string& folder, bool ok, std::string* startedAt = nullptr) {
    // The folder and the flag are captured by copy, but startedAt is a pointer, so its string must
    // live until OnSelect returns.
    Answer([=, this](YWindowControl* w) {
      auto* window = dynamic_cast<YPathSelectionWindow*>(w);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(S(window->caption), "Select path");
      // Read before the tree is moved, so it shows where the window opened and not the folder
      // picked next.
      if (startedAt != nullptr) *startedAt = S(window->GetChosenPath());
      window->tree->SelectPath(U(folder), true);
      if (ok) {
        window->CloseWindow(kModalAccepted);
      } else {
        window->CancelWindow();
      }
    });
    // Clearing first and running the queue last limits the count to the events executed during
    // this call. Events still waiting from before are counted too, so a test that needs an exact
    // count runs the queue beforehand.
    changes.count = 0;
    selector->OnSelect(nullptr);
    GlobalEventQueue.ExecutePendingEvents();
  }
  YModule module;
  testutil::TempFolder folders;
  YPathSelector* selector;
  Counter changes;
};

TEST(PathSelector, TheChosenFolderIsWrittenRelativeToTheRoot) {
  Fixture f;
  f.Select(f.folders / "take 1/inner", true);
  EXPECT_EQ(S(f.selector->GetPath()), "take 1/inner");
  EXPECT_GE(f.changes.count, 1);
  // Choosing the root itself leaves nothing relative to write, so the path is empty.
  f.Select(f.folders.Path(), true);
  EXPECT_EQ(S(f.selector->GetPath()), "");
  // Cancel after moving leaves the text and posts nothing.
  f.selector->SetPath(U("Take 10"));
  // Uses up what SetPath may have posted. Left in the queue, it would be counted inside Select and
  // spoil the zero expected after the cancel.
  GlobalEventQueue.ExecutePendingEvents();
  f.Select(f.folders / "take 1", false);
  EXPECT_EQ(S(f.selector->GetPath()), "Take 10");
  EXPECT_EQ(f.changes.count, 0);
}

TEST(PathSelector, EachOpeningStartsAtTheEditsFolderNotTheStoredOne) {
  Fixture f;
  f.Select(f.folders / "take 1/inner", true);
  // The accepted run before this ended in "take 1/inner". Changing the edit makes the two possible
  // starting folders differ, and the window must open at "Take 10".
  f.selector->SetPath(U("Take 10"));
  std::string startedAt;
  f.Select(f.folders / "take 1", true, &startedAt);
  EXPECT_EQ(startedAt, f.folders / "Take 10");
  EXPECT_EQ(S(f.selector->GetPath()), "take 1");
}

TEST(PathSelector, WithoutARootTheEditGetsFullPaths) {
  Fixture f;
  auto* whole = new YPathSelector(&f.owner, U("Whole"), YString());
  // Points the fixture at the new selector so that Select drives it. The counter is not attached
  // to this one, so only the path is checked.
  f.selector = whole;
  f.Select(f.folders / "take 1/inner", true);
  EXPECT_EQ(S(whole->GetPath()), f.folders / "take 1/inner");
}

TEST(PathSelectionWindow, TheStateRestoresRootAndFolderOnce) {
  Fixture f;
  YXmlItem state;
  {
    YPathSelectionWindow window(&f.owner, U("Presets"), U("Folders"), U(f.folders.Path()), true);
    EXPECT_EQ(S(window.name), "Directory_Presets");
    window.tree->SelectPath(U(f.folders / "take 1/inner"), false);
    window.SaveWindowState(state);
  }
  // Built with another root than the saved one, so the first load has to bring back both the root
  // and the chosen folder "take 1/inner".
  YPathSelectionWindow window(&f.owner, U("Presets"), U("Folders"), U(f.folders / "Take 10"), true);
  window.LoadWindowState(state);
  EXPECT_EQ(S(window.tree->GetPath(nullptr)), f.folders.Path());
  EXPECT_EQ(S(window.GetChosenPath()), f.folders / "take 1/inner");
  window.tree->SelectPath(U(f.folders / "Take 10"), false);
  // A second load of the same state must not move the tree again: the folder selected in between,
  // "Take 10", stays.
  window.LoadWindowState(state);
  EXPECT_EQ(S(window.GetChosenPath()), f.folders / "Take 10");
}

}  // namespace
