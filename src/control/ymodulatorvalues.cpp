/*
 * Converts modulator settings between the stored number, the text a user reads or types, and the
 * 0..1 position of a control. Typed text is first turned into the stored unit; ParseText then
 * stores it, held to the range, while ParseNormalized only returns the matching position. In the
 * float value, ToNormalized and FromNormalized are inverses built on the virtual Curve and
 * InverseCurve, so a subclass bends the control by overriding those together with their block
 * forms. Code that changes min or max has to call UpdateIncrements afterwards, which also clamps
 * the value again.
 */
#include "control/ymodulatorvalues.h"

#include <cmath>

#include "core/yvalueformat.h"
#include "dsp/kernels/ykernels.h"
#include "io/yxmlitem.h"

namespace {

double ClampUnit(double x) {
  // Written as a negated test so that NaN, which fails the comparison, comes out as 0 too.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// 1 / 360 and ln 10 / 20: degrees to cycles, dB to the exponent of e.
constexpr double kDegreesToCycles = 0.002777777777777778;
constexpr double kDecibelToExponent = 0.11512925464970228;

// 20 dB gives e^(20 * 0.115129) = e^2.302585 = 10, and 0 dB gives 1.
double DecibelsToLevel(const YString& text) { return std::exp(text.ToDouble() * kDecibelToExponent); }

// The logarithm of a typed frequency, or false when it has none.
bool LogOfTypedFrequency(const YString& text, double& v) {
  const double hertz = ParseFrequency(text);
  // Refuses 0, negative numbers and NaN alike; 1000 Hz passes and gives 3.
  if (!(hertz > 0)) return false;
  v = std::log10(hertz);
  return true;
}

}  // namespace

// ---- YPhaseValue ----

void YStepDoubleValue::Clamp() {
  // With step 0.4 and a range ending at 1, the value 1 becomes floor(1 * 2.5 + 0.5) * 0.4 = 1.2,
  // and the base's clamp brings it back to 1. The range therefore comes last and may leave a
  // number that is no multiple of the step.
  if (step > 0 && std::isfinite(reciprocal) && std::isfinite(Get())) Set(std::floor(Get() * reciprocal + 0.5) * step);
  YDoubleValue::Clamp();
}

bool YPhaseValue::ParseText(const YString& text) { return SetClamped(text.ToDouble() * kDegreesToCycles); }

double YPhaseValue::ParseNormalized(const YString& text) {
  return ToNormalized(text.ToDouble() * kDegreesToCycles);
}

// ---- YLevelValue ----

bool YLevelValue::ParseText(const YString& text) { return SetClamped(DecibelsToLevel(text)); }

double YLevelValue::ParseNormalized(const YString& text) { return ToNormalized(DecibelsToLevel(text)); }

// ---- YLogFrequencyValue ----

YString YLogFrequencyValue::GetFormattedText() { return FormatFrequency(std::pow(10.0, Get())); }

YString YLogFrequencyValue::FormatValue(double x) {
  return FormatFrequency(std::pow(10.0, FromNormalized(x)));
}

bool YLogFrequencyValue::ParseText(const YString& text) {
  double v = 0;
  if (!LogOfTypedFrequency(text, v)) return false;
  return SetClamped(v);
}

double YLogFrequencyValue::ParseNormalized(const YString& text) {
  double v = 0;
  // The return value has no room for a failure, so a refused text yields 0 here; ParseText reports
  // it as false.
  if (!LogOfTypedFrequency(text, v)) return 0;
  return ToNormalized(v);
}

bool YLogFrequencyValue::SetFromDuration(double seconds) {
  // A period becomes a frequency: 0.5 s is 2 Hz, stored as 0.30103. True means the duration was
  // usable, even if Clamp then moved the result.
  if (!(seconds > 1e-10)) return false;
  Set(std::log10(1.0 / seconds));
  Clamp();
  return true;
}

bool YLogFrequencyValue::OffersNotePopup() const {
  return std::pow(10.0, max) > 20.0 && std::pow(10.0, min) < 20000.0;
}

void YLogFrequencyValue::AddEntryPanels(YEditDialogWindow* dialog) {
  if (OffersNotePopup()) AddEntryPanelsForFrequencies(std::pow(10.0, min), std::pow(10.0, max), dialog);
}

// ---- YSignedDoubleValue ----

YSignedDoubleValue::YSignedDoubleValue(double* variable, double initial, double minimum,
                                       double maximum)
    : YDoubleValue(variable, initial, minimum, maximum) {
  SetFormat(YShortString("{0;+.02}"));
  SetOrigin(0.5);
}

YString YSignedDoubleValue::GetFormattedText() {
  if (std::fabs(Get()) < 1e-10) return YString("0");
  return YDoubleValue::GetFormattedText();
}

YString YSignedDoubleValue::FormatValue(double x) {
  if (std::fabs(FromNormalized(x)) < 1e-10) return YString("0");
  return YDoubleValue::FormatValue(x);
}

// ---- YSquareLawPercentValue ----

double YSquareLawPercentValue::Curve(double x) const { return std::sqrt(x > 0 ? x : 0.0); }

void YSquareLawPercentValue::InverseCurveBlock(double* values, int32_t count) const {
  if (values == nullptr) return;
  // Has to agree with InverseCurve, or a block and a single value would differ: position 0.5
  // becomes 0.25.
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

void YSquareLawPercentValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  if (values == nullptr) return;
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

// ---- YFloatValue ----

YFloatValue::YFloatValue(float* variable, float initial, float minimum, float maximum)
    : own(variable != nullptr ? *variable : initial), pointer(variable != nullptr ? variable : &own) {
  // The default is what the bound variable holds now; the initial argument counts only when there
  // is no variable.
  def = *pointer;
  min = minimum;
  max = maximum;
  UpdateIncrements();
}

void YFloatValue::SetText(const YString& text) {
  Set(static_cast<float>(text.ToDouble()));
  Clamp();
}

// As the other numeric values: true when the default differed, before the validation.
bool YFloatValue::ResetToDefault() {
  const float before = Get();
  Set(def);
  const bool moved = Get() != before;
  Clamp();
  return moved;
}

bool YFloatValue::IsDefault() const {
  // Near 1 neighbouring floats lie about 6e-8 apart, so there this means equality; only very small
  // values get any slack.
  return std::fabs(static_cast<double>(Get()) - static_cast<double>(def)) < 1e-10;
}

void YFloatValue::ReadAttributes(const YXmlItem& item) {
  YValue::ReadAttributes(item);
  auto number = [](const YVariant& v) { return v.ToFloat(); };
  // GetAttribute takes no name and reads what the HasAttribute just before it found, so each pair
  // has to stay together.
  if (item.HasAttribute("min")) min = number(item.GetAttribute());
  if (item.HasAttribute("max")) max = number(item.GetAttribute());
  const bool hasDefault = item.HasAttribute("default");
  if (hasDefault) {
    def = number(item.GetAttribute());
    Set(def);
  }
  if (item.HasAttribute("value")) {
    Set(number(item.GetAttribute()));
    // A value without a default also becomes the default. With default 0.5 and value 0.3, the
    // value is 0.3 and a reset returns to 0.5.
    if (!hasDefault) def = Get();
  }
  if (item.HasAttribute("format")) format = item.GetAttribute().ToString();
  // Runs last because it needs the final min and max, whichever attributes supplied them.
  UpdateIncrements();
}

YString YFloatValue::FormatNumber(double v) const { return FormatDoubleText(format, v); }

bool YFloatValue::ReadNumber(const YString& text, double& v) const {
  return ParseDoubleText(format, text, v);
}

bool YFloatValue::ParseText(const YString& text) {
  double v = 0;
  if (!ReadNumber(text, v)) return false;
  const float before = Get();
  Set(static_cast<float>(v));
  Clamp();
  return Get() != before;
}

double YFloatValue::ParseNormalized(const YString& text) {
  double v = 0;
  if (!ReadNumber(text, v)) return 0;
  return ToNormalized(v);
}

void YFloatValue::Clamp() {
  float v = *pointer;
  // NaN would pass both range tests below, so it is replaced first. Set is called only for a real
  // correction, which keeps a clamp without effect from raising the changed flag.
  if (v != v) v = min;
  if (v > max) v = max;
  if (v < min) v = min;
  if (v != *pointer) Set(v);
}

bool YFloatValue::Increment(int32_t stepCount, int32_t shift) {
  const float before = Get();
  // Each shift doubles the increment up to maxinc. Over 0..1 inc is 0.00025, so shift 3 gives
  // 0.002, while shift 4 would give 0.004 and is held to 0.0025.
  double d = static_cast<double>(inc) * std::ldexp(1.0, shift < 0 ? 0 : (shift > 30 ? 30 : shift));
  if (d > static_cast<double>(maxinc)) d = static_cast<double>(maxinc);
  double next = static_cast<double>(before) + stepCount * d;
  if (next > max) next = max;
  if (next < min) next = min;
  Set(static_cast<float>(next));
  Clamp();
  return Get() != before;
}

bool YFloatValue::Step(int32_t delta) {
  const float before = Get();
  Set(static_cast<float>(static_cast<double>(before) + delta * static_cast<double>(inc)));
  Clamp();
  return Get() != before;
}

double YFloatValue::ToNormalized(double value) const {
  const double span = static_cast<double>(max) - static_cast<double>(min);
  // An empty range has no fraction to compute; dividing by it would send values above min to the
  // far end.
  if (span == 0) return Curve(0);
  return Curve(ClampUnit((value - min) / span));
}

double YFloatValue::GetNormalized() const {
  if (max == min) return 0;
  return ToNormalized(Get());
}

double YFloatValue::GetDisplayNormalized() const {
  const double x = GetNormalized();
  if (steps < 2) return x;
  // With 5 steps, 0.3 becomes nearbyint(1.2) / 4 = 0.25. GetNormalized keeps the unrounded
  // position.
  return std::nearbyint(x * (steps - 1)) / (steps - 1);
}

bool YFloatValue::SetNormalized(double x) {
  const float before = Get();
  Set(static_cast<float>(FromNormalized(x)));
  Clamp();
  return Get() != before;
}

void YFloatValue::UpdateIncrements() {
  Clamp();
  const double step = (static_cast<double>(max) - static_cast<double>(min)) * 0.00025;
  // One increment is 1/4000 of the range; an empty or reversed range falls back to 1, so inc is
  // not zero or negative there.
  inc = step > 0 ? static_cast<float>(step) : 1.0f;
  maxinc = static_cast<float>(10.0 * inc);
}

double YFloatValue::FromNormalized(double x) const {
  return min + InverseCurve(ClampUnit(x)) * (static_cast<double>(max) - static_cast<double>(min));
}

void YFloatValue::FromNormalizedBlock(double* values, int32_t count) const {
  if (values == nullptr || count <= 0) return;
  // The curve is undone before scaling, in the caller's buffer. Nothing here holds the positions
  // to 0..1 as FromNormalized does.
  InverseCurveBlock(values, count);
  YVectorKernels::ScaleOffsetDouble(values, values, count,
                                    static_cast<double>(max) - static_cast<double>(min),
                                    static_cast<double>(min));
}

void YFloatValue::FromNormalizedBlockFloat(float* values, int32_t count) const {
  if (values == nullptr || count <= 0) return;
  InverseCurveBlockFloat(values, count);
  YVectorKernels::ScaleOffset(values, values, count,
                              static_cast<float>(static_cast<double>(max) - static_cast<double>(min)),
                              min);
}

bool YPercentFloatValue::ParseText(const YString& text) {
  const float before = Get();
  Set(static_cast<float>(text.ToDouble() * 0.01));
  Clamp();
  return Get() != before;
}
