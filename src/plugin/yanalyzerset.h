#pragma once
// What the plug-in core calls of the analysis displays: the taps that the processing fills
// during a block, and the analyzers and waveform displays of the editor that read them.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"

// One tap: samples captured this block and one buffer per channel.
struct YAnalyzerTap {
  static constexpr int32_t kMaximumChannels = 64;
  int32_t sampleCount = 0;
  int32_t secondCount = 0;
  int32_t channelCount = 0;
  float* channels[kMaximumChannels] = {};

  // Off the audio thread: room for n samples on c channels (capacity n, rounded up to a
  // power of two above 2), kept when it is already there.
  void Reserve(int32_t n, int32_t c) {
    if (c > kMaximumChannels) c = kMaximumChannels;
    int32_t room = n;
    if (room > 2) {
      room = 4;
      while (room < n && room < (1 << 30)) room <<= 1;
    }
    if (room > capacity) capacity = room;
    if (c > reservedChannels) reservedChannels = c;
    for (int32_t j = 0; j < reservedChannels; ++j) {
      if (storage[j].count < capacity) storage[j].AppendFill(capacity - storage[j].count, 0.0f);
      channels[j] = storage[j].GetData();
    }
  }
  // Before a write of n samples on c channels: true when the tap is (re)sized for it and
  // must be overwritten, false when the write adds to what it holds (it already holds more
  // samples on the same channels). Never allocates: the counts stay within the reserved
  // room, which Writable tells.
  bool Prepare(int32_t n, int32_t c) {
    if (c > reservedChannels) c = reservedChannels;
    if (n < sampleCount && c == channelCount) return false;
    sampleCount = Writable(n);
    for (int32_t j = c; j < channelCount; ++j) channels[j] = nullptr;
    for (int32_t j = 0; j < c; ++j) channels[j] = storage[j].GetData();
    channelCount = c;
    return true;
  }
  int32_t Writable(int32_t n) const { return n < capacity ? n : capacity; }

  // The buffers channels[] point at, owned here.
  YFloatArray storage[kMaximumChannels];
  int32_t capacity = 0;
  int32_t reservedChannels = 0;
};

// The taps a plug-in tree shares.
struct YAnalyzerTaps {
  static constexpr int32_t kSlots = 16;
  YAnalyzerTap slots[kSlots];
};

class YAnalyzerDisplay {
 public:
  virtual ~YAnalyzerDisplay() = default;
  // Takes count samples of channels channels; the three sources may be the same array.
  virtual void Process(float** first, float** second, float** third, int32_t count,
                       int32_t channels) = 0;
  // Whether either of its displays shows something.
  virtual bool IsShowing() const = 0;
  // Refreshes every display of the analyzer.
  virtual void RefreshDisplays() = 0;
  // Prepares the analysis for a processing rate; lock guards the analyzer's buffers against
  // the audio thread's feed from then on.
  virtual void Setup(double rate, bool flag) = 0;
  virtual void SetLock(YLockable* lock) = 0;
};

// What the plug-in core holds of a tuner of the editor: its two engines, whose note
// frequencies and detector follow the tuning and the processing rate. (The control that
// shows a tuner is YTunerDisplay, gui/analysis/ytunerdisplay.h.)
class YTunerEngines {
 public:
  virtual ~YTunerEngines() = default;
  // The frequencies of the notes it shows, after the tuning changed.
  virtual void RefreshNoteFrequencies() = 0;
  virtual void SetupDetector(double rate) = 0;
  // Audio thread: a block of the tuner's source, channelCount channels of count samples.
  virtual void Process(float** channels, int32_t count, int32_t channelCount) {
    static_cast<void>(channels);
    static_cast<void>(count);
    static_cast<void>(channelCount);
  }
};

class YWaveformDisplay {
 public:
  virtual ~YWaveformDisplay() = default;
  virtual void Process(const float* samples, int32_t count) = 0;
  virtual void Refresh() = 0;
};

// The editor's analyzers, tuners and waveform displays, one of each per tap slot (any may
// be absent), held by the editor's description; the lock separates the audio thread's feed
// from the editor's refresh. The analyzers and tuners are owned here; the plug-in deletes
// them when the editor's contents go.
struct YAnalyzerSet {
  static constexpr int32_t kTunerSlots = 16;
  std::atomic<bool> active{false};
  YCriticalSection lock;
  YAnalyzerDisplay* analyzers[YAnalyzerTaps::kSlots] = {};
  YTunerEngines* tuners[kTunerSlots] = {};
  // Not owned.
  YWaveformDisplay* waveforms[YAnalyzerTaps::kSlots] = {};

  YAnalyzerSet() = default;
  ~YAnalyzerSet() { DeleteDisplays(); }
  YAnalyzerSet(const YAnalyzerSet&) = delete;
  YAnalyzerSet& operator=(const YAnalyzerSet&) = delete;

  // Under the lock the feed stops and every analyzer and tuner goes, so the audio side never
  // feeds a display whose editor is gone.
  void DeleteDisplays() {
    YLock held(&lock, true, true);
    active.store(false, std::memory_order_release);
    for (YAnalyzerDisplay*& analyzer : analyzers) {
      delete analyzer;
      analyzer = nullptr;
    }
    for (YTunerEngines*& tuner : tuners) {
      delete tuner;
      tuner = nullptr;
    }
  }
};
