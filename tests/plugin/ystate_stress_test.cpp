// The host road under load and damage: host changes from many threads while blocks run,
// sample-accurate automation through the real block driver, and state chunks that must
// round-trip to the byte or be refused without touching the running state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/ystream.h"
#include "plugin/yformattedparameter.h"
#include "test_host.h"
#include "win32/message_box.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

namespace {

using testutil::T;

using testhost::QuietHost;

// Value parameters whose processing values the plug-in writes out, one per output sample of
// the first channel (row 0) and the second (row 1).
class ValuesPlugin : public testhost::GainPlugin {
 public:
  // ProcessBasicPlugin reads the first two rows whatever the count, so a count below 2 would index
  // past the end of values.
  explicit ValuesPlugin(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      auto p = std::make_unique<YValueParameter>();
      p->InitializeFormatted(this, T("P" + std::to_string(i)), YString(), YString());
      p->SetNormalized(0.0);
      p->SetTargetNormalized(0.0);
      values.push_back(std::move(p));
    }
    MaxChannelCount = 2;
    nameTexts[1] = T("Values");
  }
  // The input is ignored and one value fills the whole call. When the driver splits a block into
  // sub-blocks, the output therefore records which value each sub-block ran with.
  void ProcessBasicPlugin(float**, float** outputs, int32_t n) override {
    for (int32_t k = 0; k < 2; ++k) {
      const float v = static_cast<float>(values[k]->GetProcessing());
      for (int32_t i = 0; i < n; ++i) outputs[k][i] = v;
    }
  }
  std::vector<std::unique_ptr<YValueParameter>> values;
};

// Answers any message box with OK at once, so that a refused chunk cannot leave the run waiting
// for a click.
int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }

// A host with one ValuesPlugin attached and set up for stereo at 48 kHz. The plug-in is created
// here and handed to the host; the session keeps a plain pointer and never deletes it.
template <class Host>
struct Session {
  explicit Session(int32_t count = 8) {
    plugin = new ValuesPlugin(count);
    host.AttachPlugin(plugin, T("Host"));
    host.SetSampleRate(48000);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
  }
  // A failed save is reported with EXPECT because ASSERT returns without a value and cannot be
  // used in a function that returns one.
  std::vector<uint8_t> Save() {
    YMemoryStream out;
    EXPECT_TRUE(host.SaveState(out));
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
  }
  // Both inputs share one buffer of constant 0.1. The outputs are zeroed first, so samples left
  // from an earlier block cannot pass for fresh ones.
  void Block(int32_t n, std::vector<float>& left, std::vector<float>& right) {
    std::vector<float> in(static_cast<size_t>(n), 0.1f);
    left.assign(static_cast<size_t>(n), 0.0f);
    right.assign(static_cast<size_t>(n), 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {left.data(), right.data()};
    host.ProcessAudio(ins, outs, n);
  }
  Host host;
  ValuesPlugin* plugin;
};

}  // namespace

// Each row has exactly one writer: thread t owns rows t * 8 to t * 8 + 7 and sends them rising
// values from 1/400 to 1. A change that overtakes another therefore shows up as a target that
// falls.
TEST(YStateStress, EveryHostChangeArrivesInOrderWhileBlocksRun) {
  constexpr int32_t kThreads = 8;
  constexpr int32_t kRowsPerThread = 8;
  constexpr int32_t kSteps = 400;
  constexpr int32_t kBlocks = 10000;
  Session<QuietHost> s(kThreads * kRowsPerThread);
  s.plugin->SleepOnSilence = false;
  YAudioPlugin* p = s.plugin;
  std::atomic<bool> go{false};
  std::atomic<int32_t> finished{0};
  std::vector<std::thread> writers;
  for (int32_t t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; everything else is captured by reference
    // and outlives the join. The wait on go lets the threads start together.
    writers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int32_t k = 1; k <= kSteps; ++k) {
        for (int32_t r = 0; r < kRowsPerThread; ++r) {
          p->SetParameterFromHost(0, t * kRowsPerThread + r, static_cast<double>(k) / kSteps);
        }
      }
      ++finished;
    });
  }
  std::vector<double> seen(kThreads * kRowsPerThread, 0.0);
  bool ordered = true;
  std::vector<float> left, right;
  go = true;
  // Runs at least kBlocks blocks and carries on until the last writer is done, so blocks and
  // changes overlap however slow the threads are.
  for (int32_t b = 0; b < kBlocks || finished < kThreads; ++b) {
    s.Block(64, left, right);
    // The writers set the targets under the processing lock (shared) or the data lock, which
    // the reader takes as the block does.
    YLock processing(s.plugin->GetProcessingLock(), true, true);
    YLock data(s.plugin->GetDataLock(), true, true);
    for (size_t row = 0; row < seen.size(); ++row) {
      const double v = s.plugin->values[row]->GetNormalizedTarget();
      // The result is only collected here. A failing ASSERT would leave the test with unjoined
      // threads, and destroying a joinable std::thread terminates the program.
      ordered = ordered && v >= seen[row];
      seen[row] = v;
    }
  }
  for (std::thread& w : writers) w.join();
  // With the writers gone, 60 blocks of 64 samples (80 ms) give changes still on their way time to
  // arrive. The last one sent to each row is 400/400, exactly 1.
  for (int32_t b = 0; b < 60; ++b) s.Block(64, left, right);
  EXPECT_TRUE(ordered);
  for (size_t row = 0; row < seen.size(); ++row) {
    ASSERT_DOUBLE_EQ(s.plugin->values[row]->GetNormalizedTarget(), 1.0) << row;
  }
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YStateStress, ScheduledPointsTakeEffectAtTheirSamples) {
  Session<QuietHost> s(2);
  std::vector<float> left, right;
  s.Block(512, left, right);
  constexpr int32_t kRamp = 64;
  YAudioPluginProbe::controllerRampLength(*s.plugin) = kRamp;
  // Each change ramps from its sample over kRamp samples; each sub-block runs with the value
  // the line reaches at its end, and while a ramp moves the sub-blocks end on a grid of
  // kRampGrid samples from the set-up (here the block's start) or at the ramp's end.
  s.plugin->SetParameterFromHost(100, 0, 0.5);
  // Sample 300 lies well past the end of the first ramp at 100 + 64 = 164, so this ramp starts
  // from a settled 0.5.
  s.plugin->SetParameterFromHost(300, 0, 0.9);
  s.plugin->SetParameterFromHost(200, 1, 0.25);
  s.Block(512, left, right);
  // For the ramp from 0 to 0.5 at sample 100, a sub-block ending at 132 holds 0.5 * 32 / 64 = 0.25
  // throughout. From the last ramp sample on, end stays at 164 and the result is the full 0.5.
  const auto expected = [&](int32_t i, int32_t start, double from, double to) {
    if (i < start) return static_cast<float>(from);
    const int32_t grid = YAudioPlugin::kRampGrid;
    const int32_t end = std::min((i / grid + 1) * grid, start + kRamp);
    return static_cast<float>(from + (to - from) * std::min(1.0, (end - start) / static_cast<double>(kRamp)));
  };
  for (int32_t i = 0; i < 512; ++i) {
    ASSERT_FLOAT_EQ(left[i], i < 300 ? expected(i, 100, 0.0, 0.5) : expected(i, 300, 0.5, 0.9)) << i;
    ASSERT_FLOAT_EQ(right[i], expected(i, 200, 0.0, 0.25)) << i;
  }
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YStateStress, SaveLoadSaveGivesTheSameBytes) {
  std::vector<uint8_t> first;
  {
    Session<testhost::RecordingHost> s(6);
    // The small 1e-9 term gives values such as 0.600000005, which a save with few digits would
    // round. The checks after loading compare exactly for that reason.
    for (int32_t i = 0; i < 6; ++i) s.plugin->values[i]->SetNormalized(0.1 * (i + 1) + 1e-9 * i);
    s.plugin->ChannelMode = 6;
    s.plugin->Bypass.SetOn(true);
    first = s.Save();
  }
  Session<testhost::RecordingHost> t(6);
  ASSERT_TRUE(t.host.LoadState(first.data(), static_cast<int64_t>(first.size())));
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(t.plugin->values[i]->value.Get(), 0.1 * (i + 1) + 1e-9 * i) << i;
  }
  EXPECT_EQ(t.Save(), first);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YStateStress, DamagedChunksAreRefusedAndChangeNothing) {
  std::vector<uint8_t> good;
  {
    Session<testhost::RecordingHost> s(4);
    for (int32_t i = 0; i < 4; ++i) s.plugin->values[i]->SetNormalized(0.2 * (i + 1));
    good = s.Save();
  }
  // The cuts and offsets below need this length: at 17 bytes the flips hit the distinct positions
  // 2, 8 and 15. The check comes before the hook is set, so leaving here has nothing to restore.
  ASSERT_GT(good.size(), 16u);
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated to half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  for (const size_t at : {size_t{2}, good.size() / 2, good.size() - 2}) {
    std::vector<uint8_t> flipped = good;
    flipped[at] ^= 0x10;
    cases.push_back({"one bit flipped", flipped});
  }
  cases.push_back({"zlib header only", std::vector<uint8_t>(good.begin(), good.begin() + 2)});
  // The filler is one repeated byte, so this case is the same in every run.
  cases.push_back({"random bytes", std::vector<uint8_t>(4096, 0xA5)});
  for (const Case& c : cases) {
    Session<testhost::RecordingHost> s(4);
    // 0.9 differs from the 0.2 stored in the good chunk, so a load that applied values before
    // refusing would change the bytes saved next.
    s.plugin->values[0]->SetNormalized(0.9);
    const std::vector<uint8_t> before = s.Save();
    EXPECT_FALSE(s.host.LoadState(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
    EXPECT_EQ(s.Save(), before) << c.what;
    EXPECT_EQ(s.plugin->GetAutomationSuppression(), 0) << c.what;
  }
  // Reached even after failures, since the loop uses only EXPECT; the hook is global and would
  // otherwise stay in place for later tests.
  platform::SetMessageBoxHook(previous);
  GlobalEventQueue.ExecutePendingEvents();
}
