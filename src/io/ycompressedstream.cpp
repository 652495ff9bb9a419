/*
 * Compresses bytes on their way into an inner stream and decompresses bytes coming from one, using
 * zlib in one class and bzip2 in the other. Opening creates a library state for one direction, and
 * a write or read that does not match it throws. Writes push the caller's bytes through a block
 * buffer in the object to the inner stream; reads refill an input block from the inner stream and
 * decompress straight into the caller's memory. A compression has to be finished before the stream
 * is closed or reopened, because the library holds back output until then. The state carries
 * unread input and pending output from call to call.
 */
#include "io/ycompressedstream.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"

namespace {

// zlib and bzip2 count their buffers in 32-bit units; larger caller blocks go through in
// slices of this size.
constexpr int64_t kMaxSlice = int64_t{1} << 30;

unsigned int Slice(int64_t count) { return static_cast<unsigned int>(std::min(count, kMaxSlice)); }

// Quality 1..100 onto a library level; computed in 64 bits so that no quality overflows.
int LevelFromQuality(int quality, int low, int high) {
  // Quality 1 to 10 gives 0, 55 gives 54 / 10 = 5 and 100 gives 9. With bzip2's lower bound of 1,
  // qualities 1 to 20 therefore share one block size, while zlib's level 0 stores the data without
  // compressing it.
  const int64_t level = (static_cast<int64_t>(quality) - 1) / 10;
  return static_cast<int>(std::clamp<int64_t>(level, low, high));
}

// A truncated source (the inner stream ran dry) is a general error; data the decompressor
// rejects is a stream-data error.
[[noreturn]] void ThrowInvalidContent(int32_t code) {
  ThrowYException("Source compressed stream has invalid content.", code);
}

}  // namespace

// ---- YZlibStream ----

YZlibStream::YZlibStream() : scrambleState_(kScrambleInitialKey) {}

YZlibStream::~YZlibStream() = default;

// The direction is kept in the deleter because zlib needs the matching end call for its internal
// memory; deleting the struct alone would leak that memory.
void YZlibStream::StateEnd::operator()(z_stream_s* state) const noexcept {
  if (compress) {
    deflateEnd(state);
  } else {
    inflateEnd(state);
  }
  delete state;
}

void YZlibStream::EndState() noexcept { state_.reset(); }

void YZlibStream::Open(YStream* inner, bool compress, int quality) {
  // Has to come before compress_ changes, since Close judges the old state by the old direction.
  // An unfinished compression makes it throw here, with the new inner stream not yet taken.
  Close();
  compress_ = compress;
  inner_.reset(inner);
  total_ = 0;
  endReached_ = false;
  scrambleState_ = kScrambleInitialKey;
  if (inner == nullptr) return;
  // make_unique zeroes the struct: null allocator fields select zlib's default allocator, and
  // avail_in of 0 makes the first Read fetch a block.
  auto fresh = std::make_unique<z_stream>();
  if (compress) {
    const int level = LevelFromQuality(quality, 0, 9);
    if (deflateInit2(fresh.get(), level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      ThrowYException("Could not initialize deflating.", kErrorOpen);
  } else if (inflateInit2(fresh.get(), 15) != Z_OK) {
    ThrowYException("Could not initialize inflating.", kErrorOpen);
  }
  // The state moves under StateEnd only after a successful start. When the start fails, fresh
  // frees the bare struct without an end call, and Close later finds no state to complain about.
  state_ = std::unique_ptr<z_stream_s, StateEnd>(fresh.release(), StateEnd{compress});
}

void YZlibStream::Close() {
  if (inner_ == nullptr) return;
  if (compress_ && state_ != nullptr) {
    ThrowYException("ZLIB stream has not been terminated.", kErrorStreamData);
  }
  EndState();
  // An owned inner stream is deleted when the stream lets go of it, not only on
  // destruction, so that closing or reopening never leaks it.
  inner_.reset();
  // Cleared after the reset, because the deleter consults the flag while letting go of the stream.
  inner_.get_deleter().owns = false;
}

// Scrambles in place, so the block must be complete before it comes here. The running scramble
// state is passed on from block to block, which makes the order of the blocks matter.
void YZlibStream::WriteOutput(int64_t count) {
  if (count <= 0) return;
  if (scrambled_) {
    YVectorKernels::ScrambleBytes(output_, static_cast<int32_t>(count), &scrambleState_);
  }
  inner_->Write(output_, count);
}

void YZlibStream::Write(const void* bytes, int64_t count) {
  if (count <= 0) return;
  if (state_ == nullptr || !compress_) ThrowNotImplemented("write to stream");
  z_stream& z = *state_;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  for (int64_t left = count; left > 0;) {
    const unsigned int slice = Slice(left);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = slice;
    // With room left in the output block deflate has taken all the input.
    do {
      // The block is handed out again on each pass. If the output ends exactly at the block's end,
      // one more pass runs and may produce 0 bytes, which WriteOutput ignores.
      z.next_out = output_;
      z.avail_out = kBlockSize;
      deflate(&z, Z_NO_FLUSH);
      WriteOutput(kBlockSize - z.avail_out);
    } while (z.avail_out == 0);
    in += slice;
    left -= slice;
  }
  total_ += count;
}

void YZlibStream::FinishDeflate() {
  if (state_ == nullptr || !compress_) return;
  z_stream& z = *state_;
  z.next_in = nullptr;
  z.avail_in = 0;
  do {
    z.next_out = output_;
    z.avail_out = kBlockSize;
    deflate(&z, Z_FINISH);
    WriteOutput(kBlockSize - z.avail_out);
  } while (z.avail_out == 0);
  // With the state gone, Close no longer throws, a second finish does nothing and a further
  // non-empty write is refused.
  EndState();
}

int64_t YZlibStream::Read(void* buffer, int64_t count) {
  // The end is tested before the state, so reading on after the end gives 0 instead of an error.
  if (count <= 0 || endReached_) return 0;
  if (state_ == nullptr || compress_) ThrowNotImplemented("read from stream");
  z_stream& z = *state_;
  uint8_t* const out = static_cast<uint8_t*>(buffer);
  z.next_out = out;
  z.avail_out = Slice(count);
  for (;;) {
    // Input left from an earlier call still lies in input_ and is used up first. Blocks are
    // fetched whole, so the inner stream may end up positioned beyond the compressed data.
    if (z.avail_in == 0) {
      const int64_t got = inner_->Read(input_, kBlockSize);
      // The inner stream ran out before the end marker. Bytes already placed in the caller's
      // buffer are not added to total_.
      if (got <= 0) ThrowInvalidContent(kErrorGeneral);
      if (scrambled_) {
        YVectorKernels::ScrambleBytes(input_, static_cast<int32_t>(got), &scrambleState_);
      }
      z.next_in = input_;
      z.avail_in = static_cast<uInt>(got);
    }
    const int result = inflate(&z, Z_SYNC_FLUSH);
    const int64_t produced = z.next_out - out;
    if (result == Z_STREAM_END) {
      total_ += produced;
      endReached_ = true;
      return produced;
    }
    // No progress with input at hand would loop forever; only an empty input may stall.
    if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) {
      ThrowInvalidContent(kErrorStreamData);
    }
    // A request filled exactly can return before the end marker is seen; IsEnd then stays false
    // until a later Read meets the marker and returns 0.
    if (produced == count) {
      total_ += count;
      return count;
    }
    // Only requests above one slice get here: for 3 GiB, the first 1 GiB fills avail_out, and the
    // next slice continues at next_out, which inflate has already advanced.
    if (z.avail_out == 0) z.avail_out = Slice(count - produced);
  }
}

void YZlibStream::Flush() {
  if (inner_ != nullptr) inner_->Flush();
}

// ---- YBzip2Stream ----

struct YBzip2Stream::State {
  bz_stream stream;
};

YBzip2Stream::~YBzip2Stream() = default;

void YBzip2Stream::StateEnd::operator()(State* state) const noexcept {
  if (compress) {
    BZ2_bzCompressEnd(&state->stream);
  } else {
    BZ2_bzDecompressEnd(&state->stream);
  }
  delete state;
}

void YBzip2Stream::EndState() noexcept { state_.reset(); }

void YBzip2Stream::Open(YStream* inner, bool compress, int quality) {
  Close();
  compress_ = compress;
  inner_ = inner;
  total_ = 0;
  endReached_ = false;
  if (inner == nullptr) return;
  auto fresh = std::make_unique<State>();
  if (compress) {
    const int blockSize = LevelFromQuality(quality, 1, 9);
    if (BZ2_bzCompressInit(&fresh->stream, blockSize, 0, 30) != BZ_OK)
      ThrowYException("Could not initialize deflating.", kErrorOpen);
  } else if (BZ2_bzDecompressInit(&fresh->stream, 0, 0) != BZ_OK) {
    ThrowYException("Could not initialize inflating.", kErrorOpen);
  }
  state_ = std::unique_ptr<State, StateEnd>(fresh.release(), StateEnd{compress});
}

void YBzip2Stream::Close() {
  if (inner_ == nullptr) return;
  if (compress_ && state_ != nullptr) {
    ThrowYException("BZIP2 stream has not been terminated.", kErrorStreamData);
  }
  EndState();
  inner_ = nullptr;
}

void YBzip2Stream::Write(const void* bytes, int64_t count) {
  if (count <= 0) return;
  if (state_ == nullptr || !compress_) ThrowNotImplemented("write to stream");
  bz_stream& s = state_->stream;
  const char* in = static_cast<const char*>(bytes);
  for (int64_t left = count; left > 0;) {
    const unsigned int slice = Slice(left);
    s.next_in = const_cast<char*>(in);
    s.avail_in = slice;
    // Loops on the input, unlike the zlib writer: bzip2 reports an error for a run call that can
    // make no progress. Output still held inside comes out with later calls or in Finish.
    do {
      s.next_out = reinterpret_cast<char*>(output_);
      s.avail_out = kOutputSize;
      if (BZ2_bzCompress(&s, BZ_RUN) < 0) {
        ThrowYException("Data could not be compressed.", kErrorStreamData);
      }
      const int64_t produced = kOutputSize - s.avail_out;
      if (produced > 0) inner_->Write(output_, produced);
    } while (s.avail_in > 0);
    in += slice;
    left -= slice;
  }
  total_ += count;
}

void YBzip2Stream::Finish() {
  if (state_ == nullptr || !compress_) return;
  bz_stream& s = state_->stream;
  s.next_in = nullptr;
  s.avail_in = 0;
  for (;;) {
    s.next_out = reinterpret_cast<char*>(output_);
    s.avail_out = kOutputSize;
    const int result = BZ2_bzCompress(&s, BZ_FINISH);
    if (result < 0) ThrowYException("Data could not be compressed.", kErrorGeneral);
    const int64_t produced = kOutputSize - s.avail_out;
    if (produced > 0) inner_->Write(output_, produced);
    // A completely filled block without the end marker means more output may wait, so the loop
    // goes round again with an empty block.
    if (result == BZ_STREAM_END || s.avail_out != 0) break;
  }
  EndState();
}

int64_t YBzip2Stream::Read(void* buffer, int64_t count) {
  if (count <= 0 || endReached_) return 0;
  if (state_ == nullptr || compress_) ThrowNotImplemented("read from stream");
  bz_stream& s = state_->stream;
  char* const out = static_cast<char*>(buffer);
  s.next_out = out;
  s.avail_out = Slice(count);
  for (;;) {
    if (s.avail_in == 0) {
      const int64_t got = inner_->Read(input_, kInputSize);
      if (got <= 0) ThrowInvalidContent(kErrorGeneral);
      s.next_in = reinterpret_cast<char*>(input_);
      s.avail_in = static_cast<unsigned int>(got);
    }
    const int result = BZ2_bzDecompress(&s);
    const int64_t produced = s.next_out - out;
    if (result == BZ_STREAM_END) {
      total_ += produced;
      endReached_ = true;
      return produced;
    }
    // Negative results are bzip2's errors; BZ_OK just means that more input or more room is
    // needed.
    if (result < 0) ThrowInvalidContent(kErrorStreamData);
    if (produced == count) {
      total_ += count;
      return count;
    }
    if (s.avail_out == 0) s.avail_out = Slice(count - produced);
  }
}

void YBzip2Stream::Flush() {
  if (inner_ != nullptr) inner_->Flush();
}
