// The envelope graph in the manual: its menu, built for the points it would open for, is
// written as a sub-window block below the graph editor, once per manual and never in the
// manual's mode 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../help/manual_test_util.h"
#include "../window/dialog_test_util.h"
#include "core/yexception.h"
#include "core/ylock.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/help/ymanualwriter.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "io/ystream.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

using manualtest::Count;

struct Sizer : YEventReceiver {
  void OnPrepare(YEventArgs* args) {
    auto* menu = dynamic_cast<YEnvelopeGraphMenu*>(static_cast<YControl*>(args->sender));
    if (menu == nullptr) return;
    ++menus;
    // The flat test style measures no text.
    manualtest::GiveSizes(menu, false);
    menu->flags.autoMinimalWidth = 1;
    menu->flags.autoMinimalHeight = 1;
    menu->RelayoutWindow();
    sizes.push_back(menu->size);
    targets.push_back(menu->targets.GetCount());
  }
  int menus = 0;
  std::vector<YExtent> sizes;
  std::vector<int32_t> targets;
};

struct GraphScreen {
  explicit GraphScreen(int32_t graphs) {
    window = new YWindowControl(nullptr, U("Curves"));
    window->style = &style;
    window->controlType = kControlWindow;
    window->size = {480, 320};
    window->flags.autoSaveState = 0;
    ycontrolwindow::CreateWindow(window, nullptr, U("Curves"), 1, YPoint{}, YExtent{480, 320}, false);
    auto* column = new YLinearLayout(window, YLinearLayout::kColumn);
    for (int32_t g = 0; g < graphs; ++g) {
      envelopes[g].Lock = &lock;
      for (int32_t i = 0; i < 3; ++i) envelopes[g].AddPoint(YEnvelopePoint(i / 2.0, 0.5, 0));
      curves[g].SetEnvelope(&envelopes[g], false);
      curves[g].Flags |= YGraph::GraphEditable;
      auto* editor = new YGraphEditor(window, U("Graph" + std::to_string(g)));
      editor->minimalClientSize = {200, 100};
      editor->SetHelp(U("<name>Curve</name> edits a curve."));
      editor->AddGraph(&curves[g], false);
      column->AddControl(editor);
    }
    ycontrolwindow::ShowWindow(window);
    YWindows::Get()->manualPreparationEvent.AddHandler(&sizer, &Sizer::OnPrepare);
  }
  ~GraphScreen() {
    YWindows::Get()->manualPreparationEvent.RemoveHandlersOf(&sizer);
    for (int32_t i = 0; i < window->GetChildCount(); ++i) {
      if (auto* editor = dynamic_cast<YGraphEditor*>(window->GetChild(i))) {
        for (YEnvelopeGraph& curve : curves) editor->RemoveGraph(&curve);
      }
    }
    delete window;
  }
  GraphScreen(const GraphScreen&) = delete;
  GraphScreen& operator=(const GraphScreen&) = delete;

  std::string Export(int32_t mode) {
    testutil::TempFolder folder;
    YMemoryStream out;
    YManualWriter writer;
    writer.output = &out;
    writer.imagesFolder = U(folder.Path());
    const int32_t savedMode = ManualMode;
    ManualMode = mode;
    try {
      WriteManualSubWindow(window, writer, U("#"), 0, true);
    } catch (const YException& e) {
      ADD_FAILURE() << S(e.message);
    }
    ManualMode = savedMode;
    return manualtest::Contents(out);
  }

  // The window manager too: the export's preparation event is its.
  dialogtest::Gui gui;
  YFlatTestStyle style;
  Sizer sizer;
  YReadWriteLock lock;
  YEnvelope envelopes[2];
  YEnvelopeGraph curves[2];
  YWindowControl* window = nullptr;
};

TEST(YEnvelopeGraphManual, TheMenuIsASubWindowBlockOnceAndNotInModeTwo) {
  struct Case {
    int32_t graphs, mode, blocks;
  };
  // Two graphs of one manual share the one block of the menu.
  for (const Case c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{1, 2, 0}}) {
    GraphScreen s(c.graphs);
    const std::string page = s.Export(c.mode);
    EXPECT_EQ(Count(page, "<div class=\"subwindow\">"), c.blocks) << c.graphs << " " << c.mode << page;
    EXPECT_EQ(Count(page, "<span class=\"name\">Envelope graph menu</span>"), c.blocks) << page;
    // The second graph's menu finds the block written: its export stops before it prepares.
    EXPECT_EQ(s.sizer.menus, c.blocks);
    for (const YExtent& e : s.sizer.sizes) EXPECT_GT(e.x * e.y, 0) << e.x << " " << e.y;
    // The menu was built for all three points: none was selected.
    EXPECT_EQ(s.sizer.targets, std::vector<int32_t>(c.blocks, 3));
    EXPECT_EQ(ManualExclusiveWindow, nullptr);
  }
}

TEST(YEnvelopeGraphManual, TheMenuIsBuiltForTheSelectedPoints) {
  GraphScreen s(1);
  s.envelopes[0].GetPoint(1).Flags |= YEnvelopePoint::Selected;
  s.Export(1);
  EXPECT_EQ(s.sizer.targets, std::vector<int32_t>{1});
  EXPECT_EQ(s.sizer.menus, 1);
}

}  // namespace
