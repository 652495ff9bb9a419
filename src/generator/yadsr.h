#pragma once
// The envelope generator of the envelope modulators: delay, attack, hold, decay, sustain and
// release stages built into one curve of stage end positions in samples, and voices that
// are started, released and advanced block by block along it.
//
// The settings exist twice, edited (parameters and loading change them) and active (the
// curve is built from them), in the fixed order of kDelay..kTremoloRate. The stages run as
// straight segments: the attack, decay and release shapes, the corner smoothing, the
// tempo-quantised stage times, the custom curves and the tremolo are not built yet and are
// only stored.
#include <cstdint>

struct YArchive;

// The running state of one envelope voice.
struct YADSRVoice {
  // Samples since the start; negative while not started (or waiting for its offset).
  double time = -1e50;
  bool released = false;
  bool holding = false;
  double holdCountdown = 1e50;
  // Scales the release so that it continues from the level the voice had reached.
  double releaseScale = 1.0;
  double tremoloPhase = 0;
  double tremoloDepth = 0;
  bool tremoloRising = true;
};

class YADSR {
 public:
  enum Setting : int32_t {
    kDelay = 0,
    kAttack,
    kHold,
    kDecay,
    kRelease,
    kTremoloFadeIn,
    kSustain,
    kSmoothing,
    kHoldLevel,
    kTremolo,
    kAttackShape,
    kDecayShape,
    kReleaseShape,
    kTremoloRate,
    kSettingCount
  };

  YADSR();

  // Builds the curve from the active settings at SampleRate.
  void Rebuild();
  // Starts the voice sampleOffset samples into the coming block.
  void Trigger(YADSRVoice& voice, int32_t sampleOffset) const;
  // Starts the release; not started voices stay silent.
  void Release(YADSRVoice& voice, int32_t sampleOffset) const;
  // The voice's value at its current time, then the voice advances by samples.
  double AdvanceVoice(YADSRVoice& voice, int32_t samples) const;
  // The curve's level at a time in samples.
  double Evaluate(double time) const;
  // The voice reset of a set-up.
  static void ResetVoice(YADSRVoice& voice);
  // Edited settings to active ones.
  void CommitSettings();
  // The two-way transfer of the settings; a load commits and rebuilds.
  void Store(YArchive& archive);

  double SampleRate = 0;
  double Settings[kSettingCount];
  double EditedSettings[kSettingCount];
  // Set by the parameters; the owner rebuilds at its next block and clears it.
  uint8_t NeedsRebuild = 0;
  // Stored only (the tempo quantisation of the stage times is not built).
  int32_t TempoSync = 0;

  // The curve: stage end positions (samples) and levels.
  double positions[6] = {-1e50, -1e50, -1e50, -1e50, -1e50, -1e50};
  double releaseLevel = 0;
};
