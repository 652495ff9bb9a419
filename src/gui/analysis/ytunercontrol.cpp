#include "gui/analysis/ytunercontrol.h"

#include <algorithm>

#include "gui/analysis/ytunersettingspanel.h"

YSkinTuner::YSkinTuner(YControl* parentControl, const YString& controlName, YTunerControl& owner,
                       bool single)
    : YTunerDisplay(parentControl, controlName, &owner.strings, &owner.pitch),
      engines(&owner),
      singleNote(single) {
  controlType = kControlNoBackground;
  // The editor's tuner draws its texts in its own fonts, sized from the control, and stacks
  // the strings in rows; a single-note tuner has no string view. A polyphonic one keeps the
  // fall-back to the single pitch that every display starts with.
  options = static_cast<uint8_t>((options & ~(kColumns | kOwnFonts)) | kOwnFonts);
  if (single) options |= kNoStringView;
  settings = &owner.settings;
  owner.display = this;
  owner.singleNote = single;
}

YSkinTuner::~YSkinTuner() {
  if (engines != nullptr) engines->ForgetDisplay();
  ForgetEngines();
}

void YSkinTuner::ForgetEngines() {
  engines = nullptr;
  stringTuner = nullptr;
  pitchTracker = nullptr;
  // The record was the engines'; the display keeps a copy of its own from here on. The panel
  // edits the record through values bound to its fields: it goes, and the next right click
  // makes one for the copy.
  if (settings != &ownSettings) {
    delete panel;
    panel = nullptr;
    ownSettings = *settings;
    settings = &ownSettings;
  }
}

YTunerControl::YTunerControl() {
  strings.settings = &settings;
  pitch.settings = &settings;
}

YTunerControl::~YTunerControl() {
  if (display != nullptr) {
    YSkinTuner* shown = display;
    display = nullptr;
    shown->ForgetEngines();
  }
}

void YTunerControl::ForgetDisplay() { display = nullptr; }

void YTunerControl::RefreshNoteFrequencies() { strings.UpdateNoteFrequencies(); }

void YTunerControl::SetupDetector(double rate) {
  if (!(rate >= 1)) return;
  strings.SetSampleRate(rate);
  strings.UpdateNoteFrequencies();
  pitch.SetSampleRate(rate);
}

void YTunerControl::Process(float** channels, int32_t count, int32_t channelCount) {
  if (channels == nullptr || channelCount < 1 || count < 1) return;
  // The mean of the channels in pieces on the stack: the audio thread allocates nothing.
  constexpr int32_t kPiece = 256;
  float mono[kPiece];
  for (int32_t at = 0; at < count; at += kPiece) {
    const int32_t n = std::min(kPiece, count - at);
    int32_t used = 0;
    std::fill(mono, mono + n, 0.0f);
    for (int32_t c = 0; c < channelCount; ++c) {
      if (channels[c] == nullptr) continue;
      for (int32_t i = 0; i < n; ++i) mono[i] += channels[c][at + i];
      ++used;
    }
    if (used == 0) return;
    const float scale = 1.0f / static_cast<float>(used);
    for (int32_t i = 0; i < n; ++i) mono[i] *= scale;
    Feed(mono, n);
  }
}

void YTunerControl::Feed(const float* samples, int32_t count) {
  if (samples == nullptr || count < 1) return;
  const bool tunerOn = YTunerSettings::IsOn(settings.TunerEnabled);
  if (tunerOn) pitch.Feed(samples, count);
  if (YTunerSettings::IsOn(settings.PolyTunerEnabled) || (singleNote && tunerOn)) {
    strings.AddSamples(samples, count);
  }
}
