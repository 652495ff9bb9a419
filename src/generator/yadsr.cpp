#include "generator/yadsr.h"

#include <algorithm>
#include <cmath>

#include "io/yarchive.h"
#include "io/yarchivefields.h"

namespace {

constexpr double kDefaults[YADSR::kSettingCount] = {
    0, 0.01, 0, 0.01, 0.05, 0, 0.5, 0, 1, 0, 0, 0, 0, 0.7781512503836436};
const char* const kKeys[YADSR::kSettingCount] = {
    "Delay", "Attack", "Hold", "Decay", "Release", "TremoloFadeIn", "Sustain", "Smoothing",
    "HoldLevel", "Tremolo", "AttackShape", "DecayShape", "ReleaseShape", "TremoloRate"};

// A time setting in samples: never negative, never beyond a day of audio, no NaN.
double Samples(double seconds, double rate) {
  if (!(seconds > 0)) return 0;
  return std::min(seconds, 86400.0) * rate;
}

}  // namespace

YADSR::YADSR() {
  std::copy(kDefaults, kDefaults + kSettingCount, Settings);
  std::copy(kDefaults, kDefaults + kSettingCount, EditedSettings);
}

void YADSR::CommitSettings() { std::copy(EditedSettings, EditedSettings + kSettingCount, Settings); }

void YADSR::Rebuild() {
  const double r = SampleRate > 0 ? SampleRate : 0;
  const double* s = Settings;
  const double attack = Samples(s[kAttack], r);
  double& p0 = positions[0];
  p0 = Samples(s[kDelay], r);
  positions[1] = p0 + attack;
  const double hold = s[kHold] - 1e-10 > 0 ? std::max(Samples(s[kHold], r), 0.001 * attack) : 0;
  positions[2] = positions[1] + hold;
  positions[3] = std::max(positions[2] + Samples(s[kDecay], r), 1.0);
  positions[4] = positions[3] + 0.05 * r;
  positions[5] = positions[4] + Samples(s[kRelease], r);
  releaseLevel = s[kSustain] < 1e-5 ? 0.5 : s[kSustain];
}

double YADSR::Evaluate(double t) const {
  const double* p = positions;
  const double* s = Settings;
  auto line = [](double x, double x0, double y0, double x1, double y1) {
    return x1 - x0 > 0 ? y0 + (x - x0) / (x1 - x0) * (y1 - y0) : y1;
  };
  if (t <= p[0]) return 0;
  if (t < p[1]) return line(t, p[0], 0, p[1], 1);
  if (t < p[2]) return line(t, p[1], 1, p[2], s[kHoldLevel]);
  if (t < p[3]) return line(t, p[2], p[2] > p[1] ? s[kHoldLevel] : 1, p[3], s[kSustain]);
  if (t < p[4]) return s[kSustain];
  if (t < p[5]) return line(t, p[4], releaseLevel, p[5], 0);
  return 0;
}

void YADSR::ResetVoice(YADSRVoice& voice) {
  voice.released = false;
  voice.holding = false;
  voice.time = -1e50;
  voice.holdCountdown = 1e50;
  voice.releaseScale = 1.0;
  voice.tremoloRising = voice.tremoloDepth < 0.5;
  voice.tremoloPhase = 0;
  voice.tremoloDepth = 0;
}

void YADSR::Trigger(YADSRVoice& voice, int32_t sampleOffset) const {
  voice.time = -static_cast<double>(std::max(sampleOffset, 0));
  voice.released = false;
  voice.holding = false;
  voice.releaseScale = 1.0;
}

void YADSR::Release(YADSRVoice& voice, int32_t sampleOffset) const {
  static_cast<void>(sampleOffset);
  if (voice.released || voice.time < 0) {
    voice.released = voice.released || voice.time >= 0;
    return;
  }
  const double v = voice.releaseScale * Evaluate(voice.time);
  voice.released = true;
  voice.time = positions[4];
  const double e = Evaluate(voice.time);
  voice.releaseScale = e > 1e-5 ? v / e : 1.0;
}

double YADSR::AdvanceVoice(YADSRVoice& voice, int32_t samples) const {
  const double x = std::max(samples, 0);
  if (voice.time < 0) {
    voice.time += x;
    return 0;
  }
  const double c = Evaluate(voice.time);
  if (voice.released) {
    voice.time += x;
    return voice.releaseScale * c;
  }
  // Before the release the voice stops at the end of its decay and holds the sustain level.
  if (voice.time < positions[3]) voice.time = std::min(voice.time + x, positions[3]);
  return c;
}

void YADSR::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  for (int32_t k = 0; k < kSettingCount; ++k) {
    StoreDoubleAttribute(archive, YHashedName(YString::ConstructFromAscii(kKeys[k])), EditedSettings[k],
                         kDefaults[k]);
    if (!archive.IsStoring() && !std::isfinite(EditedSettings[k])) EditedSettings[k] = kDefaults[k];
  }
  StoreIntAttribute(archive, "ADSRTempoSync", TempoSync, 0);
  if (!archive.IsStoring()) {
    CommitSettings();
    Rebuild();
  }
}
