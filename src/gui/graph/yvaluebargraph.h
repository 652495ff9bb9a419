#pragma once
// A row of bars that edits an owner's array of numbers like a multi-slider: press and sweep
// to set the bars the pointer crosses, Ctrl for fine steps on one bar, right click to reset.
// The graph never owns the numbers; it reaches them and their count through pointers, so the
// owner may change the count at any time.
#include <cstdint>
#include <map>
#include <memory>

#include "dsp/analysis/yscale.h"
#include "generator/ysignalgenerator.h"
#include "gui/graph/ygraph.h"
#include "gui/image/yalphamask.h"

// The argument of a bar graph's change event: the bar that changed.
using YBarIndexArgs = YGeneratorIndexArgs;

// The editing rules and the bar geometry that the step-value bars and the harmonics bars
// share; the storage of one bar is the subclass's.
class YBarGraphBase : public YGraph {
 public:
  static constexpr int32_t kPointers = 16;
  struct PointerState {
    bool dragging = false;
    bool right = false;
    int32_t locked = -1;
  };
  // One bar's rectangle of a paint (columns already narrowed for the gap).
  struct BarRect {
    int32_t left, top, right, bottom;
    int32_t fullLeft, fullRight;
  };

  YBarGraphBase();
  ~YBarGraphBase() override;

  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  int32_t GetCursorAt(YGraphEditor& editor, YPoint point) override;
  void UpdateTransform(YGraphEditor& editor) override;

  // The bar back to the default; fires the change event and repaints.
  void ResetToDefault(YGraphEditor& editor, int32_t index);
  // The bar under a point of the editor, or -1.
  int32_t BarAt(YPoint point) const;
  int32_t GetCount() const { return Count != nullptr ? *Count : 0; }

  int32_t* Count = nullptr;
  double Minimum = -1, Maximum = 1, Default = 0;
  // 2 or more snaps every edit to that many evenly spaced values.
  int32_t Levels = 1;
  int32_t BarColorId = 1;
  uint8_t BarAlphaFactor = 220;
  PointerState Pointers[kPointers];
  YPoint LastPosition;
  YGraphTransform Transform;
  YEvent<YBarIndexArgs> ChangeEvent;

 protected:
  virtual double ReadValue(int32_t index) const = 0;
  virtual void StoreValue(int32_t index, double value) = 0;
  virtual void StoreDefault(int32_t index) = 0;
  // An edit or a reset of the bar is about to store (the step shape goes here).
  virtual void BeforeStore(int32_t index) { static_cast<void>(index); }

  // The style colour of the bars with its alpha scaled by the alpha factor.
  YColor BarColour(YDrawer& drawer) const;
  // The plot's pixel rectangles of the bars and the inset clip; false when nothing paints
  // (no bars, bars below a pixel, empty clip, spans that cannot divide).
  bool LayOutBars(YGraphEditor& editor, YDrawer& drawer, BarRect* bars, YRect& clip) const;

 private:
  bool Edit(YGraphEditor& editor, PointerState& state, YPoint p, uint8_t keys, int32_t contact);
  void RightClick(YGraphEditor& editor, YPoint p, uint8_t keys);
  void Commit(YGraphEditor& editor, int32_t index, double value);
};

class YValueBarGraph : public YBarGraphBase {
 public:
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  double* Values = nullptr;
  YSignalGenerator* Generator = nullptr;
  // The step shape an edit writes into the generator; -1 none.
  int32_t SelectedShape = -1;

 protected:
  double ReadValue(int32_t index) const override { return Values[index]; }
  void StoreValue(int32_t index, double value) override { Values[index] = static_cast<float>(value); }
  void StoreDefault(int32_t index) override { Values[index] = static_cast<float>(Default); }
  void BeforeStore(int32_t index) override;
};

// The bars of the step sequencer; with a generator it paints the generator's rendered step
// curve instead of bars.
class YStepSequencerGraph : public YValueBarGraph {
 public:
  static constexpr int32_t kCurveSize = 8192;

  YStepSequencerGraph();
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  std::unique_ptr<float[]> Curve;
  YPointFArray CurvePoints;
};

// One row of harmonics (levels or phases) over 0..1; the octave bars get a band and a label.
class YHarmonicsGraph : public YBarGraphBase {
 public:
  struct Label {
    YAlphaMask mask;
    YString text;
  };

  YHarmonicsGraph();
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  float* Values = nullptr;
  int32_t HighlightColorId = 4;
  // Rendered octave labels by bar; an entry is rendered again only when its text changes.
  std::map<int32_t, std::unique_ptr<Label>> Labels;

 protected:
  double ReadValue(int32_t index) const override { return Values[index]; }
  void StoreValue(int32_t index, double value) override { Values[index] = static_cast<float>(value); }
  void StoreDefault(int32_t index) override { Values[index] = static_cast<float>(Default); }
};

// The pair of harmonics rows of a generator's editor and the harmonic-number scale both show.
struct YHarmonicsGraphs {
  YHarmonicsGraph Levels;
  YHarmonicsGraph Phases;
  // Filled by the owner; both editors show it as their horizontal scale, under its lock.
  YScale HarmonicNumbers;
};

// The colour of the octave bars and the band behind them from the bar and highlight colours.
void ComputeOctaveColours(YColor bar, YColor highlight, YColor& octave, YColor& band);
// Black on a bright colour, white on a dark one, with the colour's alpha.
YColor LabelTextColour(YColor fill);
