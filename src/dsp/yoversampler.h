#pragma once
// Runs a processor at an integer multiple of the host's sample rate: each channel is
// zero-stuffed up to factor x rate and low-passed against the images, processed there, then
// low-passed again and decimated back. The low-pass is either a linear-phase FIR run by FFT
// fast convolution (the default; it delays the signal by GetLatency samples) or a
// minimum-phase 20th-order Butterworth made of ten biquad sections (no latency reported).
//
// When the factor is a power of two, the FIR runs in its polyphase form: each phase of the
// kernel filters the base-rate signal, so the transforms are a factor smaller and no zeros
// are transformed on the way up, and no discarded samples are computed on the way down. The
// phases go two at a time through one complex transform (one as its real, the other as its
// imaginary part), which also leaves them interleaved as the oversampled stream has them.
// The output is the same up to rounding, with the same latency.
//
// One oversampler serves every channel; each channel keeps a YOversamplerState. Set and
// Design plan FFTs and allocate: they run in set-up or under the owner's processing lock.
// A factor below 2 leaves only the buffer handling, so the signal passes through unchanged.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/kernels/ypolyphase_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yfftfilter.h"

// One channel's progress through the polyphase form of the FIR (see YOversampler): the
// queues at both rates and the overlaps of the phases going up and of their sum going down.
struct YPolyphaseState {
  YFloatFifo upInput;     // base rate, times the factor
  YFloatFifo upOutput;    // oversampled
  YFloatFifo downInput;   // oversampled
  YFloatFifo downOutput;  // base rate
  YFloatArray upTails;    // one hop per phase
  YFloatArray downTail;   // one hop
  YFloatArray work;       // what a hop works in, either way
  // The next Upsample / Downsample starts its stream from silence.
  uint8_t upReset = 1;
  uint8_t downReset = 1;

  void Reset();
};

// One channel's filter memory and its buffers at the oversampled rate.
struct YOversamplerState {
  static constexpr int32_t kSections = 10;

  YFFTFilterState firUp;
  YFFTFilterState firDown;
  YPolyphaseState polyphase;
  YBiquadState up[kSections];
  YBiquadState down[kSections];
  YFloatArray upsampled;  // the input at factor x rate, filtered
  YFloatArray output;     // the processor's result at factor x rate, before Downsample

  // Makes room in both buffers for samples floats, so that blocks up to that size (in
  // oversampled samples) never allocate on the processing path. Call it in set-up.
  void Reserve(int32_t samples);
};

class YOversampler {
 public:
  static constexpr uint8_t kFilterDown = 1;   // the IIR filters on the way down too
  static constexpr uint8_t kLinearPhase = 2;  // FIR instead of IIR
  // FIR length per oversampled sample rate: factor x rate / 187.5.
  static constexpr double kLengthPerHertz = 0.005333333333333333;
  // The FIR cut-off, as a fraction of the base rate.
  static constexpr double kFIRCutoff = 0.49;
  // The IIR cut-off, 20000 Hz at 44100 Hz, as a fraction of the base rate.
  static constexpr double kIIRCutoff = 0.45351473922902497;
  // What GetTailLength reports for the IIR.
  static constexpr int32_t kIIRTail = 1024;

  YOversampler();
  YOversampler(const YOversampler&) = delete;
  YOversampler& operator=(const YOversampler&) = delete;

  // Returns false and changes nothing when the rate (within 1e-10), the factor and the
  // filter choice are what they are; otherwise stores them, designs the filters and returns
  // true. The owner resets every channel state afterwards.
  bool Set(double baseRate, int32_t factor, bool linearPhase);
  // Designs the filter of the current choice for the current rate and factor; nothing below
  // factor 2 or for a rate that is not a positive finite number.
  void Design();

  // Starts a channel from silence: clears the filter memory of the current choice.
  void ResetState(YOversamplerState& state) const;

  // In base-rate samples: the delay of the FIR up and down (the kernel's group delay and the
  // convolution's block delay, twice), rounded down to whole base-rate samples; 0 for the
  // IIR and without oversampling.
  int32_t GetLatency() const;
  // How long, in base-rate samples, the filters keep ringing after the input stops.
  int32_t GetTailLength() const;

  // Brings n input samples (silence for a null input) to the oversampled rate in
  // state.upsampled (n x factor samples) and clears state.output over as many samples for the
  // processor to fill. A null input is not filtered: the buffer stays zero.
  void Upsample(YOversamplerState& state, const float* input, int32_t n);
  // Sizes state.output to n x factor samples of zeros.
  void ClearOutput(YOversamplerState& state, int32_t n) const;
  // Filters state.output over n x factor samples and writes (add: adds) every factor-th
  // sample to output.
  void Downsample(YOversamplerState& state, float* output, int32_t n, bool add);

  bool IsLinearPhase() const { return (flags & kLinearPhase) != 0; }
  bool IsActive() const;  // factor 2 or more at a usable rate

  YFFTFilter fir;
  // The FIR split into its factor phases, transformed at a factor-th of the FIR's FFT size
  // (the phase size S), in pairs. Going up, phase p holds taps p, p + factor, ..., and pair r
  // the complex spectrum of phases 2r and 2r + 1 (S complex values), scaled by factor / S.
  // Going down, phase p holds the taps that meet the input samples p, p + factor, ... (taps
  // -p, factor - p, ...), and pair r the two spectra (bins 0 .. S/2) that give the sum of
  // its phases' products from the complex spectrum of their inputs. Empty unless the
  // polyphase form serves the current design.
  YFloatArray upSpectra;
  YFloatArray downSpectra;
  YFFT phaseFFT;         // real, S points, inverse divided by S (for the design)
  YComplexFFT pairFFT;   // S complex points
  // The real transforms of the hops, as complex ones of S/2 points and the passes between
  // the halves, with the twiddles exp(-2 pi i k / S), k = 0 .. S/4.
  YComplexFFT halfFFT;
  YFloatArray twiddles;
  // The spectrum products of both ways, in the build this processor runs.
  ykernels::PolyphaseKernels products;
  YBiquad sections[YOversamplerState::kSections];
  int32_t sectionCount = YOversamplerState::kSections;
  double baseRate = 0;
  int32_t factor = 1;
  uint8_t flags = 0;

 private:
  // The oversampled length of n base-rate samples (at least n, never negative).
  int32_t Oversampled(int32_t n) const;
  // Splits the designed FIR into its phases, when the factor is a power of two that divides
  // the FIR's hop; otherwise leaves the phases empty, and the FIR runs at the high rate.
  void DesignPhases();
  bool UsesPhases() const { return upSpectra.count > 0; }
  void UpsamplePhases(YPolyphaseState& state, const float* input, float* output, int32_t n);
  void DownsamplePhases(YPolyphaseState& state, const float* input, float* output, int32_t n,
                        bool add);
};
