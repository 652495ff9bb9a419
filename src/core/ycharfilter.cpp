/*
 * Provides four stateless character filters, each one constant object shared through a getter, and
 * the hexadecimal digit reader that Base64Decode uses. A filter judges one unit at a time, so
 * accepting every unit of a text does not make that text a valid number.
 */
#include "core/ycharfilter.h"

#include "core/yexception.h"

namespace {

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

class YAnyCharacterFilter final : public YCharacterFilter {
 public:
  bool Accepts(char16_t) const override { return true; }
  uint8_t GetKeyboardGroups() const override { return 23; }
};

class YAlphanumericFilter final : public YCharacterFilter {
 public:
  bool Accepts(char16_t u) const override {
    // Only ASCII letters pass; an accented letter is refused.
    return IsDigit(u) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  }
  uint8_t GetKeyboardGroups() const override { return 3; }
};

class YIntegerFilter final : public YCharacterFilter {
 public:
  // The minus sign passes at any position, so "1-2" is accepted unit by unit.
  bool Accepts(char16_t u) const override { return u == u'-' || IsDigit(u); }
  uint8_t GetKeyboardGroups() const override { return 2; }
};

// The comma is accepted because decimal input is read with ToDouble, which takes ',' as
// the decimal point.
class YDecimalFilter final : public YCharacterFilter {
 public:
  bool Accepts(char16_t u) const override {
    return u == u',' || u == u'-' || u == u'.' || IsDigit(u);
  }
  uint8_t GetKeyboardGroups() const override { return 6; }
};

// These objects have static storage, so the references handed out must not be deleted by callers.
const YAnyCharacterFilter kAny;
const YAlphanumericFilter kAlphanumeric;
const YIntegerFilter kInteger;
const YDecimalFilter kDecimal;

}  // namespace

const YCharacterFilter& GetAnyCharacterFilter() { return kAny; }
const YCharacterFilter& GetAlphanumericFilter() { return kAlphanumeric; }
const YCharacterFilter& GetIntegerFilter() { return kInteger; }
const YCharacterFilter& GetDecimalFilter() { return kDecimal; }

// Both letter cases map to 10 to 15, so 'f' and 'F' give 15.
uint8_t HexDigitValue(char16_t u) {
  if (u >= u'0' && u <= u'9') return static_cast<uint8_t>(u - u'0');
  if (u >= u'A' && u <= u'F') return static_cast<uint8_t>(u - u'A' + 10);
  if (u >= u'a' && u <= u'f') return static_cast<uint8_t>(u - u'a' + 10);
  ThrowYException("Invalid character to be converted to a number.");
}
