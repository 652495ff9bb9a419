// The textured style's backgrounds of whole controls and of the items controls paint,
// seen through the recording drawer: each element is marked by a flat fill of its own
// colour, so the log shows which element went where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "gui/controlbase/ycontrol.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ystylecontrolhooks.h"
#include "gui/style/ytexturedstyle.h"
#include "style_test_util.h"

namespace {

using styletest::Mark;

// The result is compared with whole log lines, so a change to the drawer's log format has to be
// made here too. Corners are inclusive: {0,0,199,99} covers a control of 200 x 100. Four
// coordinates of 11 characters make a line of 77, which fits the 96 bytes.
std::string Fill(YRect r, uint32_t colour) {
  char text[96];
  std::snprintf(text, sizeof(text), "FillRectangle({%d,%d,%d,%d},0x%08x,1)", r.left, r.top, r.right, r.bottom,
                colour);
  return text;
}

bool Has(const YRecordingDrawer& d, const std::string& line) {
  return std::find(d.GetLog().begin(), d.GetLog().end(), line) != d.GetLog().end();
}
// Counts the log lines that hold the colour between two commas, whichever drawing call wrote them.
// A colour written as a call's last argument, before the closing bracket, is not counted.
int32_t CountColour(const YRecordingDrawer& d, uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof(text), ",0x%08x,", colour);
  return static_cast<int32_t>(
      std::count_if(d.GetLog().begin(), d.GetLog().end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// A control whose style hooks answer from public fields, so a test sets a field and paints.
// GetStyleValue indexes values without a check, so count must stay at 2 or below.
class Hooked : public YControl, public YStyleControlHooks {
 public:
  Hooked(YControl* owner, int32_t type) : YControl(owner, YString()) { controlType = type; }
  int32_t GetStyleValueCount() const override { return count; }
  double GetStyleValue(int32_t i) const override { return values[i]; }
  double GetStyleValueOrigin() const override { return origin; }
  bool WantsStyleValueButton() const override { return valueButton; }
  int32_t GetStyleCheckValue() const override { return check; }
  // The thumb is fixed at 20 to 39 whatever the arguments, which is what the scroll bar test's x =
  // 25 relies on.
  bool GetStyleThumb(int32_t, int32_t, int32_t& s, int32_t& e) override {
    s = 20;
    e = 39;
    return true;
  }
  int32_t count = 1;
  double values[2] = {0, 0};
  double origin = 0;
  void StyleScrollBarClick(YControlEvent&, int32_t arrow) override { clickedArrow = arrow; }
  // Stays at -1 until a click arrives, so an arrow length of 0 would still be told apart from no
  // click.
  int32_t clickedArrow = -1;
  bool valueButton = false;
  int32_t check = 0;
};

// The member order matters: window takes root as its owner in its initialiser, and is destroyed
// before it. The drawer is larger than the window, so a restored clip of {0,0,399,399} differs
// from any clip made for the control.
struct Scene {
  Scene() { window.size = {200, 100}; }
  YTexturedStyle style;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
  YRecordingDrawer drawer{400, 400};
};

TEST(TexturedStylePaint, ACollapsedWindowUnderItsCaptionShowsOnlyTheStrip) {
  Scene s;
  s.window.controlType = kControlWindow;
  s.window.captionType = 2;
  Mark(s.style.window.background, 0xFF111111u);
  Mark(s.style.window.normalcaption.element, 0xFF222222u);
  s.style.window.normalcaption.captionimageheight = 20;
  // With this set, the background starts where the strip ends: the caption takes rows 0 to 19 and
  // the background rows 20 to 99.
  s.style.window.normalcaption.backgroundundercaption = 1;
  s.style.PaintControl(&s.window, s.drawer);
  EXPECT_TRUE(Has(s.drawer, Fill({0, 0, 199, 19}, 0xFF222222u)));
  EXPECT_TRUE(Has(s.drawer, Fill({0, 20, 199, 99}, 0xFF111111u)));
  // Without this the fills of the expanded window would still be in the log and be counted below.
  s.drawer.Clear();
  // The collapsed height equals the caption height, so no row is left for the background.
  s.window.collapsedSize = {200, 20};
  s.window.flags.collapsable = 1;
  s.window.SetCollapsed(YCollapseRequest::Value(true));
  s.style.PaintControl(&s.window, s.drawer);
  EXPECT_EQ(CountColour(s.drawer, 0xFF111111u), 0);
  EXPECT_EQ(CountColour(s.drawer, 0xFF222222u), 1);
}

TEST(TexturedStylePaint, AHighCaptionShowsItsTopClippedToTheStrip) {
  Scene s;
  s.window.controlType = kControlPanel;
  s.window.captionType = 1;
  Mark(s.style.panel.background, 0xFF111111u);
  Mark(s.style.panel.smallcaption.element, 0xFF222222u);
  s.style.panel.smallcaption.captionimageheight = 12;
  s.style.PaintControl(&s.window, s.drawer);
  EXPECT_TRUE(Has(s.drawer, Fill({0, 0, 199, 99}, 0xFF111111u)));
  // A caption height of 12 gives the clip rows 0 to 11. The element itself is drawn from the same
  // top down to row 256 and cut by the clip, not squeezed into the strip; afterwards the clip is
  // the whole drawer again.
  EXPECT_TRUE(Has(s.drawer, "SetClipRect({0,0,199,11})"));
  EXPECT_TRUE(Has(s.drawer, Fill({0, 0, 199, 256}, 0xFF222222u)));
  EXPECT_TRUE(Has(s.drawer, "SetClipRect({0,0,399,399})"));
}

TEST(TexturedStylePaint, CaptionTextIsBlackOnInvertedCaptionsAndFadesWhenDisabled) {
  Scene s;
  s.window.controlType = kControlWindow;
  s.window.captionType = 2;
  s.window.caption = YString::ConstructFromAscii("Title");
  YStyleCaption& caption = s.style.window.normalcaption;
  Mark(caption.element, 0xFFF0F0F0u);
  caption.captionimageheight = 20;
  caption.centertext = 0;
  // Half of 255 is 127.5, and the disabled case expects 0x7f, which is 127: the fraction is
  // dropped.
  s.style.disabledAlpha = 0.5f;
  // The text lies over the caption bar's spacer.
  s.style.UpdateCaptionPanel(&s.window);
  // The caption bar has to exist before it can be styled and placed, so these steps follow
  // UpdateCaptionPanel and come before the first paint.
  s.window.flags.windowLaidOut = 1;
  s.window.GetChild(0)->ApplyStyle();
  s.window.UpdateGeometryTree();
  struct Case {
    int32_t inversion;
    bool enabled;
    std::string colour;
  };
  const Case cases[] = {{kInverted, true, ",0xff000000,1)"},
                        {kNotInverted, true, ",0xffffffff,1)"},
                        {kNotInverted, false, ",0x7fffffff,1)"}};
  for (const Case& c : cases) {
    caption.element.states[0].rectangle.inversion = c.inversion;
    s.window.flags.enabled = c.enabled ? 1 : 0;
    s.drawer.Clear();
    s.style.PaintControl(&s.window, s.drawer);
    ASSERT_EQ(s.drawer.Count("AlignedTextOut"), 1);
    // The assertion above leaves the test unless there is one text call, so the search result can
    // be dereferenced. rfind with position 0 matches only at the start of a line.
    const std::string& text = *std::find_if(s.drawer.GetLog().begin(), s.drawer.GetLog().end(),
                                            [](const std::string& l) { return l.rfind("AlignedTextOut(", 0) == 0; });
    EXPECT_TRUE(text.ends_with(c.colour)) << text;
    // Painting the text leaves the window's own inversion as it was.
    EXPECT_EQ(s.window.flags.styleHint, 0);
  }
}

// The style's inversion, the control's own second one and a pressed "invertclicked" type
// each turn the colours over; a transparent control keeps the inversion it has.
TEST(TexturedStylePaint, InversionsCombineAndTransparentControlsKeepTheirs) {
  Scene s;
  YControl c(&s.window, YString::ConstructFromAscii("c"));
  c.controlType = 9;
  s.style.types[9].invertclicked = 1;
  struct Case {
    uint8_t styleHint, second;
    YVisualState state;
    bool inverted;
  };
  // An odd number of inversions gives an inverted control and an even number cancels out: the last
  // case has the second inversion and the pressed type, two turns, and expects false.
  for (const Case& k : {Case{0, 0, 0, false}, Case{1, 0, 0, true}, Case{0, 1, 0, true},
                        Case{1, 1, 0, false}, Case{0, 0, kStateClicked, true},
                        Case{0, 1, kStateClicked, false}}) {
    c.flags.styleHint = k.styleHint;
    c.flags.secondInversion = k.second;
    // The uint8_t fields are converted to int for the message, since a stream would print them as
    // characters.
    EXPECT_EQ(s.style.IsInverted(&c, k.state), k.inverted)
        << int{k.styleHint} << int{k.second} << int{k.state};
  }
  // A type without an element takes its parent's inversion, unless it is transparent.
  c.controlType = 1;
  s.style.types[1].element = nullptr;
  // The loop's last case left this at 1, and it would add a turn of its own to the checks below.
  // The parent window's hint is 0, so an opaque child that takes it over drops from 1 to 0.
  c.flags.secondInversion = 0;
  c.flags.styleHint = 1;
  c.flags.transparent = 1;
  s.style.UpdateInversion(&c);
  EXPECT_EQ(c.flags.styleHint, 1);
  c.flags.transparent = 0;
  s.style.UpdateInversion(&c);
  EXPECT_EQ(c.flags.styleHint, 0);
}

TEST(TexturedStylePaint, AResizableWindowWithAGripGetsTheTriangle) {
  Scene s;
  Hooked window(s.root.get(), kControlWindow);
  window.size = {100, 80};
  // The two borders differ so that the triangle tells which one was used: 8 x 15 / 10 would give
  // 12 instead of 9.
  s.style.types[kControlWindow].borderx = 6;
  s.style.types[kControlWindow].bordery = 8;
  s.style.window.background.states[0].rectangle.linewidth = 1;
  s.style.PaintControl(&window, s.drawer);
  EXPECT_EQ(s.drawer.Count("FillTriangle"), 0);  // the control asks for no grip
  window.flags.sizeGrip = 1;
  s.drawer.Clear();
  s.style.PaintControl(&window, s.drawer);
  // d = 1, n = max(6 x 15 / 10, 6) = 9
  EXPECT_TRUE(Has(s.drawer, "FillTriangle((90,77),(97,77),(97,70),0xff000000,1)"));
}

TEST(TexturedStylePaint, CheckBoxesCentreTheirGlyphInTheGlyphColumn) {
  Scene s;
  Hooked box(&s.window, 10);
  box.size = {80, 20};
  s.style.checkbox.image.borderx = 3;
  Mark(s.style.checkbox.image, 0xFF111111u);
  Mark(s.style.checkbox.on, 0xFF222222u, 12, 12);
  Mark(s.style.checkbox.off, 0xFF333333u, 8, 8);
  Mark(s.style.checkbox.grayed, 0xFF444444u, 12, 10);
  struct Case {
    int32_t check;
    uint32_t colour;
    YRect rect;
  };
  const Case cases[] = {{0, 0xFF333333u, {5, 6, 12, 13}}, {1, 0xFF222222u, {3, 4, 14, 15}}, {2, 0xFF444444u, {3, 5, 14, 14}}};
  // The glyph column starts at the border of 3 and is 12 wide. The 8 x 8 glyph therefore starts at
  // 3 + (12 - 8) / 2 = 5 across and (20 - 8) / 2 = 6 down, while the 12 x 10 one starts at 3 and
  // 5. The control's own image is expected behind each of them.
  for (const Case& c : cases) {
    box.check = c.check;
    s.drawer.Clear();
    s.style.PaintControl(&box, s.drawer);
    EXPECT_TRUE(Has(s.drawer, Fill({0, 0, 79, 19}, 0xFF111111u)));
    EXPECT_TRUE(Has(s.drawer, Fill(c.rect, c.colour))) << c.check;
  }
}

TEST(TexturedStylePaint, TrackerGeometryLeavesOutATooWideValueButton) {
  YTexturedStyle style;
  style.tracker.enablevaluebutton = 1;
  style.tracker.valuebutton.states[0].rectangle.width = 40;
  style.tracker.bordersize = 2;
  // Too narrow for the button, the track keeps the whole rectangle, and its ends lie one border
  // inside: 0 + 2 and 50 - 2.
  auto g = style.GetTrackerGeometry(style.tracker, {0, 0, 50, 9}, true);  // 51 < 40 x 1.3
  EXPECT_TRUE(g.valueButton.IsEmpty());
  EXPECT_EQ(g.p0, 2);
  EXPECT_EQ(g.p1, 48);
  g = style.GetTrackerGeometry(style.tracker, {0, 0, 99, 9}, true);
  // The button starts at 99 - 40 = 59. The track ends on the pixel before it, 58, less the border
  // of 2.
  EXPECT_EQ(g.valueButton.left, 59);
  EXPECT_EQ(g.track.right, 58 - 2);
  // A pointer resized to the track keeps its proportions, and the value ends move inwards.
  style.tracker.enablepointer = 1;
  style.tracker.pointer.states[0].rectangle.width = 5;
  style.tracker.pointer.states[0].rectangle.height = 4;
  style.tracker.valuebordersize = 1;
  g = style.GetTrackerGeometry(style.tracker, {0, 0, 99, 9}, false);
  EXPECT_EQ(g.pointerHeight, 10);
  // Integer division makes this 59 / 4 = 14. Half of it, 7, and the value border of 1 then move
  // the ends to 10 and 89, so the pointer stays inside the track at both extremes.
  EXPECT_EQ(g.pointerWidth, (6 * 10 - 1) / 4);
  EXPECT_EQ(g.p0, 2 + 7 + 1);
  EXPECT_EQ(g.p1, 97 - 7 - 1);
  // A pointer with no picture divides by nothing.
  style.tracker.pointer.states[0].rectangle.height = 0;
  g = style.GetTrackerGeometry(style.tracker, {0, 0, 99, 9}, false);
  EXPECT_EQ(g.pointerHeight, 10);
}

TEST(TexturedStylePaint, ATrackWithoutLengthGivesValueZero) {
  Scene s;
  Hooked t(&s.window, kControlTracker);
  t.size = {4, 10};
  s.style.tracker.bordersize = 2;
  // A width of 4 with borders of 2 puts the start at 2 and the end at 1, so there is no span to
  // divide by and the result is 0 for any position.
  EXPECT_EQ(s.style.GetTrackerValueAt(&t, 3), 0.0);
  t.size = {104, 10};
  EXPECT_DOUBLE_EQ(s.style.GetTrackerValueAt(&t, 2), 0.0);
  EXPECT_DOUBLE_EQ(s.style.GetTrackerValueAt(&t, 101), 1.0);
  // The ends are 2 and 101, a span of 99, and x = 200 gives 198 / 99 = 2. A caller that needs a
  // value from 0 to 1 has to limit it itself.
  EXPECT_DOUBLE_EQ(s.style.GetTrackerValueAt(&t, 200), 198.0 / 99.0);  // not clamped
}

TEST(TexturedStylePaint, TrackersPaintTrackAroundTheFillAndTheirPointers) {
  Scene s;
  Hooked t(&s.window, kControlTracker);
  t.size = {101, 10};
  t.values[0] = 0.5;
  Mark(s.style.tracker.image, 0xFF111111u);
  Mark(s.style.tracker.selector, 0xFF222222u);
  Mark(s.style.tracker.pointer, 0xFF333333u, 4, 10);
  s.style.tracker.resizepointery = 0;
  EXPECT_TRUE(s.style.PaintControl(&t, s.drawer));  // no pointer enabled
  // Span 99: the fill runs from the left end to 0 + 49.
  EXPECT_TRUE(Has(s.drawer, "SetClipRect({50,0,100,9})"));
  // Half of the span is 49.5, cut to 49. The track is clipped to start at 50, so it is not painted
  // under the fill, which matters for pictures with transparent parts.
  EXPECT_TRUE(Has(s.drawer, "SetClipRect({0,0,49,9})"));
  EXPECT_EQ(CountColour(s.drawer, 0xFF111111u), 1);  // nothing before the fill's start
  EXPECT_EQ(CountColour(s.drawer, 0xFF222222u), 1);
  // Two values, two pointers; a progress bar never shows one.
  s.style.tracker.enablepointer = 1;
  t.count = 2;
  t.values[0] = 0.25;
  t.values[1] = 0.75;
  s.drawer.Clear();
  // The result is false once pointers are painted and true without them, for trackers and for the
  // progress bar below.
  EXPECT_FALSE(s.style.PaintControl(&t, s.drawer));
  EXPECT_EQ(CountColour(s.drawer, 0xFF333333u), 2);
  s.style.progressbar.enablepointer = 1;
  // The pointer needs a mark even though none should appear; unmarked, a painted pointer would
  // leave no such colour and the count of 0 would prove nothing.
  Mark(s.style.progressbar.pointer, 0xFF333333u, 4, 10);
  Hooked bar(&s.window, 21);
  bar.size = {101, 10};
  s.drawer.Clear();
  EXPECT_TRUE(s.style.PaintControl(&bar, s.drawer));
  EXPECT_EQ(CountColour(s.drawer, 0xFF333333u), 0);
}

// A knob body of 32 x 32 pixel frames, the frame strip four frames long.
void KnobBody(YStyleKnob& k, uint32_t colour) {
  k.image.states[0].loaded = 1;
  auto image = std::make_unique<YStyleImage>();
  image->bitmap.SetSize({32, 128});
  k.image.states[0].images.push_back(std::move(image));
  // This points into the same record, so a prepared knob must not be copied or moved: the copy
  // would still refer to the value of the old one.
  k.image.states[0].valueRef = &k.value;
  Mark(k.image, colour);
}

TEST(TexturedStylePaint, KnobsPickTheCentreBodyOnlyWhenBipolar) {
  Scene s;
  // No definition is loaded here, so the table of records that loading fills has to be set by
  // hand.
  s.style.knobRecords[0] = &s.style.knobs[0];
  YStyleKnob& k = s.style.knobs[0];
  KnobBody(k, 0xFF111111u);
  Mark(k.imagecenter, 0xFF222222u);
  k.hascenterimage = 1;
  Hooked knob(&s.window, kControlKnob);
  // Across, (16 - 32) / 2 = -8, so the body sticks out on both sides; down, (40 - 32) / 2 = 4.
  knob.size = {16, 40};
  s.style.PaintControl(&knob, s.drawer);
  // The knob square keeps the frame's size and is centred on the narrower control.
  EXPECT_TRUE(Has(s.drawer, Fill({-8, 4, 23, 35}, 0xFF111111u)));
  knob.origin = 0.5;
  s.drawer.Clear();
  s.style.PaintControl(&knob, s.drawer);
  EXPECT_EQ(CountColour(s.drawer, 0xFF222222u), 1);
  // Only an origin of one half counts as bipolar, and 0.00002 away is already too far, so any
  // tolerance has to be smaller than that.
  knob.origin = 0.50002;
  s.drawer.Clear();
  s.style.PaintControl(&knob, s.drawer);
  EXPECT_EQ(CountColour(s.drawer, 0xFF222222u), 0);
}

TEST(TexturedStylePaint, TheKnobPointerRunsFromLowerLeftOverTheTopToLowerRight) {
  Scene s;
  s.style.knobRecords[0] = &s.style.knobs[0];
  YStyleKnob& k = s.style.knobs[0];
  KnobBody(k, 0xFF111111u);
  k.enablepointer = 1;
  // A ratio of 1 places the pointer at the full radius, half of the 32 pixel body.
  k.selectorratio = 1;
  Mark(k.selector, 0xFF333333u);
  k.selector.states[0].firstImageSize[0] = 2;
  k.selector.states[0].firstImageSize[1] = 2;
  Hooked knob(&s.window, kControlKnob);
  knob.size = {32, 32};
  struct Case {
    double value;
    YRect pointer;
  };
  // Centre (15, 15), radius 16 at 45 degrees: 11 pixels across and down.
  const Case cases[] = {{0, {3, 25, 4, 26}}, {0.5, {14, -2, 15, -1}}, {1, {25, 25, 26, 26}}};
  // The 2 x 2 pointer covers its point and the pixel before it in both directions. Value 0 lies at
  // (15 - 11, 15 + 11) = (4, 26), giving {3,25,4,26}; value 0.5 lies at (15, -1), so the pointer
  // may leave the control at the top.
  for (const Case& c : cases) {
    knob.values[0] = c.value;
    s.drawer.Clear();
    s.style.PaintControl(&knob, s.drawer);
    EXPECT_TRUE(Has(s.drawer, Fill(c.pointer, 0xFF333333u))) << c.value;
  }
}

TEST(TexturedStylePaint, KnobContentIsTheBandOfTheBodyInsideTheBorders) {
  Scene s;
  KnobBody(s.style.knobs[0], 0xFF111111u);
  s.style.types[kControlKnob].borderx = 2;
  s.style.types[kControlKnob].bordery = 3;
  Hooked knob(&s.window, kControlKnob);
  knob.size = {60, 40};
  YRect client;
  YRect content;
  s.style.GetContentRects(&knob, client, content);
  // The 32 pixel body is centred in a height of 40 and covers rows 4 to 35; the border of 3 leaves
  // 7 to 32. Across, the control's full width counts, less 2 on each side.
  EXPECT_EQ(content, (YRect{2, 7, 57, 32}));
  EXPECT_EQ(client, content);
  // Content and borders need only 14 x 16, so the body's size is the minimum. The larger content
  // below exceeds it and gives 40 + 4 by 30 + 6.
  EXPECT_EQ(s.style.ComputeControlSize(&knob, {10, 10}, 0), (YStyleSize{32, 32}));
  EXPECT_EQ(s.style.ComputeControlSize(&knob, {40, 30}, 0), (YStyleSize{44, 36}));
  s.style.knobs[0].enablevaluebutton = 1;
  s.style.GetContentRects(&knob, client, content);
  EXPECT_EQ(content.left, 2 + 32 - 1);
  // With the value button the body stands beside the content, so the widths add up to 32 + 10 + 4
  // = 46, while the height keeps the body's minimum.
  EXPECT_EQ(s.style.ComputeControlSize(&knob, {10, 10}, 0), (YStyleSize{46, 32}));
}

TEST(TexturedStylePaint, ScrollBarArrowsEndExactlyAtTheArrowSize) {
  Scene s;
  Hooked bar(&s.window, 15);
  bar.size = {100, 12};
  s.style.hscrollbar.arrowSize[0] = 10;
  struct Case {
    int32_t x;
    int32_t cursor;
  };
  const Case cases[] = {{9, 4}, {10, 0}, {90, 0}, {91, 4}, {25, 9}};
  // The near arrow covers x = 0 to 9 and the far one begins at 91, both with cursor 4. The thumb
  // gives 9, and the bar between them gives 0.
  for (const Case& c : cases) EXPECT_EQ(s.style.GetScrollBarCursor(&bar, {c.x, 5}), c.cursor) << c.x;
  // A press reaches the bar with the horizontal arrow length.
  s.style.hscrollbar.arrowSize[1] = 7;
  YControlEvent press{};
  s.style.ScrollBarClick(&bar, press);
  EXPECT_EQ(bar.clickedArrow, 10);
}

TEST(TexturedStylePaint, ListRowsAndTreeLines) {
  Scene s;
  YControl list(&s.window, YString());
  list.flags.styleHint = 0;
  list.flags.savedStyleHint = 1;
  s.drawer.SetState(kStateEnabled);
  // Clearing after SetState keeps anything that call logs out of the check for an empty log.
  s.drawer.Clear();
  s.style.PaintListItem(&list, s.drawer, {0, 0, 9, 9}, 4, false);
  EXPECT_TRUE(s.drawer.GetLog().empty());
  // A row that draws nothing still has an effect: the list takes its saved inversion, 1, as the
  // current one.
  EXPECT_EQ(list.flags.styleHint, 1);
  // A dark line colour with "invertlinecolor" draws white lines.
  s.style.colors[1] = 0xFF202020u;
  s.style.treeInvertLineColor = 1;
  // The row left the list inverted; resetting it leaves the tree setting as the only inversion in
  // play.
  list.flags.styleHint = 0;
  s.style.PaintTreeLine(&list, s.drawer, 0, 0, 5, 0);
  ASSERT_EQ(s.drawer.Count("Line"), 1);
  // The line is expected in full white, not in 0xffdfdfdf, which flipping each channel of the dark
  // colour would give.
  EXPECT_NE(s.drawer.GetLog().back().find("0xffffffff"), std::string::npos) << s.drawer.GetLog().back();
}

}  // namespace
