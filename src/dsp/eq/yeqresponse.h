#pragma once
// The magnitude response of an EQ's designed sections: a private copy of the sections taken
// under the EQ's lock, evaluated without it. The EQ display's curve graphs refresh one of
// these when they paint and draw from GetResponse; the graphs themselves are built on it.
#include <cstdint>

#include "dsp/eq/yeqgraph.h"

struct YComplex {
  double re = 0;
  double im = 0;

  // Divides in place by Smith's method and returns this number. A zero divisor, or one with
  // a component that is not a number, throws "Complex division by zero." (code 0).
  YComplex& Divide(const YComplex& divisor);
};

class YEqResponse {
 public:
  // band null: the whole EQ with its cut stages; else that band's sections alone.
  YEqResponse(YEqGraph* owner, YEqBand* band, int32_t channel);
  YEqResponse(const YEqResponse&) = delete;
  YEqResponse& operator=(const YEqResponse&) = delete;

  // Copies the owner's sections (redesigning first when they are out of date), waiting for
  // the owner's lock. Does nothing before the owner has a sample rate. Errors end the
  // refresh: a YException silently, any other one through the exception guard.
  void Refresh();
  // The combined magnitude in dB at x = log10 of the frequency; never below -200 dB, and
  // -200 dB from the Nyquist frequency on.
  double GetResponse(double x) const;

  YEqGraph* Owner;
  // Channel 0 (mod 2) reads the sections' Left flags, channel 1 their Right flags.
  int32_t Channel;
  double SampleRate = 0;
  double NyquistLog = 0;
  YBiquadArray Filters;
  YEqBand* Band;
  int32_t FilterCount = 0;
  bool HighPassActive = false;
  bool LowPassActive = false;
  bool PassFiltersActive = false;
  YBiquad HighPassFilters[kEqCutSections];
  int32_t HighPassSections = kEqCutSections;
  YBiquad LowPassFilters[kEqCutSections];
  int32_t LowPassSections = kEqCutSections;

 private:
  void CopySections();
};
