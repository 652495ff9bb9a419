#pragma once
// A graph that shows an audio buffer as a waveform or a spectrogram. Rendering a whole buffer
// is far too slow for every paint, so the visible part is rendered into a picture of exactly
// the plot's size and only rendered again when the view, the plot size or the owner's settings
// changed; the picture is then stretched onto the plot.
#include <cstdint>

#include "gui/graph/ygraph.h"
#include "gui/graph/yfrequencypicture.h"
#include "gui/image/ybitmap.h"

class YSamples;

class YWaveformGraph : public YGraph {
 public:
  // Bits of WaveformFlags.
  static constexpr uint8_t WaveformVertical = 0x01;      // time runs upwards, amplitude across
  static constexpr uint8_t WaveformDirty = 0x02;         // render again at the next paint
  static constexpr uint8_t WaveformSpectrogram = 0x04;   // a spectrogram instead of a waveform
  static constexpr uint8_t WaveformShowDuration = 0x08;  // write the buffer's duration

  YWaveformGraph();
  ~YWaveformGraph() override;

  // Attaches or detaches the buffer shown (not owned) and drops the old picture; the owner
  // repaints the editor afterwards.
  void SetSamples(YSamples* samples);
  // Owners that change the fields below directly call this afterwards.
  void MarkDirty() { WaveformFlags |= WaveformDirty; }

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  // Every change of the view or the plot invalidates the picture.
  void UpdateTransform(YGraphEditor& editor) override;
  // Brings the picture up to date with the editor's plot size and view.
  void RenderPicture(YGraphEditor& editor, YDrawer& drawer);

  YSamples* Samples = nullptr;
  YBitmap OwnPicture;
  YBitmap* Picture = &OwnPicture;
  uint8_t WaveformFlags = WaveformDirty;
  double DbFloor = -140.0;
  double DbCeiling = 0.0;
  int32_t DurationFont = 4;
  // 0 bipolar, 1 magnitude, 2 power, 3 80 dB, 4 120 dB.
  int32_t AmplitudeScale = 0;
  // The one channel shown, or -1 for all of them.
  int32_t Channel = -1;
  YSpectrogramRenderer Spectrogram;
};

// The duration text of a buffer ("1.500" for 1.5 s), or empty when its rate cannot give one.
YString WaveformDurationText(int32_t frames, double sampleRate);
