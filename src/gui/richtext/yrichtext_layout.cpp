// Measuring, laying out and painting the elements of a rich text: containers stack their
// children, paragraphs run through the text layout, boxes place their own content.
#include <algorithm>
#include <cmath>

#include "core/yintlimits.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/image/ytextlayout.h"
#include "gui/richtext/yrichtext.h"

namespace {

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;

// Saturates where a plain cast would wrap, so an extreme spacing stays at the end of the range.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The alpha must be at most 255, as higher bits are shifted out. The folds in this file, ((a + 1)
// * b) >> 8 with both up to 255, stay within that.
YColor WithAlpha(YColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }
uint32_t AlphaOf(YColor colour) { return colour >> 24; }
YColor Inverted(YColor colour) { return colour ^ 0x00FFFFFFu; }

uint32_t MaxChannel(YColor c) {
  return std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu});
}

// Every channel times num / den, alpha kept.
YColor ScaleChannels(YColor c, uint32_t num, uint32_t den) {
  // Rounds down and stops at 255. The denominator must not be 0, so callers deal with black before
  // they scale by its brightest channel.
  const auto scale = [&](uint32_t v) { return std::min<uint32_t>(255u, v * num / den); };
  return (c & 0xFF000000u) | (scale((c >> 16) & 0xFFu) << 16) | (scale((c >> 8) & 0xFFu) << 8) |
         scale(c & 0xFFu);
}

int32_t LineHeightOf(YFont* font) {
  return font != nullptr && font->face != nullptr ? font->face->lineHeight : 0;
}

// A run's font number, -1 asking for the context's.
YFont* RunFont(YRichTextPaintContext& context, const YRichTextRun& run) {
  return context.drawer->GetFont(run.font == -1 ? context.font : run.font);
}

// An explicit colour keeps its hue but takes the brightness of the base colour, so tagged text
// stays as readable as the text around it. If the base's brightest channel is 200 and the adjusted
// colour has channels 100, 50, 0, the result is 200, 100, 0. An explicit colour of alpha 0 counts
// as not given.
YColor RunColour(YRichTextPaintContext& context, const YRichTextRun& run) {
  YDrawer& d = *context.drawer;
  YColor base = run.colourNumber == -1 ? context.colour : d.GetColor(run.colourNumber);
  base = WithAlpha(base, ((AlphaOf(base) + 1) * run.alpha) >> 8);
  if (AlphaOf(run.explicitColour) == 0) return base;
  YColor c = WithAlpha(run.explicitColour, ((AlphaOf(run.explicitColour) + 1) * run.alpha) >> 8);
  c = d.AdjustColor(c);
  const uint32_t target = MaxChannel(base), own = MaxChannel(c);
  // Black has no channel to scale and would divide by 0; it becomes a grey as bright as the base.
  if (own == 0) {
    return (c & 0xFF000000u) | (target << 16) | (target << 8) | target;
  }
  return ScaleChannels(c, target, own);
}

// The runs of a paragraph as the text layout reads them; remembers the run of the last unit
// read, so that painting knows each placement's style.
class RunSource final : public YTextSource {
 public:
  // Keeps references to the runs and the context, so both must outlive the source and the runs
  // must not change while it is read.
  RunSource(std::vector<YRichTextRun>& runs, YRichTextPaintContext& context)
      : runs_(runs), context_(context) {}
  bool IsEnd() override {
    Skip();
    return run_ >= runs_.size();
  }
  bool IsCharacter() override {
    Skip();
    return run_ < runs_.size() && !runs_[run_].object;
  }
  // Call it after IsCharacter has returned true, since the run index is not checked here. The font
  // is looked up once per run and kept until the run changes.
  YFont* NextCharacter(uint16_t& code) override {
    Skip();
    if (fontRun_ != run_) {
      font_ = RunFont(context_, runs_[run_]);
      fontRun_ = run_;
    }
    code = runs_[run_].text.GetAt(position_++);
    last = run_;
    return font_;
  }
  void NextObject(YSize& size) override {
    Skip();
    size = runs_[run_].object->GetOwnSize(context_);
    // An object run holds one character of text, so a single step passes the whole box.
    ++position_;
    last = run_;
  }
  // Takes a position in the whole paragraph; the next Skip turns it into a run and an offset. With
  // runs of 3, 1 and 4 characters, position 5 becomes offset 1 in the third run.
  void Seek(int32_t position) override {
    run_ = 0;
    position_ = position;
  }

  size_t last = 0;

 private:
  // Keeps position_ relative to the current run. Empty runs are passed over, so a paragraph
  // holding nothing else is at its end at once.
  void Skip() {
    while (run_ < runs_.size() && position_ >= runs_[run_].text.GetLength()) {
      position_ -= runs_[run_].text.GetLength();
      ++run_;
    }
  }
  std::vector<YRichTextRun>& runs_;
  YRichTextPaintContext& context_;
  size_t run_ = 0;
  int32_t position_ = 0;
  // Matches no run index, so the first character looks its font up.
  size_t fontRun_ = static_cast<size_t>(-1);
  YFont* font_ = nullptr;
};

}  // namespace

// Moves the brightest channel by 16 and the others in proportion: channels 128, 64, 32 become 112,
// 56, 28. Black has nothing to scale and gets a fixed dark grey.
YColor CompanionColour(YColor colour) {
  const uint32_t m = MaxChannel(colour);
  if (m == 0) return (colour & 0xFF000000u) | 0x101010u;
  return m >= 128 ? ScaleChannels(colour, m - 16, m) : ScaleChannels(colour, m + 16, m);
}

// A bright colour turns black and black turns white; a dark colour is raised until its brightest
// channel is 255, so 64, 32, 0 gives 255, 127, 0. Alpha is kept in all three cases.
YColor ContrastColour(YColor colour) {
  const uint32_t m = MaxChannel(colour);
  if (m >= 128) return colour & 0xFF000000u;
  if (m == 0) return colour | 0x00FFFFFFu;
  return ScaleChannels(colour, 255, m);
}

void FillBlock(YDrawer& drawer, YRect rect, YColor colour) {
  if (rect.IsEmpty()) return;
  const YColor companion = CompanionColour(colour);
  // The sum is taken in 64 bits so that large coordinates do not overflow. Rows 0 to 9 split into
  // 0 to 4 and 5 to 9; in a block one row high the middle is the bottom, and the second half is
  // left out.
  const int32_t middle = static_cast<int32_t>((static_cast<int64_t>(rect.top) + rect.bottom) / 2);
  drawer.FillRectangleGradient({rect.left, rect.top, rect.right, middle}, colour, companion, 0,
                               kAlphaBlend);
  if (middle < rect.bottom) {
    drawer.FillRectangleGradient({rect.left, middle + 1, rect.right, rect.bottom}, companion,
                                 colour, 0, kAlphaBlend);
  }
}

// ---- items ----

YRichTextItem::~YRichTextItem() = default;
int32_t YRichTextItem::Layout(YRichTextPaintContext&, int32_t, int32_t) { return 0; }
int32_t YRichTextItem::GetHeightForWidth(YRichTextPaintContext&, int32_t, int32_t& usedWidth) {
  usedWidth = 0;
  return 0;
}
int32_t YRichTextItem::GetMinimalWidth(YRichTextPaintContext&) { return 0; }
int32_t YRichTextItem::GetMinimalHeight(YRichTextPaintContext&) { return 0; }
void YRichTextItem::Paint(YRichTextPaintContext&, YRect, bool) {}
bool YRichTextItem::IsWidthDependent() { return false; }

// The first case that applies decides the fill: invert fills with the text colour and flips the
// flag for the contents, fillAlpha fills with a share of the text colour, and otherwise fillColour
// is used. Frame rings are drawn in the last two cases but not with invert.
bool YRichTextItem::PaintBackground(YRichTextPaintContext& context, YRect rect, bool selected,
                                    int32_t n, uint8_t frameAlpha) {
  YDrawer& d = *context.drawer;
  const YColor text = selected ? Inverted(d.GetColor(0)) : d.GetColor(0);
  YColor colour;
  bool contents = selected;
  if (invert) {
    colour = text;
    contents = !selected;
  } else {
    if (n > 0) {
      const YColor frame = WithAlpha(text, ((AlphaOf(text) + 1) * frameAlpha) >> 8);
      // Each ring moves the rectangle in by one pixel, so the fill below covers what lies inside
      // the frame. The loop ends early when a small rectangle is used up.
      for (int32_t i = 0; i < n && !rect.IsEmpty(); ++i) {
        d.Rectangle(rect, frame, kAlphaBlend);
        ++rect.left;
        ++rect.top;
        --rect.right;
        --rect.bottom;
      }
    }
    if (fillAlpha != 0) {
      colour = WithAlpha(text, (fillAlpha * (AlphaOf(text) + 1)) >> 8);
    } else if (AlphaOf(fillColour) == 0) {
      // A fill colour of alpha 0, the default, means no background.
      return contents;
    } else {
      colour = selected ? ContrastColour(fillColour) : fillColour;
    }
  }
  FillBlock(d, rect, colour);
  return contents;
}

// ---- containers ----

YRichTextElement::YRichTextElement(const YRichTextElement& source) : YRichTextItem(source) {
  children.reserve(source.children.size());
  for (const auto& child : source.children) children.push_back(child->Clone());
}

std::unique_ptr<YRichTextItem> YRichTextElement::Clone() const {
  return std::make_unique<YRichTextElement>(*this);
}

// Each child is offered the height its predecessors left, and at least 0. With h 50, a first child
// of 30 leaves 20 for the second; if that one still takes 30, the stored height is cut from 60 to
// 50. PaintChildren later places the children by the heights they store during this pass.
int32_t YRichTextElement::Layout(YRichTextPaintContext& context, int32_t width, int32_t h) {
  int64_t total = 0;
  for (auto& child : children) {
    total += child->Layout(context, width, static_cast<int32_t>(std::max<int64_t>(0, h - total)));
  }
  height = static_cast<int32_t>(std::min<int64_t>(total, h));
  return height;
}

// Heights add up and the widest child sets usedWidth. The sum is kept in 64 bits and capped on
// return, so very tall contents do not turn negative.
int32_t YRichTextElement::GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                                            int32_t& usedWidth) {
  int64_t total = 0;
  usedWidth = 0;
  for (auto& child : children) {
    int32_t used = 0;
    total += child->GetHeightForWidth(context, width, used);
    usedWidth = std::max(usedWidth, used);
  }
  return static_cast<int32_t>(std::min<int64_t>(total, kInt32Max));
}

int32_t YRichTextElement::GetMinimalWidth(YRichTextPaintContext& context) {
  int32_t widest = 0;
  for (auto& child : children) widest = std::max(widest, child->GetMinimalWidth(context));
  return widest;
}

int32_t YRichTextElement::GetMinimalHeight(YRichTextPaintContext& context) {
  int64_t total = 0;
  for (auto& child : children) total += child->GetMinimalHeight(context);
  return static_cast<int32_t>(std::min<int64_t>(total, kInt32Max));
}

bool YRichTextElement::IsWidthDependent() {
  return std::any_of(children.begin(), children.end(),
                     [](const auto& child) { return child->IsWidthDependent(); });
}

// Layout must have run for this width first, as the strips come from the stored heights.
void YRichTextElement::Paint(YRichTextPaintContext& context, YRect rect, bool selected) {
  const bool s = PaintBackground(context, rect, selected, 0, 0);
  PaintChildren(context, rect, rect.top, s);
}

void YRichTextElement::PaintChildren(YRichTextPaintContext& context, YRect rect, int32_t top,
                                     bool selected) {
  // Starts at top and not at rect.top, so a caller can shift the stack inside its rectangle.
  // Strips are not cut at rect.bottom.
  int64_t y = top;
  for (auto& child : children) {
    // Stops at the first child whose bottom edge no longer fits in 32 bits.
    if (y + child->height - 1 > INT32_MAX) break;
    const YRect strip{rect.left, static_cast<int32_t>(y), rect.right,
                      static_cast<int32_t>(y + child->height - 1)};
    child->Paint(context, strip, selected);
    y += child->height;
  }
}

// ---- paragraphs ----

YRichTextRun::YRichTextRun(const YRichTextRun& source)
    : text(source.text),
      font(source.font),
      colourNumber(source.colourNumber),
      explicitColour(source.explicitColour),
      alpha(source.alpha),
      inverse(source.inverse) {
  if (source.object) {
    // The cast holds because cloning a box yields a box of the same type; release hands the
    // ownership over to this run.
    object.reset(static_cast<YRichTextBox*>(source.object->Clone().release()));
  }
}

std::unique_ptr<YRichTextItem> YRichTextParagraph::Clone() const {
  return std::make_unique<YRichTextParagraph>(*this);
}

// Gives a paragraph without text the height of one line. It needs at least one run, which the
// constructor provides.
int32_t YRichTextParagraph::EmptyHeight(YRichTextPaintContext& context) {
  return LineHeightOf(context.drawer->GetFont(runs.front().font));
}

// A room that the shares of a table leave at 0 or below lays the text out in no width.
int32_t YRichTextParagraph::Layout(YRichTextPaintContext& context, int32_t width, int32_t h) {
  RunSource source(runs, context);
  // The rectangle's edges are inclusive: a width of 100 becomes 0 to 99, and a width of 0 ends at
  // -1.
  const YTextLayout layout(&source, {0, 0, std::max(width, 0) - 1, std::max(h, 0) - 1}, flags);
  height = layout.totalHeight > 0 ? layout.totalHeight : EmptyHeight(context);
  return height;
}

int32_t YRichTextParagraph::GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                                              int32_t& usedWidth) {
  RunSource source(runs, context);
  usedWidth = 0;
  const int32_t h = YTextSource::MeasureHeight(source, std::max(width, 0), &usedWidth, flags);
  // Falls back exactly as Layout does, so an empty paragraph measures as high as it is laid out.
  return h > 0 ? h : EmptyHeight(context);
}

int32_t YRichTextParagraph::GetMinimalWidth(YRichTextPaintContext& context) {
  RunSource source(runs, context);
  return YTextSource::MeasureWidth(source, flags);
}

int32_t YRichTextParagraph::GetMinimalHeight(YRichTextPaintContext& context) {
  int32_t tallest = 0;
  for (const YRichTextRun& run : runs) {
    tallest = std::max(tallest, LineHeightOf(context.drawer->GetFont(run.font)));
  }
  return tallest;
}

// Lays the text out again in the final rectangle and draws glyph by glyph. After each NextGlyph,
// source.last is the run that the glyph came from, so the source must not be read by anything else
// inside the loop. The background comes first, since the glyphs are blended over it.
void YRichTextParagraph::Paint(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  RunSource source(runs, context);
  YTextLayout layout(&source, rect, flags);
  const YColor t = selected ? Inverted(d.GetColor(0)) : d.GetColor(0);
  const bool s = PaintBackground(context, rect, selected, 0, 0);
  // No run has this index, so the first glyph works its colour out; later glyphs reuse it until
  // the run changes.
  size_t colourRun = static_cast<size_t>(-1);
  YColor colour = 0;
  YGlyphPlacement g;
  while (layout.NextGlyph(g)) {
    const YRichTextRun& run = runs[source.last];
    const YRect cell{g.cellLeft, g.cellTop, g.cellRight, g.cellBottom};
    if (g.isObject) {
      // An inverse run swaps the selected state for its box: inside a selection the box is painted
      // as unselected, and the other way round.
      if (run.object) run.object->Paint(context, cell, s != run.inverse);
      continue;
    }
    if (colourRun != source.last) {
      colour = RunColour(context, run);
      colourRun = source.last;
    }
    YColor glyph = colour;
    // The cell is filled with the text colour and the glyph must stand out from it. With white
    // text the cell is white and the glyph turns black; when selected, t is already inverted to
    // black and the white glyph keeps its colour.
    if (run.inverse) {
      d.FillRectangle(cell, t, kAlphaBlend);
      if (!s) glyph = ContrastColour(colour);
    } else if (s) {
      glyph = ContrastColour(colour);
    }
    // A glyph without a mask has nothing to draw, but its inverse cell has been filled by now, so
    // the highlight runs on without gaps.
    if (g.mask != nullptr && AlphaOf(glyph) != 0) {
      d.AlphaMask({g.glyphX, g.glyphY, g.glyphX + g.mask->GetWidth() - 1,
                   g.glyphY + g.mask->GetHeight() - 1},
                  g.mask, {0, 0}, glyph, kAlphaBlend);
    }
  }
}

// ---- boxes ----

int32_t YRichTextBox::Layout(YRichTextPaintContext& context, int32_t, int32_t) {
  YDrawer& d = *context.drawer;
  int32_t h = GetOwnSize(context).height;
  // The box's own size is the lower limit, and the attribute can raise it. A percentage is left to
  // Paint, where the height of the room is known.
  if (boxHeight.mode == YRichTextSize::kMetric) {
    h = std::max(h, d.GetMetric(boxHeight.metric));
  } else if (boxHeight.mode == YRichTextSize::kPixels) {
    h = std::max(h, d.ScaleY(boxHeight.number));
  }
  height = h;
  return height;
}

int32_t YRichTextBox::GetHeightForWidth(YRichTextPaintContext& context, int32_t,
                                        int32_t& usedWidth) {
  const YSize own = GetOwnSize(context);
  usedWidth = own.width;
  return own.height;
}

int32_t YRichTextBox::GetMinimalWidth(YRichTextPaintContext& context) {
  return GetOwnSize(context).width;
}

int32_t YRichTextBox::GetMinimalHeight(YRichTextPaintContext& context) {
  return GetOwnSize(context).height;
}

namespace {

// A size attribute against the room given: percent of it, or the metric or scaled pixels
// but no more than the room.
int32_t Attribute(YDrawer& d, const YRichTextSize& size, int32_t room, bool horizontal) {
  switch (size.mode) {
    case YRichTextSize::kPercent:
      // Multiplied in 64 bits before the division: 50 percent of 301 is 150. A percentage above
      // 100 may exceed the room, and Paint cuts the box afterwards.
      return static_cast<int32_t>(static_cast<int64_t>(size.number) * room / 100);
    case YRichTextSize::kMetric:
      return std::min(room, d.GetMetric(size.metric));
    default:
      return std::min(room, horizontal ? d.ScaleX(size.number) : d.ScaleY(size.number));
  }
}

// Where an extent goes in the room by its placement (0 start, 1 centre, 2 end).
int32_t Place(int32_t first, int32_t last, int32_t extent, uint8_t place) {
  // An extent that fills or exceeds the room starts at its first pixel, whatever the placement, so
  // the surplus hangs over the far end.
  if (extent >= last - first + 1) return first;
  if (place == 0) return first;
  if (place == 2) return last - extent + 1;
  // For a room from 10 to 19 and an extent of 4 this gives 13, which leaves three pixels free on
  // either side.
  return static_cast<int32_t>((static_cast<int64_t>(first) + last - extent + 1) / 2);
}

}  // namespace

void YRichTextBox::Paint(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  const YSize own = GetOwnSize(context);
  int32_t w = own.width, h = own.height;
  const int32_t rw = rect.right - rect.left + 1, rh = rect.bottom - rect.top + 1;
  // The attributes can enlarge the box but not make it smaller than its own size.
  if (width.IsGiven()) w = std::max(w, Attribute(d, width, rw, true));
  if (boxHeight.IsGiven()) h = std::max(h, Attribute(d, boxHeight, rh, false));
  const int32_t left = Place(rect.left, rect.right, w, align);
  const int32_t top = Place(rect.top, rect.bottom, h, valign);
  YRect box{left, top, left + w - 1, top + h - 1};
  // The own size may be larger than the room, so PaintOwn gets the part inside rect and is not
  // called when nothing is left.
  box = {std::max(box.left, rect.left), std::max(box.top, rect.top),
         std::min(box.right, rect.right), std::min(box.bottom, rect.bottom)};
  if (box.IsEmpty()) return;
  PaintOwn(context, box, selected);
}

// ---- images ----

std::unique_ptr<YRichTextItem> YRichTextImage::Clone() const {
  return std::make_unique<YRichTextImage>(*this);
}

namespace {

// Borrowed pointers, of which at most one is set; both stay null when nothing is found.
struct ImageOf {
  YBitmap* bitmap = nullptr;
  YAlphaMask* mask = nullptr;
};

// In the document's table a bitmap wins over a mask. An unknown code, or a context without a
// document, leaves the result empty, which measures as 0 by 0 and paints nothing.
ImageOf FindImageOf(YRichTextPaintContext& context, int32_t kind, int32_t code) {
  ImageOf image;
  if (kind == YRichTextImage::kBitmap) {
    image.bitmap = context.drawer->GetBitmap(code);
  } else if (kind == YRichTextImage::kIcon) {
    image.mask = context.drawer->GetIcon(code);
  } else if (kind == YRichTextImage::kTable && context.document != nullptr) {
    if (const YRichText::ImageEntry* entry = context.document->FindImage(code)) {
      image.bitmap = entry->bitmap;
      if (image.bitmap == nullptr) image.mask = entry->mask;
    }
  }
  return image;
}

}  // namespace

YSize YRichTextImage::GetOwnSize(YRichTextPaintContext& context) {
  const ImageOf image = FindImageOf(context, kind, code);
  if (image.bitmap != nullptr) {
    // A table bitmap with a density above 1 holds more pixels than it should cover: 48 pixels that
    // ScaleX turns into 72 measure 36 at density 2. Other bitmaps are measured by their plain
    // pixel size.
    if (kind == kTable && image.bitmap->density > 1) {
      return {context.drawer->ScaleX(image.bitmap->GetWidth()) / image.bitmap->density,
              context.drawer->ScaleY(image.bitmap->GetHeight()) / image.bitmap->density};
    }
    return image.bitmap->GetSize();
  }
  if (image.mask != nullptr) return image.mask->GetSize();
  return {0, 0};
}

void YRichTextImage::PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  const ImageOf image = FindImageOf(context, kind, code);
  if (image.bitmap != nullptr) {
    // The whole bitmap is stretched into the box, so a box enlarged by attributes or cut by its
    // room scales the picture and does not crop it. Colour 1 lends its alpha alone.
    d.StretchBlt(rect, image.bitmap,
                 {0, 0, image.bitmap->GetWidth() - 1, image.bitmap->GetHeight() - 1},
                 static_cast<uint8_t>(AlphaOf(d.GetColor(1))), kAlphaBlend);
  } else if (image.mask != nullptr) {
    // A mask has no colour of its own and takes the one in the context, which the run's style does
    // not change.
    const YColor colour = selected ? ContrastColour(context.colour) : context.colour;
    d.PaintAlignedMask(rect, image.mask,
                       {0, 0, image.mask->GetWidth() - 1, image.mask->GetHeight() - 1}, 0,
                       colour, kAlphaBlend, image.mask->GetWidth(), image.mask->GetHeight());
  }
}

// ---- lines, rectangles, indicators ----

YRichTextHLine::YRichTextHLine() { width = {YRichTextSize::kPercent, 100, 0}; }

std::unique_ptr<YRichTextItem> YRichTextHLine::Clone() const {
  return std::make_unique<YRichTextHLine>(*this);
}

// Covers the spacing on both sides plus the line: spacings of 6 and a thickness of 1 give 13 by
// 13. The full length comes from the width of 100 percent set in the constructor, which Paint
// applies.
YSize YRichTextHLine::GetOwnSize(YRichTextPaintContext&) {
  return {Clamp32(2 * int64_t{hspace} + 1), Clamp32(2 * int64_t{vspace} + thickness)};
}

void YRichTextHLine::PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  YColor colour = d.GetColor(colourNumber);
  const uint32_t alpha = ((AlphaOf(colour) + 1) * lineAlpha) >> 8;
  if (alpha == 0) return;
  colour = WithAlpha(selected ? Inverted(colour) : colour, alpha);
  // Centres the line in the box: rows 0 to 12 with a thickness of 3 give rows 5 to 7.
  const int64_t top = (static_cast<int64_t>(rect.top) + rect.bottom - thickness + 1) / 2;
  d.FillRectangle({Clamp32(int64_t{rect.left} + hspace), Clamp32(top),
                   Clamp32(int64_t{rect.right} - hspace), Clamp32(top + thickness - 1)},
                  colour, kAlphaBlend);
}

std::unique_ptr<YRichTextItem> YRichTextRectangle::Clone() const {
  return std::make_unique<YRichTextRectangle>(*this);
}

void YRichTextRectangle::PaintOwn(YRichTextPaintContext& context, YRect rect, bool) {
  YDrawer& d = *context.drawer;
  if (AlphaOf(borderColour) != 0) {
    d.Rectangle(rect, d.AdjustColor(borderColour), kAlphaBlend);
    // The fill stays inside the border so that a translucent border is not blended with it. In a
    // box two pixels wide nothing is left to fill, hence the test for empty below.
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  }
  if (AlphaOf(colour) != 0 && !rect.IsEmpty()) {
    d.FillRectangle(rect, d.AdjustColor(colour), kAlphaBlend);
  }
}

std::unique_ptr<YRichTextItem> YRichTextIndicator::Clone() const {
  return std::make_unique<YRichTextIndicator>(*this);
}

void YRichTextIndicator::PaintOwn(YRichTextPaintContext& context, YRect rect, bool) {
  YDrawer& d = *context.drawer;
  // One less than the width, so that the maximum falls on the last column. For columns 10 to 110
  // and a range of 0 to 1, a value of 0.25 gives offset 25, column 35.
  const int64_t span = static_cast<int64_t>(rect.right) - rect.left;
  // Outside the int32 range (min equal to max among them) the place is the far left.
  const auto x = [&](double v) -> int64_t {
    const double r = (v - minimum) * static_cast<double>(span) / (maximum - minimum);
    // The test comes before the cast, because converting a double outside the integer range is
    // undefined. Written as a negation, it also catches the NaN of 0 divided by 0.
    if (!(r >= double{kInt32Min} && r <= double{kInt32Max})) return -2147483648LL;
    return static_cast<int64_t>(r);
  };
  const int64_t xm = x(middle);
  if (AlphaOf(colour) != 0) {
    // std::clamp needs its limits in order, so they are sorted first; a scale running from high to
    // low works as well.
    const double clamped = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    const int64_t xv = x(clamped);
    // The bar reaches from the middle to the value on either side. With a range of -1 to 1, middle
    // 0 and span 100, a value of -0.5 fills offsets 25 to 50.
    const int64_t from = rect.left + std::min(xm, xv), to = rect.left + std::max(xm, xv);
    YRect bar{static_cast<int32_t>(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX)), rect.top + 1,
              static_cast<int32_t>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX)), rect.bottom - 1};
    // With fewer than three rows the inset edges would cross: rows 0 to 1 would give 1 to 0.
    // Swapping them gives 0 to 1.
    if (rect.bottom - rect.top + 1 < 3) bar = {bar.left, rect.bottom - 1, bar.right, rect.top + 1};
    bar.Normalize();
    FillBlock(d, bar, colour);
  }
  if (AlphaOf(borderColour) != 0) {
    const YColor c = d.AdjustColor(borderColour);
    // Drawn after the bar and over its outer rows, one pixel in from the rectangle.
    const YRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (!inner.IsEmpty()) d.Rectangle(inner, c, kAlphaBlend);
    const int64_t mx = rect.left + xm;
    // The middle is marked by a bar three columns wide inside the frame. It is left out when its
    // edges do not fit in 32 bits or the frame has no rows inside.
    if (mx - 1 >= INT32_MIN && mx + 1 <= INT32_MAX && inner.top + 1 <= inner.bottom - 1) {
      d.FillRectangle({static_cast<int32_t>(mx - 1), inner.top + 1, static_cast<int32_t>(mx + 1),
                       inner.bottom - 1},
                      c, kAlphaBlend);
    }
  }
}

// ---- the document ----

YRichTextPaintContext YRichText::Context(YDrawer& drawer, int32_t font) {
  // Passing this document along lets images nested in the tree find their table entries.
  return {this, &drawer, font == -1 ? 0 : font, drawer.GetColor(0)};
}

void YRichText::Paint(YDrawer& drawer, YRect rect, bool selected, int32_t font, YColor colour) {
  YRichTextPaintContext context = Context(drawer, font);
  if (AlphaOf(colour) != 0) context.colour = colour;
  // Laid out on every paint, since the stored heights may come from another width or font. The
  // returned height is not needed: the background fills the whole rectangle.
  Layout(context, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  YRichTextElement::Paint(context, rect, selected);
}

int32_t YRichText::GetHeightForWidth(YDrawer& drawer, int32_t width, int32_t font,
                                     int32_t* usedWidth) {
  YRichTextPaintContext context = Context(drawer, font);
  int32_t used = 0;
  const int32_t h = YRichTextElement::GetHeightForWidth(context, width, used);
  if (usedWidth != nullptr) *usedWidth = used;
  return h;
}

// Searches by halving for the narrowest width whose text fits in h, between the minimal width and
// the width used without a limit. It relies on the height not growing as the width grows. If even
// the upper end is too high, that upper end is returned.
int32_t YRichText::GetWidthForHeight(YDrawer& drawer, int32_t h, int32_t font) {
  if (children.empty()) return 0;
  YRichTextPaintContext context = Context(drawer, font);
  int32_t lo = std::max(0, YRichTextElement::GetMinimalWidth(context));
  int32_t hi = 0;
  YRichTextElement::GetHeightForWidth(context, kNoLimit, hi);
  // Ends at least one pixel apart have something between them to try; otherwise the unlimited
  // width is the answer, also when the minimal width is larger.
  if (hi - lo <= 1) return hi;
  while (hi - lo > 1) {
    const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
    int32_t used = 0;
    // A width that is too narrow becomes lo and one that fits becomes hi. From 100 to 300, a fit
    // at 200 leaves 100 to 200; the loop ends when the two are neighbours, and hi is the result.
    // Each step measures the whole tree.
    if (h < YRichTextElement::GetHeightForWidth(context, mid, used)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

int32_t YRichText::GetMinimalWidth(YDrawer& drawer, int32_t font) {
  YRichTextPaintContext context = Context(drawer, font);
  return YRichTextElement::GetMinimalWidth(context);
}

int32_t YRichText::GetMinimalHeight(YDrawer& drawer, int32_t font) {
  YRichTextPaintContext context = Context(drawer, font);
  return YRichTextElement::GetMinimalHeight(context);
}
