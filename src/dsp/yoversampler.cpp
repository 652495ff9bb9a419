#include "dsp/yoversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <emmintrin.h>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypolyphase_kernels.h"
#include "dsp/yvectorprimitives.h"

namespace {

// Sizes a buffer to n floats (n >= 0), growing the storage only when it is short.
void SizeTo(YFloatArray& buffer, int32_t n) {
  if (n > buffer.GetCapacity()) buffer.SetCapacity(YFloatArray::FittedCapacity(n));
  buffer.count = n;
}

// Grows an array to n zeros when it is shorter, and zeroes it.
void ZeroTo(YFloatArray& array, int32_t n) {
  if (array.count < n) array.AppendFill(n - array.count, 0.0f);
  std::fill(array.begin(), array.end(), 0.0f);
}

}  // namespace

void YPolyphaseState::Reset() {
  upReset = 1;
  downReset = 1;
  upInput.Free();
  upOutput.Free();
  downInput.Free();
  downOutput.Free();
  std::fill(upTails.begin(), upTails.end(), 0.0f);
  std::fill(downTail.begin(), downTail.end(), 0.0f);
}

void YOversamplerState::Reserve(int32_t samples) {
  if (samples <= 0) return;
  for (YFloatArray* buffer : {&upsampled, &output}) {
    if (samples > buffer->GetCapacity()) {
      buffer->SetCapacity(YFloatArray::FittedCapacity(samples));
    }
  }
}

YOversampler::YOversampler() : products(ykernels::SelectPolyphaseKernels()) {
  fir.window.type = kWindowHann;
  fir.window.parameter = YFFTFilter::kDefaultWindowParameter;
  fir.fft.divideInverse = true;
  fir.fft.scale = 1.0f;
  flags |= kFilterDown | kLinearPhase;
  Design();
}

bool YOversampler::Set(double newRate, int32_t newFactor, bool linearPhase) {
  if (std::fabs(newRate - baseRate) < 1e-10 && newFactor == factor &&
      linearPhase == IsLinearPhase()) {
    return false;
  }
  baseRate = newRate;
  factor = newFactor;
  flags = static_cast<uint8_t>(linearPhase ? (flags | kLinearPhase) : (flags & ~kLinearPhase));
  Design();
  return true;
}

bool YOversampler::IsActive() const {
  return factor >= 2 && std::isfinite(baseRate) && baseRate > 0.0;
}

void YOversampler::Design() {
  upSpectra.count = 0;
  downSpectra.count = 0;
  if (!IsActive()) return;
  const double rate = static_cast<double>(factor) * baseRate;
  if (IsLinearPhase()) {
    // About one tap per 187.5 Hz of the oversampled rate, taken to the nearer of the two
    // powers of two around it (the lower one on a tie), so that the FFT stays a power of two
    // of about twice the kernel.
    const double wanted = std::min(std::round(kLengthPerHertz * rate), double{1 << 22});
    const int32_t c = static_cast<int32_t>(wanted);
    int32_t a = c;
    if (c >= 3) {
      a = 4;
      while (a < c) a <<= 1;
    }
    const int32_t length = std::abs(a - c) < std::abs(a / 2 - c) ? a : a / 2;
    fir.DesignLowPass(kFIRCutoff * baseRate, rate, length, -1.0, true);
    fir.PrepareKernel();
    DesignPhases();
  } else {
    const YButterworthQRow& row = ButterworthQTable[YOversamplerState::kSections - 1];
    for (int32_t k = 0; k < YOversamplerState::kSections; ++k) {
      sections[k].Setup(YBiquadType::LowPass, 0.0, kIIRCutoff * baseRate, rate, row.q[k]);
    }
    sectionCount = YOversamplerState::kSections;
    sections[0].pairing = 1;
  }
}

namespace {

// A constant spectrum of points complex values laid out for the polyphase products (see
// ypolyphase_kernels.h): each real part twice in real, each imaginary part negated and as it
// is in imaginary.
void Spread(float* real, float* imaginary, const float* spectrum, int32_t points) {
  for (int32_t k = 0; k < points; ++k) {
    real[2 * k] = spectrum[2 * k];
    real[2 * k + 1] = spectrum[2 * k];
    imaginary[2 * k] = -spectrum[2 * k + 1];
    imaginary[2 * k + 1] = spectrum[2 * k + 1];
  }
}

// exp(-2 pi i k / n) for k = 0 .. n/4, in long double so that they come out correctly rounded;
// the quarter turn is exact.
void MakeTwiddles(YFloatArray& table, int32_t n) {
  const int32_t count = n / 4 + 1;
  table.count = 0;
  table.AppendFill(2 * count, 0.0f);
  const long double step = -2.0L * 3.14159265358979323846264338327950288L / n;
  for (int32_t k = 0; k < count; ++k) {
    table.data[2 * k] = static_cast<float>(std::cos(step * k));
    table.data[2 * k + 1] = static_cast<float>(std::sin(step * k));
  }
  if (4 * (count - 1) == n) {
    table.data[2 * (count - 1)] = 0.0f;
    table.data[2 * (count - 1) + 1] = -1.0f;
  }
}

}  // namespace

void YOversampler::DesignPhases() {
  const int32_t n = fir.GetFFTSize();
  const int32_t hop = n / 2;
  const int32_t f = factor;
  if (f < 2 || (f & (f - 1)) != 0 || hop % f != 0 || fir.spectrum.count < n) return;
  // Each phase holds at most hop / f + 1 taps (the kernel has at most hop + 1, and the phases
  // going down start one sample late), so one hop of hop / f base-rate samples convolves
  // with it without wrapping around the phases' size of twice that.
  const int32_t size = n / f;
  const int32_t bins = size / 2 + 1;
  const int32_t pairs = f / 2;
  phaseFFT.divideInverse = true;
  phaseFFT.SetSize(size);
  if (!phaseFFT.AllocateWorkBuffer() || !pairFFT.SetSize(size) ||
      !halfFFT.SetSize(size / 2)) {
    return;
  }
  MakeTwiddles(twiddles, size);
  const float* taps = fir.kernel.data;
  const int32_t length = fir.GetKernelLength();
  // The up spectra carry the stuffing's gain and the unscaled inverse's 1 / S; both are
  // powers of two, so folding them in changes no rounding.
  const float gain = static_cast<float>(f) / static_cast<float>(size);
  YFloatArray pair;
  pair.AppendFill(2 * size + 4, 0.0f);  // also the two combined spectra of S/2 + 1 bins
  YFloatArray phase;
  phase.AppendFill(2 * size, 0.0f);
  // Design emptied both; the up spectra are filled last, as they mark the form in use.
  YFloatArray& up = upSpectra;
  YFloatArray& down = downSpectra;
  down.AppendFill(pairs * 8 * bins, 0.0f);
  up.AppendFill(pairs * 4 * size, 0.0f);
  for (int32_t r = 0; r < pairs; ++r) {
    std::fill(pair.begin(), pair.end(), 0.0f);
    for (int32_t e = 0; e < 2; ++e) {
      for (int32_t q = 0; 2 * r + e + q * f < length; ++q) {
        pair.data[2 * q + e] = taps[2 * r + e + q * f] * gain;
      }
    }
    pairFFT.Forward(pair.data, phase.data);
    float* upSpread = up.data + r * 4 * size;
    Spread(upSpread, upSpread + 2 * size, phase.data, size);
    // Down: the real spectra of phases 2r and 2r + 1 as complex bins 0 .. S/2 ...
    float* spectra[2] = {phase.data, phase.data + size};
    for (int32_t e = 0; e < 2; ++e) {
      const int32_t p = 2 * r + e;
      float* spectrum = spectra[e];
      std::fill(spectrum, spectrum + size, 0.0f);
      for (int32_t q = p == 0 ? 0 : 1; q * f - p < length; ++q) spectrum[q] = taps[q * f - p];
      phaseFFT.Forward(spectrum);
    }
    // ... combined as (P - iQ) / 2 and (P + iQ) / 2, which take the complex spectrum U of
    // the two inputs to P X + Q Y as U(k) (P - iQ) / 2 + conj U(S - k) (P + iQ) / 2.
    float* minus = pair.data;
    float* plus = minus + 2 * bins;
    for (int32_t k = 0; k < bins; ++k) {
      const auto bin = [&](const float* packed, float* re, float* im) {
        if (k == 0 || k == size / 2) {
          *re = packed[k == 0 ? 0 : 1];
          *im = 0.0f;
        } else {
          *re = packed[2 * k];
          *im = packed[2 * k + 1];
        }
      };
      float pr, pi, qr, qi;
      bin(spectra[0], &pr, &pi);
      bin(spectra[1], &qr, &qi);
      minus[2 * k] = 0.5f * (pr + qi);
      minus[2 * k + 1] = 0.5f * (pi - qr);
      plus[2 * k] = 0.5f * (pr - qi);
      plus[2 * k + 1] = 0.5f * (pi + qr);
    }
    float* downSpread = down.data + r * 8 * bins;
    Spread(downSpread, downSpread + 2 * bins, minus, bins);
    Spread(downSpread + 4 * bins, downSpread + 6 * bins, plus, bins);
  }
}

namespace {

// The polyphase hops' work space, for either way (5 S + one oversampled hop): sized by
// ResetState, so a block only grows it when the channel was never reset.
float* WorkFor(YPolyphaseState& state, int32_t size, int32_t wide) {
  const int32_t n = 5 * size + wide;
  if (state.work.count < n) state.work.AppendFill(n - state.work.count, 0.0f);
  return state.work.data;
}

// The next hop of length samples into to: what the queue holds (less than a hop), then the
// rest from the stream, which advances; false, and nothing taken, while the two together
// hold less than a hop. Whole hops of the stream never pass through the queue.
bool NextHop(YFloatFifo& queue, const float*& stream, int32_t& left, float* to,
             int32_t length) {
  const int32_t queued = queue.GetFill();
  if (queued + left < length) return false;
  if (queued > 0) queue.Pop(to, queued);
  const int32_t take = length - queued;
  CopyFloats(to + queued, stream, take);
  stream += take;
  left -= take;
  return true;
}

// count pairs of floats from every fromStride-th float to every toStride-th one.
void CopyPairs(float* to, int32_t toStride, const float* from, int32_t fromStride,
               int32_t count) {
  if (toStride == 2 && fromStride == 2) {
    CopyFloats(to, from, 2 * count);
    return;
  }
  for (int32_t q = 0; q < count; ++q, to += toStride, from += fromStride) {
    _mm_storel_pi(reinterpret_cast<__m64*>(to),
                  _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(from)));
  }
}

}  // namespace

void YOversampler::UpsamplePhases(YPolyphaseState& state, const float* input, float* output,
                                  int32_t n) {
  const int32_t m = n * factor;
  const int32_t f = factor;
  const int32_t pairs = f / 2;
  const int32_t size = phaseFFT.size;
  const int32_t hop = size / 2;     // base-rate samples per hop
  const int32_t wide = hop * f;     // the same hop at the oversampled rate
  if (state.upReset != 0) {
    state.upReset = 0;
    state.upInput.Clear();
    state.upOutput.Clear();
    ZeroTo(state.upTails, f * hop);
    // The high-rate FIR's first hop of silence.
    state.upOutput.PushValue(0.0f, wide);
  }
  if (state.upInput.GetFill() + n >= hop) {
    float* x = WorkFor(state, size, wide);
    float* z = x + size;           // one pair's spectrum, S complex values
    float* y = z + 2 * size;       // and its signal
    float* stuffed = y + 2 * size;
    while (NextHop(state.upInput, input, n, x, hop)) {
      std::fill(x + hop, x + size, 0.0f);
      halfFFT.Forward(x, y);
      products.splitHalves(x, y, twiddles.data, hop);
      for (int32_t r = 0; r < pairs; ++r) {
        const float* spectrum = upSpectra.data + r * 4 * size;
        products.multiplyUnfolded(z, x, spectrum, spectrum + 2 * size, size);
        pairFFT.Inverse(z, y);
        // y holds phases 2r and 2r + 1 side by side, as the oversampled stream has them.
        float* tail = state.upTails.data + r * 2 * hop;
        YVectorKernels::Add(y, tail, 2 * hop);
        CopyFloats(tail, y + 2 * hop, 2 * hop);
        // At factor 2 the pair is the whole hop already.
        if (pairs > 1) CopyPairs(stuffed + 2 * r, f, y, 2, hop);
      }
      state.upOutput.Push(pairs > 1 ? stuffed : y, wide);
    }
  }
  state.upInput.Push(input, n);
  state.upOutput.Pop(output, m);
}

void YOversampler::DownsamplePhases(YPolyphaseState& state, const float* input, float* output,
                                    int32_t n, bool add) {
  const int32_t f = factor;
  const int32_t pairs = f / 2;
  const int32_t size = phaseFFT.size;
  const int32_t bins = size / 2 + 1;
  const int32_t hop = size / 2;
  const int32_t wide = hop * f;
  if (state.downReset != 0) {
    state.downReset = 0;
    state.downInput.Clear();
    state.downOutput.Clear();
    ZeroTo(state.downTail, hop);
    state.downOutput.PushValue(0.0f, hop);
  }
  float* sum = WorkFor(state, size, wide);
  float* w = sum + size;        // one pair's inputs, S complex values
  float* spectrum = w + 2 * size;
  float* block = spectrum + 2 * size;
  const float* stream = input;
  int32_t left = n * f;
  // Output sample i sums, over the phases p, phase p's taps against the input samples
  // i f + p, ...: pair r takes samples 2r and 2r + 1 of every factor as one complex input,
  // which at factor 2 is the hop as it comes.
  while (NextHop(state.downInput, stream, left, pairs > 1 ? block : w, wide)) {
    for (int32_t r = 0; r < pairs; ++r) {
      if (pairs > 1) CopyPairs(w, 2, block + 2 * r, f, hop);
      std::fill(w + 2 * hop, w + 2 * size, 0.0f);
      pairFFT.Forward(w, spectrum);
      products.accumulatePair(sum, spectrum, downSpectra.data + r * 8 * bins, size, r > 0);
    }
    products.mergeHalves(w, sum, twiddles.data, hop, 1.0f / static_cast<float>(size));
    halfFFT.Inverse(w, sum);
    YVectorKernels::Add(sum, state.downTail.data, hop);
    state.downOutput.Push(sum, hop);
    CopyFloats(state.downTail.data, sum + hop, hop);
  }
  state.downInput.Push(stream, left);
  if (add) {
    for (int32_t done = 0; done < n; done += wide) {
      const int32_t piece = std::min(wide, n - done);
      state.downOutput.Pop(block, piece);
      YVectorKernels::Add(output + done, block, piece);
    }
  } else {
    state.downOutput.Pop(output, n);
  }
}

void YOversampler::ResetState(YOversamplerState& state) const {
  if (factor < 2) return;
  if (IsLinearPhase()) {
    state.firUp.Reset();
    state.firDown.Reset();
    state.polyphase.Reset();
    if (UsesPhases()) {
      // Sized here, in set-up, rather than by the first block.
      const int32_t hop = phaseFFT.size / 2;
      ZeroTo(state.polyphase.upTails, factor * hop);
      ZeroTo(state.polyphase.downTail, hop);
      WorkFor(state.polyphase, phaseFFT.size, hop * factor);
    }
  } else {
    std::fill(std::begin(state.up), std::end(state.up), YBiquadState{});
    std::fill(std::begin(state.down), std::end(state.down), YBiquadState{});
  }
}

int32_t YOversampler::GetLatency() const {
  if (!IsLinearPhase() || factor <= 1) return 0;
  const int32_t length = fir.GetKernelLength();
  const int32_t size = fir.GetFFTSize();
  return ((length + size) / 2 * 2) / factor;
}

int32_t YOversampler::GetTailLength() const {
  if (factor < 2) return 0;
  if (IsLinearPhase()) return fir.GetKernelLength() / factor;
  return kIIRTail;
}

int32_t YOversampler::Oversampled(int32_t n) const {
  if (n <= 0) return 0;
  const int64_t m = int64_t{n} * std::max(factor, 1);
  if (m > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  return static_cast<int32_t>(m);
}

void YOversampler::Upsample(YOversamplerState& state, const float* input, int32_t n) {
  const int32_t m = Oversampled(n);
  SizeTo(state.upsampled, m);
  SizeTo(state.output, m);
  float* up = state.upsampled.data;
  // The polyphase form writes every sample; everything else starts from zeros.
  const bool phases = input != nullptr && m > 0 && IsActive() && UsesPhases();
  if (!phases) std::fill(up, up + m, 0.0f);
  if (input != nullptr && m > 0) {
    const int32_t step = std::max(factor, 1);
    // Stuffing with zeros spreads each sample's energy over factor samples; the gain
    // restores the level before the filter rather than after.
    const float gain = static_cast<float>(step);
    if (phases) {
      UpsamplePhases(state.polyphase, input, up, n);
    } else {
      for (int32_t i = 0; i < n; ++i) up[i * step] = input[i] * gain;
    }
    if (IsActive() && !UsesPhases()) {
      if (IsLinearPhase()) {
        fir.Process(state.firUp, up, up, m);
      } else {
        YVectorKernels::ProcessBiquadCascade(sections, state.up, sectionCount, up, up, m, true);
      }
    }
  }
  std::fill(state.output.begin(), state.output.end(), 0.0f);
}

void YOversampler::ClearOutput(YOversamplerState& state, int32_t n) const {
  const int32_t m = Oversampled(n);
  SizeTo(state.output, m);
  std::fill(state.output.begin(), state.output.end(), 0.0f);
}

void YOversampler::Downsample(YOversamplerState& state, float* output, int32_t n, bool add) {
  const int32_t m = Oversampled(n);
  if (m <= 0 || output == nullptr) return;
  // A caller that skipped Upsample or ClearOutput gets silence for what it did not write.
  if (state.output.count < m) state.output.AppendFill(m - state.output.count, 0.0f);
  float* buffer = state.output.data;
  if (IsActive() && UsesPhases()) {
    DownsamplePhases(state.polyphase, buffer, output, n, add);
    return;
  }
  if (IsActive()) {
    if (IsLinearPhase()) {
      fir.Process(state.firDown, buffer, buffer, m);
    } else if ((flags & kFilterDown) != 0) {
      YVectorKernels::ProcessBiquadCascade(sections, state.down, sectionCount, buffer, buffer, m,
                                           true);
    }
  }
  const int32_t step = std::max(factor, 1);
  if (add) {
    YVectorKernels::GatherStridedAdd(output, buffer, n, step);
  } else {
    YVectorKernels::GatherStrided(output, buffer, n, step);
  }
}
