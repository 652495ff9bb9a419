/*
 * Blends an input into a running sum, channel by channel. Setup comes first: it fixes the mode and
 * builds the delay lines, all-pass states or windows which that mode indexes by channel. Process
 * then takes the block in chunks, computes the mode's result from the input and the still unmixed
 * sum into a stack buffer, and mixes that buffer into the sum under one volume law; plain mixing
 * goes straight to the last step. The delay-based modes write a ring and read it back by cubic or
 * windowed-sinc interpolation, using the read geometry Setup left in each line.
 */
#include "dsp/ysignalmerger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/kernels/ykernels.h"

namespace {

// The band-limited read's kernel: a sinc with its cut-off at 0.8314723729548406 of the
// Nyquist frequency under a Kaiser window that reaches 0 just past the table's end.
std::array<double, YFloatDelayLine::kSincTableSize> MakeSincTable() {
  constexpr double kCutoff = 0.8314723729548406;
  constexpr double kBeta = 10.1;
  constexpr double kHalfWidth = 19.25;
  std::array<double, YFloatDelayLine::kSincTableSize> table{};
  // Dividing by the Bessel value at the centre makes the window exactly 1 at distance 0.
  const double norm = std::cyl_bessel_i(0.0, kBeta);
  for (int32_t i = 0; i + 1 < YFloatDelayLine::kSincTableSize; ++i) {
    // The index becomes a distance in taps: entry 128 is one tap away, and entry 2464, one past
    // the end, would be 19.25, the half width at which the window's root reaches 0.
    const double d = i / static_cast<double>(YFloatDelayLine::kSincResolution);
    const double arg = std::numbers::pi * kCutoff * d;
    // The limit value 1 replaces 0 / 0 at the centre.
    const double sinc = i == 0 ? 1.0 : std::sin(arg) / arg;
    const double r = d / kHalfWidth;
    const double window =
        std::cyl_bessel_i(0.0, kBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
    // The factor kCutoff keeps the gain near 1 for low frequencies, since a sinc narrowed in
    // frequency is wider in time and would otherwise sum to about 1 / kCutoff.
    table[i] = kCutoff * sinc * window;
  }
  table[YFloatDelayLine::kSincTableSize - 1] = 0;
  return table;
}

// Made at the first high-quality merger's set-up rather than when the library is loaded: its
// Bessel functions cost a load that never reads that way about as much as a module's set-up.
const double* SincTableData() {
  // A function-local static is built once even if several threads arrive together; the later ones
  // wait for the first.
  static const std::array<double, YFloatDelayLine::kSincTableSize> table = MakeSincTable();
  return table.data();
}

// The kernel at position / 128 taps, interpolated between neighbouring entries.
inline double SincAt(const double* table, double position) {
  // Entry i + 1 is read too, so the position must stay below 2463. ReadSinc stays inside: its
  // farthest tap is at 18 * 128 + x with x below 128, which is under 2432.
  const int32_t i = static_cast<int32_t>(position);
  const double f = position - i;
  return table[i] + f * (table[i + 1] - table[i]);
}

// Frequency (Hz) and Q of the eight pairs of each row.
constexpr double kAllPassPairs[4][8][2] = {
    {{11629.519168, 0.089854},
     {13678.52373, 0.282245},
     {10391.091572, 0.365443},
     {72.411621, 0.289566},
     {14284.124297, 0.186869},
     {16529.744963, 0.106929},
     {15265.468762, 0.432385},
     {222.787805, 0.342432}},
    {{3653.41648, 0.581283},
     {14245.116716, 0.410442},
     {90.659485, 0.26767},
     {3269.131597, 0.781633},
     {5442.672761, 0.558864},
     {18588.652068, 0.356319},
     {313.151032, 0.308785},
     {3217.662235, 0.936966}},
    {{3586.494248, 0.576997},
     {13956.144219, 0.407778},
     {88.003961, 0.278659},
     {3450.337761, 0.764502},
     {5114.922844, 0.549216},
     {18717.670741, 0.344937},
     {296.397423, 0.332946},
     {3492.548474, 0.966604}},
    {{3841.563842, 0.573919},
     {13864.172427, 0.427956},
     {202.512405, 0.237361},
     {3045.122682, 0.791918},
     {4423.872157, 0.555974},
     {18558.467804, 0.348683},
     {592.129864, 0.440726},
     {3797.800371, 0.986079}}};

// A filter state that has taken up a NaN or an infinity would hold it for ever.
inline void ClearIfNotFinite(YBiquadState& s) {
  // One bad member resets all four, because the recursion mixes them and would spread the bad
  // value again at the next sample.
  if (!std::isfinite(s.y1) || !std::isfinite(s.y2) || !std::isfinite(s.x1) ||
      !std::isfinite(s.x2)) {
    s = YBiquadState{};
  }
}

template <typename Array, typename T>
void ResizeValues(Array& array, int32_t count, const T& value) {
  // Emptying first means that entries from an earlier set-up are reset too, not just the added
  // ones.
  array.Clear(false, false);
  for (int32_t i = 0; i < count; ++i) array.Add(value);
}

}  // namespace

// ---- YFloatDelayLine ----

bool YFloatDelayLine::SetLength(int32_t newLength) {
  // An equal length leaves the position and the samples untouched, so a caller that needs a
  // cleared line must do that itself, whatever the return value.
  if (newLength == length) return false;
  requestedLength = newLength;
  const int32_t n = std::max(newLength, 1);
  const int32_t fitted = YFloatArray::FittedCapacity(n);
  if (n > storage.count) {
    // Growing keeps a block that is already large enough.
    if (storage.capacity < n) storage.SetCapacity(fitted);
    storage.count = n;
  } else {
    // The count drops first, or the array would refuse to shrink below it.
    storage.count = n;
    storage.SetCapacity(fitted);
  }
  // The length is stored as asked, not rounded up; only the capacity is fitted. The masked reads
  // need a power of two, so the caller has to choose one, as Setup does.
  length = n;
  position = 0;
  return true;
}

const double* YFloatDelayLine::SincTable() { return SincTableData(); }

// Sums 37 taps around the read point. A tap k places back is k + fraction away and one k places
// ahead is k - fraction away. With fraction 0.25, x is 32 and e is 96, so the first tap ahead is
// looked up at 96 / 128 = 0.75 taps.
float YFloatDelayLine::ReadSinc(int32_t index, double fraction) const {
  const double* table = SincTableData();
  const float* ring = storage.GetData();
  const uint32_t mask = static_cast<uint32_t>(length) - 1;
  const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(index) & mask);
  const double x = fraction * kSincResolution;
  const double e = kSincResolution - x;
  double sum = ring[p] * SincAt(table, x);
  // Away from the ring's ends no tap can wrap, so the loop runs without masking; near an end, or
  // in a ring of 36 samples or fewer, the other branch wraps each index.
  if (length > 2 * kSincSide && p >= kSincSide && p + kSincSide < length) {
    for (int32_t k = 1; k <= kSincSide; ++k) {
      sum += ring[p - k] * SincAt(table, k * kSincResolution + x) +
             ring[p + k] * SincAt(table, (k - 1) * kSincResolution + e);
    }
  } else {
    for (int32_t k = 1; k <= kSincSide; ++k) {
      sum += ring[static_cast<uint32_t>(p - k) & mask] * SincAt(table, k * kSincResolution + x) +
             ring[static_cast<uint32_t>(p + k) & mask] *
                 SincAt(table, (k - 1) * kSincResolution + e);
    }
  }
  return static_cast<float>(sum);
}

// ---- all-pass network ----

void SetupAllPassPairs(YBiquad* sections, int32_t row) {
  // The design rate is fixed, so the coefficients are the same at any stream rate and the band
  // where the chains are 90 degrees apart scales with that rate. Pair 5, for example, lands in
  // section 2 * (5 - 4) + 1 = 3.
  if (row < 0 || row > 3) return;
  for (int32_t pair = 0; pair < 8; ++pair) {
    // Pairs 0 to 3 go to the even sections, 4 to 7 to the odd ones.
    const int32_t section = pair < 4 ? 2 * pair : 2 * (pair - 4) + 1;
    sections[section].Setup(YBiquadType::AllPass, 0, kAllPassPairs[row][pair][0], 44100,
                            kAllPassPairs[row][pair][1]);
  }
}

// ---- YSignalMerger ----

void YSignalMerger::Setup(int32_t channelCount, double rate, int32_t mergeMode,
                          int32_t maxDelaySamples, bool useHighQuality) {
  channels = std::max(channelCount, 0);
  sampleRate = rate;
  mode = mergeMode;
  // A negative range would only give reads ahead of the write position.
  maxDelay = std::max(maxDelaySamples, 0);
  highQuality = useHighQuality ? 1 : 0;
  requestedHighQuality = highQuality;
  // Only the high-quality reads take the kernel, and it exists before any block reads it
  // (never made on the audio thread).
  if (highQuality != 0) SincTableData();
  switch (mode) {
    case YSignalMergerMode::DelayModulation:
    case YSignalMergerMode::FullWaveDelayModulation:
    case YSignalMergerMode::ZeroCrossingAlign: {
      delayLines.SetCount(channels, false);
      while (delayLines.GetCount() < channels) delayLines.Add(new YFloatDelayLine());
      const int32_t taps = highQuality ? 39 : 5;
      // Room for the deepest read, 2 * maxDelay back, plus the interpolator's neighbours. With
      // maxDelay 100 and 5 taps, 204 samples are needed and the length becomes 256. The 64-bit
      // arithmetic keeps a huge maxDelay from overflowing before the cap of 2^30 below.
      const int64_t needed = std::max<int64_t>(2 * int64_t{maxDelay}, 1) + taps - 1;
      int64_t length = 1;
      while (length < needed) length <<= 1;
      for (int32_t c = 0; c < channels; ++c) {
        YFloatDelayLine& line = *delayLines[c];
        line.SetLength(static_cast<int32_t>(std::min<int64_t>(length, int64_t{1} << 30)));
        // Done for every line, because SetLength leaves new samples undefined and does nothing at
        // all when the length is unchanged.
        if (line.length > 0) std::memset(line.storage.GetData(), 0, sizeof(float) * line.length);
        line.position = 0;
        line.taps = taps;
        line.highQuality = highQuality;
        line.lengthMinusTaps = line.length - taps;
        line.lengthAsDouble = line.length;
        // Offset 0 lies far enough behind the write index for every neighbour ahead to be written
        // already. With length 256 and 5 taps the base is 251 + 2 = 253, three behind the next
        // write index, so the cubic's last neighbour is the newest sample. The price is a fixed
        // delay of 2 samples, or 19 with 39 taps.
        line.readBase = static_cast<double>(line.lengthMinusTaps + taps / 2);
      }
      // Alignment starts from silence with no offset, so a new set-up doesn't inherit crossings
      // from an earlier signal.
      if (mode == YSignalMergerMode::ZeroCrossingAlign) {
        ResizeValues(lastSum, channels, 0.0f);
        ResizeValues(lastInput, channels, 0.0f);
        ResizeValues(sinceInputCrossing, channels, 0.0);
        ResizeValues(alignOffset, channels, 0.0);
      }
      break;
    }
    case YSignalMergerMode::SingleSidebandRing:
      // Only row 0 of the table is used here; the sections are shared by all channels, while the
      // states exist once per channel for the sum and once for the input.
      SetupAllPassPairs(allPass, 0);
      ResizeValues(sumAllPassStates, channels, YAllPassStates{});
      ResizeValues(inputAllPassStates, channels, YAllPassStates{});
      break;
    case YSignalMergerMode::Correlation:
      inputWindows.SetCount(channels, false);
      sumWindows.SetCount(channels, false);
      while (inputWindows.GetCount() < channels) inputWindows.Add(new YDelayBuffer());
      while (sumWindows.GetCount() < channels) sumWindows.Add(new YDelayBuffer());
      break;
    default:
      break;
  }
}

// The sum is scaled by min(2 - |v|, 1) and the result by v limited to -1 to 1. So 0.5 gives sum +
// 0.5 * result, 1.5 gives 0.5 * sum + result, and -1.5 gives 0.5 * sum - result. The sum's factor
// stays within 0 to 1 only while |v| is at most 2.
void YSignalMerger::MixChannel(const float* result, float* sum, int32_t count, double volume,
                               double volumeStep, bool volumeRamp) {
  constexpr double kEpsilon = 0.0000000001;
  if (volumeRamp) {
    for (int32_t i = 0; i < count; ++i) {
      // Computed from the index rather than accumulated, so rounding errors don't build up along
      // the chunk.
      const double v = volume + i * volumeStep;
      const float keep = static_cast<float>(std::min(2 - std::fabs(v), 1.0));
      const float gain = static_cast<float>(std::clamp(v, -1.0, 1.0));
      sum[i] = keep * sum[i] + gain * result[i];
    }
    return;
  }
  if (std::fabs(volume) < kEpsilon) return;
  if (std::fabs(volume - 1) < kEpsilon) {
    for (int32_t i = 0; i < count; ++i) sum[i] += result[i];
    return;
  }
  // Full replacement copies instead of multiplying the sum by 0, which would keep a NaN or an
  // infinity in the sum alive.
  if (std::fabs(volume - 2) < kEpsilon) {
    std::memmove(sum, result, sizeof(float) * count);
    return;
  }
  const float keep = static_cast<float>(std::min(2 - std::fabs(volume), 1.0));
  // A NaN volume passes the clamp and makes the sum NaN for this block only.
  const float gain = static_cast<float>(std::clamp(volume, -1.0, 1.0));
  // Up to |volume| = 1 the sum keeps its full level and this pass is skipped.
  if (keep != 1.0f) {
    for (int32_t i = 0; i < count; ++i) sum[i] *= keep;
  }
  for (int32_t i = 0; i < count; ++i) sum[i] += gain * result[i];
}

void YSignalMerger::Mix(const float* const* results, float* const* sums, int32_t count,
                        int32_t offset, double volume, double volumeStep,
                        bool volumeRamp) const {
  if (count <= 0) return;
  for (int32_t c = 0; c < channels; ++c) {
    // The offset moves only the sums; the results are read from their first sample.
    MixChannel(results[c], sums[c] + offset, count, volume, volumeStep, volumeRamp);
  }
}

// Third-order interpolation through four neighbours: it gives e at t = 0 and f1 at t = 1, with
// slopes taken from the samples on either side, so successive segments join smoothly. The line's
// position must already have moved past the newest sample, as readBase counts from there.
float YSignalMerger::CubicRead(const YFloatDelayLine& line, double relative) const {
  double position = relative + line.readBase;
  // Keeps a NaN or runaway position from reaching the integer conversion.
  if (!(position >= 0)) position = 0;
  if (position > line.lengthAsDouble) position = line.lengthAsDouble;
  const int32_t whole = static_cast<int32_t>(position);
  const float t = static_cast<float>(position - whole);
  // The unsigned mask also wraps index - 1 correctly when index is 0.
  const uint32_t mask = static_cast<uint32_t>(line.length) - 1;
  const uint32_t index = static_cast<uint32_t>(line.position + whole);
  const float* ring = line.storage.GetData();
  const float e = ring[index & mask];
  const float f1 = ring[(index + 1) & mask];
  const float f2 = ring[(index + 2) & mask];
  const float p = ring[(index - 1) & mask];
  return e + t * ((f1 - p) * 0.5f +
                  t * (2 * f1 + p + (-5 * e - f2 + t * (f2 - p + 3 * (e - f1))) * 0.5f));
}

// Same position and limits as CubicRead, but the high-quality path hands the wrapped index and the
// fraction to the sinc kernel. The quality must match the one the line was set up with, since
// readBase depends on it.
float YSignalMerger::ModulatedRead(const YFloatDelayLine& line, double relative) const {
  if (!highQuality) return CubicRead(line, relative);
  double position = relative + line.readBase;
  if (!(position >= 0)) position = 0;
  if (position > line.lengthAsDouble) position = line.lengthAsDouble;
  const int32_t whole = static_cast<int32_t>(position);
  const double fraction = position - whole;
  const uint32_t mask = static_cast<uint32_t>(line.length) - 1;
  const int32_t index =
      static_cast<int32_t>(static_cast<uint32_t>(line.position + whole) & mask);
  return line.ReadSinc(index, fraction);
}

void YSignalMerger::ComputeChunk(int32_t channel, const float* input, const float* sum,
                                 float* result, int32_t count, double depth, double depthStep,
                                 bool depthRamp) {
  // The ramp counts from the chunk's first sample; Process moves the start value on between
  // chunks.
  const auto depthAt = [&](int32_t i) { return depthRamp ? depth + i * depthStep : depth; };
  switch (mode) {
    case YSignalMergerMode::DelayModulation:
    case YSignalMergerMode::FullWaveDelayModulation: {
      // The limited input goes to the result buffer, so the caller's input stays intact.
      YVectorKernels::Clamp(result, input, count, -1.0f, 1.0f);
      YFloatDelayLine& line = *delayLines[channel];
      const uint32_t mask = static_cast<uint32_t>(line.length) - 1;
      float* ring = line.storage.GetData();
      const bool fullWave = mode == YSignalMergerMode::FullWaveDelayModulation;
      for (int32_t i = 0; i < count; ++i) {
        const double x = result[i];
        const double range = depthAt(i) * maxDelay;
        // The sum is what gets delayed and the input steers the delay. Storing and advancing come
        // before the read, because the read position is relative to the advanced index.
        ring[line.position] = sum[i];
        line.position = static_cast<int32_t>(static_cast<uint32_t>(line.position + 1) & mask);
        // With maxDelay 100 and depth 0.5 the range is 50. The plain mode maps x = 1, 0, -1 to
        // offsets 0, -50, -100; the full-wave mode maps x = 0 to 0 and both 0.5 and -0.5 to -50.
        // Either way the reach is 2 * range, which the line length allows for up to depth 1.
        const double relative = fullWave ? -2 * range * std::fabs(x) : range * (x - 1);
        result[i] = ModulatedRead(line, relative);
      }
      break;
    }
    case YSignalMergerMode::RingModulation:
      for (int32_t i = 0; i < count; ++i) result[i] = input[i] * sum[i];
      break;
    case YSignalMergerMode::SingleSidebandRing: {
      alignas(32) float sumOdd[kChunk];
      alignas(32) float sumEven[kChunk];
      alignas(32) float inputOdd[kChunk];
      YAllPassStates& sumStates = sumAllPassStates[channel];
      YAllPassStates& inputStates = inputAllPassStates[channel];
      // Runs the four sections of one parity in series, the first from in to out and the others in
      // place. Each signal needs both chains, with separate states for sum and input.
      const auto chain = [&](int32_t first, YAllPassStates& states, const float* in,
                             float* out) {
        YVectorKernels::ProcessBiquad(&allPass[first], &states.section[first], in, out, count);
        for (int32_t k = first + 2; k < 8; k += 2) {
          YVectorKernels::ProcessBiquad(&allPass[k], &states.section[k], out, out, count);
        }
      };
      chain(1, sumStates, sum, sumOdd);
      chain(0, sumStates, sum, sumEven);
      chain(1, inputStates, input, inputOdd);
      chain(0, inputStates, input, result);  // the input's even chain, X_E
      for (int32_t i = 0; i < count; ++i) {
        // With the chains 90 degrees apart this has the form sin a * cos b + cos a * sin b = sin(a
        // + b), so only the sum frequency remains: 1000 Hz with 200 Hz gives 1200 Hz and not 800
        // Hz. The even chain in result is read before it is overwritten.
        result[i] = inputOdd[i] * sumEven[i] + result[i] * sumOdd[i];
      }
      for (YBiquadState& s : sumStates.section) ClearIfNotFinite(s);
      for (YBiquadState& s : inputStates.section) ClearIfNotFinite(s);
      break;
    }
    case YSignalMergerMode::Maximum:
      // The argument order matters for NaN: a NaN input loses to the sum, while a NaN sum is
      // passed on.
      for (int32_t i = 0; i < count; ++i) result[i] = std::max(sum[i], input[i]);
      break;
    case YSignalMergerMode::Correlation: {
      // Bounded so that odd depths or rates neither overflow nor grow the windows without
      // limit; -1 stands for every negative (or NaN) window.
      double span = depth * sampleRate * 0.0045351473922902496;
      if (!(span >= 0)) span = -1;
      span = std::min(span, 1048576.0);
      // Depth 1 at 44100 Hz gives a window of about 200 samples. Only the depth at the chunk's
      // start counts here, so a depth ramp changes the window in steps from chunk to chunk.
      const int32_t width = static_cast<int32_t>(span);
      const int32_t taps = width + 1;
      YDelayBuffer& inWindow = *inputWindows[channel];
      YDelayBuffer& sumWindow = *sumWindows[channel];
      inWindow.SetDelay(taps);
      sumWindow.SetDelay(taps);
      // A negative window yields silence as the result, yet the volume law still applies to the
      // sum afterwards.
      if (width < 0) {
        std::fill(result, result + count, 0.0f);
        break;
      }
      // Here taps is at least 1, so the truncated root can't be 0. For 201 taps the root is cut to
      // 14 and the scale is 1 / 14.
      const float scale = 1.0f / static_cast<float>(static_cast<int32_t>(std::sqrt(taps)));
      // Fetched only after SetDelay, which can grow the windows.
      float* a = inWindow.samples.GetData();
      float* b = sumWindow.samples.GetData();
      const int32_t aLength = inWindow.GetLength();
      const int32_t bLength = sumWindow.GetLength();
      const int32_t n = std::min({taps, aLength, bLength});
      for (int32_t i = 0; i < count; ++i) {
        a[inWindow.position] = std::fabs(input[i]);
        if (++inWindow.position >= aLength) inWindow.position = 0;
        b[sumWindow.position] = sum[i];
        if (++sumWindow.position >= bLength) sumWindow.position = 0;
        double dot = 0;
        // Pairs entries by index, not by age. That is enough for a plain sum of products as long
        // as both rings advance in step, so that equal indices hold samples of the same moment.
        for (int32_t k = 0; k < n; ++k) dot += static_cast<double>(a[k]) * b[k];
        result[i] = scale * static_cast<float>(dot);
      }
      break;
    }
    case YSignalMergerMode::ZeroCrossingAlign: {
      YFloatDelayLine& line = *delayLines[channel];
      const uint32_t mask = static_cast<uint32_t>(line.length) - 1;
      float* ring = line.storage.GetData();
      float lastIn = lastInput[channel];
      float lastS = lastSum[channel];
      double counter = sinceInputCrossing[channel];
      double offset = alignOffset[channel];
      // The farthest offset the line was sized for.
      const double lowest = -2.0 * maxDelay;
      for (int32_t i = 0; i < count; ++i) {
        const float x = input[i];
        const float s = sum[i];
        // The counter is minus the number of samples since the input last rose through zero. If
        // the input crosses at sample 10 and the sum at 13, the counter has fallen to -3 and the
        // input is then read 3 samples further back, until the sum's next rising crossing sets a
        // new offset.
        if (lastIn < 0 && x >= 0) counter = 0;
        if (lastS < 0 && s >= 0) {
          offset = std::max(counter, lowest);
        } else {
          counter -= 1;
        }
        ring[line.position] = x;
        line.position = static_cast<int32_t>(static_cast<uint32_t>(line.position + 1) & mask);
        // This mode reads with the cubic at either quality.
        result[i] = CubicRead(line, offset);
        lastIn = x;
        lastS = s;
      }
      // The working copies go back to the channel, so a crossing that falls between two chunks or
      // blocks is still seen.
      lastInput[channel] = lastIn;
      lastSum[channel] = lastS;
      // Without crossings the counter only falls; it never matters below the lowest offset.
      sinceInputCrossing[channel] = std::max(counter, lowest - 1);
      alignOffset[channel] = offset;
      break;
    }
    default:
      break;
  }
}

void YSignalMerger::Process(const float* const* inputs, float* const* sums, int32_t count,
                            double volume, double volumeStep, bool volumeRamp, double depth,
                            double depthStep, bool depthRamp) {
  if (count <= 0) return;
  // Unknown modes are mixed plainly too, so ComputeChunk runs only for modes it has a case for.
  if (mode <= YSignalMergerMode::Mix || mode >= YSignalMergerMode::kCount) {
    Mix(inputs, sums, count, 0, volume, volumeStep, volumeRamp);
    return;
  }
  alignas(32) float result[kChunk];
  for (int32_t offset = 0; offset < count; offset += kChunk) {
    const int32_t n = std::min(kChunk, count - offset);
    for (int32_t c = 0; c < channels; ++c) {
      // The result must be complete before the mix, which overwrites the sum it is computed from.
      // It is computed even at volume 0, so delay lines, filters and windows stay current for when
      // the volume rises.
      ComputeChunk(c, inputs[c] + offset, sums[c] + offset, result, n, depth, depthStep,
                   depthRamp);
      MixChannel(result, sums[c] + offset, n, volume, volumeStep, volumeRamp);
    }
    // Advanced only after all channels are done, so each channel gets the same ramp; the next
    // chunk continues where this one ended.
    volume += volumeStep * n;
    depth += depthStep * n;
  }
}
