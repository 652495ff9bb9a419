#pragma once
// Axis scales: the labelled marks along one axis of a graph (position 0 to 1, a caption, a
// tick level 0 to 3), their builders (integers, percentages, units, steps, times, decibels,
// frequencies, bars and beats) and the layout that decides, for an axis of a given length and
// zoom window, which labels fit and which marks are drawn as unlabelled ticks. YScaleSet
// stands for one of nine fixed meter scales.
//
// The layout measures captions through YTextMeasurer, the one call it needs of a drawer, so
// that scales build and lay out without the drawing interface.
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"

// Measures one line of text in a font of the drawer (-1: its default font).
class YTextMeasurer {
 public:
  virtual void MeasureText(const YString& text, int32_t fontId, uint8_t options, int32_t& width,
                           int32_t& height) = 0;

 protected:
  ~YTextMeasurer() = default;
};

struct YScaleItem {
  YScaleItem(double newPosition, const YString& text, int32_t newLevel)
      : caption(text), position(newPosition), level(static_cast<int8_t>(newLevel)) {}

  YString caption;
  uint8_t captionOptions = 24;  // single line, centred vertically
  int32_t fontId = -1;
  double position = 0.0;
  int8_t level = 0;
  // Written by Layout.
  double pixel = 0.0;
  double viewPosition = 0.0;
  int32_t extent = 0;
  int32_t rect[4] = {0, 0, -1, -1};
};

struct YScaleLabel {
  YString caption;
  int32_t fontId = -1;
  double pixel = 0.0;
  double position = 0.0;
  double viewPosition = 0.0;
  int32_t extent = 0;
  int32_t rect[4] = {0, 0, -1, -1};
};

struct YScaleTick {
  double pixel;
  double position;
};

struct YScaleLayout {
  void Clear() {
    ticks.Clear();
    labels.Clear();
  }
  YOwnedPointerArray<YScaleLabel> labels;
  YArray<YScaleTick, 0, YArrayHeap::kAligned32> ticks;
};

struct YScaleLayoutOptions {
  int32_t gap = 4;
  bool measure = true;
};

inline constexpr int32_t kScaleHorizontal = 1;
inline constexpr int32_t kScaleVertical = 2;

class YScaleInterface {
 public:
  virtual bool Layout(YTextMeasurer* drawer, const int32_t rect[4], int32_t orientation,
                      YScaleLayout& layout, const YScaleLayoutOptions& options, double viewStart,
                      double viewEnd, int32_t fontId) = 0;

 protected:
  ~YScaleInterface() = default;
};

class YScale : public YScaleInterface {
 public:
  // A scale never holds more marks than this; a builder that would make more leaves the
  // scale empty, so that no setting builds millions of captions.
  static constexpr int32_t kMaximumItems = 200000;

  YScale() = default;
  // The unit-range scale of gain axes.
  YScale(double low, double high, int32_t hint, const YString& unit);
  virtual ~YScale() = default;
  YScale(const YScale&) = delete;
  YScale& operator=(const YScale&) = delete;

  bool Layout(YTextMeasurer* drawer, const int32_t rect[4], int32_t orientation,
              YScaleLayout& layout, const YScaleLayoutOptions& options, double viewStart,
              double viewEnd, int32_t fontId) override;

  static void GetTickSteps(int32_t hint, int32_t& d1, int32_t& d2, int32_t& step);
  void SetIntegerRange(int32_t first, int32_t last, int32_t hint);
  void SetPercentRange(int32_t first, int32_t last, int32_t hint);
  void SetStepRange(int32_t first, int32_t end, int32_t hint);
  void SetUnitRange(double low, double high, int32_t hint, const YString& unit);
  void SetTimeRange(double start, double end, double step, double axisEnd = 1.7e308);

  int32_t GetItemCount() const { return items.count; }
  const YScaleItem& GetItem(int32_t i) const { return *items[i]; }

  YCriticalSection lock;
  YOwnedPointerArray<YScaleItem> items;

 protected:
  void AddItem(double position, const YString& text, int32_t level);
  // Integers from first to last, each followed by suffix.
  void AddIntegerRange(int32_t first, int32_t last, int32_t hint, const char* suffix);
};

class YDecibelScale : public YScale {
 public:
  explicit YDecibelScale(int32_t top);
};

class YFrequencyScale : public YScale {
 public:
  YFrequencyScale(int32_t low, int32_t high);
};

// The axis of 20 Hz to 20 kHz, made once for the process at its first use and gone with the
// library: every analyzer and transformer lays its frequency axis out by the same labels
// (hundreds of heap blocks each), and a layout holds the scale's lock.
YFrequencyScale& SharedFrequencyScale();

class YBarBeatScale : public YScale {
 public:
  YBarBeatScale();
};

class YScaleSet : public YScaleInterface {
 public:
  YScaleSet() = default;
  virtual ~YScaleSet();
  YScaleSet(const YScaleSet&) = delete;
  YScaleSet& operator=(const YScaleSet&) = delete;

  bool Layout(YTextMeasurer* drawer, const int32_t rect[4], int32_t orientation,
              YScaleLayout& layout, const YScaleLayoutOptions& options, double viewStart,
              double viewEnd, int32_t fontId) override;

  YScale* scales[9] = {};
  int32_t kind = 0;
};

// The readouts beside a graph: "50.0%", "0.50%"; "+3.00 dB", "0.00 dB".
YString PercentValueText(double value);
YString DecibelValueText(double value);
// A time label from whole milliseconds: "0 s", "250ms" (short labels), "2 s", "1,5".
YString FormatTimeLabel(int64_t milliseconds, bool shortLabels);
