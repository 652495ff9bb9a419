/*
 * Builds controls from XML descriptions through the type registry and checks the class and
 * settings each element name leads to. Both tests fill a root item with child elements, hand it to
 * CreateChildren together with a window, and then read the window's children by index, which
 * relies on them being created in the order of the elements.
 */
#include "gui/controls/ystatic_creators.h"

#include <gtest/gtest.h>

#include "controls_test_util.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yprogress.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "io/yxmlitem.h"

namespace {

using controltest::Tree;

// Returns the new item so that a caller can chain a further attribute onto it.
YXmlItem* Child(YXmlItem& parent, const char* type, const char* name) {
  YXmlItem* item = parent.AppendSubItem(YString::ConstructFromAscii(type));
  item->SetAttribute("name", YVariant()).SetText(YString::ConstructFromAscii(name));
  return item;
}

TEST(CaptionControlCreators, DescriptionsBuildTheControlsIntoTheParentsLayout) {
  Tree t;
  // The layout is attached to the window before the children are created, so that they can join
  // it; its member count is checked at the end.
  auto* layout = new YSideLayout(t.window, YSideLayout::kTop);
  YXmlItem root;
  Child(root, "button", "Ok")->SetAttribute("modalvalue", YVariant()).SetText(YString("ok"));
  Child(root, "checkbox", "Loop")->SetAttribute("threestate", YVariant()).SetInt8(1);
  Child(root, "progressbar", "Done")->SetAttribute("value", YVariant()).SetDouble(25);
  Child(root, "multilineedit", "Notes")->SetAttribute("text", YVariant()).SetText(YString("a\nb"));
  Child(root, "edit", "Number")->SetAttribute("filter", YVariant()).SetText(YString("int"));
  YGuiTypeRegistry::CreateChildren(t.window, root);

  // Asserted rather than expected, because the code below indexes the children and would go on
  // with missing ones.
  ASSERT_EQ(t.window->GetChildCount(), 5);
  auto* button = dynamic_cast<YButton*>(t.window->GetChild(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->name, YString("Ok"));
  // The description's word "ok" has become the number 1.
  EXPECT_EQ(button->modalValue, 1);
  auto* box = dynamic_cast<YCheckBox*>(t.window->GetChild(1));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->boxFlags, YCheckBox::kThreeState);
  auto* bar = dynamic_cast<YProgressBar*>(t.window->GetChild(2));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPercent(), 25);
  auto* notes = dynamic_cast<YEdit*>(t.window->GetChild(3));
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->IsMultiLine());
  // The row count is 5 although the text has two lines, so it does not come from the text.
  EXPECT_EQ(notes->rows, 5);
  EXPECT_EQ(notes->GetLines().size(), 2u);
  EXPECT_NE(notes->keyButton, nullptr);
  auto* number = dynamic_cast<YEdit*>(t.window->GetChild(4));
  ASSERT_NE(number, nullptr);
  // Compared by address: the edit refers to the shared integer filter, not to a copy of it.
  EXPECT_EQ(number->filter, &GetIntegerFilter());
  EXPECT_EQ(layout->members.GetCount(), 5);
}

// The plain containers take the control type of their name (an unframed panel has none);
// an element's own attributes still override the creator's settings.
TEST(CaptionControlCreators, PlainContainersTakeTheirControlTypes) {
  Tree t;
  YXmlItem root;
  Child(root, "control", "a");
  Child(root, "display", "b");
  Child(root, "editor", "c");
  Child(root, "container", "d");
  Child(root, "multilinestatic", "e");
  // The same element name as "b", but its attribute turns the display type into the editor type.
  Child(root, "display", "f")->SetAttribute("controltype", YVariant()).SetText(YString("editor"));
  YGuiTypeRegistry::CreateChildren(t.window, root);
  ASSERT_EQ(t.window->GetChildCount(), 6);
  // In the order of the elements above; the last entry is the overridden one.
  const int32_t types[] = {kControlControl, kControlDisplay, kControlEditor, kControlEmpty, kControlStatic,
                           kControlEditor};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(t.window->GetChild(i)->controlType, types[i]) << i;
  auto* text = dynamic_cast<YStatic*>(t.window->GetChild(4));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->layoutRatio, (YExtent{100, 100}));
}

}  // namespace
