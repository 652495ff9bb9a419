#include "dsp/yoversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/kernels/ykernels.h"

namespace {

// Sizes a buffer to n floats (n >= 0), growing the storage only when it is short.
void SizeTo(YFloatArray& buffer, int32_t n) {
  if (n > buffer.GetCapacity()) buffer.SetCapacity(YFloatArray::FittedCapacity(n));
  buffer.count = n;
}

}  // namespace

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
  } else {
    const YButterworthQRow& row = ButterworthQTable[YOversamplerState::kSections - 1];
    for (int32_t k = 0; k < YOversamplerState::kSections; ++k) {
      sections[k].Setup(YBiquadType::LowPass, 0.0, kIIRCutoff * baseRate, rate, row.q[k]);
    }
    sectionCount = YOversamplerState::kSections;
    sections[0].pairing = 1;
  }
}

void YOversampler::ResetState(YOversamplerState& state) const {
  if (factor < 2) return;
  if (IsLinearPhase()) {
    state.firUp.Reset();
    state.firDown.Reset();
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
    for (int32_t i = 0; i < n; ++i) up[i * step] = input[i] * gain;
    if (IsActive()) {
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
