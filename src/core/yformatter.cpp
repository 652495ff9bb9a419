#include "core/yformatter.h"

#include "core/yexception.h"
#include "core/ytextstage.h"

namespace {

[[noreturn]] void ThrowUnterminated() {
  ThrowYException("Formatting string ends in an argument specification.");
}

// Width or decimals: at most two units, an optional '-' then digits. Only the digit units
// are consumed; a negative value counts as 0.
uint8_t ReadTwoDigitValue(const YString& pattern, int32_t& i) {
  int32_t value = 0;
  const int32_t end = i + 2;
  int32_t k = i;
  bool negative = false;
  if (k < end && k < pattern.GetLength() && pattern.GetAt(k) == u'-') {
    negative = true;
    ++k;
  }
  int32_t digits = 0;
  while (k < end && k < pattern.GetLength()) {
    const char16_t c = pattern.GetAt(k);
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    ++k;
    ++digits;
  }
  if (digits > 0) i = k;  // the '-' alone is left to be skipped as a flag unit
  return negative ? 0 : static_cast<uint8_t>(value);
}

}  // namespace

YFormatter::YFormatter(const YString& pattern) { Compile(YString(pattern)); }

void YFormatter::Compile(const YString& pattern) {
  for (Slot& slot : slots_) slot = Slot();
  text_ = YString();
  slotCount_ = 0;
  nextArgument_ = 0;

  YTextStage literal(text_);
  const int32_t length = pattern.GetLength();
  int32_t i = 0;
  while (i < length) {
    const char16_t c = pattern.GetAt(i);
    if (c == 0) break;
    if (c == u'{' && i + 1 < length && pattern.GetAt(i + 1) == u'{') {
      literal.Put(u'{');
      i += 2;
      continue;
    }
    if (c == u'}') {
      if (i + 1 >= length || pattern.GetAt(i + 1) == 0) break;
      literal.Put(pattern.GetAt(i + 1));
      i += 2;
      continue;
    }
    if (c != u'{') {
      literal.Put(c);
      ++i;
      continue;
    }

    // A placeholder: the index from at most three units, then flags up to '}'.
    ++i;
    if (i >= length || pattern.GetAt(i) == 0) ThrowUnterminated();
    int32_t index = 0;
    const int32_t consumed = YString::ParseInteger(pattern.Mid(i, 3), index);
    i += consumed;
    if (index < 0 || index >= kSlots) {
      ThrowYException("Invalid argument index in formatting string.");
    }
    if (index + 1 > slotCount_) slotCount_ = index + 1;
    literal.Flush();
    Slot& slot = slots_[index];
    slot.position = text_.GetLength();
    for (int32_t k = 0; k < slotCount_; ++k) {
      if (k != index && slots_[k].position == slot.position) ++slot.order;
    }
    for (;;) {
      if (i >= length) ThrowUnterminated();
      const char16_t flag = pattern.GetAt(i++);
      if (flag == u'}') break;
      switch (flag) {
        case 0:
          ThrowUnterminated();
        case u' ':
        case u'0':
          slot.fill = static_cast<uint8_t>(flag);
          slot.width = ReadTwoDigitValue(pattern, i);
          break;
        case u'.':
          slot.decimals = ReadTwoDigitValue(pattern, i);
          break;
        case u'+':
          slot.flags |= kPlus;
          break;
        case u'x':
          slot.flags |= kHex;
          break;
        default:
          break;  // separators such as ':' and ';'
      }
    }
  }
  literal.Flush();
}

YFormatter& YFormatter::Arg(const YString& value) {
  const int32_t s = nextArgument_++;
  // An argument that no placeholder names is dropped.
  if (s >= slotCount_ || slots_[s].position < 0) return *this;
  const int32_t p = slots_[s].position;
  const int32_t n = value.GetLength();
  text_.ReplaceRange(p, 0, value);
  for (int32_t k = s + 1; k < slotCount_; ++k) {
    Slot& other = slots_[k];
    if (other.position > p || (other.position == p && other.order > slots_[s].order)) {
      other.position += n;
    }
  }
  return *this;
}

YFormatter& YFormatter::ArgInt(int64_t value) {
  if (nextArgument_ >= slotCount_) return Arg(YString());
  const Slot& slot = slots_[nextArgument_];
  YString digits = YString::FromInteger(value, (slot.flags & kHex) ? 16 : 10,
                                        static_cast<int8_t>(slot.width), slot.fill);
  if ((slot.flags & kPlus) && value > 0) {
    YString signed_("+");
    signed_.Append(digits);
    return Arg(signed_);
  }
  return Arg(digits);
}

YFormatter& YFormatter::ArgUnsigned(uint64_t value) {
  if (nextArgument_ >= slotCount_) return Arg(YString());
  const Slot& slot = slots_[nextArgument_];
  const unsigned base = (slot.flags & kHex) ? 16 : 10;
  char16_t digits[64];
  int32_t n = 0;
  do {
    digits[n++] = u"0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  const bool plus = (slot.flags & kPlus) && n > 0 && !(n == 1 && digits[0] == u'0');
  YString text;
  text.Reserve(static_cast<int32_t>(slot.width) + n + 1);
  char16_t* out = text.GetBuffer();
  int32_t k = 0;
  if (plus) out[k++] = u'+';
  for (int32_t pad = n; pad < slot.width; ++pad) out[k++] = slot.fill;
  while (n > 0) out[k++] = digits[--n];
  text.SetLength(k);
  return Arg(text);
}

YFormatter& YFormatter::ArgDouble(double value) {
  if (nextArgument_ >= slotCount_) return Arg(YString());
  const Slot& slot = slots_[nextArgument_];
  YString number = YString::FromDouble(value, static_cast<int8_t>(slot.decimals));
  if ((slot.flags & kPlus) && value > 1e-10) {
    YString signed_("+");
    signed_.Append(number);
    return Arg(signed_);
  }
  return Arg(number);
}

YException::YException(const YString& newContext, const YFormatter& newMessage, int32_t newCode)
    : context(newContext), message(newMessage.GetText()), code(newCode) {}
