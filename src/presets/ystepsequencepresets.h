#pragma once
// The "YStepSequence" preset buttons of the step sequencer editors (the envelope menu's and
// the signal generator's share one list): the GUI asks for them through a hook, since it
// cannot include the preset library.

// Installs the maker of those buttons; until then the editors show none.
void InstallStepSequencePresetButtons();
