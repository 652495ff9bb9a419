#include "gui/graph/yfrequencypicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ythread.h"
#include "generator/audio/ysamples.h"
#include "gui/image/ybitmap.h"

namespace {

constexpr int32_t kPoints = 1024;
constexpr double kLowFrequency = 20.0;
constexpr double kHighFrequency = 20000.0;
// ln(10) / 20 and 20 / ln(10): decibels to amplitudes and back.
constexpr double kDecibelsToLog = 0.11512925464970228;
constexpr float kLogToDecibels = 8.68588924407959f;
constexpr float kSmallest = 1e-15f;
// The frame length that sets the FFT size, in seconds.
constexpr double kFrameSeconds = 0.08533333333333333;
constexpr int32_t kSmallestFft = 64;
constexpr int32_t kLargestFft = 65536;

uint32_t Mix(uint32_t c0, uint32_t c1, uint32_t w) {
  uint32_t result = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (c0 >> shift) & 0xFF;
    const uint32_t b = (c1 >> shift) & 0xFF;
    result |= ((b * w + a * (255 - w)) >> 8) << shift;
  }
  return result;
}

}  // namespace

int32_t SpectrogramFftSize(double rate) {
  const double g = std::nearbyint(kFrameSeconds * rate);
  if (!(g < kLargestFft)) return kLargestFft;
  if (g < kSmallestFft / 2) return kSmallestFft;
  const int32_t frames = static_cast<int32_t>(g);
  int32_t b = 1;
  while (b < frames) b <<= 1;
  const int32_t n = std::abs(b - frames) < std::abs(b / 2 - frames) ? b : b / 2;
  return std::clamp(n, kSmallestFft, kLargestFft);
}

void YSpectrogramRenderer::Render(const YSamples& samples, YBitmap& bitmap) {
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  if (width <= 0 || height <= 0 || bitmap.GetPixels() == nullptr) {
    ThrowYException("Bitmap is not initialized.", 0);
  }
  // A header's rate of zero or less has no FFT size and no frequency scale.
  if (!samples.HasFrames() || !(samples.GetSampleRate() >= 1.0)) {
    bitmap.Fill(0);
    return;
  }
  const int32_t rows = Vertical != 0 ? height : width;
  YThreadPool& pool = GetGlobals().workerPool;
  // Other users' tasks may be queued or running on the shared pool, so it is only started
  // when it has no workers (yet, or after a stop, when the tasks would wait for ever), never
  // resized.
  if (pool.GetThreadCount() == 0) pool.SetThreadCount(-1);
  if (Tasks.GetCount() == 0) {
    const int32_t hardware = GetHardwareThreadCount();
    const int32_t count = hardware < 3 ? 1 : hardware - 1;
    for (int32_t i = 0; i < count; ++i) Tasks.Add(new YSpectrogramTask(this));
  }
  const int32_t k = std::min(Tasks.GetCount(), rows);
  for (int32_t i = 0; i < k; ++i) {
    auto* task = static_cast<YSpectrogramTask*>(Tasks[i]);
    task->samples = &samples;
    task->bitmap = &bitmap;
    task->firstRow = static_cast<int32_t>(int64_t{i} * rows / k);
    task->endRow = static_cast<int32_t>(int64_t{i + 1} * rows / k);
    pool.Submit(task, 0, true);
  }
  for (int32_t i = 0; i < k; ++i) Tasks[i]->WaitUntilIdle(false);
  bitmap.MarkChanged();
}

void YSpectrogramTask::Prepare(int32_t n, double rate) {
  map.Setup(n, kPoints, rate, kLowFrequency, kHighFrequency);
  window.Ensure(n, kWindowHann, false);
  fft.SetSize(n);
  frame.SetCapacity(YFloatArray::FittedCapacity(int64_t{n} + kPoints));
  bins.SetCapacity(std::max(bins.GetCapacity(), n / 2));
  work.SetCapacity(std::max({work.GetCapacity(), map.GetWorkCount(), 1}));
}

void YSpectrogramTask::Run(YThreadPool*, YThreadPoolWorker*) {
  const YSpectrogramRenderer& r = *renderer;
  YBitmap& picture = *bitmap;
  const bool vertical = r.Vertical != 0;
  const int32_t width = picture.GetWidth();
  const int32_t height = picture.GetHeight();
  const int32_t rows = vertical ? height : width;
  const int32_t pixels = vertical ? width : height;
  const double rate = samples->GetSampleRate();
  const int64_t frames = samples->GetFrameCount();
  const int32_t n = SpectrogramFftSize(rate);
  const int32_t half = n / 2;
  Prepare(n, rate);

  const double floor = r.FloorLevel;
  const double top = std::max(floor + 1.0, r.TopLevel);
  const float lo = static_cast<float>(std::exp(floor * kDecibelsToLog));
  const float hi = static_cast<float>(std::exp(top * kDecibelsToLog));
  const float levelScale = static_cast<float>(1.0 / (top - floor));
  const float floorLevel = static_cast<float>(floor);
  const float windowSum = window.sum;
  const float gain = 1.0f / windowSum;
  const bool scaled = std::fabs(gain - 1.0f) >= 1e-10f;

  // An unset last frame means the buffer's end; 64 bits keep the distances exact.
  const int64_t start = r.FirstFrame;
  const int64_t end = std::min<int64_t>(r.LastFrame, frames - 1);
  const double perRow = rows > 1 ? 1.0 / (rows - 1) : 0.0;
  const float* channel = samples->GetChannel(0);
  float* data = frame.GetData();
  float* m = data + n;
  float* magnitudes = bins.GetData();
  const float* coefficients = window.GetData();
  const double u0 = r.LowEdge * kPoints;
  const double du = (r.HighEdge - r.LowEdge) * kPoints;

  for (int32_t i = firstRow; i < endRow; ++i) {
    const int64_t p = start + static_cast<int64_t>(std::nearbyint(i * double(end - start) * perRow));
    std::fill(data, data + n, 0.0f);
    const int64_t from = std::max<int64_t>(p - half, 0);
    const int64_t to = std::min<int64_t>(frames, p + half - 1);
    if (to > from) {
      std::memcpy(data + (from - (p - half)), channel + from,
                  static_cast<size_t>(to - from) * sizeof(float));
    }
    for (int32_t s = 0; s < n; ++s) data[s] *= coefficients[s];
    fft.Forward(data);
    // The packed layout holds DC and Nyquist as the first complex value.
    for (int32_t b = 0; b < half; ++b) {
      magnitudes[b] = std::hypot(data[2 * b], data[2 * b + 1]);
      if (scaled) magnitudes[b] *= gain;
    }
    map.Map(magnitudes, m, false, false, work.GetData());
    for (int32_t j = 0; j < kPoints; ++j) {
      const float v = std::max(std::clamp(m[j], lo, hi), kSmallest);
      m[j] = (std::log(v) * kLogToDecibels - floorLevel) * levelScale;
    }
    for (int32_t j = 0; j < pixels; ++j) {
      // Written so that a not-a-number edge or level lands on the first point and colour.
      const double x = u0 + du * j / pixels;
      const double u = x > 0.0 ? std::min(x, double(kPoints - 1)) : 0.0;
      const int32_t i0 = static_cast<int32_t>(u);
      const int32_t i1 = std::min(i0 + 1, kPoints - 1);
      const float v = static_cast<float>(m[i0] + (m[i1] - m[i0]) * (u - i0));
      const float s = v > 0.0f ? std::min(v * 5.0f, 4.0f) : 0.0f;
      const int32_t c = std::min(static_cast<int32_t>(s), 3);
      const uint32_t w = static_cast<uint32_t>(std::nearbyint((s - c) * 255.0f));
      const uint32_t colour = w == 255 ? r.Colors[c + 1]
                              : w == 0 ? r.Colors[c]
                                       : Mix(r.Colors[c], r.Colors[c + 1], w);
      if (vertical) {
        picture.PixelAt(j, height - 1 - i) = colour;
      } else {
        picture.PixelAt(i, height - 1 - j) = colour;
      }
    }
  }
}
