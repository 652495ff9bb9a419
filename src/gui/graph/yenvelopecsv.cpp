#include "gui/graph/yenvelopecsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/yexception.h"
#include "core/ylock.h"
#include "io/yfilestream.h"

namespace {

// The value, or false when the text holds no number at all or a value that is not finite.
// Read as the C library reads in the "C" locale (white space, a sign, digits with '.' and an
// exponent, up to the first unit that does not fit), whatever locale the host has set: a
// host with a comma-decimal locale would otherwise stop at the '.' our export writes.
bool ReadValue(std::string text, double& value) {
  std::replace(text.begin(), text.end(), ',', '.');
  const size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return false;
  const char* first = text.data() + start;
  const char* const last = text.data() + text.size();
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;
  if (first == last || *first == '+' || *first == '-') return false;
  double v = 0;
  const auto [end, error] = std::from_chars(first, last, v, std::chars_format::general);
  if (end == first) return false;
  // Beyond the double range: what the C conversion gives there (an infinity, or a value
  // towards 0), through the framework's own reader.
  if (error == std::errc::result_out_of_range)
    v = YString::ConstructFromAscii(std::string(first, end).c_str()).ToDouble();
  value = negative ? -v : v;
  return std::isfinite(value);
}

double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

std::string FormatEnvelopeCsvLine(double x, double y) {
  if (std::fabs(x) < 1e-6) x = 0.0;
  if (std::fabs(y) < 1e-6) y = 0.0;
  // Fixed notation with six decimals and '.', whatever the locale.
  char text[2 * 320 + 2];
  char* end = std::to_chars(text, text + 320, x, std::chars_format::fixed, 6).ptr;
  *end++ = ';';
  end = std::to_chars(end, end + 320, y, std::chars_format::fixed, 6).ptr;
  return std::string(text, end);
}

bool ParseEnvelopeCsvLine(const std::string& line, YEnvelopeCsvPoint& point) {
  size_t at = line.find(';');
  if (at == std::string::npos) at = line.find(',');
  if (at == std::string::npos) at = line.find('\t');
  if (at == std::string::npos) return false;
  return ReadValue(line.substr(0, at), point.x) && ReadValue(line.substr(at + 1), point.y);
}

void ExportEnvelopeCsv(YEnvelope& envelope, const YString& path) {
  YFileStream file(path, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  std::string text;
  {
    YLock lock(envelope.Lock, true, false);
    for (int32_t i = 0; i < envelope.GetPointCount(); ++i) {
      const YEnvelopePoint& point = envelope.GetPoint(i);
      text += FormatEnvelopeCsvLine(point.x, point.y);
      text += "\r\n";
    }
  }
  if (!text.empty()) file.Write(text.data(), static_cast<int64_t>(text.size()));
  file.Close();
}

std::vector<YEnvelopeCsvPoint> ReadEnvelopeCsv(const YString& path, double minX, double maxX, double minY,
                                               double maxY) {
  YFileStream file(path, YFileStream::kOpenRead);
  std::vector<YEnvelopeCsvPoint> points;
  bool hadText = false;
  std::string line;
  const auto finishLine = [&]() {
    YEnvelopeCsvPoint point{};
    if (line.find_first_not_of(" \t") != std::string::npos) hadText = true;
    if (ParseEnvelopeCsvLine(line, point)) {
      points.push_back({Clamp(point.x, minX, maxX), Clamp(point.y, minY, maxY)});
    }
    line.clear();
  };
  char buffer[65536];
  for (;;) {
    const int64_t got = file.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    for (int64_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == 0) {
        finishLine();
      } else if (c != '\r') {
        line.push_back(c);
      }
    }
  }
  finishLine();
  if (points.empty() && hadText) {
    throw YException(YString("ReadEnvelopeCsv"), YString("The file holds no X and Y values."), 0);
  }
  return points;
}

void ApplyEnvelopeCsv(YEnvelope& envelope, const std::vector<YEnvelopeCsvPoint>& points, bool replace) {
  YLock lock(envelope.Lock, true, true);
  if (replace) {
    envelope.DeletePoints(true);
    envelope.BumpChangeCounter();
  }
  for (const YEnvelopeCsvPoint& p : points) envelope.AddPoint(YEnvelopePoint(p.x, p.y, 0.0));
  envelope.Sort();
  envelope.Normalize();
  envelope.BumpChangeCounter();
}
