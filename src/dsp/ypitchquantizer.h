#pragma once
// Pulls a continuously detected pitch towards the nearest note of a twelve-note scale, as an
// automatic pitch correction does: after the target note changes the correction fades in at
// the rate set by speed, and what is left of the deviation from the note is smoothed with a
// time constant set by depth. Pitches are fractional MIDI note numbers (69 = A at 440 Hz,
// 60 = C); the owner converts frequencies to and from them.
//
// A plain record: the owner sets sampleRate, speed and depth and calls UpdateCoefficients
// after any of them changes; Process neither allocates nor locks.
#include <cstdint>

struct YPitchQuantizer {
  YPitchQuantizer() noexcept;

  // glideRate = 1 / (sampleRate * (1 - speed)^4 + 1), smoothing = sampleRate * (1 - depth)^4.
  void UpdateCoefficients();

  // The enabled note nearest to pitch: ties of the rounding go to the even note, and past a
  // disabled note the neighbours are tried by distance, the one on the pitch's side first.
  // Negative for none (no pitch class enabled, or pitch below -0.5); a search that wraps
  // below note 0 may also end on a negative note, which counts as none too.
  int32_t FindNearestNote(double pitch) const;

  // Corrects the pitch of a block of sampleCount samples and stores it in output. Without a
  // note the pitch passes through unchanged and currentNote becomes -1.
  void Process(double pitch, int32_t sampleCount);

  // 0..1: how quickly the correction reaches full strength after a note change; 1 at once.
  double speed = 0.5;
  // 0..1: how exactly the output follows the note; 1 removes the whole deviation.
  double depth = 0.5;
  double sampleRate = 0;
  // The note the output is pulled to; -1 for none.
  int32_t currentNote = -1;
  double input = -1.0;
  double output = -1.0;
  // 0..1: strength of the correction since the last note change.
  double progress = 0;
  // Increase of progress per sample.
  double glideRate = 0;
  // The smoothed difference between the input and currentNote.
  double deviation = 0;
  // Time constant of the deviation smoothing, in samples.
  double smoothing = 0;
  // Which pitch classes are notes of the scale (0 = C, 9 = A).
  bool noteEnabled[12];
};
