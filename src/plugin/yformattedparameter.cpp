/*
 * Implements how the double parameters turn values into text, stored numbers and per-block gain
 * ramps. Edits move a processing value; the next gain ramp call compares it with the previous one,
 * starts a glide on a difference and otherwise continues a running glide or reports a resting
 * gain. Text and storage conversions go through the value object's normalized mapping, so each
 * class only adds its unit. The shared template behaviour is instantiated here for the value
 * classes listed.
 */
#include "plugin/yformattedparameter.h"

#include <cmath>

#include "control/ycontrollervalueparameter.h"
#include "control/ymodulationentries.h"

// The most common parameter classes of an instance (thousands of each).
static_assert(sizeof(YFormattedParameter) <= 232, "the base of the double parameters");
static_assert(sizeof(YValueParameter) <= 344, "a double parameter");
static_assert(sizeof(YPercentParameter) <= 344, "a percent parameter");
static_assert(sizeof(YTimeParameter) <= 344, "a time parameter");
#include "control/ymodulatorvalues.h"
#include "control/ytempoparameter.h"
#include "core/yvalueformat.h"
#include "plugin/yaudioplugin.h"
#include "control/ymultiparametervalue.h"
#include "io/yxmlitem.h"
#include "plugin/ycentreweightedvalue.h"
#include "plugin/yformattedparameter_impl.h"

namespace {

double ClampUnit(double x) {
  // The negated test also catches NaN, which becomes 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// ln 10 / 20 and 20 / ln 10: dB to the exponent of e and back.
constexpr double kDecibelToExponent = 0.11512925464970228;
constexpr double kLogToDecibel = 8.685889638065037;

}  // namespace

// ---- YFormattedParameter ----

// The modulation goes before the rest of the parameter, as a member of this class would.
YFormattedParameter::~YFormattedParameter() { SetModulation(nullptr); }

// Returns true while the glide supplies a ramp. A new move is spread over GlideSpan(n), while a
// running one is advanced by the n samples of this call. Otherwise the gain rests at end with no
// increment.
bool YFormattedParameter::GlideGain(bool moved, double begin, double end, int32_t n, double& start,
                                    double& increment) {
  if (glide.Next(moved, begin, end, n, moved ? GlideSpan(n) : n, start, increment)) return true;
  start = end;
  increment = 0;
  return false;
}

// Without an owner there is no ramp cell to ask about, so a glide lasts just this call.
int32_t YFormattedParameter::GlideSpan(int32_t n) const { return owner != nullptr ? owner->RampSpan(n) : n; }

bool YFormattedParameter::GetGainRamp(int32_t n, double& start, double& increment, double scale) {
  static_cast<void>(n);
  static_cast<void>(scale);
  start = 0;
  increment = 0;
  return false;
}

// ---- the common double behaviour (yformattedparameter_impl.h) ----

template class YValueParameterOf<YDoubleValue>;
// The member bodies live in the impl header, so files that include only the class header link
// against these instantiations. A value class used without one here must be instantiated where the
// impl header is included.
template class YValueParameterOf<YPercentValue>;
template class YValueParameterOf<YTimeValue>;
template class YValueParameterOf<YTimeValueWithMinText>;
template class YValueParameterOf<YLogValueWithMinText>;
template class YValueParameterOf<YLogValueWithMaxText>;
template class YValueParameterOf<YGainValue>;
template class YValueParameterOf<YQValue>;
template class YValueParameterOf<YLinkedPercentValue>;
template class YValueParameterOf<YMultiParameterDoubleValue>;
template class YValueParameterOf<YControllerValue>;
template class YValueParameterOf<YTempoValue>;
template class YValueParameterOf<YCentreWeightedValue>;
template class YValueParameterOf<YBipolarPercentValue>;
template class YValueParameterOf<YPhaseValue>;
template class YValueParameterOf<YLevelValue>;
template class YValueParameterOf<YLogFrequencyValue>;
template class YValueParameterOf<YSquareLawPercentValue>;
template class YValueParameterOf<YStepDoubleValue>;
template class YValueParameterOf<YQuarticFrequencyValue>;
template class YValueParameterOf<YModulationDepthValue>;

// ---- dB ----

bool YDecibelParameter::ApplyGainFactor(double factor) {
  // A factor on the linear gain is an addition in dB: factor 2 adds about 6.02, so -10 dB becomes
  // -3.98.
  double v = value.Get() + std::log(factor) * kLogToDecibel;
  // Written as negated comparisons so that NaN ends at the maximum; a factor of 0 gives minus
  // infinity, which the next line raises to the minimum.
  if (!(v <= value.max)) v = value.max;
  if (!(v >= value.min)) v = value.min;
  SetProcessing(v);
  value.changed = 1;
  if (v != value.Get()) value.Set(v);
  return true;
}

namespace {

// The exponentials of a gain that moves (from previous) or rests away from 0 dB, out of line
// and returning GetGainRamp's result: the common gain at rest at 0 dB then returns without a
// stack frame.
[[gnu::noinline]] bool DecibelRampStart(double previous, double target, int32_t n, double scale,
                                        bool moving, double& start, double& increment) {
  if (moving) {
    start = std::exp(previous * kDecibelToExponent) * scale;
    increment = (std::exp(target * kDecibelToExponent) * scale - start) / n;
  } else {
    start = std::exp(target * kDecibelToExponent) * scale;
    increment = 0;
  }
  return moving;
}

}  // namespace

// The ramp ends are converted to linear gain, and the glide runs between those. A move from 0 to
// -6 dB with scale 1 starts at 1 and heads for about 0.501.
bool YDecibelParameter::GetGainRamp(int32_t n, double& start, double& increment, double scale) {
  const double target = *processing;
  // With no samples to fill, previous stays as it is, so the move is still found by the next call
  // that has some.
  if (std::fabs(target - previous) >= 1e-10 && n > 0) {
    const double from = previous;
    // Taken over at once, though the glide may last several calls: the next call then sees no new
    // move and continues through glide.Moving() instead of starting again.
    previous = target;
    return GlideGain(true, std::exp(from * kDecibelToExponent) * scale, std::exp(target * kDecibelToExponent) * scale,
                     n, start, increment);
  }
  if (glide.Moving()) return GlideGain(false, 0, 0, n, start, increment);
  // Most gains of a chain sit at 0 dB on most blocks: e^0 is exactly 1, without the call.
  if (target * kDecibelToExponent != 0) return DecibelRampStart(previous, target, n, scale, false, start, increment);
  start = 1.0 * scale;
  increment = 0;
  return false;
}

// ---- display classes ----

YString YPercentParameter::FormatValue(double x) { return FormatPercent(value.FromNormalized(x)); }

double YPercentParameter::ParseValue(const YString& text) {
  // The value is a fraction: a typed 50 becomes 0.5 before normalizing.
  return value.ToNormalized(text.ToDouble() * 0.01);
}

YString YTimeParameter::FormatValue(double x) { return FormatTimeMs(value.FromNormalized(x)); }

double YTimeParameter::ParseValue(const YString& text) {
  // Text is read as milliseconds and the value held in seconds, so 250 becomes 0.25.
  return value.ToNormalized(text.ToDouble() * 0.001);
}

YString YTimeParameterWithMinText::FormatValue(double x) {
  // The test is on the normalized position, so the fixed text appears at the bottom of the range
  // whatever the minimum is.
  if (x <= 1e-10) return value.fixedText;
  return FormatTimeMs(value.FromNormalized(x));
}

double YTimeParameterWithMinText::ParseValue(const YString& text) {
  return value.ToNormalized(text.ToDouble() * 0.001);
}

// The value is a base 10 logarithm: 3 gives the text of 1000 Hz.
YString FormatFrequencyOfLog(double x) { return FormatFrequency(std::pow(10.0, x)); }

YString YLogParameter::FormatValue(double x) { return FormatFrequencyOfLog(value.FromNormalized(x)); }

double YLogParameter::ParseValue(const YString& text) {
  const double f = ParseFrequency(text);
  // Zero or a negative frequency has no logarithm and goes to the bottom of the range.
  return f > 0 ? value.ToNormalized(std::log10(f)) : 0;
}

// The position of v between the logarithms of the range ends. With ends 20 and 20000, 200 lies one
// decade of three up and gives 1/3.
template <class V>
double YLogParameterWithText<V>::LogNormalized(double v) const {
  const double span = this->value.logMax - this->value.logMin;
  if (span == 0) return 0;
  // Values below the minimum, and NaN, are held at the minimum; the 1e-300 keeps the logarithm
  // finite when that is zero or less.
  const double held = v > this->value.min ? v : this->value.min;
  return ClampUnit((std::log(held > 0 ? held : 1e-300) - this->value.logMin) / span);
}

template <class V>
void YLogParameterWithText<V>::SetTargetNormalized(double x) {
  this->SetProcessing(
      std::exp(this->value.logMin + (this->value.logMax - this->value.logMin) * ClampUnit(x)));
  this->NotifyChange();
}

template <class V>
YString YLogParameterWithText<V>::FormatValue(double x) {
  return this->value.FormatValue(x);
}

template <class V>
double YLogParameterWithText<V>::ParseValue(const YString& text) {
  return this->value.ToNormalized(ParseFrequency(text));
}

template class YLogParameterWithText<YLogValueWithMinText>;
template class YLogParameterWithText<YLogValueWithMaxText>;

template <class Base>
double YLogStored<Base>::ToStored(double v) const {
  // 1000 is stored as 3; zero or less is stored as -300 instead of an infinity.
  return std::log10(v > 0 ? v : 1e-300);
}

template <class Base>
double YLogStored<Base>::FromStored(double stored) const {
  // With a minimum of 20, a stored 1.30103 comes back as about 20.0000002 and is set to exactly
  // 20. Numbers outside the range also land on its ends.
  double v = std::pow(10.0, stored);
  // Stored logarithms lose the last digits of the range ends; they snap back onto them.
  if (v < this->value.min + 1e-4) v = this->value.min;
  if (v > this->value.max - 1e-4) v = this->value.max;
  return v;
}

template class YLogStored<YLogParameterWithMinText>;
template class YLogStored<YLogParameterWithMaxText>;

// ---- gain ----

YString YGainParameter::FormatValue(double x) {
  const double g = value.FromNormalized(x);
  // Squaring turns the held root into the linear gain: g = 0.5 is a gain of 0.25, about -12 dB.
  return FormatDecibels(g * g);
}

double YGainParameter::ParseValue(const YString& text) {
  // The reverse path: -6 dB is a gain of about 0.501, held as its root 0.708.
  return value.ToNormalized(std::sqrt(std::pow(10.0, text.ToDouble() / 20.0)));
}

bool YRampedGainParameter::ApplyGainFactor(double factor) {
  // Since the gain is g squared, the factor enters as its root: a factor of 4 doubles g.
  double g = std::sqrt(factor) * std::fabs(value.Get());
  if (!(g <= value.max)) g = value.max;
  if (!(g >= value.min)) g = value.min;
  SetProcessing(g);
  value.changed = 1;
  if (g != value.Get()) value.Set(g);
  return true;
}

// Follows the same three cases as the dB version, with squares for exponentials: a move of g from
// 0.5 to 1 at scale 1 glides the gain from 0.25 to 1.
bool YRampedGainParameter::GetGainRamp(int32_t n, double& start, double& increment, double scale) {
  const double target = *processing;
  if (std::fabs(target - previous) >= 1e-10 && n > 0) {
    const double from = previous;
    previous = target;
    return GlideGain(true, from * from * scale, target * target * scale, n, start, increment);
  }
  if (glide.Moving()) return GlideGain(false, 0, 0, n, start, increment);
  start = target * target * scale;
  increment = 0;
  return false;
}

// ---- pan positions and gains with a text at the minimum ----

YString YFloatParameter::FormatValue(double x) {
  return FormatPanorama(static_cast<float>(value.FromNormalized(x)));
}

double YFloatParameter::ParseValue(const YString& text) {
  // Only the number is read, as a percent: 50 becomes 0.5.
  return value.ToNormalized(text.ToDouble() * 0.01);
}

YString YGainParameterWithMinText::FormatValue(double x) {
  // An empty minText turns the special case off, and the minimum then shows as a number.
  if (x <= 1e-10 && !minText.IsEmpty()) return minText;
  return FormatPlain(x);
}
