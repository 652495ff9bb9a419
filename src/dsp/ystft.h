#pragma once
// Analysis-modification-synthesis engines with weighted overlap-add. A stream is cut into
// frames of N samples that overlap by K samples (hop H = N - K); each frame is windowed and
// transformed, a hook rewrites the spectrum, and the inverse transforms are overlap-added back
// into a stream that is the input delayed by exactly N samples.
//
// The window is a Hann window with the complementary correction (its two halves add to exactly
// 1), so for every hop that divides N/2 the shifted windows sum to the constant N / (2H), and
// the gain hop fraction / window sum undoes both that sum and the unscaled inverse transform.
//
// Spectra are in the packed layout of YFFT (dsp/yfft.h).
#include <cstdint>

#include "core/yarray.h"
#include "dsp/yfft.h"
#include "dsp/ysignalwindow.h"

// The frame state shared by the multi-channel processor and the one-channel filter.
class YFFTFrameBase {
 public:
  YFFTFrameBase();
  virtual ~YFFTFrameBase();
  YFFTFrameBase(const YFFTFrameBase&) = delete;
  YFFTFrameBase& operator=(const YFFTFrameBase&) = delete;

  // After the owner has set frameSize and overlap (nothing when N < 1): derives K and the
  // fractions, prepares the transform (planning happens here, never on the audio thread),
  // rebuilds the window and resets when N differs from the window's length, and otherwise
  // resets only when K changed.
  virtual void Recalculate();
  // Nothing when N < 1; else derives K and the fractions, fill = K, output position = 0.
  virtual void Reset();

  // The processing delay: N samples.
  int32_t GetLatency() const { return frameSize; }
  int32_t GetHop() const { return frameSize - keptSamples; }

  int32_t frameSize = 0;         // N, a power of two; 0 = not set up
  double overlap = 0.875;        // wanted overlap fraction
  double overlapFraction = 0.0;  // K / N
  double hopFraction = 0.125;    // 1 - overlap, the nominal value the gain uses
  int32_t keptSamples = 0;       // K
  int32_t outputPosition = 0;    // read position in the accumulators, 0 <= position < H
  int32_t fill = 0;              // samples collected in the current input frame
  YFFT fft;
  YSignalWindow window{kWindowHann, 170.0};
  // The inverse result is windowed again and the gain uses the sum of squares.
  bool synthesisWindow = false;

 protected:
  void DeriveOverlap();
  // Step one of every Process: the overlap-add gain goes into fft.scale, with an unscaled
  // inverse transform of size N.
  void PrepareTransform();
  // Whether the frame and the transform are set up for N (the window and the FFT match it).
  bool IsFrameReady() const;
  // fill and the output position move together (position = fill - K between calls); a state
  // that does not hold this (fields set from outside) restarts the frame.
  void CheckPositions();
  // Multiplies an inverse result (in place) by the gain and, with the synthesis window, by the
  // window, and overlap-adds it into an accumulator of 2N samples that then moves on by hop.
  void SynthesizeInto(float* accumulator, float* data, int32_t hop) const;
};

// Many channels at once, in separate input and output groups (one input group and one output
// group per band, for example). The hook sees every input spectrum of a frame and writes every
// output spectrum.
//
// The buffer of group g and channel c sits at pointer index g x stride + c, its data at
// (g x channels + c) x N in the storage (x 2N for the accumulators); entries for c >= channels
// stay null. Inputs and outputs given to Process are indexed the same way.
class YSTFTProcessor : public YFFTFrameBase {
 public:
  YSTFTProcessor();
  ~YSTFTProcessor() override;

  // The base step, then the buffer layout for the current channels, stride and group counts
  // (with one input and one output group the stride becomes the channel count; a stride below
  // the channel count is raised to it).
  void Recalculate() override;
  // The base reset, then the input frames and the accumulators are zeroed.
  void Reset() override;
  // Rewrites the output spectra from the input spectra of one frame; empty here. Both arrays
  // are indexed group x stride + channel.
  virtual void OnFrame(float* const* inputSpectra, float* const* outputSpectra, int32_t n);

  // Runs count samples of every input channel through the frames and writes count samples to
  // every output channel. inputs or any entry of it may be null (silence); outputs may be null
  // (analysis only: the frames advance and the hook runs once per hop), and so may any entry.
  // An output may be the very array of an input. Before Recalculate has laid out the buffers
  // for the current settings, the outputs get silence.
  void Process(const float* const* inputs, float* const* outputs, int32_t count);

  YFloatArray inputFrameStorage;            // channels x input groups x N
  YFloatArray outputAccumulatorStorage;     // channels x output groups x 2N
  YPointerArray<float> inputFrames;         // input groups x stride
  YPointerArray<float> outputAccumulators;  // output groups x stride
  YFloatArray inputSpectrumStorage;         // channels x input groups x N
  YFloatArray outputSpectrumStorage;        // channels x output groups x N
  YPointerArray<float> inputSpectra;
  YPointerArray<float> outputSpectra;
  int32_t channels = 1;  // channels per group
  int32_t stride = 1;    // pointer-array stride per group (>= channels)
  int32_t inputGroups = 1;
  int32_t outputGroups = 1;
  // The output groups (bit g for group g) that the following Process calls do not
  // synthesise: their frames count as silent, and their accumulators move on without them.
  // A group's output is then the tail of the frames synthesised before, and from N samples
  // after it is synthesised again on, the output of a synthesis that never paused. The hook
  // need not write their spectra.
  uint64_t silentGroups = 0;
  // True while Process runs the hook, which may then set weightedOutputs for the frame it
  // writes: each output spectrum buffer then holds, from N/2 on, the N/2 gains of the pairs of
  // its channel's spectrum in input group 0, and the output spectrum is that one times them,
  // formed on the way into the inverse transform (the same values as the hook scaling the
  // pairs itself, without the pass). A hook called from elsewhere writes spectra.
  bool weightsAccepted = false;
  bool weightedOutputs = false;
  // Per output group, the frames left out since it was last synthesised, counted up to the
  // N / H after which its accumulators hold only zeros.
  YArray<int32_t, 8> silentFrames;
  // The input frames and the output accumulators are all zero: no block has written them
  // since they were made or last cleared.
  bool stateSilent = false;
  // Where sample 0 of the current frame lies in every input frame buffer: the buffers are
  // rings, so a frame's K kept samples stay where they are instead of moving down by H.
  int32_t frameStart = 0;

 private:
  void LayOut();
  bool IsLaidOut() const;
  void ZeroOutputs(float* const* outputs, int32_t count) const;
};

// One channel, with three hooks around the forward transform (as YOverlapFrame has), then the
// inverse transform and the overlap-add.
class YSpectralFilter : public YFFTFrameBase {
 public:
  YSpectralFilter();
  ~YSpectralFilter() override;

  // Nothing when N < 1; else the base reset, and the input frame (N), the accumulator (2N) and
  // the spectrum buffer (N) are grown to size and zeroed.
  void Reset() override;
  // The hooks, empty here; a hook may modify the buffer it is given.
  // The raw input frame; its first K samples are the ones kept from the frame before.
  virtual void OnFrame(int32_t n, float* frame);
  // The frame multiplied by the window.
  virtual void OnWindowed(int32_t n, float* frame);
  // The windowed frame transformed in place (packed layout); the inverse follows.
  virtual void OnSpectrum(int32_t n, float* spectrum);

  // The one-channel form of YSTFTProcessor::Process. input may be null (silence), output may
  // be null (analysis only) and may be the input array itself.
  void Process(const float* input, float* output, int32_t count);

  YFloatArray inputFrame;         // N
  YFloatArray outputAccumulator;  // 2N
  YFloatArray spectrum;           // N

 private:
  bool IsReady() const;
};
