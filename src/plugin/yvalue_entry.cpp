// The value classes' entry panels, made by whatever the GUI installed.
#include <cmath>

#include "plugin/yvalue.h"

// The table is a function-local static, so it exists from the first call, even one made during
// static initialisation. Callers get a reference, so a maker written through it is seen by later
// calls.
YEntryPanelMakers& GetEntryPanelMakers() {
  static YEntryPanelMakers makers;
  return makers;
}

// The range must overlap the open interval from 20 to 20000: 0 to 20 adds no panel, 0 to 21 does.
void AddEntryPanelsForFrequencies(double minimum, double maximum, YEditDialogWindow* dialog) {
  auto* make = GetEntryPanelMakers().noteToFrequency;
  if (make != nullptr && maximum > 20 && minimum < 20000) make(dialog);
}

// Bounds are base-ten exponents, and the factor is ln 10, so 1 and 3 become 10 and 1000 and the
// panel is added.
void AddEntryPanelsForDecades(double minimum, double maximum, YEditDialogWindow* dialog) {
  const double lowest = std::exp(minimum * 2.302585092994046);
  const double highest = std::exp(maximum * 2.302585092994046);
  auto* make = GetEntryPanelMakers().noteToFrequency;
  // The negated test lets a NaN lower bound through.
  if (make != nullptr && highest > 20 && !(lowest >= 20000)) make(dialog);
}

void AddEntryPanelsForTime(YEditDialogWindow* dialog) {
  if (auto* make = GetEntryPanelMakers().tempoSync) make(dialog);
}

void AddEntryPanelsForNotes(YEditDialogWindow* dialog) {
  if (auto* make = GetEntryPanelMakers().pianoNote) make(dialog);
}

void YLogValue::AddEntryPanels(YEditDialogWindow* dialog) {
  AddEntryPanelsForFrequencies(min, max, dialog);
}

void YTimeValue::AddEntryPanels(YEditDialogWindow* dialog) { AddEntryPanelsForTime(dialog); }
