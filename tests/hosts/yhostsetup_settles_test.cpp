// A host's set-up call returns with what it posted already in place. Left to the library's
// event drive, the posted work would run at the drive's next tick with the processing lock
// held, and the host's first blocks meeting it would pass dry: a glitch at the start of
// playback, and a first block that differs from run to run.
#include <gtest/gtest.h>

#include "core/yevent.h"
#include "hosts/aax/aax_test_host.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yvst2entry.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"

namespace {

namespace aax = platform::aax;
namespace vst = platform::vst3;
namespace v2 = platform::vst2;

// Nothing is left that the drive would run under the processing lock.
void ExpectNothingLeftForTheDrive(const YAudioPluginInterface& adapter, const char* host) {
  EXPECT_EQ(GlobalEventQueue.GetCount(), 0) << host;
  EXPECT_FALSE(adapter.IsLatencyRecheckRequested()) << host;
  EXPECT_EQ(adapter.GetLatencyRequest(), YAudioPluginInterface::kNoRequest) << host;
}

TEST(HostSetUp, EachAdapterReturnsWithThePostedWorkDone) {
  {
    aaxtest::TestController controller;
    controller.sampleRate = 48000;
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    ASSERT_NE(plugin, nullptr);
    auto* adapter = new YAudioPluginAAXAdapter(plugin);
    ASSERT_EQ(adapter->Initialize(&controller), aax::AAX_SUCCESS);
    ExpectNothingLeftForTheDrive(*adapter, "AAX");
    adapter->Release();
  }
  {
    vst3test::AdapterHolder holder(new yvst3::YAudioPluginVST3Adapter(CreatePluginForEntryPoint()));
    ASSERT_EQ(holder->initialize(nullptr), vst::kResultOk);
    vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, 256, 48000.0};
    ASSERT_EQ(holder->setupProcessing(setup), vst::kResultOk);
    ExpectNothingLeftForTheDrive(*holder.adapter, "VST3 set-up");
    ASSERT_EQ(holder->setActive(1), vst::kResultOk);
    ExpectNothingLeftForTheDrive(*holder.adapter, "VST3 activation");
    holder->setActive(0);
  }
  {
    vst2test::FakeHost host;
    v2::AEffect* effect = VSTPluginMain(&vst2test::FakeHost::Callback);
    ASSERT_NE(effect, nullptr);
    auto* adapter = static_cast<YAudioPluginVSTAdapter*>(static_cast<v2::AudioEffectX*>(effect->object));
    effect->dispatcher(effect, v2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    ExpectNothingLeftForTheDrive(*adapter, "VST2 rate");
    effect->dispatcher(effect, v2::effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, v2::effMainsChanged, 0, 1, nullptr, 0.0f);
    ExpectNothingLeftForTheDrive(*adapter, "VST2 resume");
    effect->dispatcher(effect, v2::effClose, 0, 0, nullptr, 0.0f);
  }
}

}  // namespace
