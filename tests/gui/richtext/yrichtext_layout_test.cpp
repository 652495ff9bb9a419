// Rich-text measuring and painting with the fixed font (10 pixels a character, 12 a line):
// paragraphs, boxes placed in their strips, selected and explicit colours, and tables that
// share their width out among their cells.
#include <gtest/gtest.h>

#include "gui/richtext/yrichtext.h"
#include "gui/style_test_util.h"
#include "plugin/yiconnames.h"

namespace {

using testutil::FixedFont;
using testutil::StyleDrawer;

// Each test gets its own opaque black target and a drawer bound to it. Number 0 is the style's
// text colour, 1 is what a plain hline uses, and 2 and 3 serve the colour tags. Tests may change
// the colours, scale or metrics before they lay anything out.
struct RichTextPaint : ::testing::Test {
  RichTextPaint() : drawer(&target) {
    target.Fill(0xFF000000u);
    drawer.defaultFont = &font;
    drawer.colours = {{0, 0xFF808080u}, {1, 0xFFFFFFFFu}, {2, 0xFFFF0000u}, {3, 0xFF102030u}};
  }
  std::unique_ptr<YRichText> Parse(const char* markup) {
    auto document = std::make_unique<YRichText>();
    document->SetMarkup(YString::ConstructFromAscii(markup));
    return document;
  }
  int32_t Height(const char* markup, int32_t width) {
    int32_t used = 0;
    // The parsed document is a temporary that lives until the end of this statement, long enough
    // for the measurement.
    return Parse(markup)->GetHeightForWidth(drawer, width, 0, &used);
  }
  // The columns (or rows) of one row (column) whose pixel differs from the background.
  std::pair<int32_t, int32_t> Span(int32_t y) const {
    // Only the outermost differing pixels are kept, so gaps between them go unnoticed; an
    // untouched row gives -1, -1.
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < target.GetWidth(); ++x) {
      if (target.PixelAt(x, y) != 0xFF000000u) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  std::pair<int32_t, int32_t> ColumnSpan(int32_t x) const {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
      if (target.PixelAt(x, y) != 0xFF000000u) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }
  YBitmap target{YSize{320, 60}};
  FixedFont font{10, 12};
  StyleDrawer drawer;
};

TEST_F(RichTextPaint, HeightsForAWidth) {
  struct Case {
    const char* markup;
    int32_t width;
    int32_t height;
  };
  // No markup means no paragraph and no height, but an empty paragraph still takes one line of 12.
  // At width 20 two characters fit, so three words make three lines, 36, unless singleline forbids
  // the wrap. The rule is 1 thick with 6 above and below, 13 in all, and text after it starts a
  // new paragraph. A row adds 2 pixels of padding above and below its text.
  const Case cases[] = {
      {"", 100, 0},
      {"<p>", 100, 12},
      {"a&#10;b", 1000, 24},
      {"ab cd ef", 20, 36},
      {"<p singleline=1>ab cd ef", 20, 12},
      {"a<hline>b", 100, 12 + 13 + 12},
      {"<tr><td>a</td><td>b</td></tr>", 200, 12 + 4},
      {"<li>Item</li>", 200, 12 + 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Height(c.markup, c.width), c.height) << c.markup;
  // A document that cannot wrap keeps its height at any width, so it need not be measured again
  // when the width changes.
  EXPECT_FALSE(Parse("<p singleline=1>a")->IsWidthDependent());
  EXPECT_TRUE(Parse("a")->IsWidthDependent());
}

TEST_F(RichTextPaint, ARectangleBoxIsScaledAndPlacedInItsStrip) {
  drawer.scale = 2;
  auto doc = Parse("<rectangle width=20 height=10 color=00FF00>");
  int32_t used = 0;
  EXPECT_EQ(doc->GetHeightForWidth(drawer, 300, 0, &used), 1);
  EXPECT_EQ(used, 1);
  // Laid out 20 high (the scaled attribute); painted in the top 20 rows of the rectangle.
  doc->Paint(drawer, {0, 0, 299, 59}, false, 0, 0);
  EXPECT_EQ(doc->children[0]->height, 20);
  // The scale applies to both attributes: 20 becomes 40 columns, 0 to 39, and 10 becomes 20 rows,
  // 0 to 19.
  EXPECT_EQ(Span(10), (std::pair{0, 39}));
  EXPECT_EQ(ColumnSpan(0), (std::pair{0, 19}));
}

TEST_F(RichTextPaint, AFullWidthLineKeepsItsMarginsOnTheMiddleRow) {
  auto doc = Parse("<hline>");
  doc->Paint(drawer, {0, 0, 299, 12}, false, 0, 0);
  EXPECT_EQ(doc->children[0]->height, 13);
  // Of the 300 columns, 6 stay free at each end, which leaves 6 to 293. The 6 rows above put the
  // single painted row at index 6.
  EXPECT_EQ(Span(6), (std::pair{6, 293}));
  EXPECT_EQ(ColumnSpan(100), (std::pair{6, 6}));
}

TEST_F(RichTextPaint, AnIndicatorFillsToItsValueAndMarksItsMiddle) {
  // The last two digits of the border colour are its alpha, so 00000000 draws no frame and the bar
  // alone shows. Its end is 0.75 of the way along 101 columns: 0.75 * 100 = 75.
  auto doc = Parse("<indicator value=0.75 width=101 height=11 bordercolor=00000000>");
  doc->Paint(drawer, {0, 0, 299, 59}, false, 0, 0);
  EXPECT_EQ(Span(5), (std::pair{0, 75}));
  // With a frame the marker stands around the middle's column.
  target.Fill(0xFF000000u);
  // The bar's colour has alpha 0 this time, so only frame and marker can be seen; column 2 stays
  // background although the value reaches far beyond it.
  auto framed = Parse("<indicator value=0.75 width=101 height=11 color=00000000 bordercolor=FFFFFF>");
  framed->Paint(drawer, {0, 0, 299, 59}, false, 0, 0);
  EXPECT_EQ(target.PixelAt(0, 5), 0xFFFFFFFFu);
  EXPECT_EQ(target.PixelAt(1, 5), 0xFFFFFFFFu);
  EXPECT_EQ(target.PixelAt(2, 5), 0xFF000000u);
  EXPECT_EQ(target.PixelAt(99, 5), 0xFFFFFFFFu);  // the frame of the shrunk box
  // min equal to max puts the bar at the far left and does not crash.
  auto flat = Parse("<indicator value=1 min=1 max=1 width=50 height=5>");
  flat->Paint(drawer, {0, 0, 299, 59}, false, 0, 0);
}

TEST_F(RichTextPaint, TextColoursFollowTheStyleAndTheSelection) {
  struct Case {
    const char* markup;
    bool selected;
    // Read at 3,3, inside the first character's cell of 10 by 12.
    YColor pixel;
  };
  // The style text colour is 808080; AdjustColor leaves colours as they are.
  const Case cases[] = {
      {"x", false, 0xFF808080u},
      {"<c color=FF0000>x", false, 0xFF800000u},
      {"<cred>x", false, 0xFFFF0000u},
      {"<cgreen>x", true, 0xFF55AAFFu},          // dark text brightened over a selection
      {"<cred>x", true, 0xFF000000u},            // light text black
      {"<ci>x", false, 0xFF000000u},             // inverse: a light colour turns black
  };
  // An explicit colour is scaled by the style's text colour, so FF0000 under 808080 gives 800000,
  // while a numbered colour replaces it and keeps its strength. Brightening stretches the largest
  // channel to 255: 16, 32, 48 times 255 / 48 gives 85, 170, 255, which is 55AAFF.
  for (const Case& c : cases) {
    target.Fill(0xFF000000u);
    Parse(c.markup)->Paint(drawer, {0, 0, 99, 19}, c.selected, 0, 0);
    EXPECT_EQ(target.PixelAt(3, 3), c.pixel) << c.markup << " " << c.selected;
  }
}

TEST_F(RichTextPaint, AnInverseRunFillsItsCellsInTheTextColour) {
  // The a takes columns 0 to 9 and the inverse space 10 to 19. A space has no glyph of its own, so
  // column 13 shows the fill, and column 23 lies past the run.
  Parse("a<ci> </ci>")->Paint(drawer, {0, 0, 99, 19}, false, 0, 0);
  EXPECT_EQ(target.PixelAt(13, 3), 0xFF808080u);
  EXPECT_EQ(target.PixelAt(23, 3), 0xFF000000u);
}

TEST_F(RichTextPaint, RowsShareTheirWidth) {
  struct Case {
    const char* markup;
    int32_t width;
    std::vector<int32_t> cells;
  };
  // Spacing comes off first: 210 less one gap of 10 leaves 200, and 30% of that is 60. Three equal
  // cells get 99 each, 33% of 300, except that the last takes the remaining 102. A pixel width
  // excludes padding, so 40 becomes 44. Shares are not limited to the row: after 80 and 80 out of
  // 100 the last cell gets -60, so readers of computedWidth must expect negative values.
  const Case cases[] = {
      {"<tr><td>a</td><td>b</td></tr>", 200, {100, 100}},
      {"<tr cellspaces=10><td width=30%>a</td><td>b</td></tr>", 210, {60, 140}},
      {"<tr><td>a</td><td>b</td><td>c</td></tr>", 300, {99, 99, 102}},
      {"<tr><td width=40>a</td><td>b</td></tr>", 200, {44, 156}},
      {"<tr><td width=80%>a</td><td width=80%>b</td><td>c</td></tr>", 100, {80, 80, -60}},
  };
  for (const Case& c : cases) {
    auto doc = Parse(c.markup);
    auto* row = dynamic_cast<YRichTextRow*>(doc->children.at(0).get());
    ASSERT_NE(row, nullptr) << c.markup;
    YRichTextPaintContext context{doc.get(), &drawer, 0, 0xFF808080u};
    // Widths are computed without painting; the last argument of the context repeats the fixture's
    // text colour.
    row->ComputeCellWidths(context, c.width);
    ASSERT_EQ(row->children.size(), c.cells.size()) << c.markup;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(row->Cell(i)->computedWidth, c.cells[i]) << c.markup << " cell " << i;
    }
  }
}

TEST_F(RichTextPaint, CellsPaintSideBySide) {
  // The same 30% split as above, now checked in pixels. Row 1 lies in the padding above the text,
  // so the fills are what it shows.
  auto doc = Parse("<tr cellspaces=10><td width=30% fill=FFFFFF>a</td><td fill=FF0000>b</td></tr>");
  doc->Paint(drawer, {0, 0, 209, 59}, false, 0, 0);
  // The first cell 60 wide from 0, the second from 70.
  EXPECT_NE(target.PixelAt(59, 1), 0xFF000000u);
  // Column 65 is in the gap, 60 to 69, which neither cell's fill may touch.
  EXPECT_EQ(target.PixelAt(65, 1), 0xFF000000u);
  EXPECT_NE(target.PixelAt(70, 1), 0xFF000000u);
}

TEST_F(RichTextPaint, ABorderIsRingsInTheTextColour) {
  // White text over a black target lets any one channel be read as the border's opacity.
  drawer.colours[0] = 0xFFFFFFFFu;
  // borderalpha is hexadecimal: 80 is 128 of 255, hence a grey of about 128, with a tolerance of 2
  // for rounding.
  auto doc = Parse("<tr border=2 borderalpha=80 padding=0><td padding=0>a</td></tr>");
  doc->Paint(drawer, {0, 0, 99, 29}, false, 0, 0);
  // Two rings at about half opacity over black; the third column is the cell.
  const auto grey = [](YColor c) { return c & 0xFFu; };
  EXPECT_NEAR(grey(target.PixelAt(0, 10)), 128, 2);
  EXPECT_NEAR(grey(target.PixelAt(1, 10)), 128, 2);
  EXPECT_EQ(target.PixelAt(0, 10), target.PixelAt(99, 10));
}

TEST_F(RichTextPaint, TableMarkupBuildsRowsCellsAndListItems) {
  // Text directly inside a row, outside its cells, has nowhere to go and is dropped, so each cell
  // ends up with one paragraph. The text after the closing tr opens a paragraph of the document
  // itself.
  auto doc = Parse("<tr>lost<td>a</td>lost too<td>b</td></tr>after");
  ASSERT_EQ(doc->children.size(), 2u);
  auto* row = dynamic_cast<YRichTextRow*>(doc->children[0].get());
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->children.size(), 2u);
  EXPECT_EQ(row->Cell(0)->children.size(), 1u);
  EXPECT_EQ(row->Cell(1)->children.size(), 1u);
  EXPECT_NE(dynamic_cast<YRichTextParagraph*>(doc->children[1].get()), nullptr);

  struct Bullet {
    const char* markup;
    const char* icon;
  };
  // A list item is built as a row of two cells, the bullet image first and the text second. The
  // size picks the icon: 1 the first, 7 the third, and without a size the second.
  for (const Bullet b : {Bullet{"<li>Item</li>", "bullet2"}, Bullet{"<li size=1>x", "bullet1"},
                         Bullet{"<li size=7>x", "bullet3"}}) {
    auto item = Parse(b.markup);
    auto* li = dynamic_cast<YRichTextRow*>(item->children.at(0).get());
    ASSERT_NE(li, nullptr) << b.markup;
    ASSERT_EQ(li->children.size(), 2u);
    EXPECT_EQ(li->Cell(0)->autosize, 1);
    EXPECT_EQ(li->Cell(0)->valign, 1);
    auto* image = dynamic_cast<YRichTextImage*>(li->Cell(0)->children.at(0).get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->code, FindIconName(YString::ConstructFromAscii(b.icon))) << b.markup;
    EXPECT_EQ(li->Cell(1)->children.size(), 1u);
  }
  // Stray closings and a row directly after a row are ignored.
  auto stray = Parse("</li></tr></td>x<tr><tr>");
  EXPECT_EQ(stray->children.size(), 2u);
  auto* only = dynamic_cast<YRichTextRow*>(stray->children[1].get());
  ASSERT_NE(only, nullptr);
  EXPECT_TRUE(only->children.empty());
  // The remaining row was never closed, so it is still on the stack of open rows.
  EXPECT_EQ(stray->rows.size(), 1u);
}

TEST_F(RichTextPaint, TheMenuRowTakesTheIconColumnAndTheFullHeight) {
  // The markup names this metric as a width, and the layout looks its value up through the drawer.
  drawer.metrics[18] = 16;  // MaxStdIconSizeX
  auto doc = Parse(
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
      "fillalpha=50 padding=3><center>A</center></td><td valign=center><left>Open</td></tr>");
  YRichTextPaintContext context{doc.get(), &drawer, 0, 0xFF808080u};
  auto* row = dynamic_cast<YRichTextRow*>(doc->children.at(0).get());
  ASSERT_NE(row, nullptr);
  // The height of 100% resolves against the 30 on offer. Layout also fills in computedWidth, so it
  // has to run before the cells are read.
  EXPECT_EQ(row->Layout(context, 200, 30), 30);
  // The cell's own padding of 3 overrides the row's 0 and is added on both sides of the 16; the
  // second cell takes what is left of 200.
  EXPECT_EQ(row->Cell(0)->computedWidth, 16 + 6);
  EXPECT_EQ(row->Cell(1)->computedWidth, 200 - 22);
}

TEST_F(RichTextPaint, ExtremeValuesPaintWithoutFault) {
  // These push the arithmetic past its limits: sizes at the ends of int32, a NaN value with an
  // empty range, a range of 2e308 that overflows a double to infinity, and percentages that leave
  // the last cell far below zero.
  const char* cases[] = {
      "<rectangle width=2147483647 height=99999999999 color=FFFFFF>",
      "<indicator value=nan min=0 max=0 width=100% height=100%>",
      "<indicator value=1e308 min=-1e308 max=1e308 middle=-1e308 width=200>",
      "<hline size=2147483647 hspace=-2147483647 vspace=2147483647>",
      "<tr padding=32767 border=32767 cellspaces=32767 height=2147483647><td width=2147483647 "
      "padding=-32768>a</td><td autosize=1>b</td></tr>",
      "<tr><td width=1000%>a</td><td width=1000%>b</td><td>c</td></tr>",
      "<li size=-2147483648><img number=-1 width=99%><img id=ABCDEFGH>",
  };
  // No pixels are checked; getting through each measurement and both paints is the test. Painting
  // again as selected takes the other branch of the text colours.
  for (const char* markup : cases) {
    auto doc = Parse(markup);
    int32_t used = 0;
    doc->GetHeightForWidth(drawer, 300, 0, &used);
    doc->GetWidthForHeight(drawer, 40, 0);
    doc->GetMinimalWidth(drawer, 0);
    doc->GetMinimalHeight(drawer, 0);
    doc->Paint(drawer, {0, 0, 299, 59}, false, 0, 0);
    doc->Paint(drawer, {0, 0, 299, 59}, true, 0, 0);
  }
}

TEST_F(RichTextPaint, ACopyPaintsLikeTheOriginal) {
  auto doc = Parse("<b>a</b><tr><td>b</td></tr><img icon=left><hline>");
  YBitmap other{YSize{320, 60}};
  other.Fill(0xFF000000u);
  StyleDrawer second(&other);
  second.defaultFont = &font;
  second.colours = drawer.colours;
  // The copy is made before the first paint, so it cannot lean on anything that painting works
  // out.
  const YRichText copy(*doc);
  doc->Paint(drawer, {0, 0, 199, 59}, false, 0, 0);
  YRichText(copy).Paint(second, {0, 0, 199, 59}, false, 0, 0);
  // All 320 columns are compared, including those right of the painted area, 0 to 199.
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(target.PixelAt(x, y), other.PixelAt(x, y));
  }
}

}  // namespace
