#include "io/yhashstream.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/yexception.h"

// ---- block base -------------------------------------------------------------------------

YHashStream::~YHashStream() { std::free(block_); }

void YHashStream::SetBlockSize(int64_t size) {
  std::free(block_);
  block_ = nullptr;
  blockSize_ = 0;
  buffered_ = 0;
  if (size <= 0) return;
  block_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (block_ == nullptr) throw std::bad_alloc();
  blockSize_ = size;
}

void YHashStream::Write(const void* bytes, int64_t count) {
  if (blockSize_ <= 0) ThrowYException("Cryptographic hash stream has not been initialized.");
  if (count < 0) ThrowYException("Trying to write a block of negative size.");
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  const int64_t room = blockSize_ - buffered_;
  if (count >= room) {
    std::memcpy(block_ + buffered_, from, static_cast<size_t>(room));
    ProcessBlock(block_);
    from += room;
    count -= room;
    // The subclass sees every block in the buffer it owns, never in the caller's bytes.
    while (count >= blockSize_) {
      std::memcpy(block_, from, static_cast<size_t>(blockSize_));
      ProcessBlock(block_);
      from += blockSize_;
      count -= blockSize_;
    }
    buffered_ = 0;
  }
  if (count > 0) std::memcpy(block_ + buffered_, from, static_cast<size_t>(count));
  buffered_ += count;
}

void YHashStream::Reset() { buffered_ = 0; }

void YHashStream::Finalize() {
  if (buffered_ <= 0) return;
  std::memset(block_ + buffered_, 0, static_cast<size_t>(blockSize_ - buffered_));
  ProcessBlock(block_);
  buffered_ = 0;
}

void YHashStream::ProcessBlock(const uint8_t*) {}

// ---- MD5 --------------------------------------------------------------------------------

namespace {

// floor(|sin(i + 1)| * 2^32) for i = 0 ... 63.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// Rotation amounts of the four rounds, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLittle(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreLittle(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

YMD5Stream::~YMD5Stream() = default;  // the base frees its block buffer

int YMD5Stream::DigestSize() { return 16; }

void YMD5Stream::Reset() {
  YHashStream::Reset();
  bitCount_ = 0;
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
}

void YMD5Stream::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i >> 4;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        k = (5 * i + 1) & 15;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) & 15;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) & 15;
        break;
    }
    const uint32_t rotated = RotateLeft(a + f + x[k] + kSine[i], kShift[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void YMD5Stream::Write(const void* bytes, int64_t count) {
  if (count < 0) ThrowYException("Trying to write a block of negative size.");
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  uint64_t left = static_cast<uint64_t>(count);
  size_t used = static_cast<size_t>((bitCount_ >> 3) & 63);
  bitCount_ += left << 3;
  if (used > 0) {
    const size_t room = 64 - used;
    if (left < room) {
      if (left > 0) std::memcpy(buffer_ + used, from, static_cast<size_t>(left));
      return;
    }
    std::memcpy(buffer_ + used, from, room);
    Transform(buffer_);
    from += room;
    left -= room;
  }
  for (; left >= 64; left -= 64, from += 64) Transform(from);
  if (left > 0) std::memcpy(buffer_, from, static_cast<size_t>(left));
}

void YMD5Stream::Finalize() {
  // A 1 bit, zeros up to 56 bytes into a block, then the message length in bits.
  uint8_t length[8];
  const uint64_t bits = bitCount_;
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
  static const uint8_t padding[64] = {0x80};
  const size_t used = static_cast<size_t>((bits >> 3) & 63);
  YMD5Stream::Write(padding, static_cast<int64_t>(used < 56 ? 56 - used : 120 - used));
  YMD5Stream::Write(length, 8);
}

void YMD5Stream::CopyDigest(YStream& target) {
  uint8_t digest[16];
  for (int i = 0; i < 4; ++i) StoreLittle(digest + 4 * i, state_[i]);
  target.Write(digest, 16);
}
