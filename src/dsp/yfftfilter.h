#pragma once
// Linear-phase FIR filtering by fast convolution: the filter of the linear-phase crossovers
// and of the oversampler's linear-phase mode.
//
// A YFFTFilter holds one kernel and its spectrum, shared by every channel it filters; each
// channel keeps its own YFFTFilterState. Filtering is overlap-add with a hop d of half the FFT
// size N: every d input samples are zero-padded to N, multiplied by the kernel spectrum and
// transformed back, and the second half of the result overlaps the next hop. Because a new
// state first emits d samples of silence, a state delays its input by d plus the delay of the
// kernel itself, which for a kernel symmetric about index L/2 makes (L + N) / 2 samples.
//
// Designs (DesignLowPass, InvertToHighPass, MultiplyByComplementOf, ComputeSpectrum) plan FFTs
// and allocate: they run in set-up or under the owner's data lock, never per block. Process
// allocates only while the FIFOs and the tail of a state settle on their sizes, and takes its
// work block from the scratch pool.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/yfft.h"
#include "dsp/ysignalwindow.h"

// A growable ring of floats. The data starts at the read position; while wrapped it runs to the
// end of the ring and continues at index 0. The ring only grows, and only as far as the data
// needs, so once a stream's block sizes have been seen no further allocation happens.
class YFloatFifo {
 public:
  YFloatFifo() = default;
  ~YFloatFifo();
  YFloatFifo(const YFloatFifo&) = delete;
  YFloatFifo& operator=(const YFloatFifo&) = delete;

  int32_t GetFill() const { return fill; }

  // Appends n samples, or n zeros for a null block (nothing for n <= 0).
  void Push(const float* samples, int32_t n);
  // Appends n copies of value (nothing for n <= 0).
  void PushValue(float value, int32_t n);
  // Removes the n oldest samples into out. Asking for more than the fill count gives every
  // sample there is and zeros for the rest.
  void Pop(float* out, int32_t n);
  // Drops the n oldest samples (at most the fill count).
  void Skip(int32_t n);
  // Moves the data to the start of the ring, unwrapped.
  void Straighten();
  // Empty; the storage stays for the next use.
  void Clear();
  // Empty, with the storage freed.
  void Free();

  float* storage = nullptr;  // 32-byte aligned
  int32_t capacity = 0;      // floats at storage
  int32_t ringLength = 0;    // how much of the storage serves as the ring
  int32_t fill = 0;
  int32_t readPosition = 0;
  bool wrapped = false;

 private:
  // The copy routine of a push: a block, or one value repeated (samples null).
  void PushFrom(const float* samples, float value, int32_t n);
  void Write(int32_t at, const float* samples, float value, int32_t n);
  // Sets the ring length to length, growing the storage when needed; the data stays.
  void SetRingLength(int64_t length);
  // Takes n samples (n <= fill) into out, or drops them for a null out.
  void Take(float* out, int32_t n);
};

// One channel's progress through a filter.
struct YFFTFilterState {
  YFloatFifo input;
  YFloatFifo output;
  YFloatArray tail;   // the overlap of the last hop, N / 2 floats
  uint8_t reset = 1;  // the next Process starts from silence

  // Starts the channel again from silence with the full latency: the reset flag is set, both
  // FIFOs are emptied and their storage freed, the tail is zeroed.
  void Reset();
};

// The states of one channel, one per band filter.
class YFFTFilterStateArray : public YOwnedPointerArray<YFFTFilterState> {
 public:
  YFFTFilterStateArray() noexcept = default;

  // Appends new states (reset flag set, empty FIFOs, no tail) up to count. With deleteExtra the
  // states beyond count are deleted and the pointer storage shrinks to fit.
  void Resize(int32_t count, bool deleteExtra);
  // Deletes every state unless keepStates (the caller has taken them) and frees the pointer
  // storage when freeStorage is set; the count becomes 0.
  void Clear(bool keepStates, bool freeStorage) {
    YOwnedPointerArray<YFFTFilterState>::Clear(keepStates, freeStorage);
  }
};

class YFFTFilter {
 public:
  // Kaiser attenuation of the designs, in dB.
  static constexpr double kDefaultWindowParameter = 170.0;
  // 2.285 x 2 pi, from Kaiser's estimate of the length a transition width needs.
  static constexpr double kKaiserLengthFactor = 14.357078426905355;

  YFFTFilter() = default;
  ~YFFTFilter();
  YFFTFilter(const YFFTFilter&) = delete;
  YFFTFilter& operator=(const YFFTFilter&) = delete;

  int32_t GetKernelLength() const { return kernel.count; }
  int32_t GetFFTSize() const { return fftSize; }
  // (kernel length + FFT size) / 2: the delay of Process for a kernel symmetric about
  // index length / 2.
  int32_t GetLatency() const { return (kernel.count + fftSize) / 2; }

  // Makes the kernel n taps long (n < 0 counts as 0). New taps are 0; shrinking keeps the
  // first n taps.
  void SetKernelLength(int32_t n);

  // FFT size: the smallest power of two at or above 2 x length - 2, and 2 for kernels of up
  // to two taps. Copies the kernel, zero-padded, into the spectrum and transforms it in place
  // (packed layout). Run whenever the kernel is final; it plans the FFT.
  void ComputeSpectrum();
  // The name the oversampler knows ComputeSpectrum by.
  void PrepareKernel() { ComputeSpectrum(); }

  // Windowed-sinc low-pass at cutoff Hz for sampleRate: maxLength made odd taps, of which the
  // middle effective length carry the sinc. A transitionWidth above 0 (Hz) shortens the
  // effective length to Kaiser's length estimate int(180 x sampleRate / (transitionWidth x
  // kKaiserLengthFactor)), made odd, when that is shorter; 0 or below keeps every tap.
  // With applyWindow the effective taps are multiplied by the Kaiser window. The spectrum is
  // not computed.
  void DesignLowPass(double cutoff, double sampleRate, int32_t maxLength, double transitionWidth,
                     bool applyWindow);
  // Turns a designed low-pass into its complement: the effective taps negated, 1 added to the
  // centre tap (index length / 2).
  void InvertToHighPass();
  // Multiplies this filter's spectrum by that of (unit impulse at index other.length / 2 minus
  // other's kernel) at this filter's FFT size: with this filter the higher low-pass, the
  // result is the band-pass between the two cut-offs. Needs this filter's spectrum computed.
  void MultiplyByComplementOf(const YFFTFilter& other);
  // Multiplies the effective taps, centred in the kernel, by a window of their length; the
  // window is rebuilt when its length or type differs.
  void ApplyWindow(int32_t windowType);

  // Filters count samples of one channel; input and output may be the same buffer, and a null
  // input counts as silence. A state set to reset (new, or Reset) first emits N / 2 zeros. A
  // redesign between blocks takes effect at the next hop; when it changed the FFT size, the
  // state keeps its queued output and moves on to the new hop, so its latency becomes the new
  // one. A filter without a spectrum (ComputeSpectrum not run) writes silence and leaves the
  // state alone.
  void Process(YFFTFilterState& state, const float* input, float* output, int32_t count);

  YFloatArray kernel;
  int32_t effectiveLength = 0;
  YSignalWindow window{kWindowHann, kDefaultWindowParameter};
  YFloatArray spectrum;  // FFT-size floats, packed layout
  int32_t fftSize = 0;
  YFFT fft;  // divide-inverse mode on, extra scale 1

 private:
  // The first and one-past-last index of the effective taps.
  void EffectiveRange(int32_t& first, int32_t& end) const;
  // Brings a state that was running at another hop to this hop (the filter was redesigned
  // with another FFT size), so that its output keeps flowing with this filter's latency.
  void Realign(YFFTFilterState& state, int32_t hop) const;
};
