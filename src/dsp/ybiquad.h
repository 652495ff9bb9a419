#pragma once
// The one second-order IIR section of the system: a filter's design parameters, its
// normalised coefficients and the data the filter kernels pre-compute to run it; the
// Butterworth Q table for cascades of sections; and the owning array of filter entries.
//
// Owners design a record with Setup and run audio through it with the kernels of
// YVectorKernels (ProcessBiquad, ProcessBiquadCascade, ...), keeping one YBiquadState per
// section and channel. The record has no lock: its owner keeps design and processing apart.
#include <cstddef>
#include <cstdint>

#include "core/yarray.h"
#include "dsp/kernels/ybiquad_kernels.h"

// The filter types. 0 to 11 are the types the EQ stores by name (see kBiquadTypeNames).
enum class YBiquadType : int32_t {
  Peak = 0,
  PeakAnalog = 1,  // Nyquist gain of the analog prototype
  LowShelf = 2,
  HighShelf = 3,
  LowPass = 4,
  HighPass = 5,
  LowPass6 = 6,   // one pole, impulse-invariant
  HighPass6 = 7,  // one pole
  BandPass = 8,   // 0 dB at the centre
  Notch = 9,
  AllPass = 10,
  AllPass6 = 11,  // first order; stored under the name "AllPass" too
  LowPass6Fitted = 12,
  HighPass6Fitted = 13,  // 1 minus LowPass6Fitted
  LowPass6Bilinear = 14,
  HighPass6Bilinear = 15,  // 1 minus LowPass6Bilinear
};
inline constexpr int32_t kBiquadTypeCount = 16;

// The names under which the EQ stores types 0 to 11, by type. Type 11 reuses "AllPass".
inline constexpr const char* kBiquadTypeNames[12] = {
    "Peak",    "PeakAnalog", "LowShelf",  "HighShelf", "LowPass", "HighPass",
    "LowPass6", "HighPass6", "BandPass", "Notch",     "AllPass", "AllPass"};

struct YBiquad {
  // The room the kernels carve the aligned four-sample block matrix from.
  static constexpr int32_t kMatrixAreaDoubles = 28;
  static constexpr int32_t kMatrixDoubles = 24;  // 6 rows of 4

  YBiquad() = default;
  // Frees the combined section this record owns.
  ~YBiquad();
  // The matrix pointer points into the record itself and the combined section is owned, so a
  // record is never copied or moved; owners keep records in place.
  YBiquad(const YBiquad&) = delete;
  YBiquad& operator=(const YBiquad&) = delete;

  // Stores the design parameters and designs the coefficients of type (YBiquadType). The
  // first-order types 6, 7 and 11 to 15 are designed here and leave gain, cosW and alpha as
  // they were; every other type value stores them and goes through ComputeCoefficients, which
  // throws "Invalid filter type." for a value outside 0 to 15 (the parameters are stored by
  // then, the coefficients kept). Always sets dirty. Nothing is validated: callers keep
  // 0 < frequency < sampleRate / 2 and q > 0.
  void Setup(YBiquadType filterType, double gainDb, double centreFrequency, double rate,
             double quality);
  // The second-order designs (types 0 to 5 and 8 to 10) from cosW, alpha, w, q and the
  // amplitude A = 10^(dB/40). Sets dirty, then throws the YException "Invalid filter type."
  // (code 2) for any other type.
  void ComputeCoefficients(double A);
  // The merged fourth-order section of this record followed by other, created on first use
  // (the two running states, when given, are zeroed then, so the first merged run starts from
  // silence) and refreshed when either record was redesigned. Runs on the processing path:
  // the first call for a pair allocates (std::bad_alloc when the heap has no block).
  YBiquadCombined* GetCombined(YBiquad* other, YBiquadState* stateA, YBiquadState* stateB);

  double gain = 0;  // dB
  double frequency = 0;
  double sampleRate = 0;
  double q = 0;
  // Normalised by a0, the feedback terms negated: y = b0 x + b1 x1 + b2 x2 + fa1 y1 + fa2 y2.
  // Interleaved so that the kernels load (fa1, b1) and (fa2, b2) as pairs.
  double b0 = 0;
  double fa1 = 0;
  double b1 = 0;
  double fa2 = 0;
  double b2 = 0;
  // 1 after every design, 0 once ComputeBiquadMatrix has rebuilt the matrix.
  uint8_t dirty = 0;
  // Set by owners on the first record of a cascade whose neighbouring sections should run
  // merged in pairs.
  uint8_t pairing = 0;
  YBiquadType type = YBiquadType::Peak;
  double cosW = 0;
  double alpha = 0;  // sin w / (2 q)
  double w = 0;      // 2 pi frequency / sampleRate
  double matrixArea[kMatrixAreaDoubles] = {};
  // The block matrix at the first 32-byte boundary of matrixArea; null until first built.
  double* matrix = nullptr;
  // Owned; null until this record first runs merged with its neighbour.
  YBiquadCombined* combined = nullptr;
};

static_assert(offsetof(YBiquad, b1) == offsetof(YBiquad, fa1) + sizeof(double) &&
                  offsetof(YBiquad, b2) == offsetof(YBiquad, fa2) + sizeof(double) &&
                  offsetof(YBiquad, fa2) == offsetof(YBiquad, b1) + sizeof(double),
              "the kernels load (fa1, b1) and (fa2, b2) as pairs");
static_assert(offsetof(YBiquad, dirty) == 9 * sizeof(double) &&
                  offsetof(YBiquad, type) == 9 * sizeof(double) + 4 &&
                  offsetof(YBiquad, matrixArea) == 13 * sizeof(double),
              "field order of the record");

// One row of ButterworthQTable: a Butterworth low-pass or high-pass of order 2 count built
// from count sections, section k (0-based) designed as type 4 or 5 with q[k]. The highest Q
// comes first; entries from count on are 0.
struct YButterworthQRow {
  int64_t count;
  double q[10];
};

// Row n - 1 serves n sections: Q_k = 1 / (2 sin((2k - 1) pi / (4n))), k = 1 to n.
extern const YButterworthQRow ButterworthQTable[10];

// An entry of a YBiquadArray: a filter section followed by two flags and a pointer that the
// array's user manages (an EQ keeps its channel flags and the band that designed the
// section there).
struct YBiquadEntry : YBiquad {
  uint8_t left = 0;
  uint8_t right = 0;
  void* band = nullptr;
};

// A variable number of filter entries, each a heap block owned by the array.
class YBiquadArray : public YOwnedPointerArray<YBiquadEntry> {
 public:
  YBiquadArray() noexcept = default;

  // Grows to count by appending new zeroed entries one by one; a smaller count truncates when
  // allowShrink is set and changes nothing otherwise.
  void SetCount(int32_t count, bool allowShrink);
  // Does nothing when count is above the current count; otherwise every entry from index
  // max(count, 0) on is deleted with the combined section it owns (or, with detachOnly, only
  // its slot is cleared), the count drops and the storage is refitted (count below 3: exactly
  // count; else the next power of two; 0 frees it).
  void Truncate(int32_t count, bool detachOnly);
};
