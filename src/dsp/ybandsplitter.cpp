#include "dsp/ybandsplitter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "dsp/yscratchbuffer.h"
#include "dsp/yvectorprimitives.h"

namespace {

// 20 / ln 10 rounded to float: natural logarithms of levels become dB.
constexpr float kNepersToDb = 8.68588924407959f;
// ln 10 / 20: dB become natural-logarithm gains.
constexpr double kDbToNepers = 0.115129254758358;
// Levels are clipped from below before they are taken to dB (about -300 dB).
constexpr float kLevelFloor = 1e-15f;

template <typename T, int N, YArrayHeap H>
void SetCountUninitialised(YArray<T, N, H>& array, int64_t n) {
  if (n > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  const int32_t count = static_cast<int32_t>(std::max<int64_t>(n, 0));
  array.count = 0;
  array.SetCapacity(YArray<T, N, H>::FittedCapacity(count));
  array.count = count;
}

// n zero elements, in zeroed storage where it must change: a detector made ready ahead keeps
// its ring out of the resident memory until its first frame.
template <typename T, int N, YArrayHeap H>
void SetCountZeroedChecked(YArray<T, N, H>& array, int64_t n) {
  if (n > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  array.SetCountZeroed(static_cast<int32_t>(std::max<int64_t>(n, 0)));
}

// One term of a band gain: min(x, 0), where a NaN (0 x infinity at a slope of 0 or infinity)
// takes the value the term tends to in both cases, -6 dB.
inline double EdgeTerm(double x) {
  if (std::isnan(x)) return -6.0;
  return x < 0.0 ? x : 0.0;
}

// The first k from `from` on whose x[k] is not below edge (a NaN is not), else n.
int32_t FirstNotBelow(const float* x, int32_t from, int32_t n, float edge) {
  const __m128 e = _mm_set1_ps(edge);
  const auto notBelow = [&](int32_t k) { return _mm_cmpnlt_ps(_mm_loadu_ps(x + k), e); };
  int32_t k = from;
  for (; k + 16 <= n; k += 16) {
    const __m128 any = _mm_or_ps(_mm_or_ps(notBelow(k), notBelow(k + 4)), _mm_or_ps(notBelow(k + 8), notBelow(k + 12)));
    if (_mm_movemask_ps(any) != 0) break;
  }
  for (; k + 4 <= n; k += 4) {
    if (_mm_movemask_ps(notBelow(k)) != 0) break;
  }
  for (; k < n; ++k) {
    if (!(x[k] < edge)) return k;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// YSpectralSplitterSettings

YSpectralSplitterSettings::YSpectralSplitterSettings(const YSpectralSplitterSettings& other) {
  *this = other;
}

YSpectralSplitterSettings& YSpectralSplitterSettings::operator=(
    const YSpectralSplitterSettings& other) {
  if (&other == this) return *this;
  mode = other.mode;
  channels = other.channels;
  maximumChannels = other.maximumChannels;
  fftSize = other.fftSize;
  bandCount = other.bandCount;
  sampleRate = other.sampleRate;
  overlap = other.overlap;
  SetCountUninitialised(splitLevels, other.splitLevels.count);
  std::copy(other.splitLevels.begin(), other.splitLevels.end(), splitLevels.begin());
  levelSlope = other.levelSlope;
  tone = other.tone;
  smoothing = other.smoothing;
  transientTime = other.transientTime;
  transientRelease = other.transientRelease;
  maximumBlock = other.maximumBlock;
  spreadPeaks = other.spreadPeaks;
  return *this;
}

// ---------------------------------------------------------------------------------------
// YBandTable

void YBandTable::Setup(int32_t bands, const YArray<double, 8>& splitLevels, double levelSlope) {
  bandCount = std::max(bands, 0);
  slope = std::abs(levelSlope);
  SetCountUninitialised(upperEdges, bandCount);
  SetCountUninitialised(lowerEdges, bandCount);
  std::fill(upperEdges.begin(), upperEdges.end(), 0.0);
  std::fill(lowerEdges.begin(), lowerEdges.end(), 0.0);
  for (int32_t j = 0; j < bandCount - 1; ++j) {
    const double split = j < splitLevels.count ? splitLevels[j] : 0.0;
    upperEdges[j] = split + 6.0 / slope;
    lowerEdges[j] = split - 6.0 / slope;
  }
}

void YBandTable::ApplyLevelGain(int32_t band, const float* in, float* out, int32_t n, const float* level) const {
  constexpr double kDecibelToExponent = 0.11512925464970228;
  for (int32_t i = 0; i < n; ++i) {
    const auto gainDb = static_cast<float>(GainDb(band, level[i]));
    out[i] = in[i] * static_cast<float>(std::exp(gainDb * kDecibelToExponent));
  }
}

double YBandTable::GainDb(int32_t band, double levelDb) const {
  if (band < 0 || band >= bandCount) return 0.0;
  double gain = 0.0;
  for (int32_t j = 0; j < band; ++j) gain += EdgeTerm((levelDb - upperEdges[j]) * slope);
  for (int32_t j = band; j < bandCount - 1; ++j)
    gain += EdgeTerm((lowerEdges[j] - levelDb) * slope);
  return gain;
}

void YBandTable::GainsDb(int32_t band, const float* levelDb, double* out, int32_t n) const {
  std::fill(out, out + std::max(n, 0), 0.0);
  if (band < 0 || band >= bandCount) return;
  for (int32_t j = 0; j < band; ++j) {
    const double edge = upperEdges[j];
    for (int32_t i = 0; i < n; ++i) out[i] += EdgeTerm((levelDb[i] - edge) * slope);
  }
  for (int32_t j = band; j < bandCount - 1; ++j) {
    const double edge = lowerEdges[j];
    for (int32_t i = 0; i < n; ++i) out[i] += EdgeTerm((edge - levelDb[i]) * slope);
  }
}

// ---------------------------------------------------------------------------------------
// YFrameHistory

void YFrameHistory::SetLayout(int32_t groupCount, int32_t rowCount, int32_t rowStride,
                              int32_t length) {
  const int32_t g = std::max(groupCount, 0);
  const int32_t r = std::max(rowCount, 0);
  const int32_t s = std::max(rowStride, r);
  const int32_t l = std::max(length, 0);
  const int64_t total = int64_t{g} * r;
  if (g == groups && r == rowsPerGroup && s == stride && l == rowLength && total == realRows &&
      rows.count == int64_t{g} * s) {
    return;
  }
  if (total > (int64_t{1} << 30) || total * l > (int64_t{1} << 30)) {
    yarray::ThrowCapacityOverflow();
  }
  if (total != realRows || l > allocatedRowLength) {
    // A layout that fits the block (one made at set-up for the longest block) takes it as it
    // is, zeroed as a new one would be: the audio thread never allocates for it.
    const int64_t floats = total * l;
    bool zeroed = false;
    if (floats > capacity) {
      yarray::HeapFree(block, true);
      block = nullptr;
      capacity = 0;
      realRows = 0;
      allocatedRowLength = 0;
      if (floats > 0) {
        // Zero as it comes: a history made ready and not yet run keeps its pages untouched.
        block = static_cast<float*>(yarray::HeapAllocateZeroed(static_cast<size_t>(floats) * sizeof(float), true));
        capacity = floats;
        zeroed = true;
      }
    }
    if (block != nullptr && !zeroed) std::fill(block, block + floats, 0.0f);
    realRows = static_cast<int32_t>(total);
    allocatedRowLength = l;
  }
  groups = g;
  rowsPerGroup = r;
  stride = s;
  rowLength = l;
  SetCountUninitialised(rows, int64_t{g} * s);
  std::fill(rows.begin(), rows.end(), nullptr);
  if (block == nullptr) return;
  for (int32_t group = 0; group < g; ++group) {
    for (int32_t row = 0; row < r; ++row) {
      rows[group * s + row] = block + (int64_t{group} * r + row) * l;
    }
  }
}

void YFrameHistory::SetSize(int32_t count, int32_t step) { SetLayout(1, count, count, step); }

void YFrameHistory::Free() {
  realRows = 0;
  rowLength = 0;
  groups = 0;
  rowsPerGroup = 0;
  stride = 0;
  allocatedRowLength = 0;
  capacity = 0;
  rows.Free();
  yarray::HeapFree(block, true);
  block = nullptr;
}

// ---------------------------------------------------------------------------------------
// YBinTransientBank

double YBinTransientBank::Threshold(double s) {
  return ((((((6571.60321045 * s - 4340.17949486) * s + 1110.73858786) * s - 139.423931897) * s +
            9.19609538838) *
               s -
           0.354776623542) *
              s +
          0.01040297688);
}

void YBinTransientBank::Setup(int32_t bins, double transientTime, double transientRelease, double frames) {
  time = transientTime;
  release = transientRelease;
  frameRate = frames;
  rateFactor = frames / 44100.0;
  // Truncation as the processor converts: a product out of range (or NaN) gives the lowest
  // int32, and so a length of 1.
  const int32_t ring = std::max(1, _mm_cvttsd_si32(_mm_set_sd(time * frames)));
  const int32_t count = std::max(bins, 0);
  if (count != binCount) SetCountZeroedChecked(held, count);
  if (ring != length || count != binCount) {
    SetCountZeroedChecked(window, int64_t{ring} * count);
    SetCountZeroedChecked(sum, count);
    position = 0;
    length = ring;
    binCount = count;
  }
  reciprocalLength = 1.0 / length;
  threshold = Threshold(time);
  const double releaseFrames = frames * release;
  decay = std::abs(releaseFrames) < 1e-10 ? 0.0 : std::exp(-1.0 / releaseFrames);
}

void YBinTransientBank::Clear() {
  std::fill(window.begin(), window.end(), 0.0f);
  std::fill(sum.begin(), sum.end(), 0.0);
  std::fill(held.begin(), held.end(), 0.0);
  position = 0;
}

void YBinTransientBank::Process(float* level) {
  if (length < 1 || binCount < 1) return;
  if (position < 0 || position >= length) position = 0;
  // Below the level floor a held value changes no output (the level is clipped to the floor
  // either way, now and in every later frame), so it is dropped rather than decayed through
  // the denormals; a NaN (from a threshold of 0) is dropped with it.
  TransientRise(level, window.data + int64_t{position} * binCount, sum.data, held.data, binCount, reciprocalLength,
                rateFactor, threshold, decay, static_cast<double>(kLevelFloor));
  if (++position >= length) position = 0;
}

void YBinTransientBank::ProcessToLogs(float* level, float floor, float scale) {
  if (length < 1 || binCount < 1) return;
  if (position < 0 || position >= length) position = 0;
  TransientRiseLogs(level, window.data + int64_t{position} * binCount, sum.data, held.data, binCount,
                    reciprocalLength, rateFactor, threshold, decay, static_cast<double>(kLevelFloor), floor, scale);
  if (++position >= length) position = 0;
}

// ---------------------------------------------------------------------------------------
// YSpectralSplitter

YSpectralSplitter::YSpectralSplitter() = default;

YSpectralSplitter::~YSpectralSplitter() {
  detectors.Clear();
  bandOutput.Free();
  settings.splitLevels.Free();
}

void YSpectralSplitter::Configure(const YSpectralSplitterSettings& newSettings) {
  settings = newSettings;
  const int32_t channelCount = std::max(settings.channels, 0);
  const int32_t bands = std::max(settings.bandCount, 0);
  inputGroups = 1;
  outputGroups = bands;
  channels = channelCount;
  stride = std::max(channelCount, settings.maximumChannels);
  frameSize = settings.fftSize;
  overlap = settings.overlap;
  YSTFTProcessor::Recalculate();
  bandTable.Setup(bands, settings.splitLevels, settings.levelSlope);
  if (settings.mode == kSpectralSplitTransient) ConfigureDetectors();
  if (settings.maximumBlock > 0) bandOutput.SetLayout(outputGroups, channels, stride, settings.maximumBlock);
}

void YSpectralSplitter::ConfigureDetectors() {
  if (detectors.count > channels) detectors.SetCount(channels, false);
  while (detectors.count < channels) {
    auto bank = std::make_unique<YBinTransientBank>();
    detectors.Add(bank.get());
    bank.release();
  }
  const int32_t n = frameSize;
  const double frames = n < 2 ? 0.0 : settings.sampleRate / GetHop();
  const int32_t bins = n < 2 ? 0 : n / 2;
  for (YBinTransientBank* bank : detectors) {
    bank->Setup(bins, settings.transientTime, settings.transientRelease, frames);
  }
}

void YSpectralSplitter::ResetAll() {
  Reset();
  for (YBinTransientBank* bank : detectors) bank->Clear();
}

void YSpectralSplitter::Process(int32_t band, const float* const* inputs, float* const* outputs,
                                int32_t count) {
  // Band 0's outputs are the caller's arrays of this call, so the frames write them straight
  // instead of its rows, which are then not copied.
  constexpr int32_t kDirectRows = 64;
  bool direct = false;
  if (band == 0) {
    bandOutput.SetLayout(outputGroups, channels, stride, count);
    float* const* rows = bandOutput.rows.count > 0 ? bandOutput.rows.data : nullptr;
    float* targets[kDirectRows];
    direct = rows != nullptr && outputs != nullptr && count > 0 && outputGroups > 0 && bandOutput.groups > 0 &&
             bandOutput.stride == stride && bandOutput.rowLength >= count && bandOutput.rows.count <= kDirectRows;
    for (int32_t c = 0; direct && c < channels; ++c) direct = rows[c] != nullptr;
    if (direct) {
      std::copy(rows, rows + bandOutput.rows.count, targets);
      for (int32_t c = 0; c < channels; ++c) targets[c] = outputs[c];
      rows = targets;
    }
    YSTFTProcessor::Process(inputs, rows, count);
  }
  if (outputs == nullptr || count < 1 || direct) return;
  const bool known =
      band >= 0 && band < outputGroups && band < bandOutput.groups && bandOutput.stride == stride;
  const int32_t available = known ? std::min(count, bandOutput.rowLength) : 0;
  for (int32_t c = 0; c < channels; ++c) {
    float* out = outputs[c];
    if (out == nullptr) continue;
    const float* row = available > 0 ? bandOutput.GetRow(band * stride + c) : nullptr;
    const int32_t copied = row != nullptr ? available : 0;
    if (copied > 0) std::memcpy(out, row, sizeof(float) * static_cast<size_t>(copied));
    std::fill(out + copied, out + count, 0.0f);
  }
}

bool YSpectralSplitter::ProcessBands(const float* const* inputs, float* const* outputs, int32_t outputStride,
                                     int32_t count) {
  constexpr int32_t kDirectRows = 64;
  const int64_t rowCount = int64_t{outputGroups} * stride;
  if (outputs == nullptr || count < 1 || outputGroups < 1 || channels < 1 || stride < channels ||
      outputStride < channels || rowCount > kDirectRows) {
    return false;
  }
  // An output that overlapped another would keep the samples of whichever the frames write
  // last, where the calls of Process leave each band's own in it after the band's call.
  float* targets[kDirectRows];
  uintptr_t starts[kDirectRows];
  int32_t given = 0;
  const uintptr_t span = sizeof(float) * static_cast<size_t>(count);
  std::fill(targets, targets + rowCount, nullptr);
  for (int32_t d = 0; d < outputGroups; ++d) {
    for (int32_t c = 0; c < channels; ++c) {
      float* out = outputs[d * outputStride + c];
      if (out == nullptr) return false;
      const auto at = reinterpret_cast<uintptr_t>(out);
      for (int32_t k = 0; k < given; ++k) {
        if (at < starts[k] + span && starts[k] < at + span) return false;
      }
      starts[given++] = at;
      targets[d * stride + c] = out;
    }
  }
  YSTFTProcessor::Process(inputs, targets, count);
  return true;
}

void YSpectralSplitter::OnFrame(float* const* inSpectra, float* const* outSpectra, int32_t n) {
  if (n < 2) {
    weightedOutputs = false;
    for (int32_t d = 0; d < outputGroups; ++d) {
      for (int32_t c = 0; c < channels; ++c) {
        float* out = outSpectra[d * stride + c];
        if (out != nullptr) std::fill(out, out + n, 0.0f);
      }
    }
    return;
  }
  // Each band's spectrum is the input's pairs times the gains WriteBands leaves in its upper
  // half, formed as the inverse transform reads them; a caller other than Process gets the
  // spectra themselves.
  const bool weighted = weightsAccepted;
  weightedOutputs = weighted;
  const int32_t bins = n / 2;
  // Two arrays of N/2 floats: level and work.
  YScratchBufferGuard scratch(4 * n);
  float* level = scratch.GetData();
  float* work = level + bins;
  const float normalise = static_cast<float>(std::sqrt(1.0 / n));
  const bool transient = settings.mode == kSpectralSplitTransient;
  for (int32_t c = 0; c < channels; ++c) {
    const float* spectrum = inSpectra[c];
    // The level of each of the N/2 values of the packed layout (DC and Nyquist form the
    // first pair, so they share one level and one gain), normalised.
    PairMagnitudesScaled(level, spectrum, bins, normalise);
    // The tone tilts the levels before they are measured.
    if (std::abs(settings.tone) >= 1e-10) {
      YVectorKernels::SpectralTilt(level, level, bins, settings.tone, settings.sampleRate);
    }
    // Smoothing across bins, into scratch and back (the boxcar reads and writes apart).
    if (settings.smoothing > 0) {
      YVectorKernels::MovingAverage(work, level, bins, settings.smoothing, true);
      std::memcpy(level, work, sizeof(float) * static_cast<size_t>(bins));
    }
    // In transient mode a bin's level becomes its held rise. Clipped from below (about -300
    // dB), to dB: in the detectors' pass over the bins where they run.
    if (transient && c < detectors.count && detectors[c]->binCount == bins) {
      detectors[c]->ProcessToLogs(level, kLevelFloor, kNepersToDb);
    } else {
      FlooredLogFloats(level, level, bins, kLevelFloor, kNepersToDb);
      if (!transient && settings.spreadPeaks) SpreadPeaks(level, work, bins);
    }
    WriteBands(level, bins, c, outSpectra);
    if (!weighted) {
      for (int32_t d = 0; d < outputGroups; ++d) {
        float* out = outSpectra[d * stride + c];
        if (out == nullptr || (d < 64 && ((silentGroups >> d) & 1) != 0)) continue;
        // The gains out of the way of the pairs written over them.
        std::memcpy(work, out + bins, sizeof(float) * static_cast<size_t>(bins));
        ScalePairs(out, spectrum, work, bins);
      }
    }
  }
}

// A steady tone spreads over the bins around its peak, down the window's side lobes, and the
// bins of its side lobes lie below the split level its peak is above: split bin by bin, they
// went to the band below, which cut the tone's spread at every frame and put sidebands at the
// frame rate beside it (-36 dB when that band was muted). So every bin within the side lobes
// that matter of a peak at or above the first split's upper edge takes that peak's level (the
// louder one where two reach it). Noise seldom peaks that far above the split, so its bins
// keep their own levels.
void YSpectralSplitter::SpreadPeaks(float* level, float* work, int32_t bins) const {
  // The Hann window's side lobes are 70 dB down eleven bins from the peak.
  constexpr int32_t kReach = 12;
  if (bandTable.bandCount < 2 || bins < 3) return;
  const float edge = static_cast<float>(bandTable.upperEdges.data[0]);
  // The bins below the edge are passed over in vectors, and a frame without a bin at or above
  // it (most frames of noise) needs no copy of its levels: the bin by bin test of every level
  // was most of the spread's cost.
  int32_t k = FirstNotBelow(level, 0, bins, edge);
  if (k >= bins) return;
  std::memcpy(work, level, sizeof(float) * static_cast<size_t>(bins));
  for (; k < bins; k = FirstNotBelow(work, k + 1, bins, edge)) {
    const float peak = work[k];
    if ((k > 0 && work[k - 1] > peak) || (k + 1 < bins && work[k + 1] > peak)) continue;
    const int32_t from = std::max(k - kReach, 0), to = std::min(k + kReach, bins - 1);
    for (int32_t j = from; j <= to; ++j) level[j] = std::max(level[j], peak);
  }
}

// Each band's part of one channel's bins, the phase kept: the bin times the band's gain, the
// magnitude times the gain along the bin's own unit phasor without going through its angle.
// The gains go to the upper half of the band's spectrum buffer, and the inverse transform
// forms the products (weightedOutputs).
// The bands' shares of a bin are scaled to add up to one, so that the bands sum back to the
// input: the soft thresholds alone give each band its share in dB, and near a threshold two
// shares add up to as much as 1.25 (the bands summed up to 2 dB hot). Up to 16 bands the
// shares of all bins come from one kernel call, straight into the rows of the bands that are
// synthesised (a band left out still counts in the others' sum); past 16 bands each is worked
// out where it is needed.
void YSpectralSplitter::WriteBands(const float* level, int32_t bins, int32_t c, float* const* outSpectra) const {
  constexpr int32_t kStoredBands = 16;
  const int32_t bands = std::min(outputGroups, bandTable.bandCount);
  // The gains of group d, or null when no spectrum of it is synthesised.
  const auto rowOf = [&](int32_t d) -> float* {
    float* out = outSpectra[d * stride + c];
    // A band left out of the synthesis (silentGroups) needs no spectrum.
    if (out == nullptr || (d < 64 && ((silentGroups >> d) & 1) != 0)) return nullptr;
    return out + bins;
  };
  if (bands <= kStoredBands) {
    float* rows[kStoredBands];
    bool any = false;
    for (int32_t d = 0; d < bands; ++d) {
      rows[d] = rowOf(d);
      any |= rows[d] != nullptr;
    }
    if (any) {
      BandShareRows(rows, level, bandTable.upperEdges.data, bandTable.lowerEdges.data, bins, bands, bandTable.slope,
                    kDbToNepers);
    }
  } else {
    for (int32_t d = 0; d < bands; ++d) {
      float* gains = rowOf(d);
      if (gains == nullptr) continue;
      for (int32_t j = 0; j < bins; ++j) {
        double sum = 0.0;
        for (int32_t e = 0; e < bands; ++e) sum += std::exp(bandTable.GainDb(e, level[j]) * kDbToNepers);
        const float share = sum > 0.0 ? static_cast<float>(1.0 / sum) : 1.0f;
        gains[j] = static_cast<float>(std::exp(bandTable.GainDb(d, level[j]) * kDbToNepers)) * share;
      }
    }
  }
  // Groups past the bands pass their bins unchanged.
  for (int32_t d = bands; d < outputGroups; ++d) {
    float* gains = rowOf(d);
    if (gains != nullptr) std::fill(gains, gains + bins, 1.0f);
  }
}
