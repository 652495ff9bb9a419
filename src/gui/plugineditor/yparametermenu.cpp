// The context menu of a parameter in the editor: its entries, the menu and its commands.
#include "core/yexception.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/plugineditor/yguieditorhook.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameter.h"

namespace {

struct YTagSet {
  const char* name;
  const char* tags[2];
};

// The help texts' names, shortcuts, values and references are written in these.
constexpr YTagSet kHelpTagSets[] = {
    {"name", {"l1", "cred"}},      {"shortcut", {"p", "cgreen"}}, {"shortcutnop", {"cgreen", nullptr}},
    {"control", {"cgreen", nullptr}}, {"value", {"cgreen", nullptr}}, {"reference", {"cred", "i"}},
    {"symbol", {"cgreen", nullptr}}, {"example", {"i", nullptr}},  {"range", {"cgreen", nullptr}},
    {"module", {"b", "cred"}},
};

// A ring that never comes back to its start stops after this many members.
constexpr int32_t kMaximumRing = 4096;

// The default normalized value set and applied, then reported and posted as an edit.
void ResetToDefault(YParameter* parameter) {
  const double value = parameter->GetDefaultNormalized();
  if (parameter->SetNormalized(value)) parameter->SetTargetNormalized(value);
  parameter->SetValueAndNotify(true, false, true);
}

}  // namespace

YString YAudioPlugin::GetHelpPrelude() {
  YString prelude;
  for (const YTagSet& set : kHelpTagSets) {
    prelude.Append(YString("<tagset name=\""));
    prelude.Append(YString::ConstructFromAscii(set.name));
    prelude.Append(YString("\">"));
    for (const char* tag : set.tags) {
      if (tag == nullptr) continue;
      prelude.Append(YString("<"));
      prelude.Append(YString::ConstructFromAscii(tag));
      prelude.Append(YString(">"));
    }
    prelude.Append(YString("</tagset>"));
  }
  return prelude;
}

void YAudioPlugin::BuildParameterMenuItems(int32_t index, YArray<YMenuEntry>& items) {
  items.Add(YMenuEntry{YString("Default value"), YString("Resets the parameter to its default value."), 116,
                       kMenuDefaultValue});
  if (index < 0 || index >= table.GetCount()) return;
  if (table[index].parameter->GetHelpText().IsEmpty()) return;
  items.Add(YMenuEntry{YString("Help"), YString("Displays information about the parameter."), 30, kMenuHelp});
}

bool ShowPluginParameterMenu(YAudioPlugin& plugin, int32_t index, void* senderControl) {
  YWindowSystem* system = GetWindowSystem();
  // Without a window system there is no menu, and the event stays the control's.
  if (system == nullptr) return false;
  return GuardedCall("YAudioPlugin::ShowParameterMenu", false, [&] {
    YArray<YMenuEntry> items;
    plugin.BuildParameterMenuItems(index, items);
    // The sender of a control's input event is the control tree's window.
    const int32_t chosen = ShowMenuEntries(static_cast<YControl*>(senderControl), items);
    plugin.ExecuteParameterMenuCommand(index, chosen);
    return true;
  });
}

void YAudioPlugin::ExecuteParameterMenuCommand(int32_t index, int32_t command) {
  const bool valid = index >= 0 && index < table.GetCount();
  if (command == kMenuHelp) {
    YWindowSystem* system = GetWindowSystem();
    if (system == nullptr) return;
    YString text = valid ? table[index].parameter->GetHelpText() : YString("0");
    YString shown = GetHelpPrelude();
    shown.Append(text);
    system->InformationBox(GetEditorOwner(), shown, YString("Help"));
  } else if (command == kMenuDefaultValue && valid) {
    YParameter* first = table[index].parameter;
    ResetToDefault(first);
    // The other members of the ring reset with it, each to its own default (also one that
    // has no row in the table).
    int32_t members = 0;
    for (YValueEvent* next = first->GetLinked();
         next != nullptr && next != first && members < kMaximumRing;
         next = next->GetLinked(), ++members) {
      if (auto* parameter = dynamic_cast<YParameter*>(next)) ResetToDefault(parameter);
    }
  }
}
