#pragma once
// The texts that displays, captions, tuners and scales show for the physical quantities of
// an audio effect. Each function fixes its own thresholds, decimals and wording so that a
// quantity reads the same everywhere. The decimal point is '.' except in FormatTimeLabel.
#include <cstdint>

#include "core/ystring.h"

// Note names by note number modulo 12, C first.
extern const char* const NoteNames[12];

// Seconds as milliseconds: "0 ms", '250 ms', '2.5 ms', '0.25 ms', '0.050 ms'.
YString FormatTimeMs(double seconds);
// A time-axis label: "0 s", '2 s', '1,5' (seconds with a comma and no unit), or with
// `exactMilliseconds` a time that is not a whole second as '250ms'.
YString FormatTimeLabel(int32_t milliseconds, bool exactMilliseconds);

// A fraction (1 = 100 %) as '50.0%' or, below 1 %, '0.50%'.
YString FormatPercent(double fraction);
// The same with '+' in front of positive values.
YString FormatPercentSigned(double fraction);

// Linear gain as '-6.02 dB', or "silence" below 1e-10.
YString FormatDecibels(double gain);
// Linear gain as '-6.02', or "-inf" below 1e-10.
YString FormatDecibelNumber(double gain);
// 20 log10(gain), the number that the two above print.
double GainToDecibels(double gain);

// Hz with 4 to 0 decimals as the frequency grows, kHz from 10 kHz on.
YString FormatFrequency(double hertz);
// A typed frequency: a number (',' or '.' as the point), times 1000 when "kHz" appears.
double ParseFrequency(const YString& text);

// MIDI note number as name and octave: 60 gives 'C4', 0 gives 'C-1'.
YString FormatNoteNumber(int32_t note);
// The fractional note number of a frequency, A4 = 440 Hz being 69.
double FrequencyToNoteNumber(double hertz);
// The nearest equal-tempered note: 440 gives 'A4'; empty for 0 Hz and below.
YString FormatNoteFromFrequency(double hertz);
// The deviation from the nearest note: '+20 cents'; empty for 0 Hz and below.
YString FormatCents(double hertz);
// Note, octave and deviation: 'A4 (+20 cents)'; empty for 0 Hz and below.
YString FormatNoteAndCents(double hertz);

// Pan position (-1 left to +1 right): "center", '50% right', '100% left'.
YString FormatPanorama(double position);
// A phase in cycles as degrees and percent: '90° (25.0%)', '0° (0%)'.
YString FormatPhase(double cycles);
