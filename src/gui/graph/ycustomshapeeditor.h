#pragma once
// The envelope window in which the signal generator's custom shape is drawn: its horizontal
// axis runs over the shape's cycles 1 to 5, labelled with two decimals, and it carries one
// more scale with its own lock for the generator's editor to fill.
#include "core/ylock.h"
#include "dsp/analysis/yscale.h"
#include "gui/graph/yenvelopeeditor.h"

// The axis text of the custom-shape editor: the value with two decimals.
YString FormatCustomShapeAxisValue(YGraphEditor& editor, double value);

class YCustomShapeEditor : public YEnvelopeEditor {
 public:
  YCustomShapeEditor(YControl* opener, const YString& name, const YString& caption, YEnvelope& edited);
  // The extra scale and its lock go before the envelope window: members die first.
  ~YCustomShapeEditor() override = default;

  YScale extraScale;
  YCriticalSection extraScaleLock;
};
