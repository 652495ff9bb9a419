/*
 * Paints the blend-mode, image, text, raster and rich-text scenes of the demo and keeps the table
 * that pairs every scene's name and description with its painting function. DrawScene runs one
 * table entry: a painter that understands scale receives it, and the finished picture of any other
 * is enlarged afterwards. The painters defined here size the bitmap themselves before they put a
 * drawer on it, so the caller need not know a scene's dimensions. Two things outlive a call: the
 * global image cache, which the editor-images scene fills, and the input path, which has to be set
 * before a scene that reads it is drawn.
 */
#include "scenes.h"

#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ystring.h"
#include "gui/draw/ystyleshape.h"
#include "gui/image/yalphamask.h"
#include "gui/image/yfont.h"
#include "gui/image/yimagecache.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/richtext/yrichtext.h"
#include "plugin/yiconnames.h"
#include "product/yproductdata.h"

namespace {

// One cell per entry, from left to right. DrawBlendModes repeats the count 4 in its bitmap width
// and its cell loop, so a new coverage has to be added there too.
constexpr int32_t kCoverages[] = {0, 64, 128, 255};
constexpr int32_t kMargin = 40;     // the mode's number as tally marks
constexpr int32_t kCell = 192;      // one coverage: a grey ramp, then a hue ramp
constexpr int32_t kRowHeight = 18;  // one mode

// The destination every mode is drawn over: grey from black to white, then the hue circle,
// opaque; the top and bottom rows of a cell keep it unblended for comparison.
uint32_t RampPixel(int32_t x) {
  // The divisor is one less than the half's width, so the last grey pixel is pure white: x = 0
  // gives 0, x = 48 gives 12240 / 95 = 128 and x = 95 gives 255. Multiplying by 0x010101 copies
  // that level into the three colour channels.
  if (x < kCell / 2)
    return 0xFF000000u | static_cast<uint32_t>(x * 255 / (kCell / 2 - 1)) * 0x010101u;
  uint32_t c = 0xFF000000u;
  // Here the divisor is the full half width, so the hue runs from 0 at x = 96 to 95 * 255 / 96 =
  // 252 at x = 191. It stops short of 255 and stays within the 8 bits of the cast.
  HSVToRGB(&c, static_cast<uint8_t>((x - kCell / 2) * 255 / (kCell / 2)), 255, 230);
  return c;
}

// The mode's number as tally marks: a tall bar per ten, a short one per unit.
void DrawNumber(YDrawerToYBitmap& drawer, int32_t top, int32_t number) {
  // The widest number among 1 to 26 is 19: one tall bar at 4, then nine short ones from 10 to 34,
  // ending at pixel 35. That clears kMargin, where the first cell starts; larger numbers may need
  // a wider margin.
  int32_t x = 4;
  const YBlendMode copy = YBlendMode::Copy;
  for (int32_t i = 0; i < number / 10; ++i, x += 4)
    drawer.FillRectangle({x, top + 2, x + 1, top + 15}, 0xFFFFFFFFu, copy);
  // Extra room separates the tens from the units. For 26 the tall bars stand at 4 and 8, and the
  // six short ones start at 14.
  x += 2;
  for (int32_t i = 0; i < number % 10; ++i, x += 3)
    drawer.FillRectangle({x, top + 8, x + 1, top + 15}, 0xFFFFD040u, copy);
}

// One row per blend mode 1 to 26; four cells for the coverages 0, 64, 128 and 255 through
// which an orange colour is painted with a mask over the ramp.
void DrawBlendModes(YBitmap& bitmap) {
  // 40 + 4 * 192 + 3 * 4 = 820 pixels wide, with a gap of 4 between neighbouring cells, and 26 *
  // 18 = 468 high.
  bitmap.SetSize({kMargin + 4 * kCell + 3 * 4, 26 * kRowHeight});
  YDrawerToYBitmap drawer(&bitmap);
  drawer.FillRectangle({0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}, 0xFF202020u,
                       YBlendMode::Copy);
  // One mask serves every cell and is refilled with the cell's coverage before each use. Its 14
  // rows are more than the 12 that are painted, so the painted rectangle never reaches past it.
  YAlphaMask mask;
  mask.SetSize({kCell, kRowHeight - 4});
  for (int32_t mode = 1; mode <= 26; ++mode) {
    const int32_t top = (mode - 1) * kRowHeight;
    DrawNumber(drawer, top, mode);
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t left = kMargin + c * (kCell + 4);
      // The ramp must be in the bitmap before the mask is painted, because the blend reads it as
      // its destination. It fills rows top + 1 to top + 16; the outermost row on either side keeps
      // the background, which leaves a two-pixel line between modes.
      for (int32_t y = top + 1; y < top + kRowHeight - 1; ++y) {
        for (int32_t x = 0; x < kCell; ++x) bitmap.PixelAt(left + x, y) = RampPixel(x);
      }
      mask.Fill(static_cast<uint8_t>(kCoverages[c]));
      // Rectangles include their right and bottom edges, so this covers rows top + 3 to top + 14.
      // Two rows of plain ramp remain above it and two below.
      drawer.AlphaMask({left, top + 3, left + kCell - 1, top + kRowHeight - 4}, &mask, {0, 0},
                       0xFFFF8020u, mode);
    }
  }
}

// The editor's images as the plug-in files them: through the global state into the image
// cache, decoded from their embedded data on first use, then laid out in rows over a
// checkerboard, so that their transparent parts show.
void DrawEditorImages(YBitmap& bitmap) {
  constexpr int32_t kGap = 8, kRowWidth = 1200;
  YGlobals& globals = GetGlobals();
  // The entries belong to the cache and are only borrowed here. They are collected while further
  // images are still being added, so the scene relies on an addition leaving earlier entries where
  // they are.
  std::vector<YImageEntry*> entries;
  // The embedded table has no count; an entry with a null id ends it.
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    const YString id = YString::ConstructFromAscii(image->id);
    // The cache is global and outlasts this call, so an image may already be there, for instance
    // when the scene is drawn a second time. Only a missing one is added.
    if (YImageCache::Global().Find(id) == nullptr) {
      globals.AddEmbeddedImage(id, image->data, image->size);
    }
    entries.push_back(YImageCache::Global().Find(id));
  }
  // Places in rows of at most kRowWidth pixels.
  std::vector<YPoint> places;
  // x and y are the place of the next image, rowHeight is the tallest image in the current row and
  // width is the furthest x reached in any row.
  int32_t x = kGap, y = kGap, rowHeight = 0, width = 0;
  for (YImageEntry* entry : entries) {
    const YSize size = entry->GetSize();
    // Images 500, 500 and 300 wide land at x = 8 and 516; the third would end at 1024 + 300 =
    // 1324, beyond 1200, and starts a new row. The test for x > kGap keeps an image wider than a
    // whole row from wrapping again at the start of a row: it stays there, and the bitmap grows to
    // hold it.
    if (x > kGap && x + size.width > kRowWidth) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += size.width + kGap;
    // x already includes the gap after the image, so width ends with the right margin built in.
    width = std::max(width, x);
    rowHeight = std::max(rowHeight, size.height);
  }
  // Only now are all places known. The last row was never closed by a wrap, so its height is added
  // here.
  bitmap.SetSize({width, y + rowHeight + kGap});
  for (int32_t py = 0; py < bitmap.GetHeight(); ++py) {
    for (int32_t px = 0; px < bitmap.GetWidth(); ++px) {
      bitmap.PixelAt(px, py) = ((px / 8 + py / 8) % 2) ? 0xFF9A9A9Au : 0xFF6A6A6Au;
    }
  }
  YDrawerToYBitmap drawer(&bitmap);
  for (size_t i = 0; i < entries.size(); ++i) {
    YBitmap& image = entries[i]->GetBitmap();
    const YRect dest{places[i].x, places[i].y, places[i].x + image.GetWidth() - 1,
                     places[i].y + image.GetHeight() - 1};
    // AlphaBlend at full opacity lets each image's own alpha decide how much of the checkerboard
    // shows, so the checkerboard has to be written first.
    drawer.BitBlt(dest, &image, {0, 0}, 255, YBlendMode::AlphaBlend);
  }
}

// Text in the two faces the product uses, at three sizes, in wrapped, centred and justified
// blocks with a frame around each rectangle. The fonts come from the system font list.
void DrawText(YBitmap& bitmap) {
  constexpr int32_t kWidth = 300, kGap = 10;
  const char* const faces[] = {"DejaVu Sans Book", "OpenSans"};
  // The scene table lists these as 12, 20 and 26 pixels; the request takes them as negative
  // numbers.
  const double sizes[] = {-12, -20, -26};
  // One value per column: left, centred and justified, in the order the scene table names them.
  const uint8_t alignments[] = {0, 1, 3};
  const YString text(
      "Ombrivox by Brisvane: pitch, formant and frequency transformation, morphing with "
      "the side-chain.");
  // The 6 rows are two faces times three sizes, and the 3 columns are the alignments, which gives
  // 940 by 850 pixels. A longer list above needs a larger count here.
  bitmap.SetSize({kGap + 3 * (kWidth + kGap), kGap + 6 * (130 + kGap)});
  YDrawerToYBitmap drawer(&bitmap);
  const YBlendMode copy = YBlendMode::Copy;
  const YBlendMode blend = YBlendMode::AlphaBlend;
  drawer.FillRectangle({0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}, 0xFF1E1E22u, copy);
  int32_t top = kGap;
  for (const char* face : faces) {
    for (double size : sizes) {
      YFont font;
      YFontRequest request;
      request.family = YString::ConstructFromAscii(face);
      request.height = request.width = size;
      try {
        // The font is set before anything of the row is drawn, so a failure leaves no frames
        // without text.
        font.Set(request);
      } catch (const YException&) {
        top += 130 + kGap;  // a face the system lacks leaves its row empty
        continue;
      }
      for (int32_t column = 0; column < 3; ++column) {
        // Each block is 300 by 130 pixels with inclusive edges: column 1 runs from x = 320 to 619.
        // The text rectangle is inset by 4 on each side to stay clear of the frame.
        const YRect rect{kGap + column * (kWidth + kGap), top,
                         kGap + column * (kWidth + kGap) + kWidth - 1, top + 129};
        drawer.Rectangle(rect, 0xFF505058u, copy);
        drawer.AlignedTextOut(&font, {rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4},
                              text, alignments[column], 0xFFE8E8E8u, blend);
      }
      top += 130 + kGap;
    }
  }
}

// A checkerboard of 8-pixel squares in two colours with an opaque border.
YBitmap Checkerboard(int32_t size) {
  YBitmap b({size, size});
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      b.PixelAt(x, y) = ((x / 8 + y / 8) & 1) ? 0xFFE0E0E0u : 0xFF3050A0u;
  return b;
}

// A radial ramp: the knob image the arc blit cuts its ring from.
YBitmap Ring(int32_t size) {
  YBitmap b({size, size});
  // The centre lies between pixels when the size is even, 47.5 for 96, which keeps the ring
  // symmetrical. The same value is the outer radius and divides the distance below, so size must
  // be greater than 1.
  const double c = (size - 1) * 0.5;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      // The distance is a fraction of the outer radius. For size 96 the opaque band lies between
      // 0.6 * 47.5 = 28.5 and 47.5 pixels from the centre; the hole and the corners become
      // transparent.
      const double d = std::hypot(x - c, y - c) / c;
      const uint32_t a = d > 1 || d < 0.6 ? 0 : 255;
      uint32_t colour = 0;
      // The angle runs from -pi to pi, so the hue runs from about 2 to 253 and fits the 8-bit cast
      // without wrapping. A factor much above 40 would overflow it.
      HSVToRGB(&colour, static_cast<uint8_t>(std::atan2(y - c, x - c) * 40 + 128), 220, 240);
      // The alpha left by the colour conversion is masked off and replaced. The shift binds
      // tighter than the OR, so only a is moved to the top byte.
      b.PixelAt(x, y) = (colour & 0xFFFFFFu) | a << 24;
    }
  return b;
}

// The eleven style shape types in a row, some with gradient fills.
void DrawStyleShapes(YDrawerToYBitmap& drawer, int32_t top) {
  // The step of 57 leaves 8 pixels between shapes. The last one spans x = 580 to 629, inside the
  // 640 pixels of the scene; a twelfth would not fit.
  for (int32_t type = 0; type <= 10; ++type) {
    YStyleShape s;
    s.left = 10 + type * 57;
    s.top = top;
    s.right = s.left + 49;
    s.bottom = top + 49;
    s.borderWidth = type == 2 ? 8 : type == 9 ? 2 : 3;
    s.cornerSize = type == 1 ? 12 : type == 9 ? 10 : 0;
    s.borderColor = 0xFFF0F0F0u;
    s.fillColor = 0xC04070B0u;
    // Types 0, 3, 6 and 9 blend towards a second colour. The others get the fill colour at both
    // ends, so their gradient kind makes no visible difference.
    s.gradientColor = type % 3 == 0 ? 0xC0B07040u : s.fillColor;
    // The remainder keeps the kind between 0 and 7: type 9 uses kind 1, so the gradients that can
    // be seen are of kinds 0, 3, 6 and 1.
    s.gradientKind = type % 8;
    s.type = type;
    drawer.PaintShape(s);
  }
}

// Five-pointed stars in six modes, a checkerboard turned by 30 degrees, an arc ring from 0 to
// 3 pi / 2, tiled one-way stretches, rounded rectangles, circles, lines, a polyline and the
// style shapes.
void DrawRasterShapes(YBitmap& bitmap) {
  bitmap.SetSize({640, 470});
  YDrawerToYBitmap drawer(&bitmap);
  drawer.FillRectangleGradient({0, 0, 639, 469}, 0xFF202830u, 0xFF605040u, 0,
                               YBlendMode::Copy);
  // These are the same mode numbers that label the rows of the blend-modes scene, so a star can be
  // compared with its row there.
  const int32_t modes[] = {1, 4, 13, 15, 17, 22};
  for (int32_t i = 0; i < 6; ++i) {
    YPointArray star;
    for (int32_t k = 0; k < 5; ++k) {
      // Each step turns by 144 degrees, two fifths of a circle, so the outline joins every second
      // corner and crosses itself, which makes the star. The first point is (0, -50), straight up
      // as y grows downwards; the second is (29, 40).
      const double a = -M_PI / 2 + k * 4 * M_PI / 5;
      star.Add(YPoint{static_cast<int32_t>(std::lround(50 * std::cos(a))),
                      static_cast<int32_t>(std::lround(50 * std::sin(a)))});
    }
    // The star is built around the origin and shifted into place here. The centres run from x = 60
    // to 580, which leaves room for the radius of 50 on both sides.
    drawer.FillPolygon(star, 0xC0FF9040u, modes[i], YPoint{60 + i * 104, 62});
  }
  const YBitmap board = Checkerboard(96);
  drawer.RotatedBlt({20, 130, 139, 249}, &board, {0, 0, 95, 95}, static_cast<float>(M_PI / 6), 255,
                    YBlendMode::AlphaBlend);
  const YBitmap ring = Ring(96);
  drawer.StretchBltArc({160, 130, 279, 249}, &ring, {0, 0, 95, 95}, 0, 3 * M_PI / 2, 255,
                       YBlendMode::AlphaBlend);
  // The strip is 16 pixels on its short side, one full period of the board's pattern, so repeats
  // along that side join without a seam. The vertical stretch below uses the same period across
  // its width.
  drawer.StretchBltH({300, 130, 459, 185}, &board, {0, 0, 95, 15}, 255,
                     YBlendMode::AlphaBlend);
  drawer.StretchBltV({300, 194, 459, 249}, &board, {0, 0, 15, 95}, 255,
                     YBlendMode::AlphaBlend);
  drawer.FillRoundRectangle({480, 130, 619, 189}, 16, 0xE040C080u,
                            YBlendMode::AlphaBlend);
  drawer.RoundRectangle({480, 196, 619, 249}, 12, 0xFFFFFFFFu,
                        YBlendMode::AlphaBlend);
  // The outline is 2 pixels larger in radius than the disc, so a thin ring of background shows
  // between them. The radii grow to 30 while the centres stay 60 apart, so neighbours do not
  // touch.
  for (int32_t i = 0; i < 5; ++i) {
    drawer.FillCircle({60 + i * 60, 320}, 8 + i * 5, 0xD0FFD040u,
                      YBlendMode::AlphaBlend);
    drawer.Circle({60 + i * 60, 320}, 10 + i * 5, 0xFFFFFFFFu,
                  YBlendMode::AlphaBlend);
  }
  const YPen pen{0xFFFFFFFFu, 1, YBlendMode::AlphaBlend};
  YPointFArray wave;
  // 71 points, 4 pixels apart, cover x = 340 to 620. The sine passes through 14 radians, a little
  // over two periods, and swings between y = 280 and 360.
  for (int32_t x = 0; x <= 280; x += 4) wave.Add(YPointF{340.0 + x, 320 + 40 * std::sin(x * 0.05)});
  drawer.PolyLineF(wave, pen, YPoint{0, 0});
  // A fan from one point: the first line is vertical, and each later one ends 24 pixels further
  // right and 3 higher, which tries a different slope every time.
  for (int32_t k = 0; k < 12; ++k)
    drawer.Line(YPoint{340, 390}, YPoint{340 + k * 24, 360 - k * 3}, pen);
  DrawStyleShapes(drawer, 410);
}

// A style for the rich-text scene: the product's Open Sans in its styles and sizes,
// the style colours, the icon-column metric and round bullets.
class DemoStyle : public YDrawerToYBitmap {
 public:
  explicit DemoStyle(YBitmap* target) : YDrawerToYBitmap(target) {
    // The position in this table is the font id that GetFont answers to, so the order must be
    // kept. The number of rows has to match the loop below, the size of fonts_ and the limit in
    // GetFont.
    const struct {
      bool bold, italic;
      double size;
    } styles[] = {{false, false, -14}, {true, false, -14}, {false, true, -14},
                  {false, false, -11}, {true, false, -22}, {true, false, -18},
                  {false, false, -18}, {false, false, -16}};
    for (int32_t i = 0; i < 8; ++i) {
      YFontRequest request;
      request.family = YString("OpenSans");
      request.bold = styles[i].bold;
      request.italic = styles[i].italic;
      request.height = request.width = styles[i].size;
      try {
        // Each font is tried on its own, so one that fails does not stop the rest. Its slot stays
        // in the array, and GetFont still returns a valid pointer for that id.
        fonts_[i].Set(request);
      } catch (const YException&) {
        // A system without the face shows the boxes and lines alone.
      }
    }
    // Discs of radius 2, 3 and 4 in 10 by 10 masks. The mask is cleared to zero coverage first, so
    // that only the disc is painted in the text's colour.
    for (int32_t i = 0; i < 3; ++i) {
      bullets_[i].SetSize({10, 10});
      bullets_[i].Fill(0);
      bullets_[i].FillCircle(5, 5, 2 + i, 255);
    }
  }
  // An id outside 0 to 7 falls back to the first font, so the result is never null. The style
  // keeps ownership, and the pointer is valid as long as the style lives.
  YFont* GetFont(int32_t id) override { return &fonts_[id >= 0 && id < 8 ? id : 0]; }
  // Ids 0 to 4 pick a colour, and anything else gets the light grey of id 0, which stays readable
  // on the scene's dark background.
  YColor GetColor(int32_t id) override {
    constexpr YColor colours[] = {0xFFE8E8E8u, 0xFF8090A0u, 0xFFE05050u, 0xFF50D070u, 0xFF5080F0u};
    return id >= 0 && id < 5 ? colours[id] : colours[0];
  }
  // Index 18, the icon column, is 16 wide. Indices below 4 give 2, and everything else gives 0.
  int32_t GetMetric(int32_t index) override { return index == 18 ? 16 : index < 4 ? 2 : 0; }
  // The icon ids come from the name table, so they are looked up by name instead of being assumed
  // here. An id that is not one of the three bullets returns null.
  YAlphaMask* GetIcon(int32_t id) override {
    for (int32_t i = 0; i < 3; ++i) {
      if (id == FindIconName(YString::ConstructFromAscii(kBullets[i]))) return &bullets_[i];
    }
    return nullptr;
  }

 private:
  // The order ties each name to the mask of the same index in bullets_: bullet1 is the smallest
  // disc and bullet3 the largest.
  static constexpr const char* kBullets[] = {"bullet1", "bullet2", "bullet3"};
  YFont fonts_[8];
  YAlphaMask bullets_[3];
};

// The rich-text examples: styled runs and tag sets, entities, a table whose cells share the
// width, a menu row, list bullets, a line, rectangles and an indicator.
void DrawRichText(YBitmap& bitmap) {
  bitmap.SetSize({640, 560});
  DemoStyle drawer(&bitmap);
  drawer.FillRectangle({0, 0, 639, 559}, 0xFF1E1E22u, YBlendMode::Copy);
  const char* const blocks[] = {
      "Hello <b>world</b>, <i>italic</i>, <s>small</s>, <l1>large</l1> and "
      "<c color=FF0000>c FF0000</c>, <cred>red</cred>, <cgreen>green</cgreen>, "
      "<cblue>blue</cblue>, <alpha value=128>half</alpha> and <ci> inverse </ci>.",
      "<tagset name=warn><b><cred></tagset>Note: <warn>low</warn> level; a &lt; b &amp; c; "
      "<tagset name=control><cgreen></tagset><control>Ctrl</control> shows green.",
      "<center>Centred&#10;over two lines</center><justify>Justified text spreads the room of "
      "its lines over their spaces, except on the last line of the paragraph.</justify>",
      "<left><tr border=1 borderalpha=80><td width=30% fillalpha=30>30 %</td>"
      "<td>the rest</td><td autosize=1>autosize</td></tr>",
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
      "fillalpha=50 padding=3><center>M</center></td><td valign=center><left>Menu row</td></tr>",
      "<li size=1>first bullet</li><li>second bullet</li><li size=3>third bullet</li>",
      "<hline><rectangle width=40 height=12 bordercolor=FFFFFF color=3050A0>"
      "<indicator value=0.75 width=200 height=12 color=50D070>",
  };
  int32_t top = 10;
  for (const char* markup : blocks) {
    YRichText text;
    try {
      // Markup that cannot be parsed drops its block before top moves, so the following blocks
      // close up. In DrawText a missing face keeps its empty row instead.
      text.SetMarkup(YString::ConstructFromAscii(markup));
    } catch (const YException&) {
      continue;
    }
    // The text is measured at 620 pixels, exactly the width of the rectangle it is painted in (10
    // to 629 inclusive). If the two differed, lines would wrap differently and the height would no
    // longer fit. A block shorter than 24 pixels still gets 24.
    const int32_t height = std::max(24, text.GetHeightForWidth(drawer, 620, 0, nullptr));
    text.Paint(drawer, {10, top, 629, top + height - 1}, false, 0, 0);
    top += height + 10;
  }
}
}  // namespace

// Returns a reference to one string, created on the first call and shared by the whole program. It
// is empty until a caller assigns to it. The path travels this way because a scene's painter
// receives only the bitmap and, for some, the scale.
std::string& DemoInputFile() {
  static std::string path;
  return path;
}

// Built on the first call and never changed, so references to its entries stay valid while the
// program runs. Most entries end after the plain painter and leave drawScaled null; an entry whose
// painter handles scale itself puts nullptr in the plain slot and its function in the next. Every
// entry needs one of the two, since DrawScene calls the plain painter whenever the scaled one is
// null.
const std::vector<YDemoScene>& DemoScenes() {
  static const std::vector<YDemoScene> scenes = {
      {"blend-modes",
       "every blend mode 1-26 (one row each) over a ramp at coverages 0, 64, 128, 255",
       DrawBlendModes},
      {"editor-images",
       "the ten embedded editor images, decoded through the image cache, over a checkerboard",
       DrawEditorImages},
      {"text", "DejaVu Sans and Open Sans at 12, 20 and 26 pixels, left, centred and justified",
       DrawText},
      {"raster-shapes",
       "stars in six modes, a rotated checkerboard, an arc ring, one-way stretches, rounded "
       "rectangles, circles, lines and the style shapes",
       DrawRasterShapes},
      {"richtext",
       "rich-text markup: styled runs, tag sets, entities, tables sharing their width, a menu "
       "row, list bullets, a line, a rectangle and an indicator",
       DrawRichText},
      {"control-tree",
       "nested panels and captions painted by the test style; one control repainted alone, "
       "with the repaint reported on stderr; --scale lays it out at that scale",
       nullptr, DrawControlTree},
      {"style-gallery",
       "the embedded default style painting frames, caption bars, buttons, check boxes, knobs, "
       "trackers, progress bars, value fields, scroll bars, list rows, tree expanders, tabs and "
       "check icons; --scale takes the style's own variant for that scale",
       nullptr, DrawStyleGallery},
      {"control-tree-opengl",
       "the control-tree scene, both paints, through the OpenGL drawer on an off-screen context",
       DrawControlTreeOpenGL},
      {"layouts",
       "a window with every layout, its members described by attributes, each cell showing "
       "its size; the cells' rectangles on stderr",
       DrawLayouts},
      {"lists-menus",
       "a menu bar, a two-column list box with checks and a selection, a scroll bar and an open "
       "popup menu with a separator, a submenu arrow and two columns",
       DrawListsAndMenus},
      {"buttons-edits",
       "statics, labels, panels, every button kind (default, pressed, disabled), two- and "
       "three-state check boxes, the radio look, an edit with a selection and a caret and a "
       "progress bar at 25 %",
       DrawButtonsEdits},
      {"trees-colours",
       "a described tree with lines, expanders, checks and a closed branch beside the colour "
       "editor with its ramp, palette, HSV field, sliders, hex entry and swatches; the rows and "
       "the colour on stderr",
       DrawTreesColours},
      {"value-controls",
       "knobs (gain, frequency, bipolar pan), a rotator, a tracker and an interval tracker, a "
       "vertical slider, a value button, switchers with and without arrows and a zoomed-in zoomer",
       DrawValueControls},
      {"skins",
       "the editor's skinned controls from a test description in the ten embedded editor images "
       "over the editor picture, at 0 %, 50 % and 100 %: a rotated-image knob, a slider with its "
       "track, highlight and handle, a two-state switch, a drop-down field, unit texts in Open "
       "Sans and two meters; --scale 2 draws the editor at its full size",
       nullptr, DrawSkins},
      {"presets-window",
       "a presets window over a temporary presets file: the folder tree with its counts, the "
       "selected folder's presets and the selected preset's information; the rows on stderr",
       DrawPresetsWindow},
      {"envelope-editor",
       "a graph editor with axes, labels, grid and zoomers over an envelope, two named markers "
       "and a selected range; the plot rectangle on stderr",
       DrawEnvelopeEditor},
      {"tuner",
       "tuner displays fed with generated tones at 48 kHz: the single pitch of a 441 Hz sine, the "
       "strings of an E2-A2-D3 chord in rows and in columns, two of the editor's polyphonic tuners "
       "(six strings shown as strings, three falling back to the single pitch), and a sonogram of "
       "a rising tone; what the engines found on stderr",
       DrawTuner},
      {"modulator",
       "a level follower's meters and time graph after 1.9 s of a drum loop at 48 kHz (--input "
       "FILE, a WAV file; without one, a loop of clicks): the level and value meters, the level "
       "and range histories, the write cursor and the Level Min and Level Max markers; the "
       "plot and meter rectangles and the meter's reading on stderr",
       DrawModulator},
      {"analyzer",
       "analyzer displays fed at 48 kHz: a 1 kHz and a 5 kHz sine as a curve with peak labels "
       "and colour strip and as 30 bars, and the sonogram of a tone rising from 100 Hz to 8 kHz, "
       "oldest row at the top; the plots and the label count on stderr",
       DrawAnalyzer},
      {"step-sequencer",
       "the step sequencer's bars over 16 steps with five levels, and a row of 16 harmonics with "
       "the octave bands and labels",
       DrawStepSequencer},
      {"eq",
       "the EQ display of a six-band side-chain EQ at 48 kHz: band handles with guides and width "
       "bars, each band's curve, the whole EQ's curve and two rows of named areas; the plot, the "
       "bands and the painted curve points on stderr",
       DrawEq},
      {"signal-generator",
       "the signal generator editor on its Normal page (a blended shape with the owner's "
       "position and a custom sample's depth) and on its Harmonics page (24 seeded harmonics "
       "with the octave bands), and the sixteen pictures of its shape menu",
       DrawSignalGenerator},
      {"generator-editor",
       "the same as signal-generator: the editor of a modulator's shape on both pages and its "
       "shape menu's pictures",
       DrawSignalGenerator},
      {"signal-generator-windows",
       "the generator editor's advanced settings window and harmonics generator window, side by "
       "side",
       DrawSignalGeneratorWindows},
  };
  return scenes;
}

void DrawScene(const YDemoScene& scene, YBitmap& bitmap, int32_t scale) {
  // A scaled painter takes precedence and receives the scale unchanged, including values below 1,
  // so it has to handle these itself. It must return here, or the picture would be enlarged a
  // second time.
  if (scene.drawScaled != nullptr) {
    scene.drawScaled(bitmap, scale);
    return;
  }
  scene.draw(bitmap);
  // At scale 2 a 640 by 470 picture becomes 1280 by 940 by resizing the finished pixels, so it
  // gains no detail. A scale of 1 or less leaves the picture as drawn.
  if (scale > 1) bitmap.Resize({bitmap.GetWidth() * scale, bitmap.GetHeight() * scale}, 0);
}
