/*
 * Designs linear-phase FIR kernels and convolves streams with them by FFT overlap-add. A kernel is
 * designed, optionally inverted or windowed, and then turned into a spectrum by ComputeSpectrum;
 * later changes to the taps have no effect on Process until that runs again. Process keeps its
 * stream data in a YFFTFilterState, whose two FIFOs let callers pass blocks of any length while
 * the transforms run on whole hops of half the FFT size. MultiplyByComplementOf alters the
 * spectrum alone, so it belongs after ComputeSpectrum, which would overwrite its result.
 */
#include "dsp/yfftfilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "dsp/yscratchbuffer.h"

// ---------------------------------------------------------------------------------------
// YFloatFifo

YFloatFifo::~YFloatFifo() { Free(); }

// Null samples push zeros, so Process treats a null input as silence.
void YFloatFifo::Push(const float* samples, int32_t n) { PushFrom(samples, 0.0f, n); }

void YFloatFifo::PushValue(float value, int32_t n) { PushFrom(nullptr, value, n); }

void YFloatFifo::Write(int32_t at, const float* samples, float value, int32_t n) {
  if (n <= 0) return;
  if (samples != nullptr) {
    std::memcpy(storage + at, samples, static_cast<size_t>(n) * sizeof(float));
  } else {
    std::fill_n(storage + at, n, value);
  }
}

void YFloatFifo::SetRingLength(int64_t length) {
  // The limit also keeps the doubling below within int32_t, as capacity can reach 2^30 at most.
  if (length > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  if (length > capacity) {
    int32_t grown = 4;
    while (grown < length) grown <<= 1;
    storage = static_cast<float*>(
        yarray::HeapReallocate(storage, static_cast<size_t>(grown) * sizeof(float), true));
    capacity = grown;
  }
  // The ring wraps at this length, not at capacity: a length of 5 in storage for 8 wraps after
  // element 4.
  ringLength = static_cast<int32_t>(length);
}

void YFloatFifo::PushFrom(const float* samples, float value, int32_t n) {
  if (n <= 0) return;
  if (wrapped) {
    // The free room of a wrapped ring is the gap between the end of the data at the start of
    // the ring and the read position.
    const int32_t write = readPosition + fill - ringLength;
    if (readPosition - write >= n) {
      Write(write, samples, value, n);
      fill += n;
      return;
    }
    // The gap is too small, so the data is made contiguous from element 0 and the push goes on as
    // for an unwrapped ring.
    Straighten();
  }
  const int32_t end = readPosition + fill;
  const int32_t first = std::min(n, ringLength - end);
  Write(end, samples, value, first);
  const int32_t rest = n - first;
  if (rest > 0) {
    const float* more = samples != nullptr ? samples + first : nullptr;
    // Wrapping is allowed only into elements already read. In a ring of 5 with read position 3 and
    // 2 samples left, pushing 3 fills elements 0 to 2, while pushing 4 would overwrite unread data
    // and lengthens the ring to 9 instead.
    if (readPosition >= rest) {
      Write(0, more, value, rest);
      wrapped = true;
    } else {
      // The ring ends where the data will end: the first stretch has filled it up to its old
      // end, the rest goes after that.
      const int32_t oldEnd = ringLength;
      SetRingLength(int64_t{end} + n);
      Write(oldEnd, more, value, rest);
    }
  }
  fill += n;
}

// Requires n <= fill, which Pop and Skip ensure. A wrapped read takes the stretch up to the ring's
// end first, then continues at element 0: in a full ring of 5 read from 3, taking 4 copies
// elements 3, 4, 0 and 1 and leaves the position at 2.
void YFloatFifo::Take(float* out, int32_t n) {
  if (wrapped) {
    const int32_t first = std::min(n, ringLength - readPosition);
    if (out != nullptr && first > 0) {
      std::memcpy(out, storage + readPosition, static_cast<size_t>(first) * sizeof(float));
      out += first;
    }
    n -= first;
    readPosition += first;
    fill -= first;
    if (fill == 0 || readPosition >= ringLength) {
      readPosition = 0;
      wrapped = false;
    }
  }
  if (out != nullptr && n > 0) {
    std::memcpy(out, storage + readPosition, static_cast<size_t>(n) * sizeof(float));
  }
  readPosition += n;
  fill -= n;
  // Rewinding an empty ring lets the next push start at the front and use the whole length.
  if (fill == 0 || readPosition >= ringLength) {
    readPosition = 0;
    wrapped = false;
  }
}

void YFloatFifo::Pop(float* out, int32_t n) {
  if (n <= 0) return;
  const int32_t available = std::min(n, fill);
  if (available > 0) Take(out, available);
  // A short read is padded with zeros: asking for 8 with 5 queued gives 5 samples and 3 zeros.
  if (out != nullptr && n > available) std::fill(out + available, out + n, 0.0f);
}

void YFloatFifo::Skip(int32_t n) {
  n = std::min(n, fill);
  if (n > 0) Take(nullptr, n);
}

void YFloatFifo::Straighten() {
  if (readPosition <= 0) return;
  if (wrapped) {
    const int32_t head = readPosition + fill - ringLength;  // the data at the start of the ring
    const int32_t end = ringLength;
    SetRingLength(int64_t{readPosition} + fill);
    // The wrapped part is appended after the old ring end first, which makes the data one stretch
    // that the memmove below can shift to the front.
    std::memcpy(storage + end, storage, static_cast<size_t>(head) * sizeof(float));
  } else if (readPosition + fill > ringLength) {
    SetRingLength(int64_t{readPosition} + fill);
  }
  std::memmove(storage, storage + readPosition, static_cast<size_t>(fill) * sizeof(float));
  readPosition = 0;
  wrapped = false;
}

// Keeps the storage for reuse, unlike Free.
void YFloatFifo::Clear() {
  fill = 0;
  readPosition = 0;
  wrapped = false;
}

void YFloatFifo::Free() {
  yarray::HeapFree(storage, true);
  storage = nullptr;
  capacity = 0;
  ringLength = 0;
  Clear();
}

// ---------------------------------------------------------------------------------------
// YFFTFilterState and YFFTFilterStateArray

void YFFTFilterState::Reset() {
  // The hop depends on the filter, so the flag leaves it to the next Process call to queue the
  // initial hop of zeros.
  reset = 1;
  input.Free();
  output.Free();
  std::fill(tail.begin(), tail.end(), 0.0f);
}

void YFFTFilterStateArray::Resize(int32_t newCount, bool deleteExtra) {
  if (newCount < 0) newCount = 0;
  while (count < newCount) {
    auto state = std::make_unique<YFFTFilterState>();
    Add(state.get());
    // Ownership is given up after Add has returned, so an exception there does not leak the state.
    state.release();
  }
  if (deleteExtra) SetCount(newCount, false);
}

// ---------------------------------------------------------------------------------------
// YFFTFilter

YFFTFilter::~YFFTFilter() {
  fft.Release();
  spectrum.Free();
  window.coefficients.Free();
  kernel.Free();
}

void YFFTFilter::SetKernelLength(int32_t n) {
  if (n < 0) n = 0;
  if (n > kernel.count) {
    kernel.AppendFill(n - kernel.count, 0.0f);
  } else {
    kernel.count = n;
  }
}

void YFFTFilter::ComputeSpectrum() {
  // A hop of n/2 samples convolved with K taps yields n/2 + K - 1 samples, which fits in n when n
  // >= 2K - 2. For K = 1025 that is 2048: 1024 + 1024 exactly.
  const int64_t wanted = 2 * int64_t{kernel.count} - 2;
  // Two points still convolve a one-tap kernel without wrap-around; a smaller FFT would
  // leave Process without a hop.
  int64_t n = 2;
  if (wanted >= 3) {
    n = 4;
    while (n < wanted) n <<= 1;
  }
  if (n > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  const int32_t size = static_cast<int32_t>(n);
  // Emptied first so that AppendFill zeroes every element, including those holding the previous
  // spectrum.
  spectrum.count = 0;
  spectrum.AppendFill(size, 0.0f);
  std::copy(kernel.begin(), kernel.end(), spectrum.data);
  fftSize = size;
  fft.SetSize(size);
  fft.AllocateWorkBuffer();
  fft.Forward(spectrum.data);
}

void YFFTFilter::DesignLowPass(double cutoff, double sampleRate, int32_t maxLength,
                               double transitionWidth, bool applyWindow) {
  // An odd length gives a single centre tap, so the delay is a whole number of samples: 64 becomes
  // 65 with its centre at 32.
  const int32_t length = std::max(maxLength, 0) | 1;
  SetKernelLength(length);
  int32_t effective = length;
  if (transitionWidth > 0.0) {
    const double estimate = 180.0 * sampleRate / (transitionWidth * kKaiserLengthFactor);
    if (estimate < static_cast<double>(length)) {  // NaN keeps every tap
      // Rounding to odd keeps the used taps symmetric about the centre. With length 201 and an
      // estimate of 100.7, effective is 101 and taps 50 to 150 are set; the delay stays at 100.
      effective = estimate > 0.0 ? (static_cast<int32_t>(estimate) | 1) : 1;
    }
  }
  effectiveLength = effective;

  float* taps = kernel.data;
  std::fill(taps, taps + length, 0.0f);
  const int32_t centre = length / 2;
  const double w = 2.0 * cutoff / sampleRate;
  // The limit of sin(x * w) / x at x = 0. A cutoff of 12000 at a rate of 48000 gives 0.5.
  taps[centre] = static_cast<float>(w);
  const double pi = std::numbers::pi;
  for (int32_t i = 1; i <= effective / 2; ++i) {
    const double x = pi * static_cast<double>(i);
    const float v = static_cast<float>(std::sin(x * w) / x);
    taps[centre + i] = v;
    taps[centre - i] = v;
  }
  if (applyWindow) ApplyWindow(kWindowKaiser);
}

void YFFTFilter::EffectiveRange(int32_t& first, int32_t& end) const {
  const int32_t length = kernel.count;
  // Clamped because SetKernelLength can change the tap count without updating effectiveLength.
  const int32_t effective = std::clamp(effectiveLength, 0, length);
  first = (length - effective) / 2;
  end = first + effective;
}

void YFFTFilter::InvertToHighPass() {
  const int32_t length = kernel.count;
  if (length == 0) return;
  int32_t first, end;
  EffectiveRange(first, end);
  for (int32_t i = first; i < end; ++i) kernel.data[i] = -kernel.data[i];
  // A unit impulse at the centre minus the low-pass: the two outputs sum to the input delayed by
  // length / 2. A centre tap of 0.1 becomes 0.9.
  kernel.data[length / 2] += 1.0f;
}

void YFFTFilter::MultiplyByComplementOf(const YFFTFilter& other) {
  const int32_t n = fftSize;
  if (n < 2 || spectrum.count < n) return;
  fft.SetSize(n);
  if (fft.setup == nullptr) return;
  YScratchBufferGuard scratch(n * static_cast<int32_t>(sizeof(float)));
  float* complement = scratch.GetData();
  std::fill(complement, complement + n, 0.0f);
  // A kernel longer than the FFT folds onto it, as its transform at this size would.
  const int32_t length = other.kernel.count;
  // The modulo does the folding: with n = 4, tap 4 of a five-tap kernel is added to element 0. The
  // centre impulse folds the same way to stay aligned with its taps.
  for (int32_t i = 0; i < length; ++i) complement[i % n] -= other.kernel.data[i];
  complement[(length / 2) % n] += 1.0f;
  fft.Forward(complement);
  MultiplyPackedSpectra(spectrum.data, spectrum.data, complement, n, false);
}

void YFFTFilter::ApplyWindow(int32_t windowType) {
  int32_t first, end;
  EffectiveRange(first, end);
  const int32_t effective = end - first;
  if (effective <= 0) return;
  // The window spans the used taps, not the whole kernel, so a shortened design still tapers at
  // its own ends.
  window.Ensure(effective, windowType, false);
  const float* w = window.GetData();
  for (int32_t i = 0; i < effective; ++i) kernel.data[first + i] *= w[i];
}

void YFFTFilter::Realign(YFFTFilterState& state, int32_t hop) const {
  // Between calls a state holds exactly one hop of samples in its two FIFOs, and that sum is
  // its latency before the kernel's own delay. A state that ran at another FFT size keeps its
  // queued output and continues at this hop.
  const int32_t held = state.input.GetFill() + state.output.GetFill();
  if (held < hop) {
    // The overlap of the old size belongs right after the output already queued.
    const int32_t missing = hop - held;
    // Only the first held elements of the tail carry old overlap, as held equals the old hop.
    // Going from hop 64 to 512, 448 samples are missing: 64 come from the tail and 384 are zeros.
    const int32_t carried = std::min({missing, held, state.tail.count});
    state.output.Push(state.tail.data, carried);
    state.output.PushValue(0.0f, missing - carried);
    std::fill(state.tail.begin(), state.tail.end(), 0.0f);
  } else {
    const int32_t excess = held - hop;
    // Drops the oldest samples, output before input. From hop 512 to 256 with 100 samples in
    // output and 412 in input, 100 and 156 are skipped, leaving 256.
    const int32_t fromOutput = std::min(excess, state.output.GetFill());
    state.output.Skip(fromOutput);
    state.input.Skip(excess - fromOutput);
  }
}

void YFFTFilter::Process(YFFTFilterState& state, const float* input, float* output, int32_t count) {
  if (count <= 0 || output == nullptr) return;
  const int32_t n = fftSize;
  const int32_t hop = n / 2;
  if (hop >= 1 && spectrum.count >= n) fft.SetSize(n);
  if (hop < 1 || spectrum.count < n || fft.setup == nullptr) {
    std::fill(output, output + count, 0.0f);
    return;
  }

  if (state.tail.count < hop) state.tail.AppendFill(hop - state.tail.count, 0.0f);
  if (state.reset != 0) {
    state.reset = 0;
    state.input.Clear();
    state.output.Clear();
    std::fill(state.tail.begin(), state.tail.end(), 0.0f);
    // These zeros are the latency that lets every call return count samples. With hop 256 and
    // blocks of 100, the first two calls are served from them; the third completes a hop and
    // leaves 44 in input and 212 in output, again 256.
    state.output.PushValue(0.0f, hop);
  } else if (state.input.GetFill() + state.output.GetFill() != hop) {
    Realign(state, hop);
  }
  // All input is queued before any output is written, so input and output may share memory.
  state.input.Push(input, count);

  YScratchBuffer* block = nullptr;
  // Refers to the pointer itself, because the block is acquired later, inside the loop, when a
  // full hop is waiting.
  struct GiveBack {
    YScratchBuffer*& node;
    ~GiveBack() { YScratchBuffer::Release(node); }
  } giveBack{block};
  const bool scaled = std::abs(static_cast<double>(fft.scale) - 1.0) >= 1e-10;
  float* tail = state.tail.data;
  while (state.input.GetFill() >= hop) {
    if (block == nullptr) block = YScratchBuffer::Acquire(n * static_cast<int32_t>(sizeof(float)));
    float* x = block->data;
    state.input.Pop(x, hop);
    // The zeroed half leaves room for the convolution to run on; without it the end would wrap
    // onto the start.
    std::fill(x + hop, x + n, 0.0f);
    fft.Forward(x);
    MultiplyPackedSpectra(x, x, spectrum.data, n, false);
    fft.Inverse(x);
    if (scaled) {
      const float g = fft.scale;
      for (int32_t i = 0; i < n; ++i) x[i] *= g;
    }
    for (int32_t i = 0; i < hop; ++i) x[i] += tail[i];
    state.output.Push(x, hop);
    // The second half belongs to the next hop's output. It replaces the old tail after that has
    // been added above.
    std::memcpy(tail, x + hop, static_cast<size_t>(hop) * sizeof(float));
  }
  // Never short: input now holds less than a hop, so output holds more than count.
  state.output.Pop(output, count);
}
