/*
 * Checks the second-order filter kernels, their cascades, the merged pairs and the one-pole
 * smoother against reference scripts and against one another. The reference tests write
 * coefficients and noise as lines of text, run a script once for the whole batch and compare its
 * rows with the kernels' output within tolerances set by rounding. Other tests compare two routes
 * through the kernels, often bit for bit, and look at the history left in the states. Chain owns
 * the records and states of a cascade, and CascadeCall sends one signal through whichever of the
 * four cascade forms is asked for, so a single test body can drive them all. Histories carry over
 * from call to call and merged sections stay on their records, so a test clears the states, or
 * builds a new Chain, before an independent run.
 */
#include "dsp/kernels/ybiquad_kernels.h"

#include <gtest/gtest.h>
#include <pmmintrin.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"
#include "noise.h"
#include "reference_script.h"

namespace {

// ---- helpers ----

using testutil::Noise;
using testutil::Number;
using testutil::ParseLines;

// Returns one row of numbers per result line. The tests put their cases into one input text, so a
// row's index follows the order in which the cases were written.
std::vector<std::vector<double>> RunReference(const char* script, const std::string& input) {
  return ParseLines(testutil::RunReferenceOnText(script, input));
}

std::vector<float> ToFloat(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

// The audio thread's floating-point mode for the scope: denormals flushed to zero.
class FlushDenormals {
 public:
  // The whole control register is saved, not just the two mode bits, so the destructor also puts
  // back anything else in it that changed during the scope.
  FlushDenormals() : saved(_mm_getcsr()) {
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
  }
  ~FlushDenormals() { _mm_setcsr(saved); }

 private:
  unsigned int saved;
};

// The arguments of YBiquad::Setup in call order, so that a table of designs can be written as
// plain brace lists.
struct Design {
  YBiquadType type;
  double gainDb, frequency, sampleRate, q;
};

// Coefficients in the order the scripts read them. There is no leading a0, and the feedback terms
// are added: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + fa1 y[n-1] + fa2 y[n-2]. A stable low-pass
// therefore has a positive fa1 where the textbook a1 is negative.
std::string SectionText(const YBiquad& f) {
  return Number(f.b0) + " " + Number(f.b1) + " " + Number(f.b2) + " " + Number(f.fa1) + " " +
         Number(f.fa2);
}

// A cascade with its states, kept in place (records are not movable), with the pointer
// arrays of the indirect forms.
class Chain {
 public:
  // Delegates first, so the arrays and pointer lists exist before the records are designed in
  // place.
  explicit Chain(const std::vector<Design>& designs) : Chain(static_cast<int32_t>(designs.size())) {
    for (int32_t k = 0; k < count; ++k) {
      const Design& d = designs[static_cast<size_t>(k)];
      filters[k].Setup(d.type, d.gainDb, d.frequency, d.sampleRate, d.q);
    }
  }
  // Records never designed.
  explicit Chain(int32_t records)
      : count(records), filters(new YBiquad[records]), states(new YBiquadState[records]()) {
    // The pointers aim into the two heap arrays, which are not reallocated during the Chain's
    // life, so the direct and indirect forms work on the same records and the same states.
    for (int32_t k = 0; k < count; ++k) {
      filterPointers.push_back(&filters[k]);
      statePointers.push_back(&states[k]);
    }
  }

  // Clears the histories alone. The coefficients, the pairing byte and any merged section already
  // built stay on the records, so a run after this differs from a run on a new Chain.
  void ResetStates() {
    for (int32_t k = 0; k < count; ++k) states[k] = YBiquadState{};
  }

  // Section count first, then five coefficients per section. The caller appends the signal to the
  // same line; the single-section test writes the count "1" by hand to get the same format.
  std::string Text() const {
    std::string text = std::to_string(count);
    for (int32_t k = 0; k < count; ++k) text += " " + SectionText(filters[k]);
    return text;
  }

  const int32_t count;
  // Owned as an array because a std::vector would need to move records when it grows.
  std::unique_ptr<YBiquad[]> filters;
  std::unique_ptr<YBiquadState[]> states;
  std::vector<YBiquad*> filterPointers;
  std::vector<YBiquadState*> statePointers;
};

enum class Form { Float, FloatIndirect, Double, DoubleIndirect };
constexpr Form kForms[] = {Form::Float, Form::FloatIndirect, Form::Double, Form::DoubleIndirect};
const char* FormName(Form form) {
  switch (form) {
    case Form::Float:
      return "float";
    case Form::FloatIndirect:
      return "float indirect";
    case Form::Double:
      return "double";
    case Form::DoubleIndirect:
      return "double indirect";
  }
  return "";
}
bool IsFloat(Form form) { return form == Form::Float || form == Form::FloatIndirect; }

// One cascade call of the given form on double buffers (the float forms go through float
// buffers; the values of the tests' inputs are exact in float).
void CascadeCall(Chain& chain, Form form, const double* in, double* out, int32_t count,
                 bool allowPairing, int32_t stageCount = -1) {
  // Only a negative value means the whole chain. Zero is passed on as it is, which is how the edge
  // tests ask for a cascade without stages.
  if (stageCount < 0) stageCount = chain.count;
  if (IsFloat(form)) {
    // The vector's length is held at zero for a negative count, since a range may not end before
    // it starts. The kernel itself still receives the count unchanged, so its own handling is what
    // gets tested.
    std::vector<float> fin(in, in + std::max(count, 0));
    std::vector<float> fout(fin.size());
    if (form == Form::Float) {
      YVectorKernels::ProcessBiquadCascade(chain.filters.get(), chain.states.get(), stageCount,
                                           fin.data(), fout.data(), count, allowPairing);
    } else {
      YVectorKernels::ProcessBiquadCascadeIndirect(chain.filterPointers.data(),
                                                   chain.statePointers.data(), stageCount,
                                                   fin.data(), fout.data(), count, allowPairing);
    }
    // The float forms read a copy and write to a second buffer, so a caller that passes the same
    // pointer as in and out gets an in-place kernel run only with the double forms.
    std::copy(fout.begin(), fout.end(), out);
    return;
  }
  if (form == Form::Double) {
    YVectorKernels::ProcessBiquadCascadeDouble(chain.filters.get(), chain.states.get(),
                                               stageCount, in, out, count, allowPairing);
  } else {
    YVectorKernels::ProcessBiquadCascadeIndirectDouble(chain.filterPointers.data(),
                                                       chain.statePointers.data(), stageCount,
                                                       in, out, count, allowPairing);
  }
}

// A whole signal through a cascade in calls of `block` samples.
std::vector<double> CascadeSignal(Chain& chain, Form form, const std::vector<double>& in,
                                  int32_t block, bool allowPairing) {
  std::vector<double> out(in.size());
  for (size_t done = 0; done < in.size(); done += static_cast<size_t>(block)) {
    // The last call takes what is left. With 2000 samples and blocks of 11, there are 181 full
    // calls and one of 9, which still reaches the chunk path with 8 samples and the short path
    // with 1.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(block, in.size() - done));
    CascadeCall(chain, form, in.data() + done, out.data() + done, n, allowPairing);
  }
  return out;
}

// Largest difference against the reference over the first count samples, relative to the
// reference's peak.
double RelativeError(const double* ours, const std::vector<double>& reference, size_t count) {
  double peak = 0;
  double worst = 0;
  for (size_t i = 0; i < count; ++i) {
    peak = std::max(peak, std::fabs(reference[i]));
    worst = std::max(worst, std::fabs(ours[i] - reference[i]));
  }
  // A silent reference has no peak to scale by, so the plain difference is returned instead of
  // dividing by zero.
  return peak > 0 ? worst / peak : worst;
}

// Float outputs: the double result rounded once, so within half a float step of the
// reference, plus the double tolerance.
bool WithinFloat(const double* ours, const std::vector<double>& reference, size_t count,
                 double doubleTolerance) {
  double peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(reference[i]));
  for (size_t i = 0; i < count; ++i) {
    // Half a float step is at most 2^-24, about 5.96e-8, of the value. For a reference of 0.5, a
    // peak of 1 and a tolerance of 1e-10, the allowance is 3e-8 + 1e-10 = 3.01e-8. The second term
    // matters near zero crossings, where the first one vanishes.
    const double allowed = std::fabs(reference[i]) * 6.0e-8 + doubleTolerance * peak;
    // Written as a negated comparison so that a NaN output, for which any comparison is false,
    // counts as a failure.
    if (!(std::fabs(ours[i] - reference[i]) <= allowed)) return false;
  }
  return true;
}

// Each number brings its own leading space, so the text can follow the coefficients directly.
std::string SignalText(const std::vector<double>& x) {
  std::string text;
  for (const double v : x) text += " " + Number(v);
  return text;
}

// Double paths agree with scipy within these, relative to the output's peak. The section
// recurrence runs two outputs per step, so its rounding differs from scipy's direct form II
// transposed; the filters below include poles within 1e-3 of 1, where a section's error
// reaches about 5e-12. A merged pair is one fourth-order direct form, whose coefficients
// place clustered poles less precisely (2e-9 for a 30 Hz high-pass merged with a shelf).
constexpr double kDoubleTolerance = 1e-10;
constexpr double kMergedTolerance = 1e-8;
// Float cascades: besides the final rounding, a later short-path group of four stages rereads
// the earlier group's float output, and the stages after it carry that rounding on (1.4e-8 of
// the peak through the oversampler's ten sections).
constexpr double kFloatCascadeTolerance = 1e-7;

// The 20 Hz and 30 Hz designs at 384 kHz lie at about 3.3e-4 and 4.9e-4 radians per sample, which
// puts their poles right beside 1, where rounding errors build up over a long memory.
const std::vector<Design> kSections = {
    {YBiquadType::LowPass, 0, 1000, 48000, 0.7071067811865476},
    {YBiquadType::Peak, 12, 3000, 44100, 2},
    {YBiquadType::HighPass, 0, 20, 384000, 0.7},
    {YBiquadType::LowPass, 0, 30, 384000, 3},
    {YBiquadType::Notch, 0, 1000, 8000, 5},
    {YBiquadType::AllPass6, 0, 500, 96000, 1},
    {YBiquadType::LowShelf, -9, 200, 192000, 0.6},
};

// ---- one section ----

TEST(BiquadSectionKernelTest, FloatAndDoubleMatchLfilterForEveryLengthAndSplit) {
  const std::vector<double> x = Noise<double>(1001, 7);
  std::string input;
  for (const Design& d : kSections) {
    YBiquad f;
    f.Setup(d.type, d.gainDb, d.frequency, d.sampleRate, d.q);
    input += "1 " + SectionText(f) + SignalText(x) + "\n";
  }
  const auto references = RunReference("biquad_cascade_filter.py", input);
  ASSERT_EQ(references.size(), kSections.size());
  // The conversion loses nothing for this noise, so the float kernel sees the same input values as
  // the double one and the two states can be compared exactly further down.
  const std::vector<float> xf = ToFloat(x);
  for (size_t d = 0; d < kSections.size(); ++d) {
    SCOPED_TRACE(testing::Message() << "design " << d);
    const std::vector<double>& ref = references[d];
    ASSERT_EQ(ref.size(), x.size());
    YBiquad f;
    f.Setup(kSections[d].type, kSections[d].gainDb, kSections[d].frequency,
            kSections[d].sampleRate, kSections[d].q);
    // These counts are odd, so a recurrence that makes two outputs per step has to finish on a
    // lone sample. A shorter run is compared with the start of the long reference, which works
    // because a causal filter's first outputs don't depend on later input.
    for (const int32_t count : {1, 3, 5, 7, 17, 1001}) {
      SCOPED_TRACE(count);
      std::vector<double> yd(x.size(), 0);
      YBiquadState sd{};
      YVectorKernels::ProcessBiquadDouble(&f, &sd, x.data(), yd.data(), count);
      EXPECT_LE(RelativeError(yd.data(), ref, count), kDoubleTolerance);
      // The state is the block's end.
      EXPECT_EQ(sd.y1, yd[count - 1]);
      EXPECT_EQ(sd.x1, x[count - 1]);
      // One sample shifts the history by one place, so the second-newest entry is then the former
      // newest one, zero in a cleared state.
      EXPECT_EQ(sd.x2, count > 1 ? x[count - 2] : 0.0);
      EXPECT_EQ(sd.y2, count > 1 ? yd[count - 2] : 0.0);

      std::vector<float> yf(x.size(), 0);
      YBiquadState sf{};
      YVectorKernels::ProcessBiquad(&f, &sf, xf.data(), yf.data(), count);
      const std::vector<double> yfd(yf.begin(), yf.end());
      EXPECT_TRUE(WithinFloat(yfd.data(), ref, count, kDoubleTolerance));
      EXPECT_EQ(sf.y1, sd.y1);  // the arithmetic and the state are double in both
    }
    // Calls of any size continue where the last one stopped.
    std::vector<double> split(x.size());
    std::vector<float> splitFloat(x.size());
    YBiquadState sd{};
    YBiquadState sf{};
    size_t done = 0;
    // The sizes add up to 1001: the calls start at offsets 0, 1, 3, 6, 13 and 513. Odd and even
    // lengths follow one another, so a history left by one kind of ending is picked up by the
    // other.
    for (const int32_t n : {1, 2, 3, 7, 500, 488}) {
      YVectorKernels::ProcessBiquadDouble(&f, &sd, x.data() + done, split.data() + done, n);
      YVectorKernels::ProcessBiquad(&f, &sf, xf.data() + done, splitFloat.data() + done, n);
      done += static_cast<size_t>(n);
    }
    ASSERT_EQ(done, x.size());
    EXPECT_LE(RelativeError(split.data(), ref, x.size()), kDoubleTolerance);
    const std::vector<double> splitFloatD(splitFloat.begin(), splitFloat.end());
    EXPECT_TRUE(WithinFloat(splitFloatD.data(), ref, x.size(), kDoubleTolerance));

    // In place, and one float off alignment, give exactly the separate, aligned result.
    std::vector<float> aligned(1001);
    YBiquadState s1{};
    YVectorKernels::ProcessBiquad(&f, &s1, xf.data(), aligned.data(), 1001);
    // Holds the 1001 samples with one spare float on either side. Both spares start at zero and
    // must still be zero afterwards, which shows that nothing is written before or after the
    // block.
    std::vector<float> shifted(1003, 0);
    std::copy(xf.begin(), xf.end(), shifted.begin() + 1);
    YBiquadState s2{};
    // Tests two things at once: input and output are the same buffer, and that buffer starts four
    // bytes further on than the vector's own storage.
    YVectorKernels::ProcessBiquad(&f, &s2, shifted.data() + 1, shifted.data() + 1, 1001);
    EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), shifted.begin() + 1));
    EXPECT_EQ(shifted[0], 0.0f);
    EXPECT_EQ(shifted[1002], 0.0f);
    std::vector<double> inPlace = x;
    YBiquadState s3{};
    YVectorKernels::ProcessBiquadDouble(&f, &s3, inPlace.data(), inPlace.data(), 1001);
    std::vector<double> separate(1001);
    YBiquadState s4{};
    YVectorKernels::ProcessBiquadDouble(&f, &s4, x.data(), separate.data(), 1001);
    EXPECT_EQ(inPlace, separate);

    // The cascades' stage form, on aligned scratch with room in front, is the same filter.
    alignas(32) double stageIn[4 + 1000];
    alignas(32) double stageOut[1000];
    // Four doubles are 32 bytes, so the samples behind the room in front still start on a 32-byte
    // boundary.
    std::copy(x.begin(), x.begin() + 1000, stageIn + 4);
    YBiquadState s5{};
    YVectorKernels::ProcessBiquadStage(&f, &s5, stageIn + 4, stageOut, 1000);
    // The separate run covered 1001 samples, but its first 1000 outputs can't depend on the last
    // input, so they must equal the stage's output bit for bit.
    EXPECT_TRUE(std::equal(stageOut, stageOut + 1000, separate.begin()));
  }
}

// ---- cascades ----

const std::vector<Design> kOversampler = [] {
  std::vector<Design> designs;
  for (int32_t k = 0; k < 10; ++k) {
    // The ten sections differ only in Q and together form one 20th-order low-pass. The table's row
    // is the number of sections less one: row 9 for ten here, row 4 for the five sections used in
    // the non-finite test.
    designs.push_back({YBiquadType::LowPass, 0, 20000, 384000, ButterworthQTable[9].q[k]});
  }
  return designs;
}();

// Six stages give three pairs when merging is on. On the short path they split into a group of
// four and a group of two.
const std::vector<Design> kEqualiser = {
    {YBiquadType::HighPass, 0, 30, 48000, 0.7},  {YBiquadType::LowShelf, 4, 200, 48000, 0.7},
    {YBiquadType::Peak, -6, 1000, 48000, 2},     {YBiquadType::HighShelf, 3, 8000, 48000, 0.8},
    {YBiquadType::LowPass, 0, 18000, 48000, 0.9}, {YBiquadType::Notch, 0, 50, 48000, 4},
};

// Three stages leave one over after the pair (0, 1), so merged and plain sections run in the same
// cascade.
const std::vector<Design> kOdd = {
    {YBiquadType::Notch, 0, 50, 8000, 3},
    {YBiquadType::AllPass, 0, 1000, 8000, 0.7},
    {YBiquadType::LowPass6Bilinear, 0, 2000, 8000, 1},
};

// The script filters each cascade once, and that single row serves both pairing settings, the four
// forms and the shorter counts, since merging and cutting into calls may change the rounding but
// not the filter.
TEST(BiquadCascadeKernelTest, EveryFormMatchesSosfiltWithAndWithoutPairing) {
  const std::vector<double> x = Noise<double>(1001, 11);
  const std::vector<std::vector<Design>> cascades = {kOversampler, kEqualiser, kOdd};
  std::string input;
  for (const auto& designs : cascades) input += Chain(designs).Text() + SignalText(x) + "\n";
  const auto references = RunReference("biquad_cascade_filter.py", input);
  ASSERT_EQ(references.size(), cascades.size());
  for (size_t c = 0; c < cascades.size(); ++c) {
    const std::vector<double>& ref = references[c];
    ASSERT_EQ(ref.size(), x.size());
    for (const bool pairing : {false, true}) {
      // A new chain for each pairing setting, because a merged section stays on its record once
      // built. The four forms share the chain and start from cleared states instead.
      Chain chain(cascades[c]);
      // CascadeCall passes the permission as true throughout this test, so this byte alone decides
      // whether stages are merged.
      chain.filters[0].pairing = pairing ? 1 : 0;
      for (const Form form : kForms) {
        SCOPED_TRACE(testing::Message() << "cascade " << c << " pairing " << pairing << " "
                                        << FormName(form));
        const auto check = [&](const std::vector<double>& y, size_t count) {
          if (IsFloat(form)) {
            EXPECT_TRUE(WithinFloat(y.data(), ref, count, kFloatCascadeTolerance));
          } else {
            // The looser bound applies to merged runs only, so a loss of precision in the plain
            // sections can't hide behind it.
            EXPECT_LE(RelativeError(y.data(), ref, count),
                      pairing ? kMergedTolerance : kDoubleTolerance);
          }
        };
        // 7: short path only; 8: chunks only; 11: 8 + 3; 600: 256 + 256 + 88; 1001: odd.
        for (const int32_t count : {7, 8, 11, 600, 1001}) {
          SCOPED_TRACE(count);
          chain.ResetStates();
          std::vector<double> y(x.size());
          CascadeCall(chain, form, x.data(), y.data(), count, true);
          check(y, static_cast<size_t>(count));
        }
        chain.ResetStates();
        std::vector<double> split(x.size());
        size_t done = 0;
        // These add up to 1001 and move the history between the paths: 3 samples go through the
        // short path, 8 through one chunk, 600 through three chunks, and 390 through chunks of 256
        // and 132 with 2 samples left for the short path.
        for (const int32_t n : {3, 8, 600, 390}) {
          CascadeCall(chain, form, x.data() + done, split.data() + done, n, true);
          done += static_cast<size_t>(n);
        }
        check(split, x.size());
      }
      // In place and off alignment: exactly the separate result, for both sample types.
      chain.ResetStates();
      std::vector<float> xf = ToFloat(x);
      std::vector<float> separate(1001);
      YVectorKernels::ProcessBiquadCascade(chain.filters.get(), chain.states.get(), chain.count,
                                           xf.data(), separate.data(), 1001, true);
      chain.ResetStates();
      std::vector<float> shifted(1002);
      std::copy(xf.begin(), xf.end(), shifted.begin() + 1);
      YVectorKernels::ProcessBiquadCascade(chain.filters.get(), chain.states.get(), chain.count,
                                           shifted.data() + 1, shifted.data() + 1, 1001, true);
      // Equality is exact here: alignment and shared buffers may change how samples are loaded but
      // not the order of the arithmetic.
      EXPECT_TRUE(std::equal(separate.begin(), separate.end(), shifted.begin() + 1));
      chain.ResetStates();
      std::vector<double> inPlace = x;
      YVectorKernels::ProcessBiquadCascadeIndirectDouble(chain.filterPointers.data(),
                                                         chain.statePointers.data(), chain.count,
                                                         inPlace.data(), inPlace.data(), 1001,
                                                         true);
      chain.ResetStates();
      std::vector<double> apart(1001);
      YVectorKernels::ProcessBiquadCascadeDouble(chain.filters.get(), chain.states.get(),
                                                 chain.count, x.data(), apart.data(), 1001, true);
      // Compares the indirect form run in place with the direct form run into a separate buffer,
      // so one check covers both differences.
      EXPECT_EQ(inPlace, apart);
    }
  }
}

// The cascade is its stages cut into chunks and short-path groups: composing the section and
// pair kernels the same way gives the very same samples, so chunk offsets, the group of four,
// the pairs (0, 1), (2, 3) ... and the single odd stage are all as described.
void ComposeExpected(Chain& chain, YBiquadState* states, int32_t stageCount, double* y,
                     int32_t count, bool pairing) {
  // The part handled in chunks is the largest multiple of four, but only from 8 samples up: 7
  // gives 0, 8 gives 8, 11 gives 8 and 606 gives 604.
  const int32_t blocked = count >= 8 ? count & ~3 : 0;
  const auto runPair = [&](int32_t k, double* data, int32_t n) {
    // GetCombined is handed both states and may write to them, so the pair's history is read only
    // after it has returned.
    YBiquadCombined* section =
        chain.filters[k].GetCombined(&chain.filters[k + 1], &states[k], &states[k + 1]);
    // The pair's history lists four inputs and then four outputs, newest first. The first
    // section's state supplies the two newest of each and the second section's state the two
    // before them.
    YBiquadPairState pair{states[k].x1, states[k].x2, states[k + 1].x1, states[k + 1].x2,
                          states[k].y1, states[k].y2, states[k + 1].y1, states[k + 1].y2};
    YVectorKernels::ProcessBiquadPair(section, &pair, data, n);
    // A YBiquadState is ordered y1, x1, y2, x2, unlike the pair's history, so the values are
    // interleaved on the way back. Swapping two of them would compile and then spoil the next
    // call.
    states[k] = {pair.y1, pair.x1, pair.y2, pair.x2};
    states[k + 1] = {pair.y3, pair.x3, pair.y4, pair.x4};
  };
  // One chunk passes through the whole cascade before the next begins. For 604 samples the chunks
  // are 256, 256 and 92, and the states link them.
  for (int32_t done = 0; done < blocked; done += 256) {
    const int32_t n = std::min(256, blocked - done);
    int32_t k = 0;
    if (pairing) {
      // With five stages this runs (0, 1) and (2, 3) and leaves k at 4, so the loop below filters
      // the last stage alone.
      for (; k + 1 < stageCount; k += 2) runPair(k, y + done, n);
    }
    for (; k < stageCount; ++k) {
      YVectorKernels::ProcessBiquadDouble(&chain.filters[k], &states[k], y + done, y + done, n);
    }
  }
  // At most 3 samples when there were chunks, otherwise the whole count, which is then 7 or less.
  const int32_t rest = count - blocked;
  for (int32_t g = 0; g < stageCount && rest > 0; g += 4) {
    const int32_t size = std::min(4, stageCount - g);
    // A group of one has no other stage to interleave with, so its remaining samples go through in
    // a single call. Five stages give a group of four and then this case.
    if (size == 1) {
      YVectorKernels::ProcessBiquadDouble(&chain.filters[g], &states[g], y + blocked,
                                          y + blocked, rest);
      continue;
    }
    // Each sample passes through the whole group before the next one enters. In exact arithmetic
    // the order would not matter, but the kernel makes two outputs per step, so single-sample
    // calls can round differently from one longer call, and a bitwise comparison needs the same
    // cuts.
    for (int32_t i = blocked; i < count; ++i) {
      for (int32_t k = g; k < g + size;) {
        // Groups start at multiples of four, so the pairs formed here are the ones the chunk loop
        // formed. That must hold: a merged pair keeps a different history in its two states than
        // two plain sections do.
        if (pairing && k + 1 < g + size) {
          runPair(k, y + i, 1);
          k += 2;
        } else {
          YVectorKernels::ProcessBiquadDouble(&chain.filters[k], &states[k], y + i, y + i, 1);
          k += 1;
        }
      }
    }
  }
}

TEST(BiquadCascadeKernelTest, ChunksGroupsAndPairsFollowTheCuttingRules) {
  const std::vector<double> x = Noise<double>(606, 5);
  for (const int32_t stageCount : {1, 2, 3, 4, 5, 6}) {
    for (const bool pairing : {false, true}) {
      // 7 uses the short path alone; 8, 12 and 600 use chunks alone; 11 and 606 leave 3 and 2
      // samples after the chunks.
      for (const int32_t count : {7, 8, 11, 12, 600, 606}) {
        SCOPED_TRACE(testing::Message() << stageCount << " stages, pairing " << pairing
                                        << ", count " << count);
        Chain chain(kEqualiser);
        chain.filters[0].pairing = pairing ? 1 : 0;
        // A pair's first merged run starts from silence, whatever its states held.
        for (int32_t k = 0; k < chain.count; ++k) {
          // Only stages that will be merged get leftover values. With five stages these are 0 to
          // 3; stage 4 runs as a plain section and would carry the values into its output, while
          // the expected states start at zero.
          chain.states[k] = pairing && k < stageCount - stageCount % 2
                                ? YBiquadState{0.5, -0.25, 0.125, 2}
                                : YBiquadState{};
        }
        std::vector<double> y(x.size());
        // The stage count may be smaller than the chain, so records beyond it must stay untouched,
        // which the check of the merged sections below also covers.
        CascadeCall(chain, Form::Double, x.data(), y.data(), count, true, stageCount);
        std::vector<double> yf(x.size());
        std::vector<YBiquadState> expectedStates(kEqualiser.size());
        std::vector<double> expected = x;
        // Runs on the same chain, so with pairing on it uses the merged sections that the cascade
        // call has just left on the records. Its histories are separate and start at zero, and it
        // filters the copy of x in place.
        ComposeExpected(chain, expectedStates.data(), stageCount, expected.data(), count,
                        pairing);
        // The baseline cascade is exactly this composition of its section kernels. The wide
        // builds run three or more units side by side (one unit per lane) instead, which
        // sums the same recurrences in another order: equal up to rounding (merged pairs, direct
        // fourth-order forms, lose a few more digits).
        const bool composed = ykernels::testing::HeldBuild(ykernels::slot::ProcessBiquadCascadeDouble) ==
                              ykernels::YKernelChoice{ykernels::YKernelBuild::Baseline,
                                                      ykernels::slot::ProcessBiquadCascadeDouble};
        if (composed) {
          EXPECT_TRUE(std::equal(y.begin(), y.begin() + count, expected.begin()));
          for (int32_t k = 0; k < stageCount; ++k) {
            // Compares bit patterns, so even the sign of a zero in the history has to agree.
            EXPECT_EQ(std::memcmp(&chain.states[k], &expectedStates[static_cast<size_t>(k)],
                                  sizeof(YBiquadState)),
                      0)
                << "state " << k;
          }
        } else {
          for (int32_t i = 0; i < count; ++i) {
            // The bound is absolute for small values and relative for large ones: 1e-7 near zero,
            // 1.1e-6 for an expected value of 10.
            ASSERT_NEAR(y[static_cast<size_t>(i)], expected[static_cast<size_t>(i)],
                        1e-7 * (1 + std::fabs(expected[static_cast<size_t>(i)])))
                << i;
          }
          for (int32_t k = 0; k < stageCount; ++k) {
            const YBiquadState& a = chain.states[k];
            const YBiquadState& b = expectedStates[static_cast<size_t>(k)];
            // The wide builds must leave the history in the same places too, so that a following
            // call can continue from it.
            for (const auto& [u, v] : {std::pair{a.y1, b.y1}, {a.x1, b.x1}, {a.y2, b.y2}, {a.x2, b.x2}}) {
              EXPECT_NEAR(u, v, 1e-7 * (1 + std::fabs(v))) << "state " << k;
            }
          }
        }
        // Merged blocks exist exactly for the first record of each pair.
        for (int32_t k = 0; k < chain.count; ++k) {
          // With five stages, records 0 and 2 carry a merged section; record 4 has no partner and
          // the odd records are the second halves of pairs.
          const bool merged = pairing && k % 2 == 0 && k + 1 < stageCount;
          EXPECT_EQ(chain.filters[k].combined != nullptr, merged) << "record " << k;
        }
        // The float form is the same double arithmetic, rounded once at the end (a second
        // short-path group rereads the first group's float output, so beyond four stages the
        // last samples are rounded twice).
        chain.ResetStates();
        // The sections are already merged from the double run, so the pair would go on from its
        // old history; the reset above gives this run the silent start that the expected values
        // had.
        CascadeCall(chain, Form::Float, x.data(), yf.data(), count, true, stageCount);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
          const float rounded = static_cast<float>(expected[i]);
          // Exact equality needs both conditions: a single short-path group, so that a sample is
          // rounded once, and the build whose arithmetic the composition copies.
          if (stageCount <= 4 && composed) {
            EXPECT_EQ(yf[i], static_cast<double>(rounded)) << i;
          } else {
            EXPECT_NEAR(yf[i], expected[i], 1e-6) << i;
          }
        }
      }
    }
  }
}

// Switches on one condition at a time. A merged section is stored on the first record of its pair,
// so null pointers on all the records show that no merging took place.
TEST(BiquadCascadeKernelTest, PairingNeedsTheFirstRecordsByteAndThePermission) {
  const std::vector<double> x = Noise<double>(11, 3);
  std::vector<double> y(11);
  {
    Chain chain(kEqualiser);  // pairing byte 0
    CascadeCall(chain, Form::Double, x.data(), y.data(), 11, true);
    for (int32_t k = 0; k < chain.count; ++k) EXPECT_EQ(chain.filters[k].combined, nullptr);
  }
  {
    Chain chain(kEqualiser);
    chain.filters[0].pairing = 1;
    // The byte is set but the call forbids merging, which must win.
    CascadeCall(chain, Form::Float, x.data(), y.data(), 11, false);
    for (int32_t k = 0; k < chain.count; ++k) EXPECT_EQ(chain.filters[k].combined, nullptr);
    // Only the first record's byte counts.
    chain.filters[0].pairing = 0;
    // Record 2 would be the first of the pair (2, 3), yet its byte has no effect while record 0's
    // is clear.
    chain.filters[2].pairing = 1;
    CascadeCall(chain, Form::Float, x.data(), y.data(), 11, true);
    for (int32_t k = 0; k < chain.count; ++k) EXPECT_EQ(chain.filters[k].combined, nullptr);
  }
}

// While merged, the first section's state holds the pair's newest history and the second
// section's state the two samples before it, in both paths.
TEST(BiquadCascadeKernelTest, MergedStatesHoldThePairsHistory) {
  const std::vector<double> x = Noise<double>(11, 9);
  // 7 samples end on the short path, 8 on a chunk, and 11 run a chunk and then three single
  // samples, so both paths must store the history in the same layout.
  for (const int32_t count : {7, 8, 11}) {
    SCOPED_TRACE(count);
    Chain chain({kEqualiser[1], kEqualiser[2]});
    chain.filters[0].pairing = 1;
    std::vector<double> y(x.size());
    CascadeCall(chain, Form::Double, x.data(), y.data(), count, true);
    const size_t n = static_cast<size_t>(count);
    const YBiquadState& first = chain.states[0];
    const YBiquadState& second = chain.states[1];
    EXPECT_EQ(first.y1, y[n - 1]);
    EXPECT_EQ(first.x1, x[n - 1]);
    EXPECT_EQ(first.y2, y[n - 2]);
    EXPECT_EQ(first.x2, x[n - 2]);
    // These are the pair's own input and output three samples back. Unmerged, the second section's
    // x values would be the first section's output; a merged pair doesn't compute that signal, so
    // the state can't be read as a plain section's history.
    EXPECT_EQ(second.y1, y[n - 3]);
    EXPECT_EQ(second.x1, x[n - 3]);
    EXPECT_EQ(second.y2, y[n - 4]);
    EXPECT_EQ(second.x2, x[n - 4]);
  }
}

// ---- edges ----

TEST(BiquadKernelEdgeTest, CountsOfZeroOrLessAndNoStagesChangeNothing) {
  YBiquad f;
  f.Setup(YBiquadType::Peak, 6, 1000, 48000, 1);
  // Four different nonzero values, so that a cleared, shifted or swapped history would show up in
  // the byte comparison.
  const YBiquadState start{0.1, 0.2, 0.3, 0.4};
  for (const int32_t count : {0, -1, -100}) {
    SCOPED_TRACE(count);
    YBiquadState s = start;
    // The outputs start at 9, a value absent from the inputs, so a single stray write or copy is
    // visible.
    float fo[4] = {9, 9, 9, 9};
    const float fi[4] = {1, 2, 3, 4};
    double dout[4] = {9, 9, 9, 9};
    const double din[4] = {1, 2, 3, 4};
    YVectorKernels::ProcessBiquad(&f, &s, fi, fo, count);
    YVectorKernels::ProcessBiquadDouble(&f, &s, din, dout, count);
    EXPECT_EQ(std::memcmp(&s, &start, sizeof(s)), 0);
    EXPECT_EQ(fo[0], 9.0f);
    EXPECT_EQ(dout[0], 9.0);
    // With nothing to filter, the smoother hands back the state it was given, 0.75, so a caller
    // can store the return value without checking the count first.
    EXPECT_EQ(YVectorKernels::OnePoleSmooth(fo, fi, count, 1, 0.5, 0.75), 0.75);
    EXPECT_EQ(fo[0], 9.0f);
    YBiquadCombined section{};
    YVectorKernels::CombineBiquads(&section, &f, &f);
    YBiquadPairState pair{1, 2, 3, 4, 5, 6, 7, 8};
    YVectorKernels::ProcessBiquadPair(&section, &pair, dout, count);
    EXPECT_EQ(pair.x1, 1.0);
    EXPECT_EQ(pair.y4, 8.0);
    EXPECT_EQ(dout[0], 9.0);
    Chain chain(kEqualiser);
    chain.filters[0].pairing = 1;
    chain.states[0] = start;
    for (const Form form : kForms) CascadeCall(chain, form, din, dout, count, true);
    EXPECT_EQ(std::memcmp(&chain.states[0], &start, sizeof(start)), 0);
    // Pairing was on and permitted, so a null pointer here means the call returned before it
    // merged anything.
    EXPECT_EQ(chain.filters[0].combined, nullptr);
    EXPECT_EQ(dout[0], 9.0);
  }
  // No stages: a copy, or nothing in place.
  Chain chain(kEqualiser);
  for (const Form form : kForms) {
    SCOPED_TRACE(FormName(form));
    const std::vector<double> x = Noise<double>(13, 2);
    std::vector<double> y(13, 0);
    CascadeCall(chain, form, x.data(), y.data(), 13, true, 0);
    // Exact for the float forms as well, since the noise survives the trip to float and back
    // unchanged.
    EXPECT_EQ(y, x);
    CascadeCall(chain, form, y.data(), y.data(), 13, true, 0);
    EXPECT_EQ(y, x);
  }
  float buffer[3] = {1, 2, 3};
  // Without stages the record and state arrays are not read, so null is accepted for both.
  YVectorKernels::ProcessBiquadCascade(nullptr, nullptr, 0, buffer, buffer, 3, true);
  EXPECT_EQ(buffer[2], 3.0f);
}

TEST(BiquadKernelEdgeTest, AZeroRecordOutputsSilenceAndStillKeepsTheInputs) {
  YBiquad f;  // never designed
  const std::vector<double> x = Noise<double>(9, 4);
  // Filled with ones, so the zeros expected below must have been written by the kernel.
  std::vector<double> y(9, 1);
  YBiquadState s{};
  YVectorKernels::ProcessBiquadDouble(&f, &s, x.data(), y.data(), 9);
  EXPECT_EQ(y, std::vector<double>(9, 0.0));
  // The input history moves on even though the coefficients ignore it. If the record were designed
  // later, its next output would use the true previous inputs.
  EXPECT_EQ(s.x1, x[8]);
  EXPECT_EQ(s.x2, x[7]);
  EXPECT_EQ(s.y1, 0.0);
  // A cascade of never-designed records merges them into a silent pair as well.
  Chain chain(2);
  chain.filters[0].pairing = 1;
  std::vector<double> z(9, 1);
  // Nine samples send eight through a chunk and one through the short path, so the silent pair
  // runs on both.
  CascadeCall(chain, Form::Double, x.data(), z.data(), 9, true);
  EXPECT_EQ(z, std::vector<double>(9, 0.0));
  EXPECT_EQ(chain.states[0].x1, x[8]);
}

// Paths of the limit and non-finite tests: every kernel that filters, fed a whole signal in
// calls of a block size that picks the path (7: short path, 11: both, 600: chunks).
struct PathRun {
  // The name goes into the failure trace, as the callers loop over the runs without knowing which
  // kernel made them.
  std::string name;
  std::vector<double> output;
  // The order of the values depends on the kernel that made them, so they suit checks on size and
  // finiteness but not a comparison by position.
  std::vector<double> stateValues;
};

// Makes 105 runs: 4 stage counts x 2 pairing settings x 4 forms x 3 block sizes, plus 3 kernels x
// 3 block sizes. The order is fixed, so the results for two signals can be matched by index. A
// non-null wild replaces the coefficients in the designed records.
std::vector<PathRun> RunEveryPath(const std::vector<Design>& designs, YBiquad* wild,
                                  const std::vector<double>& x) {
  std::vector<PathRun> runs;
  const auto makeChain = [&](int32_t stages) {
    // Takes the first designs and repeats the last one if more stages are wanted, so the list must
    // not be empty.
    std::vector<Design> d(designs.begin(), designs.begin() + std::min<size_t>(stages, designs.size()));
    while (static_cast<int32_t>(d.size()) < stages) d.push_back(designs.back());
    auto chain = std::make_unique<Chain>(d);
    if (wild != nullptr) {
      for (int32_t k = 0; k < chain->count; ++k) {
        // Done before a kernel has run. Setup leaves the record dirty until its block matrix is
        // computed, so no matrix of the old coefficients is in use when these replace them.
        chain->filters[k].b0 = wild->b0;
        chain->filters[k].b1 = wild->b1;
        chain->filters[k].b2 = wild->b2;
        chain->filters[k].fa1 = wild->fa1;
        chain->filters[k].fa2 = wild->fa2;
      }
    }
    return chain;
  };
  const auto states = [](const Chain& chain) {
    std::vector<double> v;
    for (int32_t k = 0; k < chain.count; ++k) {
      v.insert(v.end(), {chain.states[k].y1, chain.states[k].x1, chain.states[k].y2,
                         chain.states[k].x2});
    }
    return v;
  };
  // Five stages give two pairs and a single stage, and on the short path a group of four followed
  // by a group of one.
  for (const int32_t stages : {1, 2, 3, 5}) {
    for (const bool pairing : {false, true}) {
      for (const Form form : kForms) {
        for (const int32_t block : {7, 11, 600}) {
          // A new chain for each run, since leftover history or an earlier merge would make the
          // result depend on the order of the loops.
          auto chain = makeChain(stages);
          chain->filters[0].pairing = pairing ? 1 : 0;
          PathRun run;
          run.name = std::string("cascade ") + FormName(form) + " stages " +
                     std::to_string(stages) + " pairing " + std::to_string(pairing) +
                     " block " + std::to_string(block);
          run.output = CascadeSignal(*chain, form, x, block, true);
          run.stateValues = states(*chain);
          runs.push_back(std::move(run));
        }
      }
    }
  }
  // Blocks of 1 make a call per sample, 999 ends on an odd sample, and 1000 does not. The signals
  // used here have 2000 and 6000 samples, so 999 also leaves a short last call.
  for (const int32_t block : {1, 999, 1000}) {
    auto chain = makeChain(1);
    PathRun single{"section float block " + std::to_string(block), {}, {}};
    PathRun singleDouble{"section double block " + std::to_string(block), {}, {}};
    std::vector<float> xf = ToFloat(x);
    std::vector<float> yf(x.size());
    std::vector<double> yd(x.size());
    // The float and double kernels share one record but need a history each, as they filter the
    // signal side by side.
    YBiquadState sf{};
    YBiquadState sd{};
    for (size_t done = 0; done < x.size(); done += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(block, x.size() - done));
      YVectorKernels::ProcessBiquad(&chain->filters[0], &sf, xf.data() + done, yf.data() + done, n);
      YVectorKernels::ProcessBiquadDouble(&chain->filters[0], &sd, x.data() + done,
                                          yd.data() + done, n);
    }
    single.output.assign(yf.begin(), yf.end());
    single.stateValues = {sf.y1, sf.x1, sf.y2, sf.x2};
    singleDouble.output = yd;
    singleDouble.stateValues = {sd.y1, sd.x1, sd.y2, sd.x2};
    runs.push_back(std::move(single));
    runs.push_back(std::move(singleDouble));

    auto pairChain = makeChain(2);
    YBiquadCombined section{};
    YVectorKernels::CombineBiquads(&section, &pairChain->filters[0], &pairChain->filters[1]);
    YBiquadPairState ps{};
    // The output starts as a copy of the input because the pair kernel filters in place.
    PathRun pair{"pair block " + std::to_string(block), x, {}};
    for (size_t done = 0; done < x.size(); done += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(block, x.size() - done));
      YVectorKernels::ProcessBiquadPair(&section, &ps, pair.output.data() + done, n);
    }
    pair.stateValues = {ps.x1, ps.x2, ps.x3, ps.x4, ps.y1, ps.y2, ps.y3, ps.y4};
    runs.push_back(std::move(pair));
  }
  return runs;
}

TEST(BiquadKernelEdgeTest, NoPathOutputsOrKeepsMoreThanTheLimit) {
  // Unstable (a pole at 1.58) and with a large gain, driven hard.
  YBiquad wild;
  wild.b0 = 1000;
  wild.b1 = 300;
  wild.b2 = -200;
  // The poles solve z^2 - 1.9 z + 0.5 = 0, giving about 1.58 and 0.32. The first makes the output
  // grow by more than half with each sample, so it soon reaches the limit.
  wild.fa1 = 1.9;
  wild.fa2 = -0.5;
  const std::vector<double> x = Noise<double>(2000, 21, 1000);
  for (const PathRun& run : RunEveryPath(kEqualiser, &wild, x)) {
    SCOPED_TRACE(run.name);
    double peak = 0;
    for (const double v : run.output) {
      // Tested before the maximum is taken, because std::max would drop a NaN in this position and
      // the peak would look normal.
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    // The limit is a whole number that float holds exactly, so the float forms must reach the very
    // same value.
    EXPECT_EQ(peak, 100000.0);  // overloaded, and held at the limit
    for (const double v : run.stateValues) EXPECT_LE(std::fabs(v), 100000.0);
  }
}

// A NaN, an infinity or one overload spike at the input: every output stays within the limit
// and, once the filter has had time to decay, the output is that of the clean signal again.
// (A merged pair held at the limit would otherwise oscillate between the limits for good.)
TEST(BiquadKernelEdgeTest, NaNInfinityAndOverloadLeaveNoTraceOnceTheFilterHasDecayed) {
  // Five sections cover the largest stage count in RunEveryPath, so none of them is repeated.
  const std::vector<Design> butterworth = [] {
    std::vector<Design> d;
    for (int32_t k = 0; k < 5; ++k) {
      d.push_back({YBiquadType::LowPass, 0, 1000, 48000, ButterworthQTable[4].q[k]});
    }
    return d;
  }();
  std::vector<double> clean = Noise<double>(6000, 17);
  // The clean signal is zero where the dirty one is disturbed, so the two inputs differ by the
  // disturbance alone.
  clean[100] = 0;
  clean[700] = 0;
  clean[701] = 0;
  clean[1200] = 0;
  std::vector<double> dirty = clean;
  // A hundred times the limit of 100000, so even a finite input has to be held back.
  dirty[1200] = 1e7;
  dirty[100] = std::numeric_limits<double>::quiet_NaN();
  dirty[700] = std::numeric_limits<double>::infinity();
  dirty[701] = -std::numeric_limits<double>::infinity();
  const std::vector<PathRun> cleanRuns = RunEveryPath(butterworth, nullptr, clean);
  const std::vector<PathRun> dirtyRuns = RunEveryPath(butterworth, nullptr, dirty);
  ASSERT_EQ(cleanRuns.size(), dirtyRuns.size());
  for (size_t r = 0; r < cleanRuns.size(); ++r) {
    SCOPED_TRACE(dirtyRuns[r].name);
    const std::vector<double>& a = cleanRuns[r].output;
    const std::vector<double>& b = dirtyRuns[r].output;
    for (size_t i = 0; i < b.size(); ++i) {
      ASSERT_TRUE(std::fabs(b[i]) <= 100000.0) << i;  // finite everywhere
    }
    double late = 0;
    // The comparison starts 2800 samples after the last disturbance, at 1200. Earlier samples may
    // still carry its decaying tail and are only checked against the limit.
    for (size_t i = 4000; i < b.size(); ++i) late = std::max(late, std::fabs(a[i] - b[i]));
    EXPECT_LT(late, 1e-6);
    for (const double v : dirtyRuns[r].stateValues) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(BiquadKernelEdgeTest, DenormalsFlushedLetAnIdleFilterSettleToExactZero) {
  const FlushDenormals flush;
  YBiquad f;
  f.Setup(YBiquadType::LowPass, 0, 1000, 48000, 5);
  // Newest output 1.0 and the one before it 0.9, with silent inputs, so the filter rings down on
  // its feedback alone.
  YBiquadState s{1.0, 0, 0.9, 0};
  std::vector<double> silence(100000, 0.0);
  // Such a filter decays roughly as exp(-0.013 n) and needs about 54,000 samples to fall to the
  // smallest normal double, 2.2e-308, so 100000 are enough. Without flushing, the tail could
  // linger among the denormals instead of ending at exactly zero.
  YVectorKernels::ProcessBiquadDouble(&f, &s, silence.data(), silence.data(), 100000);
  EXPECT_EQ(s.y1, 0.0);
  EXPECT_EQ(s.y2, 0.0);
  // Denormal input reads as zero.
  const float tiny[3] = {1e-40f, -1e-41f, 1e-39f};
  float out[3] = {1, 1, 1};
  // These inputs are below 1.18e-38, float's smallest normal value, but as doubles they would be
  // normal. They become zero only because the mode is applied when the floats are read, before the
  // double arithmetic.
  YVectorKernels::ProcessBiquad(&f, &s, tiny, out, 3);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
  EXPECT_EQ(s.y1, 0.0);
}

// ---- the block matrices and the merged section ----

bool InsideAndAligned(const double* matrix, const double* area, int32_t areaDoubles,
                      int32_t matrixDoubles) {
  // An area aligned to 8 bytes needs at most three doubles skipped to reach a 32-byte boundary, so
  // the matrix must begin within the first four and still fit before the area's end.
  return reinterpret_cast<uintptr_t>(matrix) % 32 == 0 && matrix >= area && matrix < area + 4 &&
         matrix + matrixDoubles <= area + areaDoubles;
}

TEST(BiquadMatrixKernelTest, MatricesAndMergedCoefficientsMatchScipy) {
  // Records and merged sections at every 8-byte offset from a 32-byte boundary, so that the
  // aligned block takes each possible place inside its area.
  constexpr size_t kRecordRoom = (sizeof(YBiquad) + 63) / 32 * 32;
  // Rounding up this way leaves at least 32 spare bytes, enough for the largest offset of 24: a
  // size of 100 gives 160, and 124 are needed. A multiple of 32 also keeps each row of the array
  // on a 32-byte boundary.
  constexpr size_t kSectionRoom = (sizeof(YBiquadCombined) + 63) / 32 * 32;
  alignas(32) unsigned char recordRoom[4][kRecordRoom];
  alignas(32) unsigned char sectionRoom[4][kSectionRoom];
  YBiquad* records[8];
  // Places the four records 0, 8, 16 and 24 bytes past a 32-byte boundary.
  for (int32_t i = 0; i < 4; ++i) records[i] = new (recordRoom[i] + 8 * i) YBiquad();
  std::vector<std::unique_ptr<YBiquad>> more;
  for (int32_t i = 4; i < 8; ++i) {
    more.push_back(std::make_unique<YBiquad>());
    records[i] = more.back().get();
  }
  const Design designs[8] = {
      {YBiquadType::LowPass, 0, 1000, 48000, 0.7}, {YBiquadType::Peak, 9, 300, 44100, 3},
      {YBiquadType::HighPass, 0, 20, 384000, 0.5}, {YBiquadType::Notch, 0, 3000, 8000, 8},
      {YBiquadType::LowShelf, -6, 100, 96000, 1},   {YBiquadType::LowPass6, 0, 500, 48000, 1},
      {YBiquadType::AllPass, 0, 7000, 48000, 2},   {YBiquadType::HighShelf, 12, 9000, 32000, 0.6}};
  std::string input;
  for (int32_t i = 0; i < 8; ++i) {
    const Design& d = designs[i];
    records[i]->Setup(d.type, d.gainDb, d.frequency, d.sampleRate, d.q);
    // The script gets one line for each of the eight records and then two lines for each of the
    // four pairs, so the answers number 8 + 4 x 2 = 16.
    input += "section " + Number(records[i]->fa1) + " " + Number(records[i]->fa2) + "\n";
  }
  YBiquadCombined* sections[4];
  for (int32_t i = 0; i < 4; ++i) {
    sections[i] = new (sectionRoom[i] + 8 * i) YBiquadCombined();
    YVectorKernels::CombineBiquads(sections[i], records[2 * i], records[2 * i + 1]);
    // Marks the merged coefficients as new: the section's block matrix is still to be computed,
    // and computing it clears the mark.
    EXPECT_EQ(sections[i]->changed, 1);
    const YBiquadCombined& s = *sections[i];
    input += "combine " + SectionText(*records[2 * i]) + " " + SectionText(*records[2 * i + 1]) +
             "\n";
    input += "pair";
    for (const double v : {s.b0, s.b1, s.b2, s.b3, s.b4, s.fa1, s.fa2, s.fa3, s.fa4}) {
      input += " " + Number(v);
    }
    input += "\n";
  }
  const auto references = RunReference("biquad_matrix_filter.py", input);
  ASSERT_EQ(references.size(), 16u);
  for (int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(testing::Message() << "section " << i);
    YBiquad& f = *records[i];
    ASSERT_EQ(f.dirty, 1);
    YVectorKernels::ComputeBiquadMatrix(&f);
    EXPECT_EQ(f.dirty, 0);
    ASSERT_TRUE(InsideAndAligned(f.matrix, f.matrixArea, YBiquad::kMatrixAreaDoubles, 24));
    const std::vector<double>& h = references[static_cast<size_t>(i)];
    ASSERT_EQ(h.size(), 5u);
    const double c2 = f.fa2;
    // Rows are sources and columns the four outputs y[n] to y[n+3]. Row 0 is y[n-2], row 1 is
    // y[n-1], and rows 2 to 5 are the feedforward sums of the four samples. Here h is the impulse
    // response of the feedback alone: for fa1 = 0.5 and fa2 = 0 it is 1, 0.5, 0.25, 0.125, 0.0625,
    // so row 1 would be 0.5, 0.25, 0.125, 0.0625.
    const double expected[6][4] = {{c2 * h[0], c2 * h[1], c2 * h[2], c2 * h[3]},
                                   {h[1], h[2], h[3], h[4]},
                                   {h[0], h[1], h[2], h[3]},
                                   {0, h[0], h[1], h[2]},
                                   {0, 0, h[0], h[1]},
                                   {0, 0, 0, h[0]}};
    for (int32_t r = 0; r < 6; ++r) {
      for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.matrix[4 * r + k], expected[r][k], 1e-13 * (1 + std::fabs(expected[r][k])))
            << r << "," << k;
      }
    }
  }
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "pair " << i);
    YBiquadCombined& s = *sections[i];
    // The pair answers follow the eight section rows, two per pair: the nine merged coefficients,
    // then the 12 x 4 matrix.
    const std::vector<double>& product = references[static_cast<size_t>(8 + 2 * i)];
    const std::vector<double>& rows = references[static_cast<size_t>(9 + 2 * i)];
    ASSERT_EQ(product.size(), 9u);
    ASSERT_EQ(rows.size(), 48u);
    const double mine[9] = {s.b0, s.b1, s.b2, s.b3, s.b4, s.fa1, s.fa2, s.fa3, s.fa4};
    for (int32_t j = 0; j < 9; ++j) {
      EXPECT_NEAR(mine[j], product[static_cast<size_t>(j)], 1e-14 * (1 + std::fabs(mine[j])));
    }
    YVectorKernels::ComputeCombinedMatrix(&s);
    EXPECT_EQ(s.changed, 0);
    ASSERT_TRUE(InsideAndAligned(s.matrix, s.matrixArea, YBiquadCombined::kMatrixDoubles + 4, 48));
    for (int32_t j = 0; j < 48; ++j) {
      const double e = rows[static_cast<size_t>(j)];
      EXPECT_NEAR(s.matrix[j], e, 1e-12 * (1 + std::fabs(e))) << "row " << j / 4 << " col " << j % 4;
    }
    // The tabled examples, in their closed forms.
    EXPECT_EQ(s.matrix[4 * 4 + 0], s.b0);                      // x[n] -> y[n]
    // x[n] reaches y[n+1] directly through b1 and again through y[n], which contains b0 x[n] and
    // is fed back by fa1.
    EXPECT_DOUBLE_EQ(s.matrix[4 * 4 + 1], s.b1 + s.fa1 * s.b0);
    EXPECT_EQ(s.matrix[7 * 4 + 3], s.b0);                      // x[n+3] -> y[n+3]
    // An input can't affect earlier outputs, so the row for x[n+3] is zero in its first three
    // columns.
    EXPECT_EQ(s.matrix[7 * 4 + 0] + s.matrix[7 * 4 + 1] + s.matrix[7 * 4 + 2], 0.0);
    EXPECT_EQ(s.matrix[8 * 4 + 0], s.fa1);                     // y[n-1] -> y[n]
    EXPECT_EQ(s.matrix[11 * 4 + 0], s.fa4);                    // y[n-4] -> y[n]
    // y[n+1] looks back no further than y[n-3], so y[n-4] gets there only by way of y[n]: fa4
    // first, then fa1.
    EXPECT_DOUBLE_EQ(s.matrix[11 * 4 + 1], s.fa1 * s.fa4);
  }
  // No feedback: the y rows vanish and the w rows are the shifted identity.
  YBiquad plain;
  // The value 0.5 must not appear in the matrix, which depends on the feedback coefficients alone;
  // the feedforward part enters through the w rows' inputs.
  plain.b0 = 0.5;
  YVectorKernels::ComputeBiquadMatrix(&plain);
  const double identity[24] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                               0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(identity, identity + 24, plain.matrix));
  for (int32_t i = 0; i < 4; ++i) {
    // Objects built with placement new need their destructors called by hand, while their storage
    // is on the stack. The other four records belong to the unique_ptrs and are left to them.
    records[i]->~YBiquad();
    sections[i]->~YBiquadCombined();
  }
}

// The merged section filters exactly like the two sections one after the other (up to
// rounding), which is what makes merging in a cascade invisible.
TEST(BiquadMatrixKernelTest, APairFiltersLikeItsTwoSections) {
  Chain chain({kEqualiser[2], kEqualiser[3]});
  YBiquadCombined section{};
  YVectorKernels::CombineBiquads(&section, &chain.filters[0], &chain.filters[1]);
  const std::vector<double> x = Noise<double>(513, 8);
  std::vector<double> two(x.size());
  YVectorKernels::ProcessBiquadDouble(&chain.filters[0], &chain.states[0], x.data(), two.data(), 513);
  // The second section filters the first one's output in place, which is what a cascade of two
  // plain stages does.
  YVectorKernels::ProcessBiquadDouble(&chain.filters[1], &chain.states[1], two.data(), two.data(), 513);
  std::vector<double> merged = x;
  YBiquadPairState state{};
  // 500 is a multiple of four and 13 is not, so the second call must pick up the history and then
  // finish on an incomplete block.
  YVectorKernels::ProcessBiquadPair(&section, &state, merged.data(), 500);
  YVectorKernels::ProcessBiquadPair(&section, &state, merged.data() + 500, 13);
  EXPECT_LE(RelativeError(merged.data(), two, x.size()), 1e-12);
  EXPECT_EQ(state.y1, merged[512]);
  // The history reaches four samples back: y1 is the last output, index 512, and y4 is index 509.
  EXPECT_EQ(state.y4, merged[509]);
  EXPECT_EQ(state.x1, x[512]);
  EXPECT_EQ(state.x4, x[509]);
}

// ---- the one-pole smoother ----

TEST(OnePoleSmoothKernelTest, MatchesLfilterAndReturnsTheLastValue) {
  struct Case {
    double gain, coefficient, state;
  };
  // The smoother computes y = gain * x + coefficient * previous y. The second case has no memory,
  // so its state of 3.0 must have no effect; the third alternates in sign; the last one has a very
  // long memory and a large gain at low frequencies, 2 / (1 - 0.9999) = 20000.
  const Case cases[] = {{0.01, 0.99, 0.5}, {1.0, 0.0, 3.0}, {0.3, -0.5, 2.0}, {2.0, 0.9999, -1.0}};
  const std::vector<double> x = Noise<double>(1001, 13);
  std::string input;
  for (const Case& c : cases) {
    input += Number(c.gain) + " " + Number(c.coefficient) + " " + Number(c.state) + SignalText(x) + "\n";
  }
  const auto references = RunReference("biquad_smoother.py", input);
  ASSERT_EQ(references.size(), std::size(cases));
  const std::vector<float> xf = ToFloat(x);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<double>& ref = references[i];
    for (const int32_t count : {1, 3, 1001}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " count " << count);
      // One element longer than the longest run and filled with 7, so the element just past the
      // count can be checked for stray writes in all three lengths.
      std::vector<float> out(1002, 7);
      const double last =
          YVectorKernels::OnePoleSmooth(out.data(), xf.data(), count, c.gain, c.coefficient, c.state);
      const double refLast = ref[static_cast<size_t>(count - 1)];
      // The tolerance is far finer than a float step, so the returned value has to be the double
      // state and not the rounded last output. A caller passes it back in to continue without
      // adding rounding.
      EXPECT_NEAR(last, refLast, 1e-13 * (1 + std::fabs(refLast)));
      for (int32_t j = 0; j < count; ++j) {
        const double r = ref[static_cast<size_t>(j)];
        ASSERT_NEAR(out[static_cast<size_t>(j)], r, 6.0e-8 * std::fabs(r) + 1e-13) << j;
      }
      EXPECT_EQ(out[static_cast<size_t>(count)], 7.0f);
      // In place gives the same.
      std::vector<float> inPlace = xf;
      EXPECT_EQ(YVectorKernels::OnePoleSmooth(inPlace.data(), inPlace.data(), count, c.gain,
                                              c.coefficient, c.state),
                last);
      EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + count, out.begin()));
      if (c.coefficient == 0.0) {
        for (int32_t j = 0; j < count; ++j) {
          // Without feedback the result is one product rounded once, so it is compared exactly,
          // and the returned value is that product before rounding.
          EXPECT_EQ(out[static_cast<size_t>(j)], static_cast<float>(c.gain * x[static_cast<size_t>(j)]));
        }
        EXPECT_EQ(last, c.gain * x[static_cast<size_t>(count - 1)]);
      }
    }
  }
}

TEST(OnePoleSmoothKernelTest, ANonFiniteValueRestartsFromZero) {
  std::vector<float> x(64, 1.0f);
  x[5] = std::numeric_limits<float>::quiet_NaN();
  x[20] = std::numeric_limits<float>::infinity();
  std::vector<float> out(64);
  const double last = YVectorKernels::OnePoleSmooth(out.data(), x.data(), 64, 0.1, 0.9, 0.0);
  // The bad sample itself gives 0, and the state restarts from there.
  EXPECT_EQ(out[5], 0.0f);
  // 0.1 * 1 + 0.9 * 0 = 0.1. Had the earlier state survived, the value would be higher, since five
  // inputs of 1 had already brought it to 1 - 0.9^5, about 0.41.
  EXPECT_EQ(out[6], 0.1f);
  EXPECT_EQ(out[20], 0.0f);
  for (const float v : out) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(last));
  // A non-finite state handed in restarts as well.
  EXPECT_EQ(YVectorKernels::OnePoleSmooth(out.data(), x.data(), 1, 0.1, 0.9,
                                          std::numeric_limits<double>::quiet_NaN()),
            0.0);
}

}  // namespace
