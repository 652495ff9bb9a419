#pragma once
// The commands a "control" element of the product's description can name as its target, and
// the actions behind them. The editor builder makes a switch for every command and calls the
// actions when it is clicked; the actions that belong to the settings menu, the settings
// files and the screenshots are written with them and reached through YEditorCommandActions.
#include <cstdint>

#include "plugin/ygeometry.h"

class CustomPluginEditor;
class YControl;
class YString;

enum class YEditorCommand : int32_t {
  // A target that names no command: a switch that does nothing.
  kNone = 0,
  kSlotA,        // "a": switch to preset slot A
  kSlotB,        // "b": switch to preset slot B
  kCopyAB,       // "copyab": copy the slot, or a settings file
  kUndo,         // "undo"
  kRedo,         // "redo"
  kWww,          // "www": the product page
  kHelp,         // "help": the documentation page
  kEmail,        // "email": a support mail
  kRandom,       // "random": randomize the multiparameters
  kPresets,      // "presets": the preset button, which acts itself
  kPresetPrev,   // "presetprev": the previous preset file of the element's "presetid"
  kPresetNext,   // "presetnext": the next one
  kPanic,        // "panic": timing and latency set up again
  kMenu,         // "menu": the settings menu
  kBypass,       // "bypass": the plug-in's bypass, sent to the host
  kOversampling, // "oversampling": the oversampling factor from the description's choice
  kGui,          // "gui": the next GUI variant of the description
};

// The command a target names, compared without regard to case and accents; kNone for any
// other text.
YEditorCommand FindEditorCommand(const YString& target);

// What the editor hands on when a command control acts. The builder itself handles "gui"
// (the editor's reload event) and the set-up of "a", "b", "bypass", "oversampling" and
// "presets"; everything a click or change then does runs here.
class YEditorCommandActions {
 public:
  virtual ~YEditorCommandActions() = default;
  // A click on the command's switch (or, for "bypass" and "oversampling", its change
  // event). sender is the switch; for "presetprev" and "presetnext" its integer tag with
  // key 0 holds the preset's index in the description's preset list.
  virtual void Run(CustomPluginEditor& editor, YEditorCommand command, YControl* sender) = 0;
  // The settings menu at a point of the editor (right-click on the background, or the
  // "menu" command at the switch).
  virtual void ShowSettingsMenu(CustomPluginEditor& editor, YPoint where) = 0;
};

// The actions the editors of the process use; null while none is installed, and then the
// commands whose actions live there do nothing.
YEditorCommandActions* GetEditorCommandActions();
// Returns the previous actions; not owned.
YEditorCommandActions* SetEditorCommandActions(YEditorCommandActions* actions);
