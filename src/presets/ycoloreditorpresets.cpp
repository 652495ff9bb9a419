/*
 * Ties a preset manager to one colour editor and reports a loaded preset through the editor's own
 * change event.
 */
#include "presets/ycoloreditorpresets.h"

#include "gui/controls/ycoloreditor.h"

YColorEditorPresets::YColorEditorPresets(YColorEditor* owningEditor) : editor(owningEditor) {
  SetTarget(editor, YString("ycolor"), editor, YString());
  AddPresetButtons(editor, 0, false, true, true);
  AddClipboardButtons(editor);
  PresetLoaded.AddHandler(this, &YColorEditorPresets::OnLoaded);
}

void YColorEditorPresets::OnLoaded(YEventArgs*) {
  YEventArgs args;
  // The editor is named as sender, not this manager, so handlers see the same source as for the
  // editor's own event.
  args.sender = editor;
  editor->changeEvent.Post(&GlobalEventQueue, &args);
}

std::unique_ptr<YObject> MakeColorEditorPresets(YColorEditor* editor) {
  return std::make_unique<YColorEditorPresets>(editor);
}

void InstallColorEditorPresets() { SetColorPresetsMaker(&MakeColorEditorPresets); }
