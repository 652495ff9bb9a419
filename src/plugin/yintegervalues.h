#pragma once
// The 16-bit and 64-bit integer values of the GUI descriptions' "int16" and "int64" types:
// the 32-bit integer value's behaviour in another width. Texts are read digit by digit and
// wrap in the value's width, as the stored files that carry them expect ("70000" as a
// 16-bit value is 4464); stepping saturates at the range so a value near its maximum never
// wraps round to its minimum.
#include <cstdint>

#include "plugin/yvalue.h"

template <typename T>
class YSizedIntValue : public YNumericValue<T> {
 public:
  explicit YSizedIntValue(T* variable = nullptr, T initial = 0, T minimum = 0, T maximum = 1);

  YString GetText() const override;
  void SetText(const YString& text) override;
  bool IsDefault() const override { return this->Get() == this->def; }
  const YCharacterFilter& GetInputFilter() const override { return GetIntegerFilter(); }
  bool Increment(int32_t steps, int32_t shift) override;
  bool Step(int32_t delta) override;
  bool SetNormalized(double x) override;
  int32_t GetStepCount() const override;
  void UpdateIncrements() override;
  double FromNormalized(double x) const override;

  // An optional '-' and the digits after it, accumulated in T's width; 0 without digits.
  static T ReadDecimal(const YString& text);

 protected:
  bool ReadNumber(const YString& text, T& value) const override;

 private:
  // before + count x unit, held to the range (the minimum when the range is inverted).
  bool MoveBy(__int128 amount);
};

using YInt64Value = YSizedIntValue<int64_t>;
using YInt16Value = YSizedIntValue<int16_t>;

extern template class YSizedIntValue<int64_t>;
extern template class YSizedIntValue<int16_t>;
