// ombrivox-makestyle <definition.xml> <regular.ttf> <bold.ttf> <output.ystyle>
//
// Builds the default style library: the definition read from the XML text becomes the
// library's root, and the pictures it names are drawn here at twice their size (the
// definition marks them "Oversampling" 2, so a window at scale 2 shows them as drawn and
// one at scale 1 gets them halved, never enlarged): the knob and rotator bodies as strips of
// frames with the pointer at each value, their arcs, the check box and radio glyphs, and the
// check icon masks. The two font files go in as "fontregular" and "fontbold", so the style
// draws the same text on every machine. The library is read back and its definition checked
// for the elements the style requires before it is written; any failure ends the build with
// a message and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "io/ycodec.h"
#include "io/yfilestream.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

YString FromUtf8(const char* text) {
  return YCodec::GetUtf8()->Decode(text, static_cast<int64_t>(std::strlen(text)));
}

bool ReadFile(const char* path, std::string& out) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

struct Rgba {
  double r, g, b, a;
};

uint32_t Pack(const Rgba& c) {
  const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Coverage of a signed distance (negative inside) with one pixel of smoothing.
double Cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// Paints c over the pixel with the given coverage (straight alpha).
void Over(uint32_t& pixel, const Rgba& c, double coverage) {
  const double sa = c.a * coverage;
  if (sa <= 0) return;
  const double da = (pixel >> 24) / 255.0;
  const double oa = sa + da * (1 - sa);
  const auto channel = [&](int shift, double source) {
    const double d = ((pixel >> shift) & 255u) / 255.0;
    return (source * sa + d * da * (1 - sa)) / oa;
  };
  pixel = Pack({channel(16, c.r), channel(8, c.g), channel(0, c.b), oa});
}

using Distance = std::function<double(double x, double y)>;

// Fills the square frame of size s whose top is at y0 where the distance is negative.
void Shape(YBitmap& b, int32_t y0, int32_t s, const Distance& d, const Rgba& c) {
  for (int32_t y = 0; y < s; ++y)
    for (int32_t x = 0; x < s; ++x) Over(b.PixelAt(x, y0 + y), c, Cover(d(x + 0.5, y + 0.5)));
}

Distance Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}
Distance Ring(double cx, double cy, double r, double half) {
  return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - half; };
}
Distance Segment(double ax, double ay, double bx, double by, double half) {
  return [=](double x, double y) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) - half;
  };
}
Distance Box(double left, double top, double right, double bottom, double radius) {
  return [=](double x, double y) {
    const double qx = std::fabs(x - (left + right) / 2) - (right - left) / 2 + radius;
    const double qy = std::fabs(y - (top + bottom) / 2) - (bottom - top) / 2 + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

const Rgba kBody{0.20, 0.23, 0.28, 1};
const Rgba kRim{0.33, 0.38, 0.46, 1};
const Rgba kPointer{0.92, 0.94, 0.97, 1};
const Rgba kArc{0.18, 0.49, 0.86, 1};
const Rgba kTrack{0.07, 0.09, 0.11, 1};
const Rgba kBox{0.07, 0.09, 0.11, 1};
const Rgba kBoxRim{0.36, 0.42, 0.52, 1};
const Rgba kMark{0.31, 0.64, 1.0, 1};

// A knob body strip: frames of size s, the pointer turned from the lower left (first frame)
// over the top to the lower right (last frame).
YBitmap KnobBody(int32_t s, int32_t frames, double baseAngle) {
  YBitmap b({s, s * frames});
  b.Fill(0);
  const double c = s / 2.0, r = s * 0.34;
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t y0 = i * s;
    Shape(b, y0, s, Disc(c, c, r + s * 0.03), kRim);
    Shape(b, y0, s, Disc(c, c, r), kBody);
    const double v = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0;
    const double u = baseAngle - kPi / 2 + (2 * kPi - 2 * baseAngle) * v;
    const double dx = -std::cos(u), dy = -std::sin(u);
    Shape(b, y0, s, Segment(c + dx * r * 0.25, c + dy * r * 0.25, c + dx * r * 0.85, c + dy * r * 0.85, s * 0.035),
          kPointer);
  }
  return b;
}

// The arc around the body in one frame; the painter draws only the swept sector of it.
YBitmap KnobArc(int32_t s) {
  YBitmap b({s, s});
  b.Fill(0);
  Shape(b, 0, s, Ring(s / 2.0, s / 2.0, s * 0.44, s * 0.04), kArc);
  return b;
}

YBitmap KnobTrack(int32_t s, const YBitmap& body) {
  // The unlit arc lies under the body in every frame.
  YBitmap under({s, body.GetHeight()});
  under.Fill(0);
  for (int32_t y0 = 0; y0 < body.GetHeight(); y0 += s)
    Shape(under, y0, s, Ring(s / 2.0, s / 2.0, s * 0.44, s * 0.04), kTrack);
  for (int32_t y = 0; y < body.GetHeight(); ++y)
    for (int32_t x = 0; x < s; ++x) {
      const uint32_t p = body.PixelAt(x, y);
      Over(under.PixelAt(x, y),
           {((p >> 16) & 255u) / 255.0, ((p >> 8) & 255u) / 255.0, (p & 255u) / 255.0, (p >> 24) / 255.0}, 1);
    }
  return under;
}

YBitmap Check(int32_t s, int32_t kind, bool radio) {
  YBitmap b({s, s});
  b.Fill(0);
  const double c = s / 2.0;
  if (radio) {
    Shape(b, 0, s, Disc(c, c, s * 0.45), kBoxRim);
    Shape(b, 0, s, Disc(c, c, s * 0.38), kBox);
    if (kind == 1) Shape(b, 0, s, Disc(c, c, s * 0.2), kMark);
    return b;
  }
  Shape(b, 0, s, Box(s * 0.05, s * 0.05, s * 0.95, s * 0.95, s * 0.15), kBoxRim);
  Shape(b, 0, s, Box(s * 0.12, s * 0.12, s * 0.88, s * 0.88, s * 0.1), kBox);
  if (kind == 1) {
    Shape(b, 0, s, Segment(s * 0.25, s * 0.52, s * 0.43, s * 0.7, s * 0.07), kMark);
    Shape(b, 0, s, Segment(s * 0.43, s * 0.7, s * 0.76, s * 0.3, s * 0.07), kMark);
  } else if (kind == 2) {
    Shape(b, 0, s, Box(s * 0.28, s * 0.44, s * 0.72, s * 0.56, s * 0.04), kMark);
  }
  return b;
}

// An icon mask in the "MASK" stream form: magic, width, height, two zero words, coverage.
std::string Mask(int32_t s, int32_t kind) {
  std::vector<uint8_t> coverage(static_cast<size_t>(s) * s, 0);
  const auto add = [&](const Distance& d) {
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        uint8_t& c = coverage[static_cast<size_t>(y) * s + x];
        c = static_cast<uint8_t>(std::max<long>(c, std::lround(Cover(d(x + 0.5, y + 0.5)) * 255)));
      }
  };
  if (kind == 0) {
    add(Segment(s * 0.2, s * 0.52, s * 0.42, s * 0.74, s * 0.08));
    add(Segment(s * 0.42, s * 0.74, s * 0.8, s * 0.28, s * 0.08));
  } else if (kind == 2) {
    add(Box(s * 0.22, s * 0.42, s * 0.78, s * 0.58, s * 0.05));
  }
  std::string out("MASK");
  for (int32_t word : {s, s, 0, 0}) out.append(reinterpret_cast<const char*>(&word), 4);
  out.append(reinterpret_cast<const char*>(coverage.data()), coverage.size());
  return out;
}

std::string Png(const YBitmap& bitmap) {
  YMemoryStream stream;
  bitmap.WritePng(stream);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

int Fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "ombrivox-makestyle: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage", "ombrivox-makestyle <definition.xml> <regular.ttf> <bold.ttf> <output.ystyle>");
  try {
    YResourceLibrary library;
    YXmlItem::LoadFromFile(library, FromUtf8(argv[1]));
    if (library.FindSubItem(YString("fonts")) == nullptr || library.FindSubItem(YString("controlcheckbox")) == nullptr)
      return Fail(argv[1], "the definition lacks \"fonts\" or \"controlcheckbox\"");

    std::vector<std::pair<std::string, std::string>> files;
    const double baseAngle = kPi / 4;
    for (const auto& [name, size] : {std::pair<const char*, int32_t>{"knob", 56}, {"rotator", 40}}) {
      files.emplace_back(std::string(name) + "body", Png(KnobTrack(size, KnobBody(size, 65, baseAngle))));
      files.emplace_back(std::string(name) + "arc", Png(KnobArc(size)));
    }
    files.emplace_back("checkon", Png(Check(26, 1, false)));
    files.emplace_back("checkoff", Png(Check(26, 0, false)));
    files.emplace_back("checkgrayed", Png(Check(26, 2, false)));
    files.emplace_back("radioon", Png(Check(26, 1, true)));
    files.emplace_back("radiooff", Png(Check(26, 0, true)));
    files.emplace_back("iconcheckon", Mask(13, 0));
    files.emplace_back("iconcheckoff", Mask(13, 1));
    files.emplace_back("iconcheckgrayed", Mask(13, 2));
    for (const auto& [id, path] : {std::pair<const char*, const char*>{"fontregular", argv[2]}, {"fontbold", argv[3]}}) {
      std::string bytes;
      if (!ReadFile(path, bytes)) return Fail(path, "could not read the font file");
      files.emplace_back(id, std::move(bytes));
    }

    std::vector<YResourceLibrary::Block> blocks;
    for (auto& [id, bytes] : files) blocks.emplace_back(FromUtf8(id.c_str()), std::move(bytes));
    YMemoryStream packed;
    YResourceLibrary::PackAndVerify(library, blocks, packed);

    YFileStream out(FromUtf8(argv[4]), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
    out.Write(packed.GetData(), packed.GetSize());
    out.Close();
  } catch (const YException& e) {
    YMemoryBuffer text = YString::ToUtf8(e.message, true);
    const std::string message(reinterpret_cast<const char*>(text.data));
    text.Clear();
    return Fail(argv[1], message);
  } catch (const std::exception& e) {
    return Fail(argv[1], e.what());
  }
  return 0;
}
