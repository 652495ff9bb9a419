// The product's own bundle, Ombrivox.vst3, loaded from outside as hosts load it: by our
// command-line host (parameters, audio with a side-chain, the state chunk) and by Ardour's
// VST3 scanner, a host we did not write.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "state_chunk.h"
#include "temp_files.h"

namespace {

struct Result {
  int status = -1;
  std::string output;
};

// Runs a shell command line and collects its output; the status is -1 after a signal.
Result RunCommand(const std::string& command) {
  Result result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The library's process-wide objects (its module object among them) live until the process
// ends, but the host unloads the library before that, so the leak check would take them for
// lost blocks; it stays off for the host's process.
std::string Host(const std::string& args) {
  return std::string("ASAN_OPTIONS=detect_leaks=0 '") + OMBRIVOX_HOST + "' '" + OMBRIVOX_BUNDLE +
         "' " + args;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The samples of a WAV file (interleaved) and its channel count.
std::vector<float> Samples(const std::string& path, int& channels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  channels = 0;
  if (file == nullptr) return {};
  channels = info.channels;
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

class Vst3Bundle : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_ / name; }
  testutil::TempFolder folder_;
};

TEST_F(Vst3Bundle, ShowsTheEffectItsBusesAndItsParameters) {
  const Result result = RunCommand(Host("--info --list"));
  ASSERT_EQ(result.status, 0) << result.output;
  // The class id is the 16 bytes of the text "VSRBpaorXBMOXBMO".
  for (const char* line : {"interface: VST3", "name: Ombrivox", "vendor: Brisvane",
                           "controller: same object", "main inputs: 2", "side-chain inputs: 2",
                           "outputs: 2", "class id: 5653524270616F7258424D4F58424D4F"}) {
    EXPECT_TRUE(Contains("\n" + result.output, std::string("\n") + line + "\n"))
        << line << "\n" << result.output;
  }
  EXPECT_TRUE(Contains(result.output, "\tBypass\t")) << result.output;
  EXPECT_TRUE(Contains(result.output, "\tMIDI CC 129\t")) << result.output;
}

TEST_F(Vst3Bundle, RendersTheSameFiniteSoundTwiceWithASideChain) {
  const std::string args =
      "--signal sine:220 --sidechain-signal noise --seconds 0.5 --rate 48000 --block 300 ";
  const Result first = RunCommand(Host(args + "--output '" + Path("a.wav") + "'"));
  ASSERT_EQ(first.status, 0) << first.output;
  const Result second = RunCommand(Host(args + "--block 64 --output '" + Path("b.wav") + "'"));
  ASSERT_EQ(second.status, 0) << second.output;
  int channels = 0;
  const std::vector<float> a = Samples(Path("a.wav"), channels);
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(a.size(), 2u * 24000u);
  double energy = 0;
  for (float v : a) {
    ASSERT_TRUE(std::isfinite(v));
    energy += double(v) * v;
  }
  EXPECT_GT(energy, 0.0);
  // Another block size gives the same sound: the adapter cuts nothing of its own.
  const std::vector<float> b = Samples(Path("b.wav"), channels);
  ASSERT_EQ(b.size(), a.size());
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
  EXPECT_LT(worst, 1e-4);
}

TEST_F(Vst3Bundle, AnOfflineRenderCompensatesTheDryPathOfAModeWithLatency) {
  // "Pitch" (bank 13 of 16) has the latency of its spectral frame; with "Dry/Wet" at 0 only
  // the dry path sounds, and it must come out delayed by just that latency, from the first
  // blocks on, although no host loop runs during the render.
  const std::string args = "--offline --signal sine:220 --sidechain-signal noise --seconds 1 --rate 48000 "
                           "--param Mode=0.8667 --param Dry/Wet=0 --output '" + Path("dry.wav") + "'";
  const Result result = RunCommand(Host(args));
  ASSERT_EQ(result.status, 0) << result.output;
  int channels = 0;
  const std::vector<float> out = Samples(Path("dry.wav"), channels);
  ASSERT_EQ(channels, 2);
  const std::size_t frames = out.size() / 2;
  // Its frames are 4096 samples long at 48 kHz.
  const int32_t latency = 4096;
  double worst = 0;
  for (std::size_t f = 4096 + latency; f < frames; ++f) {
    const double input = 0.5 * std::sin(2 * M_PI * 220 * static_cast<double>(f - latency) / 48000);
    worst = std::max(worst, std::fabs(out[2 * f] - input));
  }
  EXPECT_LT(worst, 1e-3);
}

TEST_F(Vst3Bundle, ItsStateLoadsIntoAFreshInstanceAndSavesTheSameBytes) {
  const Result listed = RunCommand(Host("--list"));
  ASSERT_EQ(listed.status, 0) << listed.output;
  const Result saved = RunCommand(Host("--param 0=0.75 --param Bypass=1 --save-state '" + Path("one.state") + "'"));
  ASSERT_EQ(saved.status, 0) << saved.output;
  const Result loaded = RunCommand(Host("--load-state '" + Path("one.state") + "' --list --save-state '" +
                                 Path("two.state") + "'"));
  ASSERT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_TRUE(Contains(loaded.output, "\tBypass\t1.000000\tOn")) << loaded.output;
  EXPECT_NE(loaded.output, listed.output);
  const std::string one = testutil::ReadFile(Path("one.state"));
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(testutil::ReadFile(Path("two.state")), one);
}

// The A/B slots and their preset names have no host parameter: they travel in the chunk. A
// chunk whose slot B is active plays slot B's values, and what it saves loads into a fresh
// instance that renders the same samples and saves the same bytes.
TEST_F(Vst3Bundle, AStateWithSlotBActivePlaysItAndSavesBothSlots) {
  const Result base = RunCommand(Host("--save-state '" + Path("base.state") + "'"));
  ASSERT_EQ(base.status, 0) << base.output;
  YXmlItem tree;
  statechunk::ReadTree(testutil::ReadFile(Path("base.state")), tree);
  statechunk::MakeSlotBState(tree);
  testutil::WriteFile(Path("slotb.state"), statechunk::WriteTree(tree));
  // Offline, so that the two renders are alike to the bit: in real time, where the mode a load
  // selects lands depends on when the event drive has its chain ready, and a block that meets
  // the drive's lock passes through dry.
  const std::string sound = "--offline --signal sine:220 --seconds 0.25 --rate 48000 ";
  const Result first = RunCommand(Host("--load-state '" + Path("slotb.state") + "' --list " + sound + "--output '" +
                                       Path("one.wav") + "' --save-state '" + Path("one.state") + "'"));
  ASSERT_EQ(first.status, 0) << first.output;
  // The listing shows slot B's values.
  for (const char* row : {"\tA/B\t0.125000", "\tMode\t0.533333", "\tInvert\t1.000000", "\tA Gain\t0.562500",
                          "\tOut Gain\t0.250000"}) {
    EXPECT_TRUE(Contains(first.output, row)) << row << "\n" << first.output;
  }
  const Result second = RunCommand(Host("--load-state '" + Path("one.state") + "' " + sound + "--output '" +
                                        Path("two.wav") + "' --save-state '" + Path("two.state") + "'"));
  ASSERT_EQ(second.status, 0) << second.output;
  YXmlItem saved;
  statechunk::ReadTree(testutil::ReadFile(Path("one.state")), saved);
  statechunk::ExpectSlotBState(saved);
  EXPECT_EQ(testutil::ReadFile(Path("two.state")), testutil::ReadFile(Path("one.state")));
  int channels = 0;
  const std::vector<float> one = Samples(Path("one.wav"), channels);
  ASSERT_EQ(one.size(), 2u * 12000u);
  double energy = 0;
  for (float v : one) energy += double(v) * v;
  EXPECT_GT(energy, 0.0);
  EXPECT_EQ(Samples(Path("two.wav"), channels), one);
}

// Ardour's scanner loads the bundle as Ardour does and writes what it found into its cache.
// This test build's library carries the sanitizer runtime, which the scanner must preload; at
// its exit the scanner then hangs inside a system library's finalizer, after the cache is
// written, so the run is limited in time and judged by its output and cache.
TEST_F(Vst3Bundle, ArdoursScannerFindsOneEffectWithItsBuses) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
  if (!std::filesystem::exists(scanner)) {
    GTEST_SKIP() << scanner << " is missing: Ardour 7 (Debian package ardour) is not installed";
  }
  std::string preload;
  for (const char* lib : {"libasan.so", "libubsan.so"}) {
    const Result found = RunCommand(std::string("gcc -print-file-name=") + lib);
    std::string path = found.output.substr(0, found.output.find('\n'));
    if (found.status == 0 && std::filesystem::exists(path)) preload += path + " ";
  }
  const std::string command =
      "cd '" + folder_.Path() + "' && HOME='" + folder_.Path() +
      "' XDG_CACHE_HOME='" + Path("cache") + "' LD_LIBRARY_PATH=/usr/lib/ardour7 LD_PRELOAD='" +
      preload + "' ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0 timeout -s KILL 20 " +
      scanner + " -f -v '" + OMBRIVOX_BUNDLE + "'";
  const Result result = RunCommand(command);
  ASSERT_TRUE(Contains(result.output, "Found Plugin: Ombrivox")) << result.output;
  EXPECT_TRUE(Contains(result.output, "Class count: 1")) << result.output;
  EXPECT_TRUE(Contains(result.output, "FactoryInfo: 'Brisvane'")) << result.output;
  for (const char* attribute : {"name=\"Ombrivox\"", "vendor=\"Brisvane\"", "category=\"Fx\"",
                                "n_inputs=\"2\"", "n_outputs=\"2\"", "n_aux_inputs=\"2\"",
                                "n_aux_outputs=\"0\"", "uid=\"5653524270616F7258424D4F58424D4F\""}) {
    EXPECT_TRUE(Contains(result.output, attribute)) << attribute << "\n" << result.output;
  }
}

}  // namespace
