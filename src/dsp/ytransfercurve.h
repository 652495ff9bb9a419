#pragma once
// The static curve of a compressor, expander or gate: a few threshold-and-ratio rows and an
// optional gate become the points of an envelope that maps an input level to an output level,
// both as linear amplitudes. The curve is designed in decibels as a chain of straight
// segments and then turned into amplitude points whose smoothing widths round the corners.
#include <cstdint>

#include "dsp/envelope/yenvelope.h"

// The lowest output level of a built curve, in dB: the designed lines end there, and the
// points give amplitude 0 for it (and for every input at or below it).
inline constexpr double kTransferCurveFloorDb = -140.0;

struct YTransferCurveRow {
  double threshold = 1.0;  // linear amplitude
  // 20 (within 1e-10) means an infinite ratio.
  double ratio = 1.0;
  // The corner smoothing width given to this row's point.
  double smoothing = 0.0;
  // dB over which the ratio applies; 96 means unlimited.
  double range = 96.0;
  // Compressor rows flatten the curve above the threshold, expander rows steepen it below.
  bool compress = true;
};

struct YTransferCurveGate {
  double threshold = 0.0;  // linear
  double smoothing = 0.0;
  double width = 0.0;  // dB over which the output falls to the floor below the threshold
  double floor = 0.0;  // linear; at or below 1e-40 counts as 1e-40
};

// One straight stretch of the curve in dB while it is designed.
struct YTransferSegment {
  double x;          // input dB where the segment starts
  double a;          // expansion ratio of an expander row, -1 otherwise
  double b;          // the curve rises by 1/b dB per input dB from x
  double smoothing;  // corner smoothing width
  double range;      // dB
  double y;          // output dB at x
};

// Stable merge sort by x; x values within 1e-10 count as equal (the 48-byte record sort of
// the arrays).
void SortTransferSegments(YTransferSegment* segments, int32_t count);

// Appends the designed points to curve (which the caller passes empty) and returns the
// smallest row threshold (1.7e308 without rows). topDb: the input level of the last point;
// extendTo64Db: one more point continuing the last line up to 64 dB input.
double BuildTransferCurve(const YTransferCurveRow* rows, int32_t rowCount,
                          const YTransferCurveGate* gate, YEnvelope& curve, double topDb,
                          bool extendTo64Db);
