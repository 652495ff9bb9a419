// The control-kind records: caption scaling with and without an oversampled frame, the
// value button's least width, knobs' optional parts, fonts and image sizes, and scroll
// bars' dark copies and least locator size.
#include "gui/style/ystylerecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/style/ybasestyle.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "style_library_util.h"
#include "text_util.h"

namespace {

using testutil::U;

// Each test builds an element tree in memory, reads it into a record and checks the fields. The
// element names pictures by id, and the style finds them in library_, so the sizes packed here are
// the base of the numbers expected in the tests.
class StyleRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style_.resources = &library_;
    AddPicture("w40", 40, 10);
    AddPicture("w80", 80, 10);
    AddPicture("big", 200, 100);
    // The pictures are first collected as PNG bytes and packed together, so each AddPicture call
    // has to come before this one.
    styletest::PackPictures(library_, pictures_);
  }
  void AddPicture(const std::string& id, int32_t width, int32_t height) {
    YBitmap b({width, height});
    pictures_.emplace_back(id, styletest::PngBytes(b));
  }
  static YXmlItem& Child(YXmlItem& parent, const char* name) {
    return *parent.GetOrAddSubItem(U(name));
  }
  // Creates the "normal" state when it is missing and appends an image to it, so a second call on
  // the same element adds another image instead of replacing the first.
  static YXmlItem& Image(YXmlItem& element, const char* id) {
    YXmlItem& image = *Child(element, "normal").AppendSubItem(U("image"));
    Set(image, "id", id);
    return image;
  }
  // Values go in as text, as in a style definition, which leaves the conversion to numbers to the
  // record's Read.
  static void Set(YXmlItem& item, const char* key, const char* value) {
    item.SetAttribute(YHashedName(U(key)), YVariant()).SetText(U(value));
  }

  styletest::PictureList pictures_;
  YResourceLibrary library_;
  // Holds a pointer to library_, so it is declared after it and destroyed before it.
  YBaseStyle style_;
};

TEST_F(StyleRecordsTest, CaptionsScaleWithTheFrame) {
  struct Case {
    const char* oversampling;  // of the frame's background; null: no image
    int32_t captionheight, captionimageheight;
  };
  // Without a background image the borders keep their size and just the height between them
  // scales: (20 - 4) * 2 + 4 = 36 and (16 - 4) * 2 + 4 = 28. With a background oversampled by 2,
  // scale 2 leaves both heights as written.
  for (const Case& c : {Case{nullptr, 36, 28}, Case{"2", 20, 16}}) {
    YXmlItem frame;
    if (c.oversampling != nullptr) Set(Image(Child(frame, "image"), "big"), "Oversampling", c.oversampling);
    YXmlItem& caption = Child(frame, "normalcaption");
    Set(caption, "captionheight", "20");
    Set(caption, "captionimageheight", "16");
    Set(caption, "contenttopborder", "2");
    Set(caption, "contentbottomborder", "2");
    Set(caption, "captionfont", "LARGE2");
    style_.scale = 2;
    YStyleFrame record;
    YStyleFrame::Read(record, frame, style_);
    EXPECT_EQ(record.normalcaption.captionheight, c.captionheight);
    EXPECT_EQ(record.normalcaption.captionimageheight, c.captionimageheight);
    // The font name is matched without regard to case. The frame has no smallcaption element, yet
    // that record is filled as well, with font 0 and centred text.
    EXPECT_EQ(record.normalcaption.captionfont, 5);
    EXPECT_EQ(record.smallcaption.captionfont, 0);
    EXPECT_EQ(record.smallcaption.centertext, 1);
  }
}

TEST_F(StyleRecordsTest, CaptionBordersBeyondTheRectangleGrow) {
  struct Case {
    const char* resizeLeft;
    int32_t left;
  };
  // With the resize key left out, the part of the border within the rectangle's offset and border,
  // 1 + 3 = 4, stays, and the remaining 10 - 4 = 6 doubles to 12. With the key at 0 the border
  // remains 10 whatever the scale.
  for (const Case& c : {Case{"0", 10}, Case{nullptr, 4 + 12}}) {
    YXmlItem frame;
    YXmlItem& caption = Child(frame, "smallcaption");
    Set(caption, "contentleftborder", "10");
    Set(caption, "rectangleborderx", "3");
    Set(caption, "rectangleofsx", "1");
    if (c.resizeLeft != nullptr) Set(caption, "resizeleftborder", c.resizeLeft);
    style_.scale = 2;
    YStyleFrame record;
    YStyleFrame::Read(record, frame, style_);
    EXPECT_EQ(record.smallcaption.contentleftborder, c.left);
  }
}

TEST_F(StyleRecordsTest, ValueButtonsAreAtLeastSixtyUnitsWide) {
  struct Case {
    const char* id;
    int32_t minw, width;
  };
  // Sixty units at scale 1.5 are 90 pixels. The 40 wide picture scales to 60 and is widened to 90;
  // the 80 wide one scales to 120 and keeps that. The image's least width is 90 in both cases.
  for (const Case& c : {Case{"w40", 90, 90}, Case{"w80", 90, 120}}) {
    YXmlItem tracker;
    Set(tracker, "enablevaluebutton", "1");
    Image(Child(tracker, "valuebutton"), c.id);
    style_.scale = 1.5;
    YStyleTracker record;
    YStyleTracker::Read(record, tracker, style_);
    const YStyleState& normal = record.valuebutton.states[0];
    EXPECT_EQ(normal.images[0]->settings.minw, c.minw) << c.id;
    EXPECT_EQ(normal.rectangle.width, c.width) << c.id;
    // The tracker does not ask for a pointer, so none is enabled and its normal state stays
    // unloaded.
    EXPECT_EQ(record.enablepointer, 0);
    EXPECT_EQ(record.pointer.states[0].loaded, 0u);
  }
}

TEST_F(StyleRecordsTest, KnobPartsAndFonts) {
  struct Case {
    bool image;
    int32_t kind;
    const char* fontlabel;
    uint8_t hascenter;
    int32_t font;
  };
  // The first case has a centre image and asks for it, but without a main image the flag still
  // ends at 0. A missing font label gives 1 for a knob and 4 for a rotator, while an empty one
  // gives 0 for the knob: absent and empty are different inputs.
  for (const Case& c : {Case{false, YStyleKnob::kKnob, nullptr, 0, 1},
                        Case{true, YStyleKnob::kKnob, "", 1, 0},
                        Case{true, YStyleKnob::kRotator, nullptr, 1, 4},
                        Case{true, YStyleKnob::kRotator, "small", 1, 3}}) {
    YXmlItem knob;
    Set(knob, "hascenterimage", "1");
    Image(Child(knob, "imagecenter"), "w40");
    if (c.image) Image(Child(knob, "image"), "w40");
    if (c.fontlabel != nullptr) Set(knob, "fontlabel", c.fontlabel);
    Set(knob, "labelchangecolortomain2", "9");
    Set(knob, "enablerotation", "1");
    style_.scale = 1;
    YStyleKnob record;
    YStyleKnob::Read(record, knob, style_, c.kind);
    EXPECT_EQ(record.hascenterimage, c.hascenter);
    EXPECT_EQ(record.image.states[0].loaded, c.image ? 1u : 0u);
    EXPECT_EQ(record.fontlabel, c.font);
    // The label and the units have colour settings of their own; a key for the label must not leak
    // into the units.
    EXPECT_EQ(record.labelColorization.changecolortomain[2], 9);
    EXPECT_EQ(record.unitsColorization.changecolortomain[2], 0);
    // Every state, including those the element does not define, refers to the value inside this
    // record, so one write to record.value reaches whichever state is painted. The record has to
    // outlive any use of those pointers. Rotation is likewise handed to each state.
    for (const YStyleState& state : record.image.states) {
      EXPECT_EQ(state.valueRef, &record.value);
      EXPECT_EQ(state.enablerotation, 1);
      EXPECT_EQ(state.arc, 0);
    }
  }
}

TEST_F(StyleRecordsTest, MultiImageKnobsHalveOnceAtScaleOne) {
  struct Case {
    double scale;
    const char* multi;
    YSize size;
  };
  // The picture is 200 x 100 with oversampling 2. A multi-image knob is halved to 100 x 50 at
  // scale 1 and left alone at 1.5. An ordinary knob is the other way round: untouched at scale 1,
  // and 200 * 1.5 / 2 = 150 wide at 1.5.
  for (const Case& c : {Case{1, "1", {100, 50}}, Case{1.5, "1", {200, 100}},
                        Case{1.5, "0", {150, 75}}, Case{1, "0", {200, 100}}}) {
    YXmlItem knob;
    Set(knob, "enablemultiimage", c.multi);
    Set(Image(Child(knob, "image"), "big"), "Oversampling", "2");
    style_.scale = c.scale;
    YStyleKnob record;
    YStyleKnob::Read(record, knob, style_, YStyleKnob::kKnob);
    const YStyleState& normal = record.image.states[0];
    EXPECT_EQ(normal.images[0]->bitmap.GetSize(), c.size) << c.scale << " " << c.multi;
    if (*c.multi == '1' && c.scale == 1) {
      // Oversampling drops to 1 together with the halving. If it stayed at 2, the picture would
      // count as twice too large although its pixels are already reduced. The recorded first size
      // follows the new bitmap as well.
      EXPECT_EQ(normal.images[0]->settings.Oversampling, 1);
      EXPECT_EQ(normal.firstImageSize[0], 100);
    }
  }
}

TEST_F(StyleRecordsTest, ScrollBarsCopyTheirDarkPartsAndScaleTheLocatorTwice) {
  YXmlItem bar;
  Image(Child(bar, "image"), "w40");
  Set(bar, "arrowsize", "10");
  style_.scale = 1.5;
  YStyleScrollBar record;
  YStyleScrollBar::Read(record, bar, style_);
  ASSERT_EQ(record.imagedark.states[0].images.size(), 1u);
  // The bar defines no dark image, so the dark part is a copy of the normal one. The bitmaps must
  // be separate objects, or changing the colours of one would change both.
  EXPECT_NE(&record.imagedark.states[0].images[0]->bitmap, &record.image.states[0].images[0]->bitmap);
  EXPECT_EQ(record.imagedark.states[0].images[0]->bitmap.GetSize(),
            record.image.states[0].images[0]->bitmap.GetSize());
  // Without a locator picture the least size is 24 in both directions at scale 1.5.
  EXPECT_EQ(record.minLocatorSize[0], 24);
  EXPECT_EQ(record.minLocatorSize[1], 24);
  EXPECT_EQ(record.arrowSize[0], 15);
  EXPECT_EQ(record.scrollbarsize, 18);
  YXmlItem withLocator;
  Image(Child(withLocator, "locator"), "w40");
  YStyleScrollBar located;
  YStyleScrollBar::Read(located, withLocator, style_);
  // The 40 x 10 picture is scaled to 60 x 15 when read, and its size once more.
  EXPECT_EQ(located.minLocatorSize[0], 90);
  // The height would be 15 * 1.5 = 22.5, which is below the least size of 24, so 24 stands.
  EXPECT_EQ(located.minLocatorSize[1], 24);
}

}  // namespace
