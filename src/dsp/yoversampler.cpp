#include "dsp/yoversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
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
  std::fill(carry.begin(), carry.end(), 0.0f);
}

void YOversamplerState::Reserve(int32_t samples) {
  if (samples <= 0) return;
  for (YFloatArray* buffer : {&upsampled, &output}) {
    if (samples > buffer->GetCapacity()) {
      buffer->SetCapacity(YFloatArray::FittedCapacity(samples));
    }
  }
}

YOversampler::YOversampler() {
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
  phaseSpectra.count = 0;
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

void YOversampler::DesignPhases() {
  const int32_t n = fir.GetFFTSize();
  const int32_t hop = n / 2;
  const int32_t f = factor;
  if (f < 2 || (f & (f - 1)) != 0 || hop % f != 0 || fir.spectrum.count < n) return;
  // Phase p holds taps p, p + f, ...: at most hop / f + 1 of them (the kernel has at most
  // hop + 1 taps), so one hop of hop / f base-rate samples convolves with it without wrapping
  // around the phases' FFT size of twice that.
  const int32_t size = n / f;
  phaseFFT.divideInverse = true;
  phaseFFT.SetSize(size);
  if (!phaseFFT.AllocateWorkBuffer()) return;
  phaseSpectra.AppendFill(f * size, 0.0f);
  const float* taps = fir.kernel.data;
  const int32_t length = fir.GetKernelLength();
  for (int32_t p = 0; p < f; ++p) {
    float* spectrum = phaseSpectra.data + p * size;
    for (int32_t q = 0; p + q * f < length; ++q) spectrum[q] = taps[p + q * f];
    phaseFFT.Forward(spectrum);
  }
}

void YOversampler::UpsamplePhases(YPolyphaseState& state, const float* input, float* output,
                                  int32_t n) {
  const int32_t f = factor;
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
  state.upInput.Push(input, n);
  if (state.upInput.GetFill() >= hop) {
    YScratchFloats scratch(2 * size + wide);
    float* x = scratch.Get();
    float* y = x + size;
    float* stuffed = y + size;
    while (state.upInput.GetFill() >= hop) {
      state.upInput.Pop(x, hop);
      // The zero-stuffing's gain (exact: the factor is a power of two).
      ScaleFloats(x, x, hop, static_cast<float>(f));
      std::fill(x + hop, x + size, 0.0f);
      phaseFFT.Forward(x);
      for (int32_t p = 0; p < f; ++p) {
        MultiplyPackedSpectra(y, x, phaseSpectra.data + p * size, size, false);
        phaseFFT.Inverse(y);
        float* tail = state.upTails.data + p * hop;
        for (int32_t q = 0; q < hop; ++q) stuffed[q * f + p] = y[q] + tail[q];
        CopyFloats(tail, y + hop, hop);
      }
      state.upOutput.Push(stuffed, wide);
    }
  }
  state.upOutput.Pop(output, n * f);
}

void YOversampler::DownsamplePhases(YPolyphaseState& state, const float* input, float* output,
                                    int32_t n, bool add) {
  const int32_t f = factor;
  const int32_t size = phaseFFT.size;
  const int32_t hop = size / 2;
  const int32_t wide = hop * f;
  if (state.downReset != 0) {
    state.downReset = 0;
    state.downInput.Clear();
    state.downOutput.Clear();
    ZeroTo(state.downTail, hop);
    ZeroTo(state.carry, f);
    state.downOutput.PushValue(0.0f, hop);
  }
  state.downInput.Push(input, n * f);
  YScratchFloats scratch(2 * size + std::max(wide, n));
  float* sum = scratch.Get();
  float* w = sum + size;
  float* block = w + size;
  while (state.downInput.GetFill() >= wide) {
    state.downInput.Pop(block, wide);
    // Output sample i is the sum over the phases p of tap phase p applied to the input
    // samples i f - p: phase 0 takes every f-th sample of the hop, phase p > 0 the samples
    // p before those, the first of which is the previous hop's last of that phase.
    for (int32_t p = 0; p < f; ++p) {
      if (p == 0) {
        for (int32_t q = 0; q < hop; ++q) w[q] = block[q * f];
      } else {
        w[0] = state.carry.data[p];
        for (int32_t q = 1; q < hop; ++q) w[q] = block[(q - 1) * f + (f - p)];
      }
      std::fill(w + hop, w + size, 0.0f);
      phaseFFT.Forward(w);
      MultiplyPackedSpectra(sum, w, phaseSpectra.data + p * size, size, p > 0);
    }
    for (int32_t p = 1; p < f; ++p) state.carry.data[p] = block[(hop - 1) * f + (f - p)];
    phaseFFT.Inverse(sum);
    const float* tail = state.downTail.data;
    for (int32_t q = 0; q < hop; ++q) sum[q] += tail[q];
    state.downOutput.Push(sum, hop);
    CopyFloats(state.downTail.data, sum + hop, hop);
  }
  if (add) {
    state.downOutput.Pop(block, n);
    YVectorKernels::Add(output, block, n);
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
      ZeroTo(state.polyphase.carry, factor);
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
  std::fill(up, up + m, 0.0f);
  if (input != nullptr && m > 0) {
    const int32_t step = std::max(factor, 1);
    // Stuffing with zeros spreads each sample's energy over factor samples; the gain
    // restores the level before the filter rather than after.
    const float gain = static_cast<float>(step);
    if (IsActive() && UsesPhases()) {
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
