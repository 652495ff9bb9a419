/*
 * Pins the exact texts that the formatting functions of the value-format header return, and the
 * numbers that the frequency parser reads. One table pairs calls with expected strings, including
 * values just on either side of a change of unit or of decimals. Infinities, NaN and values at the
 * ends of the number ranges must at least return. Last, sweeps over gains and frequencies go
 * through PythonLines to reference scripts, whose answers are compared first as numbers with a
 * tolerance and then as finished texts.
 */
#include "core/yvalueformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Runs a reference script that reads one input per line on standard input and prints one
// answer per line.
std::vector<std::string> PythonLines(const std::string& script, const std::vector<double>& inputs) {
  std::ostringstream input;
  // Seventeen significant digits identify a double exactly, so the script computes from the same
  // value as the C++ code. The default of six would send 0.316227766 as 0.316228.
  input.precision(17);
  for (double v : inputs) input << v << '\n';
  const std::string out = testutil::RunReference(script, {}, input.str());
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // This check doesn't stop the test, so the resize below is what lets callers index one answer
  // per input. Answers that never came become empty strings and then fail the comparisons.
  EXPECT_EQ(lines.size(), inputs.size());
  lines.resize(inputs.size());
  return lines;
}

}  // namespace

// Keeps the call twice: as source text for the failure message, and in a lambda, so that it runs
// inside the test's loop and not while the table is built. The lambda captures nothing, so a call
// can use only constants and names of namespace scope.
#define CASE(call, text) {#call, [] { return call; }, text}

TEST(ValueFormat, Texts) {
  // The number of decimals follows the value before rounding. FormatPercent(0.00999) has 0.999 %,
  // which is below 1 and takes two decimals, hence "1.00%", while 0.01 gives "1.0%". Frequencies
  // allow a tiny tolerance at their limits: 999.99999999995 already prints as "1000 Hz". Note
  // numbers divide by 12 rounding down, so -1 is step 11 of the octave below "C-1", "B-2".
  struct Case {
    const char* call;
    std::function<YString()> format;
    const char* expected;
  } cases[] = {
      CASE(FormatTimeMs(0), "0 ms"),
      CASE(FormatTimeMs(1e-11), "0 ms"),
      CASE(FormatTimeMs(0.25), "250 ms"),
      CASE(FormatTimeMs(-0.02), "-20 ms"),
      CASE(FormatTimeMs(0.01), "10 ms"),
      CASE(FormatTimeMs(0.0125), "12 ms"),  // 12.5 ties to even
      CASE(FormatTimeMs(0.0095), "9.5 ms"),
      CASE(FormatTimeMs(0.0025), "2.5 ms"),
      CASE(FormatTimeMs(0.001), "1.0 ms"),
      CASE(FormatTimeMs(0.00025), "0.25 ms"),
      CASE(FormatTimeMs(0.0001), "0.10 ms"),
      CASE(FormatTimeMs(0.00005), "0.050 ms"),
      CASE(FormatTimeMs(-0.00005), "-0.050 ms"),

      CASE(FormatTimeLabel(0, false), "0 s"),
      CASE(FormatTimeLabel(0, true), "0 s"),
      CASE(FormatTimeLabel(2000, false), "2 s"),
      CASE(FormatTimeLabel(3000, true), "3 s"),
      CASE(FormatTimeLabel(3001, true), "3001ms"),
      CASE(FormatTimeLabel(250, true), "250ms"),
      CASE(FormatTimeLabel(3010, false), "3,01"),
      CASE(FormatTimeLabel(1500, false), "1,5"),
      CASE(FormatTimeLabel(1250, false), "1,25"),
      CASE(FormatTimeLabel(1005, false), "1,005"),
      CASE(FormatTimeLabel(250, false), "0,25"),
      CASE(FormatTimeLabel(-1500, false), "-1,5"),

      CASE(FormatPercent(0.5), "50.0%"),
      CASE(FormatPercent(0.005), "0.50%"),
      CASE(FormatPercent(0.01), "1.0%"),
      CASE(FormatPercent(0.00999), "1.00%"),
      CASE(FormatPercent(-0.5), "-50.0%"),
      CASE(FormatPercent(0), "0.00%"),
      CASE(FormatPercentSigned(0.25), "+25.0%"),
      CASE(FormatPercentSigned(0.005), "+0.50%"),
      CASE(FormatPercentSigned(-0.25), "-25.0%"),
      CASE(FormatPercentSigned(0), "0.00%"),
      CASE(FormatPercentSigned(1e-13), "0.00%"),  // 1e-11 % is not above 1e-10

      CASE(FormatDecibels(1), "0.00 dB"),
      CASE(FormatDecibels(0.5), "-6.02 dB"),
      CASE(FormatDecibels(2), "6.02 dB"),
      CASE(FormatDecibels(0.1), "-20.0 dB"),
      CASE(FormatDecibels(10), "20.0 dB"),
      CASE(FormatDecibels(0.31623), "-10.00 dB"),  // -9.99994 is below 10 before rounding
      CASE(FormatDecibels(0.316), "-10.0 dB"),
      CASE(FormatDecibels(0.32), "-9.90 dB"),
      CASE(FormatDecibels(1e-10), "-200.0 dB"),
      CASE(FormatDecibels(0), "silence"),
      CASE(FormatDecibels(9.9e-11), "silence"),
      CASE(FormatDecibels(-1), "silence"),
      CASE(FormatDecibels(kNaN), "silence"),
      CASE(FormatDecibelNumber(0.5), "-6.02"),
      CASE(FormatDecibelNumber(0.1), "-20.0"),
      CASE(FormatDecibelNumber(0), "-inf"),
      CASE(FormatDecibelNumber(kNaN), "-inf"),

      CASE(FormatFrequency(0), "0 Hz"),
      CASE(FormatFrequency(9.9998e-6), "0 Hz"),
      CASE(FormatFrequency(12345), "12.3 kHz"),
      CASE(FormatFrequency(9999.99999999995), "10.0 kHz"),
      CASE(FormatFrequency(1000), "1000 Hz"),
      CASE(FormatFrequency(999.99999999995), "1000 Hz"),
      CASE(FormatFrequency(440), "440.0 Hz"),
      CASE(FormatFrequency(-440), "-440.0 Hz"),
      CASE(FormatFrequency(99.99999999995), "100.0 Hz"),
      CASE(FormatFrequency(50), "50.00 Hz"),
      CASE(FormatFrequency(5), "5.000 Hz"),
      CASE(FormatFrequency(0.5), "0.5000 Hz"),
      CASE(FormatFrequency(0.00002), "0.0000 Hz"),

      CASE(FormatNoteNumber(60), "C4"),
      CASE(FormatNoteNumber(69), "A4"),
      CASE(FormatNoteNumber(61), "C#4"),
      CASE(FormatNoteNumber(0), "C-1"),
      CASE(FormatNoteNumber(11), "B-1"),
      CASE(FormatNoteNumber(12), "C0"),
      CASE(FormatNoteNumber(127), "G9"),
      CASE(FormatNoteNumber(-1), "B-2"),

      CASE(FormatNoteFromFrequency(440), "A4"),
      CASE(FormatNoteFromFrequency(261.63), "C4"),
      CASE(FormatNoteFromFrequency(27.5), "A0"),
      CASE(FormatNoteFromFrequency(466.16), "A#4"),
      CASE(FormatNoteFromFrequency(4186.01), "C8"),
      CASE(FormatNoteFromFrequency(8.1758), "C-1"),
      CASE(FormatNoteFromFrequency(0), ""),
      CASE(FormatNoteFromFrequency(-440), ""),
      CASE(FormatNoteFromFrequency(kNaN), ""),
      CASE(FormatNoteFromFrequency(kInf), ""),
      CASE(FormatCents(445), "+20 cents"),
      CASE(FormatCents(440), "0 cents"),
      CASE(FormatCents(435), "-20 cents"),
      CASE(FormatCents(0), ""),
      CASE(FormatCents(kNaN), ""),
      CASE(FormatNoteAndCents(445), "A4 (+20 cents)"),
      CASE(FormatNoteAndCents(435), "A4 (-20 cents)"),
      CASE(FormatNoteAndCents(261.63), "C4 (0 cents)"),
      CASE(FormatNoteAndCents(0), ""),

      CASE(FormatPanorama(0), "center"),
      CASE(FormatPanorama(1e-11), "center"),
      CASE(FormatPanorama(kNaN), "center"),
      CASE(FormatPanorama(0.5), "50% right"),
      CASE(FormatPanorama(0.004), "0% right"),
      CASE(FormatPanorama(0.125), "12% right"),  // 12.5 ties to even
      CASE(FormatPanorama(1), "100% right"),
      CASE(FormatPanorama(-1), "100% left"),
      CASE(FormatPanorama(-0.004), "0% left"),

      CASE(FormatPhase(0.25), "90° (25.0%)"),
      CASE(FormatPhase(-0.5), "-180° (-50.0%)"),
      CASE(FormatPhase(1), "360° (100.0%)"),
      CASE(FormatPhase(0), "0° (0%)"),
      CASE(FormatPhase(1e-11), "0° (0%)"),
      CASE(FormatPhase(kNaN), "0° (0%)"),
  };
  for (const Case& c : cases) {
    // The result goes through S so that the comparison is between plain strings; texts such as
    // "90° (25.0%)" hold a character beyond ASCII.
    EXPECT_EQ(S(c.format()), c.expected) << c.call;
  }
}

#undef CASE

TEST(ValueFormat, ParseFrequency) {
  // The decimal sign may be ',' or '.', the unit matches in either case, and a text without a
  // number gives 0. "1,5 kHz" reads as 1.5 and is scaled by 1000 to 1500. Values are compared
  // without a tolerance.
  struct Case {
    std::string text;
    double hertz;
  } cases[] = {
      {"1,5 kHz", 1500}, {"440 Hz", 440}, {"2KHZ", 2000}, {"0.5khz", 500},
      {"12.5", 12.5},    {"-3 Hz", -3},   {"", 0},        {"kHz", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFrequency(U(c.text)), c.hertz) << c.text;
}

// Non-finite and extreme inputs give some text without undefined behaviour.
TEST(ValueFormat, ExtremeInputs) {
  // The results are dropped, since the point is that each call returns. 1e308 overflows to
  // infinity once scaled by 1000, and 5e-324 is the smallest positive double.
  for (double v : {kInf, -kInf, kNaN, 1e308, -1e308, 5e-324}) {
    FormatTimeMs(v);
    FormatPercent(v);
    FormatPercentSigned(v);
    FormatDecibels(v);
    FormatFrequency(v);
    FormatNoteFromFrequency(v);
    FormatCents(v);
    FormatNoteAndCents(v);
    FormatPanorama(v);
    FormatPhase(v);
  }
  // The magnitude of the smallest int32_t doesn't fit in int32_t, so splitting off the sign needs
  // a wider type. -2147483648 ms is 2147483 s and 648 ms, with a minus sign.
  EXPECT_EQ(S(FormatTimeLabel(std::numeric_limits<int32_t>::min(), false)), "-2147483,648");
  // -2147483648 is 12 × -178956971 + 4. Step 4 is E, and the octave is one less than the quotient,
  // -178956972.
  EXPECT_EQ(S(FormatNoteNumber(std::numeric_limits<int32_t>::min())), "E-178956972");
}

// The numbers before formatting against Python's math, then the decibel and note texts
// built by Python from its own numbers with the same rules.
TEST(ValueFormat, AgreesWithPythonMath) {
  std::vector<double> gains;
  // Runs from about -97.3 dB to 32.4 dB in steps of 20/37 dB. At k = 180 the gain is exactly 1,
  // which is 0 dB.
  for (int k = 0; k <= 240; ++k) gains.push_back(std::pow(10.0, (k - 180) / 37.0));
  const std::vector<std::string> decibels = PythonLines("value_format_decibels.py", gains);
  for (size_t i = 0; i < gains.size(); ++i) {
    std::istringstream line(decibels[i]);
    double reference = 0;
    std::string number, unit;
    line >> reference >> number >> unit;
    // The tolerance is absolute near 0 dB and grows with the level; at -97.3 dB it is about 1e-10.
    EXPECT_NEAR(GainToDecibels(gains[i]), reference, 1e-12 * (1 + std::fabs(reference)))
        << gains[i];
    EXPECT_EQ(S(FormatDecibels(gains[i])), number + " " + unit) << gains[i];
  }

  std::vector<double> frequencies;
  // Evenly spaced on a logarithmic scale from 16 Hz to 16 × 1500 = 24000 Hz.
  for (int k = 0; k <= 300; ++k) frequencies.push_back(16.0 * std::pow(1500.0, k / 300.0));
  const std::vector<std::string> notes = PythonLines("value_format_notes.py", frequencies);
  for (size_t i = 0; i < frequencies.size(); ++i) {
    std::istringstream line(notes[i]);
    double reference = 0;
    std::string note, cents;
    // Extraction splits at white space, so the script's cents field is the signed number alone and
    // the unit is added below.
    line >> reference >> note >> cents;
    EXPECT_NEAR(FrequencyToNoteNumber(frequencies[i]), reference, 1e-11) << frequencies[i];
    EXPECT_EQ(S(FormatNoteFromFrequency(frequencies[i])), note) << frequencies[i];
    EXPECT_EQ(S(FormatCents(frequencies[i])), cents + " cents") << frequencies[i];
    EXPECT_EQ(S(FormatNoteAndCents(frequencies[i])), note + " (" + cents + " cents)")
        << frequencies[i];
  }
}
