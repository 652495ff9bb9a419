// libFuzzer target for the reading side of the zlib and bzip2 streams. The first byte
// chooses the format (zlib, scrambled zlib or bzip2) and the size of the reads, the rest is
// the compressed data. A read either delivers bytes or throws a YException. The stream
// accepts exactly what the library's one-shot decoder accepts (up to the first stream's end)
// and delivers the same bytes; what it delivered compresses through the writing side into
// data that reads back as the same bytes.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/ycompressedstream && cp tests/fuzz/corpus/ycompressedstream/* /tmp/ycompressedstream/
//   build/fuzz/tests/fuzz/ycompressedstream_fuzz -max_total_time=600 -timeout=10 \
//       -rss_limit_mb=4096 /tmp/ycompressedstream
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <memory>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"
#include "fuzz_util.h"
#include "io/ycompressedstream.h"

namespace {

// Decoded data beyond this is not followed further: a small input may stand for a lot.
constexpr int64_t kCap = int64_t{1} << 18;

enum Format { kZlib, kScrambledZlib, kBzip2 };

// The library's own one-shot decoding of the whole input. 1: a complete stream within the
// cap (out holds it), 0: refused or cut off, -1: more than the cap.
int Reference(Format format, fuzz::Bytes input, fuzz::Bytes& out) {
  out.resize(static_cast<size_t>(kCap) + 1);
  if (format == kBzip2) {
    unsigned int length = static_cast<unsigned int>(out.size());
    const int r = BZ2_bzBuffToBuffDecompress(
        reinterpret_cast<char*>(out.data()), &length, reinterpret_cast<char*>(input.data()),
        static_cast<unsigned int>(input.size()), 0, 0);
    if (r == BZ_OUTBUFF_FULL) return -1;
    if (r != BZ_OK) return 0;
    out.resize(length);
    return length > kCap ? -1 : 1;
  }
  if (format == kScrambledZlib && !input.empty()) {
    uint8_t key = kScrambleInitialKey;
    YVectorKernels::ScrambleBytes(input.data(), static_cast<int32_t>(input.size()), &key);
  }
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) fuzz::Fail("inflateInit2");
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (r != Z_STREAM_END) return produced > static_cast<size_t>(kCap) ? -1 : 0;
  out.resize(produced);
  return produced > static_cast<size_t>(kCap) ? -1 : 1;
}

// Our stream's decoding: 1 with the bytes, 0 when it threw, -1 past the cap.
int Decode(Format format, const uint8_t* data, size_t size, int64_t chunk, fuzz::Bytes& out) {
  YMemoryStream inner;
  inner.Attach(data, static_cast<int64_t>(size));
  std::unique_ptr<YStream> stream;
  if (format == kBzip2) {
    auto bzip2 = std::make_unique<YBzip2Stream>();
    bzip2->Open(&inner, false, 0);
    stream = std::move(bzip2);
  } else {
    auto zlib = std::make_unique<YZlibStream>();
    zlib->Open(&inner, false, 0);
    zlib->SetScrambled(format == kScrambledZlib);
    stream = std::move(zlib);
  }
  out.clear();
  try {
    out = fuzz::ReadAll(*stream, kCap + 1, chunk);
  } catch (const YException&) {
    return 0;
  }
  if (static_cast<int64_t>(out.size()) > kCap) return -1;
  fuzz::Check(stream->IsEnd(), "a stream that stops delivering has ended");
  fuzz::Check(stream->GetPosition() == static_cast<int64_t>(out.size()),
              "the position counts the bytes delivered");
  uint8_t more = 0;
  fuzz::Check(stream->Read(&more, 1) == 0, "an ended stream delivers nothing more");
  return 1;
}

fuzz::Bytes Encode(Format format, const fuzz::Bytes& bytes, int quality) {
  YMemoryStream out;
  if (format == kBzip2) {
    YBzip2Stream bzip2;
    bzip2.Open(&out, true, quality);
    bzip2.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    bzip2.Finish();
    bzip2.Close();
  } else {
    YZlibStream zlib;
    zlib.Open(&out, true, quality);
    zlib.SetScrambled(format == kScrambledZlib);
    zlib.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    zlib.FinishDeflate();
    zlib.Close();
  }
  return fuzz::BytesOf(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto format = static_cast<Format>((data[0] & 3) % 3);
  static constexpr int64_t kChunks[] = {1, 7, 4096, 65536};
  const int64_t chunk = kChunks[(data[0] >> 2) & 3];
  // Every zlib level; bzip2's two smallest blocks (a larger block only costs set-up time).
  const int quality = format == kBzip2 ? 1 + ((data[0] >> 4) & 1) * 10 : 1 + (data[0] >> 4) * 6;

  fuzz::Bytes decoded;
  const int ours = Decode(format, data + 1, size - 1, chunk, decoded);
  fuzz::Bytes expected;
  const int theirs = Reference(format, fuzz::Bytes(data + 1, data + size), expected);
  if (ours < 0 || theirs < 0) return 0;
  fuzz::Check(ours == theirs, "the stream accepts what the library's decoder accepts");
  if (ours == 0) return 0;
  fuzz::Check(decoded == expected, "the stream delivers the library decoder's bytes");

  const fuzz::Bytes packed = Encode(format, decoded, quality);
  fuzz::Bytes again;
  fuzz::Check(Decode(format, packed.data(), packed.size(), chunk, again) == 1 && again == decoded,
              "decoded bytes re-encode and decode to the same bytes");
  return 0;
}
