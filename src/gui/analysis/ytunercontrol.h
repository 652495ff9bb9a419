#pragma once
// A tuner of the editor's description: YTunerControl holds the engines (the string tuner and
// the single-pitch tracker) and the settings they share, and is what the plug-in's analysis
// table keeps and feeds from the audio thread; YSkinTuner is the display in the editor. The
// display shows both engines: a polyphonic one draws the strings and falls back to the
// single pitch while at most four of them sound, a single-note one only the pitch. The two
// know each other, and whichever goes first unlinks the other, so a display never paints
// engines that are gone and the engines never keep a display's record.
#include <cstdint>

#include "dsp/analysis/ytuner.h"
#include "gui/analysis/ytunerdisplay.h"
#include "plugin/yanalyzerset.h"

class YTunerControl;

class YSkinTuner : public YTunerDisplay {
 public:
  // A single-note display has no string view; a polyphonic one shows the strings.
  YSkinTuner(YControl* parent, const YString& name, YTunerControl& engines, bool singleNote);
  ~YSkinTuner() override;

  // Called by the engines when they go.
  void ForgetEngines();

  YTunerControl* engines = nullptr;
  bool singleNote = true;
};

class YTunerControl : public YTunerEngines {
 public:
  YTunerControl();
  ~YTunerControl() override;
  YTunerControl(const YTunerControl&) = delete;
  YTunerControl& operator=(const YTunerControl&) = delete;

  void RefreshNoteFrequencies() override;
  void SetupDetector(double rate) override;
  // Audio thread: the channels' mean to Feed, in pieces on the stack.
  void Process(float** channels, int32_t count, int32_t channelCount) override;
  // Audio thread: the samples to the single pitch while its tuner is on (unless a set-up holds
  // its lock), and to the strings while the string tuner is on, or while a single-note
  // display's tuner is on. Neither waits nor allocates.
  void Feed(const float* samples, int32_t count);

  // Called by the display when it goes.
  void ForgetDisplay();

  YTuner strings;
  YTunerPitchTracker pitch;
  YTunerSettings settings;
  // The display's string view is off. The feed reads it here rather than in the display,
  // which the editor may take away at any time.
  bool singleNote = true;
  YSkinTuner* display = nullptr;
};
