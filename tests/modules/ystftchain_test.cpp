// The two spectral modules inside the modular host: a chain that holds one processes audio,
// and the host reports the module's latency, which is the delay the audio shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modules/yeffectmodules.h"
#include "modules/ymorph.h"
#include "modules/ytransformer.h"
#include "stft_measure.h"

using namespace spectraltest;

namespace {

struct Chain {
  explicit Chain(const char* type, double rate) {
    RegisterEffectModules();
    host = std::make_unique<YAudioPluginModular>(
        YPluginCreationContext{nullptr, YString("Test"), YString()}, false);
    host->RowCount = 2;
    host->Initialize();
    host->SampleRate = rate;
    host->Setup();
    slot = host->CreateProcessor(0, 0, host->FindCatalogEntry(YString::ConstructFromAscii(type)));
    host->Setup();
  }
  // The signal through the host's core processing in blocks; channel 0 of the output.
  std::vector<float> Run(const std::vector<float>& main, const std::vector<float>& side, int32_t block) {
    std::vector<float> out(main.size(), 0.0f);
    const int32_t S = host->ChannelStride;
    const size_t inputs = static_cast<size_t>(std::max(host->InputBusCount, 1) * S);
    const size_t outputs = static_cast<size_t>(std::max(host->OutputBusCount, 1) * S);
    for (size_t done = 0; done < main.size(); done += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), main.size() - done));
      std::vector<std::vector<float>> in(inputs, std::vector<float>(n, 0.0f)), o(outputs, std::vector<float>(n, 0.0f));
      for (int32_t i = 0; i < n; ++i) {
        in[0][i] = in[1][i] = main[done + i];
        if (inputs > static_cast<size_t>(S)) in[S][i] = in[S + 1][i] = side[done + i];
      }
      std::vector<float*> ip, op;
      for (auto& v : in) ip.push_back(v.data());
      for (auto& v : o) op.push_back(v.data());
      YAudioPluginBase::ProcessCore(host.get(), ip.data(), op.data(), n, YTransportInfo());
      std::copy(o[0].begin(), o[0].end(), out.begin() + static_cast<std::ptrdiff_t>(done));
    }
    return out;
  }
  std::unique_ptr<YAudioPluginModular> host;
  YAudioPluginModular::Processor* slot = nullptr;
};

}  // namespace

TEST(SpectralChain, AChainWithATransformerShiftsPitchAndReportsItsFrame) {
  for (double rate : {44100.0, 96000.0}) {
    Chain chain("Transformer", rate);
    ASSERT_NE(chain.slot, nullptr);
    auto* module = dynamic_cast<YTransformerSTFT*>(chain.slot->Module);
    ASSERT_NE(module, nullptr);
    const int32_t n = rate == 44100 ? 2048 : 4096;
    EXPECT_EQ(module->GetLatency(), n);
    EXPECT_EQ(chain.host->GetLatency(), n) << rate;
    module->PitchShift.value.Set(12);
    module->PitchShift.SetTargetNormalized(module->PitchShift.GetNormalized());
    const std::vector<float> in = Sine(300, 0.5, static_cast<size_t>(rate), rate);
    const std::vector<float> out = chain.Run(in, in, 512);
    EXPECT_NEAR(PeakFrequency(out, static_cast<size_t>(rate / 4), 16384, 560, 640, rate), 600, 0.05) << rate;
  }
}

TEST(SpectralChain, AChainWithAMorphProcessesAndDelaysByItsFrame) {
  Chain chain("Morph", 48000);
  ASSERT_NE(chain.slot, nullptr);
  auto* module = dynamic_cast<YMorphSTFT*>(chain.slot->Module);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(chain.host->GetLatency(), 2048);
  // Solo A: the output is the main input, delayed by the frame.
  module->A.solo.SetOn(true);
  const std::vector<float> main = Noise(0.3, 20000, 3), side = Noise(0.3, 20000, 8);
  const std::vector<float> out = chain.Run(main, side, 480);
  for (size_t i = 6000; i < out.size(); ++i) ASSERT_NEAR(out[i], main[i - 2048], 2e-4) << i;
}

TEST(SpectralChain, EveryRateBlockSizeAndSettingGivesFiniteOutputAndANaNPasses) {
  struct Row {
    const char* row;
    int32_t inputs;
  } rows[] = {{"Transformer", 1}, {"Morph", 2}};
  for (double rate : {8000.0, 22050.0, 44100.0, 96000.0, 192000.0}) {
    for (const Row& r : rows) {
      moduletest::ModuleRig rig(r.row, rate, 2, r.inputs, 1);
      // Every number at three quarters of its travel and every switch on, then the two Solo
      // switches of the morph off again so that its whole chain runs.
      for (YParameter* p : rig.plugin->ownParameters) p->SetNormalized(p->GetStepCount() > 0 ? 1.0 : 0.75);
      if (auto* morph = dynamic_cast<YMorphSTFT*>(rig.plugin)) {
        morph->A.solo.SetOn(false);
        morph->B.solo.SetOn(false);
      }
      rig.plugin->Setup();
      const size_t length = 20000;
      std::vector<float> in = Noise(0.5, length, 17), side = Sine(300, 0.5, length, rate);
      // A NaN and an infinity early on: the module recovers once they leave its frames.
      in[3000] = std::numeric_limits<float>::quiet_NaN();
      in[3001] = std::numeric_limits<float>::infinity();
      std::vector<float> right;
      const std::vector<float> out = RunModule(rig, in, 777, &side, &side, &right);
      const size_t settled = 3002 + 3 * static_cast<size_t>(rig.plugin->GetLatency());
      for (size_t i = 0; i < 2900; ++i) ASSERT_TRUE(std::isfinite(out[i])) << r.row << " " << rate << " " << i;
      for (size_t i = settled; i < length; ++i) ASSERT_TRUE(std::isfinite(out[i])) << r.row << " " << rate << " " << i;
    }
  }
}
