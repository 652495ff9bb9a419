// The markup parser: tags push and pop style stacks, paragraphs take the alignment in force,
// boxes read their attributes, tag sets replay, and hostile markup ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "core/yexception.h"
#include "gui/richtext/yrichtext.h"
#include "plugin/yiconnames.h"
#include "text_util.h"

namespace {

using testutil::S;

std::unique_ptr<YRichText> Parse(const char* markup) {
  auto document = std::make_unique<YRichText>();
  document->SetMarkup(YString::ConstructFromAscii(markup));
  return document;
}

// A wrong index or another kind of element throws, which fails the test instead of reading through
// a null pointer. The reference points into the document, so the caller must keep that alive.
YRichTextParagraph& ParagraphAt(YRichTextElement& element, size_t i) {
  auto* p = dynamic_cast<YRichTextParagraph*>(element.children.at(i).get());
  if (p == nullptr) throw std::runtime_error("not a paragraph");
  return *p;
}

TEST(RichTextMarkup, RunsCarryTheStylesInForce) {
  auto doc = Parse("Hello <b>world</b>");
  ASSERT_EQ(doc->children.size(), 1u);
  const auto& runs = ParagraphAt(*doc, 0).runs;
  // A closing tag starts a new run even when no text follows, hence the empty third one, which is
  // back at font -1, the value when no font tag is open.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(S(runs[0].text), "Hello ");
  EXPECT_EQ(runs[0].font, -1);
  EXPECT_EQ(S(runs[1].text), "world");
  EXPECT_EQ(runs[1].font, 1);
  EXPECT_TRUE(runs[2].text.IsEmpty());
  EXPECT_EQ(runs[2].font, -1);

  // colourNumber is -1 with no colour tag open. An explicit colour sets number 0 and fills
  // explicitColour; a named tag such as cred sets only its number.
  struct Case {
    const char* markup;
    size_t run;
    const char* text;
    int32_t font, colourNumber;
    YColor colour;
    uint8_t alpha;
    bool inverse;
  };
  const Case cases[] = {
      {"<c color=00FF00>x</c>y", 0, "x", -1, 0, 0xFF00FF00u, 255, false},
      {"<c color=00FF00>x</c>y", 1, "y", -1, -1, 0, 255, false},
      {"<c color=#00FF00>x", 0, "x", -1, 0, 0xFF000000u, 255, false},
      {"<c color=00FF0080>x", 0, "x", -1, 0, 0x8000FF00u, 255, false},
      {"<alpha value=300>x", 0, "x", -1, -1, 0, 44, false},
      {"<cred><l3>x", 0, "x", 6, 2, 0, 255, false},
      {"<ci>x</ci>", 0, "x", -1, -1, 0, 255, true},
      {"<b><i>x</b>y", 1, "y", 1, -1, 0, 255, false},  // pops do not check who pushed
      {"</b></b></cblue>x", 0, "x", -1, -1, 0, 255, false},
  };
  // Explicit colours read as red, green, blue and an optional alpha, so 00FF0080 is stored as
  // 0x8000FF00. Parsing stops at the first character that is no digit, which leaves #00FF00 as
  // opaque black. An alpha of 300 wraps in its byte to 300 - 256 = 44. Closing b after opening b
  // and i removes the i, so y is still bold, and closings on an empty stack do nothing.
  for (const Case& c : cases) {
    auto d = Parse(c.markup);
    const YRichTextRun& run = ParagraphAt(*d, 0).runs.at(c.run);
    EXPECT_EQ(S(run.text), c.text) << c.markup;
    EXPECT_EQ(run.font, c.font) << c.markup;
    EXPECT_EQ(run.colourNumber, c.colourNumber) << c.markup;
    EXPECT_EQ(run.explicitColour, c.colour) << c.markup;
    EXPECT_EQ(run.alpha, c.alpha) << c.markup;
    EXPECT_EQ(run.inverse, c.inverse) << c.markup;
  }
}

TEST(RichTextMarkup, TextSpacesEntitiesAndParagraphs) {
  struct Case {
    const char* markup;
    const char* text;  // of the first run of the last paragraph
    size_t paragraphs;
  };
  // Leading spaces are dropped. A line feed given as an entity stays inside the run and does not
  // split the paragraph, while each p starts one even when the previous is empty. An hline ends
  // the open paragraph, so y begins a second; a rectangle does not, so x and y share a run.
  const Case cases[] = {
      {"   text", "text", 1},
      {"a &lt; b", "a < b", 1},
      {"a&#10;b", "a\nb", 1},
      {"<p><p>x", "x", 2},
      {"x<hline>y", "y", 2},
      {"x<rectangle>y", "xy", 1},
  };
  for (const Case& c : cases) {
    auto d = Parse(c.markup);
    size_t paragraphs = 0;
    YRichTextParagraph* last = nullptr;
    // Boxes are children of the document too, so whatever is not a paragraph is skipped in the
    // count.
    for (auto& child : d->children) {
      if (auto* p = dynamic_cast<YRichTextParagraph*>(child.get())) {
        ++paragraphs;
        last = p;
      }
    }
    EXPECT_EQ(paragraphs, c.paragraphs) << c.markup;
    ASSERT_NE(last, nullptr) << c.markup;
    EXPECT_EQ(S(last->runs[0].text), c.text) << c.markup;
  }
  // The alignment stays for later paragraphs.
  auto centred = Parse("<center>a</center>b");
  ASSERT_EQ(centred->children.size(), 1u + 0u + 1u);
  // The low two bits of flags hold the alignment, 1 being centred. Closing center ends the
  // paragraph, yet b's paragraph is centred as well.
  EXPECT_EQ(ParagraphAt(*centred, 0).flags & 3, 1);
  EXPECT_EQ(ParagraphAt(*centred, 1).flags & 3, 1);
  // Paragraph attributes.
  auto filled = Parse("<p fill=102030 fillalpha=8g invert=1 singleline=1>x");
  // The fill colour gains full alpha of its own; fillAlpha is kept separately, and reading 8g
  // stops at the g and gives 8.
  const YRichTextParagraph& p = ParagraphAt(*filled, 0);
  EXPECT_EQ(p.fillColour, 0xFF102030u);
  EXPECT_EQ(p.fillAlpha, 8);
  EXPECT_TRUE(p.invert);
  EXPECT_TRUE(p.flags & YRichTextParagraph::kSingleLine);
}

TEST(RichTextMarkup, TagSetsReplayTheirTags) {
  // The definition itself styles nothing. Opening warn replays b and cred, and closing it replays
  // their closings, so the text after it is back to no font and no colour.
  auto d = Parse("<tagset name=warn><b><cred></tagset>Note: <warn>low</warn> level");
  const auto& runs = ParagraphAt(*d, 0).runs;
  const YRichTextRun* low = nullptr;
  const YRichTextRun* level = nullptr;
  for (const auto& run : runs) {
    if (S(run.text) == "low") low = &run;
    if (S(run.text) == " level") level = &run;
  }
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->font, 1);
  EXPECT_EQ(low->colourNumber, 2);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->font, -1);
  EXPECT_EQ(level->colourNumber, -1);
  // A closing "shortcut" replays the closing "cgreen", then the closing "p".
  auto shortcut = Parse("<tagset name=shortcut><p><cgreen></tagset>a<shortcut>b</shortcut>c");
  // One paragraph each for a, b and c: the replayed p starts the second, and its replayed closing
  // ends it, so c has to open a third.
  EXPECT_EQ(shortcut->children.size(), 3u);
  // Unknown tags and closings of sets never defined are ignored.
  auto unknown = Parse("<nosuch>x</nosuch></warn>");
  EXPECT_EQ(S(ParagraphAt(*unknown, 0).runs[0].text), "x");
}

TEST(RichTextMarkup, ASelfReplayingTagSetEnds) {
  // A set that calls itself, two that call each other, and one that calls itself twice, so that
  // the work doubles at each level.
  const char* cases[] = {
      "<tagset name=loop><loop><b></tagset><loop>x</loop>",
      "<tagset name=a><b2></tagset><tagset name=b2><a></tagset><a>x</a>",
      "<tagset name=w><w><w></tagset><w>x</w>",
  };
  for (const char* markup : cases) {
    auto d = Parse(markup);
    // The depth must be back at 0 however the replay ended; a leftover count would eat into the
    // depth allowed to later sets.
    EXPECT_EQ(d->replayDepth, 0) << markup;
    ASSERT_FALSE(d->children.empty()) << markup;
  }
  // Sets that each replay the next eight times would make 8^16 tags within the depth; the
  // replay stops at its budget.
  std::string chain;
  for (int level = 0; level < 16; ++level) {
    chain += "<tagset name=t" + std::to_string(level) + ">";
    // The last set, t15, names t16, which is never defined, so those tags are ignored and the
    // chain ends there.
    for (int k = 0; k < 8; ++k) chain += "<t" + std::to_string(level + 1) + ">";
    chain += "</tagset>";
  }
  chain += "<t0>x</t0>";
  auto d = Parse(chain.c_str());
  // Equality shows that the budget was used up and not overshot by a single tag.
  EXPECT_EQ(d->replayedTags, YRichText::kMaxReplayedTags);
  EXPECT_EQ(d->replayDepth, 0);
}

TEST(RichTextMarkup, RowsNestOnlySoDeep) {
  std::string deep;
  // Both ways of opening a row are mixed, tr with td on even turns and li on odd ones, so the
  // limit has to hold for either.
  for (int i = 0; i < 100000; ++i) deep += i % 2 ? "<li>" : "<tr><td>";
  deep += "x";
  auto d = Parse(deep.c_str());
  // Rows past the limit are not pushed, so the stack of open rows stays at the limit despite
  // 100000 attempts.
  EXPECT_EQ(d->rows.size(), static_cast<size_t>(YRichText::kMaxRowNesting));
  // The text still lands in the innermost cell.
  YRichTextElement* e = d.get();
  int32_t depth = 0;
  // Walks down through the first child of each cell. The last cell is taken because a list item's
  // first cell holds the bullet and its content goes into the second.
  while (auto* row = dynamic_cast<YRichTextRow*>(e->children.empty() ? nullptr : e->children[0].get())) {
    e = row->Cell(row->children.size() - 1);
    ++depth;
  }
  EXPECT_EQ(depth, YRichText::kMaxRowNesting);
  EXPECT_NE(dynamic_cast<YRichTextParagraph*>(e->children.at(0).get()), nullptr);
}

TEST(RichTextMarkup, BoxesReadTheirAttributes) {
  auto img = Parse("<img icon=nosuchicon><img icon=bullet2 width=LabelSpace height=50%>"
                   "<img bitmap=question width=-5><img>");
  const auto& runs = ParagraphAt(*img, 0).runs;
  std::vector<const YRichTextImage*> images;
  // An image sits in the text as a run of its own, with a single space as its text and the box
  // attached as object.
  for (const auto& run : runs) {
    if (run.object) {
      images.push_back(dynamic_cast<const YRichTextImage*>(run.object.get()));
      EXPECT_EQ(S(run.text), " ");
    }
  }
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[0]->kind, YRichTextImage::kIcon);
  // An icon name that is not known gives code 0, and the image is still created.
  EXPECT_EQ(images[0]->code, 0);
  EXPECT_EQ(images[1]->code, FindIconName(YString("bullet2")));
  EXPECT_EQ(images[1]->width.mode, YRichTextSize::kMetric);
  EXPECT_EQ(images[1]->width.metric, 7);
  EXPECT_EQ(images[1]->boxHeight.mode, YRichTextSize::kPercent);
  EXPECT_EQ(images[1]->boxHeight.number, 50);
  EXPECT_EQ(images[2]->kind, YRichTextImage::kBitmap);
  EXPECT_EQ(images[2]->code, 3);
  // A size that does not start with a digit is taken for a metric name; -5 matches none, so it
  // becomes metric 0 and not a negative width.
  EXPECT_EQ(images[2]->width.mode, YRichTextSize::kMetric);
  EXPECT_EQ(images[2]->width.metric, 0);
  // With neither icon nor bitmap given, kind stays at -1.
  EXPECT_EQ(images[3]->kind, -1);

  auto line = Parse("<hline>");
  auto* hline = dynamic_cast<YRichTextHLine*>(line->children.at(0).get());
  ASSERT_NE(hline, nullptr);
  // These are the defaults of a bare hline; thickness and vspace add up to its height, 1 + 6 + 6 =
  // 13.
  EXPECT_EQ(hline->thickness, 1);
  EXPECT_EQ(hline->colourNumber, 1);
  EXPECT_EQ(hline->lineAlpha, 200);
  EXPECT_EQ(hline->hspace, 6);
  EXPECT_EQ(hline->vspace, 6);
  EXPECT_EQ(hline->width.mode, YRichTextSize::kPercent);
  EXPECT_EQ(hline->width.number, 100);

  auto meter = Parse("<indicator value=0,75 min=-1 max=2 middle=0.5 color=00FF00 align=Right>");
  auto* indicator = dynamic_cast<YRichTextIndicator*>(meter->children.at(0).get());
  ASSERT_NE(indicator, nullptr);
  // A comma is accepted as the decimal separator, so 0,75 reads as 0.75.
  EXPECT_DOUBLE_EQ(indicator->value, 0.75);
  EXPECT_DOUBLE_EQ(indicator->minimum, -1);
  EXPECT_DOUBLE_EQ(indicator->maximum, 2);
  EXPECT_DOUBLE_EQ(indicator->middle, 0.5);
  EXPECT_EQ(indicator->colour, 0xFF00FF00u);
  // No border colour was given, so this is the default, opaque black.
  EXPECT_EQ(indicator->borderColour, 0xFF000000u);
  EXPECT_EQ(indicator->align, 2);
}

TEST(RichTextMarkup, SizeValues) {
  struct Case {
    const char* text;
    uint8_t mode;
    int32_t number, metric;
  };
  // A trailing percent sign decides the mode even if other characters come between, so 7x% is 7
  // percent. Unknown names become metric 0, and a number too large for int32 stops at 2147483647
  // instead of wrapping.
  const Case cases[] = {
      {"", YRichTextSize::kPixels, 0, 0},       {"12", YRichTextSize::kPixels, 12, 0},
      {"30%", YRichTextSize::kPercent, 30, 0},  {"7x%", YRichTextSize::kPercent, 7, 0},
      {"LabelSpace", YRichTextSize::kMetric, 0, 7},
      {"unittrackerTHING", YRichTextSize::kMetric, 0, 0},
      {"UnitColorizeTracker", YRichTextSize::kMetric, 0, 49},
      {"99999999999", YRichTextSize::kPixels, 2147483647, 0},
  };
  for (const Case& c : cases) {
    const YRichTextSize size = ParseSizeValue(YString::ConstructFromAscii(c.text));
    EXPECT_EQ(size.mode, c.mode) << c.text;
    EXPECT_EQ(size.number, c.number) << c.text;
    EXPECT_EQ(size.metric, c.metric) << c.text;
  }
}

TEST(RichTextMarkup, SyntaxErrorsLeaveWhatWasBuilt) {
  YRichText d;
  // Attributes on a closing tag are a syntax error. SetMarkup throws without undoing its work, so
  // a caller that catches the exception holds a partly built document.
  EXPECT_THROW(d.SetMarkup(YString("ok <b>fine</b> </b x>")), YException);
  ASSERT_FALSE(d.children.empty());
  EXPECT_EQ(S(ParagraphAt(d, 0).runs[0].text), "ok ");
}

TEST(RichTextMarkup, ImagesRegisterUnderTheirCodes) {
  YRichText d;
  YBitmap a{YSize{2, 2}}, b{YSize{3, 3}};
  // 64 codes all starting at the same slot fill the table by probing; a 65th does not fit.
  for (int32_t i = 0; i < 64; ++i) ASSERT_TRUE(d.RegisterImage(i * 0x01010101 & 0x7FFFFFFF, &a, nullptr));
  // This code is not among the multiples registered above, and with all 64 slots taken there is no
  // place for it.
  EXPECT_FALSE(d.RegisterImage(0x40404040 + 1, &b, nullptr));
  // Replacing works in a full table because the probe meets the existing entry for code 0 and
  // needs no free slot.
  EXPECT_TRUE(d.RegisterImage(0, &b, nullptr));  // a known code is replaced
  ASSERT_NE(d.FindImage(0), nullptr);
  // The document keeps the bitmap's address and not its pixels, so the bitmap must stay alive for
  // as long as it may be painted.
  EXPECT_EQ(d.FindImage(0)->bitmap, &b);
  // With no free slot left to stop at, the probe for an unknown code must end after going round
  // the table once.
  EXPECT_EQ(d.FindImage(12345), nullptr);
  // A copy shares the images.
  const YRichText copy(d);
  EXPECT_EQ(copy.FindImage(0)->bitmap, &b);
}

}  // namespace
