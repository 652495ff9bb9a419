// Splitting texts into string arrays and joining them again.
#include <cstdint>
#include <cstring>
#include <new>

#include "core/yarray.h"
#include "core/ystring.h"

namespace {

// The n units of text from start as a text of their own: inline up to 59 units, otherwise
// a new block; the whole text is copied by the record copy rule (shared or borrowed).
YString Field(const YString& text, int32_t start, int32_t n) {
  if (start == 0 && n == text.GetLength()) return text;
  YString field;
  field.Reserve(n);
  char16_t* to = field.GetBuffer();
  if (text.IsNarrow()) {
    const char* from = text.GetNarrow() + start;
    for (int32_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(from[i]);
  } else {
    std::memcpy(to, text.GetWide() + start, static_cast<std::size_t>(n) * sizeof(char16_t));
  }
  field.SetLength(n);
  return field;
}

template <typename IsSeparator>
void SplitAt(const YString& source, YStringArray& out, const YString& fill,
             IsSeparator isSeparator) {
  // Private copies: the source or the fill may be items of out, which growth relocates.
  const YString text(source);
  const YString filler(fill);
  const int32_t length = text.GetLength();
  int32_t start = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (!isSeparator(text.GetAt(i))) continue;
    if (i > start) {
      out.Add(Field(text, start, i - start));
    } else {
      out.Add(filler);
    }
    start = i + 1;
  }
  if (start < length) out.Add(Field(text, start, length - start));
}

// Gathers units in a small buffer and appends it to the result whenever it is full, so the
// result is reserved (and its block grown) a few times instead of once per item.
class JoinStage {
 public:
  explicit JoinStage(YString& result) : result_(result) {}

  void Put(const YString& text) {
    const int32_t n = text.GetLength();
    int32_t done = 0;
    while (done < n) {
      if (used_ == kUnits) Flush();
      int32_t take = kUnits - used_;
      if (take > n - done) take = n - done;
      if (text.IsNarrow()) {
        const char* from = text.GetNarrow() + done;
        for (int32_t i = 0; i < take; ++i) buffer_[used_ + i] = static_cast<unsigned char>(from[i]);
      } else {
        std::memcpy(buffer_ + used_, text.GetWide() + done,
                    static_cast<std::size_t>(take) * sizeof(char16_t));
      }
      used_ += take;
      done += take;
    }
  }

  void Flush() {
    if (used_ == 0) return;
    const int32_t old = result_.GetLength();
    if (int64_t{old} + used_ > INT32_MAX) throw std::bad_alloc();
    result_.Reserve(old + used_);
    std::memcpy(result_.GetBuffer() + old, buffer_,
                static_cast<std::size_t>(used_) * sizeof(char16_t));
    result_.SetLength(old + used_);
    used_ = 0;
  }

 private:
  static constexpr int32_t kUnits = 255;
  YString& result_;
  char16_t buffer_[kUnits];
  int32_t used_ = 0;
};

}  // namespace

void YString::Split(char16_t separator, YStringArray& out, const YString& fill) const {
  SplitAt(*this, out, fill, [separator](char16_t unit) { return unit == separator; });
}

void YString::SplitWords(YStringArray& out, const YString& fill) const {
  SplitAt(*this, out, fill, [](char16_t unit) { return unit <= 32; });
}

YString YStringArray::Join() const {
  YString result;
  JoinStage stage(result);
  for (int32_t i = 0; i < count; ++i) stage.Put(data[i]);
  stage.Flush();
  return result;
}

YString YStringArray::JoinWith(const YString& separator) const {
  YString result;
  if (count == 0) return result;
  JoinStage stage(result);
  stage.Put(data[0]);
  for (int32_t i = 1; i < count; ++i) {
    stage.Put(separator);
    stage.Put(data[i]);
  }
  stage.Flush();
  return result;
}

void YStringArray::Assign(const YStringArray& other) {
  if (&other == this) return;
  DestroyElements();
  count = 0;
  const int32_t n = other.count;
  const int32_t fitted = FittedCapacity(n);
  if (fitted != capacity) SetCapacity(fitted);
  for (int32_t i = 0; i < n; ++i) {
    ::new (static_cast<void*>(data + i)) YString(other.data[i]);
    ++count;
  }
}

YString JoinWithDash(const YString& a, const YString& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  YString result(a);
  const int32_t n = a.GetLength();
  if (n < 2 || a.GetAt(n - 2) != u'-' || a.GetAt(n - 1) != u' ') result.Append(" - ");
  result.Append(b);
  return result;
}
