#pragma once
// The colour editor's presets: a preset manager with the editor as its target, the preset
// and clipboard buttons on the editor's caption bar, and the editor's change event posted
// whenever a preset was loaded into it.
#include <memory>

#include "core/yobject.h"
#include "presets/ypresetmanager.h"

class YColorEditor;

class YColorEditorPresets : public YObject, public YPresetManager {
 public:
  explicit YColorEditorPresets(YColorEditor* editor);

  void OnLoaded(YEventArgs* args);

  YColorEditor* editor;
};

// The maker the colour editors call; the GUI cannot reach the presets itself.
std::unique_ptr<YObject> MakeColorEditorPresets(YColorEditor* editor);
void InstallColorEditorPresets();
