/*
 * Turns a stream of samples into spectra at the display points. Setup sizes the shared buffers,
 * filters, window and mappers; ConfigureChannel reads its results to give a channel levels and
 * statistics, so it has to follow. Fed samples are decimated at high rates, gathered into
 * overlapping frames, windowed, transformed and handed to the statistics; with several levels, a
 * frame's new samples also go on at half the rate to the next level. ReadSpectrum maps one
 * statistic, or joins those of the levels, into a curve. The channel lock guards the statistics,
 * but the work buffers belong to the core, so feeds must not overlap.
 */
#include "dsp/analysis/yanalyzercore.h"

#include <algorithm>
#include <cmath>

#include "dsp/analysis/yanalysisarrays.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"

namespace {

// Display boundaries b0 .. b6; level k covers b(k+2) to b(k).
constexpr int32_t kBoundaries[7] = {1023, 818, 613, 408, 203, 0, 0};
// Natural-log units added per level before the join (about 2.75 dB).
constexpr double kLevelLogOffset = 0.31622776;
constexpr double kDecimateAbove = 100000.0;
// Just under 25000 Hz, half the lowest working rate that decimation can leave, which is 50000.
constexpr double kAntiAliasFrequency = 24900.0;

// A channel lock tried once, for the audio thread.
class ChannelTry {
 public:
  // Tries once and never waits, so a reader holding the channel cannot stall the feed. Callers
  // have to ask IsHeld before they touch the statistics or the listeners.
  explicit ChannelTry(AnalyzerChannel& channel) : lock_(channel.lock), held_(lock_.TryLock(true)) {}
  ~ChannelTry() {
    if (held_) lock_.Unlock(true);
  }
  bool IsHeld() const { return held_; }

 private:
  // Declared before held_, because members are initialised in declaration order and held_ is set
  // by locking through this reference.
  YCriticalSection& lock_;
  bool held_;
};

// The sections hold only coefficients and are shared between channels; the memory of a stream is
// in the states, which therefore have to be one set per channel, or per level for the half-band
// filter. Input and output may be the same buffer, as in FeedChannel.
void ProcessSections(YBiquad* sections, YBiquadState* states, const float* in, float* out,
                     int32_t n) {
  // Without pairing the cascade never builds a merged section, so it allocates nothing.
  YVectorKernels::ProcessBiquadCascade(sections, states, kAnalyzerSections, in, out, n, false);
}

// Samples enter the analysis only as finite values of a sane size: one NaN or infinity would
// stay in the filter states and the averages for good.
constexpr float kLargestSample = 1e6f;

// NaN and both infinities become 0, not the limit, while a finite 2e6 becomes 1e6.
inline float Sane(float x) {
  return std::isfinite(x) ? std::clamp(x, -kLargestSample, kLargestSample) : 0.0f;
}

void CopySane(const float* in, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = Sane(in[i]);
}

// Each section gets its own Q from the table, so that the sections together, and not one alone,
// form the Butterworth low-pass.
void SetupLowPass(YBiquad* sections, double frequency, double rate) {
  for (int32_t k = 0; k < kAnalyzerSections; ++k) {
    sections[k].Setup(YBiquadType::LowPass, 0.0, frequency, rate, kAnalyzerButterworthQ[k]);
  }
}

}  // namespace

// ---- listeners ----

AnalyzerListener::~AnalyzerListener() { Unregister(); }

// The loop ends only because RemoveListener also deletes the entry from registrations. The channel
// destructor below counts on the same for its own list.
void AnalyzerListener::Unregister() {
  while (registrations.count > 0) registrations[registrations.count - 1]->RemoveListener(this);
}

AnalyzerChannel::~AnalyzerChannel() {
  while (listeners.count > 0) RemoveListener(listeners[listeners.count - 1]);
}

// Both take the channel lock, under which the audio thread walks the listeners.
void AnalyzerChannel::AddListener(AnalyzerListener* listener) {
  if (listener == nullptr) return;
  YLock guard(&lock, true, true);
  // Duplicates are not looked for: a listener added twice is called twice per frame and needs two
  // removals, since RemoveListener takes out one entry on each side.
  listeners.Add(listener);
  listener->registrations.Add(this);
}

void AnalyzerChannel::RemoveListener(AnalyzerListener* listener) {
  // The feed walks the listeners under this lock, so taking it waits for a walk in progress to
  // finish before the entry goes.
  YLock guard(&lock, true, true);
  for (int32_t i = 0; i < listeners.count; ++i) {
    if (listeners[i] == listener) {
      listeners.RemoveAt(i, false, false);
      break;
    }
  }
  YArray<AnalyzerChannel*>& list = listener->registrations;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list[i] == this) {
      list.RemoveAt(i, false, false);
      break;
    }
  }
}

// ---- levels ----

void AnalyzerChannel::SetupLevel(int32_t k, int32_t frames, int32_t n, double framesPerSecond) {
  // ConfigureChannel already holds this lock when it calls here, so the lock has to be re-entrant.
  YLock guard(&lock, true, true);
  AnalyzerLevel& level = levels[k];
  yanalysis::GrowTo(level.frame, n);
  level.size = n;
  // The frame starts empty and the half-band memory is cleared, so nothing of a stream at an
  // earlier size or rate leaks into the new frames.
  level.fill = 0;
  for (YBiquadState& s : level.halfBand) s = YBiquadState{};
  for (int32_t kind = 0; kind < kStatisticKindCount; ++kind) {
    if (SpectrumStatistic* s = GetStatistic(k, kind)) s->Setup(frames, n, framesPerSecond);
  }
}

void AnalyzerChannel::ReleaseLevel(int32_t k) {
  YLock guard(&lock, true, true);
  AnalyzerLevel& level = levels[k];
  level.frame.Free();
  // Size 0 marks the level as unused: CascadeToNextLevel and ReadSpectrum test for it before they
  // use the frame or the statistics.
  level.size = 0;
  level.fill = 0;
  for (int32_t kind = 0; kind < kStatisticKindCount; ++kind) {
    statistics[k * kStatisticKindCount + kind].reset();
  }
}

// Level 0 covers points 613 to 1023, level 1 408 to 818, level 2 203 to 613, level 3 0 to 408 and
// level 4 0 to 203. Neighbours overlap by design, and ReadSpectrum crossfades them there.
int32_t AnalyzerCore::LevelFirstPoint(int32_t level) { return kBoundaries[level + 2]; }
int32_t AnalyzerCore::LevelLastPoint(int32_t level) { return kBoundaries[level]; }

// ---- the core ----

AnalyzerCore::AnalyzerCore() = default;
AnalyzerCore::~AnalyzerCore() = default;

void AnalyzerCore::ApplyPostFilter(float*) {}

void AnalyzerCore::Setup(double hostRate, int32_t n, int32_t topFrequency,
                         double timeResolution) {
  // Set-up runs off the audio thread with the feed kept out; a first one fills the block
  // before it is published, so the audio thread never sees it half made.
  if (ownedReaderState_ == nullptr) ownedReaderState_ = std::make_unique<AnalyzerReaderState>();
  AnalyzerReaderState& state = *ownedReaderState_;
  sampleRate = hostRate;
  decimation = 1;
  if (hostRate > kDecimateAbove) {
    const int32_t r = static_cast<int32_t>(hostRate);
    // Finds a divisor that keeps the working rate at 50000 or more. At 120000, q is 2 and the rate
    // becomes 60000. At 192000, q is 3 and is raised to the power of two 4; that would leave
    // 48000, so the check below halves it to 2 and the rate becomes 96000.
    const int32_t q = r / 50000;
    int32_t d = q;
    if (r >= 150000) {
      d = 1;
      while (d < q) d <<= 1;
    }
    if (hostRate / d < 50000) d /= 2;
    decimation = std::max(d, 1);
    const double filterRate = static_cast<float>(hostRate);
    SetupLowPass(state.antiAliasFilters, kAntiAliasFrequency, filterRate);
  }
  workingRate = hostRate / decimation;

  fftSize = n;
  fft.SetSize(n);
  fft.AllocateWorkBuffer();

  const double resolution = std::clamp(timeResolution, 0.0, 1.0);
  // The window is at least 20 ms long, or the whole frame if that is shorter, and timeResolution
  // shrinks it from n towards that minimum by a squared curve. With n 4096 at 48000 Hz, e is 960;
  // a resolution of 0 gives 4096, 0.5 gives 960 + 784 = 1744, and 1 gives 960.
  const int32_t e = std::min(n, static_cast<int32_t>(workingRate * 0.02));
  const double spread = (1.0 - resolution) * (1.0 - resolution);
  int32_t length = e + static_cast<int32_t>(spread * (n - e));
  length = std::max(std::min(length, n), e);
  length = std::max(length, 1);
  // The window is rebuilt only for a new length and keeps its current type, so a change of type
  // alone is not picked up here.
  if (length != window.length) window.Create(length, window.type, false);
  // Dividing by the window's sum keeps levels comparable when the window length or shape changes.
  // A sum of 0 gives scale 0 and so a silent spectrum instead of a division by zero.
  magnitudeScale = window.sum != 0.0f ? 1.0f / window.sum : 0.0f;

  yanalysis::GrowTo(timeBuffer, n);
  yanalysis::GrowTo(magnitudeBuffer, n / 2);
  yanalysis::GrowTo(antiAliasBuffer, kAnalyzerFeedPiece);
  yanalysis::GrowTo(cascadeBuffer, n);
  for (AnalyzerReadout* readout : {&state.guiReadout, &state.feedReadout}) {
    yanalysis::GrowTo(readout->magnitudes, n / 2);
    yanalysis::GrowTo(readout->work, n / 2);
    yanalysis::GrowTo(readout->harmonics, n / 2);
  }

  fullMapper.Setup(n, kDisplayPoints, workingRate, 20.0, topFrequency);
  // A cutoff of 1 at a rate of 4 is a quarter of the sample rate, the new Nyquist limit after
  // halving. It is relative, so the one set of coefficients fits each level whatever its real
  // rate.
  SetupLowPass(state.halfBandFilters, 1.0, 4.0);
  double rate = workingRate;
  for (int32_t k = 0; k < kAnalyzerLevels; ++k) {
    // The levels share the FFT size but halve the rate, so their bins get finer: at 48000 Hz and n
    // 4096 a bin is 11.7 Hz wide on level 0 and 0.73 Hz on level 4. The edge frequencies come from
    // fullMapper, which has to be set up before this loop.
    const int32_t s = LevelFirstPoint(k);
    const int32_t last = LevelLastPoint(k);
    levelMappers[k].Setup(n, last - s + 1, rate, fullMapper.GetFrequency(s),
                          fullMapper.GetFrequency(last));
    rate /= 2;
  }
  // Pairs with the acquire loads in the feed and the readout: whoever sees the pointer also sees
  // the filters and buffers filled in above.
  readerState_.store(&state, std::memory_order_release);
}

void AnalyzerCore::ConfigureChannel(AnalyzerChannel& channel, const AnalyzerChannelConfig& config) {
  YLock guard(&channel.lock, true, true);
  const int32_t n = fftSize;
  // The overlap in samples is rounded down to a multiple of 4: 0.75 of 4096 gives 3072, while 1.0
  // gives 4096 and is then capped at 4092.
  const double overlap = std::clamp(config.overlap, 0.0, 1.0);
  channel.averageTime = config.averageTime;
  // At least four samples of hop, so that framing always advances.
  channel.overlap = std::min(static_cast<int32_t>(n * overlap) & ~3, std::max(n - 4, 0));
  channel.multiLevel = config.multiLevel;
  channel.logDomain = config.logDomain;
  const int32_t levelCount = config.multiLevel ? kAnalyzerLevels : 1;
  for (int32_t kind = 0; kind < kStatisticKindCount; ++kind) {
    for (int32_t k = 0; k < levelCount; ++k) {
      // A statistic that stays enabled keeps its object and is only set up again by SetupLevel; a
      // disabled kind is freed. Levels beyond levelCount are left to ReleaseLevel below.
      std::unique_ptr<SpectrumStatistic>& slot = channel.statistics[k * kStatisticKindCount + kind];
      if (!config.kinds[kind]) {
        slot.reset();
      } else if (!slot) {
        slot.reset(SpectrumStatistic::Create(kind));
      }
    }
  }
  double rate = workingRate;
  const double hop = std::max((1.0 - overlap) * n, 1.0);
  for (int32_t k = 0; k < levelCount; ++k) {
    const double framesPerSecond = rate / hop;
    // Turns the averaging time into frames per level, so that the levels cover about the same
    // time. At 48000 Hz with n 4096 and overlap 0.75, the hop is 1024 and level 0 makes 46.9
    // frames a second: 0.3 s gives 14 frames there and 7 on level 1. Below 2 it is a single frame,
    // and the cap keeps the conversion to an integer in range.
    const double wanted = config.averageTime * framesPerSecond;
    const int32_t frames = wanted < 2 ? 1 : static_cast<int32_t>(std::min(wanted, 1e6));
    channel.SetupLevel(k, frames, n, framesPerSecond);
    rate /= 2;
  }
  for (int32_t k = levelCount; k < kAnalyzerLevels; ++k) channel.ReleaseLevel(k);
  for (YBiquadState& s : channel.antiAlias) s = YBiquadState{};
  channel.decimationPhase = 0;
}

// Clears only what the statistics have gathered. Partly filled frames, filter states and the
// decimation phase stay, so the stream runs on without a break.
void AnalyzerCore::ResetChannel(AnalyzerChannel& channel) {
  YLock guard(&channel.lock, true, true);
  const int32_t levelCount = channel.multiLevel ? kAnalyzerLevels : 1;
  for (int32_t k = 0; k < levelCount; ++k) {
    for (int32_t kind = 0; kind < kStatisticKindCount; ++kind) {
      if (SpectrumStatistic* s = channel.GetStatistic(k, kind)) s->Reset();
    }
  }
}

void AnalyzerCore::FeedChannel(AnalyzerChannel& channel, const float* samples, int32_t n) {
  if (!channel.IsSetUp() || samples == nullptr) return;
  AnalyzerReaderState* state = readerState_.load(std::memory_order_acquire);
  if (state == nullptr) return;
  if (decimation < 2) {
    AppendToLevel0(channel, samples, n);
    return;
  }
  const int32_t d = decimation;
  float* filtered = antiAliasBuffer.data;
  while (n > 0) {
    const int32_t piece = std::min(n, kAnalyzerFeedPiece);
    CopySane(samples, filtered, piece);
    // The filter has to see each sample, also those dropped afterwards, or its memory would not
    // match the stream.
    ProcessSections(state->antiAliasFilters, channel.antiAlias, filtered, filtered, piece);
    // Keep every d-th sample of the continuous stream: the phase carries over to the next
    // piece and the next block.
    int32_t kept = 0;
    // With d 4 and a piece of 10 samples, 0, 4 and 8 are kept and i stops at 12, so the next piece
    // starts at its sample 2. Writing in place works because kept never runs ahead of i.
    int32_t i = channel.decimationPhase;
    for (; i < piece; i += d) filtered[kept++] = filtered[i];
    channel.decimationPhase = i - piece;
    AppendToLevel0(channel, filtered, kept);
    samples += piece;
    n -= piece;
  }
}

// Zeros go straight into the level 0 frame, past the anti-alias filter and the decimation, so n
// counts samples at the working rate and not at the host rate.
void AnalyzerCore::FeedZeros(AnalyzerChannel& channel, int32_t n) {
  if (!channel.IsSetUp()) return;
  AnalyzerLevel& level = channel.levels[0];
  while (n > 0) {
    const int32_t piece = std::min(n, level.size - level.fill);
    std::fill(level.frame.data + level.fill, level.frame.data + level.fill + piece, 0.0f);
    level.fill += piece;
    n -= piece;
    if (level.fill >= level.size) ProcessFrame(channel, 0);
  }
}

void AnalyzerCore::AppendToLevel0(AnalyzerChannel& channel, const float* samples, int32_t n) {
  AnalyzerLevel& level = channel.levels[0];
  while (n > 0) {
    const int32_t piece = std::min(n, level.size - level.fill);
    CopySane(samples, level.frame.data + level.fill, piece);
    level.fill += piece;
    samples += piece;
    n -= piece;
    // ProcessFrame leaves fill at the overlap, which is below the size, so the loop always finds
    // room again. A long block can complete several frames: with size 4096 and overlap 3072, one
    // for every 1024 new samples.
    if (level.fill >= level.size) ProcessFrame(channel, 0);
  }
}

void AnalyzerCore::CascadeToNextLevel(AnalyzerChannel& channel, int32_t k) {
  AnalyzerLevel& level = channel.levels[k];
  AnalyzerLevel& next = channel.levels[k + 1];
  AnalyzerReaderState* state = readerState_.load(std::memory_order_acquire);
  if (next.size == 0 || state == nullptr) return;
  const int32_t h = channel.overlap;
  // Samples before h are the overlap carried over from the previous frame; passing them on again
  // would repeat them in the next level's stream.
  const float* source = level.frame.data + h;
  int32_t remaining = level.size - h;
  while (remaining >= 2) {
    const int32_t m = std::min(next.size - next.fill, remaining / 2);
    ProcessSections(state->halfBandFilters, level.halfBand, source, cascadeBuffer.data, 2 * m);
    float* target = next.frame.data + next.fill;
    for (int32_t i = 0; i < m; ++i) target[i] = cascadeBuffer.data[2 * i];
    next.fill += m;
    source += 2 * m;
    remaining -= 2 * m;
    // This can recurse down to the last level, and each depth reuses cascadeBuffer. That works
    // because the kept samples have already been copied into the next frame.
    if (next.fill >= next.size) ProcessFrame(channel, k + 1);
  }
}

void AnalyzerCore::ProcessFrame(AnalyzerChannel& channel, int32_t k) {
  AnalyzerLevel& level = channel.levels[k];
  const int32_t n = level.size;
  // Has to come before the transform: the deeper frames it completes use the same time and
  // magnitude buffers. It also needs the frame still whole, before the overlap is moved to the
  // front.
  if (k + 1 < kAnalyzerLevels && channel.multiLevel) CascadeToNextLevel(channel, k);

  // A window shorter than the frame covers only its start and the rest is filled with zeros, so
  // the transform still yields n / 2 bins for the mappers.
  const int32_t length = std::min(window.length, n);
  const float* w = window.GetData();
  float* time = timeBuffer.data;
  for (int32_t i = 0; i < length; ++i) time[i] = level.frame.data[i] * w[i];
  std::fill(time + length, time + n, 0.0f);
  fft.Forward(time);

  {
    // The statistics and the listeners need the channel lock; a frame that meets a reader
    // still moves on, it only leaves the statistics as they were.
    ChannelTry held(channel);
    if (held.IsHeld()) {
      ProcessSpectrum(channel, time, k);
      // Listeners hear of level 0 frames only, after the statistics have taken the frame in and
      // with the channel lock still held.
      if (k == 0) {
        for (int32_t i = 0; i < channel.listeners.count; ++i) channel.listeners[i]->OnFrame(channel);
      }
    }
  }

  const int32_t h = channel.overlap;
  // The last h samples become the start of the next frame. The ranges may overlap, which std::move
  // allows because the target begins before the source.
  std::move(level.frame.data + (n - h), level.frame.data + n, level.frame.data);
  level.fill = h;
}

void AnalyzerCore::PeakFilter(float* m, int32_t bins) const {
  float maximum = m[0];
  for (int32_t i = 1; i < bins; ++i) maximum = std::max(maximum, m[i]);
  // Both settings become linear factors: a threshold of -40 dB is 0.01 of the largest bin, and a
  // peakDetection of 0.5 scales bins between peaks by 0.001.
  const float threshold = static_cast<float>(maximum * std::pow(10.0, peakDetectionThreshold / 20));
  const float factor = static_cast<float>(std::pow(10.0, -6 * peakDetection));
  const int32_t end = std::max(bins, 5) - 2;
  int32_t previous = 0;
  for (int32_t i = 2; i < end; ++i) {
    const float v = m[i];
    // A peak needs two rising bins before it and two falling ones after it, so end stops two short
    // of the last bin. The caller's test for n of at least 10 guarantees the five bins this reads.
    if (v > threshold && m[i - 2] < m[i - 1] && m[i - 1] < v && v > m[i + 1] && m[i + 1] > m[i + 2]) {
      for (int32_t j = previous + 1; j < i; ++j) m[j] *= factor;
      previous = i;
    }
  }
  // Lowers the bins after the last peak. Without any peak, previous is still 0 and everything but
  // bin 0 is lowered.
  for (int32_t j = previous + 1; j < bins; ++j) m[j] *= factor;
}

void AnalyzerCore::ProcessSpectrum(AnalyzerChannel& channel, float* spectrum, int32_t k) {
  const int32_t n = channel.levels[k].size;
  const int32_t bins = n / 2;
  float* m = magnitudeBuffer.data;
  spectrum[1] = 0.0f;
  m[0] = std::fabs(spectrum[0]) * magnitudeScale;
  for (int32_t i = 1; i < bins; ++i) {
    m[i] = std::hypot(spectrum[2 * i], spectrum[2 * i + 1]) * magnitudeScale;
  }
  // The peak filter compares and scales linear magnitudes, so it has to run before the logarithm.
  if (peakDetection > 1e-10 && n >= 10) PeakFilter(m, bins);
  if (channel.logDomain) {
    // The floor turns silence into about -23 instead of minus infinity, which an average could not
    // get rid of. ReadSpectrum undoes the logarithm with exp.
    for (int32_t i = 0; i < bins; ++i) m[i] = std::log(std::max(m[i], 1e-10f));
  }
  const YSpectrumRecord record{m, magnitudeBuffer.capacity, bins};
  for (int32_t kind = 0; kind < kStatisticKindCount; ++kind) {
    if (SpectrumStatistic* s = channel.GetStatistic(k, kind)) s->Process(record);
  }
}

// ---- readout ----

void AnalyzerCore::GetSpectrum(int32_t channel, float* out, int32_t kind, double deharmonize) {
  AnalyzerChannel& target = GetChannel(channel);
  // The channel lock comes first and the readout lock second; keep that order wherever both are
  // taken. While a read holds the channel, frames that complete do not reach its statistics.
  YLock channelGuard(&target.lock, true, true);
  YLock readoutGuard(&readoutLock, true, true);
  AnalyzerReaderState* state = readerState_.load(std::memory_order_acquire);
  if (state == nullptr) {
    // Nothing was ever set up: there is no analysis to read.
    std::fill(out, out + kDisplayPoints, 0.0f);
    return;
  }
  ReadSpectrum(target, out, kind, deharmonize, state->guiReadout);
}

// The caller holds the channel lock, and the readout provides the scratch memory, so two readers
// need separate readouts. The output is zeroed first, so each early return leaves a flat zero
// curve.
void AnalyzerCore::ReadSpectrum(AnalyzerChannel& channel, float* out, int32_t kind,
                                double deharmonize, AnalyzerReadout& readout) {
  std::fill(out, out + kDisplayPoints, 0.0f);
  if (kind < 0 || kind >= kStatisticKindCount || !channel.IsSetUp()) return;
  const int32_t bins = fftSize / 2;
  if (bins < 1 || readout.magnitudes.count < bins) return;
  float* m = readout.magnitudes.data;
  YSpectrumRecord record{m, readout.magnitudes.capacity, bins};
  // Brings one statistic into m as linear magnitudes. Deharmonize relies on that, so it comes
  // after the exp.
  auto fetch = [&](SpectrumStatistic* s) {
    s->GetResult(record);
    if (channel.logDomain) {
      for (int32_t i = 0; i < bins; ++i) m[i] = std::exp(m[i]);
    }
    Deharmonize(m, bins, deharmonize, readout.harmonics.data);
  };
  if (!channel.multiLevel) {
    SpectrumStatistic* s = channel.GetStatistic(0, kind);
    if (s == nullptr) return;
    fetch(s);
    fullMapper.Map(m, out, true, false, readout.work.data);
    return;
  }
  float* t = readout.join;
  for (int32_t k = 0; k < kAnalyzerLevels; ++k) {
    SpectrumStatistic* s = channel.GetStatistic(k, kind);
    if (s == nullptr || channel.levels[k].size == 0) continue;
    fetch(s);
    std::fill(t, t + kDisplayPoints, 0.0f);
    const int32_t start = LevelFirstPoint(k);
    const int32_t last = LevelLastPoint(k);
    levelMappers[k].Map(m, t + start, true, false, readout.work.data);
    // The levels are blended as logarithms: weighted logs are summed and exp at the end turns the
    // sum back, which makes the crossfade geometric.
    for (int32_t i = 0; i < kDisplayPoints; ++i) t[i] = std::log(std::max(t[i], 1e-10f));
    if (k > 0) {
      const float offset = static_cast<float>(k * kLevelLogOffset);
      for (int32_t i = start; i <= last; ++i) t[i] += offset;
    }
    if (k < 4) {
      // Fade in over b(k+2) .. b(k+1).
      const int32_t c = kBoundaries[k + 1] - start + 1;
      // In each overlap this fade-in and the lower neighbour's fade-out use the same c, so their
      // weights add up to 1. Between points 613 and 818, c is 206: at point 716 levels 0 and 1
      // count half each. Level 4 has no level below it and skips the fade-in.
      for (int32_t j = 0; j < c; ++j) t[start + j] *= static_cast<float>(static_cast<double>(j) / c);
    }
    if (k > 0) {
      // Fade out over b(k+1) .. b(k).
      const int32_t fadeStart = kBoundaries[k + 1];
      const int32_t c = last - fadeStart + 1;
      for (int32_t j = 0; j < c; ++j) {
        t[fadeStart + j] *= static_cast<float>(1.0 - static_cast<double>(j) / c);
      }
    }
    for (int32_t i = start; i <= last; ++i) out[i] += t[i];
  }
  for (int32_t i = 0; i < kDisplayPoints; ++i) out[i] = std::exp(out[i]);
}

// Scales each bin by how much energy lies around its second and then its third multiple, so bins
// without such overtones sink. The largest value is restored at the end, which leaves the overall
// level as it was. Very quiet spectra are returned unchanged.
void AnalyzerCore::Deharmonize(float* m, int32_t n, double a, float* scratch) {
  if (a <= 1e-10 || n < 1) return;
  float m0 = m[0];
  for (int32_t i = 1; i < n; ++i) m0 = std::max(m0, m[i]);
  if (m0 <= 1e-5f) return;
  float stack[1024];
  YScratchBuffer* pooled = nullptr;
  float* g = scratch;
  if (g == nullptr) {
    if (n <= 1024) {
      g = stack;
    } else {
      // Only for a caller without scratch memory and more than 1024 bins. The buffer is released
      // below, so no return may be added in between.
      pooled = YScratchBuffer::Acquire(n * static_cast<int32_t>(sizeof(float)));
      g = pooled->data;
    }
  }
  // The sums have to read the original values, since m is changed bin by bin and in two passes.
  std::copy(m, m + n, g);
  // The factor for a bin without overtones: a strength of 0.1 gives about 0.185, and 1 gives 0.
  const float v = static_cast<float>(std::pow(1.0 - a, 16));
  for (int32_t h = 2; h <= 3; ++h) {
    const int32_t top = n - 2 < h ? 1 : (n - 2) / h + 1;
    for (int32_t k = 1; k <= top && k < n; ++k) {
      float s = 0.0f;
      // For h 2 and k 10 this adds bins 19 and 20, for h 3 bins 28 to 30. The test against n cuts
      // off a group that reaches past the end.
      for (int32_t j = h * k - h + 1; j <= h * k; ++j) {
        if (j < n) s += g[j];
      }
      m[k] *= v + (1 - v) * s;
    }
    m[0] *= v;
    // The multiples of these bins lie beyond the spectrum, so they count as having no overtones.
    for (int32_t k = top + 1; k < n; ++k) m[k] *= v;
  }
  if (pooled != nullptr) YScratchBuffer::Release(pooled);
  float m1 = m[0];
  for (int32_t i = 1; i < n; ++i) m1 = std::max(m1, m[i]);
  // Avoids dividing by almost nothing when the scaling has removed practically everything; the
  // bins then stay as they are.
  if (m1 > 1e-20f) {
    const float factor = m0 / m1;
    for (int32_t i = 0; i < n; ++i) m[i] *= factor;
  }
}
