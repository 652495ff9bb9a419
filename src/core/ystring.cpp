#include "core/ystring.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ytext {

int32_t BlockSizeFor(int32_t units) {
  const int64_t needed = 2 * static_cast<int64_t>(units) + 10;
  int64_t size = 16;
  while (size < needed) size <<= 1;
  if (size > INT32_MAX) throw std::bad_alloc();
  return static_cast<int32_t>(size);
}

char16_t* AllocateBlock(int32_t units) {
  const int32_t bytes = BlockSizeFor(units);
  void* raw = std::malloc(static_cast<size_t>(bytes));
  if (raw == nullptr) throw std::bad_alloc();
  auto* header = new (raw) BlockHeader;
  header->capacity = bytes;
  header->references.store(1, std::memory_order_relaxed);
  return reinterpret_cast<char16_t*>(header + 1);
}

char16_t* ReallocateBlock(char16_t* units, int32_t bytes) {
  BlockHeader* old = HeaderOf(units);
  void* raw = std::realloc(static_cast<void*>(old), static_cast<size_t>(bytes));
  if (raw == nullptr) throw std::bad_alloc();
  auto* header = static_cast<BlockHeader*>(raw);
  header->capacity = bytes;
  return reinterpret_cast<char16_t*>(header + 1);
}

void Release(const char16_t* units) {
  BlockHeader* header = HeaderOf(units);
  if (header->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~BlockHeader();
    std::free(static_cast<void*>(header));
  }
}

}  // namespace ytext

template <int S>
template <int M>
void YTextRecord<S>::CopyFrom(const YTextRecord<M>& source) {
  const int32_t n = source.length_;
  if (source.kind_ == YTextKind::kBorrowed) {
    SetBorrowed(source.narrow_, n);
  } else if (n <= kInlineMax) {
    const char16_t* from = source.GetWide();
    std::memcpy(units_, from, static_cast<size_t>(n) * 2);
    units_[n] = 0;
    length_ = n;
    kind_ = YTextKind::kInline;
  } else if (source.kind_ == YTextKind::kHeap) {
    ytext::Retain(source.heap_);
    heap_ = source.heap_;
    length_ = n;
    kind_ = YTextKind::kHeap;
  } else {
    char16_t* block = ytext::AllocateBlock(n);
    std::memcpy(block, source.units_, static_cast<size_t>(n) * 2);
    block[n] = 0;
    heap_ = block;
    length_ = n;
    kind_ = YTextKind::kHeap;
  }
}

template <int S>
void YTextRecord<S>::CopyUnits(const char16_t* units, int32_t n) {
  if (n < 0) n = 0;
  YASSERT(units != nullptr || n == 0);
  char16_t* to;
  if (n <= kInlineMax) {
    to = units_;
    kind_ = YTextKind::kInline;
  } else {
    to = heap_ = ytext::AllocateBlock(n);
    kind_ = YTextKind::kHeap;
  }
  if (n > 0) std::memcpy(to, units, static_cast<size_t>(n) * 2);
  to[n] = 0;
  length_ = n;
}

template <int S>
void YTextRecord<S>::CopyBytes(const char* bytes, int32_t n) {
  YASSERT(n >= 0 && (bytes != nullptr || n == 0));
  char16_t* to;
  if (n <= kInlineMax) {
    to = units_;
    kind_ = YTextKind::kInline;
  } else {
    to = heap_ = ytext::AllocateBlock(n);
    kind_ = YTextKind::kHeap;
  }
  for (int32_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(bytes[i]);
  to[n] = 0;
  length_ = n;
}

template <int S>
void YTextRecord<S>::ReserveRecord(int32_t n) {
  if (n < 0) n = 0;
  const int32_t kept = n < length_ ? n : length_;
  switch (kind_) {
    case YTextKind::kInline:
      if (n > kInlineMax) {
        char16_t* block = ytext::AllocateBlock(n);
        std::memcpy(block, units_, static_cast<size_t>(length_ + 1) * 2);
        heap_ = block;
        kind_ = YTextKind::kHeap;
      }
      return;
    case YTextKind::kHeap: {
      ytext::BlockHeader* header = ytext::HeaderOf(heap_);
      if (header->references.load(std::memory_order_acquire) < 2) {
        const int32_t size = ytext::BlockSizeFor(n);
        if (header->capacity < size) heap_ = ytext::ReallocateBlock(heap_, size);
        return;
      }
      // Shared: take a private copy first, then let go of the shared block.
      char16_t* shared = heap_;
      char16_t* to;
      if (n <= kInlineMax) {
        to = units_;
        kind_ = YTextKind::kInline;
      } else {
        to = ytext::AllocateBlock(n);
      }
      std::memcpy(to, shared, static_cast<size_t>(kept) * 2);
      to[kept] = 0;
      if (kind_ == YTextKind::kHeap) heap_ = to;
      length_ = kept;
      ytext::Release(shared);
      return;
    }
    default: {
      const char* bytes = narrow_;
      if (n <= kInlineMax) {
        for (int32_t i = 0; i < kept; ++i) units_[i] = static_cast<unsigned char>(bytes[i]);
        units_[kept] = 0;
        kind_ = YTextKind::kInline;
      } else {
        char16_t* block = ytext::AllocateBlock(n);
        for (int32_t i = 0; i < kept; ++i) block[i] = static_cast<unsigned char>(bytes[i]);
        block[kept] = 0;
        heap_ = block;
        kind_ = YTextKind::kHeap;
      }
      length_ = kept;
      return;
    }
  }
}

template class YTextRecord<60>;
template class YTextRecord<24>;
template class YTextRecord<4>;
template void YTextRecord<60>::CopyFrom(const YTextRecord<60>&);
template void YTextRecord<60>::CopyFrom(const YTextRecord<24>&);
template void YTextRecord<60>::CopyFrom(const YTextRecord<4>&);
template void YTextRecord<24>::CopyFrom(const YTextRecord<60>&);
template void YTextRecord<24>::CopyFrom(const YTextRecord<24>&);
template void YTextRecord<4>::CopyFrom(const YTextRecord<60>&);
template void YTextRecord<4>::CopyFrom(const YTextRecord<24>&);
template void YTextRecord<4>::CopyFrom(const YTextRecord<4>&);

// ---- YString ----

YString::YString(const YMediumString& other) : YTextRecord() { CopyFrom(other); }
YString::YString(const YShortString& other) : YTextRecord() { CopyFrom(other); }

YString& YString::operator=(const YString& other) {
  if (this != &other) {
    ReleaseStorage();
    SetEmpty();
    CopyFrom(other);
  }
  return *this;
}

YString& YString::operator=(YString&& other) noexcept {
  if (this != &other) {
    ReleaseStorage();
    StealFrom(other);
  }
  return *this;
}

YString YString::ConstructFromAscii(const char* text) {
  YString result;
  result.CopyBytes(text, static_cast<int32_t>(std::strlen(text)));
  return result;
}

void YString::SetLiteral(const char* text) {
  ReleaseStorage();
  SetBorrowed(text, static_cast<int32_t>(std::strlen(text)));
}

void YString::AssignCString(const char* text) {
  // Copied before the held block is released: text may lie inside it.
  YString copy = ConstructFromAscii(text);
  *this = std::move(copy);
}

void YString::Append(const YString& text) {
  const int32_t n = text.length_;
  if (n == 0) return;
  // Appending a text to itself appends its old content: keep a share of it alive.
  const YString source = (&text == this) ? YString(text) : YString();
  const YString& from = (&text == this) ? source : text;
  const int32_t old = length_;
  ReserveRecord(old + n);
  char16_t* to = GetBuffer() + old;
  if (from.kind_ == YTextKind::kBorrowed) {
    for (int32_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(from.narrow_[i]);
  } else {
    std::memmove(to, from.GetWide(), static_cast<size_t>(n) * 2);
  }
  SetLength(old + n);
}

bool operator==(const YString& a, const YString& b) {
  const int32_t n = a.GetLength();
  if (n != b.GetLength()) return false;
  if (a.IsNarrow() && b.IsNarrow()) return std::memcmp(a.GetNarrow(), b.GetNarrow(), n) == 0;
  if (!a.IsNarrow() && !b.IsNarrow()) {
    return std::memcmp(a.GetWide(), b.GetWide(), static_cast<size_t>(n) * 2) == 0;
  }
  const YString& narrow = a.IsNarrow() ? a : b;
  const char* bytes = narrow.GetNarrow();
  const char16_t* units = (a.IsNarrow() ? b : a).GetWide();
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(bytes[i]) != units[i]) return false;
  }
  return true;
}

// ---- YMediumString and YShortString ----

YMediumString& YMediumString::operator=(const YMediumString& other) {
  if (this != &other) {
    ReleaseStorage();
    SetEmpty();
    YTextRecord::CopyFrom(other);
  }
  return *this;
}

YMediumString& YMediumString::operator=(YMediumString&& other) noexcept {
  if (this != &other) {
    ReleaseStorage();
    StealFrom(other);
  }
  return *this;
}

YShortString& YShortString::operator=(const YShortString& other) {
  CopyFrom(other);
  return *this;
}

YShortString& YShortString::operator=(YShortString&& other) noexcept {
  if (this != &other) {
    ReleaseStorage();
    StealFrom(other);
  }
  return *this;
}
