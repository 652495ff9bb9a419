// Values a host sets between the activation and the first block are where that block starts,
// not the end of a glide from the values of the set-up: the render is the one the same values
// give when they were in place before the set-up, through VST2 and VST3 at every block size,
// and (where the mode itself renders alike at every block size) the same at every block size.
// The real library through its adapters, rendering offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "hosts/host_signal.h"
#include "hosts/vst2/vst2_product_rig.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"

namespace {

namespace vst = platform::vst3;
namespace vst2 = platform::vst2;

constexpr double kRate = 48000;
// Past the longest first block the plug-in cuts (1024) and the longest latency of the table.
constexpr int32_t kLength = 6144;

struct ModeCase {
  const char* name;
  double mode;
  // Whether the mode renders alike at every block size (Redux's rate reducer does not yet).
  bool acrossBlocks;
};

// With and without latency (Spectrum 2048, Multi 3072).
const ModeCase kModes[] = {{"Stereo", 3 / 15.0, true},   {"Filter", 0.0, true},
                           {"Follower", 7 / 15.0, true}, {"Redux", 1.0, false},
                           {"Spectrum", 1 / 15.0, true}, {"Multi", 9 / 15.0, true}};
const int32_t kBlocks[] = {1, 7, 64, 512, 4096};

int32_t MultiRow(YAudioPlugin* plugin, const char* name) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (multi->Name == YString::ConstructFromAscii(name)) return plugin->GetParameterRowIndex(&multi->GetValueParameter());
  }
  return -1;
}

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kLength);
  return signal;
}

// What the host does before its render: the values after the activation, or (before set) the
// values and then a deactivation and activation, whose set-up starts from them.
std::vector<float> RenderVST3(const ModeCase& c, int32_t block, bool beforeSetUp) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  vst3test::Handler handler;
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  vst3test::AdapterHolder holder(made);
  made->initialize(nullptr);
  made->setComponentHandler(&handler);
  vst::ProcessSetup setup{vst::kOffline, vst::kSample32, std::max(block, 64), kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  const int32_t modeRow = MultiRow(plugin, "Mode");
  const int32_t abRow = MultiRow(plugin, "A/B");
  EXPECT_GE(modeRow, 0);
  EXPECT_GE(abRow, 0);
  if (modeRow < 0 || abRow < 0) return {};
  made->setParamNormalized(static_cast<vst::ParamID>(modeRow), c.mode);
  made->setParamNormalized(static_cast<vst::ParamID>(abRow), 1.0);
  yeventpump::SettleAfterHostChange(plugin);
  if (beforeSetUp) {
    made->setProcessing(0);
    made->setActive(0);
    made->setActive(1);
    made->setProcessing(1);
  }
  std::vector<std::vector<float>> channels(6, std::vector<float>(static_cast<size_t>(block)));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  vst3test::Changes none;
  std::vector<float> out;
  for (int32_t at = 0; at < kLength; at += block) {
    const int32_t n = std::min(block, kLength - at);
    for (int k = 0; k < 4; ++k) {
      const std::vector<float>& feed = Input().Channel(k);
      std::copy_n(feed.begin() + at, n, channels[static_cast<size_t>(k)].begin());
    }
    vst::AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
    vst::ProcessData data{};
    data.processMode = vst::kOffline;
    data.numSamples = n;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = buses + 2;
    data.inputParameterChanges = &none;
    holder->process(data);
    out.insert(out.end(), channels[4].begin(), channels[4].begin() + n);
  }
  yeventpump::Withdraw(plugin);
  made->setComponentHandler(nullptr);
  return out;
}

std::vector<float> RenderVST2(const ModeCase& c, int32_t block, bool beforeSetUp) {
  vst2test::OfflineProduct product(kRate, block);
  if (product.effect == nullptr) return {};
  YAudioPlugin* plugin = product.plugin;
  vst2::AEffect* effect = product.effect;
  const int32_t modeRow = MultiRow(plugin, "Mode");
  const int32_t abRow = MultiRow(plugin, "A/B");
  EXPECT_GE(modeRow, 0);
  EXPECT_GE(abRow, 0);
  std::vector<float> out;
  if (modeRow >= 0 && abRow >= 0) {
    effect->setParameter(effect, modeRow, static_cast<float>(c.mode));
    effect->setParameter(effect, abRow, 1.0f);
    yeventpump::SettleAfterHostChange(plugin);
    if (beforeSetUp) product.Restart();
    std::vector<std::vector<float>> in(4, std::vector<float>(static_cast<size_t>(block)));
    std::vector<std::vector<float>> o(2, std::vector<float>(static_cast<size_t>(block)));
    float* inputs[4];
    float* outputs[2];
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = o[static_cast<size_t>(k)].data();
    for (int32_t at = 0; at < kLength; at += block) {
      const int32_t n = std::min(block, kLength - at);
      for (int k = 0; k < 4; ++k) {
        const std::vector<float>& feed = Input().Channel(k);
        std::copy_n(feed.begin() + at, n, in[static_cast<size_t>(k)].begin());
      }
      effect->processReplacing(effect, inputs, outputs, n);
      out.insert(out.end(), o[0].begin(), o[0].begin() + n);
    }
  }
  return out;
}

// The largest difference in dB below full scale (-inf when none), and where it first shows.
double DifferenceDb(const std::vector<float>& a, const std::vector<float>& b, size_t& first) {
  double largest = 0;
  first = a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = std::fabs(static_cast<double>(a[i]) - b[i]);
    if (d > 0 && first == a.size()) first = i;
    largest = std::max(largest, d);
  }
  return 20 * std::log10(largest);
}

using Render = std::vector<float> (*)(const ModeCase&, int32_t, bool);

struct Kind {
  const char* name;
  Render render;
};
const Kind kKinds[] = {{"VST2", &RenderVST2}, {"VST3", &RenderVST3}};

// The cases by name in the runner's lists.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

// One mode through one kind of adapter a test, so that the table's renders spread over the
// runner's processes.
class FirstBlockValues : public ::testing::TestWithParam<std::tuple<ModeCase, Kind>> {};

TEST_P(FirstBlockValues, ValuesSetBeforeTheFirstBlockAreItsStartAtEveryBlockSize) {
  const ModeCase& c = std::get<0>(GetParam());
  const Kind& kind = std::get<1>(GetParam());
  const std::vector<float> reference = RenderVST3(c, 4096, true);
  ASSERT_EQ(reference.size(), static_cast<size_t>(kLength)) << c.name;
  const double peak = *std::max_element(reference.begin(), reference.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_GT(std::fabs(peak), 1e-3) << c.name << ": the render is silent";
  for (const int32_t block : kBlocks) {
    const std::vector<float> set = kind.render(c, block, false);
    const std::vector<float> setUp = kind.render(c, block, true);
    ASSERT_EQ(set.size(), static_cast<size_t>(kLength)) << c.name << " " << kind.name << " " << block;
    size_t at = 0;
    // Bit for bit: the first block starts where a set-up with the values would.
    EXPECT_EQ(DifferenceDb(set, setUp, at), -INFINITY)
        << c.name << " " << kind.name << " block " << block << " from sample " << at;
    if (c.acrossBlocks) {
      // Sub-blocks of other lengths change the arithmetic, no more.
      EXPECT_LT(DifferenceDb(set, reference, at), -120.0)
          << c.name << " " << kind.name << " block " << block << " from sample " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndKinds, FirstBlockValues,
                         ::testing::Combine(::testing::ValuesIn(kModes), ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<ModeCase, Kind>>& param) {
                           return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
                         });

}  // namespace
