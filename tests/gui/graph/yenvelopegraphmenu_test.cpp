// The envelope graph's menu built over a graph editor: its title and items for the points
// it is opened for, the curve-type pictures, and what its own results do.
#include "gui/graph/yenvelopegraphmenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ylock.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/yselector.h"
#include "gui/graph/yenvelopegraph.h"
#include "../window/window_test_util.h"
#include "graph_test_util.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using P = YEnvelopePoint;
using testutil::S;

// Popup windows need a window system.
struct MenuScreen : windowtest::SoftwareScreen, graphtest::EditorScreen {
  // Spreads the points evenly over x 0 to 1 at level 0.5: five points give 0, 0.25, 0.5, 0.75 and
  // 1. A single point goes to 0.5, which avoids dividing by zero. The change handler is added
  // last, so the setup is not counted.
  explicit MenuScreen(int32_t points) : EditorScreen(101, 101) {
    envelope.Lock = &lock;
    for (int32_t i = 0; i < points; ++i) envelope.AddPoint(P(points > 1 ? i / (points - 1.0) : 0.5, 0.5, 0));
    graph.SetEnvelope(&envelope, false);
    editor->AddGraph(&graph, true);
    envelope.Changed.AddHandler(&log, &ChangeCount::On);
  }
  // Refills the one shared list with the addresses of the first n points, so a later call changes
  // what an earlier result refers to. n must not exceed the point count, and deleting points
  // leaves the addresses stale.
  const YEnvelopePointRefs& First(int32_t n) {
    refs.Clear();
    for (int32_t i = 0; i < n; ++i) refs.Add(&envelope.GetPoint(i));
    return refs;
  }
  YEnvelopePointRefs refs;
  struct ChangeCount : YEventReceiver {
    void On(YEnvelopeChangeArgs* args) {
      // Counts the announcements. The menu changes the envelope as a whole, so each one must carry
      // -1 instead of a point index.
      ++count;
      EXPECT_EQ(args->pointIndex, -1);
    }
    int32_t count = 0;
  };
  YReadWriteLock lock;
  YEnvelope envelope;
  YEnvelopeGraph graph;
  ChangeCount log;
};

// The caption texts of every button below the control, and whether each is enabled.
void CollectButtons(YControl* control, std::set<std::string>& shown, std::set<std::string>& disabled) {
  // Walks the tree depth first and looks below buttons too. The sets merge equal captions: two
  // buttons with the same text count once, and the text is listed as disabled if either of them
  // is.
  for (int32_t i = 0; i < control->GetChildCount(); ++i) {
    YControl* child = control->GetChild(i);
    // The cast gives null for controls that are not buttons, and buttons without a caption are
    // passed over because there is no text to read.
    if (auto* button = dynamic_cast<YButton*>(child); button != nullptr && button->GetCaptionHandle().Get() != nullptr) {
      const std::string text = S(button->GetCaptionHandle().Get()->text);
      shown.insert(text);
      if (!button->flags.enabled) disabled.insert(text);
    }
    CollectButtons(child, shown, disabled);
  }
}

TEST(YEnvelopeGraphMenu, TitleAndItemsFollowTheTargetPoints) {
  // One row per menu: how many points the envelope has, how many of them it is opened for, and
  // what it should then show.
  struct Case {
    int32_t points, targets;
    const char* title;
    bool clear, distribute, mirror, panels;
  };
  // The title speaks of all points when the targets are none or the whole envelope, so one of one
  // differs from one of five. Distributing appears from three targets on, as two have nothing
  // between them.
  const Case cases[] = {
      {0, 0, "Properties of all points", false, false, false, false},
      {1, 1, "Properties of all points", true, false, true, true},
      {5, 1, "Point properties", true, false, true, true},
      {5, 2, "Properties of 2 points", true, false, true, true},
      {5, 3, "Properties of 3 points", true, true, true, true},
  };
  for (const Case& c : cases) {
    MenuScreen s(c.points);
    YEnvelopeGraphMenu menu(s.editor, s.graph, YPoint{10, 10}, s.First(c.targets), true);
    EXPECT_EQ(S(menu.GetCaption()), c.title) << c.points << "/" << c.targets;
    std::set<std::string> shown, disabled;
    CollectButtons(&menu, shown, disabled);
    EXPECT_EQ(shown.count("Clear points"), c.clear ? 1u : 0u) << c.title;
    EXPECT_EQ(shown.count("Distribute points"), c.distribute ? 1u : 0u) << c.title;
    EXPECT_EQ(shown.count("Mirror X") + shown.count("Randomize"), c.mirror ? 2u : 0u) << c.title;
    // These three do not depend on the targets, so they must be there even for an empty envelope.
    EXPECT_EQ(shown.count("Export CSV") + shown.count("Import CSV") + shown.count("Insert points"), 3u);
    EXPECT_EQ(menu.curvatureSelector != nullptr, c.panels) << c.title;
    EXPECT_EQ(menu.fasterSmoothingButton != nullptr, c.panels) << c.title;
    ASSERT_NE(menu.lockedBox, nullptr);
    // With no targets there is no unlocked point to clear the box, so it starts out checked.
    if (c.targets == 0) {
      EXPECT_EQ(menu.lockedBox->GetState(), 1);
    }
  }
}

TEST(YEnvelopeGraphMenu, InitialStatesComeFromTheFirstPointAndTheLimitsDisableItems) {
  MenuScreen s(3);
  // Beyond the 13 curve types, so the selector is expected to fall back to its last entry, 12.
  s.envelope.GetPoint(0).Type = 40;
  s.envelope.GetPoint(0).SmoothingType = 0x101;
  s.envelope.GetPoint(0).Flags = P::Locked;
  // The second target has another type. It must not influence the selector, which follows the
  // first.
  s.envelope.GetPoint(1).Type = 3;
  s.envelope.DrawingMode = true;
  // Three points are at once the most and the fewest allowed, which turns off inserting as well as
  // clearing.
  s.graph.MaxPointCount = 3;
  s.graph.MinPointCount = 3;
  YEnvelopeGraphMenu menu(s.editor, s.graph, YPoint{}, s.First(2), true);
  EXPECT_EQ(menu.curvatureSelector->GetSelection(), 12);
  EXPECT_EQ(menu.curvatureSelector->GetItemCount(), 13);
  EXPECT_TRUE(menu.fasterSmoothingButton->switchState.Get());
  EXPECT_FALSE(menu.lockSidesButton->switchState.Get());
  EXPECT_EQ(menu.lockedBox->GetState(), 0);  // one of the two is locked
  EXPECT_EQ(menu.drawingModeBox->GetState(), 1);
  std::set<std::string> shown, disabled;
  CollectButtons(&menu, shown, disabled);
  EXPECT_EQ(disabled.count("Insert points"), 1u);
  EXPECT_EQ(disabled.count("Clear points"), 1u);
}

TEST(YEnvelopeGraphMenu, ClearPointsKeepsFixedOnesAndAnnouncesTheChange) {
  MenuScreen s(4);
  s.envelope.GetPoint(0).Flags |= P::FixedX;
  s.envelope.GetPoint(3).Flags |= P::FixedY;
  YEnvelopeGraphMenu menu(s.editor, s.graph, YPoint{}, s.First(4), false);
  menu.RunResult(YEnvelopeGraphMenu::kClearResult);
  // Either flag protects a point: the first is fixed in x, the last in y, and the two between them
  // go.
  EXPECT_EQ(s.envelope.GetPointCount(), 2);
  EXPECT_EQ(s.log.count, 1);
  // The list held addresses of points, and some of those were just deleted, so it has to be
  // emptied with them.
  EXPECT_EQ(menu.targets.GetCount(), 0);
  // The handlers on the emptied list change nothing and still announce.
  menu.OnInvertY(nullptr);
  EXPECT_EQ(s.log.count, 2);
}

TEST(YEnvelopeGraphMenu, AFailingImportChangesNothingAndAReplacingOneRenewsTheTargets) {
  testutil::TempFolder folder;
  testutil::WriteFile(folder / "bad.csv", "not;numbers\r\n");
  testutil::WriteFile(folder / "good.csv", "0.1;0.2\r\n0.4;0.8\r\n0.9;0.3\r\n");
  MenuScreen s(2);
  YEnvelopeGraphMenu menu(s.editor, s.graph, YPoint{}, s.First(2), false);
  // Remembered so that a failed import can be shown to leave even the change counter alone,
  // besides the points and the announcements.
  const int32_t counter = s.envelope.ChangeCounter;
  EXPECT_FALSE(menu.ImportCsvFrom(testutil::U(folder / "bad.csv"), true));
  EXPECT_FALSE(menu.ImportCsvFrom(testutil::U(folder / "missing.csv"), true));
  EXPECT_EQ(s.envelope.GetPointCount(), 2);
  EXPECT_EQ(s.envelope.ChangeCounter, counter);
  EXPECT_EQ(s.log.count, 0);

  EXPECT_TRUE(menu.ImportCsvFrom(testutil::U(folder / "good.csv"), true));
  // Stops the test on a wrong count, since the loop below reads three points by index.
  ASSERT_EQ(s.envelope.GetPointCount(), 3);
  EXPECT_EQ(s.log.count, 1);
  // The list names the new points, so the point items that follow reach live points.
  ASSERT_EQ(menu.targets.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(menu.targets[i], &s.envelope.GetPoint(i));
  menu.OnInvertY(nullptr);
  // Inverting mirrors the level within the range 0 to 1: 0.8 becomes 0.2.
  EXPECT_NEAR(s.envelope.GetPoint(1).y, 0.2, 1e-12);

  // Without a file dialog the CSV buttons say so instead of doing anything.
  menu.OnExportCSV(nullptr);
  // The import and the inversion made one announcement each; the export attempt must not add a
  // third.
  EXPECT_EQ(s.log.count, 2);
}

TEST(YEnvelopeGraphMenu, SnapUnitsBelowThreeMeanAutomatic) {
  MenuScreen s(2);
  YEnvelopeGraphMenu menu(s.editor, s.graph, YPoint{}, s.First(2), false);
  // Rows of axis (0 for x, 1 for y), requested units and stored units. The last two rows run after
  // 7 and 16 were stored, so the expected 0 shows that the old value is really replaced.
  const int32_t cases[][3] = {{0, 7, 7}, {1, 16, 16}, {0, 2, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    menu.SetSnapUnits(c[0], c[1]);
    EXPECT_EQ(c[0] == 0 ? s.envelope.OverrideUnitsX : s.envelope.OverrideUnitsY, c[2]);
  }
}

TEST(YEnvelopeGraphMenu, CurveTypePicturesDrawEachShape) {
  YAlphaMask masks[13];
  for (int32_t type = 0; type < 13; ++type) {
    DrawCurveTypeIcon(masks[type], type);
    ASSERT_EQ(masks[type].GetWidth(), 48);
    ASSERT_EQ(masks[type].GetHeight(), 48);
    // The shapes start at the lower left, near pixel (3,45). The sum over three neighbouring
    // pixels allows for lines that leave that corner at different slopes.
    EXPECT_GT(masks[type].At(3, 45) + masks[type].At(4, 45) + masks[type].At(4, 44), 0) << type;
  }
  // "Mode 1": t^2 with a disc at x 24, y = int(45 - 42 * (21/42)^2) = 34.
  EXPECT_EQ(masks[0].At(24, 34), 255);
  EXPECT_EQ(masks[0].At(24, 10), 0);
  // "Stairs" rises at x 13.5 from y 45 to 31.14; "Pulses" runs along the top from 3 to 13.5.
  EXPECT_GT(masks[8].At(13, 38) + masks[8].At(14, 38), 100);
  EXPECT_GT(masks[9].At(8, 3), 100);
  EXPECT_EQ(masks[9].At(8, 24), 0);
  // Compares each pair of pictures once, so two types that came to share a drawing by mistake are
  // found.
  for (int32_t a = 0; a < 13; ++a) {
    for (int32_t b = a + 1; b < 13; ++b) {
      if (a == 6 && b == 7) continue;  // both smooth types share a picture
      bool same = true;
      // Both loops end at the first pixel that differs, so same stays true only if all 48 by 48
      // pixels agree.
      for (int32_t y = 0; y < 48 && same; ++y) {
        for (int32_t x = 0; x < 48 && same; ++x) same = masks[a].At(x, y) == masks[b].At(x, y);
      }
      EXPECT_FALSE(same) << a << " " << b;
    }
  }
}

}  // namespace
