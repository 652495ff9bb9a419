/*
 * Checks how a channel mode maps the host's channels onto those the DSP sees and back again.
 * ResolveChannelMode first derives the effective mode and the channel counts from the settings.
 * ConvertChannelModeInput then fills a YChannelModeBlock with the arrays for the DSP, the DSP runs
 * on them, and ConvertChannelModeOutput finishes the host's outputs from the same block.
 * DoublingPlugin stands for the DSP: its factor of 2 tells processed signal from signal that was
 * only passed through. The later tests cover the channel counts at their limits and the saving and
 * loading of the surround settings.
 */
#include "plugin/ychannelmodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/yexception.h"
#include "io/yarchive.h"
#include "test_host.h"
#include "audio_plugin_probe.h"

namespace {

constexpr int32_t kN = 37;

// A plug-in whose DSP doubles every channel it is given, and that counts what the mode
// leaves to its bypass hook.
class DoublingPlugin : public testhost::GainPlugin {
 public:
  DoublingPlugin() : GainPlugin(2.0f) {}
  // Only records the call and leaves the output alone, so the samples checked by the tests come
  // from the conversion itself.
  void ProcessBypassed(float* output, int32_t n, int32_t channel) override {
    bypassed.push_back({output, n, channel});
  }
  void PrepareBlock(float** inputs, float** outputs, int32_t n) override {
    static_cast<void>(inputs);
    static_cast<void>(outputs);
    static_cast<void>(n);
    ++prepareCalls;
  }
  // The DSP: the converted arrays, the internal channel count.
  void Run(YChannelModeBlock& block, int32_t n) {
    // The count comes from the resolved mode, so ResolveChannelMode must have run before a block
    // is processed.
    seenChannels = GetInternalChannelCount();
    for (int32_t c = 0; c < seenChannels; ++c) {
      for (int32_t i = 0; i < n; ++i) block.outputs[c][i] = 2.0f * block.inputs[c][i];
    }
  }
  // One block as the tests drive it. The same YChannelModeBlock must go through all three steps,
  // because it carries the converted arrays from the input side to the output side.
  void Block(float** in, float** out, int32_t n) {
    YChannelModeBlock block;
    YAudioPluginProbe::ConvertChannelModeInput(*this, block, in, out, n);
    Run(block, n);
    YAudioPluginProbe::ConvertChannelModeOutput(*this, block, n);
  }

  struct Bypassed {
    float* output;
    int32_t n;
    int32_t channel;
  };
  std::vector<Bypassed> bypassed;
  int prepareCalls = 0;
  int32_t seenChannels = 0;
};

// One row of the stereo table. left and right include the doubling, so a term without the factor 2
// is signal that bypassed the DSP.
struct StereoCase {
  int32_t mode;
  int32_t dspChannels;
  // Expected left and right from the input pair.
  std::function<float(float, float)> left;
  std::function<float(float, float)> right;
  bool bypassHook;
};

// Both halves carry the factor 0.5, so Mid + Side is the left channel again and Mid - Side the
// right one, with no further scaling.
float Mid(float l, float r) { return (l + r) * 0.5f; }
float Side(float l, float r) { return (l - r) * 0.5f; }

}  // namespace

TEST(ChannelModes, EachStereoModeConvertsAKnownPairAsItsTableSays) {
  // In mode 3 only the middle is doubled: 0.8 and 0.4 have a middle of 0.6 and a side of 0.2,
  // which gives 1.4 on the left and 1.0 on the right. Modes 7 to 10 drop the unprocessed part
  // instead of passing it on; mode 10 puts the side on both outputs with opposite signs.
  const std::vector<StereoCase> cases = {
      {0, 2, [](float l, float) { return 2 * l; }, [](float, float r) { return 2 * r; }, false},
      {1, 1, [](float l, float) { return 2 * l; }, [](float, float r) { return r; }, true},
      {2, 1, [](float l, float) { return l; }, [](float, float r) { return 2 * r; }, true},
      {3, 1, [](float l, float r) { return 2 * Mid(l, r) + Side(l, r); },
       [](float l, float r) { return 2 * Mid(l, r) - Side(l, r); }, true},
      {4, 1, [](float l, float r) { return Mid(l, r) + 2 * Side(l, r); },
       [](float l, float r) { return Mid(l, r) - 2 * Side(l, r); }, true},
      {5, 2, [](float l, float) { return 2 * l; }, [](float, float r) { return 2 * r; }, false},
      {6, 2, [](float l, float) { return 2 * l; }, [](float, float r) { return -2 * r; }, false},
      {7, 1, [](float l, float) { return 2 * l; }, [](float, float) { return 0.0f; }, true},
      {8, 1, [](float, float) { return 0.0f; }, [](float, float r) { return 2 * r; }, true},
      {9, 1, [](float l, float r) { return 2 * Mid(l, r); },
       [](float l, float r) { return 2 * Mid(l, r); }, true},
      {10, 1, [](float l, float r) { return 2 * Side(l, r); },
       [](float l, float r) { return -2 * Side(l, r); }, true},
  };
  for (const StereoCase& c : cases) {
    SCOPED_TRACE(kChannelModeNames[c.mode]);
    DoublingPlugin plugin;
    plugin.ChannelMode = c.mode;
    plugin.BusChannelCount = 2;
    YAudioPluginProbe::ResolveChannelMode(plugin);
    EXPECT_EQ(plugin.EffectiveChannelMode, c.mode);
    EXPECT_EQ(plugin.ProcessChannelCount, 2);
    // The outputs start at 99, far from any expected value, so a sample that is never written
    // fails the comparison.
    std::vector<float> l(kN), r(kN), outL(kN, 99.0f), outR(kN, 99.0f);
    for (int32_t i = 0; i < kN; ++i) {
      l[i] = std::sin(0.3f * i) * 0.8f;
      r[i] = std::cos(0.17f * i) * 0.6f - 0.1f;
    }
    // The expectations use copies, since the conversion gets writable inputs and only modes 3 and
    // up are checked for leaving them alone.
    const std::vector<float> dryL = l, dryR = r;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.Block(in, out, kN);
    EXPECT_EQ(plugin.seenChannels, c.dspChannels);
    EXPECT_EQ(plugin.prepareCalls, 1);
    // The driver's arrays are never swapped.
    EXPECT_EQ(in[0], l.data());
    EXPECT_EQ(out[1], outR.data());
    for (int32_t i = 0; i < kN; ++i) {
      EXPECT_NEAR(outL[i], c.left(dryL[i], dryR[i]), 2e-7f) << i;
      EXPECT_NEAR(outR[i], c.right(dryL[i], dryR[i]), 2e-7f) << i;
    }
    // The hook runs once per block, and only in the modes where the DSP sees a single channel.
    ASSERT_EQ(plugin.bypassed.size(), c.bypassHook ? 1u : 0u);
    if (c.bypassHook) {
      // The channel is 1 in each of these modes, even in mode 2 where the right channel is the
      // processed one. The index thus follows the DSP's order, not the side in the host's pair.
      EXPECT_EQ(plugin.bypassed[0].channel, 1);
      EXPECT_EQ(plugin.bypassed[0].n, kN);
    }
    // The modes that copy the first bus leave the unconverted input available.
    if (c.mode >= 3) {
      for (int32_t i = 0; i < kN; ++i) EXPECT_EQ(l[i], dryL[i]);
    }
  }
}

TEST(ChannelModes, DryChannelIsDelayedLikeTheProcessing) {
  DoublingPlugin plugin;
  plugin.ChannelMode = kChannelModeLeft;
  YAudioPluginProbe::ResolveChannelMode(plugin);
  auto* line = new YDelayBuffer();
  // The right channel skips the DSP in this mode and must come out 5 samples late, to stay in step
  // with processing of that latency.
  line->SetDelay(5);
  plugin.UnprocessedDelayLines.Add(line);
  std::vector<float> l(kN, 0.25f), r(kN), outL(kN), outR(kN);
  // The ramp starts at 1 rather than 0, so the zeros from the empty delay line differ from real
  // samples. Output 5 is the first to carry signal, r[0] = 1, which is i - 4.
  for (int32_t i = 0; i < kN; ++i) r[i] = static_cast<float>(i + 1);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {outL.data(), outR.data()};
  plugin.Block(in, out, kN);
  for (int32_t i = 0; i < kN; ++i) {
    EXPECT_EQ(outL[i], 0.5f);
    EXPECT_EQ(outR[i], i < 5 ? 0.0f : static_cast<float>(i - 4)) << i;
  }
}

TEST(ChannelModes, SurroundPacksTheEnabledChannelsAndAppliesVolumes) {
  DoublingPlugin plugin;
  plugin.MaxChannelCount = 8;
  plugin.SurroundSettings.Resize(8);
  plugin.ChannelStride = 4;
  plugin.BusChannelCount = 4;
  plugin.ChannelMode = kChannelModeSurround;
  // Channels 0 and 3 are enabled. The DSP gets them packed together, so the host's channel 3
  // becomes its channel 1.
  const uint8_t mask[4] = {1, 0, 0, 1};
  const double volumes[4] = {1.0, 0.5, 1.0, 0.25};
  for (int32_t c = 0; c < 4; ++c) {
    plugin.SurroundSettings.channelsEnabled[c] = mask[c];
    plugin.SurroundSettings.channelVolumes[c] = volumes[c];
  }
  YAudioPluginProbe::ResolveChannelMode(plugin);
  EXPECT_EQ(plugin.ProcessChannelCount, 4);
  EXPECT_EQ(plugin.EnabledChannelCount, 2);
  EXPECT_EQ(plugin.GetInternalChannelCount(), 2);
  // The disabled channels travel through their own latency lines (bus-then-channel order).
  for (int32_t k = 0; k < 4; ++k) {
    auto* line = new YDelayBuffer();
    // There is a line for each of the four channels, though only channels 1 and 2 need one,
    // because lines are picked by channel position and not by a count of the disabled ones.
    line->SetDelay(3);
    plugin.UnprocessedDelayLines.Add(line);
  }
  std::vector<std::vector<float>> in(4, std::vector<float>(kN)), out(4, std::vector<float>(kN, 7.0f));
  float* inPtr[4];
  float* outPtr[4];
  for (int32_t c = 0; c < 4; ++c) {
    // At a given sample index no two channels have the same value, so a mixed-up channel shows.
    for (int32_t i = 0; i < kN; ++i) in[c][i] = static_cast<float>((c + 1) * 10 + i);
    inPtr[c] = in[c].data();
    outPtr[c] = out[c].data();
  }
  YChannelModeBlock block;
  YAudioPluginProbe::ConvertChannelModeInput(plugin, block, inPtr, outPtr, kN);
  // The packed entries are the host's own buffers: only pointers are rearranged, and the DSP
  // writes straight into the right output.
  EXPECT_EQ(block.inputs[0], in[0].data());
  EXPECT_EQ(block.inputs[1], in[3].data());
  EXPECT_EQ(block.outputs[1], out[3].data());
  plugin.Run(block, kN);
  YAudioPluginProbe::ConvertChannelModeOutput(plugin, block, kN);
  for (int32_t i = 0; i < kN; ++i) {
    EXPECT_EQ(out[0][i], 2.0f * in[0][i]);
    // Volumes apply after the DSP: the first sample of channel 3 is 40, doubled to 80 and scaled
    // to 20.
    EXPECT_EQ(out[3][i], 2.0f * in[3][i] * 0.25f);
    // A disabled channel still gets its volume. Sample 3 of channel 1 is the delayed 20 times 0.5,
    // that is 10, with no doubling.
    EXPECT_EQ(out[1][i], i < 3 ? 0.0f : in[1][i - 3] * 0.5f) << i;
    EXPECT_EQ(out[2][i], i < 3 ? 0.0f : in[2][i - 3]) << i;
  }
}

TEST(ChannelModes, SurroundVolumesApplyWithEveryChannelEnabled) {
  DoublingPlugin plugin;
  plugin.SurroundSettings.Resize(8);
  // Nothing has to be packed here, yet the volume must still reach the right output: 1 * 2 * 0.5 =
  // 1.
  plugin.SurroundSettings.channelVolumes[1] = 0.5;
  plugin.ChannelMode = kChannelModeSurround;
  plugin.BusChannelCount = 2;
  YAudioPluginProbe::ResolveChannelMode(plugin);
  EXPECT_EQ(plugin.EnabledChannelCount, 2);
  std::vector<float> l(kN, 1.0f), r(kN, 1.0f), outL(kN), outR(kN);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {outL.data(), outR.data()};
  plugin.Block(in, out, kN);
  EXPECT_EQ(outL[4], 2.0f);
  EXPECT_EQ(outR[4], 1.0f);
}

// The driver keeps a multichannel block on its own arrays only when every processed channel
// is enabled at unity; a channel past either array counts as enabled at unity, and a volume
// counts as unity when it is 1 as a float (the gain the conversion would apply).
TEST(ChannelModes, MultichannelBlockIsKeptOnlyWithEveryProcessedChannelEnabledAtUnity) {
  struct KeepCase {
    const char* name;
    int32_t processed;  // bus channels, within the stride of 4
    std::vector<uint8_t> enabled;
    std::vector<double> volumes;
    bool keeps;
  };
  // Flags and volumes are looked up separately, so either array may be the shorter one. 1 + 1e-12
  // rounds to 1 as a float, while 1 + 1e-6 does not, since floats just above 1 lie about 1.2e-7
  // apart. Entries past the processed count are ignored.
  const KeepCase cases[] = {
      {"all unity", 4, {1, 1, 1, 1}, {1.0, 1.0, 1.0, 1.0}, true},
      {"last disabled", 4, {1, 1, 1, 0}, {1.0, 1.0, 1.0, 1.0}, false},
      {"first volume", 4, {1, 1, 1, 1}, {0.5, 1.0, 1.0, 1.0}, false},
      {"last volume", 4, {1, 1, 1, 1}, {1.0, 1.0, 1.0, 0.25}, false},
      {"short arrays", 4, {1, 1}, {1.0}, true},
      {"no arrays", 3, {}, {}, true},
      {"flags shorter than volumes", 4, {1}, {1.0, 1.0, 1.0, 0.75}, false},
      {"volumes shorter than flags", 4, {1, 1, 1, 0}, {1.0}, false},
      {"disabled past processed", 2, {1, 1, 0, 0}, {1.0, 1.0, 0.5, 0.5}, true},
      {"volume one as a float", 2, {1, 1}, {1.0, 1.0 + 1e-12}, true},
      {"volume not one as a float", 2, {1, 1}, {1.0, 1.0 + 1e-6}, false},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoublingPlugin plugin;
    // The resolved fields are set directly instead of through ResolveChannelMode, which lets the
    // arrays keep the odd lengths of the table.
    plugin.EffectiveChannelMode = kChannelModeSurround;
    plugin.ChannelStride = 4;
    plugin.ProcessChannelCount = c.processed;
    YSurroundSettings& surround = plugin.SurroundSettings;
    surround.workingEnabled.Clear();
    for (const uint8_t flag : c.enabled) surround.workingEnabled.Add(flag);
    surround.channelVolumes.Clear();
    for (const double volume : c.volumes) surround.channelVolumes.Add(volume);
    EXPECT_EQ(YAudioPluginProbe::ChannelModeKeepsBlock(plugin), c.keeps);
  }
}

TEST(ChannelModes, SetUpResolvesAmbisonicsAndHoldsStoredCountsInRange) {
  struct Case {
    int32_t maxChannels, bus, order, custom;
    bool allOff;
    int32_t process, modeChannels, enabled;
  };
  // A stored order of 0 means 4 channels and 2 means 16. The process count is also held by the
  // bus, so a custom count of 500 on a bus of 64 gives 64. With all channels switched off, 16 are
  // still processed but the mode and enabled counts stay at 1, not 0.
  const Case cases[] = {
      {64, 16, 2, 10, false, 16, 16, 16},
      {64, 16, 2, 10, true, 16, 1, 1},
      {64, 64, 7, 10, false, 10, 10, 10},
      {64, 64, 9, 10, false, 10, 10, 10},    // an order beyond the table is the custom one
      {64, 64, -3, 10, false, 4, 4, 4},      // a negative order is order 0
      {64, 64, 7, 0, false, 1, 1, 1},        // a custom count of 0 processes one channel
      {64, 64, 7, 500, false, 64, 64, 64},
      {8, 100, 6, 10, false, 8, 8, 8},       // the bus is held at MaxChannelCount
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order << " " << c.custom << " " << c.bus);
    DoublingPlugin plugin;
    plugin.MaxChannelCount = c.maxChannels;
    plugin.SurroundSettings.Resize(c.maxChannels);
    if (c.allOff) {
      for (auto& e : plugin.SurroundSettings.channelsEnabled) e = 0;
    }
    plugin.SurroundSettings.ambisonicsOrder = c.order;
    plugin.SurroundSettings.ambisonicsCustomChannels = c.custom;
    plugin.ChannelMode = kChannelModeAmbisonics;
    plugin.BusChannelCount = c.bus;
    YAudioPluginProbe::ResolveChannelMode(plugin);
    EXPECT_LE(plugin.BusChannelCount, c.maxChannels);
    EXPECT_EQ(plugin.ProcessChannelCount, c.process);
    EXPECT_EQ(plugin.ModeChannelCount, c.modeChannels);
    EXPECT_EQ(plugin.EnabledChannelCount, c.enabled);
  }
  // With at most two channels there is no surround to resolve, so the effective mode falls back to
  // left/right while the chosen mode asks for surround.
  DoublingPlugin stereoOnly;
  stereoOnly.MaxChannelCount = 2;
  stereoOnly.ChannelMode = kChannelModeSurround;
  YAudioPluginProbe::ResolveChannelMode(stereoOnly);
  EXPECT_EQ(stereoOnly.EffectiveChannelMode, kChannelModeLeftRight);
}

namespace {

// Returns the child item with the volumes, or null if the store did not create one. The item
// belongs to the tree, so it is valid only as long as the tree is.
YXmlItem* Save(DoublingPlugin& plugin, YXmlItem& tree) {
  YArchive archive{YArchive::Storing, &tree};
  plugin.StoreSurroundSettings(plugin.SurroundSettings, archive);
  return tree.FindSubItem(YString("SurroundVolume"));
}

}  // namespace

TEST(ChannelModes, SurroundSettingsRoundTripAndDefaultsWriteNothing) {
  DoublingPlugin plugin;
  plugin.SurroundSettings.Resize(8);
  YXmlItem empty;
  // Settings at their defaults leave neither a child item nor an attribute behind.
  EXPECT_EQ(Save(plugin, empty), nullptr);
  EXPECT_EQ(empty.attributes.count, 0);

  plugin.SurroundSettings.channelsEnabled[2] = 0;
  plugin.SurroundSettings.channelVolumes[5] = 0.125;
  plugin.SurroundSettings.ambisonicsOrder = 7;
  plugin.SurroundSettings.ambisonicsCustomChannels = 6;
  YXmlItem tree;
  YXmlItem* volumes = Save(plugin, tree);
  ASSERT_NE(volumes, nullptr);
  // The mask is written as one character per channel from channel 0 up; the 0 in third place is
  // channel 2.
  EXPECT_EQ(tree.GetAttributeText(YHashedName("SurroundChannelsEnable"), YString()),
            YString("11011111"));
  // Only the volume that differs from 1 is written, so a single attribute stands for eight
  // channels.
  EXPECT_EQ(volumes->attributes.count, 1);

  DoublingPlugin loaded;
  // The arrays need their size before the load, which fills in existing channels; those without a
  // stored volume keep 1.0.
  loaded.SurroundSettings.Resize(8);
  YArchive load{0, &tree};
  loaded.StoreSurroundSettings(loaded.SurroundSettings, load);
  EXPECT_EQ(loaded.SurroundSettings.channelsEnabled[2], 0);
  EXPECT_EQ(loaded.SurroundSettings.channelsEnabled[3], 1);
  EXPECT_EQ(loaded.SurroundSettings.channelVolumes[5], 0.125);
  EXPECT_EQ(loaded.SurroundSettings.channelVolumes[4], 1.0);
  EXPECT_EQ(loaded.SurroundSettings.GetAmbisonicsChannelCount(), 6);
  loaded.ChannelMode = kChannelModeAmbisonics;
  loaded.BusChannelCount = 8;
  YAudioPluginProbe::ResolveChannelMode(loaded);
  // The custom count of 6 decides here, below the bus of 8.
  EXPECT_EQ(loaded.ProcessChannelCount, 6);
}

TEST(ChannelModes, SurroundSettingsLoadChannelElementsShortMasksAndBadValues) {
  DoublingPlugin plugin;
  plugin.SurroundSettings.Resize(4);
  // Set to a non-default state before the load, so that a reset to the default would show as a
  // change from 0 to 1.
  plugin.SurroundSettings.channelsEnabled[3] = 0;
  YXmlItem tree;
  YVariant text;
  text.SetText(YString("0"));
  tree.SetAttribute(YHashedName("SurroundChannelsEnable"), text);
  YVariant order;
  // 12 is beyond the known orders and must load as kCustomOrder; the custom count of -4 below is
  // raised to 1, the smallest count allowed.
  order.SetInt32(12);
  tree.SetAttribute(YHashedName("AmbisonicsOrder"), order);
  YVariant custom;
  custom.SetInt32(-4);
  tree.SetAttribute(YHashedName("AmbisonicsCustomChannels"), custom);
  YXmlItem* volumes = tree.AppendSubItem(YString("SurroundVolume"));
  YVariant value;
  value.SetDouble(0.75);
  // Volumes may also come as one child element per channel with a value attribute, besides the
  // attribute form that saving writes.
  volumes->AppendSubItem(YString("Channel1"))->SetAttribute(YHashedName("value"), value);
  YArchive load{0, &tree};
  plugin.StoreSurroundSettings(plugin.SurroundSettings, load);
  // A text shorter than the mask leaves the rest as it was.
  EXPECT_EQ(plugin.SurroundSettings.channelsEnabled[0], 0);
  EXPECT_EQ(plugin.SurroundSettings.channelsEnabled[1], 1);
  EXPECT_EQ(plugin.SurroundSettings.channelsEnabled[3], 0);
  EXPECT_EQ(plugin.SurroundSettings.channelVolumes[1], 0.75);
  EXPECT_EQ(plugin.SurroundSettings.ambisonicsOrder, YSurroundSettings::kCustomOrder);
  EXPECT_EQ(plugin.SurroundSettings.ambisonicsCustomChannels, 1);

  YXmlItem bad;
  // A channel element that lacks its value is an error, not a default: the load throws, unlike an
  // absent attribute for a whole setting.
  bad.AppendSubItem(YString("SurroundVolume"))->AppendSubItem(YString("Channel0"));
  YArchive loadBad{0, &bad};
  try {
    plugin.StoreSurroundSettings(plugin.SurroundSettings, loadBad);
    FAIL() << "a channel element without a value loads";
  } catch (const YException& e) {
    // FindNoCase gives -1 when the text is not found, so any other result means that the message
    // names the missing attribute as the cause.
    EXPECT_NE(e.message.FindNoCase(YString("Could not find required attribute")), -1);
  }
}
