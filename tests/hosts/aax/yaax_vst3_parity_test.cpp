// The product through the AAX adapter and through the VST3 adapter: the same input,
// parameters and block size give the same output to the bit, and a state saved by either
// loads in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hosts/aax/aax_test_host.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "hosts/host_signal.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"

namespace {

namespace aax = platform::aax;
namespace vst = platform::vst3;
using hosttest::Signal;

constexpr double kRate = 48000;
constexpr int32_t kBlocks = 6;

// The AAX path: the adapter initialised by a host, run through its process procedure.
struct AAXPath {
  AAXPath() {
    controller.sampleRate = kRate;
    controller.withTransport = false;
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return;
    adapter = new YAudioPluginAAXAdapter(plugin);
    initialized = adapter->Initialize(&controller);
    // Rendered offline, as the VST3 path is: a change that the product takes up off the audio
    // thread (a mode switched by its multiparameter) is then in place before the next block
    // on both paths, not whenever the library's event drive comes round.
    if (initialized == aax::AAX_SUCCESS) adapter->NotificationReceived(aax::AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
  }
  ~AAXPath() {
    if (adapter != nullptr) adapter->Release();
  }
  void SetParameter(int32_t row, double value) {
    adapter->SetParameterNormalizedValue(aax::ParameterIDFromIndex(row).c_str(), value);
  }
  std::vector<float> Run(const Signal& signal, int32_t block) {
    std::vector<float> out;
    aaxtest::AlgorithmContext context(2, 1, 2, block);
    context.Bind(*adapter);
    const int32_t blocks = static_cast<int32_t>(signal.left.size()) / block;
    for (int32_t b = 0; b < blocks; ++b) {
      for (int32_t i = 0; i < block; ++i) {
        context.main[0][i] = signal.left[b * block + i];
        context.main[1][i] = signal.right[b * block + i];
        context.side[0][i] = signal.side[b * block + i];
      }
      void* contexts[] = {context.Context()};
      YAudioPluginAAXAdapter::ProcessContexts(contexts, contexts + 1);
      for (int32_t k = 0; k < 2; ++k) out.insert(out.end(), context.out[k].begin(), context.out[k].end());
    }
    return out;
  }
  std::vector<uint8_t> State() {
    uint32_t size = 0;
    EXPECT_EQ(adapter->GetChunkSize(YAudioPluginAAXAdapter::kStateChunkID, &size), aax::AAX_SUCCESS);
    aaxtest::ChunkBuffer chunk(size);
    EXPECT_EQ(adapter->GetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get()), aax::AAX_SUCCESS);
    return std::vector<uint8_t>(chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize,
                                chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize + size);
  }
  aax::AAX_Result Load(const std::vector<uint8_t>& state) {
    aaxtest::ChunkBuffer chunk(static_cast<uint32_t>(state.size()));
    chunk.Get()->fSize = static_cast<int32_t>(state.size());
    std::copy(state.begin(), state.end(), chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize);
    return adapter->SetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get());
  }

  aaxtest::TestController controller;
  YAudioPluginAAXAdapter* adapter = nullptr;
  aax::AAX_Result initialized = aax::AAX_ERROR_NULL_OBJECT;
};

// The VST3 path: set up, activated and processing; the side-chain bus carries the same
// channel on both sides (an AAX side-chain is one channel).
struct VST3Path {
  explicit VST3Path(int32_t block) : holder(nullptr) {
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return;
    holder.adapter = new yvst3::YAudioPluginVST3Adapter(plugin);
    holder->initialize(nullptr);
    vst::ProcessSetup setup{vst::kOffline, vst::kSample32, block, kRate};
    started = holder->setupProcessing(setup) == vst::kResultOk && holder->setActive(1) == vst::kResultOk &&
              holder->setProcessing(1) == vst::kResultOk;
  }
  void SetParameter(int32_t row, double value) { changes.Add(static_cast<vst::ParamID>(row), 0, value); }
  std::vector<float> Run(const Signal& signal, int32_t block) {
    std::vector<float> out;
    std::vector<std::vector<float>> channels(6, std::vector<float>(block));
    float* pointers[6];
    for (int k = 0; k < 6; ++k) pointers[k] = channels[k].data();
    vst::AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
    const int32_t blocks = static_cast<int32_t>(signal.left.size()) / block;
    for (int32_t b = 0; b < blocks; ++b) {
      for (int32_t i = 0; i < block; ++i) {
        channels[0][i] = signal.left[b * block + i];
        channels[1][i] = signal.right[b * block + i];
        channels[2][i] = channels[3][i] = signal.side[b * block + i];
      }
      vst::ProcessData data{};
      data.numSamples = block;
      data.numInputs = 2;
      data.numOutputs = 1;
      data.inputs = buses;
      data.outputs = buses + 2;
      // The parameter values go with the first block, at its start.
      if (b == 0 && !changes.queues.empty()) data.inputParameterChanges = &changes;
      EXPECT_EQ(holder->process(data), vst::kResultOk);
      for (int32_t k = 4; k < 6; ++k) out.insert(out.end(), channels[k].begin(), channels[k].end());
    }
    return out;
  }
  std::vector<uint8_t> State() {
    vst3test::Stream stream;
    EXPECT_EQ(holder->getState(&stream), vst::kResultOk);
    return stream.bytes;
  }
  vst::tresult Load(const std::vector<uint8_t>& state) {
    vst3test::Stream stream(state);
    return holder->setState(&stream);
  }

  vst3test::AdapterHolder holder;
  vst3test::Changes changes;
  bool started = false;
};

// Values for every host row, away from the defaults.
std::vector<double> ParameterValues(YAudioPluginAAXAdapter& adapter) {
  std::vector<double> values;
  const int32_t rows = adapter.GetPlugin()->GetPublicParameterCount();
  // On fifteenths, so that "Mode" (sixteen steps) takes each value as it is.
  for (int32_t row = 0; row < rows; ++row) {
    values.push_back(std::round((0.2 + 0.6 * ((row * 7) % 10) / 10.0) * 15.0) / 15.0);
  }
  return values;
}

// The largest difference of two renders once the changes have settled: the two adapters hand
// parameter changes over in their own ways (AAX at once, VST3 with the first block), so the
// product's parameter glides and the filter states they leave differ in their last bits
// until they have decayed.
double SettledDifference(const std::vector<float>& a, const std::vector<float>& b, int32_t block) {
  EXPECT_EQ(a.size(), b.size());
  double worst = 0;
  // At least the 512 samples of two glides, and at least the last block.
  const int32_t skipped = std::min((512 + block - 1) / block, kBlocks - 1);
  for (std::size_t i = static_cast<std::size_t>(2 * skipped * block); i < a.size() && i < b.size(); ++i) {
    worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
  }
  return worst;
}

}  // namespace

TEST(AAXAndVST3, TheSameInputGivesTheSameOutputToTheBit) {
  for (int32_t block : {64, 256, 1000}) {
    const Signal signal(block * kBlocks);
    AAXPath aaxPath;
    ASSERT_EQ(aaxPath.initialized, aax::AAX_SUCCESS);
    VST3Path vst3Path(block);
    ASSERT_TRUE(vst3Path.started);
    EXPECT_EQ(aaxPath.Run(signal, block), vst3Path.Run(signal, block)) << "block " << block;
  }
}

TEST(AAXAndVST3, TheSameInputAndParametersGiveTheSameOutputToTheBit) {
  for (int32_t block : {64, 256, 1000}) {
    // Past the latency of the mode the values select (Multi, whose linear-phase bands delay
    // the wet and the dry path by 3072 samples), so that both paths have sound to compare.
    const Signal signal(block * std::max(kBlocks, (4096 + block - 1) / block + 2));
    AAXPath aaxPath;
    ASSERT_EQ(aaxPath.initialized, aax::AAX_SUCCESS);
    VST3Path vst3Path(block);
    ASSERT_TRUE(vst3Path.started);
    const std::vector<double> values = ParameterValues(*aaxPath.adapter);
    for (int32_t row = 0; row < static_cast<int32_t>(values.size()); ++row) {
      aaxPath.SetParameter(row, values[row]);
      vst3Path.SetParameter(row, values[row]);
    }

    const std::vector<float> fromAAX = aaxPath.Run(signal, block);
    const std::vector<float> fromVST3 = vst3Path.Run(signal, block);
    ASSERT_EQ(fromAAX.size(), fromVST3.size());
    double energy = 0;
    for (float sample : fromAAX) energy += static_cast<double>(sample) * sample;
    EXPECT_GT(energy, 0.0) << block;
    EXPECT_EQ(fromAAX, fromVST3) << "block " << block;
  }
}

TEST(AAXAndVST3, AStateSavedByEitherLoadsInBoth) {
  const int32_t block = 256;
  AAXPath source;
  ASSERT_EQ(source.initialized, aax::AAX_SUCCESS);
  const std::vector<double> values = ParameterValues(*source.adapter);
  for (int32_t row = 0; row < static_cast<int32_t>(values.size()); ++row) source.SetParameter(row, values[row]);
  const Signal signal(block * kBlocks);
  const std::vector<float> expected = source.Run(signal, block);
  const std::vector<uint8_t> aaxState = source.State();

  // The AAX state in a fresh VST3 instance, and that instance's state in a fresh AAX one.
  VST3Path vst3Path(block);
  ASSERT_TRUE(vst3Path.started);
  ASSERT_EQ(vst3Path.Load(aaxState), vst::kResultOk);
  const std::vector<uint8_t> vst3State = vst3Path.State();
  AAXPath target;
  ASSERT_EQ(target.initialized, aax::AAX_SUCCESS);
  ASSERT_EQ(target.Load(vst3State), aax::AAX_SUCCESS);
  for (int32_t row = 0; row < static_cast<int32_t>(values.size()); ++row) {
    double a = -1;
    target.adapter->GetParameterNormalizedValue(aax::ParameterIDFromIndex(row).c_str(), &a);
    EXPECT_NEAR(a, values[row], 1e-6) << row;
  }
  // Both restored instances sound as the one that saved.
  EXPECT_LT(SettledDifference(vst3Path.Run(signal, block), expected, block), 1e-3);
  EXPECT_LT(SettledDifference(target.Run(signal, block), expected, block), 1e-3);
}
