/*
 * Implements integer values of a chosen width over the variable that the base class points to.
 * Text goes through ReadDecimal, which wraps, and is then clamped; Increment and Step both end in
 * MoveBy, which saturates in 128 bits; SetNormalized goes through FromNormalized. UpdateIncrements
 * derives the step sizes from the range, so it has to run again after min or max changes.
 */
#include "plugin/yintegervalues.h"

#include <cmath>
#include <limits>

namespace {

double ClampUnit(double x) {
  // The negated test also sends NaN to 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace

template <typename T>
YSizedIntValue<T>::YSizedIntValue(T* variable, T initial, T minimum, T maximum)
    : YNumericValue<T>(variable, initial) {
  this->min = minimum;
  this->max = maximum;
  // Also clamps the initial value into the range just set.
  UpdateIncrements();
}

template <typename T>
T YSizedIntValue<T>::ReadDecimal(const YString& text) {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  const bool negative = length > 0 && text.GetAt(0) == '-';
  if (negative) i = 1;
  // Unsigned accumulation wraps by definition; the conversion to T keeps the low bits.
  uint64_t value = 0;
  for (; i < length; ++i) {
    const uint32_t unit = text.GetAt(i);
    // Reading ends at the first other character: "12.7" gives 12, and "+5" gives 0.
    if (unit < '0' || unit > '9') break;
    value = value * 10 + (unit - '0');
  }
  if (negative) value = 0 - value;
  return static_cast<T>(value);
}

template <typename T>
bool YSizedIntValue<T>::ReadNumber(const YString& text, T& value) const {
  // A format hands parsing to the base class; without one the read always succeeds, with 0 for
  // text that has no digits.
  if (!this->GetFormat().IsEmpty()) return YNumericValue<T>::ReadNumber(text, value);
  value = ReadDecimal(text);
  return true;
}

template <typename T>
YString YSizedIntValue<T>::GetText() const {
  return YString::FromInteger(static_cast<int64_t>(this->Get()));
}

template <typename T>
void YSizedIntValue<T>::SetText(const YString& text) {
  *this->pointer = ReadDecimal(text);
  // The clamp sees the wrapped number: "70000" in a 16-bit value with range 0 to 1000 is 4464
  // first, then 1000.
  this->Clamp();
}

template <typename T>
bool YSizedIntValue<T>::MoveBy(__int128 amount) {
  const T before = this->Get();
  __int128 next = static_cast<__int128>(before) + amount;
  if (next > this->max) next = this->max;
  if (next < this->min) next = this->min;
  this->Set(static_cast<T>(next));
  this->Clamp();
  return this->Get() != before;
}

template <typename T>
bool YSizedIntValue<T>::Increment(int32_t steps, int32_t shift) {
  __int128 d = static_cast<__int128>(this->inc) << (static_cast<uint32_t>(shift) & 31u);
  // Capped before the multiplication, so steps counts whole capped increments and the product
  // stays well inside 128 bits.
  if (d > this->maxinc) d = this->maxinc;
  return MoveBy(d * steps);
}

template <typename T>
bool YSizedIntValue<T>::Step(int32_t delta) {
  if (delta == 0) {
    this->changed = 1;
    return false;
  }
  // A quarter of delta, but at least one unit: 120 moves 30 increments, -3 moves one down.
  // Widening first keeps the magnitude of the lowest int32 defined.
  const int64_t magnitude = std::abs(static_cast<int64_t>(delta)) >> 2;
  const __int128 units = (delta > 0 ? 1 : -1) * (magnitude > 1 ? magnitude : 1);
  return MoveBy(units * this->inc);
}

template <typename T>
bool YSizedIntValue<T>::SetNormalized(double x) {
  // The position's value is held to the range in double first: a 64-bit maximum rounds up
  // to 2^63 in double, which no int64 holds.
  const double r = FromNormalized(x);
  T v = this->min;
  if (r >= static_cast<double>(this->max)) {
    v = this->max;
  } else if (r > static_cast<double>(this->min)) {
    v = static_cast<T>(r);
  }
  const T before = this->Get();
  this->Set(v);
  this->Clamp();
  return this->Get() != before;
}

template <typename T>
int32_t YSizedIntValue<T>::GetStepCount() const {
  // Counts values, not intervals: a range of 0 to 1 gives 2. The full 64-bit range needs the wider
  // type and is reported as the int32 maximum.
  const __int128 steps = static_cast<__int128>(this->max) - this->min + 1;
  if (steps > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return steps < 0 ? 0 : static_cast<int32_t>(steps);
}

template <typename T>
void YSizedIntValue<T>::UpdateIncrements() {
  this->Clamp();
  // A 4000th of the range: 0 to 30000 gives 7.5, so inc is 7 and maxinc 70.
  const double step = (static_cast<double>(this->max) - static_cast<double>(this->min)) * 0.00025;
  // Above T's range the step is the largest T; below 2 (or not a number) it is 1.
  T d = 1;
  if (step >= static_cast<double>(std::numeric_limits<T>::max()) / 10) {
    d = std::numeric_limits<T>::max() / 10;
  } else if (step >= 2) {
    d = static_cast<T>(step);
  }
  this->inc = d;
  this->maxinc = static_cast<T>(10 * d);
}

template <typename T>
double YSizedIntValue<T>::FromNormalized(double x) const {
  const double span = static_cast<double>(this->max) - static_cast<double>(this->min);
  // Rounds halves up: with a curve that leaves x unchanged, 0.25 of the range 0 to 10 is 2.5 and
  // becomes 3.
  return static_cast<double>(this->min) + std::floor(span * this->InverseCurve(ClampUnit(x)) + 0.5);
}

// The header declares these two extern, so another width needs a line in both places.
template class YSizedIntValue<int64_t>;
template class YSizedIntValue<int16_t>;
