#pragma once
// One band of the parametric EQ: its filter settings and its point on the EQ graph (X is the
// decimal logarithm of the frequency, Y the gain in dB), and the list that owns the bands.
// The graph's drawing of a band (its handle, its own curve) is built on this later; the
// band here holds only what the filter design and the processing read.
#include <cstdint>

#include "core/yarray.h"

struct YArchive;

// Band types, an index into kEqBandTypeNames; also the YBiquadType of the band's sections.
namespace YEqBandType {
inline constexpr int32_t Peak = 0;
inline constexpr int32_t PeakAnalog = 1;
inline constexpr int32_t LowShelf = 2;
inline constexpr int32_t HighShelf = 3;
inline constexpr int32_t LowPass = 4;
inline constexpr int32_t HighPass = 5;
inline constexpr int32_t LowPass6 = 6;
inline constexpr int32_t HighPass6 = 7;
inline constexpr int32_t BandPass = 8;
inline constexpr int32_t Notch = 9;
inline constexpr int32_t AllPass = 10;
inline constexpr int32_t kCount = 11;
}  // namespace YEqBandType

inline constexpr const char* kEqBandTypeNames[YEqBandType::kCount] = {
    "Peak",     "PeakAnalog", "LowShelf", "HighShelf", "LowPass", "HighPass",
    "LowPass6", "HighPass6",  "BandPass", "Notch",     "AllPass"};

// The width that gives Q = 1 / sqrt(2).
inline constexpr double kEqDefaultWidth = 0.8746168546108438;
inline constexpr int32_t kEqHarmonicFlags = 16;
// The graph's frequency axis: log10(20 Hz) to log10(20000 Hz).
inline constexpr double kEqXMin = 1.3010299956639813;
inline constexpr double kEqXMax = 4.301029995663981;

// Moves flags[0..15] to or from the attributes prefix + (firstNumber + i) of the archive's
// item. Storing writes only the flags that differ from fallback. Loading takes, per name, the
// required "value" attribute of a child element of that name when there is one, else the
// attribute, else fallback; a text is true unless it is empty or starts with "0".
void StoreFlagArray(YArchive& archive, bool (&flags)[kEqHarmonicFlags], const char* prefix,
                    int32_t firstNumber, bool fallback);

// Width 0 is the narrowest band (Q 20), width 1 the widest (Q 0.05).
double EqWidthToQ(double width);
// The inverse, limited to 0 to 1.
double EqQToWidth(double q);

class YEqBand {
 public:
  YEqBand();
  virtual ~YEqBand();
  YEqBand(const YEqBand&) = delete;
  YEqBand& operator=(const YEqBand&) = delete;

  // The design follows the Current values; a load or a processing set-up makes them equal
  // to the targets so that a new setting is heard at once.
  void SetCurrentToTargets();
  // Everything but the position and the switch back to a new band's values (Q 0.7071, a
  // peak with no harmonics, both channels), the Current values to the targets.
  void ResetDefaults();

  // The band's settings as attributes of the archive's item (each only away from its
  // default) and its harmonic switches in a "Harmonics" child. A load also sets the Current
  // values to the targets, so that a loaded band is heard without a glide.
  void Store(YArchive& archive);
  // "X", "Y" and "Enabled".
  void StorePosition(YArchive& archive);

  bool Selected = false;
  double X = 0;
  double Y = 0;
  bool Enabled = true;
  double Width = kEqDefaultWidth;
  int32_t Type = YEqBandType::Peak;
  // Extra cascaded sections for types 4 to 10.
  int32_t Order = 0;
  bool Left = true;
  bool Right = true;
  // Lent by the EQ graph's display; never owned here.
  void* Bitmap = nullptr;
  bool Mute = false;
  double CurrentX = 0;
  double CurrentY = 0;
  double CurrentWidth = kEqDefaultWidth;
  double CurrentDynamicGain = 0;
  double HarmonicsDepth = 0;
  int32_t HarmonicsMaxCount = 16;
  double HarmonicsSemitones = 12;
  // Index 0 gates the band's second section, and so on.
  bool HarmonicEnabled[kEqHarmonicFlags];
  bool HarmonicsLinear = false;
  bool Dynamic = false;
  double DynamicGain = 0;
};

// Owns its bands; the limits are those of the graph that shows them.
class YEqBandList : public YOwnedPointerArray<YEqBand> {
 public:
  YEqBandList() noexcept = default;

  // Limits every band's X to XMin..XMax and Y to YMin..YMax, and the values a stored band
  // may bring from outside what the parameters and the design offer (width, type, order and
  // harmonic count) to their ranges.
  void ClampToLimits();
  // Storing appends one "point" child per band; loading replaces the bands by one per
  // "point" child, in order, and then clamps them to the limits.
  void Store(YArchive& archive);

  double XMin = kEqXMin;
  double XMax = kEqXMax;
  double YMin = -24;
  double YMax = 24;
};
