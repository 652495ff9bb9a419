#pragma once
// The message formatter: a pattern with numbered placeholders ("{0}", "{+0.2} dB",
// "{0x;02}") is compiled once, then the arguments are inserted in index order.
#include <cstdint>

#include "core/ystring.h"

class YHashedName;

class YFormatter {
 public:
  static constexpr int32_t kSlots = 32;

  struct Slot {
    int32_t position = -1;  // where the argument goes in the text; -1 when not named
    uint8_t flags = 0;      // bit 0: hexadecimal, bit 1: explicit plus sign
    uint8_t width = 0;      // minimum characters of integer arguments
    uint8_t fill = ' ';     // unit that fills integers on the left
    uint8_t decimals = 4;   // decimals of floating-point arguments
    uint8_t order = 0;      // earlier placeholders at the same output position
  };
  static constexpr uint8_t kHex = 1;
  static constexpr uint8_t kPlus = 2;

  // Throws "Formatting string ends in an argument specification." for a pattern that ends
  // inside a placeholder, and "Invalid argument index in formatting string." for an index
  // outside 0 to 31.
  explicit YFormatter(const YString& pattern);

  YFormatter& Arg(const YString& value);
  YFormatter& ArgInt(int64_t value);
  YFormatter& ArgUnsigned(uint64_t value);
  YFormatter& ArgDouble(double value);
  // The name of an attribute key (defined with the XML item tree).
  YFormatter& ArgKey(const YHashedName& key);

  YString GetText() const { return text_; }
  int32_t GetSlotCount() const { return slotCount_; }
  const Slot& GetSlot(int32_t index) const {
    YASSERT(index >= 0 && index < kSlots);
    return slots_[index];
  }

 private:
  void Compile(const YString& pattern);

  Slot slots_[kSlots];
  YString text_;
  int32_t slotCount_ = 0;
  int32_t nextArgument_ = 0;
};
