#pragma once
// The undo history of a plug-in: up to 32 states to return to, each either the values of a
// few parameter rows or a whole settings tree, and the position of the current state in it.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/yrealtime.h"
#include "io/yxmlitem.h"

// One row's normalized value in a parameter step.
struct YUndoValue {
  int32_t row = -1;
  double value = 0;
};

// A state to return to: a settings step holds the whole settings tree at that moment, a
// parameter step the value that each row it lists had at that moment.
class YUndoStep {
 public:
  static constexpr int32_t kSettings = 0;
  static constexpr int32_t kParameters = 1;

  explicit YUndoStep(int32_t stepKind);
  YUndoStep(const YUndoStep&) = delete;
  YUndoStep& operator=(const YUndoStep&) = delete;

  bool Contains(int32_t row) const;
  // Appends (row, value) unless the row is listed already; true when it was appended.
  bool Add(int32_t row, double value);

  int32_t kind;
  // Named "Undo"; empty in a parameter step.
  YXmlItem settings;
  // In the order they were added; no row twice. A settings step lists every row's value
  // as it was stored, which applying ignores (the tree holds the state) but the step after
  // it is seeded from, so that a redo across a settings step restores the rows it changed.
  YArray<YUndoValue> values;
};

class YUndoHistory {
 public:
  static constexpr int32_t kDepth = 32;

  YUndoHistory() = default;
  YUndoHistory(const YUndoHistory&) = delete;
  YUndoHistory& operator=(const YUndoHistory&) = delete;

  int32_t GetCount() const { return steps.count; }
  YUndoStep& operator[](int32_t i) { return *steps[i]; }
  YUndoStep* Last() { return steps.count > 0 ? steps[steps.count - 1] : nullptr; }
  // From the top (position = count) undoing first records the current state, so a single
  // step can be undone; below the top the current state is step position - 1.
  bool CanUndo() const { return position > 1 || (position == 1 && steps.count == 1); }
  bool CanRedo() const { return position < steps.count; }

  // Takes the step. Drops what could have been redone, and with dedupe a settings step
  // equal to the settings step before it (destroyed, false); keeps the newest kDepth steps.
  bool Push(YUndoStep* step, bool dedupe);
  // "Undo is not available." / "Redo is not available." when there is nothing to step to.
  YUndoStep& StepBack();
  YUndoStep& StepForward();
  // Destroys every step and frees the storage; the position becomes 0.
  void Clear();

  YOwnedPointerArray<YUndoStep> steps;
  int32_t position = 0;
  // Set when a redo reached the top: the newest step is then the current state itself, and
  // undoing steps back from it without recording the state again.
  bool topIsCurrent = false;
};

// Raised while any plug-in of the process applies a step, so that a plug-in reacting to it
// records nothing either.
std::atomic<int32_t>& ProcessUndoSuspension();

// Undo is recorded only off the audio thread (YAudioThreadScope, core/yrealtime.h): the
// history takes no lock and grows on the heap, so a change made there (a MIDI controller,
// host automation inside a block) is not recorded.
