/*
 * Designs the coefficients of one filter section from its settings, keeps the merged form of two
 * neighbouring sections current, and grows or shrinks arrays of sections. Setup works out the
 * first-order types itself and sends the rest to ComputeCoefficients, which picks a set of
 * coefficients by type and divides it by a0. Both paths raise dirty, and GetCombined reads that
 * flag to decide whether matrices and the merged section need rebuilding, so coefficients altered
 * without raising it would go unnoticed there.
 */
#include "dsp/ybiquad.h"

#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The square of pi radians per sample, the Nyquist frequency in the units of w.
constexpr double kPiSquared = 9.869604401089358;
// ln(10) / 40: exp(dB * this) is 10^(dB / 40), the shelf and peak amplitude.
constexpr double kDbToAmplitude = 0.05756462732485114;

// The fitted one-pole low-pass: K1 (1 + K2) = 1 gives unity gain at 0 Hz, K3 = 1 - K1.
constexpr double kFittedK1 = 0.8848307453347383;
constexpr double kFittedK2 = 0.13015964383300485;
constexpr double kFittedK3 = 0.11516925466526173;

// The prescribed-Nyquist-gain design takes the root of anything not above 0 (a rounding
// below zero, or NaN from a degenerate setting) as 0.
double RootOrZero(double v) { return v > 0 ? std::sqrt(v) : 0.0; }

// Coefficients before the division by a0. The designs fill them by position, so the member order
// matters.
struct SecondOrder {
  double b0, b1, b2, a0, a1, a2;
};

// The gain is 1 at 0 Hz and at the Nyquist frequency. At the centre only the al terms remain,
// leaving (al * A) / (al / A) = A squared: +6 dB gives A = 1.41 and a centre gain of about 2.
SecondOrder PeakCoefficients(double c, double al, double A) {
  return {1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A};
}

// A peak whose gain at the Nyquist frequency equals its analog prototype's there (reference
// gain 1 at 0 Hz), so a peak near the top of the band keeps the prototype's shape instead of
// being squeezed to 0 dB at the Nyquist frequency.
SecondOrder PeakAnalogCoefficients(double c, double al, double A, double w, double q) {
  // At A = 1 the quotient (GBp - GG) / (1 - GBp) below would be 0 / 0, so gains this close to 0 dB
  // take the plain peak.
  if (std::fabs(A - 1) <= 0.00001) return PeakCoefficients(c, al, A);
  const double G = A * A;
  const double w2 = w * w;
  const double offset = (w2 - kPiSquared) * (w2 - kPiSquared);
  // The squared gain of the analog peak at the Nyquist frequency; G1 is its root.
  const double F = (offset + kPiSquared * w2 * G / (q * q)) /
                   (offset + kPiSquared * w2 / (q * q * G));
  const double G1 = RootOrZero(F);
  // A squared gain too: the product of the Nyquist and peak gains, which lies between their
  // squares.
  const double GB2 = G1 * G;
  const double Fp = F > 0 ? F : 0.0;
  const double GBp = GB2 > 0 ? GB2 : 0.0;
  // Keeps the divisors G00, F11 and FB above 0 when two gains coincide.
  constexpr double e = 0.00000001;
  const double GG = G * G;
  const double G00 = std::fabs(GG - 1) + e;
  const double G11 = std::fabs(GG - Fp) + e;
  const double F00 = std::fabs(GBp - 1) + e;
  const double F11 = std::fabs(GBp - Fp) + e;
  const double F01 = std::fabs(GBp - G1) + e;
  const double G01 = std::fabs(GG - G1) + e;
  const double FB = std::fabs(GG - GBp) + e;
  const double t = std::tan(w / 2);
  const double W2 = RootOrZero(G11 / G00) * t * t;
  // For a boost both differences in the quotient are negative, for a cut both are positive, so the
  // root has a real argument either way.
  const double DW =
      (1 + RootOrZero(F00 / F11) * W2) * std::tan(RootOrZero((GBp - GG) / (1 - GBp)) * w / (2 * q * A));
  const double C = F11 * DW * DW - 2 * W2 * (F01 - RootOrZero(F00 * F11));
  const double D = 2 * W2 * (G01 - RootOrZero(G00 * G11));
  const double AA = RootOrZero((C + D) / FB);
  const double BB = RootOrZero((GG * C + GBp * D) / FB);
  // At 0 Hz both coefficient sums come to 4 * W2, a gain of 1; with alternating signs they come to
  // 4 * G1 and 4, a Nyquist gain of G1.
  return {G1 + W2 + BB, -2 * (G1 - W2), G1 + W2 - BB, 1 + W2 + AA, -2 * (1 - W2), 1 + W2 - AA};
}

}  // namespace

// Two sections, for example, use 1 / (2 sin(pi / 8)) = 1.3066 and 1 / (2 sin(3 pi / 8)) = 0.5412.
const YButterworthQRow ButterworthQTable[10] = {
    {1, {0.7071067811865476}},
    {2, {1.3065629648763766, 0.541196100146197}},
    {3, {1.9318516525781368, 0.7071067811865476, 0.5176380902050415}},
    {4, {2.5629154477415064, 0.8999762231364158, 0.6013448869350453, 0.5097955791041592}},
    {5,
     {3.196226610749831, 1.1013446322926335, 0.7071067811865476, 0.5611631188171804,
      0.5062325628940014}},
    {6,
     {3.830648787770195, 1.3065629648763766, 0.8213398158522908, 0.6302362070051323,
      0.541196100146197, 0.5043144802900764}},
    {7,
     {4.465702135190253, 1.513871321542845, 0.9397929599938074, 0.7071067811865476,
      0.590511054787033, 0.5297264862561453, 0.503163788290089}},
    {8,
     {5.101148618689164, 1.7224470982383342, 1.0606776859903475, 0.7881546234512502,
      0.6468217833599901, 0.5669440348163578, 0.5224986149396889, 0.5024192861881558}},
    {9,
     {5.736856622834928, 1.9318516525781368, 1.1831007915762493, 0.8717233978105491,
      0.7071067811865476, 0.6103872943807281, 0.5516889594812459, 0.5176380902050416,
      0.5019099187716737}},
    {10,
     {6.372747421591187, 2.141828784865593, 1.3065629648763766, 0.9569404277154715,
      0.7698845216111831, 0.6575434999453925, 0.5864138483070045, 0.541196100146197,
      0.5142075968326043, 0.5015460992414128}},
};

// The matrix needs no delete, since it lies inside matrixArea.
YBiquad::~YBiquad() { delete combined; }

void YBiquad::Setup(YBiquadType filterType, double gainDb, double centreFrequency, double rate,
                    double quality) {
  type = filterType;
  frequency = centreFrequency;
  sampleRate = rate;
  q = quality;
  w = kTwoPi * centreFrequency / rate;

  double firstB0 = 0;
  double firstB1 = 0;
  double firstFa1 = 0;
  switch (filterType) {
    case YBiquadType::LowPass6:
    case YBiquadType::HighPass6:
    case YBiquadType::AllPass6:
    case YBiquadType::LowPass6Fitted:
    case YBiquadType::HighPass6Fitted: {
      // The pole: 1000 Hz at a rate of 48000 gives w = 0.131 and x = 0.877.
      const double x = std::exp(-w);
      firstFa1 = x;
      if (filterType == YBiquadType::LowPass6) {
        firstB0 = 1 - x;
      } else if (filterType == YBiquadType::HighPass6) {
        // The two taps cancel at 0 Hz and add up to 1 + x at the Nyquist frequency, where the
        // feedback divides by the same amount.
        firstB0 = (1 + x) / 2;
        firstB1 = -(1 + x) / 2;
      } else if (filterType == YBiquadType::AllPass6) {
        // The numerator mirrors the denominator, so the magnitude is 1 everywhere while the sign
        // turns from -1 at 0 Hz to +1 at the Nyquist frequency.
        firstB0 = x;
        firstB1 = -1;
      } else if (filterType == YBiquadType::LowPass6Fitted) {
        firstB0 = kFittedK1 * (1 - x);
        firstB1 = kFittedK2 * kFittedK1 * (1 - x);
      } else {
        // One minus the fitted low-pass over the shared denominator: 1 - K1 (1 - x) = K1 x + K3.
        firstB0 = kFittedK1 * x + kFittedK3;
        firstB1 = -(kFittedK2 * kFittedK1 * (1 - x) + x);
      }
      break;
    }
    case YBiquadType::LowPass6Bilinear:
    case YBiquadType::HighPass6Bilinear: {
      const double s = std::sin(w);
      const double c = std::cos(w);
      // At a quarter of the sample rate s = 1 and c = 0, so m = 0.5, the pole is 0 and the
      // low-pass averages two samples, which is -3 dB there.
      const double m = 1 / (1 + s + c);
      firstFa1 = (1 - s + c) * m;
      if (filterType == YBiquadType::LowPass6Bilinear) {
        firstB0 = m * s;
        firstB1 = m * s;
      } else {
        firstB0 = 1 - m * s;
        firstB1 = -((1 - s + c) * m + m * s);
      }
      break;
    }
    default:
      // Kept in the record because ComputeCoefficients reads them; a new amplitude can then be
      // designed without repeating the trigonometry.
      cosW = std::cos(w);
      alpha = std::sin(w) / (2 * quality);
      gain = gainDb;
      ComputeCoefficients(std::exp(gainDb * kDbToAmplitude));
      return;
  }
  b0 = firstB0;
  fa1 = firstFa1;
  b1 = firstB1;
  // Clears what an earlier second-order design may have left behind.
  fa2 = 0;
  b2 = 0;
  dirty = 1;
}

void YBiquad::ComputeCoefficients(double A) {
  dirty = 1;
  const double c = cosW;
  const double al = alpha;
  SecondOrder k{};
  switch (type) {
    case YBiquadType::Peak:
      k = PeakCoefficients(c, al, A);
      break;
    case YBiquadType::PeakAnalog:
      k = PeakAnalogCoefficients(c, al, A, w, q);
      break;
    case YBiquadType::LowShelf:
    case YBiquadType::HighShelf: {
      // The low shelf below reaches A squared at 0 Hz and 1 at the Nyquist frequency; the high
      // shelf is its mirror image, with the sign of c and of the middle coefficients flipped.
      const double S = 2 * std::sqrt(A) * al;
      if (type == YBiquadType::LowShelf) {
        k = {A * ((A + 1) - (A - 1) * c + S), 2 * A * ((A - 1) - (A + 1) * c),
             A * ((A + 1) - (A - 1) * c - S), (A + 1) + (A - 1) * c + S,
             -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - S};
      } else {
        k = {A * ((A + 1) + (A - 1) * c + S), -2 * A * ((A - 1) + (A + 1) * c),
             A * ((A + 1) + (A - 1) * c - S), (A + 1) - (A - 1) * c + S,
             2 * ((A - 1) - (A + 1) * c),     (A + 1) - (A - 1) * c - S};
      }
      break;
    }
    case YBiquadType::LowPass:
      // A plays no part from here on. The gain is 1 at 0 Hz and equals q at the cutoff, hence -3
      // dB for q = 0.7071.
      k = {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
      break;
    case YBiquadType::HighPass:
      k = {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
      break;
    case YBiquadType::BandPass:
      k = {al, 0, -al, 1 + al, -2 * c, 1 - al};
      break;
    case YBiquadType::Notch:
      k = {1, -2 * c, 1, 1 + al, -2 * c, 1 - al};
      break;
    case YBiquadType::AllPass:
      k = {1 - al, -2 * c, 1 + al, 1 + al, -2 * c, 1 - al};
      break;
    default:
      ThrowYException("Invalid filter type.", kErrorInvalidArgument);
  }
  b0 = k.b0 / k.a0;
  fa1 = -k.a1 / k.a0;
  b1 = k.b1 / k.a0;
  fa2 = -k.a2 / k.a0;
  b2 = k.b2 / k.a0;
}

// The merged section does not record its partner, so a record must keep the same other; with both
// clean, a different one would get the old pair's section.
YBiquadCombined* YBiquad::GetCombined(YBiquad* other, YBiquadState* stateA,
                                      YBiquadState* stateB) {
  if (combined != nullptr && dirty == 0 && other->dirty == 0) return combined;
  if (combined == nullptr) {
    combined = new YBiquadCombined();
    // The states ran the two sections singly; the pair starts from silence.
    if (stateA != nullptr) *stateA = YBiquadState{};
    if (stateB != nullptr) *stateB = YBiquadState{};
  }
  // The null test covers a record that was never designed: its dirty is 0, yet it has no matrix.
  if (matrix == nullptr || dirty != 0) YVectorKernels::ComputeBiquadMatrix(this);
  if (other->matrix == nullptr || other->dirty != 0) YVectorKernels::ComputeBiquadMatrix(other);
  YVectorKernels::CombineBiquads(combined, this, other);
  return combined;
}

void YBiquadArray::SetCount(int32_t newCount, bool allowShrink) {
  if (newCount > count) {
    while (count < newCount) {
      // The guard frees the entry if Add throws; releasing it only afterwards leaves the array as
      // sole owner.
      std::unique_ptr<YBiquadEntry> entry(new YBiquadEntry());
      Add(entry.get());
      entry.release();
    }
  } else if (newCount < count && allowShrink) {
    Truncate(newCount, false);
  }
}

// The base class must be named: plain SetCount would find the two-argument one above, which reads
// detachOnly as allowShrink and calls back here.
void YBiquadArray::Truncate(int32_t newCount, bool detachOnly) {
  // The owned-pointer array's truncation: entries deleted through their own destructor (which
  // frees the combined section), the storage refitted to the new count.
  YOwnedPointerArray<YBiquadEntry>::SetCount(newCount, detachOnly);
}
