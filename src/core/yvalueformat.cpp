#include "core/yvalueformat.h"

#include <cmath>

#include "core/yformatter.h"

const char* const NoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                   "F#", "G",  "G#", "A",  "A#", "B"};

namespace {

double RoundHalfEven(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

YString Concat(YString text, const YString& tail) {
  text.Append(tail);
  return text;
}

YString NoteName(int32_t index) {
  YString name;
  name.SetLiteral(NoteNames[index]);
  return name;
}

// Note numbers offset by 100 octaves, so that every note of an audible or sub-audible
// frequency is positive and plain division gives name and octave. Negative when the
// frequency has no note (0 Hz and below, not a number, infinite).
int32_t OffsetNote(double offsetNote) {
  if (!(offsetNote >= 0.0) || !std::isfinite(offsetNote)) return -1;
  return static_cast<int32_t>(offsetNote);
}

YString PercentText(double fraction, const YString& pattern, const YString& smallPattern) {
  YFormatter formatter(std::fabs(fraction) >= 0.01 ? pattern : smallPattern);
  formatter.ArgDouble(fraction * 100.0);
  return formatter.GetText();
}

bool IsSilent(double gain) { return !(gain >= 1e-10); }  // also true for NaN

YString DecibelNumberText(double gain) {
  const double decibels = GainToDecibels(gain);
  return YString::FromDouble(decibels, std::fabs(decibels) >= 10.0 ? 1 : 2);
}

const char16_t kDegreeSign[] = u"\u00B0";

}  // namespace

YString FormatTimeMs(double seconds) {
  const double m = std::fabs(seconds);
  if (m < 1e-10) return "0 ms";
  int8_t decimals = 3;
  if (m >= 0.01) {
    decimals = 0;
  } else if (m >= 0.001) {
    decimals = 1;
  } else if (m >= 0.0001) {
    decimals = 2;
  }
  return Concat(YString::FromDouble(seconds * 1000.0, decimals), " ms");
}

YString FormatTimeLabel(int32_t milliseconds, bool exactMilliseconds) {
  if (milliseconds == 0) return "0 s";
  const int64_t t = milliseconds;
  if (exactMilliseconds && t % 1000 != 0) return Concat(YString::FromInteger(t), "ms");
  // Labels are never negative; should one be, it reads as the sign and the positive label.
  const int64_t magnitude = t < 0 ? -t : t;
  YString text = t < 0 ? YString("-") : YString();
  text.Append(YString::FromInteger(magnitude / 1000));
  const int64_t remainder = magnitude % 1000;
  if (remainder == 0) return Concat(text, " s");
  const YString digits = YString::FromInteger(remainder, 10, 3, u'0');
  int32_t n = digits.GetLength();
  while (n > 0 && digits.GetAt(n - 1) == u'0') --n;
  text.Append(",");
  text.Append(digits.Mid(0, n));
  return text;
}

YString FormatPercent(double fraction) { return PercentText(fraction, "{0.1}%", "{0.2}%"); }

YString FormatPercentSigned(double fraction) {
  return PercentText(fraction, "{0+.1}%", "{0+.2}%");
}

double GainToDecibels(double gain) { return std::log(gain) * 8.685889638065037; }

YString FormatDecibels(double gain) {
  if (IsSilent(gain)) return "silence";
  return Concat(DecibelNumberText(gain), " dB");
}

YString FormatDecibelNumber(double gain) {
  if (IsSilent(gain)) return "-inf";
  return DecibelNumberText(gain);
}

YString FormatFrequency(double hertz) {
  const double m = std::fabs(hertz);
  if (m < 9.9999e-6) return "0 Hz";
  if (m >= 9999.9999999999) return Concat(YString::FromDouble(hertz * 0.001, 1), " kHz");
  int8_t decimals = 4;
  if (m >= 999.9999999999) {
    decimals = 0;
  } else if (m >= 99.9999999999) {
    decimals = 1;
  } else if (m >= 9.9999999999) {
    decimals = 2;
  } else if (m >= 0.9999999999) {
    decimals = 3;
  }
  return Concat(YString::FromDouble(hertz, decimals), " Hz");
}

double ParseFrequency(const YString& text) {
  const double value = text.ToDouble();
  return text.FindNoCase("kHz") >= 0 ? value * 1000.0 : value;
}

YString FormatNoteNumber(int32_t note) {
  // Floor division, so that a note below 0 still names a note instead of indexing outside
  // the table.
  const int64_t n = note;
  const int64_t octave = (n >= 0 ? n / 12 : -((-n + 11) / 12)) - 1;
  const int32_t index = static_cast<int32_t>(n - (octave + 1) * 12);
  return Concat(NoteName(index), YString::FromInteger(octave));
}

double FrequencyToNoteNumber(double hertz) {
  return std::log(hertz * (1.0 / 440.0)) * 17.31234049066756 + 69.0;
}

YString FormatNoteFromFrequency(double hertz) {
  const int32_t n = OffsetNote(RoundHalfEven(FrequencyToNoteNumber(hertz)) + 1200.0);
  if (n < 0) return YString();
  return Concat(NoteName(n % 12), YString::FromInteger(n / 12 - 101));
}

namespace {

// The nearest note (offset by 100 octaves) and the deviation from it in whole cents.
bool NoteAndCents(double hertz, int32_t& note, int64_t& cents) {
  const double offset = FrequencyToNoteNumber(hertz) + 1200.0;
  const double rounded = RoundHalfEven(offset);
  note = OffsetNote(rounded);
  if (note < 0) return false;
  cents = static_cast<int64_t>(RoundHalfEven((offset - rounded) * 100.0));
  return true;
}

}  // namespace

YString FormatCents(double hertz) {
  int32_t note;
  int64_t cents;
  if (!NoteAndCents(hertz, note, cents)) return YString();
  return YFormatter("{0+} cents").ArgInt(cents).GetText();
}

YString FormatNoteAndCents(double hertz) {
  int32_t note;
  int64_t cents;
  if (!NoteAndCents(hertz, note, cents)) return YString();
  return YFormatter("{0}{1} ({2+} cents)")
      .Arg(NoteName(note % 12))
      .ArgInt(note / 12 - 101)
      .ArgInt(cents)
      .GetText();
}

YString FormatPanorama(double position) {
  if (!(std::fabs(position) >= 1e-10)) return "center";  // also for NaN
  if (position >= 0.0) return Concat(YString::FromDouble(position * 100.0, 0), "% right");
  return Concat(YString::FromDouble(-position * 100.0, 0), "% left");
}

YString FormatPhase(double cycles) {
  const YString degree(kDegreeSign);
  if (std::fabs(cycles) >= 1e-10) {
    // The rounded degrees go in as FromDouble's integer text, which is what the integer
    // argument prints, without a conversion that an infinite phase would make undefined.
    return YFormatter("{0}{1} ({2.1}%)")
        .Arg(YString::FromDouble(360.0 * cycles, 0))
        .Arg(degree)
        .ArgDouble(cycles * 100.0)
        .GetText();
  }
  return YFormatter("0{0} (0%)").Arg(degree).GetText();
}
