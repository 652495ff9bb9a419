#pragma once
// The settings with which a waveform graph draws its sample as a spectrogram: the stretch of
// the sample and the range of the frequency scale to show, the level range, the colour ramp,
// the orientation, and the worker tasks that render the picture's lines in parallel. The
// graph rewrites the view members before every render; the tasks only read the record, and
// the render returns only once they are idle again, so the record needs no lock.
#include <cstdint>

#include "core/yarray.h"
#include "core/yintlimits.h"
#include "core/ythreadpool.h"

// A render task of the record: it points back to the record and renders a band of lines.
// The renderer that owns the record supplies the work.
class YSampleSpectrogramTask : public YThreadPoolTask {};

class YSampleSpectrogram {
 public:
  // The colour ramp from the floor upwards, bytes blue, green, red, alpha; colour i stands
  // for the normalised level i / 5, and levels from 0.8 up show the last one.
  static constexpr uint32_t kDefaultColors[5] = {0x00000000u, 0xFF143C78u, 0xFFBE6E00u,
                                                 0xFFFFBE00u, 0xFFFFFFFFu};

  YSampleSpectrogram() = default;
  YSampleSpectrogram(const YSampleSpectrogram&) = delete;
  YSampleSpectrogram& operator=(const YSampleSpectrogram&) = delete;
  // The tasks are idle whenever the record goes, since every render waits for them.
  ~YSampleSpectrogram() = default;

  // 0: time runs left to right, frequency rising from the bottom row; 1: time runs from
  // the bottom row upwards, frequency rising from left to right.
  uint8_t Vertical = 0;
  // Frames shown by the first and the last render line (inclusive).
  int32_t FirstFrame = 0;
  int32_t LastFrame = kNoLimit;
  // The shown range of the frequency scale, as fractions 0 to 1 of it.
  double LowEdge = 0.0;
  double HighEdge = 1.0;
  // dB: the level shown in the first colour, and the top of the level range (taken as at
  // least FloorLevel + 1). The graph writes both before every render; until then they hold
  // the graph's own defaults, so that a render of an unset record still shows a sane range.
  double FloorLevel = -140.0;
  double TopLevel = 0.0;
  uint32_t Colors[5] = {kDefaultColors[0], kDefaultColors[1], kDefaultColors[2],
                        kDefaultColors[3], kDefaultColors[4]};
  // Created by the first render and reused by every later one.
  YOwnedPointerArray<YSampleSpectrogramTask> Tasks;
};
