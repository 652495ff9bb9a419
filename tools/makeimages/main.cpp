// ombrivox-makeimages <descriptor.xml> <output.cpp> [<folder>]
// ombrivox-makeimages --icons <output.cpp> [<folder>]
// ombrivox-makeimages --styleicons <yiconnames.cpp> <output.cpp>
//
// The third form draws the style's icons, in the order of the icon-name table read from its
// source, at 13 and at 32 pixels, each as a zlib-compressed alpha mask; icons it has no
// drawing for get an empty entry.
//
// The second form draws the file selector's nine file-type icons (32 by 32: home, documents,
// downloads, desktop and other folders; audio, image, text and other files) instead.
//
// Draws the editor's ten images from the descriptor: its four main colours and the positions
// and sizes of its controls, so that each knob, the slider, the switch and the meters fit the
// places the editor gives them and the editor picture ("plugin") carries the scales, labels
// and wells around them. Every shape is drawn from its distance function with one pixel of
// anti-aliasing, so the artwork is resolution-exact and has large flat areas, which the
// lossless zlib form of the image format keeps small.
//
// The images are written in the framework's image format (a 36-byte "YIMG" header and zlib-
// compressed pixels, blue, green, red and straight alpha, rows from the top), each read back
// and compared before the C++ source is emitted; with a folder each is also written there as
// <id>.yimg. Any failure, also a descriptor whose layout the images cannot fit, ends the build
// with a message and exit status 1.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/ystring.h"
#include "io/ycodec.h"
#include "io/yxmlitem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Thrown for a problem the tool finds itself. It derives from std::runtime_error, so the
// std::exception handlers in main turn it into a message and exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- colours and the canvas ----

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Rgba {
  // The default is opaque black, because alpha starts at 1 and not at 0.
  double r = 0, g = 0, b = 0, a = 1;
};

// Interpolates the four channels, alpha included. t is not clamped, so callers must keep it
// between 0 and 1; the gradients do this by dividing a pixel centre by the canvas size.
Rgba Mix(const Rgba& x, const Rgba& y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// Brightens or darkens by a factor. Channels that would pass 1 stop there, so 0.9 times 1.18 gives
// 1 and not 1.062. Alpha is left alone, so a translucent descriptor colour stays as translucent as
// it was.
Rgba Scale(const Rgba& c, double f) {
  return {std::min(1.0, c.r * f), std::min(1.0, c.g * f), std::min(1.0, c.b * f), c.a};
}

Rgba WithAlpha(Rgba c, double a) {
  c.a = a;
  return c;
}

// Premultiplied pixels, so that shapes compose with "over" without colour fringes.
struct Canvas {
  int width = 0;
  int height = 0;
  // Four doubles for a pixel, in the order red, green, blue, alpha, rows from the top. The colours
  // here are already multiplied by alpha, and Pixels has to divide them again.
  std::vector<double> px;

  // Starts fully transparent. The width is widened to size_t before the multiplication, so the
  // product is not formed in int.
  Canvas(int w, int h) : width(w), height(h), px(static_cast<std::size_t>(w) * h * 4, 0.0) {}

  // Puts one pixel on top of what is there. There is no bounds check here: x and y must lie on the
  // canvas, which Fill ensures by clipping its loops. White at coverage 0.5 on an empty pixel
  // stores 0.5 in all four places; a second time gives 0.5 + 0.5 * 0.5 = 0.75.
  void Over(int x, int y, const Rgba& c, double coverage) {
    const double a = c.a * coverage;
    if (a <= 0) return;
    double* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
  }
};

// A signed distance in pixels (negative inside) and the paint at a point.
using Distance = std::function<double(double, double)>;
using Paint = std::function<Rgba(double, double)>;

// Fills the shape inside the box (pixel bounds, clipped to the canvas), sampled at pixel
// centres; softness widens the edge ramp for shadows.
void Fill(Canvas& canvas, double left, double top, double right, double bottom, const Distance& d,
          const Paint& paint, double softness = 1.0) {
  // The pixel range is taken a little wider than the box so that the half pixel of edge ramp
  // outside a shape is still visited. Pixels beyond that range are not evaluated, so a box smaller
  // than its shape cuts the shape off, and a caller with a large softness must leave room for the
  // wider ramp.
  const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
  const int x1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(right)) + 1);
  const int y1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(bottom)) + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Turns distance into coverage. At softness 1 a pixel centre half a pixel inside gives 1,
      // one on the edge 0.5 and one half a pixel outside 0. At softness 10 the same ramp runs from
      // 5 pixels inside to 5 pixels outside.
      const double coverage = std::clamp(0.5 - d(cx, cy) / softness, 0.0, 1.0);
      if (coverage > 0) canvas.Over(x, y, paint(cx, cy), coverage);
    }
  }
}

// The colour is captured by value, so the returned paint does not depend on the argument staying
// alive. The distance functions below capture their numbers by value for the same reason.
Paint Solid(const Rgba& c) {
  return [c](double, double) { return c; };
}

Distance Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

// A band centred on the circle of radius r: with r 10 and halfWidth 0.75 it covers radii 9.25 to
// 10.75. The drawn width is therefore twice halfWidth.
Distance Ring(double cx, double cy, double r, double halfWidth) {
  return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

// A rectangle with rounded corners, given by its pixel edges.
Distance Box(double left, double top, double right, double bottom, double radius) {
  // Shrinks the rectangle by the radius, measures the distance to that inner rectangle and
  // subtracts the radius again, which rounds the corners. For Box(0, 0, 20, 10, 2) the inner half
  // sizes are 8 and 3. The point (20, 5) gives qx 2 and qy -3, so 2 + 0 - 2 = 0, on the edge; the
  // centre gives -3 - 2 = -5.
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    // The hypot term measures points outside the inner rectangle, the min term points within it.
    // For a given point at least one of the two is 0, so they can simply be added.
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
  };
}

struct Segment {
  double x0, y0, x1, y1;
};

// Projects the point on the line and clamps the position to the segment, so beyond an end the
// distance is that to the end point. This is what gives strokes their round caps. A segment of
// zero length would divide by zero, so it is treated as a point with t 0.
double SegmentDistance(const Segment& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// Round-capped strokes of the given half width.
void Stroke(Canvas& canvas, const std::vector<Segment>& segments, double halfWidth, const Rgba& c) {
  // A text that is empty or holds nothing but spaces arrives here with no segments. The bounds
  // below would then keep their inverted starting values, so there is nothing to fill.
  if (segments.empty()) return;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (const Segment& s : segments) {
    left = std::min({left, s.x0, s.x1});
    right = std::max({right, s.x0, s.x1});
    top = std::min({top, s.y0, s.y1});
    bottom = std::max({bottom, s.y0, s.y1});
  }
  // Takes the nearest of the segments and so paints their union in a single pass. Where segments
  // meet or cross, a pixel is covered once, which keeps a translucent stroke even at its joints.
  // The list is captured by reference, which holds because Fill is done with the function before
  // Stroke returns.
  const Distance d = [&segments, halfWidth](double x, double y) {
    double best = 1e9;
    for (const Segment& s : segments) best = std::min(best, SegmentDistance(s, x, y));
    return best - halfWidth;
  };
  // The bounds of the end points are widened by halfWidth, since the stroke and its caps reach
  // that far past them.
  Fill(canvas, left - halfWidth, top - halfWidth, right + halfWidth, bottom + halfWidth, d,
       Solid(c));
}

// The direction of a rotary control's value v (0 to 1) on screen (y down): the value 0 lies
// baseAngle past straight down towards the left, the sweep runs over the top to the mirrored
// place on the right, as the rotated-image knob turns its picture.
void KnobDirection(double baseAngle, double v, double& dx, double& dy) {
  // The angle is measured from straight down and grows clockwise on screen; baseAngle is in
  // radians here, while Control keeps degrees. With a base of 40 degrees, v 0 gives about (-0.64,
  // 0.77), lower left; v 0.5 gives 180 degrees and (0, -1), straight up; v 1 gives 320 degrees and
  // (0.64, 0.77), lower right.
  const double phi = baseAngle + v * (2 * kPi - 2 * baseAngle);
  dx = -std::sin(phi);
  dy = std::cos(phi);
}

// ---- a small geometric stroke font (capitals on a grid 6 units high) ----

struct Glyph {
  // The advance in grid units without the gap to the next letter. Each entry of strokes is one
  // polyline, so lifting the pen needs a new entry.
  double width;
  std::vector<std::vector<std::pair<double, double>>> strokes;
};

// Points of an elliptic arc from angle a0 to a1 (degrees, screen orientation).
std::vector<std::pair<double, double>> Arc(double cx, double cy, double rx, double ry, double a0,
                                           double a1,
                                           std::vector<std::pair<double, double>> before = {},
                                           std::vector<std::pair<double, double>> after = {}) {
  // The points in before and after join the arc in one polyline, which lets a letter run from a
  // straight stem into its curve and back without a break.
  std::vector<std::pair<double, double>> points = std::move(before);
  // One step for 10 degrees, but at least 4: a half circle gets 18. When a1 is smaller than a0 the
  // arc runs the other way round, as in the U, which goes from 180 down to 0 through 90, the
  // lowest point on a screen with y down.
  const int n = std::max(4, static_cast<int>(std::fabs(a1 - a0) / 10));
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + (a1 - a0) * i / n) * kPi / 180;
    points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  points.insert(points.end(), after.begin(), after.end());
  return points;
}

const std::map<char, Glyph>& Font() {
  // Built once, on the first call. The table holds just some of the capitals and the space, with y
  // 0 at the top and 6 at the base line, so a label with a new letter needs a glyph added here
  // first.
  static const std::map<char, Glyph> font = {
      {'A', {4, {{{0, 6}, {2, 0}, {4, 6}}, {{0.67, 4}, {3.33, 4}}}}},
      {'B',
       {4,
        {{{0, 3}, {0, 0}},
         Arc(2.5, 1.5, 1.5, 1.5, -90, 90, {{0, 0}}, {{0, 3}}),
         Arc(2.5, 4.5, 1.5, 1.5, -90, 90, {{0, 3}}, {{0, 6}, {0, 3}})}}},
      {'D', {4, {Arc(1.5, 3, 2.5, 3, -90, 90, {{0, 0}}, {{0, 6}, {0, 0}})}}},
      {'E', {3.5, {{{3.5, 0}, {0, 0}, {0, 6}, {3.5, 6}}, {{0, 3}, {2.8, 3}}}}},
      {'G', {4, {Arc(2, 3, 2, 3, -40, -360, {}, {{2.2, 3}})}}},
      {'I', {0, {{{0, 0}, {0, 6}}}}},
      {'M', {4.5, {{{0, 6}, {0, 0}, {2.25, 4}, {4.5, 0}, {4.5, 6}}}}},
      {'N', {4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}}},
      {'O', {4, {Arc(2, 3, 2, 3, 0, 360)}}},
      {'R',
       {4, {Arc(2.5, 1.5, 1.5, 1.5, -90, 90, {{0, 6}, {0, 0}}, {{0, 3}}), {{2.2, 3}, {4, 6}}}}},
      {'S', {4, {Arc(2, 1.5, 2, 1.5, -15, -270), Arc(2, 4.5, 2, 1.5, -90, 165)}}},
      {'T', {4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}}},
      {'U', {4, {Arc(2, 4, 2, 2, 180, 0, {{0, 0}}, {{4, 0}})}}},
      {'V', {4, {{{0, 0}, {2, 6}, {4, 0}}}}},
      {'W', {5, {{{0, 0}, {1.25, 6}, {2.5, 1.5}, {3.75, 6}, {5, 0}}}}},
      {'X', {4, {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}}},
      {'Y', {4, {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}}},
      {' ', {1.5, {}}},
  };
  return font;
}

// Letters are separated by `gap` units plus the stroke.
double TextWidth(const std::string& text, double unit, double gap) {
  // The gap is counted between letters and not after the last one, so that a text centred by this
  // width really sits in the middle. DRY at unit 2.6 and gap 1.6 is 3 * 4 * 2.6 + 2 * 1.6 * 2.6 =
  // 39.52 pixels wide.
  double w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto found = Font().find(text[i]);
    // Text calls this function before it looks up its glyphs, so a missing letter is reported here
    // by name and the lookup with at() there finds its entry.
    if (found == Font().end()) throw Failure(std::string("no glyph for '") + text[i] + "'");
    w += found->second.width * unit + (i + 1 < text.size() ? gap * unit : 0);
  }
  return w;
}

// Draws the text with its middle at (cx, cy).
void Text(Canvas& canvas, const std::string& text, double cx, double cy, double unit, double gap,
          double halfWidth, const Rgba& c) {
  double x = cx - TextWidth(text, unit, gap) / 2;
  // Glyphs are 6 units high, so the top lies 3 units above the wanted middle.
  const double top = cy - 3 * unit;
  // The letters are gathered into one list and stroked together, so the whole text is laid down
  // once even where strokes touch.
  std::vector<Segment> segments;
  for (char ch : text) {
    const Glyph& g = Font().at(ch);
    for (const auto& stroke : g.strokes) {
      for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        segments.push_back({x + stroke[i].first * unit, top + stroke[i].second * unit,
                            x + stroke[i + 1].first * unit, top + stroke[i + 1].second * unit});
      }
    }
    // The gap added after the last letter has no effect, because x is not used again.
    x += (g.width + gap) * unit;
  }
  Stroke(canvas, segments, halfWidth, c);
}

// ---- the layout read from the descriptor ----

struct Control {
  // Sizes and counts of 0 stand for attributes the descriptor does not give; ReadLayout makes
  // target, pos and the four colours mandatory.
  int target = 0;
  std::string type, image, imageHighlight, imageRotated;
  int x = 0, y = 0, width = 0, height = 0, count = 0, arrowWidth = 0;
  // In degrees. It stays at 40 when the descriptor has no baseangle, and Number limits a given one
  // to 0 up to but not including 180.
  double baseAngle = 40;
};

struct Layout {
  Rgba colour[4];
  // Kept in document order, on which Units relies when it takes the first value text of a target.
  // Find, One and Knobs hand out pointers or references into this vector, so it must not be
  // changed while they are in use.
  std::vector<Control> controls;
};

YString FromUtf8(const std::string& text) {
  return YCodec::GetUtf8()->Decode(text.data(), static_cast<int64_t>(text.size()));
}

std::string ToUtf8(const YString& text) {
  // The length is taken from the buffer's size and not from a terminator, and the bytes are copied
  // into the string before the buffer is cleared.
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
  bytes.Clear();
  return out;
}

// Looks the attribute up with an empty text as the default. ReadLayout takes an empty result as an
// absent attribute: optional ones are skipped, mandatory ones then fail in their parser.
std::string Attribute(const YXmlItem& item, const char* key) {
  return ToUtf8(item.GetAttributeText(YHashedName(FromUtf8(key)), YString()));
}

int Integer(const std::string& text, const char* what) {
  // The whole text must be a number: an empty text and trailing characters, as in "12px", are
  // refused. The limit of 100000 either way keeps the sums and doublings of positions made later
  // well within int; a value too large for long is clamped by strtol and so fails the same test.
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < -100000 || v > 100000)
    throw Failure(std::string("bad ") + what + ": \"" + text + "\"");
  return static_cast<int>(v);
}

double Number(const std::string& text, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Written as a negated range so that "nan", which strtod accepts, is refused as well. At 180
  // degrees KnobDirection would have no sweep left between its two ends.
  if (text.empty() || *end != 0 || !(v >= 0 && v < 180)) {
    throw Failure(std::string("bad ") + what + ": \"" + text + "\"");
  }
  return v;
}

void Pair(const std::string& text, const char* what, int& a, int& b) {
  // Splits at the first comma. A text with two commas leaves the second one in the right half,
  // where Integer refuses it.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) throw Failure(std::string("bad ") + what + ": \"" + text + "\"");
  a = Integer(text.substr(0, comma), what);
  b = Integer(text.substr(comma + 1), what);
}

Rgba HexColour(const std::string& text) {
  // Checking length and digits first means the conversions below cannot throw. The pairs are read
  // as red, green, blue and alpha: "80FF0040" gives about 0.502, 1, 0 and 0.251.
  if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw Failure("a colour is eight hexadecimal digits, not \"" + text + "\"");
  }
  const auto byte = [&](int i) {
    return std::stoi(text.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16) / 255.0;
  };
  return {byte(0), byte(1), byte(2), byte(3)};
}

Layout ReadLayout(const std::string& path) {
  YXmlItem document;
  YXmlItem::LoadFromFile(document, FromUtf8(path));
  // The root has to be <plugin>, and its direct children named "control" are the ones read below;
  // other elements are skipped without a message.
  if (ToUtf8(document.name) != "plugin") throw Failure("the root element is not <plugin>");
  Layout layout;
  for (int n = 0; n < 4; ++n)
    layout.colour[n] = HexColour(Attribute(document, ("color" + std::to_string(n)).c_str()));
  for (const YXmlItem* item = document.subItems.first; item != nullptr; item = item->next) {
    if (ToUtf8(item->name) != "control") continue;
    Control c;
    c.target = Integer(Attribute(*item, "target"), "target");
    c.type = Attribute(*item, "type");
    c.image = Attribute(*item, "image");
    c.imageHighlight = Attribute(*item, "imagehighlight");
    c.imageRotated = Attribute(*item, "imagerotated");
    Pair(Attribute(*item, "pos"), "pos", c.x, c.y);
    // size is read first, then a separate width or height replaces its half. A size of "100,20"
    // with a width of "120" gives 120 by 20.
    if (!Attribute(*item, "size").empty())
      Pair(Attribute(*item, "size"), "size", c.width, c.height);
    if (!Attribute(*item, "width").empty()) c.width = Integer(Attribute(*item, "width"), "width");
    if (!Attribute(*item, "height").empty())
      c.height = Integer(Attribute(*item, "height"), "height");
    if (!Attribute(*item, "count").empty()) c.count = Integer(Attribute(*item, "count"), "count");
    if (!Attribute(*item, "arrowwidth").empty())
      c.arrowWidth = Integer(Attribute(*item, "arrowwidth"), "arrowwidth");
    // An absent baseangle must not reach Number, which refuses an empty text; skipping it leaves
    // the default in place.
    if (!Attribute(*item, "baseangle").empty())
      c.baseAngle = Number(Attribute(*item, "baseangle"), "baseangle");
    layout.controls.push_back(c);
  }
  return layout;
}

// Returns the matches in document order, possibly none. The pointers belong to the layout and not
// to the caller.
std::vector<const Control*> Find(const Layout& layout,
                                 const std::function<bool(const Control&)>& match) {
  std::vector<const Control*> found;
  for (const Control& c : layout.controls) {
    if (match(c)) found.push_back(&c);
  }
  return found;
}

// For controls the artwork needs exactly once. A missing one and a duplicate fail alike, since
// with two there would be no telling which place the picture should fit.
const Control& One(const Layout& layout, const std::string& what,
                   const std::function<bool(const Control&)>& match) {
  const auto found = Find(layout, match);
  if (found.size() != 1) throw Failure("the descriptor needs exactly one " + what);
  return *found[0];
}

const Control& Units(const Layout& layout, int target) {
  // The first value text of the target is the one under its knob.
  const auto found =
      Find(layout, [&](const Control& c) { return c.target == target && c.type == "units"; });
  if (found.empty()) throw Failure("no value text for target " + std::to_string(target));
  return *found[0];
}

// A rotated-image knob: centred over its value text, so its diameter is twice the distance
// from its left edge to the text's middle.
struct Knob {
  // Borrowed from the layout, which must outlive the knob. The centre is the control's corner plus
  // half the diameter both ways, so a knob is taken as square whatever size its control states.
  const Control* control;
  int diameter;
  double cx() const { return control->x + diameter / 2.0; }
  double cy() const { return control->y + diameter / 2.0; }
};

std::vector<Knob> Knobs(const Layout& layout, const std::string& image) {
  std::vector<Knob> knobs;
  for (const Control* c : Find(layout, [&](const Control& k) { return k.imageRotated == image; })) {
    const Control& text = Units(layout, c->target);
    // A knob at x 100 whose value text starts at 150 and is 80 wide has the text's middle at 190,
    // so the diameter is 2 * (190 - 100) = 180. The halving is done in int, so an odd text width
    // loses half a pixel.
    const int diameter = 2 * (text.x + text.width / 2 - c->x);
    if (diameter < 16) throw Failure("the knob " + image + " does not sit over its value text");
    // One image is drawn for all the knobs that name it, from the first of them, so their sizes
    // and base angles have to agree.
    if (!knobs.empty() &&
        (knobs[0].diameter != diameter || knobs[0].control->baseAngle != c->baseAngle)) {
      throw Failure("the knobs sharing " + image + " differ in size or base angle");
    }
    knobs.push_back({c, diameter});
  }
  // The result holds at least one knob, which is why callers can take element 0 without a test.
  if (knobs.empty()) throw Failure("no knob uses " + image);
  return knobs;
}

// ---- the images ----

struct Palette {
  Rgba c0, c1, c2, c3;  // the descriptor's main colours: mid, light, dark, soft grey
};

// Meter segments: lit cells of kSegment rows with kGap clear rows between them, bottom-aligned.
constexpr int kMeterWidth = 24;
// Rows from one cell's bottom to the next: 8 - 2 = 6 painted rows and 2 clear ones.
constexpr int kSegmentPeriod = 8;
constexpr int kSegmentGap = 2;

// Shared by the lit meter images and the unlit wells in the editor picture. As both use the same
// width, height and spacing, the lit cells fall exactly on the unlit ones; a change to the
// geometry belongs here and not in one of the callers.
void MeterCells(Canvas& canvas, double left, double top, double width, double height,
                const std::function<Rgba(double)>& colourAt) {
  // Rounds down to whole cells. A height of 100 gives 12 cells in 96 rows, and as they are laid
  // from the bottom the 4 spare rows stay clear at the top.
  const int cells = static_cast<int>(height) / kSegmentPeriod;
  for (int i = 0; i < cells; ++i) {
    const double bottom = top + height - i * kSegmentPeriod;
    const double cellTop = bottom - (kSegmentPeriod - kSegmentGap);
    // The cell is inset by 2 pixels on the left and right. The colour position runs from 0 for the
    // lowest cell to 1 for the highest; a single cell gets 1, which also avoids dividing by zero.
    Fill(canvas, left, cellTop, left + width, bottom,
         Box(left + 2, cellTop, left + width - 2, bottom, 1.5),
         Solid(colourAt(cells > 1 ? i / (cells - 1.0) : 1.0)));
  }
}

Canvas Meter(int height, const Rgba& low, const Rgba& high) {
  Canvas canvas(kMeterWidth, height);
  // Squaring t keeps the lower cells near the low colour: half way up the mix is 0.25, not 0.5.
  MeterCells(canvas, 0, 0, kMeterWidth, height, [&](double t) { return Mix(low, high, t * t); });
  return canvas;
}

// The turning part of a knob: everything in it is round except the pointer, which marks the
// value 0 (shadows and scales do not turn, so they are in the editor picture).
Canvas KnobCap(const Palette& p, int diameter, double baseAngleDegrees) {
  Canvas canvas(diameter, diameter);
  const double r = diameter / 2.0;
  // The layers go from back to front: dark rim, body, light ring, pointer. The radius stops half a
  // pixel short of the canvas edge, so the anti-aliased ramp ends at the edge and is not cut flat.
  Fill(canvas, 0, 0, diameter, diameter, Circle(r, r, r - 0.5), Solid(Scale(p.c2, 0.7)));
  const double body = r * 0.88;
  Fill(canvas, 0, 0, diameter, diameter, Circle(r, r, body), [&](double x, double y) {
    // Pixels in the edge ramp lie slightly outside the body, so t is held at 1. The shade runs
    // from 1.18 of the mid colour at the centre to 0.86 at the rim.
    const double t = std::min(1.0, std::hypot(x - r, y - r) / body);
    return Mix(Scale(p.c0, 1.18), Scale(p.c0, 0.86), t * t);
  });
  Fill(canvas, 0, 0, diameter, diameter, Ring(r, r, body, 0.75), Solid(WithAlpha(p.c3, 0.55)));
  double dx, dy;
  // Uses the same function as the scale marks in the editor picture, so the unturned pointer aims
  // at the first mark. The angle is converted from degrees here.
  KnobDirection(baseAngleDegrees * kPi / 180, 0, dx, dy);
  // The pointer runs from 34 to 76 percent of the radius, short of the body's edge at 88 percent.
  // Its half width is 2.5 until the diameter passes about 104, then grows with it: at 200 it is
  // 4.8.
  Stroke(canvas, {{r + dx * r * 0.34, r + dy * r * 0.34, r + dx * r * 0.76, r + dy * r * 0.76}},
         std::max(2.5, diameter * 0.024), p.c1);
  return canvas;
}

Canvas Handle(const Palette& p, int width, int height) {
  Canvas canvas(width, height);
  // The body leaves a fifth of the width clear on both sides and a tenth of the height above and
  // below, so the visible handle is smaller than its image.
  const double inset = width * 0.2;
  Fill(canvas, 0, 0, width, height, Box(inset, height * 0.1, width - inset, height * 0.9, 7),
       Solid(Scale(p.c2, 0.8)));
  // Lies 1.5 pixels inside the dark shape with a radius smaller by the same amount, 5.5 for 7, so
  // the border keeps an even width round the corners.
  Fill(canvas, 0, 0, width, height,
       Box(inset + 1.5, height * 0.1 + 1.5, width - inset - 1.5, height * 0.9 - 1.5, 5.5),
       [&](double, double y) { return Mix(Scale(p.c1, 1.08), Scale(p.c1, 0.88), y / height); });
  // Three short grip lines, 6 pixels apart, at the middle and on both sides of it.
  for (int i = -1; i <= 1; ++i) {
    const double y = height / 2.0 + i * 6;
    Stroke(canvas, {{width * 0.38, y, width * 0.62, y}}, 1.0, p.c3);
  }
  return canvas;
}

// Draws the empty track or the lit bar on a canvas of the same size. The lit bar is inset by 3
// pixels and clear around it, so placed over the empty track it leaves the rim and a dark edge
// visible.
Canvas Track(const Palette& p, int width, int height, bool lit) {
  Canvas canvas(width, height);
  // With a radius of half the height the ends are full half circles.
  const double radius = height / 2.0;
  if (!lit) {
    Fill(canvas, 0, 0, width, height, Box(0, 0, width, height, radius), Solid(Scale(p.c0, 0.9)));
    Fill(canvas, 0, 0, width, height, Box(1.5, 1.5, width - 1.5, height - 1.5, radius - 1.5),
         Solid(Scale(p.c2, 0.55)));
  } else {
    // The gradient is tied to x over the whole width, so a column of the bar has the same colour
    // however much of the image is shown.
    Fill(canvas, 0, 0, width, height, Box(3, 3, width - 3, height - 3, radius - 3),
         [&](double x, double) { return Mix(p.c3, p.c1, x / width); });
  }
  return canvas;
}

// Two frames, off above on, of a sliding switch.
Canvas Switch(const Palette& p, int width, int frameHeight) {
  Canvas canvas(width, 2 * frameHeight);
  for (int frame = 0; frame < 2; ++frame) {
    const double top = frame * frameHeight;
    // The frame is inset by 2 pixels on each side, so this radius makes the ends half circles and
    // the edge ramp does not spill into the other frame. At a frame height of 40 and a width of
    // 80, r is 18, the knob's radius 14, and its centre lies at x 20 when off and 60 when on.
    const double r = frameHeight / 2.0 - 2;
    Fill(canvas, 0, top, width, top + frameHeight,
         Box(2, top + 2, width - 2, top + frameHeight - 2, r),
         Solid(frame == 0 ? Scale(p.c0, 0.9) : p.c3));
    Fill(canvas, 0, top, width, top + frameHeight,
         Box(3.5, top + 3.5, width - 3.5, top + frameHeight - 3.5, r - 1.5),
         Solid(frame == 0 ? Scale(p.c2, 0.6) : Scale(p.c3, 0.85)));
    const double knobX = frame == 0 ? 2 + r : width - 2 - r;
    Fill(canvas, 0, top, width, top + frameHeight, Circle(knobX, top + frameHeight / 2.0, r - 4),
         Solid(frame == 0 ? p.c0 : p.c1));
  }
  return canvas;
}

void Ticks(Canvas& canvas, const Knob& k, double inner, double outer, int count, const Rgba& minor,
           const Rgba& major) {
  // count must be at least 2, because the position below is divided by count - 1.
  const double b = k.control->baseAngle * kPi / 180;
  for (int i = 0; i < count; ++i) {
    double dx, dy;
    KnobDirection(b, i / (count - 1.0), dx, dy);
    // The first, the last and the middle mark are the major ones: with 11 marks these are 0, 5 and
    // 10. An even count has no middle mark. Major marks start 3 pixels nearer the knob and end on
    // the same circle as the others.
    const bool big = i == 0 || i == count - 1 || 2 * i == count - 1;
    const double from = big ? inner - 3 : inner;
    Stroke(canvas,
           {{k.cx() + dx * from, k.cy() + dy * from, k.cx() + dx * outer, k.cy() + dy * outer}},
           big ? 1.6 : 1.1, big ? major : minor);
  }
}

void KnobSurround(Canvas& canvas, const Palette& p, const Knob& k, const std::string& label) {
  const double r = k.diameter / 2.0;
  // The shadow lies 5 pixels below the knob. A softness of 10 spreads its edge 5 pixels past the
  // radius, and the margins of 20 and 26 pixels leave room for that.
  Fill(canvas, k.cx() - r - 20, k.cy() - r - 20, k.cx() + r + 20, k.cy() + r + 26,
       Circle(k.cx(), k.cy() + 5, r + 2), Solid(WithAlpha(Scale(p.c2, 0.35), 0.8)), 10.0);
  // The marks start 9 pixels outside the knob and are 8 pixels long until the radius passes about
  // 67, then 12 percent of it.
  Ticks(canvas, k, r + 9, r + 9 + std::max(8.0, r * 0.12), 11, p.c0, p.c3);
  if (!label.empty()) Text(canvas, label, k.cx(), k.control->y - 42, 2.6, 1.6, 1.3, p.c3);
}

Canvas Picture(const Layout& layout, const Palette& p) {
  const Knob mix = Knobs(layout, "MixKnob")[0];
  // The descriptor gives no size for the picture, so it follows from the mix knob, which is taken
  // to sit in the horizontal middle. A knob centre at 500 gives a width of 1000, and the picture
  // is square.
  const int width = static_cast<int>(std::lround(2 * mix.cx()));
  const int height = width;
  for (const Control& c : layout.controls) {
    // Controls without a stated size have width and height 0 here, so for them this tests just the
    // position. A layout that does not fit the derived square ends the build and is not drawn
    // clipped.
    if (c.x < 0 || c.y < 0 || c.x + c.width > width || c.y + c.height > height) {
      throw Failure("a control of target " + std::to_string(c.target) +
                    " lies outside the editor picture");
    }
  }
  Canvas canvas(width, height);
  const Rgba top = Scale(p.c2, 1.18), bottom = Scale(p.c2, 0.78);
  // A constant distance of -1 gives full coverage at every pixel, so this lays the background
  // gradient that everything later is painted on.
  Fill(
      canvas, 0, 0, width, height, [](double, double) { return -1.0; },
      [&](double, double y) { return Mix(top, bottom, y / height); });
  // The absolute value of the box distance makes an outline of its edge, 1.5 pixels wide and half
  // on either side of it, as Ring does for a circle.
  Fill(
      canvas, 0, 0, width, height,
      [&](double x, double y) {
        return std::fabs(Box(18, 18, width - 18, height - 18, 22)(x, y)) - 0.75;
      },
      Solid(WithAlpha(p.c0, 0.7)));

  // Title, brand and the rule under them.
  const Control& menu = One(layout, "mode menu", [](const Control& c) { return c.type == "menu"; });
  // The title block hangs on the menu: the title is centred at 42 percent of the menu's top, the
  // brand 44 pixels lower, the rule 24 pixels above the menu. Moving the menu in the descriptor
  // moves them too.
  const double middle = width / 2.0;
  Text(canvas, "OMBRIVOX", middle, menu.y * 0.42, 7.0, 2.2, 2.6, p.c1);
  Text(canvas, "BRISVANE", middle, menu.y * 0.42 + 44, 2.4, 2.4, 1.1, p.c3);
  Stroke(canvas, {{middle - 420, menu.y - 24.0, middle + 420, menu.y - 24.0}}, 0.6,
         WithAlpha(p.c0, 0.8));

  // The mode menu's field and its arrow.
  const double mr = menu.x + menu.width, mb = menu.y + menu.height;
  Fill(canvas, menu.x, menu.y, mr, mb, Box(menu.x, menu.y, mr, mb, 10), Solid(p.c0));
  Fill(canvas, menu.x, menu.y, mr, mb, Box(menu.x + 1.5, menu.y + 1.5, mr - 1.5, mb - 1.5, 8.5),
       Solid(Scale(p.c2, 0.7)));
  // The arrow is centred in the strip that arrowWidth cuts off at the menu's right end. With no
  // arrowwidth in the descriptor the strip is empty and the arrow lies on the right edge.
  const double arrowLeft = mr - menu.arrowWidth, ay = (menu.y + mb) / 2.0,
               ax = (arrowLeft + mr) / 2.0;
  Stroke(canvas, {{arrowLeft, menu.y + 10.0, arrowLeft, mb - 10.0}}, 0.6, p.c0);
  Stroke(canvas, {{ax - 9, ay - 4, ax, ay + 5}, {ax, ay + 5, ax + 9, ay - 4}}, 1.8, p.c3);

  // Value texts sit on dark fields.
  for (const Control* u : Find(layout, [](const Control& c) { return c.type == "units"; })) {
    // The field is 4 pixels smaller than the text's rectangle on each side, so neighbouring fields
    // do not touch.
    Fill(canvas, u->x, u->y, u->x + u->width, u->y + u->height,
         Box(u->x + 4, u->y + 4, u->x + u->width - 4, u->y + u->height - 4, 8),
         Solid(Scale(p.c2, 0.72)));
  }

  // The dry/wet slider: labels at both ends of the track.
  const Control& track =
      One(layout, "slider track", [](const Control& c) { return c.image == "SliderBackground"; });
  const Control& slider =
      One(layout, "slider", [](const Control& c) { return c.type == "slider"; });
  const double trackMiddle = track.y + track.height / 2.0;
  Text(canvas, "DRY", slider.x - 34, trackMiddle, 2.6, 1.6, 1.3, p.c3);
  Text(canvas, "WET", slider.x + slider.width + 36, trackMiddle, 2.6, 1.6, 1.3, p.c3);

  const Control& invert =
      One(layout, "invert switch", [](const Control& c) { return c.image == "Invert"; });
  // Text centres what it draws, so half the label's width is subtracted to put its right end 16
  // pixels left of the switch. The unit and gap given to TextWidth must match those in the Text
  // call, or the distance is off.
  Text(canvas, "INVERT", invert.x - 16 - TextWidth("INVERT", 2.4, 1.6) / 2,
       invert.y + invert.height / 2.0, 2.4, 1.6, 1.2, p.c3);

  // Knob shadows and scales; the A/B knob names its two ends.
  KnobSurround(canvas, p, mix, "");
  // Puts the two letters outside the scale marks, 42 pixels from the knob's edge, in line with the
  // ends of the sweep.
  const double mr0 = mix.diameter / 2.0 + 42;
  double dx, dy;
  KnobDirection(mix.control->baseAngle * kPi / 180, 0, dx, dy);
  Text(canvas, "A", mix.cx() + dx * mr0, mix.cy() + dy * mr0, 3.2, 1.6, 1.6, p.c1);
  // The sweep ends at the mirror image of its start, so negating dx alone leads from A's place to
  // B's.
  Text(canvas, "B", mix.cx() - dx * mr0, mix.cy() + dy * mr0, 3.2, 1.6, 1.6, p.c1);
  const std::vector<Knob> gains = Knobs(layout, "InGain");
  // Which input a gain knob belongs to is told by its side of the picture and not by its target
  // number, so the two knobs must stay on either side of the middle.
  for (const Knob& k : gains) KnobSurround(canvas, p, k, k.cx() < middle ? "A GAIN" : "B GAIN");
  KnobSurround(canvas, p, Knobs(layout, "OutGain")[0], "OUT");

  // Meter wells with their unlit cells.
  for (const Control* m : Find(layout, [](const Control& c) {
         // Meters are known by having a highlight image, but neither a type nor a plain image. The
         // slider track has a plain image and so is not taken for one.
         return !c.imageHighlight.empty() && c.type.empty() && c.image.empty();
       })) {
    // The width comes from the constant and not from the control, as in Meter, so that well and
    // image agree. The control supplies position and height.
    const double l = m->x, t = m->y, r = m->x + kMeterWidth, b = m->y + m->height;
    Fill(canvas, l - 7, t - 7, r + 7, b + 7, Box(l - 6, t - 6, r + 6, b + 6, 6),
         Solid(Scale(p.c2, 0.55)));
    // The colour ignores the cell's position, so the unlit cells share one shade.
    MeterCells(canvas, l, t, kMeterWidth, m->height, [&](double) { return Scale(p.c2, 1.25); });
    Text(canvas, m->x + kMeterWidth / 2.0 < middle ? "A" : "B", l + kMeterWidth / 2.0, t - 26, 2.6,
         1.6, 1.3, p.c3);
  }
  return canvas;
}

// ---- the image format ----

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  // Writes the lowest byte first whatever the machine's own order: 300 becomes 2C 01 00 00 in
  // hexadecimal. The shifts are made on the unsigned value.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

std::vector<uint8_t> Pixels(const Canvas& canvas) {
  std::vector<uint8_t> bgra(static_cast<std::size_t>(canvas.width) * canvas.height * 4);
  for (std::size_t i = 0; i < bgra.size() / 4; ++i) {
    const double* p = &canvas.px[i * 4];
    // The stored colours are divided by this alpha to make them straight again. A pixel with alpha
    // 0 has no colour to recover and is written as four zeros, which also avoids dividing by zero.
    // A half-covered white pixel holds 0.5 throughout and becomes 255, 255, 255, 128.
    const double a = std::clamp(p[3], 0.0, 1.0);
    const auto channel = [&](double premultiplied) {
      return a > 0
                 ? static_cast<uint8_t>(std::lround(std::clamp(premultiplied / a, 0.0, 1.0) * 255))
                 : uint8_t{0};
    };
    // Red and blue change places here: the canvas holds red first, the file blue first.
    bgra[i * 4 + 0] = channel(p[2]);
    bgra[i * 4 + 1] = channel(p[1]);
    bgra[i * 4 + 2] = channel(p[0]);
    bgra[i * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
  }
  return bgra;
}

// Type 0: the header, then the pixels as one zlib stream. The reference rows and the two part
// sizes belong to the JPEG form and are 0; the reserved bytes are those of a default header.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  // compressBound gives the largest size the result can have, so one call with one buffer is
  // enough. compress2 replaces packedSize with the size actually used, and the buffer is cut to
  // that.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw Failure("zlib could not compress the pixels");
  }
  packed.resize(packedSize);
  return packed;
}

std::vector<uint8_t> EncodeYImg(const Canvas& canvas) {
  const std::vector<uint8_t> raw = Pixels(canvas);
  const std::vector<uint8_t> packed = Deflate(raw);
  const uLongf packedSize = static_cast<uLongf>(packed.size());
  // The four letters, six 32-bit numbers and eight reserved bytes make 4 + 24 + 8 = 36, the offset
  // at which the check below starts reading. Adding a field means changing both.
  std::vector<uint8_t> out = {'Y', 'I', 'M', 'G'};
  PutInt32(out, canvas.width);
  PutInt32(out, canvas.height);
  PutInt32(out, 0);
  PutInt32(out, 0);
  PutInt32(out, 0);
  PutInt32(out, 0);
  out.insert(out.end(), 8, 0xFF);
  out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));

  // What the library carries must decode to exactly these pixels.
  std::vector<uint8_t> back(raw.size() + 1);
  uLongf backSize = static_cast<uLongf>(back.size());
  if (uncompress(back.data(), &backSize, out.data() + 36, static_cast<uLong>(out.size() - 36)) !=
          Z_OK ||
      backSize != raw.size() || !std::equal(raw.begin(), raw.end(), back.begin())) {
    throw Failure("the encoded image does not read back as the same pixels");
  }
  return out;
}

// ---- output ----

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  // The data goes to a temporary name first and is renamed once complete, so a write that fails
  // half way does not leave a damaged file under the real name, where a build could pick it up.
  // The folder has to exist, as fopen does not create it.
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  // fclose is called even after a failed write, and its result counts too, because buffered data
  // may reach the disk only then.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

struct Image {
  std::string id;
  // Empty bytes mean that there is no picture; Source then writes a null entry for the id.
  std::vector<uint8_t> bytes;
};

// What a generated source declares: its header, the record type of the table and the
// function that returns the table.
struct SourceKind {
  const char* origin;
  const char* header;
  const char* type;
  const char* function;
};

constexpr SourceKind kProductImages = {"from descriptor.xml; change the tool or that document",
                                       "product/yproductdata.h", "YEmbeddedImage",
                                       "GetEmbeddedImages"};
constexpr SourceKind kFileIcons = {"; change the tool", "gui/image/ybuiltinicons.h", "YBuiltinIcon",
                                   "GetBuiltinFileIcons"};
constexpr SourceKind kStyleIcons = {"; change the tool", "gui/style/ybuiltinstyleicons.h",
                                    "YBuiltinStyleIcon", "GetBuiltinStyleIcons"};

// Builds the whole source in memory: one byte array for each image that has data, a table of ids,
// pointers and sizes, and the function that returns the table. The ids go into a comment and a
// string literal as they are, so they must not contain quotes, backslashes or line breaks.
std::string Source(const std::vector<Image>& images, const SourceKind& kind) {
  std::string out = std::string("// Generated by ombrivox-makeimages") + kind.origin + ".\n";
  out += std::string("#include \"") + kind.header + "\"\n\nnamespace {\n";
  // Holds a byte as decimal text: the longest is "255," with its terminator, 5 characters.
  char number[8];
  for (std::size_t n = 0; n < images.size(); ++n) {
    // The arrays are numbered by position in the list, so an image without data leaves a gap in
    // the numbers; the table loop below uses the same index and skips the same ones.
    if (images[n].bytes.empty()) continue;
    out += "\n// " + images[n].id + "\nalignas(16) const unsigned char kImage" + std::to_string(n) +
           "[] = {";
    const std::vector<uint8_t>& b = images[n].bytes;
    for (std::size_t i = 0; i < b.size(); ++i) {
      out += i % 20 == 0 ? "\n    " : "";
      std::snprintf(number, sizeof(number), "%u,", b[i]);
      out += number;
    }
    out += "\n};\n";
  }
  out += std::string("\nconst ") + kind.type + " kImages[] = {\n";
  for (std::size_t n = 0; n < images.size(); ++n) {
    if (images[n].bytes.empty()) {
      out += "    {\"" + images[n].id + "\", nullptr, 0},\n";
      continue;
    }
    out += "    {\"" + images[n].id + "\", kImage" + std::to_string(n) + ", sizeof(kImage" +
           std::to_string(n) + ")},\n";
  }
  // A row of nulls closes the table and marks its end, as the function returns a bare pointer
  // without a count.
  out += "    {nullptr, nullptr, 0},\n};\n\n}  // namespace\n\n";
  out += std::string("const ") + kind.type + "* " + kind.function + "() { return kImages; }\n";
  return out;
}

std::vector<Image> MakeImages(const Layout& layout) {
  const Palette p{layout.colour[0], layout.colour[1], layout.colour[2], layout.colour[3]};
  std::vector<Image> images;
  // Encodes the image at once, with its read-back check, so the first bad image stops the run. The
  // order of the calls below is the order of the table.
  const auto add = [&](const std::string& id, const Canvas& canvas) {
    images.push_back({id, EncodeYImg(canvas)});
  };

  add("plugin", Picture(layout, p));

  // The handle travels the slider's width; the track runs between the handle's centres at
  // both ends, so the handle is twice the track's inset wide and centred on the track.
  const Control& track =
      One(layout, "slider track", [](const Control& c) { return c.image == "SliderBackground"; });
  const Control& slider =
      One(layout, "slider", [](const Control& c) { return c.type == "slider"; });
  // With a slider at x 100, y 200 and 400 wide, and a track at x 120, y 215 and 10 high, the
  // handle is 2 * 20 = 40 wide and 2 * 15 + 10 = 40 high, and the track image is 400 - 40 = 360
  // wide.
  const int handleWidth = 2 * (track.x - slider.x);
  const int trackWidth = slider.width - handleWidth;
  const int handleHeight = 2 * (track.y - slider.y) + track.height;
  // A handle lower than the track means that the track starts above the slider. These tests also
  // keep zero and negative sizes from reaching a Canvas.
  if (handleWidth < 8 || trackWidth < 8 || handleHeight < track.height || track.height < 4) {
    throw Failure("the slider track does not lie inside the slider");
  }
  add("Handle", Handle(p, handleWidth, handleHeight));

  // The first knob stands for the others with this image, since Knobs has checked that they agree.
  const Knob gain = Knobs(layout, "InGain")[0];
  add("InGain", KnobCap(p, gain.diameter, gain.control->baseAngle));

  const Control& invert =
      One(layout, "invert switch", [](const Control& c) { return c.image == "Invert"; });
  if (invert.count != 2 || invert.height < 12) throw Failure("the invert switch needs two frames");
  // The frame is drawn twice as wide as it is high; a width in the descriptor is not consulted.
  add("Invert", Switch(p, 2 * invert.height, invert.height));

  // Both meter images need exactly one control, found by its highlight image, and a height for at
  // least one cell of 8 rows.
  const auto meterHeight = [&](const std::string& id) {
    const int h =
        One(layout, id + " meter", [&](const Control& c) { return c.imageHighlight == id; }).height;
    if (h < kSegmentPeriod) throw Failure("the meter " + id + " needs a height");
    return h;
  };
  // The meter colours are fixed here and do not follow the descriptor's palette.
  add("MeterRed", Meter(meterHeight("MeterRed"), {0.62, 0.12, 0.10, 1}, {1.0, 0.30, 0.24, 1}));
  add("MeterYellow",
      Meter(meterHeight("MeterYellow"), {0.70, 0.52, 0.08, 1}, {1.0, 0.86, 0.30, 1}));

  const Knob mix = Knobs(layout, "MixKnob")[0];
  add("MixKnob", KnobCap(p, mix.diameter, mix.control->baseAngle));
  const Knob out = Knobs(layout, "OutGain")[0];
  add("OutGain", KnobCap(p, out.diameter, out.control->baseAngle));

  // The two tracks are made with the same size, so they can lie over each other.
  add("SliderBackground", Track(p, trackWidth, track.height, false));
  add("SliderHighlight", Track(p, trackWidth, track.height, true));
  return images;
}


// ---- the file selector's icons ----

constexpr int kIconSize = 32;

const Rgba kFolderBack{0.80, 0.58, 0.20, 1}, kFolderFront{0.96, 0.74, 0.30, 1};
const Rgba kPaper{0.97, 0.97, 0.95, 1}, kPaperEdge{0.55, 0.57, 0.60, 1}, kInk{0.25, 0.30, 0.40, 1};

Canvas Folder() {
  Canvas c(kIconSize, kIconSize);
  // The tab and the back come first and the front starts 3 rows lower, so a strip of the back
  // stays visible above it.
  Fill(c, 3, 6, 14, 11, Box(3, 6, 14, 11, 1.5), Solid(kFolderBack));
  Fill(c, 3, 9, 29, 27, Box(3, 9, 29, 27, 1.5), Solid(kFolderBack));
  Fill(c, 3, 12, 29, 27, Box(3, 12, 29, 27, 1.5), Solid(kFolderFront));
  return c;
}

// A page with a folded corner; the kinds draw their sign on it.
Canvas Page() {
  Canvas c(kIconSize, kIconSize);
  // The darker sheet is drawn first and the paper one pixel smaller on top, which leaves a thin
  // outline. The slanted line marks the folded corner.
  Fill(c, 6, 3, 26, 29, Box(6, 3, 26, 29, 1.5), Solid(kPaperEdge));
  Fill(c, 7, 4, 25, 28, Box(7, 4, 25, 28, 1), Solid(kPaper));
  Stroke(c, {{19, 4, 25, 10}}, 0.6, kPaperEdge);
  return c;
}

// Each icon starts from a fresh folder or page and gets its sign on top. The coordinates are
// pixels of the 32 by 32 canvas, so a change of kIconSize would not scale the drawings. The ids
// and their order go into the generated table.
std::vector<Image> MakeIcons() {
  std::vector<Image> icons;
  const auto add = [&](const std::string& id, const Canvas& canvas) {
    icons.push_back({id, EncodeYImg(canvas)});
  };
  const Rgba sign{0.45, 0.28, 0.05, 1};
  Canvas home = Folder();
  Stroke(home, {{10, 20, 16, 15}, {16, 15, 22, 20}, {12, 19, 12, 24}, {20, 19, 20, 24},
                {12, 24, 20, 24}},
         1.0, sign);
  add("home", home);
  Canvas documents = Folder();
  Stroke(documents, {{11, 17, 21, 17}, {11, 20, 21, 20}, {11, 23, 18, 23}}, 0.8, sign);
  add("documents", documents);
  Canvas downloads = Folder();
  Stroke(downloads, {{16, 14, 16, 24}, {12, 20, 16, 24}, {16, 24, 20, 20}}, 1.1, sign);
  add("downloads", downloads);
  Canvas desktop = Folder();
  Stroke(desktop, {{10, 15, 22, 15}, {22, 15, 22, 22}, {22, 22, 10, 22}, {10, 22, 10, 15},
                   {16, 22, 16, 25}, {13, 25, 19, 25}},
         0.8, sign);
  add("desktop", desktop);
  add("folder", Folder());
  Canvas audio = Page();
  Fill(audio, 9, 19, 17, 25, Circle(13, 22, 2.8), Solid(kInk));
  Stroke(audio, {{15.5, 22, 15.5, 11}, {15.5, 11, 21, 13}}, 0.9, kInk);
  add("audio", audio);
  Canvas image = Page();
  Fill(image, 17, 8, 23, 14, Circle(20, 11, 2.2), Solid({0.90, 0.60, 0.15, 1}));
  Stroke(image, {{9, 25, 14, 17}, {14, 17, 18, 23}, {18, 23, 20, 20}, {20, 20, 23, 25}}, 1.0,
         {0.20, 0.50, 0.30, 1});
  add("image", image);
  Canvas text = Page();
  Stroke(text, {{10, 12, 17, 12}, {10, 16, 22, 16}, {10, 20, 22, 20}, {10, 24, 19, 24}}, 0.7,
         kInk);
  add("text", text);
  add("file", Page());
  return icons;
}


// ---- the style's icons ----

// An icon drawn on a 16-unit grid: strokes (x0, y0, x1, y1 with a half width) and filled
// shapes; the same drawing makes the small (13 pixel) and the large (32 pixel) set.
struct IconPart {
  enum Kind { kStroke, kDisc, kRing, kBox, kTriangle } kind;
  // The meaning depends on the kind. A stroke has its ends in a to d and its half width in w; a
  // disc its centre in a and b and its radius in c; a ring adds its half width in w; a box has its
  // left, top, right and bottom edges in a to d; a triangle has three corners in a to f. Numbers a
  // kind does not use are 0.
  double a, b, c, d, e, f, w;
};
struct IconDrawing {
  const char* name;
  std::vector<IconPart> parts;
};

// This and the next four functions fill an IconPart in the order DrawParts reads it, so a change
// to one side needs the same change on the other.
IconPart S(double x0, double y0, double x1, double y1, double w = 1.1) {
  return {IconPart::kStroke, x0, y0, x1, y1, 0, 0, w};
}
IconPart D(double cx, double cy, double r) { return {IconPart::kDisc, cx, cy, r, 0, 0, 0, 0}; }
IconPart R(double cx, double cy, double r, double w = 0.9) { return {IconPart::kRing, cx, cy, r, 0, 0, 0, w}; }
IconPart B(double l, double t, double r, double b) { return {IconPart::kBox, l, t, r, b, 0, 0, 0}; }
IconPart T(double x0, double y0, double x1, double y1, double x2, double y2) {
  return {IconPart::kTriangle, x0, y0, x1, y1, x2, y2, 0};
}

// Composite parts: an outlined box, an arc (degrees, 0 to the right, clockwise on screen) as
// short strokes, a five-pointed star filled or outlined, and parts joined into one list.
using Parts = std::vector<IconPart>;
Parts F(double l, double t, double r, double b, double w = 0.8) {
  // The strokes are centred on the edges, so the outline reaches w past the given box. Their round
  // caps close the corners.
  return {S(l, t, r, t, w), S(r, t, r, b, w), S(r, b, l, b, w), S(l, b, l, t, w)};
}
Parts A(double cx, double cy, double r, double from, double to, double w = 0.9) {
  Parts parts;
  // Steps of at most 15 degrees, and at least 2 of them: -80 to 180 is 260 degrees and gives 18.
  // Angles may pass 360, as in 180 to 405. Neighbouring strokes share an end point, so the arc has
  // no gaps.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(to - from) / 15)));
  const double pi = std::acos(-1.0);
  for (int i = 0; i < steps; ++i) {
    const double a0 = (from + (to - from) * i / steps) * pi / 180;
    const double a1 = (from + (to - from) * (i + 1) / steps) * pi / 180;
    parts.push_back(S(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
                      cy + r * std::sin(a1), w));
  }
  return parts;
}
Parts Star(double cx, double cy, double outer, double inner, bool filled) {
  const double pi = std::acos(-1.0);
  double x[10], y[10];
  for (int i = 0; i < 10; ++i) {
    // The ten corners start at the top and go round in steps of 36 degrees, even ones on the outer
    // radius and odd ones on the inner.
    const double a = (-90 + 36 * i) * pi / 180, r = i % 2 == 0 ? outer : inner;
    x[i] = cx + r * std::cos(a);
    y[i] = cy + r * std::sin(a);
  }
  // Filled, a disc over the middle hides the seams between the triangles.
  Parts parts;
  if (filled) parts.push_back(D(cx, cy, inner + 0.3));
  for (int i = 0; i < 10; ++i) {
    const int j = (i + 1) % 10;
    if (!filled) {
      parts.push_back(S(x[i], y[i], x[j], y[j], 0.7));
    } else if (i % 2 == 0) {
      // The corner before i, with 9 added in place of -1 so that corner 0 wraps to 9. Each outer
      // corner yields two triangles, the point itself and the piece from its base to the centre;
      // five such pairs fill the star.
      const int before = (i + 9) % 10;
      parts.push_back(T(x[before], y[before], x[i], y[i], x[j], y[j]));
      parts.push_back(T(cx, cy, x[before], y[before], x[j], y[j]));
    }
  }
  return parts;
}
// Keeps the order of the lists, which is the order in which DrawParts paints them.
Parts J(std::initializer_list<Parts> lists) {
  Parts joined;
  for (const Parts& list : lists) joined.insert(joined.end(), list.begin(), list.end());
  return joined;
}

// Inside when on the same side of all three edges; the distance of the nearest edge outside.
Distance Triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
  return [=](double x, double y) {
    const double area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    // The sign of the area tells which way round the corners go. Multiplying by it makes the
    // inside negative for both directions, so the table may list corners either way.
    const double sign = area < 0 ? -1 : 1;
    double worst = -1e9;
    const double p[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    for (int i = 0; i < 3; ++i) {
      const double* a = p[i];
      const double* b = p[(i + 1) % 3];
      const double ex = b[0] - a[0], ey = b[1] - a[1];
      const double length = std::hypot(ex, ey);
      // The signed distance from one edge's line; the largest of the three decides. For corners
      // (0, 0), (10, 0), (0, 10) the point (2, 2) gives -2, -4.24 and -2, so the result is -2. The
      // corners must differ, as a zero length would divide by zero.
      worst = std::max(worst, -sign * (ex * (y - a[1]) - ey * (x - a[0])) / length);
    }
    return worst;
  };
}

// The table is built once and searched by name, so its order does not matter, but the names must
// match those in the icon-name table exactly. Coordinates and half widths are in units of the
// 16-unit grid.
const std::vector<IconDrawing>& IconDrawings() {
  static const std::vector<IconDrawing> drawings = {
      {"left", {S(10, 3, 5, 8, 1.4), S(5, 8, 10, 13, 1.4)}},
      {"right", {S(6, 3, 11, 8, 1.4), S(11, 8, 6, 13, 1.4)}},
      {"up", {S(3, 10, 8, 5, 1.4), S(8, 5, 13, 10, 1.4)}},
      {"down", {S(3, 6, 8, 11, 1.4), S(8, 11, 13, 6, 1.4)}},
      {"leftthin", {S(10, 3, 5, 8, 0.7), S(5, 8, 10, 13, 0.7)}},
      {"rightthin", {S(6, 3, 11, 8, 0.7), S(11, 8, 6, 13, 0.7)}},
      {"upthin", {S(3, 10, 8, 5, 0.7), S(8, 5, 13, 10, 0.7)}},
      {"downthin", {S(3, 6, 8, 11, 0.7), S(8, 11, 13, 6, 0.7)}},
      {"righttriangle", {T(5, 3, 12, 8, 5, 13)}},
      {"lefttriangle", {T(11, 3, 4, 8, 11, 13)}},
      {"uptriangle", {T(3, 11, 8, 4, 13, 11)}},
      {"downtriangle", {T(3, 5, 13, 5, 8, 12)}},
      {"add", {S(8, 3, 8, 13, 1.2), S(3, 8, 13, 8, 1.2)}},
      {"delete", {S(4, 4, 12, 12, 1.2), S(12, 4, 4, 12, 1.2)}},
      {"list", {D(3, 4, 1), D(3, 8, 1), D(3, 12, 1), S(6, 4, 13, 4, 0.8), S(6, 8, 13, 8, 0.8), S(6, 12, 13, 12, 0.8)}},
      {"minus", {S(3, 8, 13, 8, 1.2)}},
      {"mul", {S(4, 4, 12, 12, 1.1), S(12, 4, 4, 12, 1.1)}},
      {"div", {S(3, 8, 13, 8, 1.1), D(8, 4, 1.3), D(8, 12, 1.3)}},
      {"close", {S(4, 4, 12, 12, 1.2), S(12, 4, 4, 12, 1.2)}},
      {"maximize", {S(3, 3, 13, 3, 1.3), S(13, 3, 13, 13, 0.8), S(13, 13, 3, 13, 0.8), S(3, 13, 3, 3, 0.8)}},
      {"unmaximize", {S(5, 2, 14, 2, 0.8), S(14, 2, 14, 11, 0.8), S(2, 5, 11, 5, 1.2), S(11, 5, 11, 14, 0.8),
                      S(11, 14, 2, 14, 0.8), S(2, 14, 2, 5, 0.8)}},
      {"minimize", {S(3, 12, 13, 12, 1.3)}},
      {"collapse", {S(3, 10, 8, 5, 1.3), S(8, 5, 13, 10, 1.3)}},
      {"collapseh", {S(10, 3, 5, 8, 1.3), S(5, 8, 10, 13, 1.3)}},
      {"fullscreen", {S(2, 6, 2, 2, 1), S(2, 2, 6, 2, 1), S(10, 2, 14, 2, 1), S(14, 2, 14, 6, 1), S(14, 10, 14, 14, 1),
                      S(14, 14, 10, 14, 1), S(6, 14, 2, 14, 1), S(2, 14, 2, 10, 1)}},
      {"showpopup", {T(3, 6, 13, 6, 8, 11)}},
      {"ok", {S(3, 8, 7, 12, 1.3), S(7, 12, 13, 4, 1.3)}},
      {"cancel", {S(4, 4, 12, 12, 1.3), S(12, 4, 4, 12, 1.3)}},
      {"play", {T(4, 2, 13, 8, 4, 14)}},
      {"pause", {B(4, 3, 7, 13), B(9, 3, 12, 13)}},
      {"record", {D(8, 8, 5)}},
      {"stop", {B(3.5, 3.5, 12.5, 12.5)}},
      {"bullet1", {D(8, 8, 3)}},
      {"bullet2", {R(8, 8, 2.6, 0.8)}},
      {"bullet3", {B(5, 5, 11, 11)}},
      {"checkboxoff", {S(2, 2, 14, 2, 0.8), S(14, 2, 14, 14, 0.8), S(14, 14, 2, 14, 0.8), S(2, 14, 2, 2, 0.8)}},
      {"checkboxon", {S(2, 2, 14, 2, 0.8), S(14, 2, 14, 14, 0.8), S(14, 14, 2, 14, 0.8), S(2, 14, 2, 2, 0.8),
                      S(5, 8, 7, 11, 1.1), S(7, 11, 11, 5, 1.1)}},
      {"checkboxgrayed", {S(2, 2, 14, 2, 0.8), S(14, 2, 14, 14, 0.8), S(14, 14, 2, 14, 0.8), S(2, 14, 2, 2, 0.8),
                          B(5, 7, 11, 9)}},
      {"search", {R(7, 7, 4, 1), S(10, 10, 14, 14, 1.3)}},
      {"zoomin", {R(7, 7, 4.5, 0.9), S(10.5, 10.5, 14, 14, 1.2), S(5, 7, 9, 7, 0.8), S(7, 5, 7, 9, 0.8)}},
      {"zoomout", {R(7, 7, 4.5, 0.9), S(10.5, 10.5, 14, 14, 1.2), S(5, 7, 9, 7, 0.8)}},
      {"menu", {S(3, 4, 13, 4, 1), S(3, 8, 13, 8, 1), S(3, 12, 13, 12, 1)}},
      {"grid", {S(6, 2, 6, 14, 0.7), S(10, 2, 10, 14, 0.7), S(2, 6, 14, 6, 0.7), S(2, 10, 14, 10, 0.7)}},
      {"eq", {S(4, 2, 4, 14, 0.6), S(8, 2, 8, 14, 0.6), S(12, 2, 12, 14, 0.6), B(2.5, 9, 5.5, 11), B(6.5, 4, 9.5, 6),
              B(10.5, 7, 13.5, 9)}},
      {"swap", {S(3, 5, 12, 5, 0.9), S(9, 2, 12, 5, 0.9), S(13, 11, 4, 11, 0.9), S(7, 14, 4, 11, 0.9)}},
      {"directory", {B(2, 4, 7, 6), B(2, 6, 14, 13)}},
      {"directoryup", {B(2, 4, 7, 6), B(2, 6, 14, 13)}},
      {"user", {D(8, 5, 3), T(2, 15, 8, 8, 14, 15)}},
      {"clock", {R(8, 8, 6, 0.9), S(8, 8, 8, 4, 0.8), S(8, 8, 11, 9, 0.8)}},
      {"start", {T(5, 2, 13, 8, 5, 14), B(3, 2, 4.5, 14)}},
      {"nextsong", {T(3, 3, 10, 8, 3, 13), B(11, 3, 13, 13)}},
      {"prevsong", {T(13, 3, 6, 8, 13, 13), B(3, 3, 5, 13)}},
      {"reorder", {S(3, 5, 13, 5, 0.9), S(3, 8, 13, 8, 0.9), S(3, 11, 13, 11, 0.9)}},
      {"sort", {T(4, 6, 8, 2, 12, 6), T(4, 10, 12, 10, 8, 14)}},
      {"sortdown", {T(4, 6, 12, 6, 8, 10), S(8, 2, 8, 6, 0.8)}},
      {"panic", {R(8, 8, 6, 1), S(8, 4, 8, 9, 1), D(8, 11.5, 1)}},
      {"bypass", {R(8, 8.5, 5, 1), S(8, 2, 8, 8, 1.1)}},
      {"link", {R(5.5, 8, 3, 0.8), R(10.5, 8, 3, 0.8)}},
      {"signal", {S(2, 8, 4, 4, 0.7), S(4, 4, 6, 12, 0.7), S(6, 12, 8, 3, 0.7), S(8, 3, 10, 13, 0.7), S(10, 13, 12, 6, 0.7),
                  S(12, 6, 14, 8, 0.7)}},
      {"duplicate", J({F(2, 2, 10, 10, 0.7), F(6, 6, 14, 14, 0.7)})},
      {"report", J({F(3, 2, 13, 14, 0.7), {S(5.5, 5, 10.5, 5, 0.6), S(5.5, 8, 10.5, 8, 0.6), S(5.5, 11, 9, 11, 0.6)}})},
      {"eye", J({A(8, 12.1, 8.1, -150, -30, 0.8), A(8, 3.9, 8.1, 30, 150, 0.8), {D(8, 8, 2.2)}})},
      {"rotate-left", J({A(8, 8.5, 5, -80, 180), {T(9.5, 1, 9.5, 6, 5.5, 3.5)}})},
      {"rotate-right", J({A(8, 8.5, 5, 0, 260), {T(6.5, 1, 6.5, 6, 10.5, 3.5)}})},
      {"help", J({A(8, 5.5, 3.3, 180, 405, 1), {S(10.3, 7.8, 8, 9.8, 1), S(8, 9.8, 8, 11, 1), D(8, 13.7, 1.1)}})},
      {"load", {S(8, 1.5, 8, 7, 1), T(4.5, 6, 11.5, 6, 8, 10), S(2, 10, 2, 14, 0.8), S(2, 14, 14, 14, 0.8), S(14, 14, 14, 10, 0.8)}},
      {"save", J({F(2, 2, 14, 14), {B(5, 2, 11, 6), B(4.5, 9, 11.5, 14)}})},
      {"saveas", J({F(2, 2, 11, 11, 0.7), {B(4, 2, 9, 5), S(9.5, 14.5, 14.5, 9.5, 1.1)}})},
      {"download", {S(8, 1.5, 8, 9, 1.1), T(4, 8, 12, 8, 8, 12.5), S(3, 14.5, 13, 14.5, 0.8)}},
      {"upload", {S(8, 6, 8, 12.5, 1.1), T(4, 6.5, 12, 6.5, 8, 1.5), S(3, 14.5, 13, 14.5, 0.8)}},
      {"export", {S(10, 3, 2, 3, 0.8), S(2, 3, 2, 13, 0.8), S(2, 13, 10, 13, 0.8), S(5, 8, 11, 8, 1), T(10.5, 4.5, 10.5, 11.5, 15, 8)}},
      {"import", {S(6, 3, 14, 3, 0.8), S(14, 3, 14, 13, 0.8), S(14, 13, 6, 13, 0.8), S(1, 8, 7, 8, 1), T(6.5, 4.5, 6.5, 11.5, 11, 8)}},
      {"drive", J({F(1.5, 5, 14.5, 11), {D(11.8, 8, 1)}})},
      {"enable", J({A(8, 8.5, 5.5, -55, 235, 1), {S(8, 1.5, 8, 8, 1.1)}})},
      {"pencil", {S(4.5, 11.5, 12.5, 3.5, 1.5), T(1.5, 14.5, 2.6, 10.4, 5.6, 13.4)}},
      {"selector", {S(2, 2, 6, 2, 0.7), S(10, 2, 14, 2, 0.7), S(14, 2, 14, 6, 0.7), S(14, 10, 14, 14, 0.7),
                    S(14, 14, 10, 14, 0.7), S(6, 14, 2, 14, 0.7), S(2, 14, 2, 10, 0.7), S(2, 6, 2, 2, 0.7)}},
      {"eraser", {S(4.5, 11.5, 11.5, 4.5, 2.6), S(2, 14.5, 14, 14.5, 0.6)}},
      {"hand", {B(4, 7, 12, 14), S(5, 7, 5, 3.5, 0.9), S(7.3, 7, 7.3, 2, 0.9), S(9.6, 7, 9.6, 2.5, 0.9),
                S(11.6, 8, 11.6, 4.5, 0.9), S(4.5, 11, 2, 7.5, 0.9)}},
      {"aim", {R(8, 8, 5, 0.8), S(8, 1, 8, 5, 0.7), S(8, 11, 8, 15, 0.7), S(1, 8, 5, 8, 0.7), S(11, 8, 15, 8, 0.7)}},
      {"arrow", {T(3, 1, 3, 14, 12, 10), S(7, 10, 10, 15, 1)}},
      {"undo", J({A(8, 9.5, 4.5, -90, 90), {T(8.5, 2, 8.5, 8, 4.5, 5), S(8, 14, 5, 14, 0.9)}})},
      {"redo", J({A(8, 9.5, 4.5, 90, 270), {T(7.5, 2, 7.5, 8, 11.5, 5), S(8, 14, 11, 14, 0.9)}})},
      {"snaphorizontal", {S(1, 12.5, 15, 12.5, 0.7), B(5, 5, 11, 11)}},
      {"snapvertical", {S(12.5, 1, 12.5, 15, 0.7), B(5, 5, 11, 11)}},
      {"fadeout", {T(2, 3, 2, 13, 14, 13)}},
      {"fadein", {T(14, 3, 14, 13, 2, 13)}},
      {"lock", J({A(8, 7, 3.5, 180, 360, 1), {B(3, 7, 13, 14)}})},
      {"unlock", J({A(11, 6, 3, 180, 360, 1), {B(2, 7, 11, 14)}})},
      {"clipboardcopy", J({F(3, 3, 13, 15), {B(6, 1.5, 10, 4.5), S(5.5, 8, 10.5, 8, 0.6), S(5.5, 11, 10.5, 11, 0.6)}})},
      {"clipboardpaste", J({F(3, 3, 13, 15), {B(6, 1.5, 10, 4.5), S(8, 6, 8, 10, 0.9), T(5.5, 9.5, 10.5, 9.5, 8, 13)}})},
      {"mute", {B(1.5, 6, 4.5, 10), T(3, 8, 9, 2.5, 9, 13.5), S(11, 6, 15, 10, 0.8), S(15, 6, 11, 10, 0.8)}},
      {"repeat", J({A(8, 8, 5, -45, 270), {T(7.5, 0.5, 7.5, 5.5, 11, 3)}})},
      {"rewindleft", {T(8, 3, 1, 8, 8, 13), T(15, 3, 8, 8, 15, 13)}},
      {"rewindright", {T(1, 3, 8, 8, 1, 13), T(8, 3, 15, 8, 8, 13)}},
      {"input", {S(1, 8, 8, 8, 1), T(7.5, 4.5, 7.5, 11.5, 11.5, 8), S(14, 2, 14, 14, 1)}},
      {"sidechain", {S(1, 11.5, 15, 11.5, 0.9), S(8, 1, 8, 6, 0.9), T(5, 5, 11, 5, 8, 9)}},
      {"output", {S(2, 2, 2, 14, 1), S(4, 8, 10.5, 8, 1), T(10, 4.5, 10, 11.5, 14.5, 8)}},
      {"invertphase", {R(8, 8, 5, 0.9), S(3, 13, 13, 3, 0.9)}},
      {"sound", J({{B(1.5, 6, 4.5, 10), T(3, 8, 9, 2.5, 9, 13.5)}, A(9, 8, 3, -50, 50, 0.7), A(9, 8, 5.5, -50, 50, 0.7)})},
      {"zoomdefault", {R(7, 7, 4.5, 0.9), S(10.5, 10.5, 14, 14, 1.2), S(5, 6, 9, 6, 0.6), S(5, 8.5, 9, 8.5, 0.6)}},
      {"parallel", {S(1, 8, 4, 8, 0.8), S(4, 8, 6, 4, 0.8), S(4, 8, 6, 12, 0.8), S(6, 4, 10, 4, 0.8), S(6, 12, 10, 12, 0.8),
                    S(10, 4, 12, 8, 0.8), S(10, 12, 12, 8, 0.8), S(12, 8, 15, 8, 0.8)}},
      {"serial", {S(3, 8, 13, 8, 0.8), D(3, 8, 1.8), D(8, 8, 1.8), D(13, 8, 1.8)}},
      {"feedback", {S(1, 11, 15, 11, 0.8), S(12, 11, 12, 4, 0.8), S(12, 4, 4, 4, 0.8), S(4, 4, 4, 7, 0.8), T(2, 7, 6, 7, 4, 10)}},
      {"www", {R(8, 8, 6, 0.8), S(2, 8, 14, 8, 0.6), S(8, 2, 8, 14, 0.6), S(3.5, 5, 12.5, 5, 0.5), S(3.5, 11, 12.5, 11, 0.5)}},
      {"mail", J({F(1.5, 3.5, 14.5, 12.5), {S(1.5, 3.5, 8, 9, 0.8), S(8, 9, 14.5, 3.5, 0.8)}})},
      {"message", {B(1.5, 2, 14.5, 11), T(4, 10, 9, 10, 4, 15)}},
      {"phone", J({F(4.5, 1.5, 11.5, 14.5), {D(8, 12.3, 0.9), S(6.5, 3.5, 9.5, 3.5, 0.5)}})},
      {"video", {B(1.5, 4.5, 10.5, 11.5), T(10, 8, 15, 4.5, 15, 11.5)}},
      {"audio", {D(5, 12, 2.5), S(7.2, 12, 7.2, 2.5, 0.7), S(7.2, 2.5, 12, 4.5, 1)}},
      {"midi", {R(8, 8, 6, 0.8), D(8, 4.5, 0.9), D(4.5, 8, 0.9), D(11.5, 8, 0.9), D(5.5, 11, 0.9), D(10.5, 11, 0.9)}},
      {"facebook", J({A(10, 5, 3, 180, 270, 1.1), {S(7, 14, 7, 5, 1.1), S(10, 2, 12, 2, 1.1), S(4.5, 7.5, 11, 7.5, 1.1)}})},
      {"twitter", {D(8.5, 8.5, 4), T(11.5, 5.5, 15.5, 4, 13, 8), T(1, 6, 6, 9, 2, 12)}},
      {"youtube", J({F(1.5, 3.5, 14.5, 12.5), {T(6, 5.5, 11, 8, 6, 10.5)}})},
      {"thumbup", {B(2, 7, 5, 14), B(6, 7, 13, 14), S(7, 7, 9, 2, 1.2)}},
      {"thumbdown", {B(2, 2, 5, 9), B(6, 2, 13, 9), S(7, 9, 9, 14, 1.2)}},
      {"starfull", Star(8, 8.5, 7, 2.8, true)},
      {"starempty", Star(8, 8.5, 7, 2.8, false)},
      {"heartfull", {D(5.5, 6, 3.2), D(10.5, 6, 3.2), T(2.5, 7.5, 13.5, 7.5, 8, 14)}},
      {"heartempty", J({A(5.5, 6.5, 3, 135, 360, 0.8), A(10.5, 6.5, 3, 180, 405, 0.8),
                        {S(3.4, 8.6, 8, 13.5, 0.8), S(12.6, 8.6, 8, 13.5, 0.8)}})},
      {"presets", J({F(2, 5, 12, 14, 0.7), {S(4, 3, 14, 3, 0.7), S(14, 3, 14, 12, 0.7)}})},
      {"randomize", J({F(2, 2, 14, 14), {D(5, 5, 1.2), D(8, 8, 1.2), D(11, 11, 1.2)}})},
      {"process", {R(8, 8, 6, 0.8), T(6, 5, 11, 8, 6, 11)}},
      {"settings", {R(8, 8, 3.5, 1.2), S(8, 1.5, 8, 4, 1.2), S(8, 12, 8, 14.5, 1.2), S(1.5, 8, 4, 8, 1.2), S(12, 8, 14.5, 8, 1.2),
                    S(3.4, 3.4, 5.2, 5.2, 1.2), S(10.8, 10.8, 12.6, 12.6, 1.2), S(12.6, 3.4, 10.8, 5.2, 1.2), S(5.2, 10.8, 3.4, 12.6, 1.2)}},
      {"reset", J({A(8, 8.5, 5, -80, 180), {T(9.5, 1, 9.5, 6, 5.5, 3.5), D(8, 8.5, 1.3)}})},
      {"meters", {B(3, 6, 6, 14), B(7, 2, 10, 14), B(11, 9, 14, 14)}},
      {"metervu", J({A(8, 13, 8, -150, -30, 0.8), {S(8, 13, 12, 6, 0.8), D(8, 13, 1.2)}})},
      {"analyse", {S(1, 13, 4, 6, 0.8), S(4, 6, 7, 10, 0.8), S(7, 10, 10, 3, 0.8), S(10, 3, 13, 9, 0.8), S(13, 9, 15, 7, 0.8),
                   S(1, 14.5, 15, 14.5, 0.5)}},
      {"normalize", {S(1, 2.5, 15, 2.5, 0.7), S(8, 14, 8, 7, 1), T(5, 8, 11, 8, 8, 4.5)}},
      {"dragndrop", {S(2, 2, 5, 2, 0.6), S(2, 2, 2, 5, 0.6), S(2, 8, 2, 10, 0.6), S(8, 2, 10, 2, 0.6), T(7, 7, 7, 15.5, 14, 12.5)}},
      {"keyboard", J({F(1, 4, 15, 12, 0.7), {B(3, 6, 4.5, 7.5), B(6, 6, 7.5, 7.5), B(9, 6, 10.5, 7.5), B(12, 6, 13.5, 7.5), B(4, 9, 12, 10.5)}})},
      {"tap", {D(8, 8, 2.5), R(8, 8, 5.5, 0.7)}},
      {"graph", {S(2, 2, 2, 14, 0.7), S(2, 14, 14, 14, 0.7), S(3, 12, 7, 7, 0.8), S(7, 7, 10, 9, 0.8), S(10, 9, 14, 3, 0.8)}},
      {"layout", J({F(1.5, 1.5, 14.5, 14.5, 0.7), {S(1.5, 6, 14.5, 6, 0.7), S(6, 6, 6, 14.5, 0.7)}})},
      {"morphing", {D(5, 8, 3.5), B(9, 4.5, 15, 11.5)}},
      {"network", {S(8, 3, 3, 13, 0.6), S(8, 3, 13, 13, 0.6), S(3, 13, 13, 13, 0.6), D(8, 3, 2), D(3, 13, 2), D(13, 13, 2)}},
      {"pin", {D(8, 5.5, 3.5), T(5, 7.5, 11, 7.5, 8, 15)}},
      {"bell", {D(8, 6, 4), B(4, 6, 12, 11.5), S(2.5, 12, 13.5, 12, 1), D(8, 14, 1.3)}},
      {"stepsequencer", J({{B(0.5, 2, 3.5, 6.5), B(8.5, 2, 11.5, 6.5), B(4.5, 9.5, 7.5, 14), B(12.5, 9.5, 15.5, 14)},
                           F(4.5, 2, 7.5, 6.5, 0.5), F(12.5, 2, 15.5, 6.5, 0.5), F(0.5, 9.5, 3.5, 14, 0.5), F(8.5, 9.5, 11.5, 14, 0.5)})},
  };
  return drawings;
}

// Declared here because the icons below need it, while its body follows after the cursors, which
// use it too.
void DrawParts(Canvas& c, const std::vector<IconPart>& parts, double k, double grow, const Rgba& ink);

// Each table entry: the "MASK" stream form, zlib-compressed; a name with no drawing is a
// fault of the table, which the tool reports.
std::vector<Image> MakeStyleIcons(const std::vector<std::string>& names, int size, const char* set) {
  std::vector<Image> icons;
  for (const std::string& name : names) {
    const IconDrawing* drawing = nullptr;
    for (const IconDrawing& d : IconDrawings())
      if (name == d.name) drawing = &d;
    if (drawing == nullptr) throw Failure("the icon \"" + name + "\" has no drawing");
    std::vector<uint8_t> bytes;
    {
      Canvas c(size, size);
      // Grid units to pixels: 13 / 16 = 0.8125 for the small set and 2 for the large one. A half
      // width of 1.1 thus becomes about 0.89 or 2.2 pixels.
      const double k = size / 16.0;
      // Only the alpha of the canvas is written out below, so the ink's colour has no effect, but
      // its alpha must be 1.
      const Rgba ink{1, 1, 1, 1};
      DrawParts(c, drawing->parts, k, 0, ink);
      // The form is four letters, width, height and two zeros, 20 bytes in all, then one alpha
      // byte for each pixel from the top row down. Before compression that is 189 bytes at size 13
      // and 1044 at size 32.
      std::vector<uint8_t> raw = {'M', 'A', 'S', 'K'};
      PutInt32(raw, size);
      PutInt32(raw, size);
      PutInt32(raw, 0);
      PutInt32(raw, 0);
      for (int i = 0; i < size * size; ++i)
        raw.push_back(static_cast<uint8_t>(std::lround(std::clamp(c.px[static_cast<std::size_t>(i) * 4 + 3], 0.0, 1.0) * 255)));
      bytes = Deflate(raw);
    }
    // The prefix keeps the small and the large picture of one name apart, as both go into the same
    // table.
    icons.push_back({std::string(set) + name, std::move(bytes)});
  }
  return icons;
}


// ---- the style's cursors ----

struct CursorDrawing {
  // The pixel of the picture that points, counted from its top left corner. It is stated apart
  // from the parts, so when a drawing is moved the hotspot must be moved with it.
  int hotspotX, hotspotY;
  std::vector<IconPart> parts;  // in pixels
};

// An arrow with its tip at (x, y).
std::vector<IconPart> Arrow(double x, double y) {
  // A triangle 17 pixels high on its left side, with a slanted stroke for the tail. The parts
  // start at the tip, which is why the arrow cursors pass their hotspot as x and y.
  return {T(x, y, x, y + 17, x + 12, y + 12), S(x + 5, y + 12, x + 8, y + 19, 1.6)};
}

std::vector<IconPart> DoubleArrow(double cx, double cy, double dx, double dy) {
  // (dx, dy) must have length 1, or the lengths scale with it. The shaft reaches 11 pixels either
  // way and the heads 4 more. Vertical at (30, 23) it runs from y 12 to 34, with the tips at 8 and
  // 38.
  const double ex = cx + dx * 11, ey = cy + dy * 11, fx = cx - dx * 11, fy = cy - dy * 11;
  // The direction turned by a right angle, 5 pixels long: half the width of the heads' bases.
  const double px = -dy * 5, py = dx * 5;
  return {S(fx, fy, ex, ey, 1.2), T(ex + dx * 4, ey + dy * 4, ex - dx * 3 + px, ey - dy * 3 + py, ex - dx * 3 - px, ey - dy * 3 - py),
          T(fx - dx * 4, fy - dy * 4, fx + dx * 3 + px, fy + dy * 3 + py, fx + dx * 3 - px, fy + dy * 3 - py)};
}

const std::vector<CursorDrawing>& CursorDrawings() {
  static const std::vector<CursorDrawing> drawings = [] {
    // The index is the cursor's number, which MakeStyleCursors puts into its id, so the positions
    // must not be shifted.
    std::vector<CursorDrawing> d(16);
    const auto with = [](std::vector<IconPart> a, const std::vector<IconPart>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    d[0] = {1, 1, Arrow(1, 1)};
    d[1] = {14, 22, {R(14, 22, 8, 1.6), S(14, 22, 14, 16, 1.2), S(14, 22, 18, 24, 1.2)}};
    d[2] = {25, 22, {S(25, 12, 25, 32, 1.0), S(15, 22, 35, 22, 1.0)}};
    d[3] = {13, 19, {S(13, 9, 13, 29, 1.0), S(9, 9, 17, 9, 1.0), S(9, 29, 17, 29, 1.0)}};
    d[4] = {19, 1, {B(16, 1, 22, 16), B(12, 12, 28, 28), S(24, 8, 24, 14, 2.5)}};
    d[5] = {25, 18, {R(25, 18, 9, 1.8), S(19, 24, 31, 12, 1.8)}};
    d[6] = {8, 0, Arrow(8, 0)};
    d[7] = {14, 5, Arrow(14, 5)};
    d[8] = {10, 0, Arrow(10, 0)};
    d[9] = {35, 33, with(DoubleArrow(35, 33, 1, 0), DoubleArrow(35, 33, 0, 1))};
    d[10] = {30, 18, DoubleArrow(30, 18, 0.7071, 0.7071)};
    d[11] = {30, 23, DoubleArrow(30, 23, 0, 1)};
    d[12] = {36, 16, DoubleArrow(36, 16, 1, 0)};
    // Has no parts, so its picture comes out fully transparent, while its entry still keeps the
    // later numbers in place.
    d[13] = {10, 0, {}};
    d[14] = {1, 1, with(Arrow(1, 1), {B(14, 18, 26, 28)})};
    d[15] = d[14];
    return d;
  }();
  return drawings;
}

void DrawParts(Canvas& c, const std::vector<IconPart>& parts, double k, double grow, const Rgba& ink) {
  // The width serves for both directions, so the canvas has to be square, as those of the icons
  // and cursors are.
  const int size = c.width;
  for (const IconPart& p : parts) {
    switch (p.kind) {
      // k scales the grid to pixels, and grow is added after that, so it is in pixels whatever the
      // scale. It widens each kind of part outwards by the same amount.
      case IconPart::kStroke: Stroke(c, {{p.a * k, p.b * k, p.c * k, p.d * k}}, p.w * k + grow, ink); break;
      case IconPart::kDisc: Fill(c, 0, 0, size, size, Circle(p.a * k, p.b * k, p.c * k + grow), Solid(ink)); break;
      case IconPart::kRing: Fill(c, 0, 0, size, size, Ring(p.a * k, p.b * k, p.c * k, p.w * k + grow), Solid(ink)); break;
      case IconPart::kBox:
        Fill(c, 0, 0, size, size, Box(p.a * k - grow, p.b * k - grow, p.c * k + grow, p.d * k + grow, 0.3 * k), Solid(ink));
        break;
      case IconPart::kTriangle: {
        const Distance t = Triangle(p.a * k, p.b * k, p.c * k, p.d * k, p.e * k, p.f * k);
        // Subtracting grow from the distance moves the edge outwards. The distance is that to the
        // edge lines, so the corners of a grown triangle stay pointed.
        Fill(c, 0, 0, size, size, [t, grow](double x, double y) { return t(x, y) - grow; }, Solid(ink));
        break;
      }
    }
  }
}

// Each entry: hotspot x and y (int32 each), then an uncompressed 32-bit TGA picture with its
// rows from the top, all compressed with zlib; black shapes with a white edge.
std::vector<Image> MakeStyleCursors() {
  constexpr int kSize = 48;
  std::vector<Image> cursors;
  int n = 0;
  for (const CursorDrawing& d : CursorDrawings()) {
    Canvas c(kSize, kSize);
    // The white shapes, 1.2 pixels larger, are drawn for the whole cursor before any black one.
    // Drawn part by part, the white edge of a later part would cut across the black of an earlier
    // one.
    DrawParts(c, d.parts, 1, 1.2, {1, 1, 1, 1});
    DrawParts(c, d.parts, 1, 0, {0, 0, 0, 1});
    std::vector<uint8_t> raw;
    PutInt32(raw, d.hotspotX);
    PutInt32(raw, d.hotspotY);
    // An uncompressed true-colour TGA header without a colour map. Width and height are two bytes
    // each with the low byte first, so kSize must stay below 256 as written. The last two bytes
    // state 32 bits for a pixel, 8 of them alpha, and rows from the top, which matches what Pixels
    // returns.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSize, 0, kSize, 0, 32, 0x28};
    raw.insert(raw.end(), header, header + 18);
    const std::vector<uint8_t> bgra = Pixels(c);
    // Before compression an entry is 8 bytes of hotspot, 18 of header and 48 * 48 * 4 = 9216 of
    // pixels, 9242 in all.
    raw.insert(raw.end(), bgra.begin(), bgra.end());
    cursors.push_back({"cursor" + std::to_string(n++), Deflate(raw)});
  }
  return cursors;
}

// The quoted names of the icon-name table, in order, from its source file.
std::vector<std::string> ReadIconNames(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw Failure("could not read " + path);
  std::string text;
  char block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof(block), file)) > 0) text.append(block, n);
  std::fclose(file);
  // The table is taken as the text from this name to the first "};" after it. When the name is
  // missing, the second search finds nothing either, and the test below reports it.
  const std::size_t start = text.find("kIconNames[");
  const std::size_t end = text.find("};", start);
  if (start == std::string::npos || end == std::string::npos) throw Failure(path + " holds no icon-name table");
  std::vector<std::string> names;
  // A plain scan for pairs of quotes. In a text like "a", "b" the quotes stand at 0, 2, 5 and 7:
  // the first round takes 0 to 2 and moves i to 2, so the next search starts at 3 and finds 5.
  // Comments and escapes are not understood, so quoted text in a comment within the table would
  // count as a name.
  for (std::size_t i = text.find('"', start); i < end; i = text.find('"', i + 1)) {
    const std::size_t close = text.find('"', i + 1);
    names.push_back(text.substr(i + 1, close - i - 1));
    i = close;
  }
  // The count is fixed, so a name added to or removed from the table stops the tool here until
  // this number is changed too.
  if (names.size() != 138) throw Failure(path + " does not name 138 icons");
  return names;
}

// Returns the exit status, so that main can report and leave in one statement.
int Fail(const std::string& input, const std::string& message) {
  std::fprintf(stderr, "ombrivox-makeimages: %s: %s\n", input.c_str(), message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: ombrivox-makeimages <descriptor.xml> <output.cpp> [<folder>]\n"
                 "       ombrivox-makeimages --icons <output.cpp> [<folder>]\n");
    // Wrong usage gives status 2, which tells it apart from a failed run with status 1.
    return 2;
  }
  const std::string input = argv[1];
  const bool icons = input == "--icons";
  if (input == "--styleicons" && argc == 4) {
    try {
      const std::vector<std::string> names = ReadIconNames(argv[2]);
      // The generated table holds the small icons, then the large ones, both in the order of the
      // names, and then the cursors.
      std::vector<Image> images = MakeStyleIcons(names, 13, "small:");
      for (Image& image : MakeStyleIcons(names, 32, "large:")) images.push_back(std::move(image));
      for (Image& image : MakeStyleCursors()) images.push_back(std::move(image));
      const std::string source = Source(images, kStyleIcons);
      if (!WriteFile(argv[3], source.data(), source.size()))
        return Fail(input, std::string("could not write ") + argv[3]);
    } catch (const std::exception& e) {
      return Fail(input, e.what());
    }
    return 0;
  }
  try {
    // The images are drawn, encoded and checked before the first file is written, so a bad
    // descriptor leaves earlier output as it was.
    const std::vector<Image> images = icons ? MakeIcons() : MakeImages(ReadLayout(input));
    if (argc == 4) {
      for (const Image& image : images) {
        const std::string path = std::string(argv[3]) + "/" + image.id + ".yimg";
        // The folder's files come before the source, so a failure here ends the run with the C++
        // output not yet touched.
        if (!WriteFile(path, image.bytes.data(), image.bytes.size()))
          return Fail(input, "could not write " + path);
      }
    }
    const std::string source = Source(images, icons ? kFileIcons : kProductImages);
    if (!WriteFile(argv[2], source.data(), source.size()))
      return Fail(input, std::string("could not write ") + argv[2]);
  } catch (const YException& e) {
    // The framework's exception keeps its texts as YString, so they are converted for the console.
    // The context goes in front of the message when there is one.
    std::string message = ToUtf8(e.message);
    if (!e.context.IsEmpty()) message = ToUtf8(e.context) + ": " + message;
    return Fail(input, message);
  } catch (const std::exception& e) {
    return Fail(input, e.what());
  }
  return 0;
}
