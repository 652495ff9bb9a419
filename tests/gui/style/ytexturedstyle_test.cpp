// Reading a whole definition into the textured style: which record each kind of control
// uses when its element is missing, the variants of knobs, the vertical tracker, and the
// table by control type with its scale and check-box corrections.
#include "gui/style/ytexturedstyle.h"

#include <gtest/gtest.h>

#include <string>

#include "core/yexception.h"
#include "gui/image/font_test_util.h"
#include "io/yxmlitem.h"

namespace {

using testutil::S;
using testutil::U;

// Starts each test from the smallest definition that loads, the fonts and the check icons, to
// which the test adds the elements it is about. The style keeps a pointer to root_, which is
// declared first and so outlives it.
class TexturedStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YXmlItem& fonts = *root_.GetOrAddSubItem(U("fonts"));
    for (const char* slot : {"normal", "bold", "italic", "small", "large1", "large2", "large3"})
      fonts.GetOrAddSubItem(U(slot))->AppendSubItem(U("face"))->SetAttribute("name", YVariant()).SetText(U("Open Sans"));
    // The icon attributes have to be present or loading throws; their text need not name a real
    // icon for these tests.
    YXmlItem& checks = Element("controlcheckbox");
    for (const char* key : {"iconon", "iconoff", "icongrayed"})
      checks.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U("nothing"));
    style_.definitionRoot = &root_;
  }
  // Creates the element when it is missing, so a bare call is enough to put an empty element into
  // the definition.
  YXmlItem& Element(const char* name) { return *root_.GetOrAddSubItem(U(name)); }
  static YXmlItem& Child(YXmlItem& parent, const char* name) { return *parent.GetOrAddSubItem(U(name)); }
  static void Set(YXmlItem& item, const char* key, const char* value) {
    item.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U(value));
  }
  // May be called again after the tree or the scale changes; tests rely on the second load
  // replacing what the first one chose.
  void Load(double resize = 1) {
    root_.SetAttribute("Resize", YVariant()).SetDouble(resize);
    style_.LoadDefinition(1);
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"};
  YXmlItem root_;
  YTexturedStyle style_;
};

TEST_F(TexturedStyleTest, MissingElementsBorrowOtherRecords) {
  Set(Child(Element("control"), "image"), "borderx", "7");
  Set(Child(Element("edit"), "image"), "bordery", "5");
  Set(Element("knobindisplay"), "enabled", "0");
  Set(Element("knobineditor"), "enabled", "1");
  Load();
  EXPECT_EQ(style_.displayRecord, &style_.control);
  EXPECT_EQ(style_.types[5].borderx, 7);
  EXPECT_EQ(style_.types[5].element, &style_.control.background);
  EXPECT_EQ(style_.valueElement, &style_.edit.background);
  EXPECT_EQ(style_.types[18].bordery, 5);
  EXPECT_EQ(style_.types[19].element, &style_.edit.background);
  // A knob variant falls back to knobs[0] both when it is disabled and when it has no element;
  // only the enabled one keeps its own record.
  EXPECT_EQ(style_.knobRecords[1], &style_.knobs[0]);
  EXPECT_EQ(style_.knobRecords[2], &style_.knobs[0]);
  EXPECT_EQ(style_.knobRecords[3], &style_.knobs[3]);
  EXPECT_EQ(style_.types[0].element, nullptr);
  EXPECT_EQ(style_.types[7].element, nullptr);
  // A definition of its own replaces the borrowed one.
  Set(Child(Element("display"), "image"), "borderx", "3");
  Load();
  EXPECT_EQ(style_.displayRecord, &style_.display);
  EXPECT_EQ(style_.types[5].borderx, 3);
}

TEST_F(TexturedStyleTest, AnEmptyVerticalTrackerIsTheTrackerTurned) {
  YXmlItem& image = Child(Element("tracker"), "image");
  Set(image, "borderx", "5");
  Set(image, "bordery", "1");
  // The element is present but empty, which is the case under test. The borders then come from the
  // tracker with the axes exchanged, 5 and 1 becoming 1 and 5, while the tracker's own entry is
  // unchanged.
  Element("vtracker");
  Load();
  EXPECT_EQ(style_.vtracker.vertical, 1);
  EXPECT_EQ(style_.types[12].borderx, 1);
  EXPECT_EQ(style_.types[12].bordery, 5);
  EXPECT_EQ(style_.types[11].borderx, 5);
}

TEST_F(TexturedStyleTest, TypeTableCorrections) {
  Set(Child(Element("window"), "image"), "deflayoutborderx", "5");
  YXmlItem& panel = Child(Element("panel"), "image");
  Set(panel, "deflayoutborderx", "5");
  Set(panel, "borderx", "2");
  Set(Child(Child(Element("checkbox"), "on"), "normal"), "width", "16");
  struct Case {
    double scale;
    int32_t panelBorder;
  };
  for (const Case& c : {Case{1, 2}, Case{1.5, 6}}) {
    Load(c.scale);
    // Starting at -1 proves that a 0 below was written by the call and not left over.
    int32_t x = -1, y = -1;
    style_.GetDefaultLayoutBorder(2, x, y);
    // The window's own setting of 5 is ignored, whereas the panel's is used and scaled.
    EXPECT_EQ(x, 0);
    style_.GetDefaultLayoutBorder(3, x, y);
    EXPECT_EQ(x, style_.ScaleX(5));
    EXPECT_EQ(y, 0);
    EXPECT_EQ(style_.panel.background.borderx, 2);
    // The correction is made in the table alone: the element keeps 2 at both scales, and at 1.5
    // the table holds 6, not the 3 that plain scaling would give.
    EXPECT_EQ(style_.types[3].borderx, c.panelBorder) << c.scale;
    const int32_t on = style_.checkbox.on.states[0].rectangle.width;
    // Half of the glyph width plus 2, rounded up: 16 gives 9, and 24 at scale 1.5 gives 13. The
    // same amount offsets the content, which makes room for the glyph.
    EXPECT_EQ(style_.types[10].borderx, style_.checkbox.image.borderx + (on + 2 + 1) / 2);
    EXPECT_EQ(style_.types[10].contentoffsetx, (on + 2 + 1) / 2);
  }
  EXPECT_EQ(style_.checkbox.on.states[0].rectangle.width, 24);
}

TEST_F(TexturedStyleTest, CheckIconsAreRequired) {
  // Takes away one of the attributes that SetUp added, leaving the other two in place.
  Element("controlcheckbox").RemoveAttribute("iconon");
  try {
    Load();
    ADD_FAILURE() << "read without check icons";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Could not find required attribute (iconon).");
  }
  // Every element fetched on the way is in the tree now.
  EXPECT_NE(root_.FindSubItem(U("menubar")), nullptr);
  // Reading stops at the exception, so later elements are never fetched. A failed load therefore
  // leaves the tree partly filled in.
  EXPECT_EQ(root_.FindSubItem(U("treecontrol")), nullptr);
}

}  // namespace
