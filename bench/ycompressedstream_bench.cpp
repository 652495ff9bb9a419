// The zlib stream beside zlib's own one-shot calls on the same 4 MB of text-like data, both
// at level 9: what the stream's 4096-byte blocks and inner-stream writes cost.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_util.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"

namespace {

// 4 << 20 is 4,194,304 bytes. All four benchmarks count this uncompressed size per iteration, so
// their byte rates compare directly, packing or unpacking.
constexpr size_t kSize = size_t{4} << 20;

// Words, numbers and markup, about as compressible as the settings trees the stream carries.
const std::string& Data() {
  // Built on the first call and kept, so later calls return the same bytes. The fixed seed repeats
  // them from run to run.
  static const std::string data = [] {
    static const char* const words[] = {"stream", "block", "level",  "the",   "of",
                                        "gain",   "host",  "sample", "value", "and",
                                        "<item",  "name=", "/>",     "state", "band"};
    std::string out;
    benchutil::Lcg lcg(99);
    while (out.size() < kSize) {
      const uint32_t pick = lcg.Next() >> 16;
      // The two choices are independent: a pick of 143 gives the number 143 and a line break, 22
      // gives 22 and a space, 26 gives words[11], "name=", and a line break.
      out += pick % 11 == 0 ? std::to_string(pick % 10007) : words[pick % 15];
      out += pick % 13 == 0 ? "\r\n" : " ";
    }
    // The loop may overshoot by part of the last token; the cut makes the length exactly kSize,
    // which the one-shot calls pass as the source length.
    out.resize(kSize);
    return out;
  }();
  return data;
}

std::string Packed() {
  std::vector<Bytef> out(compressBound(kSize));
  // Goes in as the buffer's capacity and comes out as the compressed length, which sizes the
  // returned string.
  uLongf size = out.size();
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(Data().data()), kSize, 9);
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

void BM_ZlibStreamCompress(benchmark::State& state) {
  const std::string& data = Data();
  YMemoryStream sink;
  for (auto _ : state) {
    sink.Seek(0, 0);  // keeps the grown block, as compress2 keeps its output buffer
    YZlibStream s;
    s.Open(&sink, true, 100);
    s.Write(data.data(), static_cast<int64_t>(data.size()));
    // Ending the stream is timed too, as compress2 also finishes its stream within the call.
    s.FinishDeflate();
    s.Close();
    benchmark::DoNotOptimize(sink.GetData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_ZlibStreamCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(kSize));
  for (auto _ : state) {
    // Set again on each pass, since compress2 overwrites it with the compressed length.
    uLongf size = out.size();
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), kSize, 9);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);

void BM_ZlibStreamDecompress(benchmark::State& state) {
  // Packed before the loop, so compression is not timed; both decompression benchmarks read the
  // same compress2 output.
  const std::string packed = Packed();
  std::string out(kSize, '\0');
  for (auto _ : state) {
    // A new source on each pass starts again at the first packed byte.
    YMemoryStream source;
    source.Attach(packed.data(), static_cast<int64_t>(packed.size()));
    YZlibStream s;
    s.Open(&source, false, 100);
    benchmark::DoNotOptimize(s.Read(out.data(), static_cast<int64_t>(kSize)));
    s.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_ZlibStreamDecompress)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
  const std::string packed = Packed();
  std::string out(kSize, '\0');
  for (auto _ : state) {
    uLongf size = kSize;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
