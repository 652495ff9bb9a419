#pragma once
// The analyzer's spectrum history as a picture: frequency across the plot on the curves'
// logarithmic axis, time up the plot, each value a colour of a five-colour map. Every
// level-0 frame of analyzer channel 0 adds one row: the audio thread queues the row as a
// display spectrum (at most 256 wait), and the GUI thread turns queued rows into pixels when
// the view paints. The rows live in bitmaps of 64 rows each, so one paint needs at most
// ceil(R / 64) + 1 blits, and a paint renders only the rows that arrived since the last one
// unless a change of size, colours, shaping, view range or floor forces every row.
//
// The sonogram is a curve of the spectrum-curve family: it shares the curves' shaping (tilt,
// gain, bars; an analyzer gives it no smoother) and prefilter, and a graph editor paints it
// over its plot rectangle and visible range. It keeps no curve values of its own, so the
// curve's transform, normalising and refresh do nothing here.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ylock.h"
#include "dsp/analysis/yanalyzercore.h"
#include "gui/analysis/yfrequencycurve.h"
#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

class Analyzer;
class YDrawer;

// What a view tells the sonogram (a graph editor gives its own): its plot rectangle in pixels (inclusive) and the visible
// part of the horizontal axis as fractions 0 to 1 of the full axis.
struct SonogramView {
  YRect plot;
  double x0 = 0.0;
  double x1 = 1.0;
};

class Sonogram : public SpectrumCurve {
 public:
  static constexpr int32_t kRowsPerBitmap = 64;
  static constexpr int32_t kMaximumPending = 256;

  Sonogram();
  ~Sonogram() override;
  Sonogram(const Sonogram&) = delete;
  Sonogram& operator=(const Sonogram&) = delete;

  // FetchValues gives one display spectrum (1024 linear magnitudes) of the row to add; audio
  // thread, under the channel's lock.
  // The curve's shaping of a row before it becomes levels.
  virtual void Shape(float* row) { shaping.Apply(row); }

  void UpdateTransform(YGraphEditor& editor) override { static_cast<void>(editor); }
  void ShapeValues() override {}
  void Normalize() override {}
  float Refresh() override { return 0.0f; }

  // Audio thread: queues one row, unless the sonogram was never painted, 256 rows wait, or
  // the GUI thread holds the queue (the row is dropped rather than waited for).
  void OnFrame();
  // GUI thread: takes the queued rows, renders what is new (everything after a change) and
  // draws the rows oldest at the top.
  void Paint(const SonogramView& view, YDrawer& drawer);
  // The same over the editor's plot and visible horizontal range, keyed by the shaping's
  // slope and gain.
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  // Turns history row i into pixel row i mod 64 of its bitmap.
  void CreateBitmap(const SonogramView& view, int32_t row);
  // Magnitudes to decibels, with a floor of 1e-10.
  static void ToLevels(float* values);
  // Empties the history, the bitmaps and the queue; the next paint starts over.
  void Clear();

  // The levels at a position p (0 to 1) for E display points per pixel.
  static float SampleLinear(const float* levels, double p);
  static float SampleMaxOfTwo(const float* levels, double p);
  static float SampleMaxOfWindow(const float* levels, double p, int32_t halfWidth);
  // The pixel of a level 0 to 1 (0.2 steps from colour 0 to colour 4).
  static uint32_t MapColour(const uint32_t colours[5], float level);

  // The registration with analyzer channel 0.
  class Listener : public AnalyzerListener {
   public:
    explicit Listener(Sonogram* owner) : sonogram(owner) {}
    ~Listener() override { Unregister(); }
    void OnFrame(AnalyzerChannel& channel) override {
      static_cast<void>(channel);
      sonogram->OnFrame();
    }
    Sonogram* sonogram;
  };

  int32_t GetRowCount() const { return rows; }
  int32_t GetWriteIndex() const { return writeIndex; }
  int32_t GetPendingCount() const { return pendingCount; }
  int32_t GetBitmapCount() const { return static_cast<int32_t>(bitmaps.size()); }
  const YBitmap* GetBitmap(int32_t index) const { return bitmaps[index].get(); }
  const float* GetRow(int32_t i) const { return history[i].get(); }

  Listener listener{this};
  // The owner analyzer (the curve's) is the source of the colours, the floor and the
  // prefilter; without one: the own colours, -120 dB and no prefilter.
  uint32_t colours[5];
  double floorDb = -120.0;
  float alphaFactor = 1.0f;
  // The curve's shaping values, which decide with the rest when every row is redrawn.
  double slope = 0.0;
  double gain = 0.0;
  double smootherWidths[2] = {0.0, 0.0};

 private:
  void CurrentColours(uint32_t out[5]) const;
  double CurrentFloor() const;
  // Runs the change check; true when every row must be drawn again.
  bool CheckChanges(const SonogramView& view, int32_t width, int32_t height);
  void Resize(int32_t newRows);

  YCriticalSection lock;
  // Read by the audio thread under the lock; 0 until the first paint and after Clear.
  int32_t rows = 0;
  int32_t width = 0;
  int32_t writeIndex = 0;
  int32_t renderedIndex = 0;
  using Row = std::unique_ptr<float[]>;
  std::vector<Row> history;
  std::vector<std::unique_ptr<YBitmap>> bitmaps;
  // Grows on the audio thread up to 256 rows and is reused from then on.
  std::vector<Row> pool;
  int32_t pendingCount = 0;
  // The change cache.
  uint32_t cachedColours[5] = {};
  int32_t cachedRows = -1;
  int32_t cachedWidth = -1;
  double cachedSlope = 0.0;
  double cachedGain = 0.0;
  double cachedWidths[2] = {0.0, 0.0};
  double cachedX0 = -1.0;
  double cachedX1 = -1.0;
  double cachedFloor = 0.0;
  float levels_[kPoints] = {};
  float values_[kPoints] = {};
};
