#include "gui/controls/ytreecontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/yglobals.h"
#include "gui/layout/yguityperegistry.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "tree_test_util.h"

using treetest::E;
using treetest::KeyOf;
using testutil::T;

namespace {

using Strings = std::vector<std::string>;

void ReadFromText(YXmlItem& item, const std::string& text) {
  YMemoryStream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  stream.Seek(0, 0);
  YXmlItem::ReadXml(item, stream);
}

// The tree that the registry's "treecontrol" creator builds from the description.
struct DescribedTree : treetest::Fixture<YTreeControl> {
  explicit DescribedTree(const std::string& text) {
    ReadFromText(description, text);
    GetGlobals().EnsureGuiTypes();
    auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
    YGuiTypeCreator* creator = types->FindControlCreator(T("treecontrol"));
    EXPECT_NE(creator, nullptr);
    // The fixture's own tree is replaced by the described one.
    delete view;
    view = nullptr;
    if (creator == nullptr) return;
    creator->Create(window, description, true);
    view = dynamic_cast<YTreeControl*>(window->GetChild(window->GetChildCount() - 1));
    if (view == nullptr) return;
    view->size = {100, 60};
    view->contentRect = {0, 0, 99, 59};
    view->selectEvent.AddHandler(&events, &treetest::Events::OnChange);
    view->checkEvent.AddHandler(&events, &treetest::Events::OnCheck);
    view->openEvent.AddHandler(&events, &treetest::Events::OnOpen);
    Start();
  }
  const YTreeViewItem* Find(const char* key) const {
    for (int32_t i = 0; i < view->GetRowCount(); ++i) {
      if (KeyOf(view->GetRow(i)) == key) return view->GetRow(i);
    }
    return nullptr;
  }
  YXmlItem description;
};

const char* const kPlayers =
    "<treecontrol name=\"players\" showroot=\"1\" itemchecks=\"1\">"
    "<item text=\"All\">"
    "<item text=\"Strings\" selected=\"1\"><item text=\"Violin\" check=\"5\"/><item text=\"Cello\" "
    "selected=\"1\" enabled=\"0\"/></item>"
    "<item text=\"Winds\" open=\"0\"><item text=\"Flute\"/><item text=\"Oboe\" hascheckbox=\"0\"/></item>"
    "</item></treecontrol>";

TEST(TreeControl, ADescriptionBuildsTheNestedItemsWithTheirFlags) {
  DescribedTree f(kPlayers);
  ASSERT_NE(f.view, nullptr);
  EXPECT_EQ(f.Rows(), "All,Strings,Violin,Cello,Winds");
  // The last node marked selected in document order wins.
  EXPECT_EQ(KeyOf(f.view->GetCurrent()), "Cello");
  EXPECT_EQ(f.Find("Violin")->GetCheck(), 1);  // "5" keeps its two low bits
  EXPECT_FALSE(f.Find("Cello")->IsEnabled());
  EXPECT_EQ(f.Find("Strings")->depth, 1);
  EXPECT_EQ(f.Find("Violin")->next, f.Find("Cello"));
  EXPECT_EQ(f.Find("Cello")->previous, f.Find("Violin"));
  const YTreeViewItem* winds = f.Find("Winds");
  EXPECT_FALSE(winds->IsOpen());
  EXPECT_FALSE(winds->children[1]->HasCheckBox());
  EXPECT_EQ(winds->children[0]->flags, YTreeViewItem::kFreshFlags);
  EXPECT_TRUE(f.view->ShowsChecks());
}

TEST(TreeControl, ATreeWithoutItemsGetsAnEmptyRoot) {
  DescribedTree f("<treecontrol/>");
  ASSERT_NE(f.view, nullptr);
  ASSERT_NE(f.view->GetRoot(), nullptr);
  EXPECT_EQ(KeyOf(f.view->GetRoot()), "");
  EXPECT_EQ(f.view->GetRoot()->children.GetCount(), 0);
  EXPECT_EQ(f.view->GetRowCount(), 1);  // the root, shown by default
}

TEST(TreeControl, OpenOffClosesOnlyTheTopLevel) {
  DescribedTree f(
      "<treecontrol open=\"0\"><item text=\"r\"><item text=\"a\"><item text=\"a1\" open=\"0\"><item "
      "text=\"deep\"/></item></item><item text=\"b\"/></item></treecontrol>");
  ASSERT_NE(f.view, nullptr);
  EXPECT_EQ(f.Rows(), "r,a,b");
  const YTreeViewItem* a = f.view->GetRoot()->children[0];
  EXPECT_FALSE(a->IsOpen());
  EXPECT_FALSE(a->children[0]->IsOpen());
  EXPECT_TRUE(a->children[0]->children[0]->IsOpen());
}

TEST(TreeControl, KeysAndMouseOpenAndCloseADescribedTree) {
  DescribedTree f(kPlayers);
  ASSERT_NE(f.view, nullptr);
  // Winds (row 4, level 2): its expander at x 16 to 30.
  f.Click(20, 4);
  EXPECT_EQ(f.Rows(), "All,Strings,Violin,Cello,Winds,Flute,Oboe");
  EXPECT_EQ(f.Deliver(), (Strings{"open Winds", "change"}));
  f.KeyDown(E::kVkDown);
  EXPECT_EQ(KeyOf(f.view->GetCurrent()), "Winds");
  f.KeyDown(E::kVkEnter);
  EXPECT_EQ(f.Rows(), "All,Strings,Violin,Cello,Winds");
  EXPECT_EQ(f.Deliver(), (Strings{"change", "open Winds", "change"}));
}

TEST(TreeControl, StateRestoresByCaptionsWhateverTheirCase) {
  DescribedTree f(kPlayers);
  ASSERT_NE(f.view, nullptr);
  YXmlItem state;
  ASSERT_TRUE(f.view->SaveWindowState(state));

  // Another tree with the same captions in other cases, all closed and unchecked.
  DescribedTree g(
      "<treecontrol showroot=\"1\" itemchecks=\"1\" open=\"0\"><item text=\"all\"><item text=\"STRINGS\" "
      "open=\"0\"><item text=\"violin\"/><item text=\"cello\"/></item><item text=\"winds\"><item "
      "text=\"flute\"/><item text=\"oboe\"/></item></item></treecontrol>");
  ASSERT_NE(g.view, nullptr);
  EXPECT_EQ(g.Rows(), "all,STRINGS,winds");
  g.view->LoadWindowState(state);
  EXPECT_EQ(g.Rows(), "all,STRINGS,violin,cello,winds");
  EXPECT_EQ(KeyOf(g.view->GetCurrent()), "cello");
  EXPECT_EQ(g.Find("violin")->GetCheck(), 1);
  EXPECT_EQ(g.Deliver(), (Strings{"change"}));
}

TEST(TreeControl, TheHelpEntryNamesTheControlAndItsFiveUsageLines) {
  DescribedTree f(kPlayers);
  ASSERT_NE(f.view, nullptr);
  YXmlItem help;
  f.view->StoreHelpInfo(help);
  EXPECT_EQ(testutil::S(help.GetAttributeText("controlname", YString())), "Tree-control");
  int32_t lines = 0;
  std::string last;
  for (const YXmlItem* i = help.subItems.first; i != nullptr; i = i->next) {
    ++lines;
    last = testutil::S(i->value.ToString());
  }
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(last, "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.");
}

TEST(TreeControl, ReplacingAnOwnedRootDeletesTheOldTreeAndAForeignRootSurvives) {
  auto* foreign = new YTreeItem();
  foreign->AddChild(new YTreeItem());
  {
    treetest::Fixture<YTreeControl> f;
    f.view->NewItem()->AddChild(new YTreeItem());
    f.view->SetRoot(foreign, false);
    f.Start();
    EXPECT_EQ(f.view->GetRoot(), foreign);
    EXPECT_EQ(f.view->GetRowCount(), 2);
  }
  // The tree is gone; the root it did not own is still whole.
  EXPECT_EQ(foreign->children.GetCount(), 1);
  EXPECT_EQ(foreign->children[0]->parent, foreign);
  delete foreign;
}

}  // namespace
