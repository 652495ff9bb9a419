#pragma once
// The (re)trigger settings of a modulator: a MIDI processor that tests every note it is given
// against thirteen settings and, when the note passes, asks its owner to restart (Retrigger).
// Every modulator is one, so the plug-in's processor reaches it as a child.
#include <cstdint>

#include "control/ymidiprocessor.h"
#include "io/yarchive.h"

class YMIDIReset : public YMIDIProcessorBase {
 public:
  // The single-shot stop one point of an 8192-point shape short of 1.
  static constexpr double kSingleShotEnd = 8191.0 / 8192.0;

  YMIDIReset();

  // The note test; Retrigger once when the note passes. The counts it reads are this
  // processor's, written into the event by its note core just before.
  void ProcessNote(YMIDINoteEvent& event) override;
  // The owner's restart.
  virtual void Retrigger() = 0;

  // Where a single shot stops: 1 (the first value again) or the shape's last point.
  double GetSingleShotLimit() const { return SingleShotReset ? 1.0 : kSingleShotEnd; }
  // Moves the thirteen settings through the archive's item, in its direction.
  void Transfer(YArchive& archive);

  bool NoteOn = true;
  // A note-on retriggers only as the only note sounding on its channel.
  bool NoteOnOnlyFirst = false;
  bool NoteOff = false;
  // A note-off retriggers only when no note is left sounding on its channel.
  bool NoteOffOnlyLast = false;
  double MinVelocity = 0;
  double MaxVelocity = 1;
  int32_t MinNote = 0;
  int32_t MaxNote = 127;
  // 0: every channel; 1 to 16: that channel only.
  int32_t Channel = 0;
  // The cycle position the owner restarts at.
  double Phase = 0;
  bool Enabled = false;
  bool SingleShot = false;
  bool SingleShotReset = true;
};
