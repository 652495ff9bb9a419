/*
 * Runs the analyzer between the audio callbacks and the displays: Process picks one or two
 * signals, FeedSource reduces their channels to the one or two core channels, and ApplyPrefilter
 * weights the finished values. Settings take effect through Setup and UpdateChannels, which size
 * the buffers, configure the channels and tell the displays which curves to show. Set-up waits for
 * its locks, while the feeding methods merely try the feed lock and drop the block if it is taken.
 * Without displays the set-up can be put off, with the rate kept until something needs the
 * analysis.
 */
#include "dsp/analysis/yanalyzer.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope/yenvelopeevaluator.h"

namespace {

// The prefilter's X axis holds base 10 logarithms of frequency, so 20 becomes 1.30103, whereas the
// top frequency goes to the core set-up as a plain number.
constexpr double kLog10Of20 = 1.3010299956639813;
constexpr double kLog10Of20000 = 4.301029995663981;
constexpr int32_t kTopFrequency = 20000;

// The colours of the four statistic kinds and of the comparison curve.
struct StyleDefaults {
  uint32_t color0;
  uint32_t color1;
};
// The order matters: the constructor copies entry i to TraceStyles[i], with the comparison curve
// last at index 4.
constexpr StyleDefaults kStyleColors[5] = {{0xFF000F25, 0xFF00347F},
                                           {0xFF051D00, 0xFF1B7F00},
                                           {0xFF280000, 0xFFBF0000},
                                           {0xFF281400, 0xFFBF5000},
                                           {0xFFBF0000, 0xFFBF0000}};

// Feeds one channel of a buffer, or the mean of several, to a core channel in pieces, so that
// the mix lives on the stack whatever the block size.
void FeedMean(AnalyzerCore& core, AnalyzerChannel& target, float** buffers, int32_t count,
              int32_t channelCount) {
  float mix[kAnalyzerFeedPiece];
  for (int32_t done = 0; done < count;) {
    // The last piece may be shorter: the offset advances by what was fed, not by the full piece
    // size.
    const int32_t piece = std::min(count - done, kAnalyzerFeedPiece);
    // A missing channel counts as silence.
    if (channelCount == 2 && buffers[0] != nullptr && buffers[1] != nullptr) {
      const float* a = buffers[0] + done;
      const float* b = buffers[1] + done;
      for (int32_t i = 0; i < piece; ++i) mix[i] = a[i] * 0.5f + b[i] * 0.5f;
    } else {
      // Each piece starts from silence because the channels are summed into it; leftovers of the
      // previous piece would be added otherwise.
      std::fill(mix, mix + piece, 0.0f);
      for (int32_t c = 0; c < channelCount; ++c) {
        if (buffers[c] == nullptr) continue;
        const float* a = buffers[c] + done;
        for (int32_t i = 0; i < piece; ++i) mix[i] += a[i];
      }
      // Missing channels count in the divisor too: a stereo block with one null channel and 1.0 in
      // the other gives 0.5.
      const float scale = 1.0f / static_cast<float>(channelCount);
      for (int32_t i = 0; i < piece; ++i) mix[i] *= scale;
    }
    core.FeedChannel(target, mix, piece);
    done += piece;
  }
}

}  // namespace


Analyzer::Analyzer() {
  std::copy(kDefaultSonogramColors, kDefaultSonogramColors + 5, SonogramColors);
  for (int32_t i = 0; i < 5; ++i) {
    AnalyzerGraphSettings& style = TraceStyles[i];
    style.Color0 = style.DefaultColor0 = kStyleColors[i].color0;
    style.Color1 = style.DefaultColor1 = kStyleColors[i].color1;
  }
  TraceStyles[0].Peaks = true;
  TraceStyles[0].ShowColorValues = true;
  TraceStyles[4].Fill = 0.3f;
  TraceStyles[4].LineWidth = 2;
  Prefilter.MinX = kLog10Of20;
  Prefilter.MaxX = kLog10Of20000;
  Prefilter.MinY = -80.0;
  Prefilter.MaxY = 20.0;
  Prefilter.SetLine(0.0, 0.0);
  UpdateSmoothing();
}

Analyzer::~Analyzer() = default;

// The normal size is a power of two from 16 to 65536, whatever exponent a state holds;
// SuperResolution overrides it.
int32_t Analyzer::GetFftSize() const {
  if (SuperResolution) return 2048;
  return 1 << std::clamp(FFTSizePow, 4, 16);
}

// With just the second source bit set, Source 2 makes GetSelection return 3, so main and output
// are analysed together.
void Analyzer::ConfigureForOwner(float opacity) {
  Flags = static_cast<uint8_t>((Flags & ~(kSourceBit1 | kSourceBit2 | kPrimaryLevelAxis | kSecondaryLevelAxis)) |
                               kSourceBit2 | kSecondaryLevelAxis);
  Source = 2;
  Alpha = AlphaDefault = opacity;
}

// The pointer is stored, not a copy, so the source must be removed before it goes away. Adding a
// listed source again changes nothing, and its first trace stays.
void Analyzer::AddExtraSource(AnalyzerChannel& source, int32_t trace) {
  YLock feedGuard(&FeedLock, true, true);
  for (AnalyzerChannel* listed : ExtraSources) {
    if (listed == &source) return;
  }
  ExtraSources.Add(&source);
  ExtraSourceTraces.Add(trace);
}

void Analyzer::RemoveExtraSource(AnalyzerChannel& source) {
  YLock feedGuard(&FeedLock, true, true);
  for (int32_t i = 0; i < ExtraSources.count; ++i) {
    if (ExtraSources[i] != &source) continue;
    // Both arrays are parallel and must lose the same index, or later sources would take on their
    // neighbours' traces.
    ExtraSources.RemoveAt(i, true, false);
    ExtraSourceTraces.RemoveAt(i, true, false);
    return;
  }
}

// Maps the flags and Source to the signal codes that Process switches on; 3 and above mean two
// signals. Without source bits it is the output (1), and a Source out of range gives -1, which
// feeds nothing. With the first bit alone, Source 2 becomes 5, output and side.
int32_t Analyzer::GetSelection() const {
  const bool bit1 = (Flags & kSourceBit1) != 0;
  const bool bit2 = (Flags & kSourceBit2) != 0;
  if (!bit1 && !bit2) return 1;
  if (Source < 0 || Source > 5) return -1;
  if (bit2 && !bit1) return Source <= 1 ? Source : 3;
  if (bit1 && !bit2) {
    constexpr int32_t kBySource[6] = {1, 2, 5, 1, 1, 1};
    return kBySource[Source];
  }
  return Source;
}

bool Analyzer::IsAnalysingTwoChannels() const {
  return AppliedChannelMode == 3 || GetSelection() >= 3;
}

void Analyzer::Setup(double rate) {
  // Written as a negation so that a NaN rate is refused as well.
  if (!(rate >= 1.0)) return;
  // One order everywhere: the owner's lock, the feed lock, the channel locks, the readout
  // lock (a reader holds one channel lock and then the readout lock).
  YLock ownerGuard(Lock, true, true);
  YLock feedGuard(&FeedLock, true, true);
  YLock channel0Guard(&channels[0].lock, true, true);
  YLock channel1Guard(&channels[1].lock, true, true);
  YLock readoutGuard(&readoutLock, true, true);
  // Cleared before UpdateChannels runs below, which would otherwise treat the set-up as still
  // pending and come back here through SetupDeferred.
  deferredRate_ = 0.0;
  ClampSettings();
  const int32_t n = GetFftSize();
  // A changed type rebuilds an existing window at its present length; before the first window
  // there is just the type to record.
  if (WindowType != window.type && window.length > 0) {
    window.Create(window.length, WindowType, false);
  } else {
    window.type = WindowType;
  }
  AnalyzerCore::Setup(rate, n, kTopFrequency, TimeResolution);
  UpdateChannels(true);
}

void Analyzer::SetupWhenRead(double rate) {
  if (!(rate >= 1.0)) return;
  {
    YLock ownerGuard(Lock, true, true);
    // Nothing can be shown yet, so the rate is kept and the set-up waits; a later call replaces
    // the kept rate. Process feeds nothing meanwhile, as it needs displays or EnableWhenHidden.
    if (Displays == nullptr && !EnableWhenHidden) {
      deferredRate_ = rate;
      UpdateChannels(true);
      return;
    }
  }
  Setup(rate);
}

void Analyzer::SetupDeferred() {
  YLock ownerGuard(Lock, true, true);
  // Setup zeroes the kept rate, so repeated calls do the work once.
  if (deferredRate_ >= 1.0) Setup(deferredRate_);
}

// With reconfigure the channels get the current settings and start over; without it the curves
// follow the kinds applied last, so a newly enabled trace appears only after a reconfiguring call.
void Analyzer::UpdateChannels(bool reconfigure) {
  if (deferredRate_ >= 1.0) {
    // A state that turns the analysis on while hidden, or displays set up by hand, read it.
    if (EnableWhenHidden || Displays != nullptr) {
      SetupDeferred();
      return;
    }
    // Until then the flags follow the settings, and the channels wait.
    Active = Enabled && SecondEnable;
    SonogramActive = SonogramEnabled;
    return;
  }
  if (sampleRate < 1.0) return;
  const bool active = Enabled && SecondEnable;
  const bool sonogram = SonogramEnabled;
  if (active || sonogram) BuildPrefilterTable();
  bool curves[8] = {};
  if (reconfigure) {
    YLock ownerGuard(Lock, true, true);
    YLock feedGuard(&FeedLock, true, true);
    AnalyzerChannelConfig config;
    config.averageTime = AverageLength;
    // Each step of OverlapPow halves the distance between blocks: 0 gives no overlap, 2 gives
    // 0.75, 3 gives 0.875.
    config.overlap = 1.0 - 1.0 / std::ldexp(1.0, std::clamp(OverlapPow, 0, 30));
    config.multiLevel = SuperResolution;
    config.logDomain = LogAveraging;
    for (int32_t k = 0; k < kStatisticKindCount; ++k) {
      config.kinds[k] = active && TraceEnabled[k];
      TraceApplied[k] = config.kinds[k];
    }
    // The sonogram needs the moving average even when that trace is off. TraceApplied was stored
    // before this line, so the curve stays hidden.
    if (sonogram) config.kinds[kStatisticMovingAverage] = true;
    // Feeding goes by this applied copy, so a changed mode setting takes effect together with the
    // channels configured for it.
    AppliedChannelMode = AnalyzerChannelMode;
    if (sonogram || active || EnableWhenHidden) {
      for (AnalyzerChannel& channel : channels) {
        ConfigureChannel(channel, config);
        ResetChannel(channel);
      }
      for (int32_t i = 0; i < ExtraSources.count; ++i) {
        const int32_t trace = ExtraSourceTraces[i];
        AnalyzerChannelConfig own = config;
        // A source tied to a trace computes that kind alone, and only if it is enabled; a negative
        // trace takes the full configuration.
        if (trace >= 0) {
          for (int32_t k = 0; k < kStatisticKindCount; ++k) own.kinds[k] = k == trace && config.kinds[k];
        }
        ConfigureChannel(*ExtraSources[i], own);
        ResetChannel(*ExtraSources[i]);
      }
    }
    const bool two = IsAnalysingTwoChannels();
    for (int32_t k = 0; k < kStatisticKindCount; ++k) {
      // Curves come in pairs, first and second channel: kind 2 uses entries 4 and 5.
      curves[2 * k] = active && TraceApplied[k];
      curves[2 * k + 1] = active && TraceApplied[k] && two;
    }
    if (!sonogram && Displays != nullptr) Displays->ClearSonogram();
  } else {
    const bool two = IsAnalysingTwoChannels();
    for (int32_t k = 0; k < kStatisticKindCount; ++k) {
      curves[2 * k] = active && TraceApplied[k];
      curves[2 * k + 1] = active && TraceApplied[k] && two;
    }
  }
  Active = active;
  SonogramActive = sonogram;
  if (Displays != nullptr) {
    Displays->SetVisibility(curves, sonogram, ComparisonEnable);
    Displays->ApplyDisplaySettings(*this);
  }
}

void Analyzer::UpdateSmoothing() {
  YLock ownerGuard(Lock, true, true);
  // The smoother's lock keeps a smoothing pass on the GUI thread off the kernels while they
  // are rebuilt.
  YLock smootherGuard(&SmoothingBank.lock, true, true);
  // The upper width stops at 1024 and the lower one is a fraction of it: Smoothness 0.5 with
  // MinSmoothness 0.25 gives 128 and 512.
  const double x = std::min(Smoothness * 1024, 1024.0);
  SmoothingBank.SetWidths(MinSmoothness * x, x);
}

// Fills the table that is not in use and then switches the index, so ApplyPrefilter can read
// without a lock. The release stores come after the data they announce and pair with the acquire
// loads there.
void Analyzer::BuildPrefilterTable() {
  const int32_t count = Prefilter.GetPointCount();
  bool flat = true;
  for (int32_t i = 0; i < count; ++i) {
    if (Prefilter.GetPoint(i).y != 0.0) flat = false;
  }
  // A depth of 0 has nothing to apply either, and a flat envelope gives a table of ones.
  if (Depth <= 1e-10 || flat || count == 0) {
    PrefilterInUse = false;
    prefilterOn_.store(false, std::memory_order_release);
    return;
  }
  if (ownedPrefilterTables_ == nullptr) {
    ownedPrefilterTables_ = std::make_unique<PrefilterTables>();
    prefilterTables_.store(ownedPrefilterTables_.get(), std::memory_order_release);
  }
  const int32_t next = 1 - prefilterIndex_.load(std::memory_order_acquire);
  float* table = ownedPrefilterTables_->values[next];
  std::fill(table, table + kDisplayPoints, 0.0f);
  YEnvelopeEvaluator evaluator;
  evaluator.Update(Prefilter, false, true);
  const double x0 = Prefilter.MinX;
  const double x1 = Prefilter.MaxX;
  // Dividing by one less than the point count puts the last point exactly on MaxX.
  evaluator.RenderBlock(table, x0, (x1 - x0) / (kDisplayPoints - 1), kDisplayPoints);
  for (int32_t i = 0; i < kDisplayPoints; ++i) {
    // Turns decibels into a linear gain, with the sign reversed: an envelope value of 20 at Depth
    // 1 attenuates to 0.1, and 0 leaves 1.
    table[i] = static_cast<float>(std::exp(-table[i] * Depth * 0.115129254758358));
  }
  prefilterIndex_.store(next, std::memory_order_release);
  PrefilterInUse = true;
  prefilterOn_.store(true, std::memory_order_release);
}

// Expects kDisplayPoints linear values, spaced like the table evenly in log frequency; they stay
// as they are while the prefilter is off.
void Analyzer::ApplyPrefilter(float* values) {
  if (!(Active || SonogramActive) || !prefilterOn_.load(std::memory_order_acquire)) return;
  const PrefilterTables* tables = prefilterTables_.load(std::memory_order_acquire);
  if (tables == nullptr) return;
  const float* table = tables->values[prefilterIndex_.load(std::memory_order_acquire)];
  for (int32_t i = 0; i < kDisplayPoints; ++i) values[i] *= table[i];
}

// A sourceIndex of -1 means a single signal, which may use both core channels; 0 or 1 names the
// channel that one of two signals goes to.
void Analyzer::FeedSource(float** buffers, int32_t count, int32_t channelCount,
                          int32_t sourceIndex) {
  if (buffers == nullptr || count < 1 || channelCount < 1) return;
  // Set-up holds the feed lock while it resizes the buffers; a block that meets it is left
  // out rather than waited for.
  YTryLock feedGuard(&FeedLock);
  if (!feedGuard.IsHeld()) return;
  AnalyzerChannel& target = channels[sourceIndex == 1 ? 1 : 0];
  // Mono has nothing to select or mix, so the channel mode is ignored.
  if (channelCount == 1) {
    FeedChannel(target, buffers[0], count);
    return;
  }
  switch (AppliedChannelMode) {
    case 0:
      FeedChannel(target, buffers[0], count);
      break;
    case 1:
      FeedChannel(target, buffers[1], count);
      break;
    case 3:
      // Separate left and right need both core channels. When two signals share them, mode 3 falls
      // back to the mean of each signal.
      if (sourceIndex == -1) {
        FeedChannel(channels[0], buffers[0], count);
        FeedChannel(channels[1], buffers[1], count);
        break;
      }
      [[fallthrough]];
    case 2:
      FeedMean(*this, target, buffers, count, channelCount);
      break;
    default:
      break;
  }
}

void Analyzer::Process(float** main, float** side, float** output, int32_t count,
                       int32_t channelCount) {
  const bool viewed = Displays != nullptr && Displays->HasAttachedViews();
  // EnableWhenHidden overrides all the other conditions, Freeze included.
  if (!EnableWhenHidden && (!(Active || SonogramActive) || Freeze || !viewed)) return;
  // Held across both FeedSource calls, so set-up cannot resize the buffers between the two
  // signals. FeedSource tries the same lock again, which relies on its holder being able to
  // re-enter it.
  YTryLock feedGuard(&FeedLock);
  if (!feedGuard.IsHeld()) return;
  float** signalA = nullptr;
  float** signalB = nullptr;
  switch (GetSelection()) {
    case 0: signalA = main; break;
    case 1: signalA = output; break;
    case 2: signalA = side; break;
    case 3: signalA = main; signalB = output; break;
    case 4: signalA = main; signalB = side; break;
    case 5: signalA = output; signalB = side; break;
    default: return;
  }
  if (signalB == nullptr) {
    FeedSource(signalA, count, channelCount, -1);
    return;
  }
  FeedSource(signalA, count, channelCount, 0);
  FeedSource(signalB, count, channelCount, 1);
}

// Advances the analysis with zeros in place of a signal. Unlike Process, it needs the curves or
// the sonogram active even with EnableWhenHidden.
void Analyzer::FeedSilence(int32_t count) {
  if (!(Active || SonogramActive) || count < 1) return;
  const bool viewed = Displays != nullptr && Displays->HasAttachedViews();
  if (!EnableWhenHidden && !(viewed && !Freeze)) return;
  YTryLock feedGuard(&FeedLock);
  if (!feedGuard.IsHeld()) return;
  FeedZeros(channels[0], count);
  // The second channel gets the same count, so both stay in step.
  if (IsAnalysingTwoChannels()) FeedZeros(channels[1], count);
}
