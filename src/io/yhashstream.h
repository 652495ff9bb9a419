#pragma once
// Write-only streams that feed everything written into a message digest; the digest is
// copied out into another stream when finished.
#include <cstdint>

#include "io/ystream.h"

// The digest base. Digests that work on fixed-size blocks set a block size and get their
// input in whole blocks through ProcessBlock; others replace Write.
class YHashStream : public YStream {
 public:
  YHashStream() = default;
  ~YHashStream() override;
  YHashStream(const YHashStream&) = delete;
  YHashStream& operator=(const YHashStream&) = delete;

  void Write(const void* bytes, int64_t count) override;
  bool IsValid() override { return true; }

  // Starts a new digest.
  virtual void Reset();
  // Completes the digest: a partly filled block is padded with zero bytes and processed.
  virtual void Finalize();
  // Writes the digest bytes to the target.
  virtual void CopyDigest(YStream& target) = 0;
  virtual int DigestSize() = 0;
  // One full block of block-size bytes.
  virtual void ProcessBlock(const uint8_t* block);

  int64_t GetBlockSize() const { return blockSize_; }
  int64_t GetBuffered() const { return buffered_; }

 protected:
  // Gives the stream a block buffer of size bytes (any earlier one is freed) and empties it.
  void SetBlockSize(int64_t size);

 private:
  int64_t blockSize_ = 0;
  int64_t buffered_ = 0;
  uint8_t* block_ = nullptr;
};

// MD5 of RFC 1321. It keeps its own 64-byte block and leaves the base's block buffer unused.
class YMD5Stream : public YHashStream {
 public:
  YMD5Stream() { Reset(); }
  ~YMD5Stream() override;

  void Write(const void* bytes, int64_t count) override;
  void Reset() override;
  void Finalize() override;
  // The 16 digest bytes; before Finalize these are the unfinished chaining words.
  void CopyDigest(YStream& target) override;
  int DigestSize() override;

 private:
  void Transform(const uint8_t* block);

  uint64_t bitCount_ = 0;
  uint8_t buffer_[64] = {};
  uint32_t state_[4] = {};
};
