#pragma once
// Envelope points to and from CSV text: one "X;Y" line per point, six decimals, CR LF.
//
// The import reads and parses the whole file before it touches the envelope, and then
// applies the points under one exclusive lock, so a failing file leaves the envelope as it
// was and the audio thread never waits for the file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ystring.h"
#include "dsp/envelope/yenvelope.h"

struct YEnvelopeCsvPoint {
  double x;
  double y;
};

// "X;Y" with six decimals and '.' whatever the locale; values below 1e-6 in magnitude as
// 0.000000 (never -0.000000).
std::string FormatEnvelopeCsvLine(double x, double y);

// One line (no line end): separated at its first ';', else its first ',', else its first
// tab; ',' inside a value is a decimal point. False for a line without a separator, with a
// side that holds no number (a header) or with a value that is not finite.
bool ParseEnvelopeCsvLine(const std::string& line, YEnvelopeCsvPoint& point);

// Every point of the envelope in list order, under its lock taken shared. Throws the file's
// YException when it cannot be created or written.
void ExportEnvelopeCsv(YEnvelope& envelope, const YString& path);

// The points of the file, clamped into the envelope's ranges (read without its lock). Lines
// end at LF or NUL, CR is dropped. Throws a YException when the file cannot be read, or when
// it has lines but none of them gives a point.
std::vector<YEnvelopeCsvPoint> ReadEnvelopeCsv(const YString& path, double minX, double maxX, double minY,
                                               double maxY);

// Replaces the envelope's points (replace) or adds to them, then sorts and normalises, all
// under one exclusive lock; telling the listeners is the caller's.
void ApplyEnvelopeCsv(YEnvelope& envelope, const std::vector<YEnvelopeCsvPoint>& points, bool replace);
