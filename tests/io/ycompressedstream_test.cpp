#include "io/ycompressedstream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"
#include "io/ystream.h"
#include "noise.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

constexpr const char kInvalidContent[] = "Source compressed stream has invalid content.";

// ---- data ----

// Deterministic text-like bytes: words of a small vocabulary, numbers, punctuation, lines.
std::string MakeText(size_t size, uint32_t seed) {
  static const char* const words[] = {"stream", "block",  "level", "the",    "of",    "gain",
                                      "filter", "preset", "host",  "sample", "value", "and",
                                      "<item",  "name=",  "/>",    "state",  "zlib",  "band"};
  std::string out;
  out.reserve(size + 16);
  testutil::Lcg lcg(seed);
  while (out.size() < size) {
    const uint32_t pick = lcg.Next() >> 16;
    if (pick % 11 == 0) {
      out += std::to_string(pick % 10007);
    } else {
      out += words[pick % std::size(words)];
    }
    out += (pick % 13 == 0) ? "\r\n" : (pick % 7 == 0 ? ", " : " ");
  }
  out.resize(size);
  return out;
}

// Deterministic bytes that do not compress.
std::string MakeNoise(size_t size, uint64_t seed) {
  std::string out(size, '\0');
  uint64_t x = seed | 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  return out;
}

// ---- the two kinds behind one face, for the behaviour they share ----

struct ZlibKind {
  using Stream = YZlibStream;
  static void Finish(Stream& s) { s.FinishDeflate(); }
  static constexpr const char* kPythonModule = "zlib";
  static constexpr const char* kUnfinished = "ZLIB stream has not been terminated.";
  static constexpr int64_t kInnerWrite = YZlibStream::kBlockSize;
  static constexpr int64_t kInnerRead = YZlibStream::kBlockSize;
};

struct Bzip2Kind {
  using Stream = YBzip2Stream;
  static void Finish(Stream& s) { s.Finish(); }
  static constexpr const char* kPythonModule = "bz2";
  static constexpr const char* kUnfinished = "BZIP2 stream has not been terminated.";
  static constexpr int64_t kInnerWrite = YBzip2Stream::kOutputSize;
  static constexpr int64_t kInnerRead = YBzip2Stream::kInputSize;
};

// Caller block sizes that straddle the streams' own block sizes.
constexpr int64_t kChunkPattern[] = {1, 4095, 4097, 777, 65536, 3, 16384, 16385};

template <typename K>
std::string Compress(const std::string& data, int quality, bool scrambled = false) {
  YMemoryStream sink;
  typename K::Stream s;
  s.Open(&sink, true, quality);
  if constexpr (std::is_same_v<K, ZlibKind>) s.SetScrambled(scrambled);
  size_t done = 0;
  for (size_t i = 0; done < data.size(); ++i) {
    const size_t n = std::min<size_t>(kChunkPattern[i % std::size(kChunkPattern)],
                                      data.size() - done);
    s.Write(data.data() + done, static_cast<int64_t>(n));
    done += n;
  }
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(data.size()));
  K::Finish(s);
  s.Close();
  return std::string(reinterpret_cast<const char*>(sink.GetData()),
                     static_cast<size_t>(sink.GetSize()));
}

// Reads until the stream reports its end; throws what the stream throws.
template <typename K>
std::string Decompress(const std::string& compressed, bool scrambled = false) {
  YMemoryStream source;
  source.Attach(compressed.data(), static_cast<int64_t>(compressed.size()));
  typename K::Stream s;
  s.Open(&source, false, 100);
  if constexpr (std::is_same_v<K, ZlibKind>) s.SetScrambled(scrambled);
  std::string out;
  std::vector<char> block(70000);
  for (size_t i = 0;; ++i) {
    const int64_t want = kChunkPattern[(i + 3) % std::size(kChunkPattern)];
    const int64_t got = s.Read(block.data(), want);
    out.append(block.data(), static_cast<size_t>(got));
    if (got < want) break;
  }
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(out.size()));
  EXPECT_EQ(s.Read(block.data(), 10), 0);
  return out;
}

struct Caught {
  bool thrown = false;
  std::string message;
  int32_t code = -1;
};

template <typename F>
Caught Catch(F&& f) {
  Caught c;
  try {
    f();
  } catch (const YException& e) {
    c.thrown = true;
    c.message = testutil::S(e.message);
    c.code = e.code;
    EXPECT_EQ(e.context.GetLength(), 0);
  }
  return c;
}

// A memory stream that records how it is used.
class RecordingStream : public YMemoryStream {
 public:
  void Write(const void* bytes, int64_t count) override {
    largestWrite = std::max(largestWrite, count);
    YMemoryStream::Write(bytes, count);
  }
  int64_t Read(void* buffer, int64_t count) override {
    readRequests.push_back(count);
    return YMemoryStream::Read(buffer, count);
  }
  void Flush() override { ++flushes; }

  int64_t largestWrite = 0;
  std::vector<int64_t> readRequests;
  int flushes = 0;
};

using testutil::ReadFile;
using testutil::WriteFile;

template <typename K>
class CompressedStreamTest : public ::testing::Test {};
using Kinds = ::testing::Types<ZlibKind, Bzip2Kind>;
TYPED_TEST_SUITE(CompressedStreamTest, Kinds);

// ---- agreement with Python's zlib and bz2 modules ----

TYPED_TEST(CompressedStreamTest, AgreesWithPythonBothWays) {
  using K = TypeParam;
  struct Case {
    int quality;
    int level;
  };
  // zlib levels are (quality - 1) / 10 clamped to 0..9; bzip2 block sizes the same clamped
  // to 1..9.
  const std::vector<Case> cases =
      std::is_same_v<K, ZlibKind>
          ? std::vector<Case>{{100, 9}, {50, 4}, {1, 0}, {0, 0}, {1000, 9}}
          : std::vector<Case>{{100, 9}, {50, 4}, {5, 1}, {-7, 1}};
  const std::vector<std::string> datasets = {"", "x", MakeText(300000, 7),
                                             MakeText(50000, 8) + MakeNoise(30000, 9)};

  const testutil::TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::filesystem::path dir(folder.Path());
  for (const Case& c : cases) {
    for (size_t d = 0; d < datasets.size(); ++d) {
      SCOPED_TRACE("quality " + std::to_string(c.quality) + ", data set " + std::to_string(d));
      const std::string& data = datasets[d];
      const std::string ours = Compress<K>(data, c.quality);
      WriteFile(dir / "data", data);
      WriteFile(dir / "ours", ours);
      const std::string out = testutil::RunReference(
          "compress_compare.py",
          {K::kPythonModule, std::to_string(c.level), (dir / "data").string(),
           (dir / "ours").string(), (dir / "theirs").string()});
      // Python reads ours, and ours is byte for byte what the library's one-shot call makes
      // at the expected level (so the quality mapping and the parameters are the right ones).
      // Stored blocks (zlib level 0) are cut where the output buffer ends, so there only the
      // header, which carries the level, is compared.
      if (c.level > 0 || !std::is_same_v<K, ZlibKind>) {
        EXPECT_EQ(out, "1 1\n");
      } else {
        EXPECT_EQ(out.substr(0, 2), "1 ");
        EXPECT_EQ(ours.substr(0, 2), ReadFile(dir / "theirs").substr(0, 2));
        EXPECT_EQ(ours.substr(0, 2), "\x78\x01");
      }
      EXPECT_EQ(Decompress<K>(ReadFile(dir / "theirs")), data);
    }
  }
}

// ---- damaged input ----

TYPED_TEST(CompressedStreamTest, TruncatedInputIsGeneralCorruptInputIsStreamData) {
  using K = TypeParam;
  const std::string data = MakeText(100000, 3);
  const std::string good = Compress<K>(data, 100);
  ASSERT_EQ(Decompress<K>(good), data);

  for (const size_t keep : {size_t{0}, size_t{1}, size_t{2}, good.size() / 2, good.size() - 1}) {
    const Caught c = Catch([&] { Decompress<K>(good.substr(0, keep)); });
    EXPECT_TRUE(c.thrown) << keep;
    EXPECT_EQ(c.message, kInvalidContent) << keep;
    EXPECT_EQ(c.code, kErrorGeneral) << keep;
  }
  // The header, a byte inside the compressed blocks and the trailing checksum.
  for (const size_t at : {size_t{0}, good.size() / 2, good.size() - 1}) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0xFF);
    const Caught c = Catch([&] { Decompress<K>(bad); });
    EXPECT_TRUE(c.thrown) << at;
    EXPECT_EQ(c.message, kInvalidContent) << at;
    EXPECT_EQ(c.code, kErrorStreamData) << at;
  }
}

// ---- positions, end, seeking, blocks ----

TYPED_TEST(CompressedStreamTest, PositionEndAndForwardOnlySeek) {
  using K = TypeParam;
  const std::string data = MakeText(5000, 11);
  const std::string packed = Compress<K>(data, 100);

  YMemoryStream source;
  source.Attach(packed.data(), static_cast<int64_t>(packed.size()));
  typename K::Stream s;
  s.Open(&source, false, 100);
  EXPECT_EQ(s.ReturnSubstream(), &source);
  EXPECT_TRUE(s.IsValid());
  char block[6000];
  ASSERT_EQ(s.Read(block, 100), 100);
  EXPECT_EQ(s.GetPosition(), 100);
  EXPECT_FALSE(s.IsEnd());

  Caught c = Catch([&] { s.Seek(0, 0); });
  EXPECT_EQ(c.message, "Service \"backward seek in a stream\" is not implemented.");
  EXPECT_EQ(c.code, kErrorNotImplemented);
  c = Catch([&] { s.Seek(0, 2); });  // the size is not known
  EXPECT_EQ(c.message, "Service \"stream size detection\" is not implemented.");
  c = Catch([&] { s.Truncate(); });
  EXPECT_EQ(c.message, "Service \"truncate stream\" is not implemented.");

  s.Seek(200, 0);
  EXPECT_EQ(s.GetPosition(), 200);
  ASSERT_EQ(s.Read(block, 50), 50);
  EXPECT_EQ(std::string(block, 50), data.substr(200, 50));

  // A read that runs past the end returns what was left and sets the end.
  EXPECT_EQ(s.Read(block, 6000), 5000 - 250);
  EXPECT_EQ(std::string(block, 4750), data.substr(250));
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetPosition(), 5000);
  EXPECT_EQ(s.Read(block, 1), 0);
  EXPECT_EQ(s.Read(block, 0), 0);
  s.Close();
  EXPECT_EQ(s.ReturnSubstream(), nullptr);
}

TYPED_TEST(CompressedStreamTest, WorksInFixedBlocksAndFlushesTheInnerStream) {
  using K = TypeParam;
  const std::string data = MakeText(40000, 5) + MakeNoise(60000, 6);
  RecordingStream sink;
  {
    typename K::Stream s;
    s.Open(&sink, true, 100);
    s.Write(data.data(), 1000);
    EXPECT_EQ(s.GetPosition(), 1000);  // whatever has come out so far
    s.Write(data.data() + 1000, static_cast<int64_t>(data.size()) - 1000);
    s.Flush();
    EXPECT_EQ(sink.flushes, 1);
    K::Finish(s);
    s.Close();
  }
  EXPECT_GT(sink.largestWrite, 0);
  EXPECT_LE(sink.largestWrite, K::kInnerWrite);

  sink.Seek(0, 0);
  typename K::Stream s;
  s.Open(&sink, false, 100);
  std::string out(data.size(), '\0');
  ASSERT_EQ(s.Read(out.data(), static_cast<int64_t>(out.size())),
            static_cast<int64_t>(out.size()));
  EXPECT_EQ(out, data);
  ASSERT_FALSE(sink.readRequests.empty());
  for (const int64_t request : sink.readRequests) EXPECT_EQ(request, K::kInnerRead);
}

// ---- lifecycle ----

TYPED_TEST(CompressedStreamTest, UnfinishedCompressionRefusesToClose) {
  using K = TypeParam;
  const std::string data = MakeText(1000, 2);
  YMemoryStream sink;
  {
    typename K::Stream s;
    s.Open(&sink, true, 100);
    s.Write(data.data(), 1000);
    Caught c = Catch([&] { s.Close(); });
    EXPECT_EQ(c.message, K::kUnfinished);
    EXPECT_EQ(c.code, kErrorStreamData);
    // The stream kept its inner stream and state: reopening throws the same.
    EXPECT_EQ(s.ReturnSubstream(), &sink);
    c = Catch([&] { s.Open(&sink, false, 100); });
    EXPECT_EQ(c.message, K::kUnfinished);
    // ... and it can still be finished, giving complete data.
    K::Finish(s);
    s.Close();
  }
  std::string packed(reinterpret_cast<const char*>(sink.GetData()),
                     static_cast<size_t>(sink.GetSize()));
  EXPECT_EQ(Decompress<K>(packed), data);

  // Destroying an unfinished compression ends it quietly (the leak checker sees the state go).
  YMemoryStream other;
  {
    typename K::Stream s;
    s.Open(&other, true, 100);
    s.Write(data.data(), 1000);
  }
}

TYPED_TEST(CompressedStreamTest, StreamsWithoutStateOrInOtherDirection) {
  using K = TypeParam;
  char byte = 'a';
  {
    typename K::Stream s;  // never opened
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_FALSE(s.IsEnd());
    EXPECT_EQ(s.ReturnSubstream(), nullptr);
    s.Flush();
    s.Close();
    EXPECT_EQ(Catch([&] { s.Read(&byte, 1); }).code, kErrorNotImplemented);
    EXPECT_EQ(Catch([&] { s.Write(&byte, 1); }).code, kErrorNotImplemented);
    s.Open(nullptr, true, 100);  // no inner stream: nothing to set up
    K::Finish(s);
    s.Close();
  }
  YMemoryStream sink;
  typename K::Stream s;
  s.Open(&sink, true, 100);
  EXPECT_EQ(Catch([&] { s.Read(&byte, 1); }).code, kErrorNotImplemented);
  K::Finish(s);
  K::Finish(s);  // a second finish has nothing left to do
  s.Close();
  sink.Seek(0, 0);
  s.Open(&sink, false, 100);
  EXPECT_EQ(Catch([&] { s.Write(&byte, 1); }).code, kErrorNotImplemented);
  EXPECT_EQ(s.Read(&byte, 1), 0);  // the empty data
  EXPECT_TRUE(s.IsEnd());
}

// ---- large data through bounded memory ----

// Generated text-like bytes, produced block by block so that no one holds them all.
class Generator {
 public:
  explicit Generator(uint32_t seed) : lcg_(seed) {}
  void Next(char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = lcg_.Next() >> 24;
      out[i] = v < 200 ? static_cast<char>('a' + v % 16) : (v < 240 ? ' ' : '\n');
    }
  }

 private:
  testutil::Lcg lcg_;
};

// A first-in first-out byte stream of reused storage.
class FifoStream : public YStream {
 public:
  void Write(const void* bytes, int64_t count) override {
    const auto* p = static_cast<const uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + count);
  }
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>(count, Available());
    std::memcpy(buffer, bytes_.data() + head_, static_cast<size_t>(n));
    head_ += static_cast<size_t>(n);
    if (head_ == bytes_.size()) {
      bytes_.clear();
      head_ = 0;
    } else if (head_ > 65536) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return n;
  }
  int64_t Available() const { return static_cast<int64_t>(bytes_.size() - head_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
};

// The inner stream of the decompressor: compresses generated data on demand.
template <typename K>
class PumpStream : public YStream {
 public:
  PumpStream(int64_t total, uint32_t seed) : generator_(seed), left_(total), chunk_(65536) {
    compressor_.Open(&fifo_, true, 100);
  }
  int64_t Read(void* buffer, int64_t count) override {
    while (fifo_.Available() < count && !finished_) {
      if (left_ > 0) {
        const int64_t n = std::min<int64_t>(left_, static_cast<int64_t>(chunk_.size()));
        generator_.Next(chunk_.data(), static_cast<size_t>(n));
        compressor_.Write(chunk_.data(), n);
        left_ -= n;
      } else {
        K::Finish(compressor_);
        compressor_.Close();
        finished_ = true;
      }
    }
    return fifo_.Read(buffer, count);
  }

 private:
  FifoStream fifo_;
  typename K::Stream compressor_;
  Generator generator_;
  int64_t left_;
  bool finished_ = false;
  std::vector<char> chunk_;
};

int64_t PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TYPED_TEST(CompressedStreamTest, SixtyFourMegabytesGoThroughInBoundedMemory) {
  using K = TypeParam;
  constexpr int64_t kTotal = int64_t{64} << 20;
  constexpr size_t kRead = 100003;
  std::vector<char> got(kRead);
  std::vector<char> expected(kRead);
  const int64_t before = PeakResidentKilobytes();

  PumpStream<K> pump(kTotal, 12345);
  typename K::Stream s;
  s.Open(&pump, false, 100);
  Generator reference(12345);
  int64_t total = 0;
  int64_t mismatches = 0;
  for (;;) {
    const int64_t n = s.Read(got.data(), kRead);
    reference.Next(expected.data(), static_cast<size_t>(n));
    if (std::memcmp(got.data(), expected.data(), static_cast<size_t>(n)) != 0) ++mismatches;
    total += n;
    if (n < static_cast<int64_t>(kRead)) break;
  }
  EXPECT_EQ(total, kTotal);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetPosition(), kTotal);
  // Holding the data (or its compressed form) would take far more than this.
  EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024);
}

// ---- zlib only: scrambling and ownership ----

TEST(YZlibStreamTest, ScrambledDataDiffersAndReadsBack) {
  const std::string data = MakeText(200000, 21);
  const std::string plain = Compress<ZlibKind>(data, 100);
  const std::string scrambled = Compress<ZlibKind>(data, 100, true);
  ASSERT_GT(plain.size(), 3u * YZlibStream::kBlockSize);  // the key runs across blocks
  ASSERT_EQ(scrambled.size(), plain.size());
  EXPECT_NE(scrambled, plain);

  // The stored bytes are the plain zlib data run through the scrambler in one call from
  // the initial key, however the stream cut them into blocks.
  std::string unscrambled = scrambled;
  uint8_t key = kScrambleInitialKey;
  YVectorKernels::ScrambleBytes(reinterpret_cast<uint8_t*>(unscrambled.data()),
                                static_cast<int32_t>(unscrambled.size()), &key);
  EXPECT_EQ(unscrambled, plain);

  EXPECT_EQ(Decompress<ZlibKind>(scrambled, true), data);
  EXPECT_EQ(Catch([&] { Decompress<ZlibKind>(scrambled, false); }).code, kErrorStreamData);
}

TEST(YZlibStreamTest, OpeningAgainRestartsTheScrambleKey) {
  const std::string data = MakeText(30000, 4);
  YMemoryStream first;
  YMemoryStream second;
  YZlibStream s;
  s.SetScrambled(true);
  for (YMemoryStream* sink : {&first, &second}) {
    s.Open(sink, true, 100);
    EXPECT_TRUE(s.IsScrambled());  // opening keeps the owner's setting
    s.Write(data.data(), static_cast<int64_t>(data.size()));
    s.FinishDeflate();
  }
  s.Close();
  ASSERT_EQ(first.GetSize(), second.GetSize());
  EXPECT_EQ(std::memcmp(first.GetData(), second.GetData(), static_cast<size_t>(first.GetSize())),
            0);
}

class CountedStream : public YMemoryStream {
 public:
  explicit CountedStream(int& deletions) : deletions_(deletions) {}
  ~CountedStream() override { ++deletions_; }

 private:
  int& deletions_;
};

TEST(YZlibStreamTest, OwnedInnerStreamIsDeletedWhenLetGo) {
  int deletions = 0;
  {
    YZlibStream s;
    s.Open(new CountedStream(deletions), false, 100);
    s.SetOwnsInner(true);
  }
  EXPECT_EQ(deletions, 1);

  // Closing or reopening lets go of the owned stream too; ownership went with it.
  YZlibStream s;
  s.Open(new CountedStream(deletions), false, 100);
  s.SetOwnsInner(true);
  s.Close();
  EXPECT_EQ(deletions, 2);
  EXPECT_FALSE(s.OwnsInner());

  CountedStream kept(deletions);
  s.Open(&kept, false, 100);
  s.Close();
  EXPECT_EQ(deletions, 2);
}

}  // namespace
