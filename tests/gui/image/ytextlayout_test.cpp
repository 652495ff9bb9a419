// Text layout with a monospaced face (DejaVu Sans Mono in pixels: every unit one cell), so
// that each line break, alignment and height follows from the cell width and line metrics.
#include "gui/image/ytextlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "font_test_util.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YFontRequest request;
    request.family = "DejaVu Sans Mono Book";
    request.height = request.width = -16;
    font_.Set(request);
    cell_ = font_.GetAdvance('a');
    line_ = font_.face->lineHeight;
    ASSERT_GT(cell_, 0);
    ASSERT_EQ(font_.GetAdvance(' '), cell_);
  }
  void TearDown() override { font_.Clear(); }
  // The cells' left edges and tops of everything placed, "x,y" each.
  std::vector<std::string> Cells(const YString& text, YRect rect, uint8_t flags) {
    YStringTextSource source(text, &font_);
    YTextLayout layout(&source, rect, flags);
    std::vector<std::string> cells;
    YGlyphPlacement p;
    while (layout.NextGlyph(p)) {
      cells.push_back(std::to_string(p.cellLeft) + "," + std::to_string(p.cellTop));
    }
    return cells;
  }
  std::string Cell(int32_t column, int32_t row, int32_t left = 0, int32_t top = 0) const {
    return std::to_string(left + column * cell_) + "," + std::to_string(top + row * line_);
  }

  testutil::TestFonts fonts_{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  YFont font_;
  int32_t cell_ = 0, line_ = 0;
};

TEST_F(TextLayoutTest, WrappingBreaksAfterTheLastSpaceWhichIsNotPlaced) {
  const YRect fourCells{0, 0, 4 * cell_ - 1, 1000};
  EXPECT_EQ(Cells("ab cd", fourCells, 0),
            (std::vector<std::string>{Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)}));
  // A word wider than the rectangle is cut; a rectangle narrower than one cell holds nothing.
  EXPECT_EQ(Cells("abcdef", {0, 0, 3 * cell_, 1000}, 0),
            (std::vector<std::string>{Cell(0, 0), Cell(1, 0), Cell(2, 0), Cell(0, 1), Cell(1, 1),
                                      Cell(2, 1)}));
  EXPECT_TRUE(Cells("abc", {0, 0, cell_ - 2, 1000}, 0).empty());
}

TEST_F(TextLayoutTest, LineFeedsEndLinesAndSingleLinesEndAtTheFirst) {
  EXPECT_EQ(Cells(YString(u"a\n\nb"), {0, 0, 999, 999}, 0),
            (std::vector<std::string>{Cell(0, 0), Cell(0, 2)}));
  EXPECT_EQ(Cells(YString(u"ab\ncd"), {0, 0, 999, 999}, YTextLayout::kSingleLine),
            (std::vector<std::string>{Cell(0, 0), Cell(1, 0)}));
  YStringTextSource source(YString(u"a\n\nb"), &font_);
  EXPECT_EQ(YTextSource::MeasureHeight(source, 1000, nullptr, 0), 3 * line_);
}

TEST_F(TextLayoutTest, AlignmentOfLinesAndBlocks) {
  // Centring a spare of 5 pixels puts 3 on the left.
  const YRect spare5{10, 20, 10 + 2 * cell_ + 4, 20 + line_ - 1};
  EXPECT_EQ(Cells("ab", spare5, YTextLayout::kCentre)[0], Cell(0, 0, 13, 20));
  EXPECT_EQ(Cells("ab", spare5, YTextLayout::kRight)[0], Cell(0, 0, 15, 20));
  // A block in a rectangle of 3 lines: bottom and middle; taller than the rectangle: top.
  const YRect threeLines{0, 0, 999, 3 * line_ - 1};
  EXPECT_EQ(Cells("a", threeLines, YTextLayout::kBottom)[0], Cell(0, 2));
  EXPECT_EQ(Cells("a", threeLines, YTextLayout::kMiddle | YTextLayout::kBottom)[0], Cell(0, 1));
  const YRect halfLine{0, 0, 999, line_ / 2};
  EXPECT_EQ(Cells("a", halfLine, YTextLayout::kBottom)[0], Cell(0, 0));

  // Justified: a wrapped line spreads its spare pixels, the last line stays at the left.
  const YRect five{0, 0, 5 * cell_ + 6, 999};
  YStringTextSource source("aa bb cc", &font_);
  YTextLayout layout(&source, five, YTextLayout::kJustify);
  EXPECT_EQ(layout.unitsInLine, 6);
  EXPECT_EQ(layout.extraPerUnit, (5 * cell_ + 7 - 5 * cell_) / 5);
  const std::vector<std::string> cells = Cells("aa bb cc", five, YTextLayout::kJustify);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[5], Cell(0, 1));
  EXPECT_EQ(cells[6], Cell(1, 1));
}

TEST_F(TextLayoutTest, TheLastLineCountsWithItsHeightNotItsAdvance) {
  font_.verticalSpace = 2;
  YStringTextSource source(YString(u"a\nb"), &font_);
  int32_t widest = 0;
  EXPECT_EQ(YTextSource::MeasureHeight(source, 1000, &widest, 0), 2 * line_ + 2);
  EXPECT_EQ(widest, cell_);
  YStringTextSource word("abcdefgh", &font_);
  EXPECT_EQ(YTextSource::MeasureWidthForHeight(word, 1, 0), 8 * cell_);
  YStringTextSource words("ab cd ef", &font_);
  EXPECT_EQ(YTextSource::GetWidestWord(words), 2 * cell_);
  EXPECT_EQ(YTextSource::MeasureWidth(words, 0), 2 * cell_);
  EXPECT_EQ(YTextSource::MeasureWidth(words, YTextLayout::kSingleLine), 8 * cell_);
  // Three lines fit into the height of three lines at the width of one word.
  EXPECT_EQ(YTextSource::MeasureWidthForHeight(words, 3 * (line_ + 2), 0), 2 * cell_);
}

// Inline objects only.
class Boxes : public YTextSource {
 public:
  bool IsEnd() override { return at_ >= 2; }
  bool IsCharacter() override { return false; }
  YFont* NextCharacter(uint16_t& code) override {
    code = 0;
    return nullptr;
  }
  void NextObject(YSize& size) override {
    size = {7, 9};
    ++at_;
  }
  void Seek(int32_t position) override { at_ = position; }

 private:
  int32_t at_ = 0;
};

TEST_F(TextLayoutTest, ObjectsTakeTheirSize) {
  Boxes boxes;
  YTextLayout layout(&boxes, {0, 0, 99, 99}, 0);
  EXPECT_EQ(layout.lineHeight, 9);
  EXPECT_EQ(layout.lineAscender, 8);
  YGlyphPlacement p;
  ASSERT_TRUE(layout.NextGlyph(p));
  EXPECT_TRUE(p.isObject);
  ASSERT_TRUE(layout.NextGlyph(p));
  EXPECT_EQ(p.cellLeft, 7);
  EXPECT_EQ(p.cellRight, 13);
  EXPECT_EQ(p.cellBottom, 8);
  EXPECT_FALSE(layout.NextGlyph(p));
}

TEST_F(TextLayoutTest, TextIntoMasksAndTurnedMasks) {
  const YSize size = font_.GetTextSize("abc");
  EXPECT_EQ(size, (YSize{3 * cell_, line_}));
  YAlphaMask upright;
  upright.SetSize(size);
  upright.Fill(0);
  DrawTextIntoMask(upright, {0, 0, size.width - 1, size.height - 1}, "abc", &font_, 25, 255);
  // Each glyph's coverage lands at its place: the first one's mask, added once, exactly.
  const YGlyph* a = font_.face->GetGlyph('a');
  ASSERT_NE(a->mask, nullptr);
  const int32_t top = font_.face->ascender - a->top;
  for (int32_t y = 0; y < a->mask->GetHeight(); ++y) {
    for (int32_t x = 0; x < a->mask->GetWidth(); ++x) {
      ASSERT_EQ(upright.At(a->left + x, top + y), a->mask->At(x, y)) << x << "," << y;
    }
  }
  YAlphaMask turned;
  font_.RenderTextMask("abc", turned, false);
  EXPECT_EQ(turned.GetSize(), (YSize{size.height, size.width}));
  font_.RenderTextMask(YString(), turned, true);
  EXPECT_EQ(turned.GetWidth(), 0);
}

TEST(AlphaMaskAdd, WeightsSaturatesAndClips) {
  YAlphaMask source;
  source.SetSize({2, 1});
  source.At(0, 0) = 200;
  source.At(1, 0) = 100;
  YAlphaMask target;
  target.SetSize({3, 1});
  target.Fill(100);
  target.AddMask({0, 0, 1, 0}, source, {0, 0}, 255, false);
  EXPECT_EQ(target.At(0, 0), 255);  // 300 saturates
  EXPECT_EQ(target.At(1, 0), 200);
  target.AddMask({0, 0, 1, 0}, source, {0, 0}, 0, false);
  EXPECT_EQ(target.At(1, 0), 200);
  target.AddMask({0, 0, 1, 0}, source, {0, 0}, 255, true);  // 55 and 155
  EXPECT_EQ(target.At(1, 0), 255);
  // A destination starting left of the mask moves the source origin with it.
  target.Fill(0);
  target.AddMask({-1, 0, 2, 0}, source, {0, 0}, 255, false);
  EXPECT_EQ(target.At(0, 0), 100);
  EXPECT_EQ(target.At(1, 0), 0);
}

}  // namespace
