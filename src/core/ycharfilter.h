#pragma once
// Which units a numeric or text field lets users type, and the on-screen keyboard groups
// that suit it (bit 0 or 3: letters; bit 1: digits).
#include <cstdint>

class YCharacterFilter {
 public:
  virtual bool Accepts(char16_t unit) const = 0;
  virtual uint8_t GetKeyboardGroups() const = 0;

 protected:
  ~YCharacterFilter() = default;
};

// The four shared filters; holders compare pointers to know which one is set.
const YCharacterFilter& GetAnyCharacterFilter();
const YCharacterFilter& GetAlphanumericFilter();
const YCharacterFilter& GetIntegerFilter();
const YCharacterFilter& GetDecimalFilter();

// Value 0 to 15 of a hexadecimal digit; throws "Invalid character to be converted to a
// number." for any other unit.
uint8_t HexDigitValue(char16_t unit);
