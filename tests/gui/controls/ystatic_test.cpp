/*
 * Checks captions, colour previews and panels: their sizes, flags, painting and the cursor shown
 * over them. Most tests place a control in a small window tree, then ask it directly or let the
 * native window tick or move the mouse, and read the result from the recorder, the style or the
 * window's cursor. Text rendered into a mask is compared with what the font itself renders.
 * Controls made on the stack are declared after the tree, so they are gone before their parent
 * window is.
 */
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/ystatic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "controls_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using controlstest::Place;
using controltest::Tree;

// A static that shows its rendered mask.
class RenderingStatic : public YStatic {
 public:
  using YStatic::YStatic;
  // Returned by reference, since a test compares its address with the mask the caption points to.
  const YAlphaMask& Mask() const { return renderedText.mask; }
};

// Whether the mask holds the text as the font renders it.
bool IsRendering(const YAlphaMask& mask, YFont& font, const char* text, bool counterClockwise) {
  YAlphaMask expected;
  font.RenderTextMask(YString::ConstructFromAscii(text), expected, counterClockwise);
  // An empty expected mask counts as a failure, or a font that renders nothing would match an
  // empty mask. The sizes must agree before the bytes are compared, or the comparison could read
  // past the smaller buffer.
  if (expected.GetWidth() == 0 || mask.GetWidth() != expected.GetWidth() || mask.GetHeight() != expected.GetHeight()) {
    return false;
  }
  return std::memcmp(mask.GetCoverage(), expected.GetCoverage(),
                     static_cast<size_t>(mask.GetWidth()) * mask.GetHeight()) == 0;
}

TEST(YStaticControl, TheBackgroundOfAPlainStaticFollowsStyleColourOne) {
  struct Case {
    YColor in;
    YColor out;
  };
  // Dark colours are brought to full brightness, light ones give black; alpha stays.
  for (const Case c : {Case{0x80326414u, 0x807FFF33u}, Case{0xFF00C800u, 0xFF000000u},
                       Case{0xFF000000u, 0xFF000000u}, Case{0x40646464u, 0x40FFFFFFu}}) {
    // In the first case the largest channel, 0x64 = 100, is raised to 255; by the same factor 0x32
    // = 50 becomes 127 (0x7F) and 0x14 = 20 becomes 51 (0x33). Black has nothing to scale and
    // stays black.
    EXPECT_EQ(StaticBackgroundColor(c.in), c.out) << std::hex << c.in;
  }
}

TEST(YStaticControl, SizeOptionsZeroKeepTheSizeTheCallerSet) {
  Tree t;
  YStatic s(t.window, T("S"), YCaptionHandle(YString("text"), 24), false);
  s.minimalClientSize = {17, 9};
  // With no size options the caption is not measured, and the size set above is returned
  // unchanged.
  s.sizeOptions = 0;
  EXPECT_EQ(s.GetMinimalSize(), (YExtent{17, 9}));
  EXPECT_EQ(s.layoutRatio.x, 0);
  EXPECT_EQ(s.alpha, 180);
  EXPECT_EQ(s.flags.tabStop, 0);
}

// The rendered text waits for a font, is drawn at the next size computation or paint in
// the direction its option says, and is drawn again after a new text or a style change.
TEST(YStaticControl, TheRenderedTextIsDrawnWhenNeededAndAgainAfterAChange) {
  Tree t;
  controlstest::MonoFont mono;
  YFont large;
  YFontRequest request;
  request.family = "DejaVu Sans Mono Book";
  request.height = request.width = -24;
  large.Set(request);
  auto* s = Place(new RenderingStatic(t.window, T("S"), YCaptionHandle(YString("plain"), 24), true), 0, 0, 60, 80);
  t.Show();

  s->SetRenderedText(YString("Gain"), 1);
  t.style.font = nullptr;
  // Called for its side effect: computing the size is what would render the text if there were a
  // font.
  s->GetMinimalSize();
  EXPECT_EQ(s->Mask().GetWidth(), 0) << "no font yet: nothing is drawn";
  EXPECT_EQ(s->GetCaptionText(), YString("plain"));

  t.style.font = &mono.font;
  const YExtent measured = s->GetMinimalSize();
  EXPECT_TRUE(IsRendering(s->Mask(), mono.font, "Gain", true));
  // With a rendered text the minimal size is that of the mask, so the mask has to be drawn before
  // the size is known.
  EXPECT_EQ(measured, (YExtent{s->Mask().GetWidth(), s->Mask().GetHeight()}));
  EXPECT_GT(measured.y, measured.x) << "a turned text is taller than wide";
  EXPECT_EQ(s->Mask().flags & YBitmapBase::kScaledWithDisplay, 0);
  ASSERT_NE(s->GetCaptionHandle().Get(), nullptr);
  // The caption refers to the control's own mask instead of holding a copy, so the mask must live
  // as long as the caption uses it.
  EXPECT_EQ(s->GetCaptionHandle().Get()->iconMask, &s->Mask());

  // A new text and option: nothing until the next paint, which draws them.
  s->SetRenderedText(YString("Gain Out"), 0);
  // Setting a new text empties the old mask at once, so a stale picture cannot be shown.
  EXPECT_EQ(s->Mask().GetWidth(), 0);
  s->Invalidate();
  t.native->Tick();
  EXPECT_TRUE(IsRendering(s->Mask(), mono.font, "Gain Out", false));

  // A style change draws it in the new font.
  t.style.font = &large;
  // Swapping the style's font does not redraw by itself; releasing the style resources drops the
  // mask, and the next size computation renders it in the new font.
  s->ReleaseStyleResources();
  EXPECT_EQ(s->Mask().GetWidth(), 0);
  s->GetMinimalSize();
  EXPECT_TRUE(IsRendering(s->Mask(), large, "Gain Out", false));

  // No rendered text leaves the caption alone.
  RenderingStatic other(t.window, T("T"), YCaptionHandle(YString("kept"), 24), true);
  other.SetRenderedText(YString(), 1);
  other.GetMinimalSize();
  EXPECT_EQ(other.Mask().GetWidth(), 0);
  EXPECT_EQ(other.GetCaptionText(), YString("kept"));
  // The fonts are declared after the tree and so are destroyed before it; the style has to let go
  // of its font pointer first.
  t.style.font = nullptr;
  large.Clear();
}

TEST(YStaticControl, SetCaptionSharesTheHandleAndRepaints) {
  Tree t;
  auto* s = Place(new YStatic(t.window, T("S"), YCaptionHandle(YString("a"), 24), true), 0, 0, 40, 20);
  t.Show();
  YCaptionHandle next(YString("next"), 24);
  s->SetCaption(next);
  // Both handles point to the same caption object; setting it copies nothing.
  EXPECT_EQ(s->GetCaptionHandle().shared, next.shared);
  EXPECT_EQ(s->GetCaptionText(), YString("next"));
  t.native->recorder.Clear();
  t.native->Tick();
  EXPECT_NE(std::find(t.style.painted.begin(), t.style.painted.end(), "S"), t.style.painted.end());
}

TEST(YStaticControl, CentredSingleLineUnsharesTheCaption) {
  Tree t;
  YCaptionHandle shared(YString("a"), 8);
  YStatic s(t.window, T("S"), shared, false);
  s.SetCentredSingleLine();
  // The static gets its own caption before the flags change, so another holder of the shared one
  // keeps its 8 while the static has 25.
  EXPECT_NE(s.GetCaptionHandle().shared, shared.shared);
  EXPECT_EQ(s.GetCaptionHandle().Get()->textFlags, 25);
  EXPECT_EQ(shared.Get()->textFlags, 8);
  EXPECT_EQ(s.layoutRatio.x, 100);
  EXPECT_EQ(s.layoutPlacement, 0);
}

TEST(YColorPreview, TheFillAlphaScalesByColourAlphaAndStyleColourOne) {
  Tree t;
  auto* p = Place(new YColorPreview(t.window, T("P")), 0, 0, 10, 10);
  p->fixedColor = 0x80123456u;
  p->colorAlpha = 128;
  t.Show();
  p->Invalidate();
  // Emptied so that the log holds just the paint made by the next tick.
  t.native->recorder.Clear();
  t.native->Tick();
  // ((128 + 1) * 128 / 256 + 1) * 255 / 256 = 64.
  bool found = false;
  for (const std::string& line : t.native->recorder.GetLog()) {
    // The rectangle includes its far edges, so {0,0,9,9} is the whole 10 by 10 control. The alpha
    // of 64 appears as 0x40 in front of the unchanged colour 0x123456.
    if (line.find("FillRectangle({0,0,9,9},0x40123456") == 0) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(p->GetMinimalSize(), (YExtent{1, 1}));
}

TEST(YPanel, FramedAndBarePanels) {
  Tree t;
  YPanel framed(t.window, T("F"), true);
  YPanel bare(t.window, T("B"), false);
  EXPECT_EQ(framed.controlType, kControlPanel);
  EXPECT_EQ(bare.controlType, kControlEmpty);
  // A panel without a frame leaves its help to the parent.
  EXPECT_EQ(bare.flags.useParentHelp, 1);
  EXPECT_EQ(framed.flags.tabStop, 0);
}

// A container that answers its own cursor, so a passive child shows whose cursor wins.
class CursorPanel : public YControl {
 public:
  using YControl::YControl;
  // 7 differs from the 4 a clickable control answers, so a result tells which of the two was
  // asked.
  int32_t GetCursorAt(YPoint, const YCursorImage*&) override { return 7; }
};

TEST(YStaticControl, PassiveCaptionsLeaveTheCursorToTheirParent) {
  Tree t{100, 80};
  auto* panel = Place(new CursorPanel(t.window, T("P")), 0, 0, 100, 80);
  auto* text = Place(new YStatic(panel, T("S"), YCaptionHandle(YString("a"), 24), true), 10, 10, 40, 20);
  auto* other = Place(new YControl(panel, T("C")), 10, 40, 40, 20);
  // Both would answer the hand of a clickable control on their own.
  text->flags.clickable = 1;
  other->flags.clickable = 1;
  t.Show();
  t.window->flags.windowActive = 1;
  t.native->MouseMove(text->windowPosition.x + 5, text->windowPosition.y + 5);
  // The static is clickable too, yet the parent's 7 wins; the ordinary control below gives its own
  // 4.
  EXPECT_EQ(t.native->cursor, 7);
  t.native->MouseMove(other->windowPosition.x + 5, other->windowPosition.y + 5);
  EXPECT_EQ(t.native->cursor, 4);
}

TEST(YHandCursorStatic, ShowsTheHandWhileItsOptionIsOnElseTheBaseRule) {
  Tree t{100, 80};
  auto* panel = Place(new CursorPanel(t.window, T("P")), 0, 0, 100, 80);
  auto* text = Place(new YHandCursorStatic(panel, T("H"), YCaptionHandle(YString("a"), 24), true),
                     10, 10, 40, 20);
  t.Show();
  t.window->flags.windowActive = 1;
  struct Case {
    bool hand;
    bool clickable;
    int32_t cursor;
  };
  // Off, it is a passive static again: the parent answers.
  for (const Case c : {Case{true, false, 4}, Case{false, false, 7}, Case{false, true, 7}, Case{true, true, 4}}) {
    SCOPED_TRACE(testing::Message() << c.hand << c.clickable);
    text->SetHandCursor(c.hand);
    text->flags.clickable = c.clickable ? 1 : 0;
    EXPECT_EQ(text->HasHandCursor(), c.hand);
    // Moves off the text first, as it begins at 10,10, so that each case enters it anew with its
    // own settings.
    t.native->MouseMove(0, 0);
    t.native->MouseMove(text->windowPosition.x + 5, text->windowPosition.y + 5);
    EXPECT_EQ(t.native->cursor, c.cursor);
  }
  // Asked directly with the option off, the control base's rule holds.
  text->SetHandCursor(false);
  text->flags.clickable = 0;
  // -1 means the control names no cursor of its own.
  EXPECT_EQ(controltest::CursorAt(*text, {1, 1}), -1);
  text->flags.clickable = 1;
  // Asked directly it answers 4, although under the mouse the same settings gave the parent's 7:
  // passing the cursor on happens outside this call.
  EXPECT_EQ(controltest::CursorAt(*text, {1, 1}), 4);
}

TEST(YStaticControl, CaptionsKeepTheirLetterCaseAndOtherControlsFollowTheStyle) {
  Tree t;
  YStatic text(t.window, T("S"), YCaptionHandle(YString("a"), 24), false);
  YLabel label(t.window, T("L"), YCaptionHandle(YString("a"), 24));
  YColorPreview preview(t.window, T("V"));
  YPanel panel(t.window, T("P"), false);
  EXPECT_EQ(text.flags.upperCase, 0);
  EXPECT_EQ(label.flags.upperCase, 0);
  EXPECT_EQ(panel.flags.upperCase, 1);
  // The casts give the list one element type, which a range over a braced list needs to be
  // deduced.
  for (const YControl* c : {static_cast<const YControl*>(&text), static_cast<const YControl*>(&label),
                            static_cast<const YControl*>(&preview), static_cast<const YControl*>(&panel)}) {
    EXPECT_EQ(c->flags.parentDrawn, 1);
  }
}

}  // namespace
