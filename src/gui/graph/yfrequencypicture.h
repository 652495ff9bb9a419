#pragma once
// Draws a spectrogram of a sample buffer into a bitmap: one short-time spectrum of the first
// channel per time pixel, its levels on a logarithmic frequency scale from 20 Hz to 20 kHz,
// coloured through the record's five-colour ramp. The time lines are split evenly over a set
// of tasks on the global worker pool while the calling thread waits.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/analysis/ylogfrequencymapper.h"
#include "dsp/yfft.h"
#include "dsp/ysignalwindow.h"
#include "generator/audio/ysamplefrequencypicture.h"

class YBitmap;
class YSamples;

class YSpectrogramRenderer : public YSampleSpectrogram {
 public:
  // Renders the whole bitmap and returns once every line is done. Throws "Bitmap is not
  // initialized." (code 0) for a bitmap without pixels; a buffer without frames, or with a
  // sample rate below 1 Hz, gives a transparent bitmap. The first render creates the tasks:
  // one when the machine has fewer than 3 hardware threads, else one fewer than it has.
  void Render(const YSamples& samples, YBitmap& bitmap);
};

// The FFT size at a sample rate: the power of two nearest to 85.33 ms of samples (the smaller
// one on a tie), kept within 64 to 65536.
int32_t SpectrogramFftSize(double rate);

class YSpectrogramTask : public YSampleSpectrogramTask {
 public:
  explicit YSpectrogramTask(const YSpectrogramRenderer* owner) : renderer(owner) {}

  // Renders lines firstRow to endRow - 1 of the current picture.
  void Run(YThreadPool* pool, YThreadPoolWorker* worker) override;
  bool IsReady() override { return true; }

  const YSpectrogramRenderer* renderer;
  // The buffer and the bitmap of the current render, and the share of its lines.
  const YSamples* samples = nullptr;
  YBitmap* bitmap = nullptr;
  int32_t firstRow = 0;
  int32_t endRow = 0;

 private:
  // Rebuilt only when the FFT size or the rate changes.
  void Prepare(int32_t n, double rate);

  YFFT fft;
  YSignalWindow window;
  LogFrequencyMapper map;
  YFloatArray frame;  // N samples, then the 1024 mapped points
  YFloatArray bins;   // the N/2 magnitudes
  YFloatArray work;   // the map's work copy
};
