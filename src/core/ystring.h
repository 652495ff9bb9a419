#pragma once
// The text record of the framework and its two smaller forms.
//
// A text lives in one of three storage kinds:
//   0  a borrowed 8-bit Latin-1 literal (never written, never freed),
//   1  UTF-16 units inside the record itself,
//   2  a shared, reference-counted UTF-16 heap block, copied before every write.
// Records hold no pointer into themselves, so they may be relocated by a raw byte copy
// (the arrays do that when they grow).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/yassert.h"

class YString;
class YMediumString;
class YShortString;
class YStringArray;
class YCharacterFilter;
class YVariant;
struct YMemoryBuffer;
struct YTextChannel;

namespace ytext {

// The empty text of every record points here.
inline constexpr char kEmptyLiteral[1] = {0};

// Heap block: {int32 capacity in bytes, atomic int32 references, units...}; records point
// at the first unit, the two header fields lie right before it.
struct BlockHeader {
  int32_t capacity;
  std::atomic<int32_t> references;
};
static_assert(sizeof(BlockHeader) == 8, "the block header is two 32-bit fields");

// Smallest power of two not below 2n + 10 bytes (the units, the NUL and the header).
int32_t BlockSizeFor(int32_t units);
// A new block for `units` units with one reference; returns its first unit.
char16_t* AllocateBlock(int32_t units);
// Reallocates a block owned by one record to `bytes` bytes, keeping its content.
char16_t* ReallocateBlock(char16_t* units, int32_t bytes);
inline BlockHeader* HeaderOf(const char16_t* units) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(const_cast<char16_t*>(units)) -
                                        sizeof(BlockHeader));
}
inline void Retain(const char16_t* units) {
  HeaderOf(units)->references.fetch_add(1, std::memory_order_relaxed);
}
// Drops one reference; the thread that brings the count to 0 frees the block.
void Release(const char16_t* units);

}  // namespace ytext

// The storage kind of a text record, stored as a 32-bit field.
enum class YTextKind : uint32_t {
  kBorrowed = 0,  // a borrowed 8-bit Latin-1 literal
  kInline = 1,    // UTF-16 units inside the record
  kHeap = 2,      // a shared, reference-counted heap block
};
static_assert(sizeof(YTextKind) == 4);

// The storage design shared by YString (60 units), YMediumString (24) and YShortString (4).
template <int StorageUnits>
class YTextRecord {
 public:
  static constexpr int32_t kInlineMax = StorageUnits - 1;

  int32_t GetLength() const { return length_; }
  YTextKind GetKind() const { return kind_; }
  bool IsEmpty() const { return length_ == 0; }
  bool IsNarrow() const { return kind_ == YTextKind::kBorrowed; }

  // Unit i, a byte of a borrowed text widened without sign. i may equal the length (0).
  char16_t GetAt(int32_t i) const {
    YASSERT(i >= 0 && i <= length_);
    if (kind_ == YTextKind::kBorrowed) return static_cast<unsigned char>(narrow_[i]);
    return kind_ == YTextKind::kInline ? units_[i] : heap_[i];
  }
  // The borrowed bytes (kind 0 only).
  const char* GetNarrow() const { return narrow_; }
  // The UTF-16 units and their NUL (kinds 1 and 2 only).
  const char16_t* GetWide() const { return kind_ == YTextKind::kInline ? units_ : heap_; }

  // The block's size in bytes and its reference count (kind 2); 0 otherwise.
  int32_t GetBlockCapacity() const {
    return kind_ == YTextKind::kHeap ? ytext::HeaderOf(heap_)->capacity : 0;
  }
  int32_t GetReferences() const {
    return kind_ == YTextKind::kHeap
               ? ytext::HeaderOf(heap_)->references.load(std::memory_order_relaxed)
               : 0;
  }

  // Writable units; valid after Reserve or MakeWritable, until the next change of storage.
  char16_t* GetBuffer() { return kind_ == YTextKind::kInline ? units_ : heap_; }
  // Ends the text after n units written through GetBuffer (the room must have been reserved).
  void SetLength(int32_t n) {
    YASSERT(n >= 0 && kind_ != YTextKind::kBorrowed);
    YASSERT(kind_ == YTextKind::kHeap
                ? 2 * int64_t{n} + 2 + int64_t{sizeof(ytext::BlockHeader)} <= GetBlockCapacity()
                : n <= kInlineMax);
    GetBuffer()[n] = 0;
    length_ = n;
  }

 protected:
  YTextRecord() noexcept : length_(0), kind_(YTextKind::kBorrowed) {
    narrow_ = ytext::kEmptyLiteral;
  }
  ~YTextRecord() { ReleaseStorage(); }

  void SetEmpty() noexcept {
    length_ = 0;
    kind_ = YTextKind::kBorrowed;
    narrow_ = ytext::kEmptyLiteral;
  }
  void SetBorrowed(const char* text, int32_t length) noexcept {
    YASSERT(text != nullptr && length >= 0);
    length_ = length;
    kind_ = YTextKind::kBorrowed;
    narrow_ = text;
  }
  void ReleaseStorage() noexcept {
    if (kind_ == YTextKind::kHeap) ytext::Release(heap_);
  }
  // The copy rule: borrow a literal, inline what fits, share a longer heap block, otherwise
  // a new block. The record must hold nothing (fresh or released).
  template <int M>
  void CopyFrom(const YTextRecord<M>& source);
  // Takes over another record of the same size; the source becomes empty.
  void StealFrom(YTextRecord& source) noexcept {
    length_ = source.length_;
    kind_ = source.kind_;
    std::memcpy(static_cast<void*>(units_), source.units_, sizeof(units_));
    source.SetEmpty();
  }
  // Builds a private copy of n units (no NUL needed in the source).
  void CopyUnits(const char16_t* units, int32_t n);
  void CopyBytes(const char* bytes, int32_t n);

  void ReserveRecord(int32_t n);
  // Replace of YString, shared by the records that offer it.
  int32_t ReplaceUnits(char16_t from, char16_t to);

  template <int M>
  friend class YTextRecord;

  int32_t length_;
  YTextKind kind_;
  union {
    char16_t units_[StorageUnits];
    const char* narrow_;
    char16_t* heap_;
  };
};

// The one text type of the system.
class YString : public YTextRecord<60> {
 public:
  YString() noexcept = default;
  // A literal is borrowed: nothing is copied until someone writes to the text.
  template <std::size_t N>
  YString(const char (&literal)[N]) noexcept {  // NOLINT: implicit on purpose
    SetBorrowed(literal, static_cast<int32_t>(N - 1));
  }
  // A writable char array is not a literal and must not be borrowed.
  template <std::size_t N>
  YString(char (&)[N]) = delete;
  // Copies UTF-16 units (a NUL-terminated literal of any length).
  template <std::size_t N>
  YString(const char16_t (&units)[N]) {  // NOLINT: implicit on purpose
    CopyUnits(units, static_cast<int32_t>(N - 1));
  }
  // Copies n UTF-16 units.
  YString(const char16_t* units, int32_t n) { CopyUnits(units, n); }

  YString(const YString& other) : YTextRecord() { CopyFrom(other); }
  YString(YString&& other) noexcept : YTextRecord() { StealFrom(other); }
  explicit YString(const YMediumString& other);
  explicit YString(const YShortString& other);
  YString& operator=(const YString& other);
  YString& operator=(YString&& other) noexcept;
  ~YString() = default;

  // Copy of a NUL-terminated 8-bit Latin-1 text.
  static YString ConstructFromAscii(const char* text);
  static YString ConstructFromShort(const YMediumString& other) { return YString(other); }
  static YString ConstructFromShort(const YShortString& other) { return YString(other); }
  // Borrows a NUL-terminated 8-bit text that lives as long as the program.
  void SetLiteral(const char* text);
  // Makes the record a copy of a NUL-terminated 8-bit text.
  void AssignCString(const char* text);

  // Makes the text writable with room for n units and the NUL.
  void Reserve(int32_t n) { ReserveRecord(n); }
  void MakeWritable() { ReserveRecord(length_); }

  // ---- search and compare ----
  // First exact occurrence at or after start, or -1.
  int32_t Find(const YString& text, int32_t start = 0) const;
  // Last exact occurrence that begins at or before start (held to length minus the text's
  // length), or -1.
  int32_t FindLast(const YString& text, int32_t start) const;
  int32_t FindNoCase(YString text, int32_t start = 0) const;
  int32_t FindLastNoCase(YString text, int32_t start) const;
  int32_t CompareNoCase(int32_t index, const YString& other, int32_t otherIndex,
                        int32_t count) const;
  int32_t CompareNoAccent(int32_t index, const YString& other, int32_t otherIndex,
                          int32_t count) const;

  // ---- substrings and editing ----
  YString Mid(int32_t start, int32_t count) const;
  void Delete(int32_t index, int32_t count);
  void Append(const YString& text);
  void ReplaceRange(int32_t index, int32_t count, const YString& text);
  // Inserts text before index (held to the length).
  void Insert(int32_t index, const YString& text);
  int32_t Replace(char16_t from, char16_t to);
  int32_t ReplaceChar(char16_t unit, const YString& text);

  // ---- cleaning and case ----
  void TrimLeft();
  void TrimRight();
  void TrimLeftDigits();
  void TrimRightDigits();
  void RemoveWhitespace();
  void RemoveControlCharacters();
  void KeepAlphanumeric();
  void Filter(const YCharacterFilter& filter);
  void ToLower();
  void MakeUpper();
  void RemoveAccents();

  // ---- number texts ----
  static YString FromInteger(int64_t value, int8_t base = 10, int8_t width = 0,
                             char16_t pad = u' ');
  static YString FromDouble(double value, int8_t decimals);
  double ToDouble() const;

  // Decimal integer from `start`: an optional '-', then digits, wrapping in T's width.
  // Returns the number of units consumed ('-' included); value is 0 when none were.
  template <typename T>
  static int32_t ParseInteger(const YString& text, T& value, int32_t start = 0);
  // The same with hexadecimal digits (no "0x" prefix).
  template <typename T>
  static int32_t ParseHexInteger(const YString& text, T& value, int32_t start = 0);

  // ---- lists ----
  void Split(char16_t separator, YStringArray& out, const YString& fill) const;
  void SplitWords(YStringArray& out, const YString& fill) const;
  // Appends the maximal runs of ASCII letters and digits. With joinNumbers a following
  // number that is not the start of a word joins the word with one space ("Band 1").
  void SplitAlphanumericWords(YStringArray& out, bool joinNumbers) const;
  // Shortens text to at most maximalLength units word by word, keeping the same-length start
  // of every word, so that a host's short field still shows something of each word
  // ("Master Bypass" to 8 gives "MastBypa"). A text that fits comes back unchanged.
  static YString Abbreviate(const YString& text, int32_t maximalLength);

  // ---- conversions into byte buffers ----
  // One byte per character; a borrowed literal is lent, not copied.
  YMemoryBuffer ToAnsiBuffer(bool terminate) const;
  // The same bytes, always in a block of their own.
  static YMemoryBuffer ToAnsiBytes(const YString& text, bool terminate);
  // UTF-16 units; an inline or heap text is lent (valid while the text lives unchanged).
  YMemoryBuffer CopyToWideBuffer(bool terminate) const;
  // UTF-8; a lone surrogate becomes U+FFFD.
  static YMemoryBuffer ToUtf8(const YString& text, bool terminate);

  // ---- variants and binary output (defined with YVariant) ----
  // The text of YVariant::ToString.
  void AssignVariantText(const YVariant& value);
  // The bytes of ToAnsiBytes, with one NUL when terminate, appended to the channel.
  void WriteAnsiToChannel(YTextChannel& channel, bool terminate) const;
};

static_assert(sizeof(YString) == 128, "YString is length, kind and 60 units");

// The text part of YVariant and YHashedName: 23 units inline.
class YMediumString : public YTextRecord<24> {
 public:
  YMediumString() noexcept = default;
  template <std::size_t N>
  YMediumString(const char (&literal)[N]) noexcept {  // NOLINT
    SetBorrowed(literal, static_cast<int32_t>(N - 1));
  }
  template <std::size_t N>
  YMediumString(char (&)[N]) = delete;
  YMediumString(const YMediumString& other) : YTextRecord() { CopyFrom(other); }
  YMediumString(YMediumString&& other) noexcept : YTextRecord() { StealFrom(other); }
  YMediumString(const YString& other) : YTextRecord() { CopyFrom(other); }  // NOLINT
  YMediumString& operator=(const YMediumString& other);
  YMediumString& operator=(YMediumString&& other) noexcept;
  ~YMediumString() = default;

  // The YString operations of the same names, with the same rules.
  static YMediumString FromInteger(int64_t value, int8_t base = 10, int8_t width = 0,
                                   char16_t pad = u' ');
  static YMediumString FromDouble(double value, int8_t decimals);
  double ToDouble() const;
  int32_t Replace(char16_t from, char16_t to) { return ReplaceUnits(from, to); }
  void Reserve(int32_t n) { ReserveRecord(n); }

  // ---- variants and binary input and output (defined with YVariant) ----
  // The text of count UTF-8 bytes (the UTF-8 codec's Decode).
  void AssignUtf8(const void* bytes, int64_t count);
  // An int32 byte count, then the text in UTF-8 without a terminator.
  void WriteCountedUtf8(YTextChannel& channel) const;
};

static_assert(sizeof(YMediumString) == 56, "YMediumString is length, kind and 24 units");

// Names inside parameters and value objects: 3 units inline.
class YShortString : public YTextRecord<4> {
 public:
  YShortString() noexcept = default;
  template <std::size_t N>
  YShortString(const char (&literal)[N]) noexcept {  // NOLINT
    SetBorrowed(literal, static_cast<int32_t>(N - 1));
  }
  template <std::size_t N>
  YShortString(char (&)[N]) = delete;
  YShortString(const YShortString& other) : YTextRecord() { CopyFrom(other); }
  YShortString(YShortString&& other) noexcept : YTextRecord() { StealFrom(other); }
  YShortString(const YString& other) : YTextRecord() { CopyFrom(other); }        // NOLINT
  YShortString(const YMediumString& other) : YTextRecord() { CopyFrom(other); }  // NOLINT
  YShortString& operator=(const YShortString& other);
  YShortString& operator=(YShortString&& other) noexcept;
  ~YShortString() = default;

  // Makes the record a copy of any of the three records.
  template <int M>
  void CopyFrom(const YTextRecord<M>& other) {
    if (static_cast<const void*>(&other) == this) return;
    ReleaseStorage();
    SetEmpty();
    YTextRecord::CopyFrom(other);
  }
  void Reserve(int32_t n) { ReserveRecord(n); }

  // The text of YVariant::ToString (defined with YVariant).
  void AssignVariantText(const YVariant& value);
};

static_assert(sizeof(YShortString) == 16, "YShortString is length, kind and 4 units");

// Exact comparison, unit for unit (a borrowed byte equals the unit of the same value).
bool operator==(const YString& a, const YString& b);

// Two name parts joined by " - " unless the first already ends with "- ".
YString JoinWithDash(const YString& a, const YString& b);
// Whether JoinWithDash puts " - " after a (both parts given): not after one that ends in "- ".
bool JoinWithDashAddsDash(const YString& a);

// ---------------------------------------------------------------------------------------

namespace ytext {
template <typename T, int Base>
int32_t ParseDigits(const YString& text, T& value, int32_t start) {
  static_assert(std::is_integral_v<T>, "integers only");
  using U = std::make_unsigned_t<T>;
  const int32_t length = text.GetLength();
  int32_t i = start < 0 ? 0 : start;
  const int32_t first = i;
  bool negative = false;
  if (i < length && text.GetAt(i) == u'-') {
    negative = true;
    ++i;
  }
  U result = 0;
  while (i < length) {
    const char16_t c = text.GetAt(i);
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (Base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (Base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      break;
    }
    result = static_cast<U>(result * static_cast<U>(Base) + static_cast<U>(digit));
    ++i;
  }
  if (negative) result = static_cast<U>(U(0) - result);
  value = static_cast<T>(result);
  return i - first;
}
}  // namespace ytext

template <typename T>
int32_t YString::ParseInteger(const YString& text, T& value, int32_t start) {
  return ytext::ParseDigits<T, 10>(text, value, start);
}

template <typename T>
int32_t YString::ParseHexInteger(const YString& text, T& value, int32_t start) {
  return ytext::ParseDigits<T, 16>(text, value, start);
}
