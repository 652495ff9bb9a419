#pragma once
// The records the biquad and IIR filter kernels run on, besides the section record itself:
// the running state of one section, the state of a merged fourth-order pair and the merged
// section. `YBiquad` (design parameters, normalised coefficients, the `dirty` and `pairing`
// bytes, `matrixArea`, `matrix` and `combined`) is the biquad filter's own record and is
// declared with it.
#include <cstdint>

#include "core/ylock.h"

struct YBiquad;

// Running state of one section for one channel. The order pairs the state with the record's
// coefficients: (fa1, b1) multiply (y1, x1) and (fa2, b2) multiply (y2, x2). All zero is
// silence.
struct YBiquadState {
  double y1 = 0;  // y[n-1]
  double x1 = 0;  // x[n-1]
  double y2 = 0;  // y[n-2]
  double x2 = 0;  // x[n-2]
};
static_assert(sizeof(YBiquadState) == 4 * sizeof(double));

// State of a merged pair while it runs. The cascades gather it from the pair's two section
// states before a run and scatter it back after (x1, x2, y1, y2 from the first; x3, x4, y3,
// y4 from the second), so while merged the second state holds the pair's older history.
struct YBiquadPairState {
  double x1 = 0;  // x[n-1]
  double x2 = 0;
  double x3 = 0;
  double x4 = 0;  // x[n-4]
  double y1 = 0;  // y[n-1]
  double y2 = 0;
  double y3 = 0;
  double y4 = 0;  // y[n-4]
};
static_assert(sizeof(YBiquadPairState) == 8 * sizeof(double));

// The merged fourth-order section of two records, owned by the first record of the pair. The
// nine coefficients lie in the order in which they multiply the history: x[n], x1 .. x4,
// y1 .. y4 (the feedback ones negated like a section's fa1 and fa2). Every member starts at
// zero (the lock unlocked), as the record is created.
struct YBiquadCombined {
  static constexpr int32_t kMatrixDoubles = 48;  // 12 rows of 4

  double b0 = 0;
  double b1 = 0;
  double b2 = 0;
  double b3 = 0;
  double b4 = 0;
  double fa1 = 0;
  double fa2 = 0;
  double fa3 = 0;
  double fa4 = 0;
  // 1 when the coefficients changed since the block matrix was built.
  uint8_t changed = 0;
  // Room for the block matrix at its first 32-byte boundary, whatever the record's address.
  double matrixArea[kMatrixDoubles + 4] = {};
  // The aligned matrix inside matrixArea; null until first built.
  double* matrix = nullptr;
  // Held exclusively while the matrix is tested and rebuilt.
  YSRWLock lock;
};

namespace ykernels {

// One attempt at the merged section's lock (true: now held) and its release. Compiled in the
// baseline build, for every build of the pair kernel.
bool TryLockCombined(YBiquadCombined* section);
void UnlockCombined(YBiquadCombined* section);

}  // namespace ykernels
