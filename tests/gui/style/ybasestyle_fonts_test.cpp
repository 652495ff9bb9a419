// The style's eight font slots: sizes and their scaling, the faces tried in turn, the
// fallback families and the first installed font, and the slot adjustments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/image/font_test_util.h"
#include "gui/image/yfontface.h"
#include "gui/style/ybasestyle.h"
#include "io/yxmlitem.h"

namespace {

using testutil::S;
using testutil::U;

// Seven names serve eight slots: the last one, index 7, has no key of its own and takes its size
// from large3.
const char* const kSlots[] = {"normal", "bold", "italic", "small", "large1", "large2", "large3"};

class StyleFontsTest : public ::testing::Test {
 protected:
  // A definition whose slots all ask for the face with the given size keys.
  YXmlItem& Slot(const char* name) { return *root_.GetOrAddSubItem(U("fonts"))->GetOrAddSubItem(U(name)); }
  // Each call appends a face, so calling it twice leaves two faces in a slot that was still there
  // and recreates a slot that was removed in between.
  void AllSlots(const char* family) {
    for (const char* slot : kSlots)
      Slot(slot).AppendSubItem(U("face"))->SetAttribute("name", YVariant()).SetText(U(family));
  }
  // The style gets a pointer to root_, not a copy, so root_ is declared before style_ and is
  // destroyed after it.
  void Read(double scale) {
    style_.definitionRoot = &root_;
    style_.scale = scale;
    style_.ReadFonts();
  }
  // Turns both outcomes into a string, so that a test can compare a failed read and a successful
  // one in the same way.
  std::string Error(double scale) {
    try {
      Read(scale);
    } catch (const YException& e) {
      return S(e.message);
    }
    return "(read)";
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
                             "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YXmlItem root_;
  YBaseStyle style_;
};

TEST_F(StyleFontsTest, SizesAreScaledAndLargeFourIsThreeTimesLargeThree) {
  AllSlots("Open Sans");
  Slot("normal").SetAttribute("height", YVariant()).SetInt32(14);
  Slot("bold").SetAttribute("height", YVariant()).SetInt32(14);
  Slot("bold").SetAttribute("width", YVariant()).SetDouble(0.5);
  Slot("italic").SetAttribute("height", YVariant()).SetInt32(10);
  Slot("italic").SetAttribute("width", YVariant()).SetDouble(7.9);
  Slot("large3").SetAttribute("height", YVariant()).SetInt32(10);
  // The expected width follows the height when no width is given (14 at scale 1.5 gives 21 and 21)
  // or when it is below one (0.5 gives 14); 7.9 is cut to 7. Slot 3 has no size keys and stays at
  // 12 and 0 at either scale. Slot 7 is three times large3: 3 * 10 * 2 = 60 at scale 2.
  struct Case {
    double scale;
    int32_t slot;
    double height, width;
  };
  for (const Case& c : {Case{1, 0, 14, 14}, Case{1.5, 0, 21, 21}, Case{1, 1, 14, 14},
                        Case{1, 2, 10, 7}, Case{1, 3, 12, 0}, Case{1.5, 3, 12, 0},
                        Case{1, 7, 30, 30}, Case{2, 7, 60, 60}}) {
    Read(c.scale);
    // The modulo keeps slot 7 inside the seven names; the width message prints the slot number
    // itself.
    EXPECT_EQ(style_.fonts[c.slot].height, c.height) << c.scale << " " << kSlots[c.slot % 7];
    EXPECT_EQ(style_.fonts[c.slot].width, c.width) << c.scale << " slot " << c.slot;
    EXPECT_EQ(S(style_.fonts[c.slot].family), "Open Sans");
  }
}

TEST_F(StyleFontsTest, AMissingFamilyIsNotFoundAndTheNextFaceServes) {
  AllSlots("Open Sans");
  // The faces are tried in the order they were added, so the empty name and the missing family
  // must come before the one that is installed. Its own bold and height keys then show up in the
  // slot.
  YXmlItem& normal = Slot("normal");
  normal.ClearSubItems();
  normal.AppendSubItem(U("face"))->SetAttribute("name", YVariant()).SetText(U(""));
  normal.AppendSubItem(U("face"))->SetAttribute("name", YVariant()).SetText(U("Sans Nowhere"));
  YXmlItem& open = *normal.AppendSubItem(U("face"));
  open.SetAttribute("name", YVariant()).SetText(U("Open Sans"));
  open.SetAttribute("bold", YVariant()).SetInt32(1);
  open.SetAttribute("height", YVariant()).SetInt32(9);
  Read(1);
  EXPECT_EQ(S(style_.fonts[0].family), "Open Sans");
  EXPECT_TRUE(style_.fonts[0].face->bold);
  EXPECT_EQ(style_.fonts[0].height, 9);
  // The family is reported missing, not replaced by a lookalike.
  YFont probe;
  YFontRequest request;
  request.family = U("Sans Nowhere");
  request.height = 12;
  try {
    probe.Set(request);
    ADD_FAILURE() << "a family that is not installed was found";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Font Sans Nowhere was not found in the system.");
  }
  // The failed request must leave the font without a face.
  EXPECT_EQ(probe.face, nullptr);
}

TEST_F(StyleFontsTest, WithoutAnyFaceTheFirstInstalledFontServes) {
  AllSlots("Sans Nowhere");
  // Adjustments belong to the slot and not to a face, so they have to survive even when no listed
  // face can be found.
  Slot("small").SetAttribute("spacebetweenchars", YVariant()).SetDouble(0.5);
  Slot("small").SetAttribute("verticalshift", YVariant()).SetInt32(-2);
  Slot("small").SetAttribute("verticalspace", YVariant()).SetInt32(3);
  Read(1);
  for (const YFont& font : style_.fonts) {
    ASSERT_NE(font.face, nullptr);
    EXPECT_EQ(font.family, YFont::GetSystemFonts()[0]->face);
  }
  // The spacing key 0.5 is expected as 32, while the shift and the space keep their numbers; slot
  // 0 shows that the adjustment does not spread to other slots.
  EXPECT_EQ(style_.fonts[3].letterSpacing, 32);
  EXPECT_EQ(style_.fonts[3].verticalShift, -2);
  EXPECT_EQ(style_.fonts[3].verticalSpace, 3);
  EXPECT_EQ(style_.fonts[0].letterSpacing, 0);
}

TEST_F(StyleFontsTest, RequiredSlotsAndUpperCase) {
  // Nothing has touched root_ yet, so the missing fonts item is reported before any slot.
  EXPECT_EQ(Error(1), "Could not find required subitem (fonts).");
  AllSlots("Open Sans");
  root_.GetOrAddSubItem(U("fonts"))->RemoveSubItems(U("bold"));
  EXPECT_EQ(Error(1), "Could not find required subitem (bold).");
  AllSlots("Open Sans");
  EXPECT_EQ(Error(1), "(read)");
  EXPECT_FALSE(style_.GetFont(0).upperCase);
  // The setting is read when a font is asked for, so it takes effect without a second Read.
  style_.enableUpperCase = 1;
  EXPECT_TRUE(style_.GetFont(0).upperCase);
  EXPECT_FALSE(style_.GetFont(0, false).upperCase);
  // A control's font follows the control's own switch; without a control the setting alone.
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  // The setting stays on for the rest of the test; the label's flag alone decides whether its font
  // is upper-cased.
  YControl label(root.get(), U("label"));
  label.flags.upperCase = 0;
  EXPECT_FALSE(style_.GetFont(&label, 0, 0)->upperCase);
  label.flags.upperCase = 1;
  EXPECT_TRUE(style_.GetFont(&label, 0, 0)->upperCase);
  label.flags.upperCase = 0;
  EXPECT_TRUE(style_.GetFont(nullptr, 0, 0)->upperCase);
}

}  // namespace
