/*
 * Turns each call into a text line and then passes it on unchanged to the inner drawer, if there
 * is one. The Put overloads write single arguments, Describe joins them with commas and Record
 * adds the name and parentheses, the form that Count searches for. The bodies for style questions
 * and drawing are generated from the operation list.
 */
#include "gui/draw/yrecordingdrawer.h"

#include <cstdio>
#include <cstring>

#include "core/ystring.h"

namespace {

// One argument written out; pointers show only whether they are set.
void Put(std::string& out, int32_t v) { out += std::to_string(v); }
// Eight hex digits with leading zeros, so a colour of 255 reads 0x000000ff.
void Put(std::string& out, uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", v);
  out += text;
}
void Put(std::string& out, uint8_t v) { out += std::to_string(static_cast<int>(v)); }
void Put(std::string& out, double v) {
  char text[32];
  // Six significant digits: 0.5 stays 0.5, but 1234567 becomes 1.23457e+06, so values that differ
  // further down log alike.
  std::snprintf(text, sizeof(text), "%g", v);
  out += text;
}
void Put(std::string& out, float v) { Put(out, static_cast<double>(v)); }
void Put(std::string& out, YRect r) {
  out += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + "}";
}
void Put(std::string& out, YRectF r) {
  out += "{";
  Put(out, r.left);
  out += ",";
  Put(out, r.top);
  out += ",";
  Put(out, r.right);
  out += ",";
  Put(out, r.bottom);
  out += "}";
}
void Put(std::string& out, YPoint p) { out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }
void Put(std::string& out, YPointF p) {
  out += "(";
  Put(out, p.x);
  out += ",";
  Put(out, p.y);
  out += ")";
}
void Put(std::string& out, YPen pen) {
  out += "pen(";
  Put(out, pen.color);
  out += "," + std::to_string(pen.width) + "," + std::to_string(BlendModeValue(pen.mode)) + ")";
}
void Put(std::string& out, const YString& text) {
  out += "\"";
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const auto unit = static_cast<uint32_t>(text.GetAt(i));
    // Each unit outside printable ASCII becomes one question mark, so the line keeps the text's
    // length.
    out += unit >= 32 && unit < 127 ? static_cast<char>(unit) : '?';
  }
  out += "\"";
}
void Put(std::string& out, const YPointArray& points) { out += "points[" + std::to_string(points.GetCount()) + "]"; }
void Put(std::string& out, const YPointFArray& points) {
  out += "points[" + std::to_string(points.GetCount()) + "]";
}
// Addresses change from run to run and would make logs impossible to compare.
void Put(std::string& out, const void* pointer) { out += pointer != nullptr ? "ptr" : "null"; }

// The fold runs left to right, so arguments keep their order, and the comma is left out before the
// first: 3 and a null pointer give "3,null". No arguments give an empty string.
template <typename... T>
std::string Describe(const T&... values) {
  std::string out;
  bool first = true;
  ((out += first ? "" : ",", first = false, Put(out, values)), ...);
  return out;
}

}  // namespace

YRecordingDrawer::~YRecordingDrawer() = default;

void YRecordingDrawer::Record(const char* name, std::string arguments) {
  log.push_back(std::string(name) + "(" + arguments + ")");
}

int32_t YRecordingDrawer::Count(const char* operation) const {
  const std::size_t n = std::strlen(operation);
  int32_t count = 0;
  for (const std::string& line : log) {
    // The parenthesis must follow directly, so counting FillRectangle skips FillRectangleGradient
    // lines. The size test comes first because line[n] is read.
    if (line.size() > n && line.compare(0, n, operation) == 0 && line[n] == '(') ++count;
  }
  return count;
}

int32_t YRecordingDrawer::GetWidth() {
  if (logQuestions) Record("GetWidth", "");
  return inner != nullptr ? inner->GetWidth() : width;
}

int32_t YRecordingDrawer::GetHeight() {
  if (logQuestions) Record("GetHeight", "");
  return inner != nullptr ? inner->GetHeight() : height;
}

YRect YRecordingDrawer::GetClipRect() {
  if (logQuestions) Record("GetClipRect", "");
  return inner != nullptr ? inner->GetClipRect() : clip;
}

void YRecordingDrawer::SetClipRect(YRect newClip) {
  // The clip is kept in one place, the inner drawer or this one, and GetClipRect reads it from the
  // same place.
  Record("SetClipRect", Describe(newClip));
  if (inner != nullptr) {
    inner->SetClipRect(newClip);
  } else {
    clip = newClip;
  }
}

#define YRECORDING_LOOK_Look(result, name, params, args, moved)             \
  result YRecordingDrawer::name params {                                   \
    if (logQuestions) Record(#name, Describe args);                        \
    return inner != nullptr ? inner->name args : YDrawer::name args;       \
  }
// The call is logged before it is passed on, so its line is there even if the inner drawer throws.
// It uses args and not moved, as this drawer has no offset.
#define YRECORDING_DRAW_Draw(result, name, params, args, moved) \
  result YRecordingDrawer::name params {                        \
    Record(#name, Describe args);                               \
    if (inner != nullptr) inner->name args;                     \
  }
#define YRECORDING_LOOK_Size(...)
#define YRECORDING_LOOK_Clip(...)
#define YRECORDING_LOOK_Draw(...)
#define YRECORDING_LOOK_Base(...)
#define YRECORDING_DRAW_Size(...)
#define YRECORDING_DRAW_Look(...)
#define YRECORDING_DRAW_Clip(...)
#define YRECORDING_DRAW_Base(...)
// Size and clip operations expand to nothing here because they are written out above.
#define YRECORDING_DEFINE(kind, result, name, params, args, moved) \
  YRECORDING_LOOK_##kind(result, name, params, args, moved)        \
      YRECORDING_DRAW_##kind(result, name, params, args, moved)
YDRAWER_OPERATIONS(YRECORDING_DEFINE)
#undef YRECORDING_DEFINE
