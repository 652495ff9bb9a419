#pragma once
// Channel modes: how a plug-in's DSP sees a stereo pair (left, right, mid, side and the
// variants that silence the other part) or a multichannel bed of which only the enabled
// channels are processed, and the surround settings that select those channels.
#include <cstdint>

#include "core/yarray.h"

struct YScratchBuffer;

// The modes of the plug-in's ChannelMode setting.
enum YChannelMode : int32_t {
  kChannelModeLeftRight = 0,
  kChannelModeLeft = 1,
  kChannelModeRight = 2,
  kChannelModeMono = 3,
  kChannelModeStereo = 4,
  kChannelModeMonoStereo = 5,
  kChannelModeLeftRightNegated = 6,
  kChannelModeLeftZeroRight = 7,
  kChannelModeRightZeroLeft = 8,
  kChannelModeMonoZeroStereo = 9,
  kChannelModeStereoZeroMono = 10,
  kChannelModeSurround = 11,
  kChannelModeAmbisonics = 12,
};
inline constexpr int32_t kChannelModeCount = 13;

// The text shown and stored for each mode.
extern const char* const kChannelModeNames[kChannelModeCount];
// Channels the DSP runs on, and the cap on the bus channels that go through the mode.
int32_t GetChannelModeLimit(int32_t mode);
int32_t GetChannelModeProcessCap(int32_t mode);
// 1 for the modes that work on mid and side, else 0.
int32_t GetChannelModeMidSideMarker(int32_t mode);

// The surround and ambisonics settings of a plug-in: which channels are processed, a
// volume per channel and the ambisonics order.
struct YSurroundSettings {
  static constexpr int32_t kOrderCount = 8;
  static constexpr int32_t kCustomOrder = 7;
  static constexpr int32_t kDefaultCustomChannels = 10;
  static constexpr int32_t kMaximumChannels = 64;

  // Every flag and volume array gets channelCount entries, all enabled and at 1.0, and the
  // working copy follows the flags.
  void Resize(int32_t channelCount);
  // The working copy takes the flags (the processing reads only the copy).
  void RefreshWorkingCopy();
  // 4, 9, 16, 25, 36, 49 or 64 for the order indices 0 to 6 (ambisonics orders 1 to 7),
  // the custom count for index 7.
  int32_t GetAmbisonicsChannelCount() const;
  // Whether channel c of the working copy is processed; channels beyond the flags are.
  bool IsWorkingEnabled(int32_t c) const {
    return c >= workingEnabled.GetCount() || workingEnabled[c] != 0;
  }
  // The volume of channel c; 1 beyond the array.
  double GetVolume(int32_t c) const {
    return c >= 0 && c < channelVolumes.GetCount() ? channelVolumes[c] : 1.0;
  }

  // Non-zero = enabled.
  YArray<uint8_t, 8> channelsEnabled;
  YArray<uint8_t, 8> workingEnabled;
  YArray<double, 8> channelVolumes;
  int32_t ambisonicsOrder = 0;
  int32_t ambisonicsCustomChannels = kDefaultCustomChannels;

  // Every change of the working flags or the volumes (the set-up's, a load's) counts one
  // on, so that the answer the block driver remembers from them (see ychannelmodekeep.h)
  // is asked again from the arrays.
  void NoteChanged() { ++revision; }
  uint32_t revision = 0;
  // Whether the first `channels` channels were all enabled at unity at `revision`. Only the
  // audio thread's block writes it.
  struct KeepMemo {
    int32_t channels = -1;
    uint32_t revision = 0;
    bool keeps = false;
  };
  mutable KeepMemo keepMemo;
};

// The channel pointers of one block while the channel mode has them converted: the arrays
// the processing sees (swapped or packed copies on the stack) and the arrays the block
// driver passed in, which the mode never changes.
struct YChannelModeBlock {
  // Bus slots times channel stride that the local arrays hold; a block with more pointers
  // is processed without conversion.
  static constexpr int32_t kMaximumPointers = 512;

  YChannelModeBlock() = default;
  ~YChannelModeBlock();
  YChannelModeBlock(const YChannelModeBlock&) = delete;
  YChannelModeBlock& operator=(const YChannelModeBlock&) = delete;

  // What the processing runs on.
  float** inputs = nullptr;
  float** outputs = nullptr;
  // What the block driver handed over.
  float** sourceInputs = nullptr;
  float** sourceOutputs = nullptr;
  // The mode the conversion used: -1 for none.
  int32_t mode = -1;
  // The copy of the first input bus's two channels (modes 3 to 10), from the scratch pool.
  YScratchBuffer* scratch = nullptr;
  float* inputPointers[kMaximumPointers];
  float* outputPointers[kMaximumPointers];
};
