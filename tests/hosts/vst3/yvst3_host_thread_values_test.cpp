// A value a VST 3 host sets on the controller from its user-interface thread, with the
// product's own chains behind the adapter. Hosts read the latency right after setting a mode
// and keep what they read until a restart says otherwise (Ardour exports with it), and they
// save the state before any block has carried the value to the processor; the host also
// calls straight back into the plug-in from its restart handling.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"

namespace {

using namespace vst3test;

// "Mode" is the second public row; Spectrum, the second mode, delays by 2048 samples at 48 kHz.
constexpr ParamID kModeId = 1;
constexpr double kSpectrum = 1.0 / 15.0;
constexpr uint32 kSpectrumLatency = 2048;

// Answers a restart as Ardour does: it reads every listed value back and sets it on the
// controller again, from inside the restart call.
class EchoingHandler final : public Counted<IComponentHandler> {
 public:
  tresult beginEdit(ParamID) override { return kResultOk; }
  tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult endEdit(ParamID) override { return kResultOk; }
  tresult restartComponent(int32 flags) override {
    {
      std::lock_guard<std::mutex> hold(calls_);
      restarts_.push_back(flags);
    }
    if (adapter != nullptr) {
      const int32 rows = adapter->getParameterCount();
      for (int32 i = 0; i < rows; ++i) {
        ParameterInfo info{};
        if (adapter->getParameterInfo(i, info) != kResultTrue || info.id >= yvst3::kMidiControllerParameterBase) continue;
        adapter->setParamNormalized(info.id, adapter->getParamNormalized(info.id));
      }
      const uint32 latency = adapter->getLatencySamples();
      std::lock_guard<std::mutex> hold(calls_);
      latencyRead_.push_back(latency);
    }
    return kResultOk;
  }
  // The event drive may restart from its own thread while the test reads.
  bool Restarted(int32 flag) const {
    std::lock_guard<std::mutex> hold(calls_);
    for (int32 f : restarts_) {
      if ((f & flag) != 0) return true;
    }
    return false;
  }
  std::vector<uint32> LatencyRead() const {
    std::lock_guard<std::mutex> hold(calls_);
    return latencyRead_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> hold(calls_);
    restarts_.clear();
    latencyRead_.clear();
  }
  yvst3::YAudioPluginVST3Adapter* adapter = nullptr;

 private:
  mutable std::mutex calls_;
  std::vector<int32> restarts_;
  std::vector<uint32> latencyRead_;
};

yvst3::YAudioPluginVST3Adapter* MakeProductAdapter() {
  auto* adapter = new yvst3::YAudioPluginVST3Adapter(CreatePluginForEntryPoint());
  EXPECT_EQ(adapter->initialize(nullptr), kResultOk);
  return adapter;
}

// Set on the host's thread, before any block: the latency answers at once and the host has been
// told, and a state saved then holds the value. The host's handler sets every value back from
// inside each restart, the set-up's and activation's among them, and each call returns.
TEST(Vst3HostThreadValues, AModeSetBeforeAnyBlockBringsItsLatencyAndIsSaved) {
  Stream saved;
  {
    AdapterHolder a(MakeProductAdapter());
    EchoingHandler handler;
    handler.adapter = a.adapter;
    ASSERT_EQ(a->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(a->setupProcessing(setup), kResultOk);
    ASSERT_EQ(a->setActive(1), kResultOk);
    ASSERT_EQ(a->getLatencySamples(), 0u);
    handler.ClearCalls();
    ASSERT_EQ(a->setParamNormalized(kModeId, kSpectrum), kResultTrue);
    EXPECT_TRUE(handler.Restarted(kLatencyChanged));
    ASSERT_FALSE(handler.LatencyRead().empty());
    EXPECT_EQ(handler.LatencyRead().back(), kSpectrumLatency);
    EXPECT_EQ(a->getLatencySamples(), kSpectrumLatency);
    ASSERT_EQ(a->getState(&saved), kResultOk);
    a->setActive(0);
    a->setComponentHandler(nullptr);
  }
  AdapterHolder b(MakeProductAdapter());
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  ASSERT_EQ(b->setupProcessing(setup), kResultOk);
  Stream copy(saved.bytes);
  ASSERT_EQ(b->setState(&copy), kResultOk);
  EXPECT_NEAR(b->getParamNormalized(kModeId), kSpectrum, 1e-6);
  EXPECT_EQ(b->getLatencySamples(), kSpectrumLatency);
}

}  // namespace
