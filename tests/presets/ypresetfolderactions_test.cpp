// Folder rows and folder edits of the presets window: counts with and without a search,
// the top folder without its randomizer presets, names shown as typed, add, rename and
// delete in step with the presets tree, and the authors report.
#include <gtest/gtest.h>

#include <string>

#include "core/ytextfilter.h"
#include "gui/richtext/yrichtext.h"
#include "preset_fixture.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetmanager.h"

using presettest::Folder;
using presettest::Preset;
using testutil::S;
using testutil::U;

namespace {

// The plain text of a folder row's caption, as its runs carry it.
std::string RowText(const YPresetFolderNode& node) {
  const YCaption* caption = node.caption.Get();
  // A missing caption gives a recognisable text, so the comparison fails with a readable message
  // instead of a null access.
  if (caption == nullptr || caption->richText == nullptr) return "<no rich text>";
  std::string out;
  for (const auto& child : caption->richText->children) {
    // The text is collected from the parsed runs, not from the markup source, so it is what the
    // row displays. Children that are not paragraphs are skipped.
    if (auto* p = dynamic_cast<YRichTextParagraph*>(child.get())) {
      for (const YRichTextRun& run : p->runs) out += S(run.text);
    }
  }
  return out;
}

TEST(PresetFolderActions, CaptionsCountPresetsAndSearchMatches) {
  // Design mode must be on while the nodes are built, or the Randomizer folder would get no node
  // and the child count would be 1. It is switched off right after the build, before an assertion
  // can end the test.
  PresetDesignMode() = true;
  YXmlItem root;
  for (int i = 0; i < 10; ++i) Preset(root, "top");
  YXmlItem* randomizer = Folder(root, "Randomizer");
  for (int i = 0; i < 4; ++i) Preset(*randomizer, "r");
  YXmlItem* pads = Folder(root, "Pads");
  Preset(*pads, "Warm Pad");
  Preset(*pads, "Cold Pad");
  YPresetFolderNode top;
  top.Build(root);
  PresetDesignMode() = false;
  ASSERT_EQ(top.children.GetCount(), 2);
  UpdateFolderCaptions(top, nullptr);
  // Ten presets at the top plus two in Pads make 12; the four randomizer presets are left out here
  // but counted on their own row.
  EXPECT_EQ(RowText(top), "Root (12)");
  EXPECT_EQ(RowText(*static_cast<YPresetFolderNode*>(top.children[0])), "Pads (2)");
  EXPECT_EQ(RowText(*static_cast<YPresetFolderNode*>(top.children[1])), "Randomizer (4)");
  YTextFilter filter;
  // Both words must occur, so "Warm Pad" matches and "Cold Pad" does not. The row then shows
  // matches out of the total, and the top row keeps its 12 as the total.
  filter.Set(U("warm&pad"));
  UpdateFolderCaptions(top, &filter);
  EXPECT_EQ(RowText(*static_cast<YPresetFolderNode*>(top.children[0])), "Pads (1 of 2)");
  EXPECT_EQ(RowText(top), "Root (1 of 12)");
}

TEST(PresetFolderActions, FolderNamesWithMarkupCharactersShowAsTyped) {
  // Names treated as markup would lose the "<b>" tags or turn "&amp;" into a plain ampersand.
  const char* names[] = {"<b>Bold</b>", "R&D", "\"quoted\" 'single'", "a < b > c &amp;"};
  for (const char* name : names) {
    YXmlItem root;
    Folder(root, name);
    YPresetFolderNode top;
    top.Build(root);
    UpdateFolderCaptions(top, nullptr);
    EXPECT_EQ(RowText(*static_cast<YPresetFolderNode*>(top.children[0])), std::string(name) + " (0)");
  }
}

TEST(PresetFolderActions, AddRenameAndDeleteChangeTreeAndNodesInStep) {
  YXmlItem root;
  YXmlItem* keys = Folder(root, "Keys");
  Preset(*keys, "piano");
  YPresetFolderNode top;
  top.Build(root);
  auto* keysNode = static_cast<YPresetFolderNode*>(top.children[0]);

  // The trailing space is deliberate input: the name must be stored exactly as given.
  YPresetFolderNode* added = AddPresetFolder(*keysNode, U("New folder "));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(presettest::Attr(*keys->subItems.last, "Name"), "New folder ");
  EXPECT_EQ(added->element, keys->subItems.last);
  EXPECT_EQ(added->parent, keysNode);
  // The top node has depth 0 and Keys 1, so a folder added inside Keys has 2.
  EXPECT_EQ(added->depth, 2);
  Preset(*added->element, "inner");

  RenamePresetFolder(*keysNode, U("Organs"));
  EXPECT_EQ(presettest::Attr(*keys, "Name"), "Organs");
  EXPECT_EQ(S(keysNode->name), "Organs");

  // The top folder cannot be deleted and yields null. Any other successful delete returns the
  // parent node, here the top.
  EXPECT_EQ(DeletePresetFolder(top), nullptr);
  EXPECT_EQ(DeletePresetFolder(*keysNode), &top);
  EXPECT_EQ(root.subItems.count, 0);
  EXPECT_EQ(top.children.GetCount(), 0);
  // The piano and the preset inside the added folder must go with Keys, so no preset is left at
  // any level.
  EXPECT_EQ(root.CountSubItemsRecursive(YString("preset")), 0);
}

TEST(PresetFolderActions, AuthorsReportCountsAuthorsWithoutRegardToCase) {
  YXmlItem root;
  YXmlItem* a = Preset(root, "a");
  YXmlItem* b = Preset(root, "b");
  YXmlItem* c = Preset(*Folder(root, "F"), "c");
  Preset(root, "none");
  YVariant v;
  v.SetText(U("Author: Jane\nDeep pad"));
  a->SetAttribute(YHashedName("info"), v);
  v.SetText(U("author: JANE"));
  b->SetAttribute(YHashedName("info"), v);
  v.SetText(U("by Author: Bob"));
  c->SetAttribute(YHashedName("info"), v);
  // The author's name ends at the line break, "JANE" counts with "Jane" under the spelling met
  // first, and the tag is also found in mid-text, as for Bob. The preset without information is
  // the undefined one: 1 + 1 + 2 gives the total of 4.
  EXPECT_EQ(S(MakeAuthorsReport(root)), "Total: 4\nUndefined: 1\n\nBob: 1\nJane: 2");
}

}  // namespace
