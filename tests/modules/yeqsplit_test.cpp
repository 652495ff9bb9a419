// The EQ split module: its sizes and latency by Quality and rate, the complementary outputs,
// drawn shapes against the bin gains, and its stored shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../gui/graph/graph_test_util.h"
#include "module_rig.h"
#include "core/yvalueformat.h"
#include "gui/analysis/yanalyzergraphs.h"
#include "modules/yeqsplit.h"
#include "realtime_watch.h"

using moduletest::ModuleRig;

namespace {

struct EqSplitRig : ModuleRig {
  explicit EqSplitRig(double rate = 48000, int32_t channels = 2, const char* product = "Test")
      : ModuleRig("EQ split", rate, channels, 1, 2, product) {}
  YEqSplit& E() { return As<YEqSplit>(); }
  void SetQuality(int32_t q) {
    E().Quality.value.SetStep(q);
    E().UpdateParameters();
  }
  // Noise through the module in blocks of 1000; both output buses of channel 0.
  void Run(int32_t total, std::vector<float>& input, std::vector<float>& first, std::vector<float>& second) {
    uint32_t s = 12345;
    for (int32_t done = 0; done < total; done += 1000) {
      Buses in(1, 1000), out(2, 1000);
      for (int32_t i = 0; i < 1000; ++i) {
        s = s * 1664525u + 1013904223u;
        in[0][i] = in[1][i] = static_cast<float>(static_cast<int32_t>(s >> 9) - (1 << 22)) / (1 << 22);
      }
      Process(in.Get(), out.Get(), 1000);
      input.insert(input.end(), in[0].begin(), in[0].end());
      first.insert(first.end(), out[0].begin(), out[0].end());
      second.insert(second.end(), out[2].begin(), out[2].end());
    }
  }
};

}  // namespace

TEST(YEqSplit, SizesAndLatencyFollowQualityAndRate) {
  struct Case {
    double rate;
    int32_t quality;
    int32_t size;
  } cases[] = {{48000, 0, 2048}, {48000, 1, 4096}, {48000, 2, 8192}, {48000, 3, 8192}, {48000, 4, 8192},
               {44100, 2, 8192}, {96000, 2, 16384}, {22050, 0, 1024}, {8000, 0, 256},  {192000, 4, 32768}};
  for (const Case& c : cases) {
    int32_t size = 0;
    double overlap = 0;
    YEqSplit::FrameFor(c.quality, c.rate, size, overlap);
    EXPECT_EQ(size, c.size) << c.rate << " " << c.quality;
    EqSplitRig rig(c.rate);
    rig.SetQuality(c.quality);
    EXPECT_EQ(rig.E().GetLatency(), c.size) << c.rate << " " << c.quality;
    EXPECT_EQ(rig.E().FFTSize, c.size);
  }
  EqSplitRig rig;
  EXPECT_EQ(rig.E().Quality.value.Get(), 2);
  EXPECT_EQ(rig.E().OutputBusCount, 2);
  EqSplitRig skandor(48000, 2, "yskandor pro");
  EXPECT_EQ(skandor.E().Quality.value.Get(), 1);
}

TEST(YEqSplit, OutputsAddUpToTheDelayedInput) {
  for (int32_t quality : {0, 2}) {
    EqSplitRig rig;
    rig.SetQuality(quality);
    // A dip in the middle of the band.
    YEnvelope& shape = rig.E().Shape;
    YEnvelopePoint point;
    point.x = 3.0;
    point.y = 0.3;
    shape.AddPoint(point);
    shape.Sort();
    rig.E().UpdateParameters();
    std::vector<float> in, first, second;
    rig.Run(30000, in, first, second);
    const int32_t n = rig.E().GetLatency();
    for (size_t i = static_cast<size_t>(n); i < in.size(); ++i) {
      ASSERT_NEAR(first[i] + second[i], in[i - static_cast<size_t>(n)], 2e-6) << quality << " " << i;
    }
  }
}

TEST(YEqSplit, FlatAndSilentShapes) {
  struct Case {
    double y;
    double firstGain;  // of output 1 against the delayed input
  } cases[] = {{1.0, 1.0}, {0.0, 0.0}, {0.5, 0.25}};
  for (const Case& c : cases) {
    EqSplitRig rig;
    rig.SetQuality(0);
    rig.E().Shape.SetLine(c.y, c.y);
    rig.E().UpdateParameters();
    for (float g : rig.E().BinGains) ASSERT_FLOAT_EQ(g, static_cast<float>(c.firstGain));
    std::vector<float> in, first, second;
    rig.Run(20000, in, first, second);
    const size_t n = 2048;
    double error = 0, rest = 0;
    for (size_t i = 3 * n; i < in.size(); ++i) {
      error = std::max(error, std::fabs(first[i] - c.firstGain * in[i - n]));
      rest = std::max(rest, std::fabs(second[i] - (1 - c.firstGain) * in[i - n]));
    }
    // The windowed overlap-add reproduces a constant gain up to its small ripple (measured
    // 1.6e-4 of full scale at "Low").
    EXPECT_LT(error, 3e-4) << c.y;
    EXPECT_LT(rest, 3e-4) << c.y;
  }
}

TEST(YEqSplit, BinGainsFollowTheShapeSquared) {
  EqSplitRig rig;
  rig.SetQuality(0);
  YEnvelope& shape = rig.E().Shape;
  shape.SetLine(0.2, 1.0);
  // SetLine makes points of the default type, a straight segment at curvature 0.
  for (int32_t i = 0; i < shape.GetPointCount(); ++i) shape.GetPoint(i).c = 0;
  rig.E().UpdateParameters();
  const int32_t n = rig.E().FFTSize;
  for (int32_t k : {50, 100, 400, 800}) {
    const double f = std::log10(k * 48000.0 / n);
    const double y = 0.2 + 0.8 * (f - YEqSplit::kLogMin) / 3;
    EXPECT_NEAR(rig.E().BinGains[static_cast<size_t>(2 * k)], y * y, 1e-5) << k;
    EXPECT_EQ(rig.E().BinGains[static_cast<size_t>(2 * k)], rig.E().BinGains[static_cast<size_t>(2 * k + 1)]);
  }
  EXPECT_EQ(rig.E().BinGains[0], rig.E().BinGains[2]);
  EXPECT_EQ(rig.E().BinGains[1], rig.E().BinGains[static_cast<size_t>(n) - 1]);
  YString hint("Frequency : ");
  hint.Append(FormatFrequency(1000));
  hint.Append(YString("\nGain : "));
  hint.Append(FormatDecibels(0.25));
  EXPECT_TRUE(YEqSplit::GetPointHint(3, 0.5) == hint);
}

// The bins' frequencies are shared by the modules of one size and rate: modules of several
// sizes and rates alive at once each follow their own, and so does one whose rate changes.
TEST(YEqSplit, ModulesOfOtherSizesAndRatesEachFollowTheirOwnBins) {
  struct Case {
    double rate;
    int32_t quality;
  };
  const Case cases[] = {{48000, 0}, {44100, 0}, {48000, 2}, {48000, 0}, {96000, 1}};
  std::vector<std::unique_ptr<EqSplitRig>> rigs;
  const auto check = [](EqSplitRig& rig, double rate) {
    const int32_t n = rig.E().FFTSize;
    for (int32_t k : {50, 100, 400, 800}) {
      const double f = std::log10(k * rate / n);
      const double y = 0.2 + 0.8 * (f - YEqSplit::kLogMin) / 3;
      EXPECT_NEAR(rig.E().BinGains[static_cast<size_t>(2 * k)], y * y, 1e-5) << k;
    }
  };
  for (const Case& c : cases) {
    rigs.push_back(std::make_unique<EqSplitRig>(c.rate));
    EqSplitRig& rig = *rigs.back();
    YEnvelope& shape = rig.E().Shape;
    shape.SetLine(0.2, 1.0);
    for (int32_t i = 0; i < shape.GetPointCount(); ++i) shape.GetPoint(i).c = 0;
    rig.SetQuality(c.quality);
  }
  for (std::size_t i = 0; i < rigs.size(); ++i) {
    SCOPED_TRACE(i);
    check(*rigs[i], cases[i].rate);
  }
  rigs[1]->host.SetSampleRate(96000);
  rigs[1]->E().UpdateParameters();
  check(*rigs[1], 96000);
  check(*rigs[0], 48000);
}

TEST(YEqSplit, StoresTheShapeAndRestoresTheDefaultForAShortOne) {
  EqSplitRig a, b;
  a.E().Quality.value.SetStep(0);
  YEnvelopePoint point;
  point.x = 2.5;
  point.y = 0.4;
  a.E().Shape.AddPoint(point);
  a.E().Shape.Sort();
  moduletest::StoreRoundTrip(*a.plugin, *b.plugin);
  EXPECT_EQ(b.E().Quality.value.Get(), 0);
  ASSERT_EQ(b.E().Shape.GetPointCount(), 3);
  EXPECT_NEAR(b.E().Shape.GetPoint(1).y, 0.4, 1e-9);
  b.E().Shape.DeletePoints(false);
  EqSplitRig c;
  moduletest::StoreRoundTrip(*b.plugin, *c.plugin);
  EXPECT_EQ(c.E().Shape.GetPointCount(), 2);
  EXPECT_DOUBLE_EQ(c.E().Shape.GetPoint(0).y, 1.0);
}

TEST(YEqSplit, InPlaceEqualsOutOfPlace) {
  const int32_t n = 3000;
  EqSplitRig a, b;
  for (EqSplitRig* rig : {&a, &b}) {
    rig->SetQuality(0);
    rig->E().Shape.SetLine(0.3, 0.9);
    rig->E().UpdateParameters();
  }
  ModuleRig::Buses in(1, n), out(2, n), shared(2, n);
  for (int32_t i = 0; i < n; ++i) in[0][i] = in[1][i] = std::sin(0.02f * i) + 0.3f * std::sin(0.7f * i);
  shared[0] = in[0];
  shared[1] = in[1];
  a.Process(in.Get(), out.Get(), n);
  b.Process(shared.Get(), shared.Get(), n);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(shared[c], out[c]) << c;
}

namespace {

// A sine of frequency f on both channels of bus 1, n samples from sample `start`.
void Sine(EqSplitRig::Buses& in, double f, int32_t start, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    in[0][i] = in[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * f * (start + i) / 48000.0));
  }
}

// The display point of the largest value of a curve.
int32_t PeakPoint(const SpectrumCurve& curve) {
  return static_cast<int32_t>(std::max_element(curve.values, curve.values + SpectrumCurve::kPoints) - curve.values);
}

}  // namespace

// The module's own analyzer, shown in an editor, takes the input and output 1 of every block
// (main input against output: two signals) and draws their spectra.
TEST(YEqSplit, ItsAnalyzerIsFedByTheBlocksAndDrawnInAnEditor) {
  EqSplitRig rig;
  Analyzer& analyzer = rig.E().SpectrumAnalyzer;
  EXPECT_EQ(analyzer.GetSelection(), 3);
  EXPECT_FLOAT_EQ(analyzer.Alpha, 0.4f);
  graphtest::EditorScreen s(400, 300);
  AnalyzerGraphs graphs(analyzer);
  graphs.AttachGraphEditor(*s.editor);
  rig.E().ResetProcessing();
  EXPECT_TRUE(analyzer.Active);
  EXPECT_EQ(analyzer.Lock, rig.E().GetDataLock());
  ASSERT_TRUE(graphs.curves[0].Has(YGraph::GraphVisible));
  ASSERT_TRUE(graphs.curves[1].Has(YGraph::GraphVisible));
  const size_t unfed = s.Paint().size();
  EXPECT_LT(graphs.displayMaximum, 1e-6f);
  // In place, as a host may run it: the input is analysed before the filter overwrites it.
  for (int32_t done = 0; done < 48000; done += 1000) {
    EqSplitRig::Buses in(1, 1000), out(2, 1000);
    Sine(in, 1000, done, 1000);
    float** buffers = in.Get();
    float* outputs[4] = {buffers[0], buffers[1], out[2].data(), out[3].data()};
    rig.Process(buffers, outputs, 1000);
  }
  const std::vector<std::string> log = s.Paint();
  EXPECT_GT(graphs.displayMaximum, 0.0f);
  EXPECT_GT(log.size(), unfed) << "the spectra are drawn";
  // 1 kHz sits at display point 1023 log(50) / log(1000), about 579.
  EXPECT_NEAR(PeakPoint(graphs.curves[0]), 579, 8);
  EXPECT_NEAR(PeakPoint(graphs.curves[1]), 579, 8);
  graphs.DetachGraphEditor(*s.editor);
}

// A block without inputs moves the analysis on with silence; nothing is fed while no editor
// shows the analyzer.
TEST(YEqSplit, AnIdleBlockFeedsTheAnalyzerSilence) {
  EqSplitRig rig;
  Analyzer& analyzer = rig.E().SpectrumAnalyzer;
  auto graphs = std::make_unique<AnalyzerGraphs>(analyzer);
  graphtest::EditorScreen s(200, 100);
  rig.E().ResetProcessing();
  const int32_t start[2] = {analyzer.GetChannel(0).levels[0].fill, analyzer.GetChannel(1).levels[0].fill};
  EqSplitRig::Buses out(2, 700);
  rig.Process(nullptr, out.Get(), 700);
  EXPECT_EQ(analyzer.GetChannel(0).levels[0].fill, start[0]) << "no editor: not fed";
  graphs->AttachGraphEditor(*s.editor);
  rig.Process(nullptr, out.Get(), 700);
  EXPECT_EQ(analyzer.GetChannel(0).levels[0].fill, start[0] + 700);
  EXPECT_EQ(analyzer.GetChannel(1).levels[0].fill, start[1] + 700) << "both signals advance";
}

// Feeding the shown analyzer neither allocates nor waits on the audio thread.
TEST(YEqSplit, FeedingTheAnalyzerAllocatesNothing) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  EqSplitRig rig;
  Analyzer& analyzer = rig.E().SpectrumAnalyzer;
  analyzer.SonogramEnabled = true;
  analyzer.TraceEnabled[1] = analyzer.TraceEnabled[2] = analyzer.TraceEnabled[3] = true;
  graphtest::EditorScreen s(200, 100);
  AnalyzerGraphs graphs(analyzer);
  graphs.AttachGraphEditor(*s.editor);
  rig.E().ResetProcessing();
  EqSplitRig::Buses in(1, 1000), out(2, 1000);
  float** inputs = in.Get();
  float** outputs = out.Get();
  rig.Process(inputs, outputs, 1000);
  testutil::RealtimeWatch watch;
  {
    const YAudioThreadScope audio;
    for (int32_t block = 0; block < 40; ++block) {
      Sine(in, 440, block * 1000, 1000);
      rig.plugin->ProcessBasicPlugin(inputs, outputs, 1000);
    }
    rig.plugin->ProcessBasicPlugin(nullptr, outputs, 1000);
  }
  EXPECT_EQ(watch.Waits() + watch.AllocationCount(), 0) << watch.Describe();
  EXPECT_GT(analyzer.GetChannel(0).levels[0].fill + analyzer.GetChannel(1).levels[0].fill, 0);
}

// The "Analyzer" element carries the live analyzer's settings: saved, loaded into another
// module and saved again it is the same element; a state of an older save (an empty element,
// or none) loads the defaults.
TEST(YEqSplit, TheAnalyzerElementRoundTrips) {
  EqSplitRig a, b, c;
  Analyzer& first = a.E().SpectrumAnalyzer;
  first.FFTSizePow = 13;
  first.Slope = 4.5;
  first.TraceEnabled[2] = true;
  first.SonogramEnabled = true;
  first.AnalyzerChannelMode = 3;
  YXmlItem saved;
  moduletest::Save(*a.plugin, saved);
  const YXmlItem* element = saved.FindSubItem(YString("Analyzer"));
  ASSERT_NE(element, nullptr);
  moduletest::StoreRoundTrip(*a.plugin, *b.plugin);
  const Analyzer& second = b.E().SpectrumAnalyzer;
  EXPECT_EQ(second.FFTSizePow, 13);
  EXPECT_EQ(second.Slope, 4.5);
  EXPECT_TRUE(second.TraceEnabled[2]);
  EXPECT_TRUE(second.SonogramEnabled);
  EXPECT_EQ(second.AnalyzerChannelMode, 3);
  YXmlItem again;
  moduletest::Save(*b.plugin, again);
  EXPECT_EQ(moduletest::XmlText(*again.FindSubItem(YString("Analyzer"))), moduletest::XmlText(*element));
  b.E().ResetProcessing();
  EXPECT_EQ(second.GetFftSize(), 8192);
  EXPECT_TRUE(second.SonogramActive) << "what is loaded reaches the analysis at the next set-up";

  for (const char* old : {"<YEqSplit><Analyzer/></YEqSplit>", "<YEqSplit/>"}) {
    moduletest::LoadXml(*c.plugin, old);
    const Analyzer& loaded = c.E().SpectrumAnalyzer;
    EXPECT_EQ(loaded.FFTSizePow, 12) << old;
    EXPECT_FALSE(loaded.SonogramEnabled) << old;
    EXPECT_TRUE(loaded.TraceEnabled[0]) << old;
    EXPECT_FALSE(loaded.TraceEnabled[2]) << old;
  }
}

// A state saves its "Analyzer" element as it loaded it, in whatever form an earlier save
// wrote it, while the analyzer keeps the settings it gave; a fresh module writes an empty one.
TEST(YEqSplit, AnUnchangedAnalyzerElementSavesAsItLoaded) {
  const auto element = [](YAudioPlugin& plugin) {
    YXmlItem item;
    moduletest::Save(plugin, item);
    const YXmlItem* found = item.FindSubItem(YString("Analyzer"));
    return found != nullptr ? moduletest::XmlText(*found) : std::string("none");
  };
  EqSplitRig fresh;
  YXmlItem empty;
  empty.name = YString("Analyzer");
  EXPECT_EQ(element(*fresh.plugin), moduletest::XmlText(empty));

  EqSplitRig a;
  moduletest::LoadXml(*a.plugin, "<YEqSplit><Analyzer FFTSize=\"8192\" Later=\"1\"><AP2 Enabled=\"1\"/></Analyzer></YEqSplit>");
  EXPECT_EQ(a.E().SpectrumAnalyzer.FFTSizePow, 13) << "the older size attribute";
  EXPECT_TRUE(a.E().SpectrumAnalyzer.TraceEnabled[2]);
  const std::string loaded = element(*a.plugin);
  EXPECT_NE(loaded.find("Later=\"1\""), std::string::npos) << loaded;
  EXPECT_NE(loaded.find("FFTSize=\"8192\""), std::string::npos) << loaded;
  // Changed settings are written in the analyzer's form, which then saves as it loads.
  a.E().SpectrumAnalyzer.Slope = 6.0;
  const std::string changed = element(*a.plugin);
  EXPECT_EQ(changed.find("Later"), std::string::npos) << changed;
  EXPECT_NE(changed.find("FFTSizePow=\"13\""), std::string::npos) << changed;
  EqSplitRig b;
  moduletest::StoreRoundTrip(*a.plugin, *b.plugin);
  EXPECT_EQ(element(*b.plugin), changed);
  EXPECT_EQ(b.E().SpectrumAnalyzer.Slope, 6.0);
}

// A restart from silence leaves nothing of the past in either output: the second bus's delay
// line, which its complement reads, is silent again too.
TEST(YEqSplit, ARestartFromSilenceLeavesNothingOfThePast) {
  EqSplitRig rig;
  std::vector<float> in, first, second;
  rig.Run(20000, in, first, second);
  rig.E().RestartFromSilence();
  const int32_t n = rig.E().GetLatency() + 2000;
  int32_t loud[2] = {-1, -1};
  for (int32_t done = 0; done < n; done += 1000) {
    ModuleRig::Buses silence(1, 1000), out(2, 1000);
    rig.Process(silence.Get(), out.Get(), 1000);
    for (int32_t k = 0; k < 2; ++k) {
      const std::vector<float>& row = out[static_cast<size_t>(2 * k)];
      for (int32_t i = 0; i < 1000 && loud[k] < 0; ++i) {
        if (row[static_cast<size_t>(i)] != 0.0f) loud[k] = done + i;
      }
    }
  }
  EXPECT_EQ(loud[0], -1) << "first output sounds from sample " << loud[0];
  EXPECT_EQ(loud[1], -1) << "second output sounds from sample " << loud[1];
}
