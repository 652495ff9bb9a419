// The command names of the product description and the process's command actions.
#include "gui/description/yeditorcommands.h"

#include <atomic>

#include "core/ystring.h"

namespace {

// Turns the target text of a "control" element into a command by a linear search of a fixed table,
// and keeps the process's one pointer to the object that carries commands out. The two halves
// share no state: the lookup reads constant data, and the pointer is only loaded and exchanged
// atomically.
struct CommandName {
  const char* name;
  YEditorCommand command;
};

constexpr CommandName kCommands[] = {
    {"a", YEditorCommand::kSlotA},
    {"b", YEditorCommand::kSlotB},
    {"copyab", YEditorCommand::kCopyAB},
    {"undo", YEditorCommand::kUndo},
    {"redo", YEditorCommand::kRedo},
    {"www", YEditorCommand::kWww},
    {"help", YEditorCommand::kHelp},
    {"email", YEditorCommand::kEmail},
    {"random", YEditorCommand::kRandom},
    {"presets", YEditorCommand::kPresets},
    {"presetprev", YEditorCommand::kPresetPrev},
    {"presetnext", YEditorCommand::kPresetNext},
    {"panic", YEditorCommand::kPanic},
    {"menu", YEditorCommand::kMenu},
    {"bypass", YEditorCommand::kBypass},
    {"oversampling", YEditorCommand::kOversampling},
    {"gui", YEditorCommand::kGui},
};

std::atomic<YEditorCommandActions*> g_actions{nullptr};

}  // namespace

YEditorCommand FindEditorCommand(const YString& target) {
  for (const CommandName& entry : kCommands) {
    const YString name = YString::ConstructFromAscii(entry.name);
    // The length test makes this a whole-word match: without it "bypass" would already match the
    // entry "b".
    if (target.GetLength() == name.GetLength() && target.CompareNoCase(0, name, 0, name.GetLength()) == 0) {
      return entry.command;
    }
  }
  return YEditorCommand::kNone;
}

YEditorCommandActions* GetEditorCommandActions() { return g_actions.load(std::memory_order_acquire); }

// The caller gets the old pointer back and can reinstall it later; nothing is deleted here.
YEditorCommandActions* SetEditorCommandActions(YEditorCommandActions* actions) {
  return g_actions.exchange(actions, std::memory_order_acq_rel);
}
