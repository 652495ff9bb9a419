#pragma once
// Two ready-made envelope editors: a control that edits somebody else's envelope live inside
// a panel, and a window that edits one live with Ok and Cancel, Cancel putting it back.
#include <cstdint>
#include <memory>

#include "dsp/analysis/yscale.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"

class YGraphEditor;

// Percent labels over a range: 100 x minimum to 100 x maximum, rounded.
void SetPercentScale(YScale& scale, double minimum, double maximum);

class YEnvelopeEditorGraph : public YControl {
 public:
  // Without an envelope the control is disabled and shows one of its own; size above 0 is
  // the editor's minimal client size on both axes.
  YEnvelopeEditorGraph(YControl* parent, const YString& name, YEnvelope* envelope, const YString& caption,
                       int32_t size, int32_t showPresetName);
  ~YEnvelopeEditorGraph() override;

  // Shows another envelope (null: an own one, and the control disabled).
  void SetEnvelope(YEnvelope* shown);

  YEnvelopeGraph graph;
  YGraphEditor* editor = nullptr;
  std::unique_ptr<YEnvelopeMenuPresets> presets;
  YScale scaleX;
  YScale scaleY;

 private:
  void OnEnvelopeChanged(YEnvelopeChangeArgs* args);
  void OnParameterChanged(YEventArgs* args);
  YEnvelope* forwarded = nullptr;
};

class YEnvelopeEditor : public YWindowControl {
 public:
  // Edits the opener's envelope, which must outlive the window.
  YEnvelopeEditor(YControl* opener, const YString& name, const YString& caption, YEnvelope& edited);
  ~YEnvelopeEditor() override;

  // Cancel: the points, ranges and settings of the backup, under the envelope's lock. The
  // envelope's own modulation and assignability stay, since its owner set them and not the
  // user in this window; the envelope's Changed runs, and with it the window's change event.
  void RestoreEnvelope(YControlPositionArgs* args);

  YEnvelope backup;
  YScale scaleX;
  YScale scaleY;
  YEnvelopeGraph graph;
  YEnvelope* envelope;
  YGraphEditor* editor = nullptr;
  std::unique_ptr<YEnvelopeMenuPresets> presets;

 private:
  void OnEnvelopeChanged(YEnvelopeChangeArgs* args);
  void OnParameterChanged(YEventArgs* args);
};
