#pragma once
// Fundamental frequency from the spectra of an overlapped frame stream.
//
// Per frame the owner hands AnalyzeSpectrum the packed spectrum (see yfft.h) and then calls
// FindPitch. The analysis measures each bin's magnitude and its phase-vocoder instantaneous
// frequency (from the phase step since the previous frame), and can sharpen the magnitudes by
// harmonic products. FindPitch picks a fundamental bin by one of three strategies, checks it
// against the frequency range and a stability rule, confirms it from its harmonics and slews
// the published pitch in the logarithmic domain.
//
// The owner sets the range, mode, harmonics, product passes, threshold, stability time and
// response, calls Configure (or Setup) whenever N, the overlap or the rate change, the three
// Update operations whenever their setting changes, and per frame AnalyzeSpectrum and
// FindPitch. Nothing is reported: "no pitch" is a pitch below 1 Hz (the initial -1.0), and a
// frame that is gated out leaves the previous value. A tone needs two periods in the frame (a
// frequency of two bin widths or more) to be found, and the first frame after Configure, with
// no earlier phases to measure from, gives none.
//
// Everything is sized in Configure/Setup; the per-frame calls allocate nothing except the
// median list of AcceptPitch beyond 8 harmonics.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/yfft.h"

struct YPitchDetector {
  // Search strategies (mode).
  static constexpr int32_t kModePeakWalk = 0;  // seeded peak walk, else harmonic search
  static constexpr int32_t kModeHarmonicSearch = 1;
  static constexpr int32_t kModePlainMaximum = 2;

  // Stores overlap, rate and N and derives everything from them: K and the fractions, the
  // phase advance, the bin width, the five per-frame arrays of N/2 entries (previous phases
  // zeroed), then the three updates. Forgets the seed, the accepted pitch and the stability
  // candidate.
  void Configure(double overlapValue, double rate, int32_t n);
  // Configure, and the seven extra arrays sized to N/2 for the owners that use them.
  void Setup(double overlapValue, double rate, int32_t n);
  // Configure, and only the first doubles extra doubles, the first floats extra floats and,
  // with integers, the extra integers sized to N/2; the others are freed, for an owner that
  // uses fewer than all of them.
  void Setup(double overlapValue, double rate, int32_t n, int32_t doubles, int32_t floats, bool integers);

  // stability frames = rint(stability time x rate / hop); nothing without a rate or a size.
  void UpdateFrameCount();
  // Slewing from the response: on below 1, with a limit in decades per accepted pitch.
  void UpdateSmoothing();
  // Low and high bin from the minimum and maximum frequency.
  void UpdateBinRange();

  // Phases, instantaneous frequencies of bins firstBin .. endBin-1, magnitudes, peak and the
  // harmonic-product passes, from a spectrum of N floats in the packed layout.
  void AnalyzeSpectrum(const float* spectrum, int32_t firstBin, int32_t endBin);
  // Picks, checks and publishes the pitch of the frame last analysed.
  void FindPitch();

  // The three strategies' parts and the publication; public for owners that drive them.
  // The local maximum of the magnitudes reached from the seed bin, with an octave-up check.
  int32_t PeakWalk(int32_t lo, int32_t hi);
  // The fundamental bin between lo and hi by harmonic products of the magnitude, or -1.
  int32_t HarmonicSearch(int32_t lo, int32_t hi);
  // Confirms bin b's frequency from its harmonics and publishes it through the slew.
  void AcceptPitch(int32_t b);

  // Frees the five per-frame arrays and the FFT memory.
  void FreeFrameBuffers();
  // Frees the seven extra arrays, then the per-frame ones.
  void Free();

  int32_t GetHop() const { return fftSize - keptSamples; }

  int32_t fftSize = 0;           // N
  double overlap = 0.875;        // overlap fraction of the frame stream
  double overlapFraction = 0.0;  // K / N
  double hopFraction = 0.0;      // 1 - overlap
  int32_t keptSamples = 0;       // K; the hop is N - K
  double sampleRate = 0.0;       // Hz; below 1 the Update operations do nothing
  int32_t lowBin = 0;            // analysis bin range
  int32_t highBin = 0;
  double phaseAdvance = 0.0;  // 2 pi H / N: expected phase step of bin 1 per hop
  double binWidth = 0.0;      // Hz per bin
  double binsPerHz = 0.0;
  int32_t seedBin = -1;        // from the autocorrelation estimate; the peak walk writes it too
  YFFT fft;                    // for the autocorrelation estimate (divide inverse, scale 1)
  uint8_t seedValid = 0;       // the seed bin may be used
  YFloatArray magnitude;       // per-bin magnitude, then the product spectrum
  YFloatArray phase;           // per-bin phase of the current frame
  YFloatArray work;            // product spectrum of the harmonic search
  YDoubleArray frequency;      // per-bin instantaneous frequency in Hz
  YDoubleArray previousPhase;  // per-bin phase of the previous frame
  float peak = 0.0f;           // largest magnitude of the current frame
  // Frames analysed since Configure, counted up to 2. The first one's frequencies have no
  // earlier phases behind them, so FindPitch takes no pitch from it; 0 means the owner fills
  // the arrays itself.
  int32_t analysedFrames = 0;
  double candidate = 0.0;      // last candidate frequency of the stability rule
  double stabilityTime = 0.0;  // seconds a candidate must persist
  int32_t stabilityFrames = 0;
  int32_t countdown = 0;   // frames left before a steady candidate is accepted
  double response = 1.0;   // slew setting in [0, 1); 1 or more turns slewing off
  double slewLimit = 0.0;  // largest change of log10(pitch) per accepted frame
  uint8_t slewingOn = 0;
  int32_t mode = kModePeakWalk;
  double levelThreshold = -1.0;  // frames with peak < threshold x N/2 are ignored (off <= 1e-20)
  double minimumFrequency = 20.0;
  double maximumFrequency = 1000.0;
  int32_t acceptedBin = -1;   // bin of the last accepted pitch
  double pitch = -1.0;        // the published result in Hz; below 1 = none yet
  int32_t harmonics = 0;      // harmonics used to confirm a pitch
  int32_t productPasses = 0;  // harmonic-product passes of AnalyzeSpectrum

  // N/2 entries each after Setup, for the tuner and the transformer module, which own their
  // use; the element types of the 4-byte ones are theirs to choose.
  YDoubleArray extraDoubles[4];
  YFloatArray extraFloats[2];
  YArray<int32_t, 0, YArrayHeap::kAligned32> extraIntegers;
};
