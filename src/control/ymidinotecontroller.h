#pragma once
// A note controller: incoming notes as values of one parameter of the plug-in, by the key
// (its position, its position in the octave, or its pitch on a linear or logarithmic
// frequency scale), by one note or pitch class being held, as a switch, or by velocity. The
// output always lies between the Value and MaxValue settings.
#include <cstdint>

#include "control/ycontrollervalueparameter.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/yparameterclasses.h"

class YAudioPlugin;

class YMIDINoteController {
 public:
  enum Mode : int32_t {
    kKey = 0,
    kKeyInOctave = 1,
    kLinear = 2,
    kLogarithmic = 3,
    kOnOff = 4,
    kOnOffAllOctaves = 5,
    kSwitch = 6,
    kSwitchAllOctaves = 7,
    kVelocity = 8,
    kVelocityOn = 9,
    kVelocityOff = 10,
  };
  static constexpr int32_t kModeCount = 11;
  static const char* const kModeNames[kModeCount];

  YMIDINoteController(YAudioPlugin* plugin, int32_t listIndex);
  YMIDINoteController(const YMIDINoteController&) = delete;
  YMIDINoteController& operator=(const YMIDINoteController&) = delete;

  void Reset();
  void Transfer(YArchive& archive);

  // The key and frequency modes' output for a note with a pitch offset in semitones; false
  // (out untouched) for a note outside the range while FONR is off.
  bool MapNote(int8_t note, double pitchOffset, double& out) const;
  // The output of the other modes for a note event, or false when the mode does not react
  // to it. targetNormalized is the target's value now (for the switch modes).
  bool MapEvent(bool noteOn, int32_t note, double velocity, double targetNormalized,
                double& out) const;
  bool IsKeyMapping() const { return Mode >= kKey && Mode <= kLogarithmic; }

  // Not owned.
  YAudioPlugin* owner;
  YSwitchParameter Enabled;
  YControllerValueParameter Value;
  YControllerValueParameter MaxValue;
  YIntParameter Shift;
  int32_t targetIndex = -1;
  YString ParameterName;
  int32_t Mode = kLogarithmic;
  int32_t Channel = 0;
  int32_t Note = 48;
  int32_t NoteMin = 0;
  int32_t NoteMax = 127;
  // Key and frequency modes map notes outside NoteMin..NoteMax too.
  bool FONR = false;
};
