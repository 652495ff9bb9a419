// The feed on the audio thread: after set-up ten seconds of blocks allocate nothing, and a
// reader (spectra) and a configuring thread (set-ups) beside it never meet a half-built
// buffer. The sanitizer build counts each allocation of the watched thread through its
// malloc hook; the reader test is the one to run under ThreadSanitizer.
#include <gtest/gtest.h>

#include "dsp/analysis/analysis_test_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "dsp/analysis/yanalyzer.h"
#include "dsp/analysis/ytuner.h"
#include "heap_watch.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"

namespace {

using analysistest::Noise;

struct FeedCase {
  double rate;
  bool superResolution;
  int32_t channelMode;
};

class AnalyzerFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(AnalyzerFeed, TenSecondsAllocateNothing) {
#if !defined(OMBRIVOX_ALLOCATION_HOOKS)
  GTEST_SKIP() << "the allocation count needs the sanitizer build's malloc hook";
#else
  ASSERT_TRUE(HeapWatch::Install());
  Analyzer a;
  a.EnableWhenHidden = true;
  a.SuperResolution = GetParam().superResolution;
  a.AnalyzerChannelMode = GetParam().channelMode;
  a.SonogramEnabled = true;
  for (bool& k : a.TraceEnabled) k = true;
  a.peakDetection = 0.3;
  HeapWatch::allocations = 0;
  HeapWatch::watching = true;
  a.Setup(GetParam().rate);
  HeapWatch::watching = false;
  ASSERT_GT(HeapWatch::allocations.load(), 0) << "the hook sees the set-up's allocations";
  constexpr int32_t kBlock = 3000;  // more than a feed piece, and not a multiple of it
  const std::vector<float> left = Noise(kBlock, 1);
  const std::vector<float> right = Noise(kBlock, 2);
  float* channels[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
  const int32_t blocks = static_cast<int32_t>(10 * GetParam().rate / kBlock);
  HeapWatch::allocations = 0;
  HeapWatch::watching = true;
  for (int32_t b = 0; b < blocks; ++b) {
    a.Process(channels, channels, channels, kBlock, 2);
    if (b % 50 == 0) a.FeedSilence(700);
  }
  HeapWatch::watching = false;
  EXPECT_EQ(HeapWatch::allocations.load(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Modes, AnalyzerFeed,
                         ::testing::Values(FeedCase{48000, false, 2}, FeedCase{48000, true, 3},
                                           FeedCase{192000, true, 0}, FeedCase{384000, false, 3}));

TEST(TunerFeed, TheEnginesAllocateNothingOnceSetUp) {
#if !defined(OMBRIVOX_ALLOCATION_HOOKS)
  GTEST_SKIP() << "the allocation count needs the sanitizer build's malloc hook";
#else
  ASSERT_TRUE(HeapWatch::Install());
  YTunerPitchTracker tracker;
  YTuner tuner;
  tracker.SetSampleRate(48000);
  tuner.SetSampleRate(48000);
  tuner.UpdateNoteFrequencies();
  const std::vector<float> x = Noise(48000, 3);
  HeapWatch::allocations = 0;
  HeapWatch::watching = true;
  for (int32_t at = 0; at < 48000; at += 480) {
    tracker.Feed(x.data() + at, 480);
    tuner.AddSamples(x.data() + at, 480);
  }
  HeapWatch::watching = false;
  EXPECT_EQ(HeapWatch::allocations.load(), 0);
#endif
}

// The audio thread feeds both channels while a GUI thread reads spectra and a set-up thread
// changes the FFT size and the settings. The feed never waits: a block that meets a set-up is
// left out, a frame that meets a reader leaves the statistics alone.
TEST(AnalyzerThreads, FeedReadAndSetUpSideBySide) {
  Analyzer a;
  a.EnableWhenHidden = true;
  a.AnalyzerChannelMode = 3;
  a.SonogramEnabled = true;
  a.Setup(48000);
  std::atomic<bool> done{false};
  std::atomic<int32_t> reads{0};
  std::thread reader([&] {
    // A display comes and goes as a listener of channel 0 while the frames call it.
    struct Counting : AnalyzerListener {
      ~Counting() override { Unregister(); }
      void OnFrame(AnalyzerChannel&) override { ++frames; }
      int32_t frames = 0;
    };
    std::vector<float> out(kDisplayPoints);
    while (!done.load()) {
      {
        Counting listener;
        a.GetChannel(0).AddListener(&listener);
        std::this_thread::yield();
      }
      for (int32_t c = 0; c < 2; ++c) {
        a.GetSpectrum(c, out.data(), kStatisticMovingAverage, 0.5);
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
      }
      reads.fetch_add(1);
    }
  });
  std::atomic<int32_t> setups{0};
  std::thread configurer([&] {
    // One set-up per read, so that neither side starves the other on any scheduler.
    int32_t round = 0;
    while (!done.load()) {
      a.SuperResolution = (round & 1) != 0;
      a.Setup(round % 3 == 0 ? 96000 : 48000);
      setups.fetch_add(1);
      const int32_t seen = reads.load();
      while (!done.load() && reads.load() == seen) std::this_thread::yield();
      ++round;
    }
  });
  const std::vector<float> left = Noise(512, 4);
  const std::vector<float> right = Noise(512, 5);
  float* channels[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
  for (int32_t b = 0; b < 1000 || reads.load() < 20 || setups.load() < 10; ++b) {
    a.Process(channels, channels, channels, 512, 2);
  }
  done = true;
  reader.join();
  configurer.join();
}

// An owner's analyzer waits for a reader while the audio thread runs blocks; an editor's
// reader then comes (the deferred set-up makes the reader's part and publishes it) and reads
// while the blocks go on. The audio thread must never meet a half-made part, and the reader
// must come to see the analysis. The views appear only once the set-up is done, as an
// editor's graph shows after it attached; the feed itself checks for the part on its own
// (FeedChannel of an extra source) from the first block.
TEST(AnalyzerThreads, AReaderAttachesWhileBlocksRun) {
  class Views final : public AnalyzerDisplays {
   public:
    void SetVisibility(const bool*, bool, bool) override {}
    void ClearSonogram() override {}
    void ApplyDisplaySettings(Analyzer&) override {}
    bool HasAttachedViews() const override { return shown.load(std::memory_order_acquire); }
    std::atomic<bool> shown{false};
  };
  for (const double rate : {48000.0, 192000.0}) {
    SCOPED_TRACE(rate);
    Views views;
    Analyzer a;
    a.SuperResolution = rate > 100000;
    a.AnalyzerChannelMode = 3;
    a.SonogramEnabled = true;
    AnalyzerChannel extra;
    a.AddExtraSource(extra, 0);
    a.SetupWhenRead(rate);
    a.Displays = &views;
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<bool> seen{false};
    std::atomic<bool> broken{false};
    std::thread editor([&] {
      // The editor comes once the audio has run, while it still runs.
      while (blocks.load() < 20) std::this_thread::yield();
      a.SetupDeferred();
      views.shown.store(true, std::memory_order_release);
      std::vector<float> out(kDisplayPoints);
      while (!done.load()) {
        a.GetSpectrum(0, out.data(), kStatisticMovingAverage, 0.0);
        // A broken spectrum ends the blocks too, so that the test fails instead of waiting.
        if (!std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); })) {
          broken.store(true);
          seen.store(true);
        }
        if (*std::max_element(out.begin(), out.end()) > 1e-6f) seen.store(true);
        std::this_thread::yield();
      }
    });
    const std::vector<float> left = Noise(512, 6);
    const std::vector<float> right = Noise(512, 7);
    float* channels[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
    while (!seen.load()) {
      a.Process(channels, channels, channels, 512, 2);
      {
        YTryLock feedGuard(&a.FeedLock);
        if (feedGuard.IsHeld()) a.FeedChannel(extra, left.data(), 512);
      }
      blocks.fetch_add(1);
    }
    done = true;
    editor.join();
    a.RemoveExtraSource(extra);
    EXPECT_FALSE(broken.load());
    ASSERT_NE(a.GetFeedReadout(), nullptr);
    EXPECT_TRUE(extra.IsSetUp()) << "the deferred set-up configured the extra source too";
  }
}

// A settings load rebuilds the smoothing kernels and the smoothness envelope while the GUI
// smooths a curve with them. Each load meets a pass under way; the GUI starts no new pass
// while a load waits, as the smoother's lock is not fair and a thread smoothing without a
// pause could keep a load from it for minutes on a busy machine.
TEST(AnalyzerThreads, SmoothingBesideASettingsLoad) {
  Analyzer a;
  std::atomic<bool> done{false};
  std::atomic<bool> loading{false};
  std::atomic<int32_t> passes{0};
  std::thread gui([&] {
    std::vector<float> curve = Noise(kDisplayPoints, 6);
    while (!done.load()) {
      while (loading.load() && !done.load()) std::this_thread::yield();
      a.SmoothingBank.Smooth(curve.data(), curve.data(), kDisplayPoints, true);
      a.SmoothingBank.SmoothMax(curve.data(), curve.data(), kDisplayPoints);
      passes.fetch_add(1);
    }
  });
  for (int32_t round = 0; round < 40 || passes.load() < 20; ++round) {
    YXmlItem element;
    YVariant v;
    v.SetDouble(0.01 + 0.02 * (round % 5));
    element.SetAttribute(YXmlKey("Smoothness"), v);
    v.SetDouble(0.1 * (round % 5));
    element.SetAttribute(YXmlKey("MinSmoothness"), v);
    YArchive load{0, &element};
    loading = true;
    a.Store(load);
    loading = false;
    const int32_t seen = passes.load();
    while (round < 40 && passes.load() == seen) std::this_thread::yield();
  }
  done = true;
  gui.join();
}

// The tuner display reads both engines while the audio thread feeds them and a set-up
// changes the single-pitch frame.
TEST(TunerThreads, DisplayReadsWhileTheEnginesAreFed) {
  YTunerPitchTracker tracker;
  YTuner tuner;
  tracker.SetSampleRate(48000);
  tuner.SetSampleRate(48000);
  tuner.UpdateNoteFrequencies();
  std::atomic<bool> done{false};
  std::atomic<int32_t> reads{0};
  std::thread display([&] {
    int32_t round = 0;
    while (!done.load()) {
      double f, d;
      YString name;
      tracker.GetNote(f, d, name);
      for (int32_t s = 0; s < YTuner::kStrings; ++s) {
        if (tuner.IsFound(s)) {
          ASSERT_TRUE(std::isfinite(tuner.GetShownDeviation(s)));
        }
      }
      if (++round % 8 == 0) {
        tracker.settings->HighAccuracy = !tracker.settings->HighAccuracy;
        tracker.SetSampleRate(48000);
      }
      reads.fetch_add(1);
    }
  });
  const std::vector<float> x = Noise(48000, 8);
  for (int32_t pass = 0; pass < 4 || reads.load() < 16; ++pass) {
    for (int32_t at = 0; at + 480 <= 48000; at += 480) {
      tracker.Feed(x.data() + at, 480);
      tuner.AddSamples(x.data() + at, 480);
    }
  }
  done = true;
  display.join();
}

}  // namespace
