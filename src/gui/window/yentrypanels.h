#pragma once
// The entry panels of the value-entry dialog: values add them to the dialog's extra panel
// before it shows, and they work only through the dialog's edit text, so the value changes
// only when the user accepts the dialog.
//
// - the note-to-frequency panel: a key picked writes its frequency at the panel's tuning,
//   and the octave buttons halve or double the frequency typed;
// - the tempo-sync panel: a note value picked writes its length in milliseconds at the host's
//   last tempo, and "Tap" writes the mean interval of the user's clicks;
// - the note panel: a key picked writes the note, and the key follows the number typed.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "plugin/yvalue.h"

class YButton;
class YEditDialogWindow;
class YPianoKeyboard;
class YSelector;
class YValueButton;

// Makes the values' AddEntryPanels build these panels; the window manager does it when it
// starts.
void InstallEntryPanels();

class YNoteToFrequencyPanel : public YControl {
 public:
  explicit YNoteToFrequencyPanel(YEditDialogWindow* dialog);

  // The dialog's text as hertz: its leading number (',' or '.' as the point), times 1000
  // with "kHz" anywhere, limited to 1e-5 .. 20000.
  double GetDialogFrequency() const;
  void OnPianoNote(YEventArgs* args);
  void OnOctave(YControlPositionArgs* args);
  void LoadWindowState(const YXmlItem& state) override;
  // Selects the key nearest to the dialog's frequency.
  void SelectDialogKey();

  YEditDialogWindow* dialog = nullptr;
  YPianoKeyboard* piano = nullptr;
  // The reference pitch of note 69, for this dialog only.
  YLogValue tuning{nullptr, 440, 400, 480};
  YValueButton* tuningButton = nullptr;
  YButton* octaveDown = nullptr;
  YButton* octaveUp = nullptr;
};

class YSyncPanel : public YControl {
 public:
  static constexpr int32_t kNoteValueCount = 39;
  static constexpr int32_t kQuarterNote = 16;

  explicit YSyncPanel(YEditDialogWindow* dialog);

  void OnNoteValue(YEventArgs* args);
  void OnTap(YControlPositionArgs* args);
  // What picking an item of the "Sync" selector does: select it, then write its length.
  void PickNoteValue(int32_t index);

  YEditDialogWindow* dialog = nullptr;
  YChoiceValue noteValue;
  uint64_t lastTap = 0;
  uint64_t firstTap = 0;
  int32_t tapCount = 0;
  // The millisecond clock the taps read.
  uint64_t (*clock)() = nullptr;
  YSelector* selector = nullptr;
  YButton* tapButton = nullptr;
};

class YPianoNotePanel : public YControl {
 public:
  explicit YPianoNotePanel(YEditDialogWindow* dialog);

  void OnPianoNote(YEventArgs* args);
  void LoadWindowState(const YXmlItem& state) override;
  void SyncWithDialog();

  YEditDialogWindow* dialog = nullptr;
  YPianoKeyboard* piano = nullptr;
};
