#pragma once
// Conditions the key signal of a dynamics stage before its level is detected: optional
// psycho-acoustic weighting, optional K-weighting (ITU-R BS.1770 pre-filter), user band
// limits, an optional user EQ, an optional three-phase rectifier that turns the signal into
// a smooth positive envelope, and a final gain. Each stage is switched by a setting and
// costs nothing when off.
//
// One side chain holds the settings and the filter designs; the running states live in one
// YSideChainChannel per channel, owned by the caller, so one side chain serves all channels.
// No lock of its own: the owner serialises Process with the setting changes; the EQ holds
// the lock its owner gives it while it rebuilds its filters.
#include <cstdint>

#include "core/yevent.h"
#include "dsp/eq/yeqgraph.h"
#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"

struct YArchive;
class YAudioPlugin;

struct YSideChainChannel {
  YSideChainChannel() = default;
  ~YSideChainChannel();
  YSideChainChannel(const YSideChainChannel&) = delete;
  YSideChainChannel& operator=(const YSideChainChannel&) = delete;

  YBiquadState lowPass;
  YBiquadState highPass;
  // Created the first time the EQ runs for this channel; owned.
  YDetectorChannel* eq = nullptr;
  YBiquadState psychoAcoustic[4];
  YBiquadState kWeighting[2];
  // Section k of the phase network at index k.
  YBiquadState phaseNetwork[8];
};

class YSideChain : public YEventReceiver {
 public:
  YSideChain();
  ~YSideChain() override;

  // The ten settings back to their defaults.
  void ResetDefaults();
  // Prepares a new side chain for its owner: defaults, a six-band serial EQ bound to the
  // owner with its band parameters and bands, zeroed EQ states, no sample rate.
  void Init(YAudioPlugin* owner);
  // The settings to or from the archive's current item; the five band-limit numbers only
  // withBandLimits; the EQ under "SideChainEq" only while SideChainEqEnabled.
  void Store(YArchive& archive, bool withBandLimits);
  // Designs every section for the rate (below 1 Hz nothing happens but the rate is kept).
  void SetSampleRate(double rate);
  // Redesigns the band limits; owners call it when a band-limit setting changes.
  void UpdateBandLimits(double rate);
  // Zeroes every state of the channel, the EQ state included.
  void ClearState(YSideChainChannel& channel);
  void UpdateEqFilters();
  // Whether Process would change the signal at all.
  bool IsActive() const;
  // Filters one channel's block; src may be dst. The three-phase stage runs only when
  // allowThreePhase.
  void Process(YSideChainChannel& channel, const float* src, float* dst, int32_t count,
               bool allowThreePhase);

  bool EnabledSideChain = false;
  double SideChainMinF = 20;
  double SideChainMaxF = 20000;
  double SideChainResonance = 0.7071067811865476;
  double SideChainMaxQ = 0.5;
  double SideChainGain = 1.0;
  bool DynamicsPsychoAcousticPrefiltering = false;
  bool DynamicsPsychoAcousticPrefilteringITU1770 = false;
  bool ThreePhaseFiltering = false;
  bool SideChainEqEnabled = false;
  YEqGraph eq;
  double sampleRate = 0;
  YBiquad lowPass;
  YBiquad highPass;
  bool lowPassActive = false;
  bool highPassActive = false;
  YBiquad psychoAcousticSections[4];
  int32_t psychoAcousticCount = 4;
  YBiquad kWeightingSections[2];
  int32_t kWeightingCount = 2;
  YBiquad phaseNetwork[8];

 private:
  // The rebuild of Process, with the EQ's lock held: never throws. False (the filters kept,
  // the EQ's Dirty flag still set) when the rebuild failed.
  bool TryUpdateEqFilters();
};
