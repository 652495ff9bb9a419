// The road of a host block: channel mapping, garbage inputs, transport, sleep, the dry pass
// while the processing lock is busy, clipping and the denormal controls.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "test_host.h"
#include "audio_plugin_probe.h"

using testhost::GainPlugin;
using testhost::ManualClock;
using testhost::RecordingHost;

namespace {

constexpr float kGarbage = 12345.0f;

// A host with stereo main input, stereo side chain and a stereo output, set up at a rate.
// The gain plug-in that also counts the samples its processing is handed.
class CountingPlugin : public GainPlugin {
 public:
  using GainPlugin::GainPlugin;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    processedSamples += n;
    GainPlugin::ProcessBasicPlugin(inputs, outputs, n);
  }
  int64_t processedSamples = 0;
};

struct Rig {
  explicit Rig(double rate = 48000, float gain = 0.5f, int32_t inputBuses = 2) {
    plugin = new CountingPlugin(gain);
    plugin->InputBusCount = inputBuses;
    plugin->MaxChannelCount = 2;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(rate);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
  }

  // Runs one block; inputs ramp per channel, outputs start as garbage.
  void Run(int32_t n) {
    in.assign(4, std::vector<float>(static_cast<size_t>(n)));
    out.assign(2, std::vector<float>(static_cast<size_t>(n), kGarbage));
    for (int c = 0; c < 4; ++c) {
      for (int32_t i = 0; i < n; ++i) in[c][i] = 0.001f * static_cast<float>((i % 97) + 1) * (c + 1);
    }
    float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    host.GetTransport().Reset();
    host.ProcessAudio(ins, outs, n);
  }

  ManualClock clock;
  RecordingHost host;
  CountingPlugin* plugin;
  std::vector<std::vector<float>> in, out;
};

}  // namespace

TEST(YAudioPluginProcess, BlocksOfAnySizeAndRatePassThroughTheMapping) {
  for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
    for (int32_t n : {1, 7, 64, 4096}) {
      Rig rig(rate);
      rig.Run(n);
      for (int c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_FLOAT_EQ(rig.out[c][i], rig.in[c][i] * 0.5f) << rate << " " << n << " " << c;
        }
      }
    }
  }
}

TEST(YAudioPluginProcess, NullInputsReadAsSilenceAndNullOutputsNeverAlias) {
  Rig rig;
  const int32_t n = 64;
  std::vector<float> left(n, 0.25f), out0(n, kGarbage);
  // The main input's right channel is missing: it repeats the left one. The whole side
  // chain is missing: it reads as silence.
  float* ins[4] = {left.data(), nullptr, nullptr, nullptr};
  // The right output is missing: it goes to the spare buffer, not into the left one.
  float* outs[2] = {out0.data(), nullptr};
  rig.host.ProcessAudio(ins, outs, n);
  for (int32_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(out0[i], 0.125f);
  EXPECT_EQ(ins[1], left.data());
  ASSERT_NE(ins[2], nullptr);
  EXPECT_EQ(ins[2], ins[3]);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(ins[2][i], 0.0f);
  ASSERT_NE(outs[1], nullptr);
  EXPECT_NE(outs[1], outs[0]);
}

TEST(YAudioPluginProcess, AMonoHostFeedsBothChannelsOfAStereoPlugin) {
  Rig rig;
  rig.host.SetChannelCounts(1, 1);
  const int32_t n = 16;
  std::vector<float> mono(n, 0.5f), out0(n, kGarbage);
  float* ins[4] = {mono.data(), nullptr, nullptr, nullptr};
  float* outs[2] = {out0.data(), nullptr};
  rig.host.ProcessAudio(ins, outs, n);
  EXPECT_EQ(ins[1], mono.data());
  EXPECT_NE(outs[1], out0.data());
  for (int32_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(out0[i], 0.25f);
}

TEST(YAudioPluginProcess, UnprocessedOutputChannelsAreWrittenNotLeftAsGarbage) {
  Rig rig;
  rig.plugin->ProcessChannelCount = 1;
  rig.Run(32);
  for (int32_t i = 0; i < 32; ++i) {
    ASSERT_FLOAT_EQ(rig.out[0][i], rig.in[0][i] * 0.5f);
    ASSERT_FLOAT_EQ(rig.out[1][i], rig.in[1][i]);
  }
}

TEST(YAudioPluginProcess, GarbageInputsAreSilencedAboveTheLimitOnly) {
  struct Case {
    float first;
    bool cleared;
  } cases[] = {{100000.5f, true}, {-100000.5f, true}, {100000.0f, false}, {-3.0f, false}};
  for (const Case& c : cases) {
    Rig rig(48000, 1.0f);
    const int32_t n = 8;
    std::vector<float> l(n, 0.5f), r(n, 0.5f), o0(n), o1(n);
    l[0] = c.first;
    float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
    float* outs[2] = {o0.data(), o1.data()};
    rig.host.ProcessAudio(ins, outs, n);
    EXPECT_EQ(o0[1], c.cleared ? 0.0f : 0.5f) << c.first;
    EXPECT_EQ(o1[1], 0.5f);
  }
}

TEST(YAudioPluginProcess, NonFiniteInputSamplesCountAsSilence) {
  // Anywhere in the block, on the main input and the side-chain alike: the sample becomes 0
  // and the rest of the channel passes (an infinity used to go on at the clip level).
  for (float bad : {INFINITY, -INFINITY, NAN}) {
    Rig rig(48000, 1.0f);
    const int32_t n = 8;
    std::vector<float> l(n, 0.5f), r(n, 0.25f), s0(n, 0.5f), s1(n, 0.5f), o0(n), o1(n);
    l[3] = bad;
    s1[5] = bad;
    float* ins[4] = {l.data(), r.data(), s0.data(), s1.data()};
    float* outs[2] = {o0.data(), o1.data()};
    rig.host.ProcessAudio(ins, outs, n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(o0[i], i == 3 ? 0.0f : 0.5f) << bad << " " << i;
      EXPECT_EQ(o1[i], 0.25f) << bad << " " << i;
      EXPECT_EQ(ins[3][i], i == 5 ? 0.0f : 0.5f) << bad << " " << i;
    }
  }
}

TEST(YAudioPluginProcess, NonFiniteSamplesAreFoundInEveryLaneOfALongBlock) {
  // The look-over runs sixteen samples a step and the rest one by one: a bad sample at each
  // edge of a step and in the rest is found, and the largest, smallest and signed-zero finite
  // samples around it pass.
  const int32_t n = 37;
  for (float bad : {INFINITY, -INFINITY, NAN}) {
    for (int32_t at : {3, 15, 16, 31, 32, 36}) {
      Rig rig(48000, 1.0f);
      std::vector<float> l(n, 0.5f), r(n, 0.25f), o0(n), o1(n);
      l[1] = std::numeric_limits<float>::max();
      l[2] = -0.0f;
      l[4] = std::numeric_limits<float>::denorm_min();
      l[at] = bad;
      const std::vector<float> sent = l;
      float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
      float* outs[2] = {o0.data(), o1.data()};
      rig.host.ProcessAudio(ins, outs, n);
      for (int32_t i = 0; i < n; ++i) {
        const float expected = i == at ? 0.0f : sent[i];
        EXPECT_EQ(std::memcmp(&ins[0][i], &expected, sizeof(float)), 0) << bad << " at " << at << ", sample " << i;
      }
    }
  }
  // A finite block is left as it came, to the bit.
  Rig rig(48000, 1.0f);
  std::vector<float> l(n, -0.0f), r(n, 0.25f), o0(n), o1(n);
  l[7] = std::numeric_limits<float>::lowest();
  const std::vector<float> sent = l;
  float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
  float* outs[2] = {o0.data(), o1.data()};
  rig.host.ProcessAudio(ins, outs, n);
  EXPECT_EQ(std::memcmp(l.data(), sent.data(), n * sizeof(float)), 0);
}

TEST(YAudioPluginProcess, OutputsAreClippedAndNotANumberBecomesSilence) {
  Rig rig(48000, 1.0f);
  const int32_t n = 4;
  std::vector<float> l = {5.0f, 2e5f, -2e5f, NAN}, r(n, 0.0f), o0(n), o1(n);
  float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
  float* outs[2] = {o0.data(), o1.data()};
  // The first sample is below the garbage limit, so the channel is processed as it is.
  rig.host.ProcessAudio(ins, outs, n);
  EXPECT_EQ(o0[0], 5.0f);
  EXPECT_EQ(o0[1], 100000.0f);
  EXPECT_EQ(o0[2], -100000.0f);
  EXPECT_EQ(o0[3], 0.0f);
}

// The clip measures the first bus's peak after clipping, over the processed channels, for a
// block that needs the clip and for one that does not, when a meter is to read it; otherwise it
// clips the same and leaves the peak unmeasured. Blocks of whole vectors take the two channels
// in one pass: there the peak lies in either channel, or one channel needs the clip.
TEST(YAudioPluginProcess, TheClipMeasuresThePeakOfTheClippedOutputs) {
  const auto block = [](float fill, int32_t at, float value) {
    std::vector<float> x(64, fill);
    x[static_cast<size_t>(at)] = value;
    return x;
  };
  const struct {
    std::vector<float> left;
    std::vector<float> right;
    float peak;
  } cases[] = {{{5.0f, 2e5f, -2e5f, NAN}, {0.0f, 0.0f, 0.0f, 0.0f}, 100000.0f},
               {{0.25f, -0.5f, 0.0f, 1e-3f}, {0.0f, 0.75f, -0.125f, 0.0f}, 0.75f},
               {block(0.25f, 9, -0.875f), block(-0.125f, 40, 0.5f), 0.875f},
               {block(0.25f, 9, -0.5f), block(-0.125f, 63, 0.75f), 0.75f},
               {block(0.25f, 9, -0.5f), block(-0.125f, 17, -3e5f), 100000.0f},
               {block(0.0f, 0, NAN), block(-0.125f, 17, 0.5f), 0.5f}};
  for (const auto& c : cases) {
    std::vector<float> measuredOutputs;
    for (bool measure : {true, false}) {
      Rig rig(48000, 1.0f);
      rig.plugin->measureClipPeak = measure;
      const int32_t n = static_cast<int32_t>(c.left.size());
      std::vector<float> l = c.left, r = c.right, o0(c.left.size()), o1(c.left.size());
      float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
      float* outs[2] = {o0.data(), o1.data()};
      rig.host.ProcessAudio(ins, outs, n);
      EXPECT_EQ(rig.plugin->clippedPeakChannels, 2) << c.peak;
      if (measure) {
        EXPECT_EQ(rig.plugin->clippedOutputPeak, c.peak);
        measuredOutputs = o0;
        measuredOutputs.insert(measuredOutputs.end(), o1.begin(), o1.end());
      } else {
        EXPECT_TRUE(std::isnan(rig.plugin->clippedOutputPeak)) << c.peak;
        std::vector<float> outputs = o0;
        outputs.insert(outputs.end(), o1.begin(), o1.end());
        EXPECT_EQ(outputs, measuredOutputs) << c.peak;
      }
    }
  }
}

TEST(YAudioPluginProcess, TheHostThreadGetsDenormalsFlushed) {
  Rig rig;
  // Denormals-are-zero or flush-to-zero missing alone, or both: the block sets what is
  // missing and keeps the underflow masked.
  for (const uint32_t missing : {0x0040u, 0x8000u, 0x8040u}) {
    std::thread([&] {
      _mm_setcsr(_mm_getcsr() & ~missing);
      rig.Run(8);
      EXPECT_EQ(_mm_getcsr() & 0x8840u, 0x8840u) << "missing " << missing;
      volatile float tiny = 1e-39f;
      volatile float product = tiny * 1.0f;
      EXPECT_EQ(product, 0.0f) << "missing " << missing;
    }).join();
  }
}

TEST(YAudioPluginProcess, LatencyMovesTheMusicalPositionBack) {
  Rig rig;
  rig.host.ReportLatency(512);
  const int32_t n = 16;
  std::vector<float> l(n), r(n), o0(n), o1(n);
  float* ins[4] = {l.data(), r.data(), nullptr, nullptr};
  float* outs[2] = {o0.data(), o1.data()};
  YTransportInfo& t = rig.host.GetTransport();
  t.Reset();
  t.tempo = 120;
  t.position = 8.0;
  t.barStart = 8.0;
  t.samplePosition = 192000;
  rig.host.ProcessAudio(ins, outs, n);
  const double shift = 512.0 * 120 / (60 * 48000);
  EXPECT_NEAR(shift, 0.021333, 1e-6);
  EXPECT_DOUBLE_EQ(rig.plugin->transport.position, 8.0 - shift);
  // The shift crossed a bar line: the bar start moves back by one 4/4 bar.
  EXPECT_DOUBLE_EQ(rig.plugin->transport.barStart, 4.0);
  EXPECT_EQ(rig.plugin->transport.samplePosition, 192000);
  // A position the host does not give stays unknown to the correction.
  t.Reset();
  t.tempo = 120;
  rig.host.ProcessAudio(ins, outs, n);
  EXPECT_EQ(t.position, -1);
}

TEST(YAudioPluginProcess, BarStartFollowsTheTimeSignatureAndFloors) {
  struct Case {
    int32_t numerator, denominator;
    double position, barStart;
  } cases[] = {
      {6, 8, 7.5, 6.0}, {6, 8, 2.9, 0.0}, {4, 4, 7.9, 4.0}, {3, 4, 7.0, 6.0},
      {7, 8, 7.0, 7.0}, {4, 4, -0.5, -4.0}, {0, 0, 5.0, 4.0},
  };
  for (const Case& c : cases) {
    YTransportInfo t;
    t.timeSigNumerator = c.numerator;
    t.timeSigDenominator = c.denominator;
    EXPECT_DOUBLE_EQ(t.ComputeBarStart(c.position), c.barStart)
        << c.numerator << "/" << c.denominator << " at " << c.position;
  }
}

TEST(YAudioPluginProcess, TransportFillsInWhatTheHostLeavesOut) {
  Rig rig;
  YAudioPlugin& p = *rig.plugin;
  YTransportInfo none;
  p.UpdateTransport(none);
  EXPECT_EQ(p.transport.tempo, 120);
  // Between blocks the position advances by the block length at the tempo.
  YAudioPluginProbe::previousBlockLength(p) = 24000;
  p.UpdateTransport(none);
  EXPECT_DOUBLE_EQ(p.transport.position, 1.0);
  EXPECT_EQ(p.transport.samplePosition, 24000);
  EXPECT_EQ(p.transport.flags & YTransportInfo::kPositionJumped, 0);
  YTransportInfo host;
  host.tempo = 90;
  host.position = 1.5;
  host.timeSigNumerator = 6;
  host.timeSigDenominator = 8;
  host.flags = YTransportInfo::kPlaying;
  p.UpdateTransport(host);
  EXPECT_EQ(p.transport.tempo, 90);
  EXPECT_EQ(GetLastHostTempo(), 90) << "the process keeps the host's tempo for the GUI";
  EXPECT_EQ(p.transport.barStart, 0.0);
  EXPECT_NE(p.transport.flags & YTransportInfo::kTransportChanged, 0);
  EXPECT_NE(p.transport.flags & YTransportInfo::kPlaying, 0);
  EXPECT_EQ(p.transport.flags & YTransportInfo::kPositionJumped, 0);
  host.position = 3.6;
  p.UpdateTransport(host);
  EXPECT_NE(p.transport.flags & YTransportInfo::kPositionJumped, 0);
  EXPECT_EQ(p.transport.flags & YTransportInfo::kTransportChanged, 0);
  EXPECT_EQ(p.transport.barStart, 3.0);
  p.UpdateTransport(host);
  EXPECT_EQ(p.transport.flags & YTransportInfo::kPositionJumped, 0);
  p.UpdateTransport(none);
  EXPECT_EQ(GetLastHostTempo(), 90) << "a block without a tempo keeps the last one";
  SetLastHostTempo(120);
}

namespace {

// Runs blocks of 480 samples of the given level on every input until count blocks ran.
void RunLevel(Rig& rig, float level, int blocks, std::vector<float>* lastOut = nullptr) {
  const int32_t n = 480;
  std::vector<float> l(n, level), r(n, level), s(n, 0.0f), o0(n, kGarbage), o1(n, kGarbage);
  for (int b = 0; b < blocks; ++b) {
    std::fill(o0.begin(), o0.end(), kGarbage);
    float* ins[4] = {l.data(), r.data(), s.data(), s.data()};
    float* outs[2] = {o0.data(), o1.data()};
    rig.host.GetTransport().Reset();
    rig.host.ProcessAudio(ins, outs, n);
  }
  if (lastOut != nullptr) *lastOut = o0;
}

}  // namespace

TEST(YAudioPluginProcess, SleepsAfterTwoSecondsOfSilenceAndWakesOnSignal) {
  Rig rig(48000, 1.0f);
  rig.plugin->silenceTail = 4800;
  RunLevel(rig, 0.5f, 1);
  EXPECT_FALSE(rig.plugin->asleep.load());
  // Two seconds are 200 blocks of 480; the tail adds 10 more.
  RunLevel(rig, 0.0f, 205);
  EXPECT_FALSE(rig.plugin->asleep.load());
  RunLevel(rig, 0.0f, 6);
  EXPECT_TRUE(rig.plugin->asleep.load());
  const int processed = rig.plugin->processCalls;
  std::vector<float> out;
  RunLevel(rig, 0.0f, 3, &out);
  EXPECT_EQ(rig.plugin->processCalls, processed);
  for (float x : out) ASSERT_EQ(x, 0.0f);
  // One input sample at 1e-8 processes the block again.
  RunLevel(rig, 1e-8f, 1, &out);
  EXPECT_FALSE(rig.plugin->asleep.load());
  EXPECT_EQ(rig.plugin->processCalls, processed + 1);
  EXPECT_FLOAT_EQ(out[0], 1e-8f);
}

namespace {

// Runs x on both main inputs (silent side chain) in blocks of the given size; the left output.
std::vector<float> RunSignal(Rig& rig, const std::vector<float>& x, int32_t block) {
  std::vector<float> y(x.size(), kGarbage);
  std::vector<float> l(static_cast<size_t>(block)), s(static_cast<size_t>(block), 0.0f);
  std::vector<float> o0(static_cast<size_t>(block)), o1(static_cast<size_t>(block));
  for (size_t done = 0; done < x.size(); done += static_cast<size_t>(block)) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - done));
    std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(done), n, l.begin());
    std::fill(o0.begin(), o0.end(), kGarbage);
    float* ins[4] = {l.data(), l.data(), s.data(), s.data()};
    float* outs[2] = {o0.data(), o1.data()};
    rig.host.GetTransport().Reset();
    rig.host.ProcessAudio(ins, outs, n);
    std::copy_n(o0.begin(), n, y.begin() + static_cast<std::ptrdiff_t>(done));
  }
  return y;
}

}  // namespace

TEST(YAudioPluginProcess, SleepBeginsAndEndsAtASampleWhateverTheBlocks) {
  // After a set-up exactly 10 ms of silence are processed before the plug-in sleeps, and a
  // sound that starts inside a block is processed from its first sample on: the same samples
  // reach the plug-in's processing at every block size.
  for (int32_t block : {1, 7, 480, 4096}) {
    Rig rig(48000, 1.0f);
    RunSignal(rig, std::vector<float>(6000, 0.0f), block);
    EXPECT_TRUE(rig.plugin->asleep.load()) << block;
    EXPECT_EQ(rig.plugin->processedSamples, 480) << block;
    std::vector<float> x(3000, 0.0f);
    std::fill(x.begin() + 1234, x.end(), 0.5f);
    const std::vector<float> y = RunSignal(rig, x, block);
    EXPECT_FALSE(rig.plugin->asleep.load()) << block;
    EXPECT_EQ(rig.plugin->processedSamples, 480 + 3000 - 1234) << block;
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << block << " at " << i;
  }
}

TEST(YAudioPluginProcess, AQueuedMIDIEventWakesAndANotReadyModuleKeepsItAwake) {
  Rig rig(48000, 1.0f);
  rig.plugin->ready = false;
  RunLevel(rig, 0.5f, 1);
  RunLevel(rig, 0.0f, 250);
  EXPECT_FALSE(rig.plugin->asleep.load());
  rig.plugin->ready = true;
  RunLevel(rig, 0.0f, 1);
  EXPECT_TRUE(rig.plugin->asleep.load());
  rig.plugin->midiEventQueue.Add(YScheduledMIDIEvent{0, {0x90, 60, 100, 0}});
  const int processed = rig.plugin->processCalls;
  RunLevel(rig, 0.0f, 1);
  EXPECT_EQ(rig.plugin->processCalls, processed + 1);
}

TEST(YAudioPluginProcess, NoSleepWithoutThePermissions) {
  struct Case {
    bool global, option;
    uint8_t runtime;
  } cases[] = {{false, true, 0x0E}, {true, false, 0x0E}, {true, true, 0x06}};
  for (const Case& c : cases) {
    Rig rig(48000, 1.0f);
    SetPluginSleepEnabled(c.global);
    rig.plugin->SleepOnSilence = c.option;
    rig.plugin->RuntimeFlags = c.runtime;
    RunLevel(rig, 0.0f, 250);
    EXPECT_FALSE(rig.plugin->asleep.load());
    SetPluginSleepEnabled(true);
  }
}

TEST(YAudioPluginProcess, ASleepingPluginWithoutInputsStaysAsleepAndSilent) {
  Rig rig(48000, 1.0f, 0);
  RunLevel(rig, 0.0f, 1);
  EXPECT_TRUE(rig.plugin->asleep.load());
  std::vector<float> out;
  RunLevel(rig, 0.7f, 3, &out);
  EXPECT_TRUE(rig.plugin->asleep.load());
  for (float x : out) ASSERT_EQ(x, 0.0f);
}

TEST(YAudioPluginProcess, ABusyProcessingLockPassesTheBlockThroughDry) {
  Rig rig(48000, 0.5f);
  rig.plugin->ProcessChannelCount = 1;
  std::atomic<bool> held{false}, release{false};
  std::thread loader([&] {
    YLock lock(rig.plugin->GetProcessingLock(), true, true);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  const int processed = rig.plugin->processCalls;
  rig.Run(64);
  release = true;
  loader.join();
  EXPECT_EQ(rig.plugin->processCalls, processed);
  for (int c = 0; c < 2; ++c) {
    for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(rig.out[c][i], rig.in[c][i]);
  }
}

// The timer's re-check holds the processing lock, and a real-time block that meets it passes
// through dry: a deferred check that finds the latency as it was set up asks for nothing.
TEST(YAudioPluginProcess, AnExpiredChannelCheckAsksTheTimerOnlyWhenTheLatencyMoved) {
  for (const int32_t latency : {0, 64}) {
    for (const bool moved : {false, true}) {
      Rig rig;
      rig.plugin->latency = latency;
      rig.host.UpdateChannelConfiguration(false);
      rig.host.OnTimer();
      ASSERT_FALSE(rig.host.IsLatencyRecheckRequested());
      if (moved) rig.plugin->latency = latency + 32;
      rig.plugin->ChannelCheckCountdown = 10;
      rig.Run(16);
      EXPECT_EQ(rig.plugin->ChannelCheckCountdown, -1);
      EXPECT_EQ(rig.host.IsLatencyRecheckRequested(), moved) << latency;
      rig.host.OnTimer();
      EXPECT_FALSE(rig.host.IsLatencyRecheckRequested());
      EXPECT_EQ(rig.plugin->TotalLatency, moved ? latency + 32 : latency);
    }
  }
}

TEST(YAudioPluginProcess, AnExpiredChannelCheckRechecksOnTheTimerNotTheAudioThread) {
  Rig rig;
  rig.host.OnTimer();
  rig.host.calls.clear();
  rig.plugin->latency = 64;
  rig.plugin->ChannelCheckCountdown = 10;
  const int setups = rig.plugin->setupCalls;
  rig.Run(16);
  EXPECT_EQ(rig.plugin->ChannelCheckCountdown, -1);
  EXPECT_EQ(rig.plugin->setupCalls, setups);
  rig.host.OnTimer();
  // After blocks have run the re-check makes only the latency's own buffers again: a whole
  // set-up would start the plug-in's processing afresh in the middle of its sound.
  EXPECT_EQ(rig.plugin->setupCalls, setups);
  EXPECT_EQ(rig.plugin->DryDelayLines.count, 2);
  EXPECT_EQ(rig.plugin->TotalLatency, 64);
  EXPECT_EQ(rig.host.GetReportedLatency(), 64);
}
