#include "gui/graph/yenvelopecsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/yexception.h"
#include "core/ylock.h"
#include "io/yfilestream.h"

namespace {

// The value, or false when the text holds no number at all or a value that is not finite.
bool ReadValue(std::string text, double& value) {
  std::replace(text.begin(), text.end(), ',', '.');
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && std::isfinite(value);
}

double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

std::string FormatEnvelopeCsvLine(double x, double y) {
  if (std::fabs(x) < 1e-6) x = 0.0;
  if (std::fabs(y) < 1e-6) y = 0.0;
  char text[96];
  std::snprintf(text, sizeof text, "%.6f;%.6f", x, y);
  // The C library writes the locale's decimal point; the file always has '.'.
  for (char* c = text; *c != 0; ++c) {
    if (*c == ',') *c = '.';
  }
  return text;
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
