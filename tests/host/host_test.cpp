// End-to-end tests of the command-line host: each test runs the host as its own process, the
// way the README's run command does, and reads back the WAV files and state files it wrote.
// Third-party VST2 plug-ins prove our VST2 definitions against code we did not write; the
// VST3 path runs against a small module built from our own VST3 layer, whose output the tests
// compute exactly.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_run.h"
#include "temp_files.h"

namespace {

using namespace hostrun;

// --- Third-party VST2 plug-ins ---

struct ThirdParty {
  const char* name;
  const char* path;
  const char* parameter;  // set by name; the value must change the sound
  const char* value;
  // A plug-in without chunks comes back through its parameters, whose normalized values may
  // not survive their own conversions bit for bit.
  double restoreTolerance;
};

// lsp-plugins-vst (LSP framework, chunk state), dragonfly-reverb-vst (DPF, chunk state) and
// dpf-plugins-vst (DPF without chunks: its state travels as a parameter program).
const ThirdParty kThirdParty[] = {
    {"LspCompressorStereo", "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "g_out", "0.9", 0.0},
    {"DragonflyRoomReverb", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so", "dry level", "0.1", 0.0},
    {"DpfThreeBandEq", "/usr/lib/vst/3BandEQ-vst.so", "Master", "0.8", 1e-5},
};

class ThirdPartyVst2 : public ::testing::TestWithParam<ThirdParty> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(GetParam().path))
        << GetParam().path << " is missing: run scripts/setup";
    input_ = folder_ / "in.wav";
    WriteWav(input_, MakeWav(2, 48000, 24000, 0.0, 7));
  }

  // Renders the input through the plug-in with extra options and returns the output.
  Wav Render(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {GetParam().path, "--input", input_, "--output",
                                     folder_ / name,  "--block", "256"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result result = RunHost(args);
    EXPECT_EQ(result.status, 0) << result.output;
    return ReadWav(folder_ / name);
  }

  std::string Setting() const { return std::string(GetParam().parameter) + "=" + GetParam().value; }

  testutil::TempFolder folder_;
  std::string input_;
};

TEST_P(ThirdPartyVst2, ListsEveryParameterWithItsTexts) {
  const Result result = RunHost({GetParam().path, "--info", "--list"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Field(result.output, "interface"), "VST2");
  EXPECT_FALSE(Field(result.output, "name").empty());
  const auto rows = ParameterRows(result.output);
  ASSERT_EQ(std::to_string(rows.size()), Field(result.output, "parameters")) << result.output;
  bool named = false;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u) << "index, name, value, text and label for every parameter";
    EXPECT_FALSE(row[1].empty());
    const double value = std::stod(row[2]);
    EXPECT_GE(value, 0.0);
    EXPECT_LE(value, 1.0);
    named = named || strcasecmp(row[1].c_str(), GetParam().parameter) == 0;
  }
  EXPECT_TRUE(named) << GetParam().parameter << " is not listed";
}

TEST_P(ThirdPartyVst2, RendersTheSameNonSilentOutputTwice) {
  const Wav first = Render("a.wav");
  const Wav second = Render("b.wav");
  EXPECT_EQ(first.channels, 2);
  EXPECT_EQ(first.rate, 48000);
  EXPECT_EQ(first.frames(), 24000);
  EXPECT_GT(Rms(first), 1e-3);
  EXPECT_EQ(MaxDifference(first, second), 0.0);
}

TEST_P(ThirdPartyVst2, AParameterSetByNameChangesTheOutput) {
  const Wav plain = Render("plain.wav");
  const Wav changed = Render("changed.wav", {"--param", Setting()});
  EXPECT_GT(MaxDifference(plain, changed), 1e-3);
  const Result listed = RunHost({GetParam().path, "--param", Setting(), "--list"});
  ASSERT_EQ(listed.status, 0) << listed.output;
  for (const auto& row : ParameterRows(listed.output)) {
    if (strcasecmp(row[1].c_str(), GetParam().parameter) == 0) {
      EXPECT_NEAR(std::stod(row[2]), std::stod(GetParam().value), 1e-6);
    }
  }
}

TEST_P(ThirdPartyVst2, ItsStateLoadsIntoAFreshInstance) {
  const std::string state = folder_ / "state.bin";
  const Wav changed = Render("changed.wav", {"--param", Setting(), "--save-state", state});
  ASSERT_GT(std::filesystem::file_size(state), 0u);
  const Wav restored = Render("restored.wav", {"--load-state", state});
  const Wav plain = Render("plain.wav");
  EXPECT_LE(MaxDifference(changed, restored), GetParam().restoreTolerance);
  EXPECT_GT(MaxDifference(plain, restored), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Debian, ThirdPartyVst2, ::testing::ValuesIn(kThirdParty),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Plug-ins with more than two inputs take the side-chain on the inputs after the first two.
// LSP's side-chain compressor listens to it once its "sct" switch says "External".
TEST(ThirdPartySideChain, TheSideChainInputReachesThePlugin) {
  const struct {
    const char* path;
    std::vector<std::string> settings;
  } cases[] = {
      {"/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so", {"--param", "sct=1"}},
      {"/usr/lib/vst/AmplitudeImposer-vst.so", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(std::filesystem::exists(c.path)) << "run scripts/setup";
    testutil::TempFolder folder;
    const Result info = RunHost({c.path, "--info"});
    EXPECT_EQ(Field(info.output, "side-chain inputs"), "2") << info.output;
    std::vector<std::string> quiet = {c.path, "--signal", "sine:220", "--output",
                                      folder / "quiet.wav"};
    quiet.insert(quiet.end(), c.settings.begin(), c.settings.end());
    std::vector<std::string> loud = quiet;
    loud[4] = folder / "loud.wav";
    loud.insert(loud.end(), {"--sidechain-signal", "noise"});
    const Result quietRun = RunHost(quiet);
    const Result loudRun = RunHost(loud);
    ASSERT_EQ(quietRun.status, 0) << quietRun.output;
    ASSERT_EQ(loudRun.status, 0) << loudRun.output;
    EXPECT_GT(MaxDifference(ReadWav(folder / "quiet.wav"), ReadWav(folder / "loud.wav")), 1e-3);
  }
}

// --- The VST3 path, through the test module ---

struct GainModule {
  const char* name;
  const char* bundle;
  const char* className;
  const char* classId;
  const char* controller;
};

// The module as one object (the product's shape) and with a separate controller class.
const GainModule kGainModules[] = {
    {"OneObject", OMBRIVOX_TEST_GAIN_BUNDLE, "Test Gain", "4F4D4258544553544741494E00000001",
     "same object"},
    {"SeparateController", OMBRIVOX_TEST_GAIN_SPLIT_BUNDLE, "Test Gain Split",
     "4F4D4258544553544741494E00000002", "separate"},
};

class Vst3Gain : public ::testing::TestWithParam<GainModule> {
 protected:
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), GetParam().bundle);
    return RunHost(args, /*foreign=*/false);
  }

  testutil::TempFolder folder_;
};

TEST_P(Vst3Gain, ReportsItsClassBusesParametersAndLatency) {
  const Result result = Run({"--info", "--list"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Field(result.output, "interface"), "VST3");
  EXPECT_EQ(Field(result.output, "name"), GetParam().className);
  EXPECT_EQ(Field(result.output, "controller"), GetParam().controller);
  EXPECT_EQ(Field(result.output, "vendor"), "Brisvane");
  EXPECT_EQ(Field(result.output, "main inputs"), "2");
  EXPECT_EQ(Field(result.output, "side-chain inputs"), "2");
  EXPECT_EQ(Field(result.output, "outputs"), "2");
  EXPECT_EQ(Field(result.output, "latency"), "16");
  EXPECT_EQ(Field(result.output, "class id"), GetParam().classId);
  const auto rows = ParameterRows(result.output);
  ASSERT_EQ(rows.size(), 3u) << result.output;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "Gain", "0.500000", "0.00", "dB"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "Side-chain", "0.000000", "0.0", "%"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "Bypass", "0.000000", "Off", ""}));
}

// The module's output is exact: (input × 2·gain + side-chain × mix) delayed by 16 samples, so
// every sample can be compared, whatever the block size.
TEST_P(Vst3Gain, RendersExactlyTheExpectedSamplesAtAnyBlockSize) {
  const Wav main = MakeWav(2, 44100, 5000, 0.0, 3);
  const Wav side = MakeWav(2, 44100, 4000, 330.0, 0);  // shorter: the rest is silence
  WriteWav(folder_ / "main.wav", main);
  WriteWav(folder_ / "side.wav", side);
  Wav expected{2, 44100, std::vector<float>(main.samples.size(), 0.0f)};
  for (long f = 16; f < main.frames(); ++f) {
    for (int c = 0; c < 2; ++c) {
      const long from = f - 16;
      const float aux =
          from < side.frames() ? side.samples[static_cast<std::size_t>(from * 2 + c)] : 0.0f;
      expected.samples[static_cast<std::size_t>(f * 2 + c)] =
          main.samples[static_cast<std::size_t>(from * 2 + c)] * 0.5f + aux * 0.25f;
    }
  }
  for (const char* block : {"1", "7", "512", "4096"}) {
    SCOPED_TRACE(block);
    const std::string out = folder_ / (std::string("out") + block + ".wav");
    const Result result =
        Run({"--input", folder_ / "main.wav", "--sidechain", folder_ / "side.wav", "--param",
             "gain=0.25", "--param", "Side-chain=0.25", "--block", block, "--output", out});
    ASSERT_EQ(result.status, 0) << result.output;
    const Wav got = ReadWav(out);
    EXPECT_EQ(got.rate, 44100);
    EXPECT_EQ(MaxDifference(got, expected), 0.0);
  }
}

// Changes during the render reach the module at their samples, inside a block or at its start.
TEST_P(Vst3Gain, ChangesDuringTheRenderTakeEffectAtTheirSamples) {
  const Wav main = MakeWav(2, 44100, 5000, 0.0, 5);
  WriteWav(folder_ / "main.wav", main);
  Wav expected{2, 44100, std::vector<float>(main.samples.size(), 0.0f)};
  for (long f = 16; f < main.frames(); ++f) {
    const long from = f - 16;
    const float gain = from < 1000 ? 0.5f : (from < 3584 ? 1.0f : 0.25f);
    for (int c = 0; c < 2; ++c) {
      expected.samples[static_cast<std::size_t>(f * 2 + c)] =
          main.samples[static_cast<std::size_t>(from * 2 + c)] * gain;
    }
  }
  for (const char* block : {"1", "7", "512"}) {
    SCOPED_TRACE(block);
    const std::string out = folder_ / (std::string("out") + block + ".wav");
    const Result result = Run({"--input", folder_ / "main.wav", "--param", "Gain=0.25", "--param-at",
                               "Gain=0.125@3584", "--param-at", "gain=0.5@1000", "--block", block,
                               "--output", out});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(MaxDifference(ReadWav(out), expected), 0.0);
  }
}

TEST_P(Vst3Gain, AMonoFileFeedsBothChannelsAndBypassPassesItDelayed) {
  const Wav mono = MakeWav(1, 48000, 1000, 0.0, 11);
  WriteWav(folder_ / "mono.wav", mono);
  const Result result = Run({"--input", folder_ / "mono.wav", "--param", "BYPASS=1", "--param",
                             "0=0", "--output", folder_ / "out.wav"});
  ASSERT_EQ(result.status, 0) << result.output;
  const Wav got = ReadWav(folder_ / "out.wav");
  ASSERT_EQ(got.frames(), 1000);
  for (long f = 0; f < got.frames(); ++f) {
    const float want = f < 16 ? 0.0f : mono.samples[static_cast<std::size_t>(f - 16)];
    ASSERT_EQ(got.samples[static_cast<std::size_t>(f * 2)], want) << f;
    ASSERT_EQ(got.samples[static_cast<std::size_t>(f * 2 + 1)], want) << f;
  }
}

TEST_P(Vst3Gain, ItsStateLoadsIntoAFreshInstance) {
  const std::string state = folder_ / "state.bin";
  const Result saved =
      Run({"--param", "Gain=0.1", "--param", "Side-chain=0.75", "--save-state", state, "--signal",
           "noise", "--sidechain-signal", "sine:100", "--output", folder_ / "a.wav"});
  ASSERT_EQ(saved.status, 0) << saved.output;
  const Result loaded = Run({"--load-state", state, "--list", "--signal", "noise",
                             "--sidechain-signal", "sine:100", "--output", folder_ / "b.wav"});
  ASSERT_EQ(loaded.status, 0) << loaded.output;
  const auto rows = ParameterRows(loaded.output);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][2], "0.100000");
  EXPECT_EQ(rows[0][3], "-13.98");
  EXPECT_EQ(rows[1][2], "0.750000");
  EXPECT_EQ(MaxDifference(ReadWav(folder_ / "a.wav"), ReadWav(folder_ / "b.wav")), 0.0);
  EXPECT_GT(Rms(ReadWav(folder_ / "b.wav")), 1e-2);
}

INSTANTIATE_TEST_SUITE_P(OurLayer, Vst3Gain, ::testing::ValuesIn(kGainModules),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Bad input: a clear message and a failing exit status, never a crash ---

TEST(HostErrors, BadPluginsFilesAndOptionsGiveAClearError) {
  testutil::TempFolder folder;
  const std::string text = folder / "text.txt";
  std::ofstream(text) << "not audio, not a plug-in\n";
  const std::string empty = folder / "empty.bin";
  std::ofstream(empty).flush();
  std::filesystem::create_directory(folder / "Hollow.vst3");
  const std::string gain = OMBRIVOX_TEST_GAIN_BUNDLE;
  const std::string eq = "/usr/lib/vst/3BandEQ-vst.so";
  // More channels than the effect takes, and a file whose data stops before its header says.
  const std::string eight = folder / "eight.wav";
  WriteWav(eight, MakeWav(8, 48000, 4800, 440.0, 3));
  const std::string two = folder / "two.wav";
  WriteWav(two, MakeWav(2, 48000, 4800, 440.0, 5));
  const std::string cut = folder / "cut.wav";
  WriteWav(cut, MakeWav(2, 48000, 4800, 440.0, 4));
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 4000);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{folder / "missing.so"}, 1, "Could not find"},
      {{"/usr/lib/x86_64-linux-gnu/libsndfile.so.1", "--info"}, 1, "is not a VST2 plug-in"},
      {{text, "--info"}, 1, "Could not load"},
      {{folder / "Hollow.vst3"}, 1, "has no library Contents/x86_64-linux/Hollow.so"},
      {{folder.Path()}, 1, "not a VST3 bundle"},
      {{gain, "--param", "Volume=0.5"}, 1, "no parameter named \"Volume\""},
      {{gain, "--param", "Gain=1.5"}, 2, "from 0 to 1"},
      {{gain, "--param", "7=0.5"}, 2, "parameter index"},
      {{gain, "--param", "Gain"}, 2, "NAME=VALUE"},
      {{gain, "--param-at", "Gain=0.5", "--signal", "noise", "--output", folder / "o.wav"}, 2, "NAME=VALUE@SAMPLE"},
      {{gain, "--param-at", "Gain=0.5@-3", "--signal", "noise", "--output", folder / "o.wav"}, 2, "whole number"},
      {{gain, "--param-at", "Gain=0.5@48000", "--signal", "noise", "--output", folder / "o.wav"},
       2,
       "beyond the render's 48000 samples"},
      {{gain, "--param-at", "Gain=0.5@0"}, 2, "--param-at needs"},
      {{gain, "--load-state", text}, 1, "refused the state"},
      {{gain, "--load-state", empty}, 1, "empty"},
      {{gain, "--load-state", folder / "missing.bin"}, 1, "Could not open"},
      {{gain, "--input", text, "--output", folder / "o.wav"}, 1, "Could not read the audio file"},
      {{gain, "--signal", "noise", "--output", folder / "no/o.wav"},
       1,
       "Could not write the audio file"},
      {{gain, "--signal", "chirp", "--output", folder / "o.wav"}, 2, "Unknown signal"},
      {{gain, "--signal", "noise"}, 2, "--output"},
      {{gain, "--block", "0"}, 2, "block size"},
      {{gain, "--rate", "fast"}, 2, "not a number"},
      {{gain, "--frobnicate"}, 2, "Unknown option"},
      {{}, 2, "Name the plug-in"},
      {{eq, "--load-state", text}, 1, "not a parameter program"},
      {{gain, "--input", eight, "--output", folder / "o.wav"}, 1, "has 8 channels, but the plug-in takes 2"},
      {{gain, "--input", two, "--sidechain", eight, "--output", folder / "o.wav"},
       1,
       "side-chain has 8 channels"},
      {{gain, "--input", cut, "--output", folder / "o.wav"}, 1, "ends early: its header gives 38400 bytes of audio data, the file holds 34400"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Result result = RunHost(c.args);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

// An output path that already names something other than a plain file is written to, never
// replaced: a rename over it would turn /dev/null or a reader's pipe into a regular file.
TEST(HostErrors, AnOutputThatIsNoPlainFileStaysWhatItWas) {
  testutil::TempFolder folder;
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Held open for reading, so the host's open for writing does not wait for a reader.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Result result = RunHost({OMBRIVOX_TEST_GAIN_BUNDLE, "--signal", "noise", "--output", pipe});
  close(reader);
  // WAV needs a seekable file; the pipe is refused with the writer's reason.
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("Could not write the audio file"), std::string::npos) << result.output;
  struct stat status{};
  ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().filename(), "pipe") << "left behind: " << entry.path();
  }
  // A device is written through.
  const Result null = RunHost({OMBRIVOX_TEST_GAIN_BUNDLE, "--signal", "noise", "--output", "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.output;
  ASSERT_EQ(lstat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(HostErrors, HelpDocumentsEveryOption) {
  const Result result = RunHost({"--help"});
  ASSERT_EQ(result.status, 0);
  for (const char* option : {"--info", "--list", "--param", "--input", "--sidechain", "--signal",
                             "--sidechain-signal", "--seconds", "--channels", "--output", "--rate",
                             "--block", "--offline", "--load-state", "--save-state"}) {
    EXPECT_NE(result.output.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
}

}  // namespace
