// The reverb of the algorithm engine (definition "r") on ten seconds of 48 kHz stereo, beside
// sox's "reverb" effect on the same input. Both sides are measured as a whole: ours parses
// the definition, configures both channels and processes the input in 480-sample blocks;
// sox is started as a process that reads the input from a raw file and writes its output
// to another (BM_SoxCopy, the same process without an effect, shows what starting sox and
// moving the files costs). "realtime" is seconds of audio per second of time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/yalgorithm.h"
#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmsettings.h"
#include "bench_util.h"
#include "temp_files.h"

extern char** environ;

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSeconds = 10;
constexpr int32_t kLength = static_cast<int32_t>(kRate) * kSeconds;
constexpr int32_t kBlock = 480;

// Noise bursts of 50 ms every half second, so the tails are heard between them.
std::vector<float> Programme(uint32_t seed) {
  std::vector<float> x(kLength, 0.0f);
  benchutil::Lcg lcg(seed);
  for (int32_t i = 0; i < kLength; ++i) {
    const float v = static_cast<float>(lcg.Signed());
    if (i % 24000 < 2400) x[i] = v * 0.5f;
  }
  return x;
}

const std::vector<float>& Left() {
  static const std::vector<float> x = Programme(1);
  return x;
}
const std::vector<float>& Right() {
  static const std::vector<float> x = Programme(2);
  return x;
}

void BM_AlgorithmReverb(benchmark::State& state) {
  benchutil::FlushDenormals();
  YAlgorithmSettings settings;
  settings.SampleRate = kRate;
  settings.ChannelCount = 2;
  settings.Complexity = static_cast<int32_t>(state.range(0));
  settings.Length = 2.0;
  settings.Size = 0.475;
  settings.DelayMin = 0.1;
  settings.DelayMax = 0.9;
  settings.InputGainShape = -4;
  settings.OutputGainShape = -4;
  settings.DampHigh = true;
  settings.DampHighFrequency = 5000;
  settings.DampHighQ = 0.7;
  settings.DampHighGain = -3;
  std::vector<float> outLeft(kLength), outRight(kLength);
  for (auto _ : state) {
    std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse("r", 1));
    YAlgorithmChannelState channels[2];
    root->Reset();
    for (int32_t c = 0; c < 2; ++c) {
      channels[c].Update(root.get(), settings, 1024u * c, c == 0 ? nullptr : &channels[0]);
      root->Update(c, channels[c]);
    }
    for (int32_t start = 0; start < kLength; start += kBlock) {
      const int32_t n = std::min(kBlock, kLength - start);
      root->ProcessChannel(0, Left().data() + start, outLeft.data() + start, n);
      root->ProcessChannel(1, Right().data() + start, outRight.data() + start, n);
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AlgorithmReverb)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// The interleaved input as a raw file for sox; removed with the object.
struct RawInput {
  RawInput() {
    std::vector<float> interleaved(2 * static_cast<size_t>(kLength));
    for (int32_t i = 0; i < kLength; ++i) {
      interleaved[2 * i] = Left()[i];
      interleaved[2 * i + 1] = Right()[i];
    }
    ok = !file.path.empty() && file.Write(interleaved);
  }
  testutil::TempFile file;
  bool ok = false;
};

// Runs sox on the raw input; false when it cannot be started or fails.
bool RunSox(const std::string& input, const std::string& output, bool reverb) {
  std::vector<std::string> args = {"sox", "-t", "raw", "-r", "48000", "-e", "floating-point",
                                   "-b", "32", "-c", "2", input, "-t", "raw", output};
  if (reverb) args.push_back("reverb");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SoxBenchmark(benchmark::State& state, bool reverb) {
  RawInput input;
  const std::string output = input.file.path + ".out";
  if (!input.ok) {
    state.SkipWithError("the raw input could not be written");
    return;
  }
  for (auto _ : state) {
    if (!RunSox(input.file.path, output, reverb)) {
      state.SkipWithError("sox did not run (is it installed?)");
      break;
    }
  }
  unlink(output.c_str());
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoxReverb(benchmark::State& state) { SoxBenchmark(state, true); }
void BM_SoxCopy(benchmark::State& state) { SoxBenchmark(state, false); }
BENCHMARK(BM_SoxReverb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
