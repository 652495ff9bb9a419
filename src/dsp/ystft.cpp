#include "dsp/ystft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"

namespace {

// Capacity rule of the frame storages: growth appends zeros (capacity the fitted power of two
// when it must grow), a smaller count refits the capacity to it.
void ResizeZeroFilled(YFloatArray& array, int64_t n) {
  if (n > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  const int32_t count = static_cast<int32_t>(std::max<int64_t>(n, 0));
  if (count > array.count) {
    array.AppendFill(count - array.count, 0.0f);
  } else {
    array.count = count;
    array.SetCapacity(YFloatArray::FittedCapacity(count));
  }
}

// Grows an array to at least n elements; new ones are zero. Never shrinks.
void GrowTo(YFloatArray& array, int32_t n) {
  if (array.count < n) array.AppendFill(n - array.count, 0.0f);
}

void ResizeNulled(YPointerArray<float>& array, int64_t n) {
  if (n > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  const int32_t count = static_cast<int32_t>(std::max<int64_t>(n, 0));
  array.count = 0;
  array.SetCapacity(YPointerArray<float>::FittedCapacity(count));
  array.count = count;
  std::fill(array.begin(), array.end(), nullptr);
}

void Zero(YFloatArray& array) { array.ZeroElements(); }

// GrowTo and Zero in one: storage that must grow comes zeroed, its pages untouched until the
// frames run.
void GrowZeroed(YFloatArray& array, int32_t n) {
  if (array.capacity < n) {
    array.SetCountZeroed(n);
  } else {
    GrowTo(array, n);
    Zero(array);
  }
}

void CopyOrZero(float* destination, const float* source, int32_t n) {
  if (n < 1) return;
  if (source != nullptr) {
    // memmove: an output may be the input array itself.
    std::memmove(destination, source, sizeof(float) * static_cast<size_t>(n));
  } else {
    std::fill(destination, destination + n, 0.0f);
  }
}

// CopyOrZero of n samples into a ring of size samples from place at (0 <= at < size, n <= size).
void CopyIntoRing(float* ring, int32_t size, int32_t at, const float* source, int32_t n) {
  const int32_t first = std::min(n, size - at);
  CopyOrZero(ring + at, source, first);
  CopyOrZero(ring, source != nullptr ? source + first : nullptr, n - first);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// YFFTFrameBase

YFFTFrameBase::YFFTFrameBase() = default;

YFFTFrameBase::~YFFTFrameBase() { fft.Release(); }

void YFFTFrameBase::DeriveOverlap() {
  const int32_t n = frameSize;
  keptSamples = OverlapKeptSamples(n, overlap);
  overlapFraction = n > 0 ? static_cast<double>(keptSamples) / n : 0.0;
  hopFraction = 1.0 - overlap;
}

void YFFTFrameBase::Recalculate() {
  if (frameSize < 1) return;
  const int32_t oldKept = keptSamples;
  DeriveOverlap();
  // The transform is planned here, in set-up, so that Process only finds it ready.
  fft.divideInverse = false;
  fft.SetSize(frameSize);
  fft.AllocateWorkBuffer();
  if (frameSize != window.length) {
    window.Ensure(frameSize, kWindowHann, true);
    Reset();
  } else if (keptSamples != oldKept) {
    Reset();
  }
}

void YFFTFrameBase::Reset() {
  if (frameSize < 1) return;
  DeriveOverlap();
  fill = keptSamples;
  outputPosition = 0;
}

void YFFTFrameBase::PrepareTransform() {
  const double sum = synthesisWindow ? window.sumOfSquares : window.sum;
  const double gain = sum > 0.0 ? hopFraction / sum : 0.0;
  fft.divideInverse = false;
  fft.scale = static_cast<float>(gain);
  fft.SetSize(frameSize);
}

bool YFFTFrameBase::IsFrameReady() const {
  const int32_t n = frameSize;
  return n > 0 && window.length == n && window.coefficients.count == n && keptSamples >= 0 &&
         keptSamples < n && fft.size == n && fft.setup != nullptr;
}

void YFFTFrameBase::CheckPositions() {
  const int32_t k = keptSamples;
  if (fill < k || fill >= frameSize || outputPosition != fill - k) {
    fill = k;
    outputPosition = 0;
  }
}

// One step of the accumulator after a frame: the new inverse result, with its gain and window,
// goes in at offset H, then everything moves left by H and the last H samples become zero.
// Between frames the samples from N on are all zero (a new accumulator is zeroed, and every
// step leaves them so, whatever H), so the sums and the move are one pass over N samples, and
// only the H samples the move uncovers are cleared: the same sums as adding in place and
// moving all 2N - H samples.
void YFFTFrameBase::SynthesizeInto(float* accumulator, float* data, int32_t hop) const {
  const float gain = fft.scale;
  const bool scaled = std::abs(static_cast<double>(gain) - 1.0) >= 1e-10;
  // The gain first, then the window: each sample rounds as two passes over the frame rounded it.
  YVectorKernels::OverlapAddFrame(accumulator, data, window.coefficients.data, frameSize, hop, scaled ? gain : 1.0f,
                                  synthesisWindow ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// YSTFTProcessor
//
// The loop of Process hands out exactly as many output samples as it has taken input samples,
// at every step: the n samples appended to the frames are matched by n samples read from the
// accumulators at the output position. At a frame the position has reached H (fill - K and
// the position move together), the n samples read lie below H and so before the offset at
// which the new frame is added, and the shift by H brings the position back to 0. The output
// thus never runs ahead of the input, which is what lets an output share its input's array.

YSTFTProcessor::YSTFTProcessor() = default;

YSTFTProcessor::~YSTFTProcessor() = default;

void YSTFTProcessor::Recalculate() {
  YFFTFrameBase::Recalculate();
  LayOut();
}

void YSTFTProcessor::LayOut() {
  channels = std::max(channels, 0);
  inputGroups = std::max(inputGroups, 0);
  outputGroups = std::max(outputGroups, 0);
  if (inputGroups == 1 && outputGroups == 1) stride = channels;
  // A smaller stride would give two buffers one pointer entry.
  stride = std::max(stride, channels);
  const int64_t n = std::max(frameSize, 0);
  const int64_t c = channels;
  // Grown from nothing, the two storages hold silence without having been written.
  stateSilent = stateSilent || (inputFrameStorage.count == 0 && outputAccumulatorStorage.count == 0);
  ResizeNulled(inputFrames, int64_t{inputGroups} * stride);
  ResizeNulled(inputSpectra, int64_t{inputGroups} * stride);
  ResizeNulled(outputAccumulators, int64_t{outputGroups} * stride);
  ResizeNulled(outputSpectra, int64_t{outputGroups} * stride);
  ResizeZeroFilled(inputFrameStorage, c * inputGroups * n);
  ResizeZeroFilled(inputSpectrumStorage, c * inputGroups * n);
  ResizeZeroFilled(outputAccumulatorStorage, 2 * c * outputGroups * n);
  ResizeZeroFilled(outputSpectrumStorage, c * outputGroups * n);
  if (silentFrames.capacity < outputGroups) silentFrames.SetCapacity(outputGroups);
  silentFrames.count = outputGroups;
  std::fill(silentFrames.begin(), silentFrames.end(), 0);
  if (n < 1) return;
  for (int32_t g = 0; g < inputGroups; ++g) {
    for (int32_t ch = 0; ch < channels; ++ch) {
      const int64_t at = (int64_t{g} * channels + ch) * n;
      inputFrames[g * stride + ch] = inputFrameStorage.data + at;
      inputSpectra[g * stride + ch] = inputSpectrumStorage.data + at;
    }
  }
  for (int32_t g = 0; g < outputGroups; ++g) {
    for (int32_t ch = 0; ch < channels; ++ch) {
      const int64_t at = (int64_t{g} * channels + ch) * n;
      outputAccumulators[g * stride + ch] = outputAccumulatorStorage.data + 2 * at;
      outputSpectra[g * stride + ch] = outputSpectrumStorage.data + at;
    }
  }
}

bool YSTFTProcessor::IsLaidOut() const {
  if (!IsFrameReady() || channels < 0 || stride < channels || inputGroups < 0 || outputGroups < 0) {
    return false;
  }
  const int64_t n = frameSize;
  const int64_t inputBuffers = int64_t{channels} * inputGroups;
  const int64_t outputBuffers = int64_t{channels} * outputGroups;
  return inputFrames.count == int64_t{inputGroups} * stride &&
         inputSpectra.count == inputFrames.count &&
         outputAccumulators.count == int64_t{outputGroups} * stride &&
         outputSpectra.count == outputAccumulators.count &&
         inputFrameStorage.count == inputBuffers * n &&
         inputSpectrumStorage.count == inputBuffers * n &&
         outputAccumulatorStorage.count == 2 * outputBuffers * n &&
         outputSpectrumStorage.count == outputBuffers * n;
}

void YSTFTProcessor::Reset() {
  YFFTFrameBase::Reset();
  frameStart = 0;
  // What no block has written is zero already: a processor made ready and not yet run keeps
  // its pages untouched.
  if (!stateSilent) {
    Zero(inputFrameStorage);
    Zero(outputAccumulatorStorage);
    stateSilent = true;
  }
  std::fill(silentFrames.begin(), silentFrames.end(), 0);
}

void YSTFTProcessor::OnFrame(float* const*, float* const*, int32_t) {}

void YSTFTProcessor::ZeroOutputs(float* const* outputs, int32_t count) const {
  if (outputs == nullptr || count < 1) return;
  // The layout the settings describe, whether or not it has been made yet.
  const int32_t perGroup = inputGroups == 1 && outputGroups == 1 ? channels : stride;
  for (int32_t g = 0; g < outputGroups; ++g) {
    for (int32_t c = 0; c < channels && c < perGroup; ++c) {
      float* out = outputs[g * perGroup + c];
      if (out != nullptr) std::fill(out, out + count, 0.0f);
    }
  }
}

void YSTFTProcessor::Process(const float* const* inputs, float* const* outputs, int32_t count) {
  if (!IsLaidOut()) {
    ZeroOutputs(outputs, count);
    return;
  }
  PrepareTransform();
  if (count < 1) return;
  stateSilent = false;
  CheckPositions();
  const int32_t n = frameSize;
  const int32_t kept = keptSamples;
  const int32_t hop = n - kept;
  const float* w = window.coefficients.data;
  if (frameStart < 0 || frameStart >= n) frameStart = 0;
  int32_t done = 0;
  while (done < count) {
    const int32_t take = std::min(count - done, n - fill);
    const int32_t at = frameStart + fill < n ? frameStart + fill : frameStart + fill - n;
    for (int32_t g = 0; g < inputGroups; ++g) {
      for (int32_t c = 0; c < channels; ++c) {
        const int32_t index = g * stride + c;
        const float* source = inputs != nullptr ? inputs[index] : nullptr;
        CopyIntoRing(inputFrames[index], n, at, source != nullptr ? source + done : nullptr, take);
      }
    }
    if (outputs != nullptr) {
      for (int32_t g = 0; g < outputGroups; ++g) {
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t index = g * stride + c;
          float* out = outputs[index];
          if (out != nullptr) {
            std::memcpy(out + done, outputAccumulators[index] + outputPosition,
                        sizeof(float) * static_cast<size_t>(take));
          }
        }
      }
    }
    fill += take;
    outputPosition += take;
    done += take;
    if (fill < n) break;

    for (int32_t g = 0; g < inputGroups; ++g) {
      for (int32_t c = 0; c < channels; ++c) {
        const int32_t index = g * stride + c;
        const float* frame = inputFrames[index];
        float* spectrum = inputSpectra[index];
        // The windowed frame through the wide product (times a gain of 1, which keeps every
        // product's bits), in the ring's two runs: each product is the same one either way.
        const int32_t s = frameStart;
        YVectorKernels::MultiplyScaled(spectrum, frame + s, w, n - s, 1.0f);
        if (s > 0) YVectorKernels::MultiplyScaled(spectrum + (n - s), frame, w + (n - s), s, 1.0f);
        fft.Forward(spectrum);
      }
    }
    weightsAccepted = true;
    weightedOutputs = false;
    OnFrame(inputSpectra.data, outputSpectra.data, n);
    weightsAccepted = false;
    if (outputs != nullptr) {
      for (int32_t g = 0; g < outputGroups; ++g) {
        const bool silent = g < 64 && ((silentGroups >> g) & 1) != 0 && g < silentFrames.count;
        if (silent) {
          // A silent frame adds nothing: the accumulators only move on by H, the samples the
          // move uncovers zero, until nothing but zeros is left in them.
          int32_t& left = silentFrames[g];
          if (static_cast<int64_t>(left) * hop < n) {
            for (int32_t c = 0; c < channels; ++c) {
              float* accumulator = outputAccumulators[g * stride + c];
              MoveBytesDown(accumulator, accumulator + hop, sizeof(float) * static_cast<size_t>(kept));
              std::fill(accumulator + kept, accumulator + n, 0.0f);
            }
            ++left;
          }
          continue;
        }
        if (g < silentFrames.count) silentFrames[g] = 0;
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t index = g * stride + c;
          float* spectrum = outputSpectra[index];
          if (weightedOutputs && inputGroups > 0) {
            fft.InverseWeighted(inputSpectra[c], spectrum + n / 2, spectrum);
          } else {
            fft.Inverse(spectrum);
          }
          SynthesizeInto(outputAccumulators[index], spectrum, hop);
        }
      }
    }
    outputPosition -= hop;
    // The next frame starts H samples on; its first K samples are where they were.
    frameStart = frameStart + hop < n ? frameStart + hop : frameStart + hop - n;
    fill = kept;
  }
}

// ---------------------------------------------------------------------------------------
// YSpectralFilter

YSpectralFilter::YSpectralFilter() = default;

YSpectralFilter::~YSpectralFilter() = default;

void YSpectralFilter::Reset() {
  if (frameSize < 1) return;
  YFFTFrameBase::Reset();
  GrowZeroed(inputFrame, frameSize);
  GrowZeroed(outputAccumulator, 2 * frameSize);
  GrowZeroed(spectrum, frameSize);
}

void YSpectralFilter::OnFrame(int32_t, float*) {}
void YSpectralFilter::OnWindowed(int32_t, float*) {}
void YSpectralFilter::OnSpectrum(int32_t, float*) {}

bool YSpectralFilter::IsReady() const {
  const int32_t n = frameSize;
  return IsFrameReady() && inputFrame.count >= n && outputAccumulator.count >= 2 * n &&
         spectrum.count >= n;
}

void YSpectralFilter::Process(const float* input, float* output, int32_t count) {
  if (!IsReady()) {
    if (output != nullptr && count > 0) std::fill(output, output + count, 0.0f);
    return;
  }
  PrepareTransform();
  if (count < 1) return;
  CheckPositions();
  const int32_t n = frameSize;
  const int32_t kept = keptSamples;
  const int32_t hop = n - kept;
  const float* w = window.coefficients.data;
  float* frame = inputFrame.data;
  float* accumulator = outputAccumulator.data;
  float* work = spectrum.data;
  int32_t done = 0;
  while (done < count) {
    const int32_t take = std::min(count - done, n - fill);
    CopyOrZero(frame + fill, input != nullptr ? input + done : nullptr, take);
    if (output != nullptr) {
      std::memcpy(output + done, accumulator + outputPosition,
                  sizeof(float) * static_cast<size_t>(take));
    }
    fill += take;
    outputPosition += take;
    done += take;
    if (fill < n) break;

    OnFrame(n, frame);
    for (int32_t i = 0; i < n; ++i) work[i] = frame[i] * w[i];
    OnWindowed(n, work);
    fft.Forward(work);
    OnSpectrum(n, work);
    fft.Inverse(work);
    SynthesizeInto(accumulator, work, hop);
    outputPosition -= hop;
    MoveBytesDown(frame, frame + hop, sizeof(float) * static_cast<size_t>(kept));
    fill = kept;
  }
}
