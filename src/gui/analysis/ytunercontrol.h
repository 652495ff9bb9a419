#pragma once
// A tuner of the editor's description: YTunerControl holds the engines (the string tuner and
// the single-pitch tracker) and the settings they share, and is what the plug-in's analysis
// table keeps and feeds from the audio thread; YSkinTuner is the display in the editor. The
// two know each other, and whichever goes first unlinks the other, so a display never paints
// engines that are gone and the engines never keep a display's record.
#include <cstdint>

#include "dsp/analysis/ytuner.h"
#include "gui/analysis/yanalyzerset.h"
#include "gui/analysis/ytunerdisplay.h"

class YTunerControl;

class YSkinTuner : public YTunerDisplay {
 public:
  // Shows the engines' single pitch (singleNote) or their strings.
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
  // Audio thread: the channels' mean to the engine that is shown (the single pitch, or the
  // strings of a polyphonic display).
  void Process(float** channels, int32_t count, int32_t channelCount) override;

  // Called by the display when it goes.
  void ForgetDisplay();

  YTuner strings;
  YTunerPitchTracker pitch;
  YTunerSettings settings;
  bool singleNote = true;
  YSkinTuner* display = nullptr;
};
