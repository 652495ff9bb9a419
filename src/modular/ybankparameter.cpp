/*
 * Turns stored bank values into the one-based text shown to the user and back, and cuts separated
 * text into integers.
 */
#include "modular/ybankparameter.h"

#include <cmath>

#include "core/yformatter.h"

YString YBankParameter::BankText(int32_t v) const {
  const int64_t shown = static_cast<int64_t>(v) + 1;
  if (value.GetFormat().IsEmpty()) return YString::FromInteger(shown);
  YFormatter text{YString(value.GetFormat())};
  text.Arg(YString::FromInteger(shown));
  return text.GetText();
}

YString YBankParameter::FormatValue(double x) {
  // With a range of 0 to 127, x = 0.5 gives 63.5, which rint takes to the even 64; BankText then
  // shows 65.
  const double v = std::rint(value.min + (static_cast<double>(value.max) - value.min) * x);
  return BankText(static_cast<int32_t>(v));
}

double YBankParameter::ParseValue(const YString& text) {
  int32_t number = 0;
  YString::ParseInteger(text, number);
  const double span = static_cast<double>(value.max) - value.min;
  // A range of one value would divide by zero below.
  if (span <= 0) return 0;
  const double x = (static_cast<double>(number) - 1 - value.min) / span;
  return x < 0 ? 0 : (x > 1 ? 1 : x);
}

bool YBankParameter::SetText(const YString& text) {
  int32_t number = 0;
  YString::ParseInteger(text, number);
  const int32_t before = value.Get();
  // Text without digits reads as 0 and so gives -1, which Clamp then limits to the range.
  value.Set(static_cast<int32_t>(static_cast<int64_t>(number) - 1));
  value.Clamp();
  return value.Get() != before;
}

void SplitIntegers(const YString& text, char16_t separator, YIntegerList& out, int32_t fallback) {
  const int32_t length = text.GetLength();
  int32_t p = 0;
  while (p < length) {
    if (text.GetAt(p) == separator) {
      out.Add(fallback);
      ++p;
      continue;
    }
    int32_t number = 0;
    YString::ParseInteger(text, number, p);
    out.Add(number);
    while (p < length && text.GetAt(p) != separator) ++p;
    // Stepping over the separator means that one at the end adds no further field: "3,,5," gives
    // 3, fallback, 5.
    ++p;
  }
}
