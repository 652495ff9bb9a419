/*
 * Converts a setting between three forms: the number in its bound variable, a position in 0..1 and
 * a text. Typed text goes through ReadNumber, Set and Clamp, and a position through
 * FromNormalized, Set and Clamp, while FormatValue and ParseNormalized convert between text and
 * position without touching the variable. Subclasses change the behaviour by replacing single
 * links of that chain, such as the curve or FormatNumber. Store uses a separate plain text,
 * GetText and SetText, that does not depend on the display format. After min or max is changed,
 * UpdateIncrements has to run, since increments and cached logarithms derive from the range.
 */
#include "plugin/yvalue.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatscanner.h"
#include "core/yformatter.h"
#include "core/yvalueformat.h"
#include "dsp/kernels/ykernels.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"

// Every double parameter embeds one (thousands an instance).
static_assert(sizeof(YDoubleValue) <= 88, "a double value");

namespace {

// A normalized input outside 0..1 (or not a number) is held to the range, so the typed
// value never leaves it and no integer conversion sees an unrepresentable number.
double ClampUnit(double x) {
  // Written as a negated comparison because every ordered comparison with a NaN is false: a test
  // for x < 0 would let a NaN through.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

YVariant TextVariant(const YString& text) {
  YVariant v;
  v.SetText(text);
  return v;
}

// The number of a format applied with the formatter; a format that the formatter refuses
// (descriptions come from files) shows the plain number instead of failing the display.
template <typename T>
YString FormatWith(const YShortString& format, T value, bool& ok) {
  // Stays false when the constructor or the argument call throws, which tells the callers to fall
  // back to the plain number.
  ok = false;
  try {
    YFormatter formatter{YString(format)};
    if constexpr (std::is_floating_point_v<T>) {
      formatter.ArgDouble(value);
    } else {
      formatter.ArgInt(value);
    }
    ok = true;
    return formatter.GetText();
  } catch (const YException&) {
    return YString();
  }
}

// Reads the single number that a text holds where the format has its placeholder.
template <typename T>
bool ScanWith(const YShortString& format, const YString& text, T& value) {
  try {
    YFormatScanner scanner{YString(format), text};
    if (scanner.GetCount() != 1) return false;
    if constexpr (std::is_floating_point_v<T>) {
      double v = 0;
      scanner.ReadDouble(v);
      value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 1) {
      int8_t v = 0;
      scanner.ReadInt8(v);
      // The integer branches look at the count again after the read and reject the text if the
      // read changed it, so value is written only when the count is still one.
      if (scanner.GetCount() != 1) return false;
      value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 2) {
      int16_t v = 0;
      scanner.ReadInt16(v);
      if (scanner.GetCount() != 1) return false;
      value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 8) {
      int64_t v = 0;
      scanner.ReadInt64(v);
      if (scanner.GetCount() != 1) return false;
      value = static_cast<T>(v);
    } else {
      int32_t v = 0;
      scanner.ReadInt(v);
      if (scanner.GetCount() != 1) return false;
      value = static_cast<T>(v);
    }
    return true;
  } catch (const YException&) {
    return false;
  }
}

// An optional "-" and the digits that follow, to the first other unit; 0 without digits.
int64_t LeadingInteger(const YString& text) {
  int64_t value = 0;
  YString::ParseInteger(text, value, 0);
  return value;
}

// The integer nearest to x, ties to even.
double NearestEven(double x) { return std::nearbyint(x); }

}  // namespace

// A falling fourth-root law: x = 0 gives 20, x = 0.0625 has the root 0.5 and gives 10.025, x = 1
// gives 0.05. NormalizedOfQ is the inverse, so the two constants must be changed in both places.
YString FormatQText(double x) {
  const double q = 20.0 - 19.95 * std::pow(ClampUnit(x), 0.25);
  YFormatter formatter{YString("{0;.2}")};
  formatter.ArgDouble(q);
  return formatter.GetText();
}

YString FormatDoubleText(const YShortString& format, double v) {
  if (!format.IsEmpty()) {
    bool ok = false;
    YString text = FormatWith(format, v, ok);
    if (ok) return text;
  }
  return YString::FromDouble(v, 4);
}

// A format that is refused gives false here; there is no fallback to the plain number as in
// FormatDoubleText.
bool ParseDoubleText(const YShortString& format, const YString& text, double& v) {
  if (!format.IsEmpty()) return ScanWith(format, text, v);
  v = text.ToDouble();
  return true;
}

// ---- YValue ----

const YShortString& YValue::NoText() {
  // Static because GetFormat hands out a reference to it, which must stay valid after the call.
  static const YShortString none;
  return none;
}

const YShortString& YValue::GetId() const {
  static const YShortString standard{"value"};
  const YValueExtras* kept = GetExtras();
  return kept != nullptr ? kept->id : standard;
}

void YValue::SetId(YShortString text) {
  // The standard id needs no side record while none exists. Once there is one, the id is written
  // even when it is "value", or an earlier id would stay in force.
  if (GetExtras() == nullptr && YString(text) == YString("value")) return;
  MakeExtras().id = std::move(text);
}

void YValue::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  const YHashedName key{YString(GetId())};
  if (archive.IsStoring()) {
    // A default value leaves no attribute, and a missing attribute reads back as the default.
    // Changing a default therefore also changes what settings stored without the attribute load
    // as.
    if (!IsDefault()) archive.item->SetAttribute(key, TextVariant(GetText()));
  } else if (!archive.item->HasAttribute(key)) {
    ResetToDefault();
  } else {
    // GetAttribute takes no name and relies on the HasAttribute call just before it, so no other
    // lookup may come between the two.
    SetText(archive.item->GetAttribute().ToString());
  }
  // A stored number outside the present range is accepted and then held: 500 read into a range
  // ending at 100 becomes 100.
  Clamp();
}

void YValue::ReadAttributes(const YXmlItem& item) {
  if (item.HasAttribute("id")) SetId(item.GetAttribute().ToString());
}

YCaptionHandle YValue::GetStepCaption(int32_t index) {
  const int32_t n = GetStepCount();
  // The steps are spread evenly with both ends included: of 5 steps, index 1 lies at 1 / 4 = 0.25.
  // Fewer than two steps would divide by zero or a negative number, so they map to 0.
  return FormatCaption(n < 2 ? 0.0 : static_cast<double>(index) / (n - 1));
}

bool YValue::SetStep(int32_t index) {
  const int32_t n = GetStepCount();
  // The rounding in an integer value's FromNormalized makes this land on the step: for 10..14,
  // index 1 gives 0.25, then 10 + floor(4 * 0.25 + 0.5) = 11.
  return SetNormalized(n < 2 ? 0.0 : static_cast<double>(index) / (n - 1));
}

// ---- the numeric values ----

// Whether the default differed from the value counts, not what the validation makes of it:
// a default outside the range (a "frequency" value's 0 below its 20 Hz) still reports the
// reset, although the value is held at the range.
template <typename T>
bool YNumericValue<T>::ResetToDefault() {
  const T before = Get();
  Set(def);
  const bool moved = Get() != before;
  Clamp();
  return moved;
}

template <typename T>
void YNumericValue<T>::Clamp() {
  T v = *pointer;
  if constexpr (std::is_floating_point_v<T>) {
    // Only a NaN differs from itself. It has to be replaced here, because it would pass both range
    // comparisons below.
    if (v != v) v = min;
  }
  if (v > max) v = max;
  // Tested last, so min wins if the range is reversed.
  if (v < min) v = min;
  // Writing only on a difference keeps the changed flag untouched for a value that is already in
  // range.
  if (v != *pointer) Set(v);
}

template <typename T>
bool YNumericValue<T>::Increment(int32_t steps, int32_t shift) {
  const T before = Get();
  // Each shift doubles the increment until maxinc caps it. An integer range of 0..10000 has inc 2
  // and maxinc 20: shift 3 moves by 16 a step, shift 4 would move by 32 and is held to 20.
  double d = static_cast<double>(inc) * std::ldexp(1.0, shift < 0 ? 0 : (shift > 30 ? 30 : shift));
  if (d > static_cast<double>(maxinc)) d = static_cast<double>(maxinc);
  double next = static_cast<double>(before) + steps * d;
  // The range is applied while the number is still a double, since converting a double that the
  // integer type cannot represent is undefined.
  if (next > static_cast<double>(max)) next = static_cast<double>(max);
  if (next < static_cast<double>(min)) next = static_cast<double>(min);
  Set(static_cast<T>(next));
  Clamp();
  return Get() != before;
}

template <typename T>
void YNumericValue<T>::ReadAttributes(const YXmlItem& item) {
  YValue::ReadAttributes(item);
  auto number = [&](const YVariant& v) -> T {
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(v.ToDouble());
    } else if constexpr (sizeof(T) == 8) {
      return static_cast<T>(v.ToInt64());
    } else if constexpr (sizeof(T) == 2) {
      return static_cast<T>(v.ToInt16());
    } else {
      return static_cast<T>(v.ToInt());
    }
  };
  if (item.HasAttribute("min")) min = number(item.GetAttribute());
  if (item.HasAttribute("max")) max = number(item.GetAttribute());
  const bool hasDefault = item.HasAttribute("default");
  // "default" sets both the default and the value; a "value" attribute then overrides the value
  // alone. With only "value" present, that number becomes the default too, so Store would not
  // write it until it changes.
  if (hasDefault) {
    def = number(item.GetAttribute());
    Set(def);
  }
  if (item.HasAttribute("value")) {
    Set(number(item.GetAttribute()));
    if (!hasDefault) def = Get();
  }
  if (item.HasAttribute("inc")) inc = number(item.GetAttribute());
  if (item.HasAttribute("maxinc")) {
    maxinc = number(item.GetAttribute());
  } else if (inc > maxinc) {
    maxinc = inc;
  }
  if (item.HasAttribute("format")) SetFormat(item.GetAttribute().ToString());
  // Comes last because the overrides in this file clamp the value to the range just read, which
  // Set does not do, and the logarithmic value recomputes its cached logarithms from it.
  UpdateIncrements();
}

// GetFormattedText and the inherited FormatValue both end here, so a subclass that replaces this
// one function changes the text of the current value and of any position alike.
template <typename T>
YString YNumericValue<T>::FormatNumber(T value) const {
  if (!GetFormat().IsEmpty()) {
    bool ok = false;
    YString text = FormatWith(GetFormat(), value, ok);
    if (ok) return text;
  }
  if constexpr (std::is_floating_point_v<T>) {
    return YString::FromDouble(value, 4);
  } else {
    return YString::FromInteger(static_cast<int64_t>(value));
  }
}

template <typename T>
bool YNumericValue<T>::ReadNumber(const YString& text, T& value) const {
  if (!GetFormat().IsEmpty()) return ScanWith(GetFormat(), text, value);
  if constexpr (std::is_floating_point_v<T>) {
    value = static_cast<T>(text.ToDouble());
  } else {
    value = static_cast<T>(LeadingInteger(text));
  }
  return true;
}

// The number is read into a local first, so unreadable text leaves the variable and the changed
// flag alone. The result compares after clamping: typing 500 into a range ending at 100 while the
// value is 100 returns false, although the flag is set.
template <typename T>
bool YNumericValue<T>::ParseText(const YString& text) {
  T number{};
  if (!ReadNumber(text, number)) return false;
  const T before = Get();
  Set(number);
  Clamp();
  return Get() != before;
}

template <typename T>
double YNumericValue<T>::ParseNormalized(const YString& text) {
  T number{};
  // An unreadable text cannot be told from the position 0 by the result.
  if (!ReadNumber(text, number)) return 0;
  return ToNormalized(static_cast<double>(number));
}

template <typename T>
double YNumericValue<T>::ToNormalized(double value) const {
  const double span = static_cast<double>(max) - static_cast<double>(min);
  // An empty range would divide by zero.
  if (span == 0) return Curve(0);
  double x = (value - static_cast<double>(min)) / span;
  return Curve(ClampUnit(x));
}

template <typename T>
double YNumericValue<T>::GetNormalized() const {
  if (max == min) return 0;
  return ToNormalized(static_cast<double>(Get()));
}

template <typename T>
bool YNumericValue<T>::SetNormalized(double x) {
  const T before = Get();
  Set(static_cast<T>(FromNormalized(x)));
  Clamp();
  return Get() != before;
}

// Converts in place: curve first, then scale and offset, as FromNormalized does for one number.
// The inputs are not held to 0..1 and integer values are not rounded. The inherited
// InverseCurveBlock does nothing, which suits a straight line only, so a class that replaces
// InverseCurve must replace both block versions as well, or blocks will follow a different curve
// than single values.
template <typename T>
void YNumericValue<T>::FromNormalizedBlock(double* values, int32_t count) const {
  if (values == nullptr || count <= 0) return;
  InverseCurveBlock(values, count);
  YVectorKernels::ScaleOffsetDouble(values, values, count,
                                    static_cast<double>(max) - static_cast<double>(min),
                                    static_cast<double>(min));
}

template <typename T>
void YNumericValue<T>::FromNormalizedBlockFloat(float* values, int32_t count) const {
  if (values == nullptr || count <= 0) return;
  InverseCurveBlockFloat(values, count);
  // The span is formed in double, because max - min over a wide int32 range would overflow the
  // integer type.
  YVectorKernels::ScaleOffset(values, values, count,
                              static_cast<float>(static_cast<double>(max) - static_cast<double>(min)),
                              static_cast<float>(min));
}

// The member bodies are defined in this file, so a further number type needs its own line here to
// link.
template class YNumericValue<int32_t>;
template class YNumericValue<uint8_t>;
template class YNumericValue<double>;
template class YNumericValue<int64_t>;
template class YNumericValue<int16_t>;

// ---- YIntValue ----

YIntValue::YIntValue(int32_t* variable, int32_t initial, int32_t minimum, int32_t maximum)
    : YNumericValue<int32_t>(variable, initial) {
  discrete = 1;
  min = minimum;
  max = maximum;
  // Must follow the range, as it clamps the variable into it. The default was taken by the base
  // constructor and is not clamped.
  UpdateIncrements();
}

// The stored form leaves the display format out, so SetText can read it back whatever the format
// is.
YString YIntValue::GetText() const { return YString::FromInteger(Get()); }

void YIntValue::SetText(const YString& text) {
  *pointer = static_cast<int32_t>(LeadingInteger(text));
  Clamp();
}

bool YIntValue::Step(int32_t delta) {
  if (delta == 0) return false;
  const int32_t before = Get();
  // A quarter of the movement counts, but at least one increment: deltas 1 to 7 move by one, 8 by
  // two, -12 by three downwards.
  const int32_t magnitude = std::abs(delta) >> 2;
  // Widened to 64 bits so that neither the product nor the sum below can overflow before the range
  // is applied.
  const int64_t move = static_cast<int64_t>(delta > 0 ? 1 : -1) * (magnitude > 1 ? magnitude : 1) * inc;
  int64_t next = before + move;
  if (next > max) next = max;
  if (next < min) next = min;
  Set(static_cast<int32_t>(next));
  Clamp();
  return Get() != before;
}

void YIntValue::UpdateIncrements() {
  Clamp();
  // One increment is 1/4000 of the range, cut to an integer and at least 1: 0..22000 gives 5.5, so
  // inc 5 and maxinc 50, while 0..100 gives inc 1 and maxinc 10.
  const int32_t step = static_cast<int32_t>((static_cast<double>(max) - min) * 0.00025);
  inc = step < 2 ? 1 : step;
  maxinc = 10 * inc;
}

// Adding 0.5 before the floor rounds to the nearest integer: in 0..10, x = 0.24 gives floor(2.9) =
// 2 and x = 0.25 gives floor(3.0) = 3.
double YIntValue::FromNormalized(double x) const {
  return min + std::floor((static_cast<double>(max) - min) * InverseCurve(ClampUnit(x)) + 0.5);
}

// ---- YPowerOfTwoValue ----

namespace {

// floor(log2(n)) for n >= 2, counted by halving; 0 below.
int32_t ExponentOf(int64_t n) {
  int32_t e = 0;
  while (n >= 2) {
    n >>= 1;
    ++e;
  }
  return e;
}

YString PowerText(int32_t exponent, const YShortString& format) {
  // Exponents outside 0..62 show 0: a negative shift count is undefined, and 2 to the 63rd does
  // not fit a positive int64.
  const int64_t power = exponent >= 0 && exponent < 63 ? int64_t{1} << exponent : 0;
  if (!format.IsEmpty()) {
    bool ok = false;
    YString text = FormatWith(format, power, ok);
    if (ok) return text;
  }
  return YString::FromInteger(power);
}

}  // namespace

YString YPowerOfTwoValue::FormatNumber(int32_t exponent) const {
  return PowerText(exponent, GetFormat());
}

YString YPowerOfTwoValue::FormatValue(double x) {
  // The exponent is interpolated, not the power: for exponents 4..12, x = 0.5 gives 8 and the text
  // 256.
  const int32_t e = static_cast<int32_t>(NearestEven(min + (static_cast<double>(max) - min) * ClampUnit(x)));
  return PowerText(e, GetFormat());
}

// The variable holds the exponent while the text holds the power, and a number between two powers
// falls to the lower one: 1000 becomes 9 and then shows as 512. The format is not consulted, so
// the digits have to lead the text.
bool YPowerOfTwoValue::ReadNumber(const YString& text, int32_t& exponent) const {
  exponent = ExponentOf(LeadingInteger(text));
  return true;
}

bool YPowerOfTwoValue::ParseText(const YString& text) { return YIntValue::ParseText(text); }

double YPowerOfTwoValue::ParseNormalized(const YString& text) {
  return ToNormalized(ExponentOf(LeadingInteger(text)));
}

// ---- YBoolValue ----

YBoolValue::YBoolValue(uint8_t* variable, uint8_t initial) : YNumericValue<uint8_t>(variable, initial) {
  discrete = 1;
  min = 0;
  max = 1;
  UpdateIncrements();
}

YString YBoolValue::GetText() const { return YString::FromInteger(Get()); }

namespace {
uint8_t BoolOfText(const YString& text) {
  if (text.IsEmpty()) return 0;
  // Only the first character decides: "off" gives 1 and "0.7" gives 0.
  return text.GetAt(0) == u'0' ? 0 : 1;
}
}  // namespace

void YBoolValue::SetText(const YString& text) {
  *pointer = BoolOfText(text);
  Clamp();
}

bool YBoolValue::ReadNumber(const YString& text, uint8_t& value) const {
  if (!GetFormat().IsEmpty()) return ScanWith(GetFormat(), text, value);
  value = BoolOfText(text);
  return true;
}

bool YBoolValue::Step(int32_t delta) {
  if (delta == 0) return false;
  const uint8_t before = Get();
  const int32_t magnitude = std::abs(delta) >> 2;
  // Summed as int32, so a step below 0 is seen as negative and held to min instead of wrapping
  // around in the 8-bit type.
  int32_t next = before + (delta > 0 ? 1 : -1) * (magnitude > 1 ? magnitude : 1) * inc;
  if (next > max) next = max;
  if (next < min) next = min;
  Set(static_cast<uint8_t>(next));
  return Get() != before;
}

void YBoolValue::UpdateIncrements() {
  Clamp();
  const int32_t step = static_cast<int32_t>((static_cast<double>(max) - min) * 0.00025);
  inc = static_cast<uint8_t>(step < 2 ? 1 : step);
  maxinc = static_cast<uint8_t>(10 * inc);
}

// Switches at the middle: x = 0.49 gives floor(0.99) = 0, x = 0.5 gives 1.
double YBoolValue::FromNormalized(double x) const {
  return min + std::floor((static_cast<double>(max) - min) * InverseCurve(ClampUnit(x)) + 0.5);
}

// ---- YDoubleValue ----

YDoubleValue::YDoubleValue(double* variable, double initial, double minimum, double maximum)
    : YNumericValue<double>(variable, initial) {
  min = minimum;
  max = maximum;
  UpdateIncrements();
}

void YDoubleValue::ConstructGain(YDoubleValue& value, double minimum, double maximum) {
  value.SetId(YShortString("value"));
  value.min = minimum;
  value.max = maximum;
  // The default is what the variable holds on entry, taken before UpdateIncrements clamps the
  // variable to the new range.
  value.def = value.Get();
  value.SetFormat(YShortString("{+0.2} dB"));
  value.UpdateIncrements();
}

// Ten decimals where the display falls back to four, so that storing loses little of the value.
YString YDoubleValue::GetText() const { return YString::FromDouble(Get(), 10); }

void YDoubleValue::SetText(const YString& text) {
  *pointer = text.ToDouble();
  Clamp();
}

// A tolerance instead of equality, so a value that differs from the default by rounding alone is
// not stored.
bool YDoubleValue::IsDefault() const { return std::fabs(Get() - def) < 1e-10; }

// Each unit of delta counts a whole increment here, unlike the integer values, which use a quarter
// of it.
bool YDoubleValue::Step(int32_t delta) { return SetClamped(Get() + delta * inc); }

// Steps along the control's travel rather than the value, so a curved value moves evenly on
// screen. For a time of 0..1 s at 0.0625 s, the position is 0.5; a delta of 400 makes it 0.6,
// which is 0.1296 s.
bool YDoubleValue::StepNormalized(int32_t delta) {
  return SetNormalized(ClampUnit(GetNormalized() + delta * 0.00025));
}

double YDoubleValue::GetDisplayNormalized() const {
  const double x = GetNormalized();
  if (steps < 2) return x;
  // Snaps only the shown position, not the value: with steps = 5, 0.3 * 4 = 1.2 rounds to 1 and
  // shows at 0.25.
  return NearestEven(x * (steps - 1)) / (steps - 1);
}

void YDoubleValue::UpdateIncrements() {
  Clamp();
  const double step = (max - min) * 0.00025;
  // An empty range would give an increment of 0, so 1 stands in.
  inc = step > 0 ? step : 1;
  maxinc = 10 * inc;
}

double YDoubleValue::FromNormalized(double x) const {
  return min + InverseCurve(ClampUnit(x)) * (max - min);
}

// ---- YChoiceValue ----

YChoiceValue::YChoiceValue(int32_t* variable, const char* const* itemTable, int32_t itemCount,
                           int32_t defaultIndex)
    : count(itemCount < 0 ? 0 : itemCount),
      def(defaultIndex),
      pointer(variable != nullptr ? variable : &own),
      items(itemTable) {
  discrete = 1;
  // With a variable given, its content stays as it is and the default is still defaultIndex; the
  // numeric values take their default from the variable instead.
  if (variable == nullptr) own = defaultIndex;
}

// The table is kept by pointer, so it and its texts must live until the next SetItems or the end
// of the value. A selection past a shorter list moves to its last item: index 4 becomes 2 with
// three items.
void YChoiceValue::SetItems(const char* const* newItems, int32_t newCount) {
  items = newItems;
  count = newCount < 0 ? 0 : newCount;
  Clamp();
}

YString YChoiceValue::GetItemText(int32_t index) const {
  // The range check is needed although Clamp exists, because SetUnchecked and SetStep can leave an
  // index outside the list.
  if (items == nullptr || index < 0 || index >= count || items[index] == nullptr) return YString();
  return YString::ConstructFromAscii(items[index]);
}

YString YChoiceValue::GetText() const { return GetItemText(Get()); }

// The first match wins, so of two items with equal texts the later one cannot be reached by its
// text. Null entries are skipped but still count in the index.
int32_t YChoiceValue::Find(const YString& text) const {
  for (int32_t i = 0; i < count; ++i) {
    if (items != nullptr && items[i] != nullptr &&
        CompareFoldedTexts(YString::ConstructFromAscii(items[i]), text) == 0) {
      return i;
    }
  }
  return -1;
}

bool YChoiceValue::ParseText(const YString& text) {
  const int32_t found = Find(text);
  if (found < 0) return false;
  const int32_t before = Get();
  *pointer = found;
  // Set even when the same item is chosen again; the result alone tells whether the index moved.
  changed = 1;
  return found != before;
}

void YChoiceValue::SetText(const YString& text) {
  // The result is ignored: a text that names no item leaves the current index in place, where only
  // Clamp may still move it.
  ParseText(text);
  Clamp();
}

bool YChoiceValue::ResetToDefault() {
  const int32_t before = Get();
  *pointer = def;
  changed = 1;
  Clamp();
  // Compared after clamping, unlike in the numeric values: with three items, a default of 5 and
  // index 2 selected, nothing moved.
  return Get() != before;
}

void YChoiceValue::ReadAttributes(const YXmlItem& item) { YValue::ReadAttributes(item); }

void YChoiceValue::Clamp() {
  int32_t v = *pointer;
  if (count == 0 || v < 0) v = 0;
  else if (v >= count) v = count - 1;
  if (v != *pointer) {
    *pointer = v;
    changed = 1;
  }
}

bool YChoiceValue::Increment(int32_t steps, int32_t shift) {
  static_cast<void>(shift);
  const int32_t before = Get();
  // 64-bit, since the stored index may be any int32 and the sum could overflow.
  int64_t next = static_cast<int64_t>(before) + steps;
  if (next > INT32_MAX) next = INT32_MAX;
  if (next < INT32_MIN) next = INT32_MIN;
  *pointer = static_cast<int32_t>(next);
  changed = 1;
  Clamp();
  return Get() != before;
}

bool YChoiceValue::Step(int32_t delta) {
  if (delta == 0) return false;
  const int32_t magnitude = std::abs(delta) >> 2;
  return Increment((delta > 0 ? 1 : -1) * (magnitude > 1 ? magnitude : 1), 0);
}

double YChoiceValue::GetNormalized() const {
  // A list of one item has no span: 0, as for an empty one.
  if (count < 2) return 0;
  // An index outside the list is held for the result only; the variable keeps it.
  int32_t v = Get();
  if (v < 0) v = 0;
  if (v > count - 1) v = count - 1;
  return static_cast<double>(v) / (count - 1);
}

// Divides 0..1 into count slices of equal width: with 4 items, x = 0.3 gives 1.2 - 0.5 = 0.7,
// rounded to item 1. At x = 1 it gives 3.5, which rounds to 4 and is held to 3. The positions that
// GetNormalized reports, index / (count - 1), fall into their own item's slice.
int32_t YChoiceValue::IndexOf(double x) const {
  if (count <= 0) return 0;
  const double index = NearestEven(count * ClampUnit(x) - 0.5);
  if (index < 0) return 0;
  if (index > count - 1) return count - 1;
  return static_cast<int32_t>(index);
}

bool YChoiceValue::SetNormalized(double x) {
  const int32_t before = Get();
  *pointer = IndexOf(x);
  changed = 1;
  return Get() != before;
}

double YChoiceValue::ParseNormalized(const YString& text) {
  const int32_t found = Find(text);
  // An unknown text gives the position of the first item.
  if (found < 0 || count < 2) return 0;
  return static_cast<double>(found) / (count - 1);
}

YCaptionHandle YChoiceValue::GetStepCaption(int32_t index) {
  return YCaptionHandle(GetItemText(index), YCaptionHandle::kValueFlags);
}

// Writes the index directly instead of going through a position, and does not hold it to the list.
bool YChoiceValue::SetStep(int32_t index) {
  const int32_t before = Get();
  *pointer = index;
  changed = 1;
  return index != before;
}

// ---- YLogValue and its fixed-text twins ----

YLogValue::YLogValue(double* variable, double initial, double minimum, double maximum)
    : YCurveDoubleValue(variable, initial, minimum, maximum) {
  // Needed although the base constructor calls UpdateIncrements too: during base construction that
  // call reaches the base version, which leaves the logarithms at 0.
  UpdateIncrements();
}

void YLogValue::UpdateIncrements() {
  YDoubleValue::UpdateIncrements();
  // A range that touches 0 has no logarithm; the smallest positive double stands in.
  logMin = std::log(min > 0 ? min : 1e-300);
  logMax = std::log(max > 0 ? max : 1e-300);
}

// Equal ratios take equal travel: in 20..20000, the value 200 is one of three decades up and gives
// 1/3. Values below min are raised to it first, so zero and negative input never reaches the
// logarithm.
double YLogValue::ToNormalized(double value) const {
  const double span = logMax - logMin;
  if (span == 0) return 0;
  const double v = value > min ? value : min;
  return ClampUnit((std::log(v > 0 ? v : 1e-300) - logMin) / span);
}

// The middle of the travel is the geometric mean of the range: 20..20000 at x = 0.5 gives about
// 632.5.
double YLogValue::FromNormalized(double x) const {
  return std::exp(logMin + (logMax - logMin) * ClampUnit(x));
}

// Replaces the whole inherited conversion, so the block curve functions play no part here. The
// inputs are not held to 0..1.
void YLogValue::FromNormalizedBlock(double* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] = std::exp(logMin + (logMax - logMin) * values[i]);
}

void YLogValue::FromNormalizedBlockFloat(float* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    values[i] = static_cast<float>(std::exp(logMin + (logMax - logMin) * values[i]));
  }
}

YString YLogValue::FormatNumber(double value) const { return FormatFrequency(value); }

bool YLogValue::ParseText(const YString& text) { return SetClamped(ParseFrequency(text)); }

double YLogValue::ParseNormalized(const YString& text) { return ToNormalized(ParseFrequency(text)); }

bool YLogValue::SetFromDuration(double seconds) {
  // The negated test also refuses a NaN, besides zero, negative and tiny periods. 0.005 s becomes
  // 200; true means that the period was accepted, not that the value moved.
  if (!(seconds > 1e-10)) return false;
  SetClamped(1.0 / seconds);
  return true;
}

YString YLogValueWithMinText::FormatNumber(double value) const {
  return value <= min + 1e-10 ? fixedText : YLogValue::FormatNumber(value);
}

// Tests the position and not the converted value, because the exponential of a logarithm need not
// return min exactly.
YString YLogValueWithMinText::FormatValue(double x) {
  return x <= 1e-10 ? fixedText : YLogValue::FormatNumber(FromNormalized(x));
}

YString YLogValueWithMaxText::FormatNumber(double value) const {
  return value >= max - 1e-10 ? fixedText : YLogValue::FormatNumber(value);
}

YString YLogValueWithMaxText::FormatValue(double x) {
  return x + 1e-10 >= 1 ? fixedText : YLogValue::FormatNumber(FromNormalized(x));
}

// ---- percent ----

YString YPercentValue::FormatNumber(double value) const { return FormatPercent(value); }

// Typed in percent, held as a fraction: 50 becomes 0.5.
bool YPercentValue::ParseText(const YString& text) { return SetClamped(text.ToDouble() * 0.01); }

double YPercentValue::ParseNormalized(const YString& text) { return ToNormalized(text.ToDouble() * 0.01); }

// ---- times ----

YString YTimeValue::FormatNumber(double value) const { return FormatTimeMs(value); }

// Typed in milliseconds, held in seconds: 250 becomes 0.25.
bool YTimeValue::ParseText(const YString& text) { return SetClamped(text.ToDouble() * 0.001); }

double YTimeValue::ParseNormalized(const YString& text) { return ToNormalized(text.ToDouble() * 0.001); }

// The inverse of the fourth power in InverseCurve, which gives short times most of the travel: in
// 0..10 s, the middle position is 10 * 0.0625 = 0.625 s.
double YTimeValue::Curve(double x) const { return std::pow(x, 0.25); }

void YTimeValue::InverseCurveBlock(double* values, int32_t count) const {
  YVectorKernels::PowerFourDouble(values, values, count);
}

void YTimeValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  YVectorKernels::PowerFour(values, values, count);
}

bool YTimeValue::SetFromDuration(double seconds) {
  Set(seconds);
  Clamp();
  return true;
}

YString YTimeValueWithMinText::FormatNumber(double value) const {
  return value <= min + 1e-10 ? fixedText : YTimeValue::FormatNumber(value);
}

YString YTimeValueWithMinText::FormatValue(double x) {
  return x <= 1e-10 ? fixedText : YTimeValue::FormatNumber(FromNormalized(x));
}

double YSqrtTimeValue::Curve(double x) const { return std::sqrt(x); }

void YSqrtTimeValue::InverseCurveBlock(double* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

void YSqrtTimeValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

// ---- gain ----

YString YGainValue::FormatNumber(double value) const { return FormatDecibels(value * value); }

namespace {
// Decibels to linear gain, then its square root, which is what the variable holds: 40 dB is a gain
// of 100 and is held as 10. FormatNumber squares it again before showing it.
double GainRootOfDecibels(const YString& text) {
  return std::sqrt(std::pow(10.0, text.ToDouble() / 20.0));
}
}  // namespace

bool YGainValue::ParseText(const YString& text) { return SetClamped(GainRootOfDecibels(text)); }

double YGainValue::ParseNormalized(const YString& text) { return ToNormalized(GainRootOfDecibels(text)); }

// ---- ratio ----

YString YRatioValue::FormatValue(double x) {
  // One number covers both directions: from 1 up it is the ratio to 1, and below 1 the second term
  // is 2 - r, so 4 shows as "4.00 : 1" and 0.5 as "1 : 1.50". The tolerance keeps a value just
  // under 1 from rounding error on the first form.
  const double r = FromNormalized(x);
  if (std::fabs(r - 20) < 1e-10) return YString("Infinity");
  const bool above = r + 1e-10 >= 1;
  YFormatter formatter{above ? YString("{0.2} : 1") : YString("1 : {0.2}")};
  formatter.ArgDouble(above ? r : 2 - r);
  return formatter.GetText();
}

double YRatioValue::ParseNormalized(const YString& text) {
  double r = 0;
  // The "1 : n" form is tried first and mirrored back, so "1 : 1.5" gives 0.5; any other text is
  // read as the ratio itself.
  if (ScanWith(YShortString("1 : {0}"), text, r)) {
    r = 2 - r;
  } else {
    r = text.ToDouble();
  }
  return ToNormalized(r);
}

// ---- Q ----

namespace {
// For a Q below 20 the quotient is negative, and the even power removes the sign: 10.025 gives
// -0.5 and then 0.0625, 0.05 gives 1.
double NormalizedOfQ(double q) { return ClampUnit(std::pow((q - 20) / 19.95, 4)); }
}  // namespace

bool YQValue::ParseText(const YString& text) {
  const double before = Get();
  Set(NormalizedOfQ(text.ToDouble()));
  Clamp();
  // The text passes through a power on its way in, so differences below 1e-10 do not count as a
  // change.
  return std::fabs(Get() - before) >= 1e-10;
}

double YQValue::ParseNormalized(const YString& text) { return NormalizedOfQ(text.ToDouble()); }

// ---- linked percent ----

YString YLinkedPercentValue::FormatValue(double x) {
  YParameter* target = GetLinkedParameter();
  if (target == nullptr) return FormatPercent(FromNormalized(x));
  bool expected = false;
  // Breaks cycles: if the linked parameter's text leads back to this value, the inner call returns
  // an empty text instead of recursing without end. A second thread that asks during the call gets
  // the empty text as well.
  if (!busy.compare_exchange_strong(expected, true)) return YString();
  YString text;
  try {
    YLock lock(GetLinkLock(), true, true);
    text = target->FormatValue(x);
  } catch (...) {
    // Without this reset an exception would leave the flag set, and each later call with a link
    // would return an empty text.
    busy.store(false);
    throw;
  }
  busy.store(false);
  return text;
}

double YLinkedPercentValue::ParseNormalized(const YString& text) {
  YParameter* target = GetLinkedParameter();
  if (target == nullptr) return ToNormalized(text.ToDouble() * 0.01);
  bool expected = false;
  // Shares the flag with FormatValue, so either call made during the other is cut short; here the
  // answer is then 0.
  if (!busy.compare_exchange_strong(expected, true)) return 0;
  double x = 0;
  try {
    YLock lock(GetLinkLock(), true, true);
    // The linked parameter does the parsing, so the result is a position on its scale, not on this
    // value's range.
    x = target->ParseValue(text);
  } catch (...) {
    busy.store(false);
    throw;
  }
  busy.store(false);
  return x;
}
