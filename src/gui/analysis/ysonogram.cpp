/*
 * Turns analyzer frames into a scrolling picture in three stages: OnFrame stores spectra in a
 * reused pool, Paint moves them into a ring of history rows, and CreateBitmap colours the rows
 * that need it into bitmaps, which are then blitted in ring order. The audio and GUI threads share
 * the pool, its count and the row count under one lock. CheckChanges has to run before the queue
 * is emptied, because it sizes the ring that receives the rows.
 */
#include "gui/analysis/ysonogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/analysis/yanalyzer.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"

namespace {

constexpr uint32_t kConstructionColours[5] = {0x00000000u, 0xFF143C78u, 0xFFBE6E00u, 0xFFFFBE00u, 0xFFFFFFFFu};

bool Differs(double a, double b) { return std::fabs(a - b) >= 1e-10; }

// The left one of the two points around p. The result stops at kPoints - 2 so that callers may
// read k + 1, and the negated test sends NaN to 0 as well as negative positions.
int32_t PointIndex(double p) {
  const double k = std::floor(p * (Sonogram::kPoints - 1));
  if (!(k >= 0)) return 0;
  return static_cast<int32_t>(std::min(k, static_cast<double>(Sonogram::kPoints - 2)));
}

}  // namespace

Sonogram::Sonogram() {
  std::memcpy(colours, kConstructionColours, sizeof(colours));
  // Reserving all the slots here keeps emplace_back in OnFrame from moving the vector on the audio
  // thread; clear() leaves the capacity alone.
  pool.reserve(kMaximumPending);
  Clear();
}

Sonogram::~Sonogram() {
  // The audio thread must not reach a sonogram that is going: leave the channel first.
  listener.Unregister();
  Clear();
}

void Sonogram::Clear() {
  YLock guard(&lock, true, true);
  history.clear();
  bitmaps.clear();
  pool.clear();
  writeIndex = renderedIndex = pendingCount = 0;
  // Without a ring nothing may be queued, and the next paint must rebuild it.
  rows = width = 0;
  // Plot sizes are clamped to 0 or more, so -1 matches none of them and the next check has to call
  // Resize.
  cachedRows = cachedWidth = -1;
}

void Sonogram::OnFrame() {
  if (!lock.TryLock(true)) return;
  if (rows > 0 && pendingCount < kMaximumPending) {
    // Slots below pendingCount hold waiting rows. A new one is allocated only when no used slot is
    // left over from an earlier drain.
    if (static_cast<int32_t>(pool.size()) <= pendingCount) pool.emplace_back(new float[kPoints]());
    FetchValues(pool[pendingCount].get());
    ++pendingCount;
  }
  lock.Unlock(true);
}

void Sonogram::ToLevels(float* values) {
  for (int32_t i = 0; i < kPoints; ++i) {
    const float v = values[i] < 1e-10f ? 1e-10f : values[i];
    // The factor is 20 / ln 10, so this is 20 * log10(v): 1.0 becomes 0 dB and the lower limit of
    // 1e-10 becomes -200 dB.
    values[i] = std::log(v) * 8.68588924407959f;
  }
}

float Sonogram::SampleLinear(const float* levels, double p) {
  const int32_t k = PointIndex(p);
  // At p = 1 the index is capped one point early, so the fraction becomes 1 and the result is the
  // last level.
  return static_cast<float>(levels[k] + (p * (kPoints - 1) - k) * (levels[k + 1] - levels[k]));
}

float Sonogram::SampleMaxOfTwo(const float* levels, double p) {
  const int32_t k = PointIndex(p);
  return std::max(levels[k], levels[k + 1]);
}

float Sonogram::SampleMaxOfWindow(const float* levels, double p, int32_t halfWidth) {
  const int32_t k = PointIndex(p);
  const int32_t from = std::max(0, k - halfWidth);
  const int32_t to = std::min(k + halfWidth, kPoints - 1);
  float best = levels[from];
  for (int32_t i = from + 1; i <= to; ++i) best = std::max(best, levels[i]);
  return best;
}

uint32_t Sonogram::MapColour(const uint32_t map[5], float level) {
  // Level 0.5 gives g = 2.5, so k = 2 and the pixel lies about halfway between colours 2 and 3.
  // From 0.8 upwards g stays at 4 and the last colour is used.
  const double g = std::min(std::max(5.0 * level, 0.0), 4.0);
  const int32_t k = std::min(static_cast<int32_t>(g), 3);
  const auto f = static_cast<uint32_t>(std::nearbyint((g - k) * 255));
  // The blend below divides by 256 and would turn a full 255 into 254, so exact stops are returned
  // unblended.
  if (f == 255) return map[k + 1];
  if (f == 0) return map[k];
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t high = (map[k + 1] >> shift) & 0xFF;
    const uint32_t low = (map[k] >> shift) & 0xFF;
    out |= ((high * f + low * (255 - f)) / 256) << shift;
  }
  return out;
}

void Sonogram::CurrentColours(uint32_t out[5]) const {
  std::memcpy(out, owner != nullptr ? owner->SonogramColors : colours, 5 * sizeof(uint32_t));
}

double Sonogram::CurrentFloor() const { return owner != nullptr ? owner->ResolutiondB : floorDb; }

void Sonogram::CreateBitmap(const SonogramView& view, int32_t i) {
  if (i < 0 || i >= rows || width <= 0) return;
  YBitmap& bitmap = *bitmaps[i / kRowsPerBitmap];
  bitmap.SetSize({width, kRowsPerBitmap});
  bitmap.MarkChanged();
  uint32_t* target = bitmap.GetRow(i % kRowsPerBitmap);

  // Works on a copy: the history keeps the raw magnitudes, so old rows can be drawn again with
  // another gain, floor or colour map.
  std::memcpy(values_, history[i].get(), sizeof(values_));
  if (owner != nullptr) owner->ApplyPostFilter(values_);
  // The filter and the shaping expect linear magnitudes and therefore run before the conversion to
  // decibels.
  Shape(values_);
  std::memcpy(levels_, values_, sizeof(levels_));
  ToLevels(levels_);
  const double floor = CurrentFloor();
  // A floor of 0 dB or above has no span: everything at or above it is full scale.
  const double span = floor < 0 ? -floor : 1e-10;
  // With a floor of -120 dB, a level of -60 dB becomes 0.5.
  for (float& level : levels_) level = static_cast<float>(std::clamp((level - floor) / span, 0.0, 1.0));

  uint32_t map[5];
  CurrentColours(map);
  const double x0 = view.x0;
  const double x1 = view.x1;
  // Display points per pixel. The full range of 1024 points on 256 columns gives 4, so each column
  // takes the maximum of a window and narrow peaks are not skipped.
  const double e = (x1 - x0) * kPoints / width;
  for (int32_t x = 0; x < width; ++x) {
    // One column has no span: it shows the left edge of the range.
    const double p = width > 1 ? x0 + (x1 - x0) * x / (width - 1) : x0;
    float s;
    if (e <= 1) {
      s = SampleLinear(levels_, p);
    } else if (e <= 3) {
      s = SampleMaxOfTwo(levels_, p);
    } else {
      s = SampleMaxOfWindow(levels_, p, static_cast<int32_t>(e) / 2);
    }
    target[x] = MapColour(map, s);
  }
}

bool Sonogram::CheckChanges(const SonogramView& view, int32_t plotWidth, int32_t plotHeight) {
  uint32_t map[5];
  CurrentColours(map);
  const double floor = CurrentFloor();
  bool changed = std::memcmp(map, cachedColours, sizeof(map)) != 0 || plotHeight != cachedRows ||
                 plotWidth != cachedWidth || Differs(slope, cachedSlope) || Differs(gain, cachedGain) ||
                 Differs(smootherWidths[0], cachedWidths[0]) || Differs(smootherWidths[1], cachedWidths[1]) ||
                 Differs(view.x0, cachedX0) || Differs(view.x1, cachedX1) || Differs(floor, cachedFloor);
  if (!changed) return false;
  std::memcpy(cachedColours, map, sizeof(map));
  cachedSlope = slope;
  cachedGain = gain;
  cachedWidths[0] = smootherWidths[0];
  cachedWidths[1] = smootherWidths[1];
  cachedX0 = view.x0;
  cachedX1 = view.x1;
  cachedFloor = floor;
  cachedWidth = plotWidth;
  // Only a new height rebuilds the ring; a new width keeps the history and just has its rows
  // rendered again.
  if (plotHeight != cachedRows) {
    cachedRows = plotHeight;
    Resize(plotHeight);
  }
  YLock guard(&lock, true, true);
  width = plotWidth;
  return true;
}

void Sonogram::Resize(int32_t newRows) {
  // The ring and the bitmaps change under the lock, so that the audio thread's row count
  // never names a ring that is not there.
  YLock guard(&lock, true, true);
  const int32_t kept = std::min(rows, newRows);
  std::vector<Row> next(static_cast<size_t>(std::max(newRows, 0)));
  for (int32_t i = 0; i < static_cast<int32_t>(next.size()); ++i) {
    if (i < kept) {
      next[i] = std::move(history[i]);
    } else {
      next[i].reset(new float[kPoints]());
    }
  }
  history = std::move(next);
  // Rounds up, so 100 rows need two bitmaps.
  const int32_t bitmapCount = (std::max(newRows, 0) + kRowsPerBitmap - 1) / kRowsPerBitmap;
  bitmaps.resize(static_cast<size_t>(bitmapCount));
  for (auto& bitmap : bitmaps) {
    if (bitmap == nullptr) bitmap = std::make_unique<YBitmap>();
  }
  rows = std::max(newRows, 0);
  writeIndex = renderedIndex = 0;
}

void Sonogram::Paint(YGraphEditor& editor, YDrawer& drawer) {
  // Copied before the other Paint runs, since CheckChanges compares these members with the cached
  // ones.
  slope = shaping.GetSlope();
  gain = shaping.GetGain();
  Paint(SonogramView{editor.PlotRect, editor.XStart.Get(), editor.XEnd.Get()}, drawer);
}

void Sonogram::Paint(const SonogramView& view, YDrawer& drawer) {
  const YRect& plot = view.plot;
  // The plot's edges are inclusive, hence the + 1.
  const int32_t plotWidth = std::max(plot.right - plot.left + 1, 0);
  const int32_t plotHeight = std::max(plot.bottom - plot.top + 1, 0);
  // The ring is made (or remade) before any queued row goes into it.
  const bool redraw = CheckChanges(view, plotWidth, plotHeight);
  int32_t moved = 0;
  {
    YLock guard(&lock, true, true);
    for (int32_t j = 0; j < pendingCount && rows > 0; ++j) {
      std::memcpy(history[writeIndex].get(), pool[j].get(), kPoints * sizeof(float));
      writeIndex = (writeIndex + 1) % rows;
      ++moved;
    }
    // The lock ends with this block, so frames can queue again while the rows are being rendered.
    pendingCount = 0;
  }
  if (rows <= 0 || width <= 0) return;
  if (redraw || moved >= rows) {
    // A full turn of the ring since the last paint leaves the rendered index where it was,
    // yet every row is new.
    for (int32_t i = 0; i < rows; ++i) CreateBitmap(view, i);
    renderedIndex = writeIndex;
  } else {
    // Follows the ring across its end: with 100 rows, going from 98 to 1 renders 98, 99 and 0.
    while (renderedIndex != writeIndex) {
      CreateBitmap(view, renderedIndex);
      renderedIndex = (renderedIndex + 1) % rows;
    }
  }

  // A factor above 1 stays opaque rather than wrapping round to transparent.
  const int32_t scaled = std::clamp(static_cast<int32_t>(std::clamp(alphaFactor, 0.0f, 1.0f) * 255), 0, 255);
  const uint32_t a = drawer.GetColor(1) >> 24;
  // The + 1 lets a full factor keep the drawer's alpha exactly: 256 * a / 256 = a.
  const auto opacity = static_cast<uint8_t>((static_cast<uint32_t>(scaled + 1) * a) / 256);
  int32_t y = plot.top;
  const auto drawRun = [&](int32_t first, int32_t end) {
    while (first < end) {
      // Splits a run where a bitmap ends: rows 50 to 99 are drawn as 50 to 63 and 64 to 99.
      const int32_t bitmapEnd = std::min(end, (first / kRowsPerBitmap + 1) * kRowsPerBitmap);
      const int32_t count = bitmapEnd - first;
      drawer.BitBlt({plot.left, y, plot.right - 1, y + count - 1}, bitmaps[first / kRowsPerBitmap].get(),
                    {0, first % kRowsPerBitmap}, opacity, YBlendMode::AlphaBlend);
      y += count;
      first = bitmapEnd;
    }
  };
  // writeIndex is the row to be overwritten next, so drawing starts there and wraps: with 100 rows
  // and index 30, rows 30 to 99 come first, then 0 to 29.
  drawRun(writeIndex, rows);
  drawRun(0, writeIndex);
}
