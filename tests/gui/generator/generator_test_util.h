#pragma once
// A signal generator editor in a test tree with a headless window system for its windows,
// and a finder of its controls by name.
#include <string>

#include "../controls/controls_test_util.h"
#include "../window/window_test_util.h"
#include "core/yevent.h"
#include "generator/ysignalgenerator.h"
#include "gui/generator/ysignalgeneratoreditor.h"

namespace generatortest {

// The first control of the subtree with the name, depth first; null when none has it.
inline YControl* Find(YControl* root, const char* name) {
  if (root->name == YString::ConstructFromAscii(name)) return root;
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    if (YControl* found = Find(root->GetChild(i), name)) return found;
  }
  return nullptr;
}

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++count; }
  int32_t count = 0;
};

struct EditorScreen : windowtest::SoftwareScreen {
  EditorScreen() : tree(400, 300) {
    editor = new YSignalGeneratorEditor(tree.window, YString("Editor"));
    generator = editor->generator.get();
    editor->changeEvent.AddHandler(&editorChanges, &Counter::On);
  }
  ~EditorScreen() { GlobalEventQueue.ExecutePendingEvents(); }
  YControl* Find(const char* name) { return generatortest::Find(editor, name); }

  Counter editorChanges;
  controltest::Tree tree;
  YSignalGeneratorEditor* editor;
  YSignalGenerator* generator;
};

}  // namespace generatortest
