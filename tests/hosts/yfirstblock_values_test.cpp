// Values a host sets between the activation and the first block are where that block starts,
// not the end of a glide from the values of the set-up: the render is the one the same values
// give when they were in place before the set-up, through VST2 and VST3 at every block size,
// and the same at every block size.
// A host's change at a sample lands at that sample, with the same ramp at every block size,
// through both kinds and in real time as offline. The real library through its adapters.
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
#include "hosts/lock_held_elsewhere.h"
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
// A render with a change: past the change, its ramp and the longest latency but Liquid's.
constexpr int32_t kChangeLength = 10240;
// Inside a block at every block size of the table (4500 = 642 x 7 + 6 = 8 x 512 + 404).
constexpr int32_t kChangeAt = 4500;

struct ModeCase {
  const char* name;
  double mode;
};

// With and without latency (Spectrum 2048, Multi 3072).
const ModeCase kModes[] = {{"Stereo", 3 / 15.0},   {"Filter", 0.0},   {"Follower", 7 / 15.0},
                           {"Redux", 1.0},         {"Spectrum", 1 / 15.0}, {"Multi", 9 / 15.0}};
const int32_t kBlocks[] = {1, 7, 64, 512, 4096};

int32_t MultiRow(YAudioPlugin* plugin, const char* name) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (multi->Name == YString::ConstructFromAscii(name)) return plugin->GetParameterRowIndex(&multi->GetValueParameter());
  }
  return -1;
}

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kChangeLength);
  return signal;
}

// A render: the mode, A/B at 1 before it, and perhaps A/B to 0 at kChangeAt.
struct Request {
  double mode;
  int32_t block;
  bool beforeSetUp = false;
  bool offline = true;
  bool change = false;
  int32_t length = kLength;
  // The start of a block that meets a set-up (another thread holds the processing lock).
  int32_t busyAt = -1;
};

// What the host does before its render: the values after the activation, or (before set) the
// values and then a deactivation and activation, whose set-up starts from them. In real time
// the drive has made the mode ready before the blocks, which then run back to back.
std::vector<float> RenderVST3(const Request& r) {
  const int32_t block = r.block;
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  vst3test::Handler handler;
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  vst3test::AdapterHolder holder(made);
  made->initialize(nullptr);
  made->setComponentHandler(&handler);
  const vst::int32 kind = r.offline ? vst::kOffline : vst::kRealtime;
  vst::ProcessSetup setup{kind, vst::kSample32, std::max(block, 64), kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  const int32_t modeRow = MultiRow(plugin, "Mode");
  const int32_t abRow = MultiRow(plugin, "A/B");
  EXPECT_GE(modeRow, 0);
  EXPECT_GE(abRow, 0);
  if (modeRow < 0 || abRow < 0) return {};
  made->setParamNormalized(static_cast<vst::ParamID>(modeRow), r.mode);
  made->setParamNormalized(static_cast<vst::ParamID>(abRow), 1.0);
  yeventpump::SettleAfterHostChange(plugin);
  if (r.beforeSetUp) {
    made->setProcessing(0);
    made->setActive(0);
    made->setActive(1);
    made->setProcessing(1);
  }
  std::vector<std::vector<float>> channels(6, std::vector<float>(static_cast<size_t>(block)));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  if (!r.offline) {
    EXPECT_TRUE(yeventpump::AwaitPrepared(60000));
  }
  vst3test::Changes none;
  vst3test::Changes change;
  change.Add(static_cast<vst::ParamID>(abRow), kChangeAt % block, 0.0);
  std::vector<float> out;
  for (int32_t at = 0; at < r.length; at += block) {
    const int32_t n = std::min(block, r.length - at);
    for (int k = 0; k < 4; ++k) {
      const std::vector<float>& feed = Input().Channel(k);
      std::copy_n(feed.begin() + at, n, channels[static_cast<size_t>(k)].begin());
    }
    vst::AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
    vst::ProcessData data{};
    data.processMode = kind;
    data.numSamples = n;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = buses + 2;
    data.inputParameterChanges = r.change && at == kChangeAt / block * block ? &change : &none;
    if (at == r.busyAt) {
      const testhost::LockHeldElsewhere setUp(plugin->GetProcessingLock());
      holder->process(data);
    } else {
      holder->process(data);
    }
    out.insert(out.end(), channels[4].begin(), channels[4].begin() + n);
  }
  yeventpump::Withdraw(plugin);
  made->setComponentHandler(nullptr);
  return out;
}

// A VST2 host splits its block at the change and sets the value before the block it starts.
std::vector<float> RenderVST2(const Request& r) {
  const int32_t block = r.block;
  vst2test::OfflineProduct product(kRate, block,
                                   r.offline ? vst2::kVstProcessLevelOffline : vst2::kVstProcessLevelRealtime);
  if (product.effect == nullptr) return {};
  YAudioPlugin* plugin = product.plugin;
  vst2::AEffect* effect = product.effect;
  const int32_t modeRow = MultiRow(plugin, "Mode");
  const int32_t abRow = MultiRow(plugin, "A/B");
  EXPECT_GE(modeRow, 0);
  EXPECT_GE(abRow, 0);
  std::vector<float> out;
  if (modeRow >= 0 && abRow >= 0) {
    effect->setParameter(effect, modeRow, static_cast<float>(r.mode));
    effect->setParameter(effect, abRow, 1.0f);
    yeventpump::SettleAfterHostChange(plugin);
    if (r.beforeSetUp) product.Restart();
    if (!r.offline) {
      EXPECT_TRUE(yeventpump::AwaitPrepared(60000));
    }
    std::vector<std::vector<float>> in(4, std::vector<float>(static_cast<size_t>(block)));
    std::vector<std::vector<float>> o(2, std::vector<float>(static_cast<size_t>(block)));
    float* inputs[4];
    float* outputs[2];
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = o[static_cast<size_t>(k)].data();
    for (int32_t at = 0; at < r.length;) {
      int32_t n = std::min(block, r.length - at);
      if (r.change && at < kChangeAt && at + n > kChangeAt) n = kChangeAt - at;
      if (r.change && at == kChangeAt) effect->setParameter(effect, abRow, 0.0f);
      for (int k = 0; k < 4; ++k) {
        const std::vector<float>& feed = Input().Channel(k);
        std::copy_n(feed.begin() + at, n, in[static_cast<size_t>(k)].begin());
      }
      if (at == r.busyAt) {
        const testhost::LockHeldElsewhere setUp(plugin->GetProcessingLock());
        effect->processReplacing(effect, inputs, outputs, n);
      } else {
        effect->processReplacing(effect, inputs, outputs, n);
      }
      out.insert(out.end(), o[0].begin(), o[0].begin() + n);
      at += n;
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

using Render = std::vector<float> (*)(const Request&);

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
  const std::vector<float> reference = RenderVST3({c.mode, 4096, true});
  ASSERT_EQ(reference.size(), static_cast<size_t>(kLength)) << c.name;
  const double peak = *std::max_element(reference.begin(), reference.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_GT(std::fabs(peak), 1e-3) << c.name << ": the render is silent";
  for (const int32_t block : kBlocks) {
    const std::vector<float> set = kind.render({c.mode, block, false});
    const std::vector<float> setUp = kind.render({c.mode, block, true});
    ASSERT_EQ(set.size(), static_cast<size_t>(kLength)) << c.name << " " << kind.name << " " << block;
    size_t at = 0;
    // Bit for bit: the first block starts where a set-up with the values would.
    EXPECT_EQ(DifferenceDb(set, setUp, at), -INFINITY)
        << c.name << " " << kind.name << " block " << block << " from sample " << at;
    // Sub-blocks of other lengths change the arithmetic, no more.
    EXPECT_LT(DifferenceDb(set, reference, at), -120.0)
        << c.name << " " << kind.name << " block " << block << " from sample " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndKinds, FirstBlockValues,
                         ::testing::Combine(::testing::ValuesIn(kModes), ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<ModeCase, Kind>>& param) {
                           return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
                         });

// How a mode's render follows a change at every block size.
enum class Follows {
  // Bit for bit at the block sizes that are multiples of the ramp's grid (64, 512, 4096),
  // through both kinds; blocks of 1 and 7 split the grid's cells, which moves what a module
  // reads once per sub-block by part of a step.
  kGrid,
  // As kGrid, and at blocks of 1 and 7 within what sub-blocks of other lengths do to the
  // arithmetic.
  kGridFine,
  // Bit for bit at every block size (what reads the ramp follows its line; a path that comes
  // back from silence replays the ramp from there once its latency has passed).
  kLine,
  // Follower: its detector's sub-blocks move the result by -70 dB through VST2, whose host
  // splits its block at the change.
  kNear,
};

class ChangeAtASample : public testing::TestWithParam<int32_t> {};

// Every mode: A/B at 1 before the render goes to 0 at kChangeAt. Nothing changes before that
// sample, and the ramp from there is the same whatever the block size and the interface.
TEST_P(ChangeAtASample, LandsThereWithTheSameRampAtEveryBlockSizeThroughBothKinds) {
  // Filter, Spectrum, Morph, Stereo; Pan, Transients, Dynamics, Follower; Liquid, Multi,
  // Diffuser, Wash; Blur, Pitch, Shift, Redux.
  static const Follows kFollows[16] = {
      Follows::kGridFine, Follows::kGrid, Follows::kLine, Follows::kGrid,
      Follows::kGrid,     Follows::kGrid, Follows::kGrid, Follows::kNear,
      Follows::kLine,     Follows::kGrid, Follows::kLine, Follows::kLine,
      Follows::kLine,     Follows::kLine, Follows::kLine, Follows::kLine};
  const int32_t m = GetParam();
  const Follows follows = kFollows[m];
  const struct {
    const char* name;
    Render render;
  } kinds[] = {{"VST2", &RenderVST2}, {"VST3", &RenderVST3}};
  Request request{m / 15.0, 4096};
  request.length = kChangeLength;
  const std::vector<float> still = RenderVST3(request);
  request.change = true;
  const std::vector<float> reference = RenderVST3(request);
  ASSERT_EQ(reference.size(), static_cast<size_t>(kChangeLength));
  size_t first = 0;
  DifferenceDb(reference, still, first);
  EXPECT_GE(first, static_cast<size_t>(kChangeAt)) << "the change shows before its sample";
  for (const auto& kind : kinds) {
    for (const int32_t block : kBlocks) {
      request.block = block;
      const std::vector<float> out = kind.render(request);
      ASSERT_EQ(out.size(), static_cast<size_t>(kChangeLength)) << kind.name << " " << block;
      // Before its sample the render is the one without the change (at another block size,
      // within what sub-blocks of other lengths do to the arithmetic).
      const std::vector<float> before(out.begin(), out.begin() + kChangeAt);
      EXPECT_LT(DifferenceDb(before, still, first), -120.0) << kind.name << " block " << block << " at " << first;
      size_t at = 0;
      const double across = DifferenceDb(out, reference, at);
      if (follows == Follows::kNear) {
        EXPECT_LT(across, -35.0) << kind.name << " block " << block << " from sample " << at;
      } else if (follows == Follows::kLine || block % YAudioPlugin::kRampGrid == 0) {
        EXPECT_EQ(across, -INFINITY) << kind.name << " block " << block << " from sample " << at;
      } else if (follows == Follows::kGridFine) {
        EXPECT_LT(across, -120.0) << kind.name << " block " << block << " from sample " << at;
      } else {
        EXPECT_LT(across, -35.0) << kind.name << " block " << block << " from sample " << at;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SixteenModes, ChangeAtASample, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int32_t>& mode) {
                           return "Mode" + std::to_string(mode.param);
                         });

// A block that meets a set-up is not processed: it passes the input on as it came in the
// latency the host was told ago, in time with the processed blocks around it, which the host
// shifts back by that latency (undelayed it would jump by the whole latency and back), in
// real time and offline, through both kinds.
TEST(BlockBesideASetUp, PassesTheInputOnInTimeWithTheLatency) {
  const struct {
    const char* name;
    Render render;
  } kinds[] = {{"VST2", &RenderVST2}, {"VST3", &RenderVST3}};
  const struct {
    const char* name;
    double mode;
    int32_t latency;
  } modes[] = {{"Multi", 9 / 15.0, 3072}, {"Spectrum", 1 / 15.0, 2048}, {"Stereo", 3 / 15.0, 0}};
  constexpr int32_t kBlock = 256;
  constexpr int32_t kBusyAt = 16 * kBlock;
  for (const auto& m : modes) {
    for (const auto& kind : kinds) {
      for (const bool offline : {true, false}) {
        Request request{m.mode, kBlock};
        request.offline = offline;
        request.busyAt = kBusyAt;
        const std::vector<float> out = kind.render(request);
        ASSERT_EQ(out.size(), static_cast<size_t>(kLength)) << m.name << " " << kind.name;
        int32_t wrong = 0;
        for (int32_t i = kBusyAt; i < kBusyAt + kBlock; ++i) {
          if (out[static_cast<size_t>(i)] != Input().left[static_cast<size_t>(i - m.latency)]) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << m.name << " " << kind.name << (offline ? " offline" : " real time");
      }
    }
  }
}

}  // namespace
