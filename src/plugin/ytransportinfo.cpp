/*
 * Works out bar positions in quarter notes from the time signature and puts the record back to its
 * unsupplied state.
 */
#include "plugin/ytransportinfo.h"

#include <cmath>

double YTransportInfo::GetBarLength() const {
  const int32_t numerator = timeSigNumerator < 1 ? 4 : timeSigNumerator;
  const int32_t denominator = timeSigDenominator < 1 ? 4 : timeSigDenominator;
  return numerator * 4.0 / denominator;
}

double YTransportInfo::ComputeBarStart(double at) const {
  const double length = GetBarLength();
  // In 6/8 a bar is 3 quarter notes: position 7.5 gives 6, and -1 gives -3.
  return std::floor(at / length) * length;
}

void YTransportInfo::Reset() {
  tempo = -1;
  position = -1;
  barStart = -1;
  samplePosition = -1;
  timeSigNumerator = 4;
  timeSigDenominator = 4;
  cycleStart = -1;
  cycleEnd = -1;
  flags = static_cast<uint8_t>(flags & ~kAllFlags);
}
