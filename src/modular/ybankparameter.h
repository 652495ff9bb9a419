#pragma once
// The processor slot's "Bank" parameter, whose texts count banks from 1, and the reader of
// the slot's comma-separated number lists.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "plugin/yparameterclasses.h"

// An integer parameter shown one-based: value v reads as v + 1, and a typed number n
// selects n - 1 (limited to the range).
class YBankParameter : public YIntParameter {
 public:
  YString GetValueText() override { return BankText(value.Get()); }
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  // Reads a typed bank number into the value; true when it changed.
  bool SetText(const YString& text);
  // The plain decimal text of step i, one-based.
  YString GetStepText(int32_t step) const { return YString::FromInteger(value.min + step + 1); }

 private:
  YString BankText(int32_t v) const;
};

using YIntegerList = YArray<int32_t, 32, YArrayHeap::kAligned32>;

// Appends one integer per field of text between separators: an optional '-' and digits,
// reading up to the first other unit (no digits give 0); an empty field gives fallback.
void SplitIntegers(const YString& text, char16_t separator, YIntegerList& out, int32_t fallback);
