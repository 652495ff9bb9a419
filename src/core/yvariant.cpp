#include "core/yvariant.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/ybase64.h"
#include "core/ydatarange.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "io/ycodec.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"

static_assert(std::endian::native == std::endian::little,
              "the binary form stores numbers as this machine does, low byte first");

namespace {

// YMemoryBuffer has no destructor: this frees owned bytes when a step fails before they
// reach their record.
struct HeldBytes {
  YMemoryBuffer bytes;
  HeldBytes() = default;
  explicit HeldBytes(YMemoryBuffer&& from) : bytes(std::move(from)) {}
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() { bytes.Free(); }
};

// A pool record that takes over the bytes (owned).
YMemoryBuffer* RecordFor(HeldBytes& held) {
  YMemoryBuffer* record = YMemoryBuffer::TakeFromPool();
  *record = std::move(held.bytes);
  return record;
}

// A pool record holding an owned copy of n bytes.
YMemoryBuffer* RecordWithCopy(const void* bytes, int64_t n) {
  YMemoryBuffer view;
  view.data = static_cast<uint8_t*>(const_cast<void*>(bytes));
  view.size = n;
  view.borrowed = true;
  HeldBytes copy{YMemoryBuffer(view)};
  return RecordFor(copy);
}

void ReleaseRecord(YMemoryBuffer* record) noexcept {
  if (record == nullptr) return;
  record->Free();
  YMemoryBuffer::ReturnToPool(record);
}

// ---- numbers ----

bool IsIntegerType(int32_t type) { return type >= kVariantInt64 && type <= kVariantInt8; }

// The integer of types 0 to 3, sign-extended.
int64_t IntegerOf(const YVariant& v) {
  switch (v.type) {
    case kVariantInt64:
      return v.payload.i64;
    case kVariantInt32:
      return v.payload.i32;
    case kVariantInt16:
      return v.payload.i16;
    default:
      return v.payload.i8;
  }
}

// The floating-point value of types 4 and 5.
double FloatingOf(const YVariant& v) {
  return v.type == kVariantFloat ? static_cast<double>(v.payload.f) : v.payload.d;
}

// The nearest integer, ties to the even neighbour, whatever the FPU's rounding mode.
double RoundHalfEven(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

// Outside the range of T the nearest end of the range; NaN gives 0.
template <typename T>
T NearestInteger(double x) {
  if (std::isnan(x)) return 0;
  const double r = RoundHalfEven(x);
  // Both ends are powers of two, exact as doubles.
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double high = -low;
  if (r < low) return std::numeric_limits<T>::min();
  if (r >= high) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

// The nearest float, ties to even, as IEEE rounding gives it, without leaving the range of
// the C++ conversion: up to halfway to 2^128 the largest float, from there infinity.
float NarrowToFloat(double x) {
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  const double magnitude = std::fabs(x);
  if (magnitude <= kMax || std::isnan(x)) return static_cast<float>(x);
  const float limit = magnitude >= kOverflow ? std::numeric_limits<float>::infinity()
                                             : std::numeric_limits<float>::max();
  return x < 0 ? -limit : limit;
}

template <typename T>
T ParseText(const YMediumString& text) {
  T value = 0;
  YString::ParseInteger(YString(text), value);
  return value;
}

// -1 when d lies below -1e-10, 1 above 1e-10, else 0 (NaN included).
int32_t WithinTolerance(double d) {
  if (d < -1e-10) return -1;
  if (d > 1e-10) return 1;
  return 0;
}

template <typename T>
int32_t Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The text of a float or double that reads back as the same value: the shortest digits
// that do so, laid out as printf's %g lays out a full-precision value, so fixed notation
// for decimal exponents -4 to 16 and scientific notation outside. Integers therefore keep
// their plain digits (100000 gives '100000', never '1e+05', which a reader of integers would
// take for 1).
template <typename T>
YString ShortestText(T value) {
  char scientific[48];
  const auto written = std::to_chars(scientific, scientific + sizeof(scientific) - 1, value,
                                     std::chars_format::scientific);
  if (written.ec != std::errc()) return YString();
  *written.ptr = 0;
  if (!std::isfinite(value)) return YString::ConstructFromAscii(scientific);

  // [-]d[.ddd]e(+|-)xx
  const char* p = scientific;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int32_t n = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  ++p;
  if (*p == '+') ++p;
  int32_t exponent = 0;
  std::from_chars(p, written.ptr, exponent);
  if (exponent < -4 || exponent >= 17) return YString::ConstructFromAscii(scientific);

  char fixed[48];
  int32_t m = 0;
  if (negative) fixed[m++] = '-';
  if (exponent >= 0) {
    const int32_t integerDigits = exponent + 1;
    for (int32_t i = 0; i < integerDigits; ++i) fixed[m++] = i < n ? digits[i] : '0';
    if (n > integerDigits) {
      fixed[m++] = '.';
      for (int32_t i = integerDigits; i < n; ++i) fixed[m++] = digits[i];
    }
  } else {
    fixed[m++] = '0';
    fixed[m++] = '.';
    for (int32_t i = 1; i < -exponent; ++i) fixed[m++] = '0';
    for (int32_t i = 0; i < n; ++i) fixed[m++] = digits[i];
  }
  fixed[m] = 0;
  return YString::ConstructFromAscii(fixed);
}

// ---- channel output ----

void WritePending(YTextChannel& channel) {
  if (channel.count > 0) channel.target->Write(channel.buffer.data, channel.count);
  channel.count = 0;
}

// A letter, a fixed payload or a length: the waiting bytes go out first when the piece
// would fill or overflow the room left.
void PutPiece(YTextChannel& channel, const void* bytes, int64_t n) {
  const int64_t capacity = channel.buffer.size;
  if (channel.count + n >= capacity) WritePending(channel);
  if (n > capacity - channel.count) {
    // Only a buffer smaller than the piece itself gets here.
    channel.target->Write(bytes, n);
    return;
  }
  std::memcpy(channel.buffer.data + channel.count, bytes, static_cast<size_t>(n));
  channel.count += static_cast<int32_t>(n);
}

// A text or buffer body: what does not fit in the room left goes straight to the target,
// behind the waiting bytes.
void PutBody(YTextChannel& channel, const void* bytes, int64_t n) {
  if (n <= 0) return;
  if (n > channel.buffer.size - channel.count) {
    WritePending(channel);
    channel.target->Write(bytes, n);
    return;
  }
  std::memcpy(channel.buffer.data + channel.count, bytes, static_cast<size_t>(n));
  channel.count += static_cast<int32_t>(n);
}

template <typename T>
void PutNumber(YTextChannel& channel, char letter, T value) {
  const uint8_t code = static_cast<uint8_t>(letter);
  PutPiece(channel, &code, 1);
  PutPiece(channel, &value, sizeof(value));
}

// Only the 's' form ends at a NUL byte: a text with units beyond 255, or with a NUL unit
// that would end it early and leave its remaining bytes to be read as the next value, takes
// the counted 'u' form.
bool FitsNarrowForm(const YMediumString& text) {
  const int32_t length = text.GetLength();
  if (text.IsNarrow()) return std::memchr(text.GetNarrow(), 0, static_cast<size_t>(length)) == nullptr;
  const char16_t* units = text.GetWide();
  for (int32_t i = 0; i < length; ++i) {
    if (units[i] == 0 || units[i] > 0xFF) return false;
  }
  return true;
}

// ---- unpacking ----

// The two header bytes of RFC 1950 that the zlib stream can read: deflate, a window of at
// most 32 KiB, the check bits right and no preset dictionary.
bool HasZlibHeader(YMemoryStream& stream) {
  if (stream.GetSize() < 2) return false;
  const uint8_t cmf = stream.GetData()[0];
  const uint8_t flg = stream.GetData()[1];
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 &&
         (flg & 0x20) == 0;
}

// Reads the unpacked bytes into out in pieces until maxCount of them were read or the data
// ends early, and returns their number. Beyond kMaxUnpackedSize it throws instead.
int64_t Unpack(YZlibStream& zlib, YStream& out, int64_t maxCount) {
  const int64_t limit = std::min(maxCount, YVariant::kMaxUnpackedSize);
  std::unique_ptr<uint8_t[]> piece(new uint8_t[YVariant::kUnpackPiece]);
  int64_t total = 0;
  bool ended = false;
  while (total < limit) {
    const int64_t want = std::min(YVariant::kUnpackPiece, limit - total);
    const int64_t got = zlib.Read(piece.get(), want);
    if (got > 0) out.Write(piece.get(), got);
    total += got;
    if (got < want) {
      ended = true;
      break;
    }
  }
  if (!ended && maxCount > YVariant::kMaxUnpackedSize && zlib.Read(piece.get(), 1) > 0) {
    ThrowYException("Packed data is too large.");
  }
  return total;
}

}  // namespace

// ---- life cycle ----

YVariant::YVariant(const YVariant& other)
    : type(other.type), payload(other.payload), text(other.text), buffer(nullptr) {
  if (other.buffer != nullptr) {
    buffer = RecordWithCopy(other.buffer->data, other.buffer->size);
  }
}

YVariant& YVariant::operator=(const YVariant& other) {
  if (this == &other) return *this;
  // The copy is made first, so that a failed allocation leaves this variant as it was.
  YMemoryBuffer* copy = nullptr;
  if (other.type == kVariantBuffer && other.buffer != nullptr) {
    copy = RecordWithCopy(other.buffer->data, other.buffer->size);
  }
  Clear();
  type = other.type;
  payload = other.payload;
  buffer = copy;
  if (other.type == kVariantText) text = other.text;
  return *this;
}

YVariant::~YVariant() { ReleaseBuffer(); }

void YVariant::ReleaseBuffer() noexcept {
  ReleaseRecord(buffer);
  buffer = nullptr;
}

void YVariant::Clear() {
  ReleaseBuffer();
  type = kVariantText;
  text = YMediumString();
}

bool YVariant::IsEmpty() const {
  if (type == kVariantBuffer) return buffer == nullptr || buffer->size == 0;
  if (type == kVariantText) return text.IsEmpty();
  return false;
}

void YVariant::SetNumber(int32_t code, const void* value, int size) {
  Clear();
  payload.i64 = 0;
  std::memcpy(payload.bytes, value, static_cast<size_t>(size));
  type = code;
}

void YVariant::SetInt64(int64_t value) { SetNumber(kVariantInt64, &value, sizeof(value)); }
void YVariant::SetInt32(int32_t value) { SetNumber(kVariantInt32, &value, sizeof(value)); }
void YVariant::SetInt16(int16_t value) { SetNumber(kVariantInt16, &value, sizeof(value)); }
void YVariant::SetInt8(int8_t value) { SetNumber(kVariantInt8, &value, sizeof(value)); }
void YVariant::SetFloat(float value) { SetNumber(kVariantFloat, &value, sizeof(value)); }
void YVariant::SetDouble(double value) { SetNumber(kVariantDouble, &value, sizeof(value)); }

void YVariant::SetText(const YString& value) {
  YMediumString copy(value);
  Clear();
  text = std::move(copy);
}

// ---- conversions ----

uint8_t YVariant::ToBool() const {
  switch (type) {
    case kVariantInt64:
    case kVariantInt32:
    case kVariantInt16:
      return IntegerOf(*this) != 0 ? 1 : 0;
    case kVariantInt8:
      return static_cast<uint8_t>(payload.i8);
    case kVariantFloat:
    case kVariantDouble:
      return std::fabs(FloatingOf(*this)) >= 1e-10 ? 1 : 0;
    case kVariantText:
      return static_cast<uint8_t>(ParseText<int8_t>(text));
    default:
      return 0;
  }
}

int16_t YVariant::ToInt16() const {
  if (type == kVariantText) return ParseText<int16_t>(text);
  return static_cast<int16_t>(ToInt());
}

int32_t YVariant::ToInt() const {
  if (IsIntegerType(type)) return static_cast<int32_t>(IntegerOf(*this));
  if (type == kVariantFloat || type == kVariantDouble) {
    return NearestInteger<int32_t>(FloatingOf(*this));
  }
  if (type == kVariantText) return ParseText<int32_t>(text);
  return 0;
}

int64_t YVariant::ToInt64() const {
  if (IsIntegerType(type)) return IntegerOf(*this);
  // Within the 32-bit range this is the nearest 32-bit integer sign-extended; beyond it
  // the nearest 64-bit one, so that large values are not cut to 32 bits.
  if (type == kVariantFloat || type == kVariantDouble) {
    return NearestInteger<int64_t>(FloatingOf(*this));
  }
  if (type == kVariantText) return ParseText<int64_t>(text);
  return 0;
}

float YVariant::ToFloat() const {
  if (IsIntegerType(type)) return static_cast<float>(IntegerOf(*this));
  if (type == kVariantFloat) return payload.f;
  if (type == kVariantDouble) return NarrowToFloat(payload.d);
  if (type == kVariantText) return NarrowToFloat(text.ToDouble());
  return 0.0f;
}

double YVariant::ToDouble() const {
  if (IsIntegerType(type)) return static_cast<double>(IntegerOf(*this));
  if (type == kVariantFloat || type == kVariantDouble) return FloatingOf(*this);
  if (type == kVariantText) return text.ToDouble();
  return 0.0;
}

YString YVariant::ToString() const {
  switch (type) {
    case kVariantInt64:
    case kVariantInt32:
    case kVariantInt16:
    case kVariantInt8:
      return YString::FromInteger(IntegerOf(*this), 10, 0, u' ');
    case kVariantFloat: {
      YString shortest = ShortestText(payload.f);
      // Readers narrow the double they read from the text. For a very few floats the
      // shortest float digits, read as a double first, round to a neighbouring float
      // (7.038531e-26 does); the exact double's digits are taken for those.
      if (std::isfinite(payload.f) &&
          std::bit_cast<uint32_t>(NarrowToFloat(shortest.ToDouble())) !=
              std::bit_cast<uint32_t>(payload.f)) {
        return ShortestText(static_cast<double>(payload.f));
      }
      return shortest;
    }
    case kVariantDouble:
      return ShortestText(payload.d);
    case kVariantText:
      return YString(text);
    case kVariantBuffer: {
      YMemoryStream stream;
      if (buffer != nullptr) stream.AttachBuffer(*buffer);
      return BufferToText(stream, true, true);
    }
    default:
      return YString();
  }
}

int32_t YVariant::Compare(const YVariant& other) const {
  if (type == other.type) {
    switch (type) {
      case kVariantInt64:
      case kVariantInt32:
      case kVariantInt16:
      case kVariantInt8:
        return Order(IntegerOf(*this), IntegerOf(other));
      case kVariantFloat:
        return WithinTolerance(payload.f - other.payload.f);
      case kVariantDouble:
        return WithinTolerance(payload.d - other.payload.d);
      case kVariantText:
        return CompareAccentFoldedTexts(YString(text), YString(other.text));
      case kVariantBuffer: {
        const int64_t a = buffer != nullptr ? buffer->size : 0;
        const int64_t b = other.buffer != nullptr ? other.buffer->size : 0;
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
        return Order(std::memcmp(buffer->data, other.buffer->data, static_cast<size_t>(a)), 0);
      }
      default:
        return 0;
    }
  }
  if (type == kVariantText || type == kVariantBuffer || other.type == kVariantText ||
      other.type == kVariantBuffer) {
    return CompareAccentFoldedTexts(ToString(), other.ToString());
  }
  return WithinTolerance(ToDouble() - other.ToDouble());
}

// ---- buffers ----

void YVariant::SetBuffer(const void* bytes, int64_t count, bool pack) {
  Clear();
  if (count < 1) return;
  YMemoryBuffer* record;
  if (pack) {
    YMemoryStream packed;
    {
      YZlibStream zlib;
      zlib.Open(&packed, true, 100);
      zlib.Write(bytes, count);
      zlib.FinishDeflate();
      zlib.Close();
    }
    HeldBytes held{packed.DetachBuffer()};
    record = RecordFor(held);
  } else {
    record = RecordWithCopy(bytes, count);
  }
  buffer = record;
  type = kVariantBuffer;
  payload.bytes[0] = pack ? 1 : 0;
}

int64_t YVariant::ReadBuffer(YStream& out, bool tryUnpack, bool allowHex,
                             int64_t maxCount) const {
  if (type >= kVariantInt64 && type <= kVariantDouble) ThrowYException("Not a buffer variant.");
  const int64_t limit = maxCount < 0 ? 0 : maxCount;

  if (type == kVariantBuffer) {
    if (!IsPacked()) {
      const int64_t size = buffer != nullptr ? buffer->size : 0;
      const int64_t n = std::min(size, limit);
      if (n > 0) out.Write(buffer->data, n);
      return n;
    }
    YMemoryStream packed;
    if (buffer != nullptr) packed.AttachBuffer(*buffer);
    YZlibStream zlib;
    zlib.Open(&packed, false, 0);
    return Unpack(zlib, out, limit);
  }

  YMemoryStream decoded;
  Base64Decode(decoded, YString(text), allowHex);
  decoded.Seek(0, 0);
  // Bytes without a zlib header are passed on as they are; with one, they are packed data,
  // and a damaged body is an error rather than data.
  if (tryUnpack && HasZlibHeader(decoded)) {
    YMemoryStream unpacked;
    {
      YZlibStream zlib;
      zlib.Open(&decoded, false, 0);
      Unpack(zlib, unpacked, limit);
    }
    unpacked.Seek(0, 0);
    return CopyStream(unpacked, out, std::numeric_limits<int64_t>::max());
  }
  return CopyStream(decoded, out, limit);
}

YString YVariant::BufferToText(YStream& stream, bool rewind, bool withDollar) {
  return ::BufferToText(stream, rewind, withDollar);
}

// ---- text building ----

void YVariant::AppendText(const YString& more) {
  if (type != kVariantText) {
    YMediumString copy(more);
    ReleaseBuffer();
    text = std::move(copy);
    type = kVariantText;
    return;
  }
  const int32_t old = text.GetLength();
  const int32_t n = more.GetLength();
  if (static_cast<int64_t>(old) + n > std::numeric_limits<int32_t>::max()) {
    throw std::bad_alloc();
  }
  text.Reserve(old + n);
  char16_t* to = text.GetBuffer() + old;
  if (more.IsNarrow()) {
    const char* bytes = more.GetNarrow();
    for (int32_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(bytes[i]);
  } else if (n > 0) {
    std::memcpy(to, more.GetWide(), static_cast<size_t>(n) * 2);
  }
  text.SetLength(old + n);
}

// ---- binary form ----

void YVariant::WriteBinary(YTextChannel& channel) const {
  switch (type) {
    case kVariantInt64:
    case kVariantInt32:
    case kVariantInt16:
    case kVariantInt8: {
      const int64_t value = IntegerOf(*this);
      if (value >= INT8_MIN && value <= INT8_MAX) {
        PutNumber(channel, '1', static_cast<int8_t>(value));
      } else if (value >= INT16_MIN && value <= INT16_MAX) {
        PutNumber(channel, '2', static_cast<int16_t>(value));
      } else if (value >= INT32_MIN && value <= INT32_MAX) {
        PutNumber(channel, '4', static_cast<int32_t>(value));
      } else {
        PutNumber(channel, '8', value);
      }
      return;
    }
    case kVariantFloat:
      PutNumber(channel, 'f', payload.f);
      return;
    case kVariantDouble:
      PutNumber(channel, 'd', payload.d);
      return;
    case kVariantText: {
      const bool narrow = FitsNarrowForm(text);
      const uint8_t letter = narrow ? 's' : 'u';
      PutPiece(channel, &letter, 1);
      if (narrow) {
        YString(text).WriteAnsiToChannel(channel, true);
      } else {
        text.WriteCountedUtf8(channel);
      }
      return;
    }
    case kVariantBuffer: {
      const int64_t size = buffer != nullptr ? buffer->size : 0;
      const bool packed = IsPacked();
      if (size <= std::numeric_limits<int32_t>::max()) {
        PutNumber(channel, packed ? 'z' : 'b', static_cast<int32_t>(size));
      } else {
        PutNumber(channel, packed ? 'Z' : 'B', size);
      }
      if (size > 0) PutBody(channel, buffer->data, size);
      return;
    }
    default: {
      const uint8_t letter = '!';
      PutPiece(channel, &letter, 1);
      return;
    }
  }
}

int64_t YVariant::ReadBinary(const YDataRange& range, int64_t offset) {
  range.Check(offset, 1);
  const uint8_t letter = range.data[offset];
  const int64_t at = offset + 1;
  // Copies a fixed field from the range after checking that it lies inside.
  auto field = [&range](int64_t from, void* to, int64_t n) {
    range.Check(from, n);
    std::memcpy(to, range.data + from, static_cast<size_t>(n));
  };
  switch (letter) {
    case '1': {
      int8_t value;
      field(at, &value, 1);
      SetInt8(value);
      return at + 1;
    }
    case '2': {
      int16_t value;
      field(at, &value, 2);
      SetInt16(value);
      return at + 2;
    }
    case '4': {
      int32_t value;
      field(at, &value, 4);
      SetInt32(value);
      return at + 4;
    }
    case '8': {
      int64_t value;
      field(at, &value, 8);
      SetInt64(value);
      return at + 8;
    }
    case 'f': {
      float value;
      field(at, &value, 4);
      SetFloat(value);
      return at + 4;
    }
    case 'd': {
      double value;
      field(at, &value, 8);
      SetDouble(value);
      return at + 8;
    }
    case 's': {
      range.Check(at, 1);
      const uint8_t* start = range.data + at;
      const void* nul = std::memchr(start, 0, static_cast<size_t>(range.size - at));
      const int64_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - start : -1;
      if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
        ThrowYException("Data range not available.");
      }
      // The NUL found above ends the copy inside the range.
      YMediumString value(YString::ConstructFromAscii(reinterpret_cast<const char*>(start)));
      Clear();
      text = std::move(value);
      return at + length + 1;
    }
    case 'u': {
      int32_t n;
      field(at, &n, 4);
      range.Check(at + 4, n);
      YMediumString value;
      value.AssignUtf8(range.data + at + 4, n);
      Clear();
      text = std::move(value);
      return at + 4 + n;
    }
    case 'b':
    case 'z':
    case 'B':
    case 'Z': {
      const bool wide = letter == 'B' || letter == 'Z';
      int64_t n;
      if (wide) {
        field(at, &n, 8);
      } else {
        int32_t n32;
        field(at, &n32, 4);
        n = n32;
      }
      const int64_t body = at + (wide ? 8 : 4);
      range.Check(body, n);
      YMemoryBuffer* record = RecordWithCopy(range.data + body, n);
      Clear();
      buffer = record;
      type = kVariantBuffer;
      payload.bytes[0] = (letter == 'z' || letter == 'Z') ? 1 : 0;
      return body + n;
    }
    default:
      ThrowYException("Unknown variant type.");
  }
}

// ---- the text helpers the variant uses ----

void YString::AssignVariantText(const YVariant& value) { *this = value.ToString(); }

void YShortString::AssignVariantText(const YVariant& value) { CopyFrom(value.ToString()); }

void YString::WriteAnsiToChannel(YTextChannel& channel, bool terminate) const {
  HeldBytes bytes{ToAnsiBytes(*this, terminate)};
  PutBody(channel, bytes.bytes.data, bytes.bytes.size);
}

void YMediumString::WriteCountedUtf8(YTextChannel& channel) const {
  HeldBytes bytes{YString::ToUtf8(YString(*this), false)};
  const int64_t size = bytes.bytes.size;
  // A text of more than about 700 million units could need more bytes than the count holds.
  if (size > std::numeric_limits<int32_t>::max()) {
    ThrowYException("Text is too long for its binary form.");
  }
  const int32_t count = static_cast<int32_t>(size);
  PutPiece(channel, &count, 4);
  PutBody(channel, bytes.bytes.data, size);
}

void YMediumString::AssignUtf8(const void* bytes, int64_t count) {
  *this = YMediumString(YCodec::GetUtf8()->Decode(bytes, count < 0 ? 0 : count));
}

YMediumString YMediumString::FromInteger(int64_t value, int8_t base, int8_t width,
                                         char16_t pad) {
  return YMediumString(YString::FromInteger(value, base, width, pad));
}

YMediumString YMediumString::FromDouble(double value, int8_t decimals) {
  return YMediumString(YString::FromDouble(value, decimals));
}

double YMediumString::ToDouble() const { return YString(*this).ToDouble(); }
