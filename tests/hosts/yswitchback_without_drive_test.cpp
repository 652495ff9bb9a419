// A "Mode" change away and back lands at its block in a real-time render as in an offline one
// without the event drive coming in between: the chain that stopped playing is its mode's
// ready routing again once its crossfade ends, made so on the audio thread, and a chain that
// fades out when the next change comes goes back the same way. The real library through its
// VST3 adapter; the real-time render's instance leaves the drive once every chain is ready, so
// no round of it ever comes between the changes, however the machine is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/drive_held.h"
#include "hosts/host_signal.h"
#include "hosts/product_rows.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"

namespace {

namespace vst = platform::vst3;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 112;
constexpr int32_t kOffset = 100;
constexpr int32_t kDriveBound = 60000;

// "Mode" values (sixteen modes) and the changes of a render: the block each comes in.
constexpr double Mode(int32_t m) { return m / 15.0; }

struct Step {
  int32_t block;
  double mode;
};

struct Plan {
  const char* name;
  double start;
  std::vector<Step> steps;
};

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kBlocks * kBlock);
  return signal;
}

// With steps cut short, only the first `steps` changes of the plan come.
std::vector<float> Render(const Plan& plan, bool offline, size_t steps) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  made->initialize(nullptr);
  vst::ProcessSetup setup{offline ? vst::kOffline : vst::kRealtime, vst::kSample32, kBlock, kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  vst3test::AdapterHolder holder(made);
  const int32_t row = hosttest::MultiRow(plugin, "Mode");
  EXPECT_GE(row, 0);
  if (row < 0) return {};
  plugin->SetParameterFromHost(0, row, plan.start);
  yeventpump::SettleAfterHostChange(plugin);
  if (!offline) {
    // Every other mode's chain ready; from here on the drive stays away from this instance.
    EXPECT_TRUE(yeventpump::AwaitPrepared(kDriveBound));
    yeventpump::Withdraw(plugin);
  }
  std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  std::vector<float> out;
  // Nor may any drain come between the real-time blocks.
  std::optional<testhost::DriveHeld> drive;
  if (!offline) drive.emplace();
  for (int32_t block = 0; block < kBlocks; ++block) {
    const size_t at = static_cast<size_t>(block) * kBlock;
    for (int k = 0; k < 4; ++k) {
      const std::vector<float>& feed = Input().Channel(k);
      std::copy_n(feed.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[static_cast<size_t>(k)].begin());
    }
    vst3test::Changes changes;
    for (size_t s = 0; s < steps && s < plan.steps.size(); ++s) {
      if (plan.steps[s].block == block) changes.Add(static_cast<vst::ParamID>(row), kOffset, plan.steps[s].mode);
    }
    vst3test::ProcessMainSideOut(holder.adapter, pointers, kBlock, offline ? vst::kOffline : vst::kRealtime, &changes);
    out.insert(out.end(), channels[4].begin(), channels[4].end());
  }
  drive.reset();
  yeventpump::Withdraw(plugin);
  return out;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from) {
  double largest = 0;
  for (size_t i = from; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(double{a[i]} - b[i]));
  return largest;
}

// Away and back, the back after the crossfade has ended (about ten blocks, after the incoming
// latency); away, on to a third mode while the first still fades out, and back to the first;
// the same between modes of other latency; on through three latencies; and away to a second
// latency and back, then on to a third and back (the routing above retimed for the third was
// planned against the lines of the second, which the return left behind).
const Plan kPlans[] = {
    {"FilterToStereoAndBack", Mode(0), {{20, Mode(3)}, {44, Mode(0)}}},
    {"PanToReduxAndBackTwice", Mode(4), {{20, Mode(15)}, {44, Mode(4)}, {68, Mode(15)}, {92, Mode(4)}}},
    {"FilterToStereoToPanWhileFadingAndBack", Mode(0), {{20, Mode(3)}, {22, Mode(4)}, {48, Mode(0)}}},
    {"StereoToLiquidAndBack", Mode(3), {{20, Mode(8)}, {72, Mode(3)}}},
    {"FilterToSpectrumAndBackTwice", Mode(0), {{20, Mode(1)}, {44, Mode(0)}, {68, Mode(1)}, {92, Mode(0)}}},
    {"SpectrumToFilterToBlurWhileFadingAndBack", Mode(1), {{20, Mode(0)}, {22, Mode(12)}, {48, Mode(1)}}},
    {"FilterToSpectrumToLiquidAndBack", Mode(0), {{16, Mode(1)}, {40, Mode(8)}, {84, Mode(0)}}},
    {"ReduxToSpectrumAndBackThenToLiquidAndBack", Mode(15), {{8, Mode(1)}, {30, Mode(15)}, {46, Mode(8)}, {100, Mode(15)}}},
};

// The real-time render of the plan equals the offline one bit for bit, and its last change
// back is heard: without it the render goes on otherwise.
void ExpectLandsAtItsBlockAsOffline(const Plan& plan) {
  SCOPED_TRACE(plan.name);
  const std::vector<float> offline = Render(plan, true, plan.steps.size());
  const std::vector<float> realtime = Render(plan, false, plan.steps.size());
  const size_t all = static_cast<size_t>(kBlocks) * kBlock;
  ASSERT_EQ(offline.size(), all);
  ASSERT_EQ(realtime.size(), all);
  const std::vector<float> without = Render(plan, true, plan.steps.size() - 1);
  const size_t back = static_cast<size_t>(plan.steps.back().block) * kBlock;
  EXPECT_GT(LargestDifference(offline, without, back), 1e-3) << FirstDifference(offline, without) / kBlock;
  EXPECT_EQ(FirstDifference(realtime, offline), all) << "from block " << FirstDifference(realtime, offline) / kBlock;
}

TEST(SwitchBackWithoutTheDrive, LandsAtItsBlockAsOfflineThroughVST3) {
  for (const Plan& plan : kPlans) ExpectLandsAtItsBlockAsOffline(plan);
}

// The largest step from one sample to the next in [from, to).
double LargestStep(const std::vector<float>& a, size_t from, size_t to) {
  double largest = 0;
  for (size_t i = std::max<size_t>(from, 1); i < to && i < a.size(); ++i) {
    largest = std::max(largest, std::fabs(double{a[i]} - a[i - 1]));
  }
  return largest;
}

// Back to a mode while its chain still fades out (the crossfade lasts about ten blocks): that
// chain plays on and the one that was fading in fades out, from the gains they had, in the
// real-time render at the same block as offline. Between modes of one latency: away and back
// within a block or two, back in the middle of the fade, and back, away and back again; then
// between modes of other latency, where the rows above go back to the routing they played:
// back inside the hold before the fade (the incoming chain not heard yet), and back in the
// middle of a fade into a chain of less latency.
const Plan kBackWhileFading[] = {
    {"FilterToStereoAndBackNextBlock", Mode(0), {{20, Mode(3)}, {21, Mode(0)}}},
    {"StereoToFilterAndBackMidFade", Mode(3), {{20, Mode(0)}, {25, Mode(3)}}},
    {"PanToReduxAndBack", Mode(4), {{20, Mode(15)}, {22, Mode(4)}}},
    {"FilterToPanBackAndAwayAgain", Mode(0), {{20, Mode(4)}, {22, Mode(0)}, {24, Mode(4)}}},
    {"FilterToSpectrumAndBackInTheHold", Mode(0), {{20, Mode(1)}, {22, Mode(0)}}},
    {"SpectrumToFilterAndBackMidFade", Mode(1), {{20, Mode(0)}, {25, Mode(1)}}},
    {"LiquidToStereoAndBack", Mode(8), {{20, Mode(3)}, {23, Mode(8)}}},
};

TEST(SwitchBackWithoutTheDrive, BackWhileFadingTurnsTheCrossfadeRoundAsOffline) {
  for (const Plan& plan : kBackWhileFading) ExpectLandsAtItsBlockAsOffline(plan);
}

// No sample jumps where the crossfade turns round: around the change back, the output steps
// no further from one sample to the next than each mode's own output does when it plays on
// alone (a chain cut off, or one that starts again from silence, drops or rises at once).
TEST(SwitchBackWithoutTheDrive, BackWhileFadingMakesNoStep) {
  for (const Plan& plan : kBackWhileFading) {
    SCOPED_TRACE(plan.name);
    const std::vector<float> offline = Render(plan, true, plan.steps.size());
    const size_t all = static_cast<size_t>(kBlocks) * kBlock;
    ASSERT_EQ(offline.size(), all);
    // Each mode of the plan on its own, past its start.
    double steady = 0;
    std::vector<double> modes{plan.start};
    for (const Step& step : plan.steps) modes.push_back(step.mode);
    for (const double mode : modes) {
      const std::vector<float> alone = Render(Plan{"alone", mode, {}}, true, 0);
      ASSERT_EQ(alone.size(), all);
      steady = std::max(steady, LargestStep(alone, 8 * kBlock, all));
    }
    ASSERT_GT(steady, 0.0);
    const size_t back = static_cast<size_t>(plan.steps.back().block) * kBlock;
    const double step = LargestStep(offline, back - kBlock, back + 4 * kBlock);
    // A crossfade adds to the larger of its two signals' steps no more than its gain's step
    // times their difference.
    EXPECT_LE(step, steady * 1.05 + 1e-3) << "steady " << steady;
  }
}

}  // namespace
