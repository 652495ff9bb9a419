#pragma once
// What a modulator holds of the meter and time-graph display of its follower and of its
// audio-triggered envelope: the three display sources it feeds every block (the analysed
// input level, its own value mapped to 0..1 and the input samples) and the editor side's
// display, which the editor makes the first time it shows the kind. Until then the display's
// "Meters2" settings element is kept as loaded and written back unchanged.
//
// The display lives as long as the modulator once it exists: it owns the sources' collectors,
// which the audio thread writes.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/ylock.h"
#include "dsp/analysis/ydisplaysource.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"

// The editor side's display as the modulator drives it.
class YModulatorDisplay {
 public:
  virtual ~YModulatorDisplay() = default;
  // The display's settings element ("Meters2"), in the archive's direction.
  virtual void Store(YArchive& archive) = 0;
  // Set-up: the channel count and the sample rate, then every level back to silence.
  virtual void SetChannels(int32_t count, double rate) = 0;
  virtual void ResetAll() = 0;
  // Editor thread, once per modulator update.
  virtual void ProcessUpdate() = 0;
};

class YModulatorDisplays {
 public:
  YModulatorDisplays() = default;
  YModulatorDisplays(const YModulatorDisplays&) = delete;
  YModulatorDisplays& operator=(const YModulatorDisplays&) = delete;

  // The "Meters2" child of the kind's element: through the display when there is one, else
  // the kept copy.
  void Store(YArchive& archive);
  // The editor side's display; the kept element is loaded into it and dropped.
  void SetDisplay(std::unique_ptr<YModulatorDisplay> made);
  YModulatorDisplay* GetDisplay() const { return display.get(); }
  // Set-up off the audio thread.
  void Setup(double rate);
  void ProcessUpdate();

  // Audio thread: n samples of a constant level (a magnitude), the modulator's value in
  // -1..1 and, when given, the first analysed channel. Nothing when no layer shows them, or
  // when the editor holds the feed lock.
  void Feed(float level, double value, const float* input, int32_t n);
  // The same with a level per sample.
  void FeedLevels(const float* levels, double value, const float* input, int32_t n);
  // Whether the level stream is shown, so that a caller computes it only then.
  bool IsLevelShown() const { return level.IsFeeding(); }

  YDisplaySource level{YDisplaySourceKind::Level};
  YDisplaySource value{YDisplaySourceKind::Value};
  YDisplaySource range{YDisplaySourceKind::Range};
  // Held by the editor side around everything that resizes, resets or reads the collectors;
  // the audio thread only tries it and skips the block's feed while it is taken.
  YCriticalSection feedLock;
  // The settings element while no display exists, made by a load that brings one; null
  // otherwise (most modulators never have one, and each kind's displays held an empty item).
  std::unique_ptr<YXmlItem> kept;

 private:
  void FeedValueAndRange(double v, const float* input, int32_t n);

  std::unique_ptr<YModulatorDisplay> display;
  // What the audio thread reads of the display: whether there is one.
  std::atomic<bool> hasDisplay{false};
};
