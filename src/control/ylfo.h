#pragma once
// A modulator (LFO, follower, envelope, random, pitch) as the MIDI side and the arpeggiator
// see it. Its MIDI processor is its retrigger settings, which the plug-in's processor
// reaches as a child. The shapes, the processing and the settings of the modulators are
// their own; a modulator class supplies its note handling.
#include "control/ymidireset.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameterclasses.h"

class YAudioPlugin::YLFO : public YMIDIReset {
 public:
  // Nothing while switched off; otherwise the retrigger test, then the own handling.
  void ProcessNote(YMIDINoteEvent& event) override {
    if (!Enabled.IsOn()) return;
    YMIDIReset::ProcessNote(event);
    HandleNote(event);
  }
  // Switched on, the cycle starts over at the retrigger phase.
  void Retrigger() override {
    if (Enabled.IsOn()) cyclePosition = Phase;
  }
  // The modulator's own reaction to a note it was given.
  virtual void HandleNote(YMIDINoteEvent& event) = 0;

  YSwitchParameter Enabled;
  // Analyzes the side-chain input instead of the main input.
  YSwitchParameter SideChain;
  // The arpeggiator's sequence start restarts the cycle.
  bool ArpReset = false;
  double cyclePosition = 0;
};
