/*
 * Resolves the channel mode at set-up, wraps a block's processing in the conversion to that mode
 * and back, and stores the surround settings. ResolveChannelMode fixes the effective mode and the
 * channel counts the conversions read. Per block, ConvertChannelModeInput fills a
 * YChannelModeBlock with the pointers the processing runs on, and ConvertChannelModeOutput must
 * follow the processing with the same block. Stereo modes bring the wanted channel to slot 0;
 * multichannel modes pack the enabled channels to the front. A loaded enable mask reaches the
 * processing only once the working copy is refreshed, while loaded volumes are read directly.
 */
#include "plugin/ychannelmodes.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"
#include "io/yarchive.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ychannelmodekeep.h"

// Indexed by YChannelMode, as are the three tables below: a new mode needs its entry at the same
// place in all four. The order of the modes matters too, since the code tests for ranges of them.
const char* const kChannelModeNames[kChannelModeCount] = {
    "Left + Right",       "Left",
    "Right",              "Mono",
    "Stereo",             "Mono + Stereo",
    "Left + Right (neg)", "Left & zero Right",
    "Right & zero Left",  "Mono & zero Stereo",
    "Stereo & zero Mono", "Surround",
    "Ambisonics"};

namespace {

// Channels the DSP runs on. The 8 and 64 are only starting values: ResolveChannelMode replaces
// them by the ambisonics order, a nested child's bus width or the number of enabled channels.
constexpr int32_t kModeLimits[kChannelModeCount] = {2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 8, 64};
constexpr int32_t kModeProcessCaps[kChannelModeCount] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 64};
constexpr int32_t kModeMidSide[kChannelModeCount] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0};

bool IsModeIndex(int32_t mode) { return mode >= 0 && mode < kChannelModeCount; }

// Sets an array to count copies of value; the inline part holds up to 8, beyond that the
// capacity is the next power of two.
template <typename T>
void FillArray(YArray<T, 8>& array, int32_t count, T value) {
  array.Clear(false, false);
  array.SetCapacity(YArray<T, 8>::FittedCapacity(count));
  for (int32_t i = 0; i < count; ++i) array.Add(value);
}

void ClearFloats(float* x, int32_t n) {
  if (x != nullptr && n > 0) std::memset(x, 0, static_cast<size_t>(n) * sizeof(float));
}

// Modes whose processed first channel is the right (or side) channel.
bool SwapsPair(int32_t mode) {
  // Must name the same modes whose inputs ConvertChannelModeInput swaps: the outputs are swapped,
  // and both are swapped back, on this answer alone.
  return mode == kChannelModeRight || mode == kChannelModeStereo ||
         mode == kChannelModeRightZeroLeft || mode == kChannelModeStereoZeroMono;
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// An index outside the table answers as left + right does: 2 channels, a cap of 2 and no mid/side.
int32_t GetChannelModeLimit(int32_t mode) { return IsModeIndex(mode) ? kModeLimits[mode] : 2; }
int32_t GetChannelModeProcessCap(int32_t mode) {
  return IsModeIndex(mode) ? kModeProcessCaps[mode] : 2;
}
int32_t GetChannelModeMidSideMarker(int32_t mode) {
  return IsModeIndex(mode) ? kModeMidSide[mode] : 0;
}

// ---- YSurroundSettings ----

void YSurroundSettings::Resize(int32_t channelCount) {
  if (channelCount < 0) channelCount = 0;
  FillArray<uint8_t>(channelsEnabled, channelCount, 1);
  FillArray<double>(channelVolumes, channelCount, 1.0);
  RefreshWorkingCopy();
}

// The copy may differ from the flags: ResolveChannelMode can force a channel on in it, and that
// must not reach the flags that are stored.
void YSurroundSettings::RefreshWorkingCopy() {
  FillArray<uint8_t>(workingEnabled, channelsEnabled.GetCount(), 1);
  for (int32_t c = 0; c < channelsEnabled.GetCount(); ++c) workingEnabled[c] = channelsEnabled[c];
  NoteChanged();
}

int32_t YSurroundSettings::GetAmbisonicsChannelCount() const {
  // Stored orders and counts come from files: out-of-range values are held at the ends.
  const int32_t order = ClampInt(ambisonicsOrder, 0, kCustomOrder);
  if (order == kCustomOrder) return ClampInt(ambisonicsCustomChannels, 1, kMaximumChannels);
  // Index 0 is the first order: 4 channels.
  return (order + 2) * (order + 2);
}

// The scratch copy lives as long as the block object, so that the dry paths can still read the
// unconverted input after the processing.
YChannelModeBlock::~YChannelModeBlock() { YScratchBuffer::Release(scratch); }

// ---- resolution at set-up ----

int32_t YAudioPlugin::GetInternalChannelCount() const {
  // A mid-only mode on a stereo bus puts 2 channels through the mode but runs the DSP on 1, so
  // this gives 1.
  return ProcessChannelCount < ModeChannelCount ? ProcessChannelCount : ModeChannelCount;
}

// Works from the bus width, the chosen mode and the surround settings, in that order, as the later
// counts are cut from the earlier ones. ChannelMode keeps the user's choice; a fallback shows only
// in EffectiveChannelMode.
void YAudioPlugin::ResolveChannelMode() {
  // The surround settings are sized to MaxChannelCount, so no bus may offer more channels
  // than they describe.
  if (BusChannelCount > MaxChannelCount) BusChannelCount = MaxChannelCount;
  if (BusChannelCount < 1) BusChannelCount = 1;
  int32_t mode = IsModeIndex(ChannelMode) ? ChannelMode : kChannelModeLeftRight;
  // A plug-in of at most two channels has no use for the multichannel modes, so they fall back to
  // left + right.
  if (MaxChannelCount < 3 && mode > kChannelModeStereoZeroMono) mode = kChannelModeLeftRight;
  EffectiveChannelMode = mode;
  ModeChannelCount = kModeLimits[mode];
  const int32_t cap = kModeProcessCaps[mode];
  ProcessChannelCount = BusChannelCount < cap ? BusChannelCount : cap;
  const bool multichannel = mode >= kChannelModeSurround;
  // A nested child takes its bus as wide as it is, without the limit of 8 or of the ambisonics
  // order. The enabled channels still cut its ModeChannelCount below.
  if (multichannel && (flagsA & kNestedChild) != 0) {
    ProcessChannelCount = BusChannelCount;
    ModeChannelCount = BusChannelCount;
  } else {
    if (mode == kChannelModeAmbisonics) {
      ModeChannelCount = SurroundSettings.GetAmbisonicsChannelCount();
    } else if (mode == kChannelModeSurround) {
      ModeChannelCount = 8;
    }
    if (multichannel) {
      // A 12-channel bus at order index 1 (9 channels) gets 9 processed channels, and a 6-channel
      // bus keeps its 6.
      ProcessChannelCount = BusChannelCount < ModeChannelCount ? BusChannelCount : ModeChannelCount;
    }
  }
  if (multichannel) {
    // Copies the flags afresh, which also drops a channel that an earlier call forced on.
    SurroundSettings.RefreshWorkingCopy();
    int32_t enabled = 0;
    for (int32_t c = 0; c < ProcessChannelCount; ++c) enabled += SurroundSettings.IsWorkingEnabled(c) ? 1 : 0;
    // The DSP needs at least one channel to run on, so with none enabled the first is turned on,
    // in the working copy only. It is a direct write to that copy, so it has to count the revision
    // on itself.
    if (enabled == 0) {
      if (SurroundSettings.workingEnabled.GetCount() > 0) SurroundSettings.workingEnabled[0] = 1;
      SurroundSettings.NoteChanged();
      enabled = 1;
    }
    EnabledChannelCount = enabled;
    // The packing leaves the DSP just the enabled channels: 8 channels with 2 disabled run as 6.
    if (ModeChannelCount > enabled) ModeChannelCount = enabled;
  }
}

// ---- the conversions around the processing ----

bool YAudioPlugin::ChannelModeKeepsBlock() const { return ychannelmodes::KeepsBlock(*this); }

// Leaves block.mode at -1 where nothing is converted, which makes ConvertChannelModeOutput return
// at once. PrepareBlock runs exactly once on each path, before samples or stereo pointers are
// changed.
void YAudioPlugin::ConvertChannelModeInput(YChannelModeBlock& block, float** inputs,
                                           float** outputs, int32_t n) {
  block.sourceInputs = inputs;
  block.sourceOutputs = outputs;
  block.inputs = inputs;
  block.outputs = outputs;
  block.mode = -1;
  const int32_t stride = ChannelStride;
  // The pointers lie bus after bus, stride apart: with a stride of 8, channel 1 of bus 2 is
  // pointer 17.
  const int32_t inputSlots = inputs != nullptr ? InputBusCount * stride : 0;
  const int32_t outputSlots = outputs != nullptr ? OutputBusCount * stride : 0;
  const int32_t mode = EffectiveChannelMode;
  // Left + right is not in this range: its channels are already what the DSP takes, so it goes the
  // unconverted way.
  const bool stereo = ProcessChannelCount == 2 && stride >= 2 && mode >= kChannelModeLeft &&
                      mode <= kChannelModeStereoZeroMono;
  // With every channel enabled the packing keeps the order; the volumes still apply.
  const bool multichannel = mode >= kChannelModeSurround;
  const bool fits = inputSlots <= YChannelModeBlock::kMaximumPointers &&
                    outputSlots <= YChannelModeBlock::kMaximumPointers && n > 0;
  if (!fits || (!stereo && !multichannel) || (multichannel && ychannelmodes::KeepsEveryChannel(*this))) {
    PrepareBlock(block.inputs, block.outputs, n);
    return;
  }
  block.mode = mode;
  // Local pointer arrays: swaps and packing never touch the driver's arrays.
  for (int32_t i = 0; i < inputSlots; ++i) block.inputPointers[i] = inputs[i];
  for (int32_t i = 0; i < outputSlots; ++i) block.outputPointers[i] = outputs[i];
  block.inputs = inputSlots > 0 ? block.inputPointers : nullptr;
  block.outputs = block.outputPointers;
  if (multichannel) {
    // Gets the pointers in bus order, before the packing moves them.
    PrepareBlock(block.inputs, block.outputs, n);
    PackEnabledChannels(block, n);
    return;
  }
  float** in = block.inputs;
  // From this mode on the conversion writes samples (encodes, negates or clears), so the first bus
  // gets its own copy to write to. Left and Right only choose or swap pointers and need none.
  // Further buses are not copied and are converted where they lie.
  if (mode >= kChannelModeMono && in != nullptr) {
    // The unconverted first bus stays available to the dry paths after the conversion.
    block.scratch = YScratchBuffer::Acquire(2 * n * static_cast<int32_t>(sizeof(float)));
    float* copy = block.scratch->data;
    CopyFloats(copy, in[0], n);
    CopyFloats(copy + n, in[1], n);
    in[0] = copy;
    in[1] = copy + n;
  }
  // Has to come before the loop, so that it still sees plain left and right.
  PrepareBlock(block.inputs, block.outputs, n);
  for (int32_t bus = 0; in != nullptr && bus < InputBusCount; ++bus) {
    float** c = in + static_cast<std::ptrdiff_t>(bus) * stride;
    switch (mode) {
      case kChannelModeRight:
        std::swap(c[0], c[1]);
        break;
      case kChannelModeMono:
      case kChannelModeMonoStereo:
      case kChannelModeMonoZeroStereo:
        YVectorKernels::EncodeMidSide(c[0], c[1], c[0], c[1], n);
        break;
      case kChannelModeStereo:
      case kChannelModeStereoZeroMono:
        // The encoding leaves mid in c[0] and side in c[1]; the swap then puts side in slot 0,
        // where a one-channel DSP reads.
        YVectorKernels::EncodeMidSide(c[0], c[1], c[0], c[1], n);
        std::swap(c[0], c[1]);
        break;
      case kChannelModeLeftRightNegated:
        YVectorKernels::Negate(c[1], n);
        break;
      case kChannelModeLeftZeroRight:
        // PassSecondChannel later passes this channel on to the output, so clearing it here is
        // what silences the other side there.
        ClearFloats(c[1], n);
        break;
      case kChannelModeRightZeroLeft:
        std::swap(c[0], c[1]);
        ClearFloats(c[1], n);
        break;
      default:
        break;
    }
  }
  // The outputs follow the inputs: in Right mode the DSP reads the right input from slot 0 and
  // writes slot 0 straight into the right output buffer.
  if (SwapsPair(mode)) {
    for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
      float** c = block.outputs + static_cast<std::ptrdiff_t>(bus) * stride;
      std::swap(c[0], c[1]);
    }
  }
}

// Moves pointers, not samples: with channels 0 and 2 of 3 enabled, slots 0 and 1 get the pointers
// of channels 0 and 2. Slot 2 keeps its old pointer, also channel 2's, so the processing must stay
// within ModeChannelCount.
void YAudioPlugin::PackEnabledChannels(YChannelModeBlock& block, int32_t n) {
  const int32_t stride = ChannelStride;
  const int32_t processed = ProcessChannelCount < stride ? ProcessChannelCount : stride;
  // With every channel enabled (every nested module's usual case) the packing keeps each
  // pointer where it is and no channel is written beside the processing.
  bool allEnabled = true;
  for (int32_t c = 0; c < processed && allEnabled; ++c) allEnabled = SurroundSettings.IsWorkingEnabled(c);
  if (allEnabled) return;
  // The disabled channels are written before the processing: delayed like it when there
  // is latency to match, else copied.
  for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
    // The driver's own arrays, as a disabled channel has no slot of its own after the packing.
    float** out = block.sourceOutputs + static_cast<std::ptrdiff_t>(bus) * stride;
    const bool hasInput = block.sourceInputs != nullptr && bus < InputBusCount;
    float** in = hasInput ? block.sourceInputs + static_cast<std::ptrdiff_t>(bus) * stride : nullptr;
    for (int32_t c = 0; c < processed; ++c) {
      if (SurroundSettings.IsWorkingEnabled(c) || out[c] == nullptr) continue;
      const int32_t line = bus * ProcessChannelCount + c;
      if (in == nullptr || in[c] == nullptr) {
        ClearFloats(out[c], n);
      } else if (UnprocessedDelayLines.GetCount() > line) {
        UnprocessedDelayLines[line]->Process(in[c], out[c], n);
      } else {
        CopyFloats(out[c], in[c], n);
      }
    }
  }
  auto pack = [&](float** local, float** source, int32_t busCount) {
    for (int32_t bus = 0; bus < busCount; ++bus) {
      float** to = local + static_cast<std::ptrdiff_t>(bus) * stride;
      float** from = source + static_cast<std::ptrdiff_t>(bus) * stride;
      int32_t k = 0;
      for (int32_t c = 0; c < processed; ++c) {
        // k moves on only at an enabled channel. Inputs and outputs go by the same flags, so slot
        // k means the same channel in both.
        if (SurroundSettings.IsWorkingEnabled(c)) to[k++] = from[c];
      }
    }
  };
  if (block.inputs != nullptr) pack(block.inputs, block.sourceInputs, InputBusCount);
  pack(block.outputs, block.sourceOutputs, OutputBusCount);
}

// Fills the channel that a one-channel mode does not process from its input, delayed to match the
// processed one where a line exists. It must run before the pointers are swapped back, while slot
// 1 still is the unprocessed channel.
void YAudioPlugin::PassSecondChannel(YChannelModeBlock& block, int32_t bus, int32_t n) {
  const int32_t stride = ChannelStride;
  float* out = block.outputs[static_cast<std::ptrdiff_t>(bus) * stride + 1];
  const bool hasInput = block.inputs != nullptr && bus < InputBusCount;
  if (out == nullptr) return;
  if (!hasInput) {
    ClearFloats(out, n);
  } else {
    const float* in = block.inputs[static_cast<std::ptrdiff_t>(bus) * stride + 1];
    // One line per bus that has one; a bus beyond the lines passes undelayed rather than
    // running a line that another bus already advanced this block.
    if (UnprocessedDelayLines.GetCount() > bus) {
      UnprocessedDelayLines[bus]->Process(in, out, n);
    } else {
      CopyFloats(out, in, n);
    }
  }
  ProcessBypassed(out, n, 1);
}

// Undoes the input conversion in reverse: first the second channel is filled in the DSP's order,
// then the pointers are swapped back, then mid and side are decoded to left and right.
void YAudioPlugin::ConvertChannelModeOutput(YChannelModeBlock& block, int32_t n) {
  const int32_t mode = block.mode;
  if (mode < 0 || n <= 0) return;
  const int32_t stride = ChannelStride;
  if (mode >= kChannelModeSurround) {
    // Volumes apply to every processed channel, enabled or not, at its own place.
    const int32_t processed = ProcessChannelCount < stride ? ProcessChannelCount : stride;
    for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
      // Takes the driver's arrays, where channel c still has its own place; in the packed ones
      // slot c may hold another channel.
      float** out = block.sourceOutputs + static_cast<std::ptrdiff_t>(bus) * stride;
      for (int32_t c = 0; c < processed; ++c) {
        const float gain = static_cast<float>(SurroundSettings.GetVolume(c));
        // Compared as float, just as KeepsEveryChannel does, so both agree on what unity is: a
        // volume of 1 + 1e-9 rounds to 1.0f and counts as unity.
        if (gain != 1.0f && out[c] != nullptr) ScaleFloats(out[c], out[c], n, gain);
      }
    }
    return;
  }
  for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
    float** out = block.outputs + static_cast<std::ptrdiff_t>(bus) * stride;
    float** in = block.inputs != nullptr && bus < InputBusCount
                     ? block.inputs + static_cast<std::ptrdiff_t>(bus) * stride
                     : nullptr;
    // The first group processes one channel and passes the other on; the second silences the
    // other. The remaining converted modes process both channels and need nothing here.
    switch (mode) {
      case kChannelModeLeft:
      case kChannelModeRight:
      case kChannelModeMono:
      case kChannelModeStereo:
      case kChannelModeLeftZeroRight:
      case kChannelModeRightZeroLeft:
        PassSecondChannel(block, bus, n);
        break;
      case kChannelModeMonoZeroStereo:
      case kChannelModeStereoZeroMono:
        // The unwanted part is silenced at the output rather than the input, so the decoding below
        // works from the processed part alone.
        ClearFloats(out[1], n);
        ProcessBypassed(out[1], n, 1);
        break;
      default:
        break;
    }
    // In Stereo mode slot 0 is the side, in the right buffer. The decoding takes mid first, so the
    // swap must come before it.
    if (SwapsPair(mode)) {
      if (in != nullptr) std::swap(in[0], in[1]);
      std::swap(out[0], out[1]);
    }
    if (mode == kChannelModeMono || mode == kChannelModeStereo || mode == kChannelModeMonoStereo ||
        mode == kChannelModeMonoZeroStereo || mode == kChannelModeStereoZeroMono) {
      YVectorKernels::DecodeMidSide(out[0], out[1], out[0], out[1], n);
    }
  }
}

// ---- the surround settings in a settings tree ----

void YAudioPlugin::StoreChannelVolumes(YArchive& archive, YArray<double, 8>& values,
                                       const YString& prefix, int32_t first, double defaultValue) {
  // One routine for both directions. A load takes a channel's value from a sub-item, else from an
  // attribute, else the default, so each entry is set whatever the tree holds.
  YXmlItem* element = archive.item;
  if (element == nullptr) return;
  for (int32_t i = 0; i < values.GetCount(); ++i) {
    YString name = prefix;
    name.Append(YString::FromInteger(static_cast<int64_t>(first) + i));
    const YHashedName key(name);
    if (archive.IsStoring()) {
      // Only values away from the default are written, as an absent one loads as the default. A
      // difference below 1e-10 is therefore lost on the way.
      if (std::fabs(values[i] - defaultValue) >= 1e-10) {
        YVariant v;
        v.SetDouble(values[i]);
        element->SetAttribute(key, v);
      }
    } else if (YXmlItem* channel = element->FindSubItem(name)) {
      values[i] = channel->GetRequiredAttribute(YHashedName("value")).ToDouble();
    } else if (element->HasAttribute(key)) {
      // Reads the attribute HasAttribute has just found, so no other lookup may come between the
      // two.
      values[i] = element->GetAttribute().ToDouble();
    } else {
      values[i] = defaultValue;
    }
  }
}

// A load writes channelsEnabled but not the working copy, so the enabled channels in use stay as
// they are until RefreshWorkingCopy runs.
void YAudioPlugin::StoreSurroundSettings(YSurroundSettings& surround, YArchive& archive) {
  YXmlItem* item = archive.item;
  if (item == nullptr) return;
  const YHashedName enableKey("SurroundChannelsEnable");
  const YHashedName orderKey("AmbisonicsOrder");
  const YHashedName customKey("AmbisonicsCustomChannels");
  YArray<uint8_t, 8>& mask = surround.channelsEnabled;
  if (archive.IsStoring()) {
    bool allEnabled = true;
    for (int32_t c = 0; c < mask.GetCount(); ++c) allEnabled = allEnabled && mask[c] != 0;
    // A mask with a disabled channel is stored as one digit per channel: six channels with the
    // fourth off give 111011. With all enabled nothing is written, and the load sets the flags to
    // 1.
    if (!allEnabled) {
      YString text;
      for (int32_t c = 0; c < mask.GetCount(); ++c) text.Append(YString(mask[c] != 0 ? "1" : "0"));
      YVariant v;
      v.SetText(text);
      item->SetAttribute(enableKey, v);
    }
    if (surround.ambisonicsOrder != 0) {
      YVariant v;
      v.SetInt32(surround.ambisonicsOrder);
      item->SetAttribute(orderKey, v);
    }
    if (surround.ambisonicsCustomChannels != YSurroundSettings::kDefaultCustomChannels) {
      YVariant v;
      v.SetInt32(surround.ambisonicsCustomChannels);
      item->SetAttribute(customKey, v);
    }
  } else {
    if (item->HasAttribute(enableKey)) {
      const YString text = item->GetAttribute().ToString();
      // Text beyond the mask is ignored, and flags beyond a shorter text keep their values. Any
      // character but 0 means enabled.
      const int32_t count = text.GetLength() < mask.GetCount() ? text.GetLength() : mask.GetCount();
      for (int32_t c = 0; c < count; ++c) mask[c] = text.GetAt(c) != u'0' ? 1 : 0;
    } else {
      for (int32_t c = 0; c < mask.GetCount(); ++c) mask[c] = 1;
    }
    // Orders and counts from a file are held within what the channel tables describe.
    const int32_t order = item->HasAttribute(orderKey) ? item->GetAttribute().ToInt() : 0;
    surround.ambisonicsOrder = ClampInt(order, 0, YSurroundSettings::kCustomOrder);
    // An absent count is the default as it stands, so that a tree that did not write it
    // reads back to the same settings; a stored one is held within the channels.
    if (item->HasAttribute(customKey)) {
      const int32_t custom = item->GetAttribute().ToInt();
      const int32_t most = MaxChannelCount < YSurroundSettings::kMaximumChannels
                               ? MaxChannelCount
                               : YSurroundSettings::kMaximumChannels;
      // A plug-in of 2 channels holds the count to 1 or 2; the inner test keeps the upper end from
      // falling below the lower one.
      surround.ambisonicsCustomChannels = ClampInt(custom, 1, most > 1 ? most : 1);
    } else {
      surround.ambisonicsCustomChannels = YSurroundSettings::kDefaultCustomChannels;
    }
  }
  const YString volumeName("SurroundVolume");
  // Adds the sub-item on a load too, which is why it is deleted again below in both directions
  // when it stays empty.
  YXmlItem* volumes = item->GetOrAddSubItem(volumeName);
  YArchive child = archive.ForChild(volumes);
  // A load that failed after its first volumes has changed those all the same.
  const bool loading = !archive.IsStoring();
  try {
    StoreChannelVolumes(child, surround.channelVolumes, YString("Channel"), 0, 1.0);
  } catch (...) {
    if (loading) surround.NoteChanged();
    if (volumes->attributes.count == 0 && volumes->subItems.count == 0) volumes->Delete();
    throw;
  }
  if (loading) surround.NoteChanged();
  if (volumes->attributes.count == 0 && volumes->subItems.count == 0) volumes->Delete();
}
