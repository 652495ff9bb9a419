/*
 * Puts an envelope graph into a graph editor, once as a panel control and once as a window, with
 * edits going straight into the envelope handed in. Both listen to two of its events: Changed is
 * passed on as the control's own change event, while ParameterChanged only repaints. The window
 * also copies the envelope before editing can begin, and its Cancel handler writes that copy back.
 * The graph is a member while the editor is a child control, so both destructors take the graph
 * out of the editor's list.
 */
#include "gui/graph/yenvelopeeditor.h"

#include <cmath>

#include "core/ylock.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/window/ycontrolwindow.h"

namespace {

std::unique_ptr<YEnvelopeMenuPresets> MakePresets(YControl* owner, YEnvelopeGraph& graph, int32_t showPresetName,
                                                  bool clipboard) {
  // The maker is installed from elsewhere. Until one is, this returns null and the editors simply
  // keep an empty presets pointer.
  YEnvelopeGraphMenu::PresetsMaker make = YEnvelopeGraphMenu::InstalledPresetsMaker();
  if (make == nullptr) return nullptr;
  YEnvelopePresetRequest request;
  request.owner = owner;
  request.graph = &graph;
  request.showPresetName = showPresetName;
  request.clipboard = clipboard;
  return make(request);
}

YGraphEditor* MakeEditor(YControl* parent, YEnvelopeGraph& graph) {
  auto* editor = new YGraphEditor(parent, YString("EnvelopeEditorGraph"));
  editor->controlType = kControlNoBackground;
  editor->AddGraph(&graph, true);
  return editor;
}

}  // namespace

// Rounds instead of cutting off, because products such as 100 x 0.29 come out just below the whole
// number: 0.29 gives 29 here, where a plain cast would give 28.
void SetPercentScale(YScale& scale, double minimum, double maximum) {
  scale.SetPercentRange(static_cast<int32_t>(std::lround(100 * minimum)), static_cast<int32_t>(std::lround(100 * maximum)),
                        20);
}

// ---- the embedded editor ----

YEnvelopeEditorGraph::YEnvelopeEditorGraph(YControl* parentControl, const YString& controlName, YEnvelope* envelope,
                                           const YString& newCaption, int32_t minimalSide, int32_t showPresetName)
    : YControl(parentControl, controlName) {
  controlType = kControlDisplay;
  SetPercentScale(scaleX, envelope != nullptr ? envelope->MinX : 0, envelope != nullptr ? envelope->MaxX : 1);
  SetPercentScale(scaleY, envelope != nullptr ? envelope->MinY : 0, envelope != nullptr ? envelope->MaxY : 1);
  if (!newCaption.IsEmpty()) SetCaption(newCaption, 1);
  editor = MakeEditor(this, graph);
  if (minimalSide > 0) editor->minimalClientSize = YExtent{minimalSide, minimalSide};
  if (envelope != nullptr) {
    editor->XAxisScale = &scaleX;
    editor->YAxisScale = &scaleY;
  }
  SetClientControl(editor);
  SetEnvelope(envelope);
  if (envelope != nullptr) {
    // Remembers which envelope received the Changed handler. SetEnvelope may show another one
    // later, and the destructor must still find this one.
    forwarded = envelope;
    envelope->Changed.AddHandler(this, &YEnvelopeEditorGraph::OnEnvelopeChanged);
  }
  presets = MakePresets(this, graph, showPresetName, false);
}

YEnvelopeEditorGraph::~YEnvelopeEditorGraph() {
  // The presets were made with pointers to this control and its graph, so they go while both are
  // still whole.
  presets.reset();
  if (forwarded != nullptr) forwarded->Changed.RemoveHandlersOf(this);
  if (graph.envelope != nullptr) graph.envelope->ParameterChanged.RemoveHandlersOf(this);
  // The graph goes before the editor child that still lists it.
  if (editor != nullptr) editor->RemoveGraph(&graph);
}

void YEnvelopeEditorGraph::SetEnvelope(YEnvelope* shown) {
  // Showing the same envelope again does nothing. Null never stops here, so each call with null
  // makes a fresh envelope.
  if (shown != nullptr && shown == graph.envelope) return;
  // Must come before the graph switches: it deletes an envelope it owns, and the handler could
  // then no longer be taken off.
  if (graph.envelope != nullptr) graph.envelope->ParameterChanged.RemoveHandlersOf(this);
  if (shown != nullptr) {
    graph.SetEnvelope(shown, false);
    SetEnabled(true);
  } else {
    graph.CreateEnvelope();
    SetEnabled(false);
  }
  graph.envelope->ParameterChanged.AddUniqueHandler(this, &YEnvelopeEditorGraph::OnParameterChanged);
}

void YEnvelopeEditorGraph::OnEnvelopeChanged(YEnvelopeChangeArgs*) { ExecuteOnChange(this); }

void YEnvelopeEditorGraph::OnParameterChanged(YEventArgs*) {
  if (editor != nullptr) editor->Invalidate();
}

// ---- the window ----

YEnvelopeEditor::YEnvelopeEditor(YControl* opener, const YString& controlName, const YString& newCaption, YEnvelope& edited)
    : YWindowControl(nullptr, controlName), envelope(&edited) {
  YWindowControl* owner = nullptr;
  // The window gets an owner only from an opener that is not a help root and whose window is a
  // YWindowControl; in the other cases owner stays null.
  if (opener != nullptr && !opener->flags.helpRoot) owner = dynamic_cast<YWindowControl*>(opener->window);
  ycontrolwindow::CreateWindow(this, owner, newCaption, 1, YPoint{}, YExtent{1, 1}, false);
  SetPercentScale(scaleX, edited.MinX, edited.MaxX);
  SetPercentScale(scaleY, edited.MinY, edited.MaxY);
  graph.SetEnvelope(&edited, false);
  flags.saveSubControlState = 0;
  SetCaptionType(2);
  // Taken before the editor, the buttons and the presets exist, so no edit made in this window can
  // get into the copy that Cancel returns to.
  backup.Assign(edited);
  edited.Changed.AddHandler(this, &YEnvelopeEditor::OnEnvelopeChanged);
  editor = MakeEditor(this, graph);
  editor->SetHelp(YString("<name>Graph editor</name> lets you edit the envelope graph."));
  editor->minimalClientSize = YExtent{400, 400};
  editor->XAxisScale = &scaleX;
  editor->YAxisScale = &scaleY;
  SetClientControl(editor);
  edited.ParameterChanged.AddUniqueHandler(this, &YEnvelopeEditor::OnParameterChanged);
  AddOkCancelButtons(this, 0, nullptr, {}, YEventHandler::Make<YControlPositionArgs>(this, &YEnvelopeEditor::RestoreEnvelope));
  presets = MakePresets(this, graph, 1, true);
}

YEnvelopeEditor::~YEnvelopeEditor() {
  presets.reset();
  // The envelope outlives the window, so a handler left behind would be called on a destroyed
  // object.
  envelope->Changed.RemoveHandlersOf(this);
  envelope->ParameterChanged.RemoveHandlersOf(this);
  if (editor != nullptr) editor->RemoveGraph(&graph);
}

void YEnvelopeEditor::RestoreEnvelope(YControlPositionArgs*) {
  {
    // The lock ends with this block, so the notification below runs with it released.
    YLock lock(envelope->Lock, true, true);
    // Read before Assign and written back after it, so the values in force now win over those held
    // in the backup.
    const bool useModulated = envelope->UseModulatedPoints;
    const bool keepModulated = envelope->KeepModulatedPoints;
    const bool assignable = envelope->Assignable;
    envelope->Assign(backup);
    envelope->UseModulatedPoints = useModulated;
    envelope->KeepModulatedPoints = keepModulated;
    envelope->Assignable = assignable;
    envelope->Normalize();
    envelope->BumpChangeCounter();
  }
  // The host's point parameters follow Changed; without it they would keep the cancelled
  // values. The window's change event comes with it, through the forwarding.
  graph.NotifyEnvelopeChanged();
}

void YEnvelopeEditor::OnEnvelopeChanged(YEnvelopeChangeArgs*) { ExecuteOnChange(this); }

void YEnvelopeEditor::OnParameterChanged(YEventArgs*) {
  if (editor != nullptr) editor->Invalidate();
}
