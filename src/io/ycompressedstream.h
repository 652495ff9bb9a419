#pragma once
// Streams that compress what is written to them into an inner stream, or decompress what
// is read from one. YZlibStream speaks the zlib format (deflate data with header and
// checksum) and can scramble the compressed bytes; YBzip2Stream speaks bzip2. Both keep
// their block buffers inside the object, so writing and reading allocate nothing beyond the
// compression state that opening creates. A stream opened for compression is only written
// and then finished; one opened for decompression is only read.
#include <cstdint>
#include <memory>

#include "io/ystream.h"

struct z_stream_s;

class YZlibStream : public YStream {
 public:
  static constexpr int kBlockSize = 4096;

  YZlibStream();
  // Ends any state without writing or throwing; deletes the inner stream when it owns it.
  ~YZlibStream() override;
  YZlibStream(const YZlibStream&) = delete;
  YZlibStream& operator=(const YZlibStream&) = delete;

  YStream* ReturnSubstream() override { return inner_.get(); }
  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  // Uncompressed bytes written or read so far.
  int64_t GetPosition() override { return total_; }
  // Flushes the inner stream only; the compressor keeps what it holds.
  void Flush() override;
  bool IsEnd() override { return endReached_; }
  bool IsValid() override { return true; }
  // Writes the rest of the compressed data and ends the compression.
  virtual void FinishDeflate();

  // Closes first, then starts compressing into inner (level (quality - 1) / 10, clamped to
  // 0..9) or decompressing from it. A null inner stream leaves the stream without a state.
  void Open(YStream* inner, bool compress, int quality);
  // Ends the state and lets go of the inner stream (deleting it when owned). A compression
  // that was not finished throws and keeps everything as it was.
  void Close();

  // Set by an owner that hands the inner stream over.
  bool OwnsInner() const { return inner_.get_deleter().owns; }
  void SetOwnsInner(bool owns) { inner_.get_deleter().owns = owns; }
  // Set after Open and before the first byte passes; Open keeps it.
  bool IsScrambled() const { return scrambled_; }
  void SetScrambled(bool scrambled) { scrambled_ = scrambled; }

 private:
  // Ends a zlib state the way it was started and frees it. (No member initialiser: the
  // deleter must be default-constructible inside the class; unique_ptr value-initialises it.)
  struct StateEnd {
    bool compress;
    void operator()(z_stream_s* state) const noexcept;
  };

  void EndState() noexcept;
  void WriteOutput(int64_t count);

  bool compress_ = false;
  YInnerStream inner_;
  std::unique_ptr<z_stream_s, StateEnd> state_;
  int64_t total_ = 0;
  bool endReached_ = false;
  uint8_t scrambleState_;
  uint8_t input_[kBlockSize];
  uint8_t output_[kBlockSize];
  bool scrambled_ = false;
};

class YBzip2Stream : public YStream {
 public:
  static constexpr int kInputSize = 4096;
  static constexpr int kOutputSize = 16384;

  YBzip2Stream() = default;
  // Ends any state without writing or throwing. The inner stream is never owned.
  ~YBzip2Stream() override;
  YBzip2Stream(const YBzip2Stream&) = delete;
  YBzip2Stream& operator=(const YBzip2Stream&) = delete;

  YStream* ReturnSubstream() override { return inner_; }
  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t GetPosition() override { return total_; }
  void Flush() override;
  bool IsEnd() override { return endReached_; }
  bool IsValid() override { return true; }
  // Ends the state and lets go of the inner stream; an unfinished compression throws.
  virtual void Close();
  // Writes the rest of the compressed data and ends the compression.
  virtual void Finish();

  // Closes first, then starts compressing into inner (block size (quality - 1) / 10 in
  // units of 100 000 bytes, clamped to 1..9) or decompressing from it.
  void Open(YStream* inner, bool compress, int quality);

 private:
  struct State;
  // Ends a bzip2 state the way it was started and frees it (no member initialiser, as above).
  struct StateEnd {
    bool compress;
    void operator()(State* state) const noexcept;
  };
  void EndState() noexcept;

  bool compress_ = false;
  YStream* inner_ = nullptr;
  std::unique_ptr<State, StateEnd> state_;
  uint8_t input_[kInputSize];
  uint8_t output_[kOutputSize];
  int64_t total_ = 0;
  bool endReached_ = false;
};
