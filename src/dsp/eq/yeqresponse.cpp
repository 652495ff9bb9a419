/*
 * Copies an EQ's designed sections under the owner's lock and evaluates them as decibels at a
 * point on a log frequency axis. Refresh comes first: it takes the sample rate, has the owner
 * redesign when Dirty is set and fills the local lists. GetResponse then reads only those lists,
 * multiplies the magnitudes of the channel's sections and of the cut cascades, and converts the
 * product to dB once at the end.
 */
#include "dsp/eq/yeqresponse.h"

#include <algorithm>
#include <cmath>

#include "core/yexception.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn10 = 2.302585092994046;
// 20 / ln(10): dB from a natural logarithm of a magnitude.
constexpr double kDbPerNeper = 8.685889638065037;

[[noreturn]] void ThrowDivisionByZero() {
  ThrowYException("Complex division by zero.", kErrorGeneral);
}

// The design and coefficient fields; the running data (matrix, merged pair) stays the copy's.
void CopyDesign(YBiquad& to, const YBiquad& from) {
  to.gain = from.gain;
  to.frequency = from.frequency;
  to.sampleRate = from.sampleRate;
  to.q = from.q;
  to.b0 = from.b0;
  to.fa1 = from.fa1;
  to.b1 = from.b1;
  to.fa2 = from.fa2;
  to.b2 = from.b2;
  to.type = from.type;
  to.pairing = from.pairing;
  to.cosW = from.cosW;
  to.alpha = from.alpha;
  to.w = from.w;
  // The copy's matrix and merged pair were not brought along, so they no longer match the
  // coefficients just written.
  to.dirty = 1;
}

YComplex Multiply(const YComplex& a, const YComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// H(z) = (b0 + b1 z1 + b2 z2) / (1 - fa1 z1 - fa2 z2), z1 = e^-jw, z2 = e^-2jw.
YComplex SectionResponse(const YBiquad& s, const YComplex& z1, const YComplex& z2) {
  // The feedback terms are subtracted because fa1 and fa2 are stored with the sign that adds them
  // in the recursion. At 0 Hz, b0 = 0.5 and fa1 = 0.5 with the rest zero give 0.5 / (1 - 0.5) = 1,
  // which is 0 dB.
  YComplex num{s.b0 + s.b1 * z1.re + s.b2 * z2.re, s.b1 * z1.im + s.b2 * z2.im};
  const YComplex den{1 - s.fa1 * z1.re - s.fa2 * z2.re, -s.fa1 * z1.im - s.fa2 * z2.im};
  return num.Divide(den);
}

double Magnitude(const YComplex& c) { return std::hypot(c.re, c.im); }

}  // namespace

YComplex& YComplex::Divide(const YComplex& divisor) {
  const double a = re;
  const double b = im;
  const double c = divisor.re;
  const double d = divisor.im;
  // A component that is not a number is no divisor either.
  if (std::isnan(c) || std::isnan(d)) ThrowDivisionByZero();
  // Dividing by the larger component keeps the ratio r within 1 and avoids forming c * c + d * d,
  // which could overflow. For 1 / j: r = 0, den = 1, so re = 0 and im = -1.
  if (std::fabs(d) >= std::fabs(c)) {
    if (d == 0) ThrowDivisionByZero();
    const double r = c / d;
    const double den = c * r + d;
    if (den == 0) ThrowDivisionByZero();
    re = (a * r + b) / den;
    im = (b * r - a) / den;
  } else {
    if (c == 0) ThrowDivisionByZero();
    const double r = d / c;
    const double den = d * r + c;
    if (den == 0) ThrowDivisionByZero();
    re = (b * r + a) / den;
    im = (b - a * r) / den;
  }
  return *this;
}

YEqResponse::YEqResponse(YEqGraph* owner, YEqBand* band, int32_t channel)
    : Owner(owner), Channel(channel), Band(band) {}

void YEqResponse::Refresh() {
  SampleRate = Owner->SampleRate;
  // Written as a negated comparison so that a NaN rate also returns, leaving the previous copy in
  // place.
  if (!(SampleRate >= 1)) return;
  GuardedCall("EqShapeGraph::Paint", 0, [this] {
    YLock lock(Owner->Lock, true, true);
    if (Owner->Dirty) {
      Owner->Dirty = false;
      // UpdateFilters tries this same lock once and throws if another thread has it, so it is
      // called with the lock already held.
      Owner->UpdateFilters();
    }
    CopySections();
    return 0;
  });
}

void YEqResponse::CopySections() {
  NyquistLog = std::log10(SampleRate * 0.5);
  // The list never shrinks; FilterCount tells how many entries are valid.
  Filters.SetCount(std::max(Owner->FilterCount, Filters.GetCount()), false);
  int32_t copied = 0;
  // A disabled or muted band copies nothing, and GetResponse then draws it as a flat 0 dB line.
  const bool bandShown = Band == nullptr || (Band->Enabled && !Band->Mute);
  for (int32_t i = 0; bandShown && i < Owner->FilterCount && i < Owner->Filters.GetCount(); ++i) {
    const YEqFilter& from = *Owner->Filters[i];
    const YEqBand* designer = static_cast<const YEqBand*>(from.band);
    if (designer == nullptr) continue;
    if (Band != nullptr ? designer != Band : designer->Mute) continue;
    // Skipped sections leave no gaps: copied never runs ahead of i, so the index stays inside the
    // list.
    YEqFilter& to = *Filters[copied++];
    CopyDesign(to, from);
    to.left = from.left;
    to.right = from.right;
    to.band = from.band;
  }
  FilterCount = copied;

  if (Band != nullptr) {
    HighPassActive = false;
    LowPassActive = false;
  } else {
    HighPassActive = Owner->HighPassActive;
    if (HighPassActive) {
      for (int32_t k = 0; k < kEqCutSections; ++k) {
        CopyDesign(HighPassFilters[k], Owner->HighPassFilters[k]);
      }
      HighPassSections = Owner->HighPassSections;
    }
    LowPassActive = Owner->LowPassActive;
    if (LowPassActive) {
      for (int32_t k = 0; k < kEqCutSections; ++k) {
        CopyDesign(LowPassFilters[k], Owner->LowPassFilters[k]);
      }
      LowPassSections = Owner->LowPassSections;
    }
  }
  PassFiltersActive = HighPassActive || LowPassActive;
}

double YEqResponse::GetResponse(double x) const {
  // Tested before the Nyquist limit, so a band without sections stays at 0 dB there too.
  if (Band != nullptr && FilterCount == 0) return 0;
  if (x >= NyquistLog) return -200;
  if (FilterCount <= 0 && !PassFiltersActive) return 0;
  const double f = std::exp(x * kLn10);
  // Radians per sample: x = 3 is 1000 Hz, about 0.1309 at a rate of 48000.
  const double w = kTwoPi * f / SampleRate;
  const double c = std::cos(w);
  const double s = std::sin(w);
  YComplex z1{1, 0};
  YComplex z2{1, 0};
  // A NaN frequency fails the divisions; the response is then the floor.
  try {
    z1.Divide({c, s});
    // The double-angle formulas give e^2jw from c and s without further trigonometric calls.
    z2.Divide({c * c - s * s, 2 * s * c});
  } catch (const YException&) {
    return -200;
  }

  double m = 1;
  const bool right = Channel % 2 != 0;
  for (int32_t i = 0; i < FilterCount; ++i) {
    const YEqFilter& section = *Filters[i];
    if ((right ? section.right : section.left) == 0) continue;
    try {
      // Phase can be dropped here, since the magnitude of a product is the product of the
      // magnitudes.
      m *= Magnitude(SectionResponse(section, z1, z2));
    } catch (const YException&) {
      // A zero denominator is a pole on the unit circle: unbounded there.
      m = HUGE_VAL;
    }
  }
  auto cascade = [&](const YBiquad* sections, int32_t n) {
    YComplex p{1, 0};
    for (int32_t k = 0; k < std::min(n, kEqCutSections); ++k) {
      try {
        p = Multiply(p, SectionResponse(sections[k], z1, z2));
      } catch (const YException&) {
        p = {HUGE_VAL, 0};
      }
    }
    m *= Magnitude(p);
  };
  if (HighPassActive) cascade(HighPassFilters, HighPassSections);
  if (LowPassActive) cascade(LowPassFilters, LowPassSections);
  // The floor keeps the logarithm finite at a zero of the response: 1e-10 becomes -200 dB, while m
  // = 2 gives about 6.02 dB.
  return std::log(std::max(m, 1e-10)) * kDbPerNeper;
}
