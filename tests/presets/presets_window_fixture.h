#pragma once
// A presets file with folders, duplicate names and markup in the information, a presets
// window over it on the headless window system, and the helpers that drive the window the
// way clicks and dialogs do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ytreeview.h"
#include "gui/richtext/yrichtext.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetmanager.h"
#include "presets/ypresetswindow.h"

namespace presettest {

inline void SetText(YXmlItem& item, const char* key, const char* text) {
  YVariant v;
  v.SetText(testutil::U(text));
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
}

// The plain text of a caption as its rich text's runs carry it, else its text.
inline std::string CaptionText(const YCaptionHandle& handle) {
  const YCaption* caption = handle.Get();
  if (caption == nullptr) return "";
  if (caption->richText == nullptr) {
    YString text;
    YSharedCaption::GetText(handle, text);
    return testutil::S(text);
  }
  std::string out;
  for (const auto& child : caption->richText->children) {
    if (auto* p = dynamic_cast<YRichTextParagraph*>(child.get())) {
      for (const YRichTextRun& run : p->runs) out += testutil::S(run.text);
    }
  }
  return out;
}

// A caption button of a control by name, clicked as the caption bar does.
inline void ClickPart(YControl& control, const char* name, bool state) {
  for (YCaptionButton* part : control.parts) {
    if (testutil::S(part->name) == name) part->OnClicked(state);
  }
}

struct PresetsWindowTest : ::testing::Test {
  PresetsWindowTest() : bound("Synth") {
    YXmlItem& tree = bound.manager.tree;
    Preset(tree, "Init");
    bass = Folder(tree, "Bass");
    SetText(*Preset(*bass, "Warm bass"), "info", "Author: Ann & <Bo>");
    Preset(*bass, "Bass");
    Preset(*bass, "Bass");
    pads = Folder(tree, "Pads");
    YVariant value;
    value.SetDouble(3);
    Preset(*pads, "Warm pad")->SetAttribute(YHashedName("Value"), value);
    Folder(*bass, "Deep");
    Folder(tree, "Online exchange");
    bound.manager.SavePresetsFile();
    bound.manager.ReloadPresets();
    windows.dialogResponder = [this](YWindowControl* window) {
      if (window == nullptr || answers.empty()) return;
      std::function<void(YWindowControl*)> answer = std::move(answers.front());
      answers.erase(answers.begin());
      answer(window);
    };
  }

  // Makes folder current in the window's tree the way a click does, then refreshes.
  static void SelectFolder(YPresetsWindow& window, const char* name) {
    window.folderTree->RebuildRows();
    for (int32_t row = 0; row < window.folderTree->GetRowCount(); ++row) {
      auto* node = dynamic_cast<YPresetFolderNode*>(window.folderTree->GetRow(row));
      if (node != nullptr && testutil::S(node->name) == name) {
        window.folderTree->SetCurrentNode(row, false);
      }
    }
    window.Actualise();
  }

  static std::string Listed(const YPresetsWindow& window) {
    std::string out;
    for (int32_t row = 0; row < window.presetList->GetCount(); ++row) {
      if (!out.empty()) out += ",";
      out += Attr(*window.GetListedPreset(row), "name");
    }
    return out;
  }

  // "|" + every folder's and preset's name in the presets file, each followed by "|".
  std::string StoredNames() {
    YXmlItem stored;
    YXmlItem::LoadFromFile(stored, bound.manager.GetFilePath(false));
    return Names(stored);
  }
  // The same of a tree in memory.
  static std::string Names(YXmlItem& tree) {
    std::string out = "|";
    YXmlItemIterator it;
    it.Start(tree);
    while (it.Next()) {
      const std::string text = Attr(*it.current, "name");
      if (!text.empty()) out += text + "|";
    }
    return out;
  }
  std::string FileText() { return testutil::ReadFile(testutil::S(bound.manager.GetFilePath(false))); }

  // The next modal loop that waits runs answer once with its window; one left without an
  // answer ends cancelled.
  void Answer(std::function<void(YWindowControl*)> answer) { answers.push_back(std::move(answer)); }

  YHeadlessWindowSystem windows;
  BoundManager bound;
  YXmlItem* bass = nullptr;
  YXmlItem* pads = nullptr;
  std::vector<std::function<void(YWindowControl*)>> answers;
};

}  // namespace presettest
