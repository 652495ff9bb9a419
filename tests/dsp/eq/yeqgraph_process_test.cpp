/*
 * Tests YEqGraph in three parts: filtering a channel, laying out the default bands and binding
 * parameter sets to bands. The processing tests design a graph with the Eq helper, run noise
 * through ProcessChannel and compare the output with the same filters run singly through
 * YVectorKernels, or with scipy. The filter memory lives in the YDetectorChannel and not in the
 * graph, so a test that continues a signal reuses its channel and one that starts from silence
 * takes a new one. The layout and binding tests work on a bare YEqGraph and process no audio.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/eq/yeqgraph.h"
#include "dsp/kernels/ykernels.h"
#include "noise.h"
#include "reference_script.h"

namespace {

// A six-band EQ at 48 kHz whose chosen bands are on, designed.
struct Eq {
  // The order matters: BandCount decides what ResetBands lays out, the reset must come before the
  // bands are changed, and UpdateFilters comes last so that the design sees the final bands and
  // rate. All bands are switched off first because the default layout enables one of them. The
  // gains all differ, so using the wrong band's filter changes the output.
  explicit Eq(std::vector<int32_t> on, double rate = 48000) {
    graph.BandCount = 6;
    graph.ResetBands(true);
    for (YEqBand* band : graph.Bands) band->Enabled = false;
    const double gains[6] = {6, -9, 4, -5, 8, -7};
    for (int32_t i : on) {
      YEqBand& b = *graph.Bands[i];
      b.Enabled = true;
      b.Type = YEqBandType::Peak;
      b.Y = gains[i];
    }
    graph.SetSampleRate(2, rate);
    graph.UpdateFilters();
  }
  // Frequencies are held as log10 of the value in Hz, so 100 Hz is stored as 2. A type code of 0
  // leaves that side inactive whatever its frequency. The constructor has already designed the
  // filters once, so they must be updated again here.
  void Cut(int32_t highPassCode, double highPassHz, int32_t lowPassCode, double lowPassHz) {
    graph.HighPassFrequency = std::make_unique<YEqCutFrequency>();
    graph.HighPassType = std::make_unique<YEqCutType>();
    graph.LowPassFrequency = std::make_unique<YEqCutFrequency>();
    graph.LowPassType = std::make_unique<YEqCutType>();
    graph.HighPassFrequency->value = std::log10(highPassHz);
    graph.HighPassType->value = highPassCode;
    graph.LowPassFrequency->value = std::log10(lowPassHz);
    graph.LowPassType->value = lowPassCode;
    graph.UpdateFilters();
  }
  YEqGraph graph;
};

std::vector<float> Noise(int32_t n, uint32_t seed = 1) {
  return testutil::Noise<float>(static_cast<size_t>(n), seed);
}

// One filter section from silence through the kernel, on its own.
std::vector<float> Section(YBiquad& filter, const std::vector<float>& x) {
  YBiquadState state;
  std::vector<float> y(x.size());
  YVectorKernels::ProcessBiquad(&filter, &state, x.data(), y.data(),
                                static_cast<int32_t>(x.size()));
  return y;
}

// The size check comes first because the loop indexes b by the length of a. A failed ASSERT leaves
// only this function, at the first bad sample; the calling test goes on.
void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, double tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(a[i], b[i], tolerance) << "sample " << i;
  }
}

TEST(EqProcessTest, NoFiltersAndNoCascadesCopy) {
  Eq eq({});
  ASSERT_EQ(eq.graph.FilterCount, 0);
  const std::vector<float> x = Noise(300);
  YDetectorChannel channel;
  // The output is filled with 7 so that a call that writes nothing cannot pass for a copy.
  std::vector<float> y(x.size(), 7.0f);
  eq.graph.ProcessChannel(0, channel, x.data(), y.data(), 300);
  EXPECT_EQ(y, x);

  // Band filters present but switched off: still a copy.
  Eq off({1, 3});
  off.graph.FilteringEnabled = false;
  std::fill(y.begin(), y.end(), 7.0f);
  off.graph.ProcessChannel(0, channel, x.data(), y.data(), 300);
  EXPECT_EQ(y, x);
  // In place nothing changes either.
  std::vector<float> z = x;
  off.graph.ProcessChannel(0, channel, z.data(), z.data(), 300);
  EXPECT_EQ(z, x);
}

TEST(EqProcessTest, ParallelWithOneInactiveFilterAveragesOrSums) {
  const std::vector<float> x = Noise(500);
  // Mode 1 averages and mode 2 adds. A filter that is inactive for the channel counts as a branch
  // passing the dry input, not as silence: with 0.4 from the first filter and an input of 0.2, the
  // results are 0.3 and 0.6.
  for (int32_t mode : {1, 2}) {
    Eq eq({1, 4});
    ASSERT_EQ(eq.graph.FilterCount, 2);
    eq.graph.SumBands = true;
    eq.graph.SumMode = mode;
    // The second filter acts on the right channel only.
    eq.graph.Filters[1]->left = 0;
    const std::vector<float> first = Section(*eq.graph.Filters[0], x);

    YDetectorChannel channel;
    std::vector<float> y(x.size());
    eq.graph.ProcessChannel(0, channel, x.data(), y.data(), 500);
    std::vector<float> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      expected[i] = mode == 1 ? (first[i] + x[i]) * 0.5f : first[i] + x[i];
    }
    ExpectNear(y, expected, 1e-6);
  }
}

TEST(EqProcessTest, SerialRunsTheActiveFiltersInOrder) {
  Eq eq({0, 2, 5});
  ASSERT_EQ(eq.graph.FilterCount, 3);
  eq.graph.Filters[1]->right = 0;
  const std::vector<float> x = Noise(700, 5);
  // Set 1 (the right flags) leaves out filter 1; set 3 is set 1 again.
  std::vector<float> expected = Section(*eq.graph.Filters[0], x);
  expected = Section(*eq.graph.Filters[2], expected);
  YDetectorChannel channel;
  std::vector<float> y(x.size());
  eq.graph.ProcessChannel(3, channel, x.data(), y.data(), 700);
  ExpectNear(y, expected, 1e-6);

  // Filter 0 inactive: the block is copied first, then the others run on it.
  eq.graph.Filters[0]->left = 0;
  // Set 0 goes by the left flags. Filter 1 lost only its right flag above, so it runs here,
  // followed by filter 2.
  expected = Section(*eq.graph.Filters[1], x);
  expected = Section(*eq.graph.Filters[2], expected);
  // The first channel still holds memory from the run above, while the expected signal starts from
  // silence, so a new channel is needed.
  YDetectorChannel fresh;
  eq.graph.ProcessChannel(0, fresh, x.data(), y.data(), 700);
  ExpectNear(y, expected, 1e-6);
}

// Serial, average and sum, in blocks below and above the stack scratch size: the same
// output in place as out of place, block after block.
TEST(EqProcessTest, InPlaceEqualsOutOfPlace) {
  // Mode 0 stands for the serial path, where SumBands is off.
  for (int32_t mode : {0, 1, 2}) {
    for (int32_t block : {1, 64, 1500}) {
      Eq eq({0, 1, 3, 5});
      eq.graph.SumBands = mode != 0;
      eq.graph.SumMode = mode;
      eq.graph.Filters[2]->left = 0;
      eq.Cut(4, 40, 3, 12000);
      YDetectorChannel a;
      YDetectorChannel b;
      // The extra 7 samples force a last block of another size: with blocks of 64 the 199 samples
      // are cut into 64, 64, 64 and 7.
      const std::vector<float> x = Noise(3 * block + 7, 11);
      std::vector<float> out(x.size());
      std::vector<float> inPlace = x;
      // Each path has its own channel, so both carry their memory from block to block
      // independently and can be compared bit for bit at the end.
      for (size_t done = 0; done < x.size(); done += block) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(block, x.size() - done));
        eq.graph.ProcessChannel(0, a, x.data() + done, out.data() + done, n);
        eq.graph.ProcessChannel(0, b, inPlace.data() + done, inPlace.data() + done, n);
      }
      EXPECT_EQ(out, inPlace) << "mode " << mode << ", block " << block;
    }
  }
}

// A NaN or an infinity in the key signal must not stay in the filter memory.
TEST(EqProcessTest, NonFiniteInputDoesNotStick) {
  for (int32_t mode : {0, 1}) {
    Eq eq({1, 3});
    eq.graph.SumBands = mode != 0;
    eq.graph.SumMode = mode;
    eq.Cut(3, 50, 3, 10000);
    YDetectorChannel channel;
    std::vector<float> bad(64, std::nanf(""));
    bad[10] = INFINITY;
    // The output of this block is not checked; what matters is the memory it leaves in the channel
    // for the next call.
    eq.graph.ProcessChannel(0, channel, bad.data(), bad.data(), 64);
    // One second of silence: the limited memory dies away.
    std::vector<float> silence(48000, 0.0f);
    eq.graph.ProcessChannel(0, channel, silence.data(), silence.data(), 48000);
    for (float v : silence) ASSERT_TRUE(std::isfinite(v)) << "mode " << mode;
    EXPECT_LT(std::fabs(silence.back()), 1e-3f) << "mode " << mode;
  }
}

using testutil::Number;

void AppendSections(std::string& out, YBiquad* sections, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const YBiquad& s = sections[i];
    // Each line is one section in scipy's order b0 b1 b2 a0 a1 a2, with a0 fixed at 1. The signs
    // are turned because fa1 and fa2 hold the negated feedback coefficients: an fa1 of 1.9 is
    // written as -1.9.
    out += Number(s.b0) + " " + Number(s.b1) + " " + Number(s.b2) + " 1 " + Number(-s.fa1) +
           " " + Number(-s.fa2) + "\n";
  }
}

// Bands, high-pass and low-pass cascades in series against scipy's sosfilt over the same
// sections.
TEST(EqProcessTest, SerialBandsAndCutCascadesAgreeWithScipy) {
  Eq eq({1, 2, 4});
  eq.Cut(4, 60, 3, 9000);
  ASSERT_TRUE(eq.graph.HighPassActive);
  ASSERT_TRUE(eq.graph.LowPassActive);
  ASSERT_EQ(eq.graph.HighPassSections, 3);
  ASSERT_EQ(eq.graph.LowPassSections, 2);

  // The text must hold every section the graph will run: three bands, three high-pass and two
  // low-pass sections make eight lines. The section counts are asserted above so that a changed
  // cascade length is noticed there first.
  std::string sos;
  for (int32_t i = 0; i < eq.graph.FilterCount; ++i) AppendSections(sos, eq.graph.Filters[i], 1);
  AppendSections(sos, eq.graph.HighPassFilters, eq.graph.HighPassSections);
  AppendSections(sos, eq.graph.LowPassFilters, eq.graph.LowPassSections);

  const int32_t n = 2000;
  const std::vector<float> x = Noise(n, 3);
  std::string input;
  for (float v : x) input += Number(v) + "\n";

  const testutil::TempFile sosFile(sos), inFile(input);
  ASSERT_TRUE(sosFile.ok && inFile.ok);
  const std::string output = testutil::RunReference("sos_filter.py", {sosFile.path, inFile.path});
  std::istringstream lines(output);
  std::vector<float> expected;
  double v;
  while (lines >> v) expected.push_back(static_cast<float>(v));
  // Parsing stops at the first text that is not a number, so a script that fails or prints too
  // little is caught by this count.
  ASSERT_EQ(expected.size(), static_cast<size_t>(n));

  // Two blocks, the second one in place.
  YDetectorChannel channel;
  // Since y starts as a copy of x, its samples from 900 on are still the unfiltered input when the
  // second call works on them in place. The shared channel carries the memory across the seam; the
  // reference filters all 2000 samples in one go.
  std::vector<float> y = x;
  eq.graph.ProcessChannel(0, channel, x.data(), y.data(), 900);
  eq.graph.ProcessChannel(0, channel, y.data() + 900, y.data() + 900, n - 900);
  ExpectNear(y, expected, 2e-5);
}

TEST(EqProcessTest, CutCascadesAloneRunOnTheInput) {
  Eq eq({});
  eq.Cut(1, 100, 0, 20000);
  ASSERT_TRUE(eq.graph.HighPassActive);
  ASSERT_FALSE(eq.graph.LowPassActive);
  const std::vector<float> x = Noise(400, 9);
  YBiquadState state;
  std::vector<float> expected(x.size());
  // The expected signal comes from the same kernel with the same section and a zero state, which
  // is why the comparison below can be exact.
  YVectorKernels::ProcessBiquadCascade(eq.graph.HighPassFilters, &state, 1, x.data(),
                                       expected.data(), 400, true);
  YDetectorChannel channel;
  std::vector<float> y(x.size());
  eq.graph.ProcessChannel(0, channel, x.data(), y.data(), 400);
  EXPECT_EQ(y, expected);
}

// The states follow the number of band filters: kept entries keep their memory, dropped and
// added ones are zero; inline up to four, then a power-of-two block.
TEST(EqProcessTest, SectionStatesFollowTheFilterCount) {
  Eq eq({});
  YDetectorChannel channel;
  auto& states = channel.sectionStates;
  const float x[1] = {0};
  float y[1];
  // Sets the count directly without designing filters. Filtering must be off so that processing
  // one sample adjusts the states but runs no band filter.
  auto resize = [&](int32_t n) {
    eq.graph.FilterCount = n;
    eq.graph.FilteringEnabled = false;
    eq.graph.ProcessChannel(0, channel, x, y, 1);
  };
  // Marks start at 1, so a kept entry can be told from a zeroed one.
  auto mark = [&] {
    for (int32_t i = 0; i < states.GetCount(); ++i) states[i].y1 = i + 1;
  };

  EXPECT_EQ(states.GetCount(), 0);
  resize(3);
  EXPECT_EQ(states.GetCount(), 3);
  EXPECT_EQ(states.GetCapacity(), 3);
  EXPECT_TRUE(states.IsInline());
  mark();
  // Going past four moves the states from inline storage to a block of the next power of two, here
  // 8, and the three marked entries must move along.
  resize(6);
  EXPECT_EQ(states.GetCount(), 6);
  EXPECT_EQ(states.GetCapacity(), 8);
  EXPECT_FALSE(states.IsInline());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(states[i].y1, i + 1);
  for (int32_t i = 3; i < 6; ++i) EXPECT_EQ(states[i].y1, 0);
  mark();
  // Dropping to 5 keeps the block of 8, so entry 5 can still be read through the raw pointer
  // although it lies beyond the count.
  resize(5);
  EXPECT_EQ(states.GetCapacity(), 8);
  // The dropped entry was zeroed before it went.
  EXPECT_EQ(states.GetData()[5].y1, 0);
  // Nine entries need a block of 16. Entry 4 keeps its mark of 5, while entry 5, marked 6 before
  // it was dropped, must come back as zero.
  resize(9);
  EXPECT_EQ(states.GetCapacity(), 16);
  EXPECT_EQ(states[4].y1, 5);
  EXPECT_EQ(states[5].y1, 0);
  // Back at four or fewer, the remaining entries return to inline storage with their marks, and
  // the capacity equals the count again.
  resize(2);
  EXPECT_EQ(states.GetCapacity(), 2);
  EXPECT_TRUE(states.IsInline());
  EXPECT_EQ(states[0].y1, 1);
  EXPECT_EQ(states[1].y1, 2);
  resize(0);
  EXPECT_EQ(states.GetCapacity(), 0);
  EXPECT_EQ(states.GetData(), nullptr);
}

TEST(EqProcessTest, NewFiltersStartFromSilence) {
  // A redesign from one to two filters: the first keeps its memory, the second starts at 0.
  Eq one({2});
  // Both graphs design band 2 alike, so passing one channel from the first to the second acts like
  // a redesign that adds band 4 behind it.
  Eq two({2, 4});
  const std::vector<float> x = Noise(256, 21);
  YDetectorChannel channel;
  std::vector<float> y(x.size());
  one.graph.ProcessChannel(0, channel, x.data(), y.data(), 128);
  // This has to be a copy taken now, because the next call advances the state inside the channel.
  const YBiquadState kept = channel.sectionStates[0];
  two.graph.ProcessChannel(0, channel, x.data() + 128, y.data() + 128, 128);

  YBiquadState s0 = kept;
  YBiquadState s1;
  std::vector<float> expected(128);
  YVectorKernels::ProcessBiquad(two.graph.Filters[0], &s0, x.data() + 128, expected.data(), 128);
  // The second filter runs in place on the output of the first and starts from zero, while s0
  // continued from the kept memory.
  YVectorKernels::ProcessBiquad(two.graph.Filters[1], &s1, expected.data(), expected.data(), 128);
  ExpectNear(std::vector<float>(y.begin() + 128, y.end()), expected, 1e-6);
}

// ---- default band layouts ----

struct Layout {
  int32_t count;
  std::vector<double> hz;
  std::vector<int32_t> types;
  std::vector<bool> enabled;
};

TEST(EqResetBandsTest, DefaultLayouts) {
  // Bands sit at (i + 1) / (count + 1) of the way from 20 Hz to 20 kHz on a log scale: the first
  // of six is at 20 * 10^(3/7), or 53.65 Hz. The enabled one has index count / 2, so 3 of six and
  // 0 of one. A single band is both first and last and takes the type of the last, 3.
  const Layout layouts[] = {
      {6,
       {53.65, 143.94, 386.14, 1035.89, 2778.99, 7455.19},
       {2, 0, 0, 0, 0, 3},
       {false, false, false, true, false, false}},
      {1, {632.46}, {3}, {true}},
      {2, {200.0, 2000.0}, {2, 3}, {false, true}},
  };
  for (const Layout& l : layouts) {
    YEqGraph graph;
    graph.BandCount = l.count;
    graph.ResetBands(false);
    ASSERT_EQ(graph.Bands.GetCount(), l.count);
    for (int32_t i = 0; i < l.count; ++i) {
      const YEqBand& b = *graph.Bands[i];
      SCOPED_TRACE("count " + std::to_string(l.count) + ", band " + std::to_string(i));
      EXPECT_NEAR(std::pow(10.0, b.X), l.hz[i], 0.01);
      EXPECT_EQ(b.Type, l.types[i]);
      EXPECT_EQ(b.Enabled, l.enabled[i]);
      EXPECT_EQ(b.Y, 0);
      EXPECT_EQ(b.Width, kEqDefaultWidth);
      EXPECT_EQ(b.CurrentX, b.X);
    }
  }
}

TEST(EqResetBandsTest, ThreeBandsKeepTheirHarmonicsAndChannels) {
  YEqGraph graph;
  graph.BandCount = 3;
  for (int32_t i = 0; i < 3; ++i) {
    auto* band = new YEqBand();
    band->HarmonicsDepth = 0.25;
    band->Right = false;
    band->HarmonicEnabled[4] = false;
    // The list already has the right count, so the reset reuses these objects, and the fields
    // outside the layout survive.
    graph.Bands.Add(band);
  }
  graph.ResetBands(true);
  // Three bands have a layout of their own that does not follow the even spacing of the other
  // counts: the middle frequency is the geometric mean of the outer two, sqrt(200 * 10000) =
  // 1414.21 Hz. The gains are not zero, the width is 0.9 and no band is enabled.
  const double hz[3] = {200, 1414.21, 10000};
  const double gain[3] = {-3, 3, -3};
  const int32_t type[3] = {YEqBandType::LowShelf, YEqBandType::Peak, YEqBandType::HighShelf};
  for (int32_t i = 0; i < 3; ++i) {
    const YEqBand& b = *graph.Bands[i];
    EXPECT_NEAR(std::pow(10.0, b.X), hz[i], 0.01);
    EXPECT_EQ(b.Y, gain[i]);
    EXPECT_EQ(b.Type, type[i]);
    EXPECT_EQ(b.Width, 0.9);
    EXPECT_FALSE(b.Enabled);
    EXPECT_EQ(b.HarmonicsDepth, 0.25);
    EXPECT_FALSE(b.Right);
    EXPECT_FALSE(b.HarmonicEnabled[4]);
    EXPECT_EQ(b.CurrentWidth, 0.9);
  }
}

TEST(EqResetBandsTest, UnforcedResetWithTheRightCountOnlySnapsCurrentValues) {
  YEqGraph graph;
  graph.BandCount = 6;
  graph.ResetBands(false);
  YEqBand* first = graph.Bands[0];
  first->X = 3.5;
  first->Y = 7;
  first->Type = YEqBandType::Notch;
  first->DynamicGain = -2;
  graph.ResetBands(false);
  // Comparing the pointer shows that the band object was kept and not replaced by an equal one.
  EXPECT_EQ(graph.Bands[0], first);
  EXPECT_EQ(first->Type, YEqBandType::Notch);
  EXPECT_EQ(first->CurrentX, 3.5);
  EXPECT_EQ(first->CurrentY, 7);
  EXPECT_EQ(first->CurrentDynamicGain, -2);

  // A forced reset lays the bands out again; a changed count rebuilds the list.
  graph.ResetBands(true);
  EXPECT_EQ(first->Type, YEqBandType::LowShelf);
  EXPECT_NEAR(std::pow(10.0, first->X), 53.65, 0.01);
  // The list is rebuilt for the new count, so the pointer in first must not be used from here on.
  graph.BandCount = 4;
  graph.ResetBands(false);
  EXPECT_EQ(graph.Bands.GetCount(), 4);
  EXPECT_TRUE(graph.Bands[2]->Enabled);
}

// ---- band parameters ----

struct Recorder : YEqBandParameters {
  explicit Recorder(int32_t newIndex) : index(newIndex) {}
  // Keeps every call in order, so a test can see how often a set was bound as well as to which
  // band.
  void BindToBand(YEqGraph& graph, int32_t band) override {
    boundBands.push_back(band);
    boundGraph = &graph;
  }
  int32_t index;
  std::vector<int32_t> boundBands;
  YEqGraph* boundGraph = nullptr;
};

// The factory is shared by all graphs, so it must be cleared even when an ASSERT ends a test
// early; otherwise later tests would get sets they do not expect. The destructor sets null and not
// the previous factory, so these scopes cannot be nested.
struct FactoryScope {
  explicit FactoryScope(YEqBandParameterFactory f) { YEqBandParameterList::SetFactory(f); }
  ~FactoryScope() { YEqBandParameterList::SetFactory(nullptr); }
};

TEST(EqBandParametersTest, WithoutAFactoryThereAreNoSets) {
  YEqGraph graph;
  graph.BandCount = 6;
  // Create still records the graph when no factory is set, and the reset below has to work with an
  // empty set list.
  graph.Parameters.Create(graph, YString("Side"));
  EXPECT_EQ(graph.Parameters.Graph, &graph);
  EXPECT_EQ(graph.Parameters.BandSets.GetCount(), 0);
  graph.ResetBands(false);
  EXPECT_EQ(graph.Bands.GetCount(), 6);
}

TEST(EqBandParametersTest, FactorySetsAreBoundToTheirBands) {
  // The factory must be in place before Create runs, since the sets are made there. Declared ahead
  // of the graph, the scope also outlives it.
  FactoryScope scope([](YEqGraph&, int32_t index) -> YEqBandParameters* {
    return new Recorder(index);
  });
  YEqGraph graph;
  graph.BandCount = 6;
  graph.Parameters.Create(graph, YString());
  EXPECT_TRUE(graph.Parameters.Prefix.IsEmpty());
  ASSERT_EQ(graph.Parameters.BandSets.GetCount(), 6);
  graph.ResetBands(false);
  // The first reset builds the bands and the second lays them out again; both bind every set,
  // which is why each index is recorded twice.
  graph.ResetBands(true);
  for (int32_t i = 0; i < 6; ++i) {
    auto* set = static_cast<Recorder*>(graph.Parameters.BandSets[i]);
    EXPECT_EQ(set->index, i);
    EXPECT_EQ(set->boundBands, (std::vector<int32_t>{i, i}));
    EXPECT_EQ(set->boundGraph, &graph);
  }
}

}  // namespace
