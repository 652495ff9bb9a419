#pragma once
// The processing half of the spectrum analyzer: per-source channel buffers, the set-up for a
// sample rate, the audio feed, the five-level frame cascade and the per-frame processing
// (window, FFT, magnitudes, peak filter, log domain, statistics), and the readout that turns
// a channel's statistics into the 1024-point logarithmic display spectrum.
//
// Threads. The audio thread feeds (FeedChannel) and processes frames; it only ever tries the
// channel lock, and a frame whose channel lock is busy leaves the statistics as they were.
// The GUI thread reads through GetSpectrum, which takes the channel lock and a readout lock
// of its own and works in its own readout buffers, so that it never shares scratch memory
// with the frames of either channel. Set-up and configuration run while the owner keeps the
// feed out (Analyzer holds its feed lock for them), so the feed never sees a buffer resized.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "dsp/analysis/ylogfrequencymapper.h"
#include "dsp/analysis/ybinstatistic.h"
#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yfft.h"
#include "dsp/ysignalwindow.h"

class AnalyzerChannel;

inline constexpr int32_t kAnalyzerLevels = 5;
inline constexpr int32_t kDisplayPoints = 1024;
inline constexpr int32_t kAnalyzerSections = 4;
// The feed filters and copies in pieces of at most this many samples, so that its buffers
// have a size fixed at set-up whatever block size the host uses.
inline constexpr int32_t kAnalyzerFeedPiece = 1024;

// Told of every level-0 frame of the channels it is registered with, on the audio thread and
// under the channel's lock. The registration is kept on both sides, so destroying either side
// removes it from the other.
class AnalyzerListener {
 public:
  // Unregisters what is still registered. A listener that the audio thread may be calling
  // calls Unregister in its own destructor: by the time this one runs its own part is gone,
  // and a frame that called it then would call a destroyed object.
  virtual ~AnalyzerListener();
  virtual void OnFrame(AnalyzerChannel& channel) = 0;
  // Leaves every channel it is registered with, each under that channel's lock.
  void Unregister();

  YArray<AnalyzerChannel*> registrations;
};

struct AnalyzerChannelConfig {
  double averageTime = 0.0;  // seconds
  double overlap = 0.0;      // fraction, 0 <= f < 1
  bool multiLevel = true;
  bool logDomain = true;
  bool kinds[kStatisticKindCount] = {true, true, true, true};
};

struct AnalyzerLevel {
  YFloatArray frame;
  int32_t size = 0;  // N once set up, 0 = not set up
  int32_t fill = 0;
  // The half-band sections that decimate this level's new samples into the next level.
  YBiquadState halfBand[kAnalyzerSections] = {};
};

class AnalyzerChannel {
 public:
  AnalyzerChannel() = default;
  // Leaves every listener's list, then frees the statistics and frames.
  ~AnalyzerChannel();
  AnalyzerChannel(const AnalyzerChannel&) = delete;
  AnalyzerChannel& operator=(const AnalyzerChannel&) = delete;

  void SetupLevel(int32_t level, int32_t frames, int32_t n, double framesPerSecond);
  void ReleaseLevel(int32_t level);
  void AddListener(AnalyzerListener* listener);
  void RemoveListener(AnalyzerListener* listener);

  SpectrumStatistic* GetStatistic(int32_t level, int32_t kind) const {
    return statistics[level * kStatisticKindCount + kind].get();
  }
  bool IsSetUp() const { return levels[0].size > 0; }

  YCriticalSection lock;
  double averageTime = 0.0;
  int32_t overlap = 0;  // H: samples one frame keeps for the next
  bool multiLevel = false;
  bool logDomain = false;
  AnalyzerLevel levels[kAnalyzerLevels];
  std::unique_ptr<SpectrumStatistic> statistics[kAnalyzerLevels * kStatisticKindCount];
  YArray<AnalyzerListener*> listeners;
  YBiquadState antiAlias[kAnalyzerSections] = {};
  // Samples of the continuous input still to skip before the next kept one, so that the
  // decimated stream keeps its spacing across blocks of any length.
  int32_t decimationPhase = 0;
};

// Scratch of one reader of the statistics: magnitudes and the mapper's work copy (N/2 each),
// the deharmonisation copy and the level join's array.
struct AnalyzerReadout {
  YFloatArray magnitudes;
  YFloatArray work;
  YFloatArray harmonics;
  float join[kDisplayPoints] = {};
};

// The part of the core that only a set-up for a reader makes.
struct AnalyzerReaderState {
  AnalyzerReadout guiReadout;
  AnalyzerReadout feedReadout;
  YBiquad antiAliasFilters[kAnalyzerSections];
  YBiquad halfBandFilters[kAnalyzerSections];
};

class AnalyzerCore : public YEventReceiver {
 public:
  AnalyzerCore();
  ~AnalyzerCore() override;
  AnalyzerCore(const AnalyzerCore&) = delete;
  AnalyzerCore& operator=(const AnalyzerCore&) = delete;

  // The linear display spectrum of statistic kind 0 to 3 of channel 0 or 1, under the
  // channel's lock (GUI thread).
  virtual void GetSpectrum(int32_t channel, float* out, int32_t kind, double deharmonize);
  // The owner's gain curve over the display points; nothing here.
  virtual void ApplyPostFilter(float* values);

  // The readout itself, for a caller that holds the channel's lock and brings its own
  // scratch (a listener on the audio thread uses GetFeedReadout()).
  void ReadSpectrum(AnalyzerChannel& channel, float* out, int32_t kind, double deharmonize,
                    AnalyzerReadout& readout);
  // The feed's readout scratch; null until the first set-up.
  AnalyzerReadout* GetFeedReadout() {
    AnalyzerReaderState* state = readerState_.load(std::memory_order_acquire);
    return state != nullptr ? &state->feedReadout : nullptr;
  }

  // Prepares for a host rate and FFT size (a power of two from 16 to 65536).
  void Setup(double hostRate, int32_t n, int32_t topFrequency, double timeResolution);
  void ConfigureChannel(AnalyzerChannel& channel, const AnalyzerChannelConfig& config);
  void ResetChannel(AnalyzerChannel& channel);
  // Audio thread: appends samples; a channel that has not been configured drops them.
  void FeedChannel(AnalyzerChannel& channel, const float* samples, int32_t n);
  // Audio thread: appends n zeros to level 0, bypassing the decimation.
  void FeedZeros(AnalyzerChannel& channel, int32_t n);
  void ProcessFrame(AnalyzerChannel& channel, int32_t level);
  void ProcessSpectrum(AnalyzerChannel& channel, float* spectrum, int32_t level);

  // Emphasises bins whose harmonics are strong; keeps the maximum. scratch holds n floats
  // (null: the stack up to 1024 values, else a pooled scratch block).
  static void Deharmonize(float* m, int32_t n, double amount, float* scratch = nullptr);

  AnalyzerChannel& GetChannel(int32_t i) { return channels[i & 1]; }

  // Levels' display points (segment table) with the boundaries 1023, 818, 613, 408, 203, 0.
  static int32_t LevelFirstPoint(int32_t level);
  static int32_t LevelLastPoint(int32_t level);

  double workingRate = 0.0;
  double peakDetection = 0.0;
  double peakDetectionThreshold = -40.0;
  YFFT fft;
  YSignalWindow window{kWindowHann, 170.0};
  float magnitudeScale = 0.0f;
  YFloatArray timeBuffer;
  YFloatArray magnitudeBuffer;
  LogFrequencyMapper fullMapper;
  LogFrequencyMapper levelMappers[kAnalyzerLevels];
  double sampleRate = 0.0;
  int32_t decimation = 1;
  int32_t fftSize = 0;
  YFloatArray antiAliasBuffer;  // one feed piece after the anti-alias filters
  YFloatArray cascadeBuffer;    // a level's new samples after the half-band filters
  AnalyzerChannel channels[2];
  YCriticalSection readoutLock;

 private:
  void AppendToLevel0(AnalyzerChannel& channel, const float* samples, int32_t n);
  void CascadeToNextLevel(AnalyzerChannel& channel, int32_t level);
  void PeakFilter(float* m, int32_t bins) const;

  // Owns the block; readerState_ is what the other threads read, stored once it is filled.
  std::unique_ptr<AnalyzerReaderState> ownedReaderState_;
  std::atomic<AnalyzerReaderState*> readerState_{nullptr};
};

// The Butterworth Q values of an 8th-order low-pass as four sections.
inline constexpr double kAnalyzerButterworthQ[kAnalyzerSections] = {
    2.5629154477, 0.8999762231, 0.6013448869, 0.5097955791};
