// Splitting texts into string arrays and joining them again.
#include <cstdint>
#include <cstring>
#include <new>

#include "core/yarray.h"
#include "core/ystring.h"
#include "core/ytextstage.h"

namespace {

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
      out.Add(text.Mid(start, i - start));
    } else {
      out.Add(filler);
    }
    start = i + 1;
  }
  if (start < length) out.Add(text.Mid(start, length - start));
}

}  // namespace

void YString::Split(char16_t separator, YStringArray& out, const YString& fill) const {
  SplitAt(*this, out, fill, [separator](char16_t unit) { return unit == separator; });
}

void YString::SplitWords(YStringArray& out, const YString& fill) const {
  SplitAt(*this, out, fill, [](char16_t unit) { return unit <= 32; });
}

YString YStringArray::Join() const {
  YString result;
  YTextStage stage(result);
  for (int32_t i = 0; i < count; ++i) stage.Put(data[i]);
  stage.Flush();
  return result;
}

YString YStringArray::JoinWith(const YString& separator) const {
  YString result;
  if (count == 0) return result;
  YTextStage stage(result);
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

bool JoinWithDashAddsDash(const YString& a) {
  const int32_t n = a.GetLength();
  return n < 2 || a.GetAt(n - 2) != u'-' || a.GetAt(n - 1) != u' ';
}

YString JoinWithDash(const YString& a, const YString& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  YString result(a);
  if (JoinWithDashAddsDash(a)) result.Append(" - ");
  result.Append(b);
  return result;
}
