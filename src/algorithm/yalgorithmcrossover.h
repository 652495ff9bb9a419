#pragma once
// Band-splitting containers: "crossover" ("cross") splits with IIR band paths (first-order
// trees or Linkwitz-Riley cascades with an all-pass chain), "crossoverlp" ("crosslp") with
// linear-phase FIR filters designed from the same paths' magnitudes. Band i runs through
// child i and the processed bands are summed; split frequencies that the text leaves out are
// spread logarithmically up to 20 kHz, and every split stays below the Nyquist frequency.
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yfft64.h"
#include "algorithm/yalgorithmprocessor.h"
#include "dsp/ybiquad.h"

struct YBiquadCascade {
  YBiquad stages[5];
  int32_t count = 0;
};

// The states of one channel's band paths and the carry between bands of one block.
struct YCrossoverBand {
  struct CascadeState {
    YBiquadState stage[5];
  };
  // Lays the states out for n bands, zeroed, when n differs from the current count. Fresh
  // zeroed storage: the states of a chain made ready ahead take no memory until it runs.
  void SetBandCount(int32_t n);
  void Clear();
  CascadeState* State(int32_t index) { return states.data + index; }

  YArray<CascadeState, 0, YArrayHeap::kAligned32> states;
  int32_t bandCount = 0;
  YDoubleArray carry;
};

class YCrossoverFilterBank {
 public:
  static constexpr int32_t kMaxBands = 32;

  // n bands split at f[0 .. n-2]; order code 0/1 first order, 2 second order with a
  // first-order all-pass, 3 to 7 Butterworth cascades of code - 2 sections.
  void Setup(int32_t n, const double* f, double rate, int32_t orderCode);
  // Band v of n <= chunk doubles (bands of one block in order 0, 1, ...); in != out.
  void ProcessBand(YCrossoverBand& record, int32_t v, const double* in, double* out, int32_t n);
  // A channel that is not split through the all-pass of every split, with the states of row
  // row of the record (in may be out): the phase the recombined bands have.
  void ProcessAllPass(YCrossoverBand& record, int32_t row, const double* in, double* out, int32_t n);
  // Band v's path without the all-pass chain (for the FIR design).
  void ProcessBandMagnitude(YCrossoverBand& record, int32_t v, const double* in, double* out,
                            int32_t n);

  int32_t bandCount = 0;
  int32_t orderCode = 0;
  std::unique_ptr<YBiquadCascade[]> HP;
  std::unique_ptr<YBiquadCascade[]> LP;
  std::unique_ptr<YBiquadCascade[]> AP;

 private:
  void RunList(YCrossoverBand& record, int32_t v, const double* source, double* out, int32_t n);
};

// One channel's state of one band filter. The ring holds one hop: the places before the
// position the input collected for the next transform, those from it on the output of the
// hop before, which the input takes over as it is read out.
struct YDoubleFFTFilterState {
  // Back to silence for a new stream at the next block; the storage stays, so that the
  // blocks after it allocate nothing.
  void Clear();
  YDoubleArray ring;
  YDoubleArray tail;
  // The newest hop of input whose transform a held filter put off (Hold). deferred counts
  // the hops put off since the last transform, up to the two that the output of the hop now
  // being read depends on; at two, the tail's place holds the one before the newest.
  YDoubleArray held;
  int32_t position = 0;
  int32_t deferred = 0;
  // Hops to go before input too loud to be held has left the output (MarkLoud).
  int32_t loud = 0;
  bool reset = true;
};

// The block a hop is convolved in and the transform, which the filters that run one after
// another on one thread (the bands of one crossover) share instead of a set each.
struct YDoubleFFTScratch {
  YDoubleFFTScratch() { fft.normalise = true; }
  // The transform of n points and its block; set-up code.
  void Prepare(int32_t n);
  // Set-up code: room for the forward transforms of the last count different hops of input,
  // so that filters fed the same hop (the bands of one channel of a split whose bands all take
  // the same signal) transform it once. Kept by their samples, so a hop that differs in any
  // bit is transformed anew; 0 lets the room go.
  void Remember(int32_t count);
  // The spectrum of the hop of input held before, or null.
  const double* Recall(const double* input, int32_t hop) const;
  // Keeps the hop of input in place of the oldest and gives the block (fft.size values, aligned
  // as the scratch block) that its spectrum is to be transformed in at once; null with no room.
  double* Keep(const double* input, int32_t hop);

  YDoubleArray block;
  YFFT64 fft;

 private:
  struct Known {
    YDoubleArray input;
    YDoubleArray spectrum;
    bool valid = false;
  };
  void SizeKnown();
  std::vector<std::unique_ptr<Known>> known;
  int32_t nextKnown = 0;
};

// A kernel's spectrum in the packed layout, with the taps it was made from.
struct YDoubleKernelSpectrum {
  std::vector<double> taps;
  YDoubleArray values;
};

// A linear-phase FIR filter of K taps applied by overlap-add FFT convolution in double.
class YDoubleFFTFilter {
 public:
  // Makes the filter transform in scratch, shared with the other filters of its owner, which
  // all take the same transform size; before PrepareKernel. A filter given none makes its own.
  void ShareScratch(std::shared_ptr<YDoubleFFTScratch> shared) { scratch = std::move(shared); }
  void SetKernelLength(int32_t k);
  void PrepareKernel();
  // Sizes a state's ring and tail; set-up code.
  void PrepareState(YDoubleFFTFilterState& state) const;
  // Sizes the hops a state keeps while it is held (Hold), after PrepareState; set-up code.
  void PrepareHold(YDoubleFFTFilterState& state) const;
  // n samples through the filter; out may be in itself.
  void Process(YDoubleFFTFilterState& state, const double* in, double* out, int32_t n);
  // The same for float samples, which the ring takes and gives in double.
  void Process(YDoubleFFTFilterState& state, const float* in, float* out, int32_t n);
  // n samples of input whose output nobody reads: they are collected as Process collects
  // them, and the transforms of the hops they complete are put off until a Process needs
  // their output, which then comes with the same bits as if they had been made on time.
  // False, with nothing taken, when the state cannot hold (not prepared, or loud input within
  // the last hops): the caller processes instead.
  bool Hold(YDoubleFFTFilterState& state, const float* in, int32_t n);
  // The input the caller is about to pass reaches a size whose output could leave the float
  // range: the hops it reaches are processed, never held, so that nothing not finite that a
  // reader would have multiplied by 0 is left out.
  static void MarkLoud(YDoubleFFTFilterState& state) { state.loud = 3; }
  // Makes the transforms Hold put off now, with this kernel: before a new design replaces a
  // kernel whose held states stay. Set-up code.
  void Settle(YDoubleFFTFilterState& state);
  int32_t GetLatency() const { return (kernelLength + fftSize) / 2; }

  YDoubleArray kernel;
  int32_t kernelLength = 0;
  int32_t fftSize = 0;
  // The kernel's spectrum, fftSize values. Filters of the same taps share one that nobody
  // writes, across instances too: the crossovers of the same splits at the same rate design
  // the same kernels.
  std::shared_ptr<const YDoubleKernelSpectrum> spectrum;
  std::shared_ptr<YDoubleFFTScratch> scratch;

 private:
  template <typename Sample>
  void Run(YDoubleFFTFilterState& state, const Sample* in, Sample* out, int32_t n);
  // The ring's hop through the transform, the kernel's spectrum and back, with the tail.
  void Convolve(YDoubleFFTFilterState& state, YDoubleFFTScratch& room);
  // A hop of input x through the transform, the kernel's spectrum and back into room.block.
  void ConvolveHop(const double* x, YDoubleFFTScratch& room);
  // The transforms Hold put off, so that the ring's places from the position on hold the
  // output of the hop being read and the tail the next one's start.
  void Resume(YDoubleFFTFilterState& state, YDoubleFFTScratch& room);
};

class YLinearPhaseFilterBank {
 public:
  YLinearPhaseFilterBank() { designFFT.normalise = true; }
  void Design(int32_t bands, YCrossoverFilterBank& bank, int32_t k);

  int32_t bandCount = 0;
  std::vector<std::unique_ptr<YDoubleFFTFilter>> filters;
  YFFT64 designFFT;
  // The bands' filters all take k taps, and run one after another.
  std::shared_ptr<YDoubleFFTScratch> scratch = std::make_shared<YDoubleFFTScratch>();
};

class YAlgorithmCrossover : public YAlgorithmSerial {
 public:
  YAlgorithmCrossover() { std::fill(SplitFrequencies, SplitFrequencies + 32, -1.0); }
  void SetParameters(YString text) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  // The number of split frequencies a text may give.
  static constexpr int32_t kMaxSplits = 32;

  int32_t Slope = 24;
  int32_t FilterLength = 512;
  double SplitFrequencies[kMaxSplits];
  YCrossoverFilterBank bank;
  YChannelObjects<YCrossoverBand> bands;
  YLinearPhaseFilterBank firBank;
  YChannelObjects<std::vector<std::unique_ptr<YDoubleFFTFilterState>>> firStates;

 protected:
  explicit YAlgorithmCrossover(bool newLinearPhase) : linearPhase(newLinearPhase) {
    std::fill(SplitFrequencies, SplitFrequencies + 32, -1.0);
  }

 private:
  // Band i of the channel's chunk of k samples, into a float block.
  void Band(int32_t channel, int32_t i, const double* x, double* y, float* band, int32_t k);
  int32_t BandCount() const;

  const bool linearPhase = false;
  // The design the FIR bank was made for, so that an unchanged update keeps it.
  double designedRate = 0.0;
  int32_t designedLength = 0;
  int32_t designedOrder = -1;
  double designedSplits[kMaxSplits] = {};
  int32_t designedBands = 0;
  // Per channel: a band block and an accumulator, for the joint path.
  YFloatArray scratch;
  YChannelArray<float*> bandBlocks;
  YChannelArray<float*> sums;
  YChannelArray<const float*> inputs;
};

class YAlgorithmCrossoverLP : public YAlgorithmCrossover {
 public:
  YAlgorithmCrossoverLP() : YAlgorithmCrossover(true) {}
};
