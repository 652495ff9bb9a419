// The latency of every mode as a host meets it: the library loaded through its VST2 and VST3
// entry points by the command-line host, "Mode" set as a parameter, the latency read before
// any block has run, and the delay measured on what the render puts out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_run.h"
#include "temp_files.h"

namespace {

using namespace hostrun;

constexpr int kModes = 16;
// Where the impulse stands in the input, after the parameters' first glides are over.
constexpr double kImpulseSeconds = 0.25;

std::string ModeValue(int mode) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", mode / 15.0);
  return text;
}

// An impulse of 0.5 on both channels of A, silence on B.
void WriteInputs(const std::string& main, const std::string& side, int rate, long impulse) {
  const long frames = impulse + static_cast<long>(0.5 * rate);
  Wav wav;
  wav.channels = 2;
  wav.rate = rate;
  wav.samples.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  WriteWav(side, wav);
  wav.samples[static_cast<std::size_t>(impulse) * 2] = 0.5f;
  wav.samples[static_cast<std::size_t>(impulse) * 2 + 1] = 0.5f;
  WriteWav(main, wav);
}

// The frame of the largest magnitude on the first channel.
long PeakFrame(const Wav& wav) {
  long best = -1;
  float peak = -1.0f;
  for (long f = 0; f < wav.frames(); ++f) {
    const float v = std::fabs(wav.samples[static_cast<std::size_t>(f * wav.channels)]);
    if (v > peak) {
      peak = v;
      best = f;
    }
  }
  return best;
}

struct Case {
  const char* plugin;  // OMBRIVOX_LIBRARY (VST2) or OMBRIVOX_BUNDLE (VST3)
  const char* interface;
  int rate;
  bool offline;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.interface << " at " << c.rate << (c.offline ? " offline" : " in real time");
}

class LatencyOfEveryMode : public ::testing::TestWithParam<Case> {
 protected:
  // Renders the impulse with the mode and Dry/Wet set; the latency the host read after
  // setting them goes into latency.
  Wav Render(int mode, const std::string& dryWet, int& latency) {
    const Case& c = GetParam();
    std::vector<std::string> args = {c.plugin, "--input", main_, "--sidechain", side_,
                                     "--rate", std::to_string(c.rate), "--param",
                                     "Mode=" + ModeValue(mode), "--param", "Dry/Wet=" + dryWet,
                                     "--info", "--output", folder_ / "out.wav"};
    if (c.offline) args.push_back("--offline");
    const Result result = RunHost(args, /*foreign=*/true);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(Field(result.output, "interface"), c.interface);
    latency = std::atoi(Field(result.output, "latency").c_str());
    return ReadWav(folder_ / "out.wav");
  }

  void SetUp() override {
    impulse_ = static_cast<long>(kImpulseSeconds * GetParam().rate);
    main_ = folder_ / "main.wav";
    side_ = folder_ / "side.wav";
    WriteInputs(main_, side_, GetParam().rate, impulse_);
  }

  testutil::TempFolder folder_;
  std::string main_;
  std::string side_;
  long impulse_ = 0;
};

// The dry path alone (Dry/Wet 0) is the input delayed by what the chain reports, so a host
// that compensates the reported latency hears it in place; and the latency is there as soon
// as "Mode" is set, before any block.
TEST_P(LatencyOfEveryMode, TheReportedLatencyIsTheDelayOfTheOutput) {
  int withLatency = 0;
  for (int mode = 0; mode < kModes; ++mode) {
    int latency = -1;
    const Wav out = Render(mode, "0", latency);
    ASSERT_GT(out.frames(), impulse_) << "mode " << mode;
    EXPECT_EQ(PeakFrame(out) - impulse_, latency) << "mode " << mode;
    if (latency > 0) ++withLatency;
  }
  // Spectrum, Morph, Transients, Liquid, Multi (linear-phase bands), Diffuser, Blur, Pitch and
  // Shift.
  EXPECT_EQ(withLatency, 9);
}

// Half dry, half wet: the dry impulse stands where the wet path puts its own, never a second
// time at the undelayed place.
TEST_P(LatencyOfEveryMode, HalfDryAndWetGiveOneImpulse) {
  for (int mode : {1, 5, 8, 13}) {
    int latency = -1;
    const Wav out = Render(mode, "0.5", latency);
    ASSERT_GT(latency, 0) << "mode " << mode;
    ASSERT_GT(out.frames(), impulse_ + latency) << "mode " << mode;
    EXPECT_EQ(PeakFrame(out) - impulse_, latency) << "mode " << mode;
    const float undelayed = std::fabs(out.samples[static_cast<std::size_t>(impulse_ * out.channels)]);
    EXPECT_LT(undelayed, 0.5f * 0.01f) << "mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LatencyOfEveryMode,
    ::testing::Values(Case{OMBRIVOX_LIBRARY, "VST2", 44100, true}, Case{OMBRIVOX_LIBRARY, "VST2", 48000, true},
                      Case{OMBRIVOX_LIBRARY, "VST2", 96000, true}, Case{OMBRIVOX_LIBRARY, "VST2", 48000, false},
                      Case{OMBRIVOX_BUNDLE, "VST3", 44100, true}, Case{OMBRIVOX_BUNDLE, "VST3", 48000, true},
                      Case{OMBRIVOX_BUNDLE, "VST3", 96000, true}, Case{OMBRIVOX_BUNDLE, "VST3", 48000, false}),
    [](const ::testing::TestParamInfo<Case>& param) {
      return std::string(param.param.interface) + "At" + std::to_string(param.param.rate) +
             (param.param.offline ? "Offline" : "RealTime");
    });

}  // namespace
