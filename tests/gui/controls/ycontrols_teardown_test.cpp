// What the framework controls release when they go: shared captions lose the control's
// reference, an open drop-down goes with its combo edit, and what a control posted before
// it died is never delivered to its handlers.
#include <gtest/gtest.h>

#include <memory>

#include "core/yglobals.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ycoloreditor.h"
#include "gui/controls/ycomboedit.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "menu_test_util.h"
#include "tree_test_util.h"
#include "text_util.h"

namespace {

using menutest::MenuScreen;
using testutil::T;

class Deliveries : public YEventReceiver {
 public:
  void OnEvent(YEventArgs*) { ++count; }
  void OnTreeEvent(YTreeEventArgs*) { ++count; }
  int32_t count = 0;
};

TEST(ControlsTeardown, StaticsAndCheckBoxesLetGoOfTheirSharedCaptions) {
  controltest::Tree t;
  YCaptionHandle caption(T("shared"), YCaptionHandle::kValueFlags);
  YCaptionHandle image(T("mark"), YCaptionHandle::kValueFlags);
  auto* label = new YLabel(t.window, T("label"), caption);
  auto* box = new YCheckBox(t.window, T("box"), caption, YBoundBool());
  box->SetStateImage(1, image);
  EXPECT_EQ(caption.shared->references.load(), 3);
  EXPECT_EQ(image.shared->references.load(), 2);
  delete label;
  delete box;
  EXPECT_EQ(caption.shared->references.load(), 1);
  EXPECT_EQ(image.shared->references.load(), 1);
}

TEST(ControlsTeardown, AComboEditTakesItsOpenDropDownWithIt) {
  windowtest::Environment env;
  MenuScreen screen;
  auto* combo = new YComboEdit(&screen.owner, T("combo"), YString());
  YStringArray texts;
  texts.Add(T("One"));
  combo->SetItems(texts);
  combo->OpenDropDown();
  YPopupMenu* menu = combo->GetDropDown();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(screen.windows.IsVisible(menu));
  delete combo;
  // The menu's window is gone from the screen with it; the queue holds nothing for it.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(screen.owner.ownedWindows.GetCount(), 0);
}

TEST(ControlsTeardown, WhatADestroyedEditorOrTreePostedReachesNoHandler) {
  Deliveries seen;
  {
    controltest::Tree t;
    auto* editor = new YColorEditor(t.window, T("editor"), YBoundInt());
    editor->changeEvent.AddHandler(&seen, &Deliveries::OnEvent);
    editor->OnRandom();
    auto* tree = new YTreeView(t.window, T("tree"));
    auto* root = new treetest::Item("root");
    root->Add("child");
    tree->SetRoot(root, true);
    tree->checkEvent.AddHandler(&seen, &Deliveries::OnTreeEvent);
    tree->ToggleCheck(root);
    delete editor;
    delete tree;
  }
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(seen.count, 0);
}

}  // namespace
