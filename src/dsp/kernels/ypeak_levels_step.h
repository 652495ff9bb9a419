// One peak's level and one target's power the one-by-one way (ypeak_levels.h), for the tails
// of every build. Included inside the build's namespace.
#pragma once

namespace {

// The straight curve whose from, to, below, above, slope and offset lie at curve[0 .. 5].
inline double StraightValue(const double* curve, double z) {
  if (!(z >= curve[0])) return curve[2];
  return z < curve[1] ? curve[4] * z + curve[5] : curve[3];
}

inline double PeakLevel(float magnitude, const double* record) {
  using namespace ypeaklevels;
  const double x = std::max(magnitude / record[kLargest], 1e-10);
  const double y = StraightValue(record + kFrom, std::sqrt(x));
  return (x + record[kAmount] * (y * y - x)) * record[kWet] / x;
}

inline double MappedLog(double lnF, const double* record) {
  using namespace ypeaklevels;
  return StraightValue(record + kMapFrom, lnF * kLog10e) * kLn10;
}

}  // namespace
