/*
 * Converts between band width and filter Q, sets a band's starting values and limits a list's
 * bands to usable ranges; construction and reset copy the targets into the Current values last.
 */
#include "dsp/eq/yeqband.h"

#include <algorithm>
#include <cmath>

// Q falls with the fourth root of the width: 0.5 gives 20 - 19.95 * 0.841, about 3.22.
double EqWidthToQ(double width) { return 20 - 19.95 * std::pow(width, 0.25); }

double EqQToWidth(double q) {
  const double r = (20 - q) / 19.95;
  const double w = r * r * r * r;
  // NaN falls through both limits to the narrowest band rather than staying NaN.
  return w >= 1 ? 1.0 : (w > 0 ? w : 0.0);
}

YEqBand::YEqBand() {
  for (bool& flag : HarmonicEnabled) flag = true;
  SetCurrentToTargets();
}

YEqBand::~YEqBand() = default;

void YEqBand::SetCurrentToTargets() {
  CurrentX = X;
  CurrentY = Y;
  CurrentWidth = Width;
  CurrentDynamicGain = DynamicGain;
}

void YEqBandList::ClampToLimits() {
  for (YEqBand* band : *this) {
    // A NaN X or Y ends at the upper limit, because std::min returns its first argument when the
    // comparison fails.
    band->X = std::max(XMin, std::min(XMax, band->X));
    band->Y = std::max(YMin, std::min(YMax, band->Y));
    band->Width = std::isfinite(band->Width) ? std::clamp(band->Width, 0.0, 1.0) : kEqDefaultWidth;
    band->Type = std::clamp(band->Type, 0, YEqBandType::kCount - 1);
    band->Order = std::clamp(band->Order, 0, kEqHarmonicFlags);
    band->HarmonicsMaxCount = std::clamp(band->HarmonicsMaxCount, 0, kEqHarmonicFlags);
  }
}

void YEqBand::ResetDefaults() {
  Width = kEqDefaultWidth;
  Type = YEqBandType::Peak;
  Order = 0;
  HarmonicsDepth = 0;
  HarmonicsMaxCount = 16;
  HarmonicsSemitones = 12;
  for (bool& flag : HarmonicEnabled) flag = true;
  HarmonicsLinear = false;
  Left = true;
  Right = true;
  Mute = false;
  SetCurrentToTargets();
}
