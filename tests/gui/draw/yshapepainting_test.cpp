// Style shapes, gradients, the clip guard and the point list: which drawer operations a shape
// turns into, with which rectangles and points.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/draw/yclipguard.h"
#include "gui/draw/ystyleshape.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

// Three different colours with three different alphas, none of them zero. Name shortens them to
// one letter each, so the expected records stay readable.
constexpr YColor kBorder = 0xFF0000FFu, kFill = 0x8000FF00u, kGradient = 0x40FF0000u;

// Any other colour, such as a mixed gradient step, comes out as eight hex digits with alpha first.
std::string Name(YColor c) {
  if (c == kBorder) return "b";
  if (c == kFill) return "f";
  if (c == kGradient) return "g";
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", c);
  return text;
}

// Left, top, right, bottom, where right and bottom are the last pixels covered.
std::string Text(YRect r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
         " " + std::to_string(r.bottom);
}

// Takes any list with GetCount and indexed points. A YRect matches this template exactly too, but
// the plain overload above is preferred to a template.
template <typename List>
std::string Text(List& points) {
  std::string out;
  for (int32_t i = 0; i < points.GetCount(); ++i)
    out += (i ? ", " : "") + std::to_string(points[i].x) + " " + std::to_string(points[i].y);
  return out;
}

// Writes down the operations a shape asks for; the clip calls and the gradients also reach
// the bitmap drawer, so the guard and the gradient lines can be followed.
class RecordingDrawer : public YDrawerToYBitmap {
 public:
  // The base class is constructed before bitmap_, so the target is set in the body, when the
  // member exists. Its size makes the starting clip 0 0 39 39, which appears in the records when a
  // shape gives the clip back.
  RecordingDrawer() : bitmap_({40, 40}) { SetTarget(&bitmap_); }

  void SetClipRect(YRect clip) override {
    calls.push_back("Clip " + Text(clip));
    // Passed on so that GetClipRect tells the truth to the guard and to the gradient lines.
    YDrawerToYBitmap::SetClipRect(clip);
  }
  // Only recorded; no pixel changes. Colours are therefore checked through the text and not
  // through the bitmap.
  void FillRectangle(YRect r, YColor c, int32_t mode) override {
    calls.push_back("Fill " + Text(r) + " " + Name(c) + Mode(mode));
  }
  void Rectangle(YRect r, YColor c, int32_t mode) override {
    calls.push_back("Rectangle " + Text(r) + " " + Name(c) + Mode(mode));
  }
  void FillRectangleGradient(YRect r, YColor from, YColor to, int32_t direction,
                             int32_t mode) override {
    calls.push_back("Gradient " + Text(r) + " " + Name(from) + " " + Name(to) + " " +
                    std::to_string(direction));
    // When followed, the base class draws the gradient as single lines through FillRectangle, and
    // these are then recorded after the gradient's own entry.
    if (followGradients) YDrawerToYBitmap::FillRectangleGradient(r, from, to, direction, mode);
  }
  void RoundRectangle(YRect r, int32_t radius, YColor c, int32_t) override {
    calls.push_back("RoundRectangle " + Text(r) + " " + std::to_string(radius) + " " + Name(c));
  }
  void FillRoundRectangle(YRect r, int32_t radius, YColor c, int32_t) override {
    calls.push_back("FillRoundRectangle " + Text(r) + " " + std::to_string(radius) + " " + Name(c));
  }
  void FillCircle(YPoint p, int32_t radius, YColor c, int32_t) override {
    // Throws before anything is recorded, at a moment when the shape has narrowed the clip to a
    // corner.
    if (throwInCircle) throw std::runtime_error("disc");
    calls.push_back("Disc " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                    std::to_string(radius) + " " + Name(c));
  }
  // The offset is not recorded. The using declaration after this override keeps the base's other
  // FillPolygon overloads visible, which it would hide otherwise.
  void FillPolygon(YPointArray& points, YColor c, int32_t, YPoint) override {
    calls.push_back("Polygon " + Text(points) + " " + Name(c));
  }
  using YDrawerToYBitmap::FillPolygon;
  void PolyLine(YPointArray& points, YPen pen, YPoint) override {
    calls.push_back("PolyLine " + Text(points) + " " + Name(pen.color) + " w" +
                    std::to_string(pen.width) + Mode(BlendModeValue(pen.mode)));
  }

  // Every operation in the order it was asked for; the tests compare the order as well, since
  // later operations paint over earlier ones.
  std::vector<std::string> calls;
  bool followGradients = false;
  bool throwInCircle = false;

 private:
  // Modes other than the test's defaults (border 14, fill 15) show in the record.
  static std::string Mode(int32_t mode) {
    // Matches the Invert and Add that Shape sets for border and fill.
    return mode == 14 || mode == 15 ? "" : " mode " + std::to_string(mode);
  }
  YBitmap bitmap_;
};

// u becomes the border width and o the corner size. The gradient colour starts equal to the fill
// colour, which gives a plain fill until a test changes it.
YStyleShape Shape(int32_t type, YRect r, int32_t u, int32_t o, YColor border = kBorder,
                  YColor fill = kFill) {
  YStyleShape s;
  s.left = r.left;
  s.top = r.top;
  s.right = r.right;
  s.bottom = r.bottom;
  s.borderMode = YBlendMode::Invert;
  s.fillMode = YBlendMode::Add;
  s.borderWidth = u;
  s.cornerSize = o;
  s.borderColor = border;
  s.fillColor = fill;
  s.gradientColor = fill;
  s.type = type;
  return s;
}

// Uses a new drawer each time, so each record starts empty and with the full clip.
std::vector<std::string> Paint(const YStyleShape& shape) {
  RecordingDrawer d;
  d.PaintShape(shape);
  return d.calls;
}

struct ShapeCase {
  const char* what;
  YStyleShape shape;
  std::vector<std::string> calls;
};

TEST(ShapePainting, EachTypeTurnsIntoItsOperations) {
  // r is 10 by 10 and wide is 20 by 10. The wide one keeps the horizontal measures apart from the
  // vertical ones in the corner cases.
  const YRect r{0, 0, 9, 9}, wide{0, 0, 19, 9};
  // A border of 2 on 0 to 9 leaves the fill 2 to 7. The side strips take the full height and the
  // top and bottom strips only columns 2 to 7, so no corner pixel is painted twice, which matters
  // for modes that mix with what is there. A colour with zero alpha drops its part, and a fill
  // without a border keeps the full size. The disc corners narrow the clip to one 3 by 3 corner at
  // a time and restore it before the strips are drawn.
  const std::vector<ShapeCase> cases = {
      {"plain, thin border", Shape(0, r, 1, 0), {"Fill 1 1 8 8 f", "Rectangle 0 0 9 9 b"}},
      {"plain, border strips",
       Shape(0, r, 2, 0),
       {"Fill 2 2 7 7 f", "Fill 0 0 1 9 b", "Fill 8 0 9 9 b", "Fill 2 0 7 1 b", "Fill 2 8 7 9 b"}},
      {"plain, no border width", Shape(0, r, 0, 0), {"Fill 0 0 9 9 f", "Rectangle 0 0 9 9 b"}},
      {"rounded without a corner is plain",
       Shape(1, r, 2, 0),
       {"Fill 2 2 7 7 f", "Fill 0 0 1 9 b", "Fill 8 0 9 9 b", "Fill 2 0 7 1 b", "Fill 2 8 7 9 b"}},
      {"rounded, thin, no corner", Shape(1, r, 1, 0), {"Fill 1 1 8 8 f", "Rectangle 0 0 9 9 b"}},
      {"rounded, unshrunk by the border",
       Shape(1, r, 3, 4),
       {"FillRoundRectangle 0 0 9 9 4 f", "RoundRectangle 0 0 9 9 4 b"}},
      {"octagon outline",
       Shape(9, wide, 1, 3),
       {"Polygon 0 3, 0 6, 3 9, 16 9, 19 6, 19 3, 16 0, 3 0 f",
        "PolyLine 0 3, 0 6, 3 9, 16 9, 19 6, 19 3, 16 0, 3 0, 0 3 b w1"}},
      {"chamfer no longer than the border: fill only", Shape(9, wide, 3, 2), {"Fill 3 3 16 6 f"}},
      {"stepped corners",
       Shape(10, wide, 3, 0),
       {"Fill 3 3 16 6 f", "Fill 2 0 16 0 b", "Fill 2 9 16 9 b", "Fill 1 1 17 1 b",
        "Fill 1 8 17 8 b", "Fill 0 2 18 2 b", "Fill 0 7 18 7 b", "Fill 0 3 2 6 b",
        "Fill 17 3 19 6 b"}},
      {"disc corners",
       Shape(2, wide, 3, 0),
       {"Fill 3 3 16 6 f", "Clip 0 0 2 2", "Disc 3 3 3 b", "Clip 0 7 2 9", "Disc 3 6 3 b",
        "Clip 17 7 19 9", "Disc 16 6 3 b", "Clip 17 0 19 2", "Disc 16 3 3 b", "Clip 0 0 39 39",
        "Fill 0 3 2 6 b", "Fill 17 3 19 6 b", "Fill 3 0 16 2 b", "Fill 3 7 16 9 b"}},
      {"left", Shape(3, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 0 2 1 7 b"}},
      {"right", Shape(4, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 8 2 9 7 b"}},
      {"left and right", Shape(5, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 0 2 1 7 b", "Fill 8 2 9 7 b"}},
      {"top", Shape(6, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 2 0 7 1 b"}},
      {"bottom", Shape(7, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 2 8 7 9 b"}},
      {"top and bottom", Shape(8, r, 2, 0), {"Fill 2 2 7 7 f", "Fill 2 0 7 1 b", "Fill 2 8 7 9 b"}},
      {"thin left strip on the plain path",
       Shape(3, r, 1, 0),
       {"Fill 1 1 8 8 f", "Fill 0 1 0 8 b"}},
      {"unknown type, wide border: no border", Shape(11, r, 2, 0), {"Fill 2 2 7 7 f"}},
      {"unknown type, thin border: the outline",
       Shape(11, r, 1, 0),
       {"Fill 1 1 8 8 f", "Rectangle 0 0 9 9 b"}},
      {"border only", Shape(0, r, 1, 0, kBorder, 0x00FFFFFFu), {"Rectangle 0 0 9 9 b"}},
      {"fill only keeps its full size", Shape(0, r, 2, 0, 0x00FFFFFFu), {"Fill 0 0 9 9 f"}},
      {"neither", Shape(5, r, 2, 0, 0x00FFFFFFu, 0x00FFFFFFu), {}},
  };
  // The case's description goes into the failure message, as the records alone do not name the
  // shape.
  for (const ShapeCase& c : cases) EXPECT_EQ(Paint(c.shape), c.calls) << c.what;
}

TEST(ShapePainting, ChamferedBorderIsFourCornersAndFourStrips) {
  // The fill comes first, then four corner polygons, then the straight strips between them. The
  // first corner runs from the outer points (0,4) and (5,0) to the inner ones (2,4) and (5,2), two
  // pixels further in. With a corner size of 4, the side strips cover rows 5 to 10 of 0 to 15.
  const std::vector<std::string> expected = {
      "Polygon 2 4, 2 11, 4 13, 15 13, 18 11, 18 4, 15 1, 4 1 f",
      "Polygon 0 4, 2 4, 5 2, 5 0 b",
      "Polygon 0 10, 2 10, 5 13, 5 15 b",
      "Polygon 19 10, 17 10, 15 13, 15 15 b",
      "Polygon 19 4, 17 4, 15 2, 15 0 b",
      "Fill 0 5 1 10 b",
      "Fill 18 5 19 10 b",
      "Fill 5 0 14 1 b",
      "Fill 5 14 14 15 b"};
  EXPECT_EQ(Paint(Shape(9, {0, 0, 19, 15}, 2, 4)), expected);
}

TEST(ShapePainting, GradientFillsTakeTheirKind) {
  // A border with zero alpha is not drawn, so the record holds nothing but the fill.
  YStyleShape s = Shape(0, {0, 0, 9, 9}, 0, 0, 0x00FFFFFFu);
  s.gradientColor = kGradient;
  // The kinds read like bits: 1 swaps the two colours, 2 mirrors the gradient in two halves, and 4
  // turns it from direction 2 to direction 1. Kind 6 is thus mirrored and across, with its ten
  // columns split into 0 to 4 and 5 to 9. A kind outside 0 to 7 draws nothing, not even a plain
  // fill.
  const std::vector<std::vector<std::string>> expected = {
      {"Gradient 0 0 9 9 f g 2"},
      {"Gradient 0 0 9 9 g f 2"},
      {"Gradient 0 0 9 4 f g 2", "Gradient 0 5 9 9 g f 2"},
      {"Gradient 0 0 9 4 g f 2", "Gradient 0 5 9 9 f g 2"},
      {"Gradient 0 0 9 9 f g 1"},
      {"Gradient 0 0 9 9 g f 1"},
      {"Gradient 0 0 4 9 f g 1", "Gradient 5 0 9 9 g f 1"},
      {"Gradient 0 0 4 9 g f 1", "Gradient 5 0 9 9 f g 1"},
      {},
      {},
  };
  for (int32_t kind = 0; kind < 10; ++kind) {
    // The last slot stands for -1, so both sides of the valid range are tried.
    s.gradientKind = kind == 9 ? -1 : kind;
    EXPECT_EQ(Paint(s), expected[kind]) << kind;
  }
  RecordingDrawer d;
  // Direction 2 splits the rectangle by rows and direction 3 by columns; the direction is handed
  // on unchanged to both halves.
  d.FillMirroredGradient({0, 0, 9, 9}, kFill, kGradient, 2, 15);
  d.FillMirroredGradient({0, 0, 9, 9}, kFill, kGradient, 3, 15);
  EXPECT_EQ(d.calls,
            (std::vector<std::string>{"Gradient 0 0 9 4 f g 2", "Gradient 0 5 9 9 g f 2",
                                      "Gradient 0 0 4 9 f g 3", "Gradient 5 0 9 9 g f 3"}));
}

TEST(ShapePainting, GradientLinesMixEveryByteAndVisitOnlyTheClip) {
  RecordingDrawer d;
  d.followGradients = true;
  d.FillRectangleGradient({0, 2, 10, 3}, 0x10204080u, 0xF0E0C000u, 1, 15);
  // One entry for the gradient and one for each of the 11 columns. Asserted, because entries up to
  // 11 are read next.
  ASSERT_EQ(d.calls.size(), 12u);
  EXPECT_EQ(d.calls[1], "Fill 0 2 0 3 10204080");
  // Column 5 is halfway. The exact means are 0x80, 0x80, 0x80 and 0x40, and the expected text
  // fixes which way the mix rounds. Both ends keep their exact colours.
  EXPECT_EQ(d.calls[6], "Fill 5 2 5 3 7f7f7f40");
  EXPECT_EQ(d.calls[11], "Fill 10 2 10 3 f0e0c000");
  d.calls.clear();
  d.SetClipRect({0, 4, 39, 6});
  // Cleared again to drop the entry that SetClipRect itself made.
  d.calls.clear();
  // Downwards over rows 0 to 20, of which the clip shows 4 to 6.
  d.FillGradientLines({1, 0, 8, 20}, 0xFF000000u, 0xFF0000FFu, 2, 15);
  // The mix follows the whole rectangle and not the visible part: row 4 is 4 / 20 of the way, 51
  // of 255 before rounding, and is recorded as 0x32 = 50.
  EXPECT_EQ(d.calls, (std::vector<std::string>{"Fill 1 4 8 4 fe000032", "Fill 1 5 8 5 fe00003e",
                                               "Fill 1 6 8 6 fe00004b"}));
  d.calls.clear();
  // Right lies left of left, so there is no line to draw.
  d.FillGradientLines({5, 5, 4, 5}, 0xFF000000u, 0xFF0000FFu, 1, 15);
  EXPECT_TRUE(d.calls.empty());
}

TEST(ClipGuard, NarrowsAndRestores) {
  RecordingDrawer d;
  d.SetClipRect({5, 5, 30, 30});
  {
    // The overlap of {5,5,30,30} and {0,0,10,12} is {5,5,10,12}.
    YClipGuard guard(d, {0, 0, 10, 12}, true);
    EXPECT_FALSE(guard.IsEmpty());
    EXPECT_EQ(d.GetClipRect(), (YRect{5, 5, 10, 12}));
    // Without intersecting the rectangle is taken as it is.
    guard.SetRect({1, 1, 2, 2}, false);
    EXPECT_EQ(d.GetClipRect(), (YRect{1, 1, 2, 2}));
    // An empty overlap marks the guard and leaves the clip where it was.
    guard.SetRect({31, 0, 35, 4}, true);
    EXPECT_TRUE(guard.IsEmpty());
    EXPECT_EQ(d.GetClipRect(), (YRect{1, 1, 2, 2}));
    // Goes back to the clip found when the guard was made, not to the one set last.
    guard.Restore();
    EXPECT_EQ(d.GetClipRect(), (YRect{5, 5, 30, 30}));
    // Cleared inside the block, so that only the guard's destructor could still add an entry.
    d.calls.clear();
  }
  // Restored once: the guard's end does not set the clip again.
  EXPECT_TRUE(d.calls.empty());
  {
    // With no overlap from the start the guard does not touch the clip at all, so there is nothing
    // to restore and the record stays empty.
    YClipGuard untouched(d, {40, 40, 50, 50}, true);
    EXPECT_TRUE(untouched.IsEmpty());
    EXPECT_FALSE(untouched.IsChanged());
  }
  EXPECT_TRUE(d.calls.empty());
}

TEST(ClipGuard, AShapeGivesTheClipBackWhenADrawerOperationThrows) {
  RecordingDrawer d;
  d.SetClipRect({2, 2, 30, 30});
  d.throwInCircle = true;
  // Type 2 narrows the clip for each corner and then draws a disc. The exception leaves PaintShape
  // while the clip is narrowed, and unwinding has to bring {2,2,30,30} back.
  EXPECT_THROW(d.PaintShape(Shape(2, {0, 0, 19, 19}, 4, 0)), std::runtime_error);
  EXPECT_EQ(d.GetClipRect(), (YRect{2, 2, 30, 30}));
}

TEST(PointArray, GrowsOnePointAtATimeThenByPowersOfTwo) {
  YPointArray points;
  // Up to 32 points live inside the object, and the capacity follows the count one by one.
  for (int32_t i = 0; i < 32; ++i) {
    points.Add(YPoint{i, -i});
    EXPECT_EQ(points.GetCapacity(), i + 1);
    EXPECT_TRUE(points.IsInline());
  }
  // The 33rd point moves the list to memory of its own, with room for 64 and an address divisible
  // by 32.
  points.Add(YPoint{32, -32});
  EXPECT_EQ(points.GetCapacity(), 64);
  EXPECT_FALSE(points.IsInline());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(points.GetData()) % 32, 0u);
  // The 65th point exceeds 64 and doubles the capacity. The loop after it shows that every point
  // survived both moves.
  for (int32_t i = 33; i <= 64; ++i) points.Add(YPoint{i, -i});
  EXPECT_EQ(points.GetCapacity(), 128);
  for (int32_t i = 0; i <= 64; ++i) ASSERT_EQ(points[i], (YPoint{i, -i}));
  // Back into the record, keeping the points that fit.
  points.Clear(false, false);
  for (int32_t i = 0; i < 3; ++i) points.Add(YPoint{i, i});
  // Eight points fit inside the object, so shrinking moves the three points back there.
  points.SetCapacity(8);
  EXPECT_TRUE(points.IsInline());
  EXPECT_EQ(points[2], (YPoint{2, 2}));
  points.Free();
  EXPECT_EQ(points.GetData(), nullptr);
}

// Shapes from a damaged style: coordinates and widths at the ends of the int32 range finish at
// once and draw nothing outside the clip.
TEST(ShapePainting, HostileShapesStayInsideTheClip) {
  YBitmap bitmap({32, 32});
  YDrawerToYBitmap drawer(&bitmap);
  // Copy writes zero to every pixel, alpha included, so a pixel that is still zero at the end has
  // not been painted.
  drawer.FillRectangle({0, 0, 31, 31}, 0, 12);
  drawer.SetClipRect({4, 4, 27, 27});
  // Used for border width and corner size alike: 12 types, 3 rectangles and 5 by 5 widths make 900
  // shapes.
  const int32_t widths[] = {INT32_MIN, -5, 2, 7, INT32_MAX};
  // The first rectangle is wider than an int32 can express, and the third has its left and right
  // edges reversed near the ends of the range.
  const YRect rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                         {0, 0, 31, 31},
                         {INT32_MAX - 3, 0, INT32_MIN + 3, 31}};
  for (int32_t type = 0; type <= 11; ++type)
    for (const YRect& r : rects)
      for (int32_t u : widths)
        for (int32_t o : widths) {
          YStyleShape s = Shape(type, r, u, o, 0xFF0000FFu, 0xFF00FF00u);
          // Copy with opaque colours leaves a value other than zero wherever a shape paints, so a
          // stray pixel cannot blend away.
          s.borderMode = s.fillMode = YBlendMode::Copy;
          // Odd types get a second colour and thus a real gradient, of kind 1, 3, 5 or 7; even
          // types keep a plain fill.
          s.gradientColor = type & 1 ? 0xFF808080u : s.fillColor;
          s.gradientKind = type % 8;
          drawer.PaintShape(s);
        }
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      if (x < 4 || x > 27 || y < 4 || y > 27) {
        ASSERT_EQ(bitmap.PixelAt(x, y), 0u) << x << "," << y;
      }
    }
  }
  // Shows that the shapes did paint inside the clip; otherwise the loop would pass on an untouched
  // bitmap.
  EXPECT_NE(bitmap.PixelAt(15, 15), 0u);
}

}  // namespace
