#pragma once
// The model of the parametric EQ that a side-chain filter stage applies to its detection
// signal and that the EQ display shows: the bands, the listen state, the optional high-pass
// and low-pass cut stages, and the biquad sections designed from them for the current sample
// rate. The processing side runs Filters and the cut stages; the display reads the same
// section list (through YEqResponse) and builds its graphs on this object.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "dsp/eq/yarearows.h"
#include "dsp/eq/yeqband.h"
#include "dsp/eq/yeqbandparameters.h"
#include "dsp/ybiquad.h"

struct YArchive;
class YAudioPlugin;

// An entry of the section list: the section, the designing band's Left and Right flags, and
// the band (a YEqBand, null for a section no band designed).
using YEqFilter = YBiquadEntry;

inline constexpr int32_t kEqCutSections = 10;
// The slope codes of the cut stages: 0 none, 1 first order, 2 to 11 Butterworth of order
// 2 (code - 1).
inline constexpr int32_t kEqCutCodeMax = 11;
// The stored names of the slope codes, and the code a present but unknown or empty name
// loads as.
inline constexpr const char* kEqHighPassSlopeNames[12] = {
    "Off",   "HP 6",  "HP 12", "HP 24", "HP 36",  "HP 48",
    "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120"};
inline constexpr const char* kEqLowPassSlopeNames[12] = {
    "Off",   "LP 6",  "LP 12", "LP 24", "LP 36",  "LP 48",
    "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120"};
inline constexpr int32_t kEqCutCodeFallback = 2;
// The defaults of the stored cut frequencies: log10 of 20 Hz and of 20000 Hz.
inline constexpr double kEqHighPassDefault = 1.3010299956639813;
inline constexpr double kEqLowPassDefault = 4.301029995663981;

// One channel's EQ memory: a running state per entry of Filters (four inline, a power-of-two
// heap block beyond), the states of the two cut cascades and three work buffers. The side
// chain creates one per channel the first time its EQ runs and keeps it with the channel.
struct YDetectorChannel {
  YDetectorChannel() = default;
  // Zeroes every state and frees the buffers and a heap section-state block.
  ~YDetectorChannel();
  YDetectorChannel(const YDetectorChannel&) = delete;
  YDetectorChannel& operator=(const YDetectorChannel&) = delete;

  YArray<YBiquadState, 4> sectionStates;
  YBiquadState highPassStates[kEqCutSections];
  YBiquadState lowPassStates[kEqCutSections];
  YFloatArray buffers[3];
};

// The cut stages' settings objects, attached by the owner when it has them.
struct YEqCutFrequency {
  double value = 0;  // log10 of the cut frequency in Hz
};
struct YEqCutType {
  int32_t value = 0;  // slope code 0 to 11
};

// What NotifyRedesigned invalidates; the display's control implements it.
class YEqView {
 public:
  virtual void Invalidate() = 0;

 protected:
  ~YEqView() = default;
};

class YEqGraph : public YEventReceiver {
 public:
  YEqGraph();
  ~YEqGraph() override;
  YEqGraph(const YEqGraph&) = delete;
  YEqGraph& operator=(const YEqGraph&) = delete;

  // Moves every band's Current values to its targets and marks the sections out of date.
  virtual void SetSampleRate(int32_t channelCount, double rate);
  // Rebuilds the cut stages and Filters under Lock (tried once: a lock held by another
  // thread throws "Could not acquire lock."). Does nothing before a sample rate of 1 Hz.
  virtual void UpdateFilters();
  // Zeroes one channel's filter memory.
  virtual void ResetChannelState(YDetectorChannel& state);
  // Clears Redesigned and invalidates View when a redesign happened since the last call.
  virtual void NotifyRedesigned();

  // The cut stages of UpdateFilters, then the FiltersChanged post.
  void UpdateCutFilters();
  // Filters one channel's block through the band filters (activity set 0 or 1: the Left or
  // Right flag of each entry), then the cut cascades; src may be dst. Never allocates except
  // when the number of band filters grows past the channel's section-state capacity.
  void ProcessChannel(int32_t activitySet, YDetectorChannel& channel, const float* src,
                      float* dst, int32_t count);
  // The side chain's stored form of the EQ ("Graph", "Areas", "AutoListenEnabled" and the
  // cut settings) in the archive's current item.
  void Store(YArchive& archive);
  // Makes the band list hold BandCount bands: with force, or when the count differs, the
  // bands are rebuilt and laid out with the defaults; then the Current values are set to
  // the targets and the band parameters re-bound.
  void ResetBands(bool force);
  // The band list as "point" children of the archive's item (see TransferBandPoints); a
  // load switches off the bands beyond the points read and clamps every band to the ranges.
  void StoreBands(YArchive& archive);
  // Store: replaces the item's children by one child per band; load: loads the bands in
  // order from the children of that name. Returns the number of bands transferred.
  int32_t TransferBandPoints(YArchive& archive, const char* name);

  // Appends the sections of one band at Filters[count] and advances count.
  void DesignEqBandFilters(YEqBand* band, YBiquadArray& filters, int32_t& count);

  // True while a single band is heard alone (the solo design).
  bool IsSoloing() const { return (AutoListenEnabled || ListenHeld) && SelectedBand >= 0; }

  int32_t BandCount = 0;
  bool SumBands = false;
  bool ParametersRegistered = false;
  YEvent<> FiltersChanged;
  YEqView* View = nullptr;
  bool Redesigned = false;
  // The bands; the band point graph of the display edits this list.
  YEqBandList Bands;
  bool AutoListenEnabled = false;
  bool ListenHeld = false;
  int32_t SelectedBand = -1;
  bool Listening = false;
  double ListenFrequency = 0;
  double ListenWidth = 0;
  double* GainRangeSource = nullptr;
  bool GainRangeSymmetric = true;
  int32_t GainRangeMin = -60;
  int32_t GainRangeMax = 20;
  YLockable* Lock = nullptr;
  bool FilteringEnabled = true;
  double SampleRate = 0;
  int32_t ChannelCount = 1;
  // Only grows: entries from FilterCount on are kept for the next redesign.
  YBiquadArray Filters;
  int32_t FilterCount = 0;
  // Kept and cleared by the processing side.
  YOwnedPointerArray<YDetectorChannel> ChannelStates;
  // 0 in series; with SumBands: 1 sum and average, 2 sum.
  int32_t SumMode = 0;
  bool HighPassActive = false;
  bool LowPassActive = false;
  YBiquad HighPassFilters[kEqCutSections];
  int32_t HighPassSections = kEqCutSections;
  YBiquad LowPassFilters[kEqCutSections];
  int32_t LowPassSections = kEqCutSections;
  // The plug-in that owns the side chain this EQ serves; set by that owner, not owned.
  YAudioPlugin* Owner = nullptr;
  bool Dirty = true;
  std::unique_ptr<YEqCutFrequency> HighPassFrequency;
  std::unique_ptr<YEqCutFrequency> LowPassFrequency;
  std::unique_ptr<YEqCutType> HighPassType;
  std::unique_ptr<YEqCutType> LowPassType;
  // The area rows shown over the graph (stored under "Areas").
  YAreaRows Areas;
  // The host-facing parameters of the bands; they exist once the plug-in core creates them.
  YEqBandParameterList Parameters;
  // Set to 1 and posted (once while a delivery is pending) by the band parameters on every
  // change they make.
  uint8_t ParametersChanged = 0;
  YEvent<YEventArgs> ParametersChangedEvent;
  // Set by SetSampleRate, for the displays.
  bool RateChanged = false;

 private:
  // Lays out the bands of a fresh or forced reset with the defaults of their count.
  void LayOutBands();
  // Appends one section set up through YBiquad::Setup for band.
  YEqFilter& AppendSection(YEqBand* band, YBiquadArray& filters, int32_t& count, int32_t type,
                           double gain, double frequency, double q);
};
