// What the product holds after a host's set-up at a rate: no more than the rate's share of
// what it holds at 44.1 kHz, since every rate-scaled buffer is sized in seconds at its rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heap_watch.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"

namespace {

namespace vst = platform::vst3;

// The heap that one set-up instance holds, in bytes.
int64_t HeldAfterSetUp(double rate) {
  const int64_t before = HeapBytesInUse();
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  EXPECT_NE(plugin, nullptr);
  if (plugin == nullptr) return 0;
  vst3test::AdapterHolder adapter(new yvst3::YAudioPluginVST3Adapter(plugin));
  adapter->initialize(nullptr);
  vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, 512, rate};
  EXPECT_EQ(adapter->setupProcessing(setup), vst::kResultOk);
  EXPECT_EQ(adapter->setActive(1), vst::kResultOk);
  EXPECT_EQ(adapter->setProcessing(1), vst::kResultOk);
  const int64_t held = HeapBytesInUse() - before;
  adapter->setProcessing(0);
  adapter->setActive(0);
  return held;
}

TEST(ProductRateMemory, HeapAfterSetUpGrowsNoFasterThanTheRate) {
  // The first instance also fills the process's one-time tables.
  HeldAfterSetUp(44100);
  const double rates[] = {44100, 96000, 192000, 384000};
  std::vector<int64_t> held;
  for (double rate : rates) {
    held.push_back(HeldAfterSetUp(rate));
    RecordProperty("bytes_at_" + std::to_string(static_cast<int>(rate)), std::to_string(held.back()));
    EXPECT_LE(static_cast<double>(held.back()) * rates[0], static_cast<double>(held[0]) * rate) << rate;
  }
}

}  // namespace
