#pragma once
// The record that the distortion amp's loop kernel (AmpLoopPair) reads: one stereo pair's
// curves and feedback section, laid out for both the baseline and the wide builds. Pure data
// only: this header reaches the wide-build files.
#include <cstdint>

namespace yamp {

// The cubics c3, c2, c1, c0 of the eight segments, each of both channels, times the curve's
// gain and the feedback section's b0: record[kCoefficients + (j * 8 + k) * 2 + lane] is
// coefficient j of segment k, so that two neighbouring segments' lanes lie side by side.
inline constexpr int32_t kCoefficients = 0;
// record[kEdges + k] opens segment k (k from 1 to 7; segment 0 lies below edge 1).
inline constexpr int32_t kEdges = 64;
// The direct share t, the delayed share, 1 / b0 and the section's b1, b2, fa1, fa2.
inline constexpr int32_t kDirect = 72;
inline constexpr int32_t kDelayed = 73;
inline constexpr int32_t kOverB0 = 74;
inline constexpr int32_t kB1 = 75;
inline constexpr int32_t kB2 = 76;
inline constexpr int32_t kFa1 = 77;
inline constexpr int32_t kFa2 = 78;
inline constexpr int32_t kRecordSize = 80;

// The pair's memory, two lanes each: the fed-back value and the section's x1, x2, y1, y2.
inline constexpr int32_t kFeedback = 0;
inline constexpr int32_t kX1 = 2;
inline constexpr int32_t kX2 = 4;
inline constexpr int32_t kY1 = 6;
inline constexpr int32_t kY2 = 8;
inline constexpr int32_t kMemorySize = 10;

// The section's values and the clamps of its state and of the fed-back value, each in every
// lane of a V as set spreads it: what each build's loop holds beside its curves.
template <typename V>
struct SectionLanes {
  V direct, delayed, overB0, b1, b2, fa1, fa2, stateLow, stateHigh, feedbackLow, feedbackHigh;
};

template <typename V, typename Set>
SectionLanes<V> SectionOf(const double* record, Set set) {
  return {set(record[kDirect]), set(record[kDelayed]), set(record[kOverB0]), set(record[kB1]),
          set(record[kB2]),     set(record[kFa1]),     set(record[kFa2]),    set(-100000.0),
          set(100000.0),        set(-1000.0),          set(1000.0)};
}

}  // namespace yamp
