// A mode chosen by a host before it starts plays from the first block, the same in a
// real-time render as in an offline one, however fast the render runs: the command-line host
// renders as fast as it can, far faster than real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/host_run.h"
#include "temp_files.h"

namespace {

using namespace hostrun;

Wav Render(const testutil::TempFolder& folder, const char* plugin, const std::string& mode, bool offline,
           const std::vector<std::string>& changes = {}) {
  const std::string out = folder / (std::string(offline ? "offline" : "realtime") + mode + ".wav");
  std::vector<std::string> args = {plugin, "--signal", "noise", "--sidechain-signal", "noise", "--seconds", "0.5",
                                   "--param", "Mode=" + mode, "--param", "A/B=0.3", "--output", out};
  for (const std::string& change : changes) {
    args.push_back("--param-at");
    args.push_back(change);
  }
  if (offline) args.push_back("--offline");
  const Result result = RunHost(args, /*foreign=*/true);
  EXPECT_EQ(result.status, 0) << result.output;
  return ReadWav(out);
}

TEST(RenderSpeed, AModeSetBeforeTheStartSoundsTheSameInRealTimeAndOffline) {
  testutil::TempFolder folder;
  for (const char* plugin : {OMBRIVOX_LIBRARY, OMBRIVOX_BUNDLE}) {
    const Wav filter = Render(folder, plugin, "0", true);
    // Spectrum, Stereo, Liquid and Redux: with and without latency.
    for (const std::string mode : {"0.066667", "0.2", "0.533333", "1"}) {
      const Wav offline = Render(folder, plugin, mode, true);
      const Wav realtime = Render(folder, plugin, mode, false);
      ASSERT_EQ(offline.frames(), filter.frames());
      EXPECT_GT(MaxDifference(offline, filter), 1e-3) << plugin << " Mode=" << mode;
      EXPECT_EQ(MaxDifference(realtime, offline), 0.0) << plugin << " Mode=" << mode;
    }
  }
}

// As automation plays it: inside a block of 512 through VST3, on the audio thread before a
// block split at that sample through VST2. (In real time the change lands there once the
// event drive has made the new chain ready, some tens of milliseconds after the set-up, which
// a render as fast as this one may not wait for; the hosts tests await the drive for that.)
TEST(RenderSpeed, AModeChangedInsideABlockLandsInThatBlock) {
  testutil::TempFolder folder;
  constexpr long kChange = 12345;
  constexpr long kBlockStart = kChange / 512 * 512;
  for (const char* plugin : {OMBRIVOX_LIBRARY, OMBRIVOX_BUNDLE}) {
    const Wav filter = Render(folder, plugin, "0", true);
    for (const std::string mode : {"0.2", "0.266667"}) {
      const Wav offline = Render(folder, plugin, "0", true, {"Mode=" + mode + "@" + std::to_string(kChange)});
      ASSERT_EQ(offline.frames(), filter.frames());
      // Filter until the block of the change, then another mode.
      float before = 0.0f, after = 0.0f;
      for (std::size_t i = 0; i < offline.samples.size(); ++i) {
        const float difference = std::abs(offline.samples[i] - filter.samples[i]);
        float& worst = static_cast<long>(i) / offline.channels < kBlockStart ? before : after;
        worst = std::max(worst, difference);
      }
      EXPECT_EQ(before, 0.0f) << plugin << " Mode=" << mode;
      EXPECT_GT(after, 1e-3f) << plugin << " Mode=" << mode;
    }
  }
}

}  // namespace
