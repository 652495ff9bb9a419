// The analyzer object: set-up, source routing and channel modes, the channel update and its
// visibility, silence, the prefilter and the log-frequency mapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/analysis/yanalyzer.h"
#include "dsp/analysis/yanalyzergraphsettings.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"

namespace {

// Records what the analyzer tells its displays: the last visibility it sent, and how often it
// asked for a clear or for the settings to be applied. It claims attached views by default, which
// makes the analysis wanted; a test clears views to play a closed editor.
class RecordingDisplays final : public AnalyzerDisplays {
 public:
  void SetVisibility(const bool c[8], bool sonogram, bool comparison) override {
    std::copy(c, c + 8, curves);
    sonogramVisible = sonogram;
    comparisonVisible = comparison;
  }
  void ClearSonogram() override { ++clears; }
  void ApplyDisplaySettings(Analyzer&) override { ++applied; }
  bool HasAttachedViews() const override { return views; }

  // Indexed by 2 * trace + channel: trace 2 of channel 1 is curves[5].
  bool curves[8] = {};
  bool sonogramVisible = false;
  bool comparisonVisible = false;
  int32_t clears = 0;
  int32_t applied = 0;
  bool views = true;
};

// A sine of amplitude 0.5 from phase zero. The rate has to be the one given to the analyzer's
// set-up, or the tone lands at another frequency.
std::vector<float> Tone(double frequency, int32_t n, double rate = 48000) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) x[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * i / rate));
  return x;
}

// Gives the height of the highest display point, not where it lies. An averaged channel without
// frames reads 1e-10, hence bounds such as 1e-9 for a channel that must be empty.
float Peak(Analyzer& a, int32_t channel) {
  std::vector<float> out(kDisplayPoints);
  a.GetSpectrum(channel, out.data(), kStatisticMovingAverage, 0);
  return *std::max_element(out.begin(), out.end());
}

TEST(Analyzer, SetupIgnoresRatesBelowOneAndPicksTheFftSize) {
  Analyzer a;
  a.Setup(0);
  a.Setup(-5);
  // NaN fails every ordered comparison, so it needs its own case beside 0 and -5: a plain test for
  // a rate below one would let it through.
  a.Setup(std::nan(""));
  EXPECT_EQ(a.fftSize, 0);
  EXPECT_FALSE(a.Active);
  a.Setup(48000);
  EXPECT_EQ(a.fftSize, 4096);
  EXPECT_TRUE(a.Active);
  a.SuperResolution = true;
  // Super resolution does not follow this exponent: 14 would be 16384, yet the transform is 2048.
  a.FFTSizePow = 14;
  a.Setup(48000);
  EXPECT_EQ(a.fftSize, 2048);
  a.WindowType = kWindowBlackman;
  a.Setup(48000);
  EXPECT_EQ(a.window.type, kWindowBlackman);
}

// An owner's set-up waits while nothing can read the analysis (its flags still follow the
// settings), and runs with the rate it was given once displays come (SetupDeferred, as the graphs call it) or a channel update
// finds the analysis wanted while hidden.
TEST(Analyzer, AnOwnersSetupWaitsForAReader) {
  {
    Analyzer a;
    a.SetupWhenRead(48000);
    EXPECT_EQ(a.fftSize, 0) << "nothing reads it: no transform planned";
    EXPECT_EQ(a.sampleRate, 0.0);
    EXPECT_TRUE(a.Active) << "the flags follow the settings";
    a.SonogramEnabled = true;
    // With neither displays nor EnableWhenHidden, an update refreshes the flags and leaves the
    // waiting set-up where it is.
    a.UpdateChannels(true);
    EXPECT_TRUE(a.SonogramActive);
    EXPECT_EQ(a.fftSize, 0);
    RecordingDisplays displays;
    a.Displays = &displays;
    a.SetupDeferred();
    EXPECT_EQ(a.fftSize, 4096);
    EXPECT_EQ(a.sampleRate, 48000.0);
    EXPECT_TRUE(a.Active);
    EXPECT_GT(displays.applied, 0);
    a.SetupWhenRead(44100);
    EXPECT_EQ(a.sampleRate, 44100.0) << "with displays it sets up at once";
  }
  {
    Analyzer a;
    a.SetupWhenRead(48000);
    a.EnableWhenHidden = true;
    // The other way out of waiting: EnableWhenHidden makes the analysis wanted, and the next
    // channel update runs the set-up with the remembered 48000.
    a.UpdateChannels(true);
    EXPECT_EQ(a.fftSize, 4096);
    EXPECT_TRUE(a.Active);
    a.SetupDeferred();
    EXPECT_EQ(a.fftSize, 4096) << "nothing left waiting";
  }
  {
    Analyzer a;
    a.EnableWhenHidden = true;
    a.SetupWhenRead(48000);
    EXPECT_EQ(a.fftSize, 4096) << "analysed while hidden: at once";
    Analyzer none;
    none.SetupWhenRead(0);
    none.SetupDeferred();
    EXPECT_EQ(none.fftSize, 0);
  }
}

// An owner nobody reads holds none of the analysis: no readout, no spectrum, whatever the
// blocks bring. Once an editor comes after the audio has run, the analysis it reads, the
// sonogram's feed readout and the prefilter are exactly those of an analyzer that had its
// reader from the start and saw the same blocks (at a decimating rate, with the level
// cascade, too).
TEST(Analyzer, AReaderComingLateReadsWhatOneThereFromTheStartReads) {
  struct Case {
    double rate;
    bool superResolution;
  };
  for (const Case c : {Case{48000, false}, Case{192000, true}, Case{44100, true}}) {
    SCOPED_TRACE(c.rate);
    const std::vector<float> left = Tone(700, 2048, c.rate);
    const std::vector<float> right = Tone(3100, 2048, c.rate);
    float* block[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
    // Both analyzers get these settings before their set-up, so the only difference left between
    // them is when the reader came.
    auto configure = [&](Analyzer& a) {
      a.SuperResolution = c.superResolution;
      a.AnalyzerChannelMode = 3;
      a.SonogramEnabled = true;
      a.TraceEnabled[kStatisticDecayingPeak] = true;
      a.Prefilter.SetLine(-6.0, 12.0);
    };
    Analyzer late;
    configure(late);
    late.SetupWhenRead(c.rate);
    // These 20 rounds, 81920 samples of tone and silence, must leave no state behind. A
    // half-filled frame kept from them would shift the later frames against those of the analyzer
    // that starts fresh.
    for (int32_t b = 0; b < 20; ++b) {
      late.Process(block, block, block, 2048, 2);
      late.FeedSilence(2048);
    }
    EXPECT_EQ(late.GetFeedReadout(), nullptr) << "nothing reads it: no readout made";
    // The bound lies below even the 1e-10 that an empty average reads, so there is no average at
    // all.
    EXPECT_LT(Peak(late, 0), 1e-12f);
    std::vector<float> curve(kDisplayPoints, 1.0f);
    late.ApplyPrefilter(curve.data());
    EXPECT_EQ(curve[0], 1.0f) << "no table until a set-up rebuilds it";

    RecordingDisplays lateDisplays;
    late.Displays = &lateDisplays;
    late.SetupDeferred();
    RecordingDisplays earlyDisplays;
    Analyzer early;
    configure(early);
    early.Displays = &earlyDisplays;
    early.SetupWhenRead(c.rate);
    ASSERT_NE(late.GetFeedReadout(), nullptr);
    // From here both see the same 30 blocks. The tone restarts with each block, at 48000 after
    // 29.87 periods of 700 Hz, and the jumps do not matter because both analyzers meet them alike.
    for (int32_t b = 0; b < 30; ++b) {
      for (Analyzer* a : {&late, &early}) a->Process(block, block, block, 2048, 2);
    }
    for (int32_t channel = 0; channel < 2; ++channel) {
      for (int32_t kind : {kStatisticMovingAverage, kStatisticDecayingPeak}) {
        std::vector<float> a(kDisplayPoints);
        std::vector<float> b(kDisplayPoints);
        late.GetSpectrum(channel, a.data(), kind, 0.25);
        early.GetSpectrum(channel, b.data(), kind, 0.25);
        // Rules out two equal but empty spectra, which the comparison below would accept.
        EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.05f) << channel << " " << kind;
        EXPECT_EQ(a, b) << channel << " " << kind;
        late.ReadSpectrum(late.GetChannel(channel), a.data(), kind, 0, *late.GetFeedReadout());
        early.ReadSpectrum(early.GetChannel(channel), b.data(), kind, 0, *early.GetFeedReadout());
        EXPECT_EQ(a, b) << channel << " " << kind << " (the feed's readout)";
      }
    }
    std::vector<float> a(kDisplayPoints, 1.0f);
    std::vector<float> b(kDisplayPoints, 1.0f);
    late.ApplyPrefilter(a.data());
    early.ApplyPrefilter(b.data());
    // The prefilter takes its envelope off: -6 dB at the left end raises the first point by 6 dB,
    // a factor of about 1.995.
    EXPECT_NEAR(a[0], std::pow(10.0, 6.0 / 20), 1e-5);
    EXPECT_EQ(a, b);
  }
}

// The tone is in the first buffer and silence in the second, so the height in channel 0 tells the
// routing: mode 0 takes the first buffer, 1 the second, 2 their mean (0.125 instead of 0.25), and
// 3 gives each channel its own.
TEST(Analyzer, ChannelModesRouteTheBuffers) {
  const std::vector<float> low = Tone(500, 8192);
  const std::vector<float> silent(8192, 0.0f);
  struct Row {
    int32_t mode;
    float channel0;  // the share of the first buffer's tone that reaches channel 0
    bool second;     // channel 1 gets the first buffer's tone too
  };
  for (const Row& r : {Row{0, 1.0f, false}, Row{1, 0.0f, false}, Row{2, 0.5f, false}, Row{3, 1.0f, false}}) {
    Analyzer a;
    a.AnalyzerChannelMode = r.mode;
    a.AverageLength = 0;
    a.OverlapPow = 0;
    a.EnableWhenHidden = true;
    a.Setup(48000);
    float* buffers[2] = {const_cast<float*>(low.data()), const_cast<float*>(silent.data())};
    a.FeedSource(buffers, 8192, 2, -1);
    const float reference = 0.25f;  // a 0.5 sine's windowed magnitude
    EXPECT_NEAR(Peak(a, 0), reference * r.channel0, 0.02) << "mode " << r.mode;
    if (r.mode == 3) {
      EXPECT_LT(Peak(a, 1), 1e-3f) << "the second channel holds the silent buffer";
    }
  }
  // A mono buffer goes to its channel whatever the mode says.
  Analyzer mono;
  mono.AnalyzerChannelMode = 1;
  mono.AverageLength = 0;
  mono.OverlapPow = 0;
  mono.Setup(48000);
  float* one[1] = {const_cast<float*>(low.data())};
  // The last argument names the channel, while -1 above leaves the choice to the mode. FeedSource
  // also analyses with no displays attached; that condition belongs to Process.
  mono.FeedSource(one, 8192, 1, 1);
  EXPECT_NEAR(Peak(mono, 1), 0.25f, 0.02);
  EXPECT_LT(Peak(mono, 0), 1e-9f) << "an empty average reads as its floor of 1e-10";
}

TEST(Analyzer, MeanOfThreeChannels) {
  const std::vector<float> x = Tone(500, 8192);
  Analyzer a;
  a.AverageLength = 0;
  a.OverlapPow = 0;
  a.Setup(48000);
  float* three[3] = {const_cast<float*>(x.data()), const_cast<float*>(x.data()), const_cast<float*>(x.data())};
  // Three equal buffers keep their height as a mean; a sum would read 0.75.
  a.FeedSource(three, 8192, 3, 0);
  EXPECT_NEAR(Peak(a, 0), 0.25f, 0.02);
}

// The two source bits choose how Source is read: the same Source 4 selects 1 without bits, 3 with
// 0x04, 1 with 0x02 and 4 with both. A Source of 7 with both bits selects -1.
TEST(Analyzer, SourceSelection) {
  struct Row {
    uint8_t bits;
    int32_t source;
    int32_t selection;
  };
  for (const Row& r : {Row{0x00, 4, 1}, Row{0x04, 1, 1}, Row{0x04, 4, 3}, Row{0x02, 2, 5},
                       Row{0x02, 4, 1}, Row{0x06, 4, 4}, Row{0x06, 7, -1}}) {
    Analyzer a;
    a.Flags = static_cast<uint8_t>((a.Flags & ~0x06) | r.bits);
    a.Source = r.source;
    EXPECT_EQ(a.GetSelection(), r.selection) << int(r.bits) << " " << r.source;
  }
}

TEST(Analyzer, ProcessFeedsOnlyWhatAViewShows) {
  const std::vector<float> x = Tone(500, 8192);
  float* buffer[1] = {const_cast<float*>(x.data())};
  RecordingDisplays displays;
  Analyzer a;
  a.Displays = &displays;
  a.AverageLength = 0;
  a.OverlapPow = 0;
  a.Setup(48000);
  displays.views = false;
  // One buffer stands for all three sources, so the selection plays no part. The analyzer is kept
  // through the three steps: had a hidden or frozen block been fed, the peak would show it before
  // the last step.
  a.Process(buffer, buffer, buffer, 8192, 1);
  EXPECT_LT(Peak(a, 0), 1e-9f);
  displays.views = true;
  a.Freeze = true;
  a.Process(buffer, buffer, buffer, 8192, 1);
  EXPECT_LT(Peak(a, 0), 1e-9f);
  a.Freeze = false;
  a.Process(buffer, buffer, buffer, 8192, 1);
  EXPECT_GT(Peak(a, 0), 0.2f);
}

TEST(Analyzer, ChannelUpdateDecidesWhatIsVisible) {
  RecordingDisplays displays;
  Analyzer a;
  a.Displays = &displays;
  a.UpdateChannels(true);
  EXPECT_EQ(displays.applied, 0) << "nothing before the first set-up";
  a.TraceEnabled[2] = true;
  a.AnalyzerChannelMode = 3;
  a.Setup(48000);
  EXPECT_TRUE(displays.curves[0] && displays.curves[1] && displays.curves[4] && displays.curves[5]);
  EXPECT_FALSE(displays.curves[2] || displays.curves[3]);
  a.AnalyzerChannelMode = 0;
  a.UpdateChannels(true);
  EXPECT_TRUE(displays.curves[0]);
  EXPECT_FALSE(displays.curves[1]);
  // Disabled with the sonogram on: only the moving average runs, for the sonogram.
  a.Enabled = false;
  a.SonogramEnabled = true;
  a.UpdateChannels(true);
  for (bool c : displays.curves) EXPECT_FALSE(c);
  EXPECT_TRUE(displays.sonogramVisible);
  EXPECT_NE(a.GetChannel(0).GetStatistic(0, kStatisticMovingAverage), nullptr);
  EXPECT_EQ(a.GetChannel(0).GetStatistic(0, kStatisticDecayingPeak), nullptr);
  // Earlier updates may have cleared the sonogram too, so only the step caused by switching it off
  // is counted.
  const int32_t clears = displays.clears;
  a.SonogramEnabled = false;
  a.UpdateChannels(true);
  EXPECT_EQ(displays.clears, clears + 1);
}

TEST(Analyzer, SilenceAdvancesBothChannelsAlike) {
  RecordingDisplays displays;
  Analyzer a;
  a.Displays = &displays;
  a.AnalyzerChannelMode = 3;
  a.OverlapPow = 0;
  a.Setup(48000);
  a.FeedSilence(1000);
  EXPECT_EQ(a.GetChannel(0).levels[0].fill, 1000);
  EXPECT_EQ(a.GetChannel(1).levels[0].fill, 1000);
  a.AnalyzerChannelMode = 0;
  a.UpdateChannels(true);
  a.FeedSilence(1000);
  // Zero, not 1000 or 2000: the switch to one channel emptied the second, and silence no longer
  // reaches it.
  EXPECT_EQ(a.GetChannel(1).levels[0].fill, 0);
}

// Extra analysis states follow the settings with their own trace's kind, or every enabled
// kind, and are fed by their owner; a removed one is left as it was.
TEST(Analyzer, ExtraSourcesFollowTheSettingsOfTheirTrace) {
  RecordingDisplays displays;
  Analyzer a;
  a.Displays = &displays;
  a.TraceEnabled[1] = true;
  a.OverlapPow = 0;
  AnalyzerChannel second, all, removed;
  a.AddExtraSource(second, 1);
  // Adding a source twice keeps one entry, so the count is 3 after four calls.
  a.AddExtraSource(second, 1);
  a.AddExtraSource(all, -1);
  a.AddExtraSource(removed, 0);
  EXPECT_EQ(a.ExtraSources.count, 3);
  a.RemoveExtraSource(removed);
  ASSERT_EQ(a.ExtraSources.count, 2);
  EXPECT_EQ(a.ExtraSourceTraces[0], 1);
  EXPECT_EQ(a.ExtraSourceTraces[1], -1);
  a.Setup(48000);
  EXPECT_TRUE(second.IsSetUp());
  EXPECT_EQ(second.GetStatistic(0, 0), nullptr);
  EXPECT_NE(second.GetStatistic(0, 1), nullptr);
  EXPECT_NE(all.GetStatistic(0, 0), nullptr);
  EXPECT_NE(all.GetStatistic(0, 1), nullptr);
  EXPECT_EQ(all.GetStatistic(0, 2), nullptr);
  EXPECT_FALSE(removed.IsSetUp());
  const std::vector<float> x = Tone(1000, 5000);
  a.FeedChannel(all, x.data(), 5000);
  // One frame of 4096 is done and, without overlap, 904 samples wait for the next.
  EXPECT_EQ(all.levels[0].fill, 5000 - a.GetFftSize());
  // A trace that is switched off leaves its extra source without a statistic.
  a.TraceEnabled[1] = false;
  a.UpdateChannels(true);
  EXPECT_EQ(second.GetStatistic(0, 1), nullptr);
  // Declared after the analyzer, the channels are destroyed before it, so they leave its list
  // first.
  a.RemoveExtraSource(second);
  a.RemoveExtraSource(all);
}

TEST(Analyzer, AnOwnersConfigurationSelectsByTheSecondSourceBit) {
  Analyzer a;
  // This bit is set to show that the configuration replaces the source bits: the expected flags no
  // longer hold it.
  a.Flags |= Analyzer::kSourceBit1;
  a.ConfigureForOwner(0.4f);
  EXPECT_EQ(a.Flags, Analyzer::kSourceBit2 | Analyzer::kLogFrequencyAxis | Analyzer::kSecondaryLevelAxis |
                         Analyzer::kFrequencyReadout);
  EXPECT_EQ(a.Source, 2);
  EXPECT_EQ(a.GetSelection(), 3) << "main input and output";
  EXPECT_FLOAT_EQ(a.Alpha, 0.4f);
  EXPECT_FLOAT_EQ(a.AlphaDefault, 0.4f);
}

TEST(Analyzer, PrefilterScalesByTheEnvelopeInDecibels) {
  Analyzer a;
  a.Setup(48000);
  std::vector<float> v(kDisplayPoints, 1.0f);
  a.ApplyPrefilter(v.data());
  EXPECT_EQ(v[500], 1.0f) << "a flat envelope at 0 dB leaves the spectrum";
  a.Prefilter.SetLine(6.0, 6.0);
  // A changed envelope or Depth reaches the gains through the channel update. An envelope of 6 dB
  // lowers the spectrum by as much, a factor of 10^(-6/20), about 0.501.
  a.UpdateChannels(false);
  a.ApplyPrefilter(v.data());
  for (int32_t i : {0, 511, 1023}) EXPECT_NEAR(v[i], std::pow(10.0, -6.0 / 20), 1e-5) << i;
  a.Depth = 0;
  a.UpdateChannels(false);
  std::fill(v.begin(), v.end(), 1.0f);
  a.ApplyPrefilter(v.data());
  EXPECT_EQ(v[0], 1.0f);
}

TEST(LogFrequencyMapper, InterpolatesLowPointsAndAggregatesHighOnes) {
  LogFrequencyMapper m;
  m.Setup(4096, kDisplayPoints, 48000, 20, 20000);
  // 20000 Hz is bin 20000 * 4096 / 48000 = 1706.67 and belongs to the last point.
  EXPECT_NEAR(m.GetPosition(1023), 1706.67f, 0.01f);
  ASSERT_GT(m.GetInterpolatedCount(), 1);
  ASSERT_LT(m.GetInterpolatedCount(), kDisplayPoints);
  // A lone bin high up shows at the first point whose range holds it, at full height.
  std::vector<float> bins(2048, 0.0f), work(2048), out(kDisplayPoints);
  bins[1000] = 1.0f;
  m.Map(bins.data(), out.data(), true, false, work.data());
  int32_t hits = 0;
  for (int32_t i = m.GetInterpolatedCount(); i < kDisplayPoints; ++i) {
    if (out[i] == 1.0f) {
      ++hits;
      // Point i covers the bins from the whole part of the previous position up to, but without,
      // that of its own. The ranges join without sharing a bin, so bin 1000 shows once.
      EXPECT_LE(static_cast<int32_t>(m.GetPosition(i - 1)), 1000);
      EXPECT_GT(static_cast<int32_t>(m.GetPosition(i)), 1000);
    }
  }
  EXPECT_EQ(hits, 1);
  // Between two equal bins the interpolation returns their value.
  std::fill(bins.begin(), bins.end(), 0.25f);
  m.Map(bins.data(), out.data(), false, false, work.data());
  EXPECT_NEAR(out[10], 0.25f, 1e-6);
}

// ---- graph settings ----

TEST(AnalyzerGraphSettings, DefaultsWriteNothingAndRoundTrip) {
  AnalyzerGraphSettings s;
  s.Color0 = s.DefaultColor0 = 0xFF000F25;
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  s.Store(save);
  // A value equal to its default writes no attribute, and Color0 is compared with DefaultColor0.
  EXPECT_EQ(item.attributes.first, nullptr);
  s.Fill = 0.3f;
  s.LineWidth = 1000;
  s.Color1 = 0x11223344;
  s.Store(save);
  AnalyzerGraphSettings back;
  // Color0 is not in the element, so it loads from this default, which has to match the saver's.
  back.DefaultColor0 = 0xFF000F25;
  YArchive load{0, &item};
  back.Store(load);
  EXPECT_FLOAT_EQ(back.Fill, 0.3f);
  EXPECT_EQ(back.LineWidth, 64) << "held to a width a curve can have";
  EXPECT_EQ(back.Color1, 0x11223344u);
  EXPECT_EQ(back.Color0, 0xFF000F25u);
}

TEST(AnalyzerGraphSettings, ColoursReadOnlyWhereThereAreAttributes) {
  uint32_t colors[5] = {1, 2, 3, 4, 5};
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  StoreAnalyzerColors(colors, save);
  // The names count from zero: Color4 is the fifth entry. An absent colour keeps the caller's
  // value, 9, and does not fall back to a default.
  item.RemoveAttribute(YXmlKey("Color4"));
  uint32_t back[5] = {9, 9, 9, 9, 9};
  YArchive load{0, &item};
  StoreAnalyzerColors(back, load);
  EXPECT_EQ(back[3], 4u);
  EXPECT_EQ(back[4], 9u);
}

TEST(AnalyzerGraphSettings, StoredCurvesOfOtherLengthsStretch) {
  std::vector<float> source(2048);
  for (int32_t i = 0; i < 2048; ++i) source[i] = static_cast<float>(i);
  float curve[kDisplayPoints];
  // The ends map to the ends, a step of 2047 / 1023 between points. Taking every second value from
  // the first would end at 2046.
  StretchCurveTo1024(source.data(), 2048, curve);
  EXPECT_EQ(curve[0], 0.0f);
  EXPECT_EQ(curve[1023], 2047.0f);
  float single[kDisplayPoints] = {7.0f};
  // Source and target are the same array here, and the single value has to reach the last of the
  // 1024 points.
  StretchCurveTo1024(single, 1, single);
  EXPECT_EQ(single[1023], 7.0f);
}

}  // namespace
