#pragma once
// A MIDI controller: one control source (a continuous controller, channel aftertouch, pitch
// bend, a property of notes, or one of the plug-in's sixteen main controller slots) mapped
// onto one parameter of the plug-in, continuously, as a momentary trigger or as a toggle.
// Its settings are parameters themselves, so they can be stored, automated and shown in the
// units of the parameter they drive.
#include <cstdint>

#include "control/ycontrollervalueparameter.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YAudioPlugin;

// A controller's settings are named by its place in the plug-in's list: "3 Value".
YString ControllerSettingName(int32_t listIndex, const char* word);
// The head that MIDI and note controllers share in their stored form: "Enabled", then the
// target's name, which a load resolves to the target's row. False when the transfer ends
// there: an unassigned controller stores nothing more, and one loaded without a name is to
// be reset.
bool TransferControllerTarget(YArchive& archive, YSwitchParameter& enabled, YString& name,
                              int32_t& targetIndex, YAudioPlugin* owner);

class YMIDIController {
 public:
  // Control source items.
  static constexpr int32_t kItemCount = 151;
  static constexpr int32_t kAftertouch = 128;
  static constexpr int32_t kPitchBend = 129;
  static constexpr int32_t kVelocityOnOff = 130;
  static constexpr int32_t kVelocityOn = 131;
  static constexpr int32_t kNoteOnOff = 132;
  static constexpr int32_t kNoteIndex = 133;
  static constexpr int32_t kNoteIndexOn = 134;
  static constexpr int32_t kMain1 = 135;
  static constexpr int32_t kMainCount = 16;
  // Range modes.
  static constexpr int32_t kAroundValue = 0;
  static constexpr int32_t kBandOnValue = 1;
  static constexpr int32_t kUpFromValue = 2;
  static constexpr int32_t kDownFromValue = 3;
  static constexpr int32_t kValueToMax = 4;

  YMIDIController(YAudioPlugin* plugin, int32_t listIndex);
  YMIDIController(const YMIDIController&) = delete;
  YMIDIController& operator=(const YMIDIController&) = delete;

  // Unassigned, every setting at its default; the toggle latch stays.
  void Reset();
  // Stores into or loads from the archive's item, by its direction.
  void Transfer(YArchive& archive);

  // The source number this controller listens to: its item, or for a main slot the number
  // the plug-in's table holds there; -1 for an item outside the list.
  int32_t GetSource(const int32_t* mainTable) const;
  // The range mode's output for the signed (-1..1) and unsigned (0..1) positions, in 0..1.
  double MapRange(double s, double u) const;
  // The text of a source item ("Global 007 Volume", "Special Pitch-bend", "Main 3").
  static const char* const* GetItemTexts();

  // Not owned.
  YAudioPlugin* owner;
  YSwitchParameter Enabled;
  YSwitchParameter Invert;
  YControllerValueParameter Value;
  YControllerValueParameter MaxValue;
  YPercentParameter Range;
  int32_t targetIndex = -1;
  YString ParameterName;
  int32_t FullRange = kValueToMax;
  bool Interpolated = true;
  bool Trigger = false;
  bool Toggle = false;
  // Whether the last message in toggle mode was a press; kept in memory only.
  bool toggleLatch = false;
  // 0: any channel; 1 to 16: that channel only.
  int32_t Channel = 0;
  YChoiceParameter Controller;
};
