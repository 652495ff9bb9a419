#pragma once
// A dialog that turns a formula in x into the points of an envelope: the formula is sampled
// at evenly spaced x across the envelope's X range, and the results replace every point,
// again after each keystroke, each change of the point count and on Ok. The envelope changes
// live; the dialog keeps no copy of the old points.
#include <cstdint>

#include "gui/window/yeditdialog.h"
#include "plugin/yvalue.h"

class YEnvelopeGraph;

class YExpressionWindow : public YEditDialogWindow {
 public:
  // The graph and its envelope must outlive the window, which the caller runs modally.
  YExpressionWindow(YControl* owner, YEnvelopeGraph* envelopeGraph);
  ~YExpressionWindow() override;

  // Refills the envelope from the edit's text; a text that does not parse, or an envelope
  // whose lock cannot be had, leaves the envelope as it was, without a message.
  void Rebuild();

  int32_t pointCount = 16;
  YIntValue pointCountValue;
  YEnvelopeGraph* graph;

 private:
  void OnTextChanged(YEventArgs* args);
  void OnAccepted(YEditDialogTextArgs* args);
};
