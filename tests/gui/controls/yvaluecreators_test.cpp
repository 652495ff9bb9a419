/*
 * Feeds one XML element to the type registry and checks the controls it creates under the bench's
 * owner. The children come out in the order of the sub-items, so the index of a child is also the
 * index of its name in the type list. Six of the kinds get a value from their description, while
 * the zoomer and the extra tracker are checked on their own at indices 6 and 7.
 */
#include "gui/controls/yvaluecreators.h"

#include <gtest/gtest.h>

#include "gui/controls/yswitcher.h"
#include "gui/controls/ytracker.h"
#include "gui/controls/yzoomer.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"
#include "value_test_util.h"

namespace {

YXmlItem* Child(YXmlItem& parent, const char* type, const char* name) {
  YXmlItem* item = parent.AppendSubItem(YString::ConstructFromAscii(type));
  item->SetAttribute("name", YVariant()).SetText(YString::ConstructFromAscii(name));
  return item;
}

TEST(ValueControlCreators, DescriptionsBuildEachValueControlWithItsValue) {
  valuetest::Bench b;
  YXmlItem root;
  const char* const types[] = {"knob", "rotator", "valuebutton", "tracker", "vtracker", "switcher", "zoomer"};
  for (const char* type : types) {
    YXmlItem* item = Child(root, type, type);
    // The zoomer gets no value sub-item, which is why the value checks below stop at index 5.
    if (type[0] == 'z') continue;
    item->AppendSubItem(YString("value"))->SetAttribute("type", YVariant()).SetText(YString("frequency"));
  }
  // With a "maxvalue" but no "value" sub-item, the tracker becomes an interval whose value pointer
  // stays null.
  Child(root, "tracker", "Range")->AppendSubItem(YString("maxvalue"))->SetAttribute("type", YVariant()).SetText(YString("int"));
  YGuiTypeRegistry::CreateChildren(&b.owner, root);
  ASSERT_EQ(b.owner.GetChildCount(), 8);
  EXPECT_EQ(b.owner.GetChild(1)->controlType, kControlRotator);
  for (int32_t i = 0; i < 6; ++i) {
    auto* control = dynamic_cast<YValueControl*>(b.owner.GetChild(i));
    ASSERT_NE(control, nullptr) << types[i];
    ASSERT_NE(control->value, nullptr) << types[i];
    // The value was created from the description, so the control has to carry the flag that marks
    // it as the owner.
    EXPECT_NE(control->options & YValueControl::kOwnsValue, 0) << types[i];
    EXPECT_NE(dynamic_cast<YLogValue*>(control->value), nullptr) << types[i];
    control->UpdateCaption();
    EXPECT_EQ(control->GetCaptionText(), control->value->GetValueText()) << types[i];
  }
  EXPECT_NE(dynamic_cast<YSwitcher*>(b.owner.GetChild(5)), nullptr);
  auto* zoomer = dynamic_cast<YZoomer*>(b.owner.GetChild(6));
  ASSERT_NE(zoomer, nullptr);
  EXPECT_NE(zoomer->lockButton, nullptr);
  auto* range = dynamic_cast<YTracker*>(b.owner.GetChild(7));
  ASSERT_NE(range, nullptr);
  EXPECT_TRUE(range->IsInterval());
  EXPECT_EQ(range->value, nullptr);
}

}  // namespace
