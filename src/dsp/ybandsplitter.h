#pragma once
// A short-time FFT processor that splits every input channel into B band signals, not by
// frequency but by the level of each bin (level mode) or by how sharply each bin's level rises
// (transient mode). Every bin of every frame is shared among the bands with soft gains in dB:
// a band passes the bins whose level lies between its two split levels and fades them
// linearly in dB on either side; at a split level both neighbouring bands are at -6 dB, and
// 6/slope dB away from it the band on that side is at 0 dB and the other at -12 dB.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/ystft.h"

// The crossover settings a splitter is configured from. The defaults are the ones its owners
// start from.
struct YSpectralSplitterSettings {
  YSpectralSplitterSettings() = default;
  YSpectralSplitterSettings(const YSpectralSplitterSettings& other);
  YSpectralSplitterSettings& operator=(const YSpectralSplitterSettings& other);

  int32_t mode = 1;                // 0 = level split, 1 = transient split
  int32_t channels = 1;            // channels to process
  int32_t maximumChannels = 2;     // stride of the band buffers: max(channels, this)
  int32_t fftSize = 2048;          // N, a power of two
  int32_t bandCount = 0;           // B
  double sampleRate = 0.0;         // Hz
  double overlap = 0.75;           // overlap fraction of the frames
  YArray<double, 8> splitLevels;   // B - 1 split levels in dB, ascending
  double levelSlope = 0.0;         // gain slope in dB per dB (its absolute value is used)
  double tone = 0.0;               // tilt in dB per octave applied before the level is measured
  int32_t smoothing = 0;           // width in bins of the moving average of the levels; 0 = off
  double transientTime = 0.05;     // seconds of the per-bin averaging window (transient mode)
  double transientRelease = 0.01;  // seconds of decay of the per-bin transient hold
  int32_t maximumBlock = 0;        // longest block Process is given; its buffers are made now
  // Level mode: the bins around a peak above the first split take the peak's level, so that
  // a steady tone's side lobes stay with it (the crossovers' spectral types set it).
  bool spreadPeaks = false;
};

inline constexpr int32_t kSpectralSplitLevel = 0;
inline constexpr int32_t kSpectralSplitTransient = 1;

// The band edges of a set of split levels: band d's gain in dB at a level.
struct YBandTable {
  YBandTable() = default;
  YBandTable(const YBandTable&) = delete;
  YBandTable& operator=(const YBandTable&) = delete;

  // band count = B, slope = |slope|, upper_j = split_j + 6 / slope and lower_j = split_j -
  // 6 / slope for j < B - 1 (entry B - 1 is 0). Split levels beyond the array's count read
  // as 0 dB.
  void Setup(int32_t bands, const YArray<double, 8>& splitLevels, double levelSlope);
  // Sum over j < band of min((levelDb - upper_j) x slope, 0) plus sum over j = band .. B-2 of
  // min((lower_j - levelDb) x slope, 0); 0 for B = 1 and for a band outside 0 .. B-1. A
  // degenerate slope (0 or infinite) makes a term 0 x infinity; it then takes the value the
  // term tends to there, -6 dB.
  double GainDb(int32_t band, double levelDb) const;
  // GainDb of each of n levels, out[i] for levelDb[i], with the same steps.
  void GainsDb(int32_t band, const float* levelDb, double* out, int32_t n) const;
  // out[i] = in[i] x the band's gain at level[i] dB (in may be out).
  void ApplyLevelGain(int32_t band, const float* in, float* out, int32_t n, const float* level) const;

  int32_t bandCount = 0;
  YArray<double, 8> upperEdges;
  YArray<double, 8> lowerEdges;
  double slope = 0.0;
};

// One aligned float block cut into equal rows, with row pointers arranged in groups of a given
// stride: the band output buffer of the splitter (and a frame history elsewhere).
class YFrameHistory {
 public:
  YFrameHistory() = default;
  ~YFrameHistory() { Free(); }
  YFrameHistory(const YFrameHistory&) = delete;
  YFrameHistory& operator=(const YFrameHistory&) = delete;

  // Nothing when groups, rows per group, stride and row length are unchanged. Otherwise the
  // block is reallocated (and zeroed) to G x R x L floats when G x R differs from the rows
  // allocated or L exceeds the allocated row length, and the pointer array gets G x S
  // entries, entry g x S + r (r < R) pointing at consecutive rows of L floats, the others
  // null. Negative values count as 0; a stride below R is raised to R.
  void SetLayout(int32_t groupCount, int32_t rowCount, int32_t rowStride, int32_t length);
  // The one-group form: count rows of step floats, stride = rows = count.
  void SetSize(int32_t count, int32_t step);
  // Zeroes the counters and frees the pointer array's heap storage and the block.
  void Free();

  // The row at pointer index g x stride + r, or null.
  float* GetRow(int32_t index) const {
    return index >= 0 && index < rows.count ? rows.data[index] : nullptr;
  }

  float* block = nullptr;
  YArray<float*, 8> rows;
  int32_t realRows = 0;  // rows allocated in the block
  int32_t rowLength = 0;
  int32_t groups = 0;
  int32_t rowsPerGroup = 0;
  int32_t stride = 0;
  int32_t allocatedRowLength = 0;
  // Floats the block holds; a layout that fits is laid out again without a new block.
  int64_t capacity = 0;
};

// The transient measure of the bins of one channel: per bin, the rise of its mean level over
// the last L frames, held and released. The bins share the ring's position and the settings,
// and a frame runs through the kernel table in vector lanes across the bins.
struct YBinTransientBank {
  YBinTransientBank() = default;
  YBinTransientBank(const YBinTransientBank&) = delete;
  YBinTransientBank& operator=(const YBinTransientBank&) = delete;

  // The per-channel step of Configure. A new bin count clears everything; a new window
  // length L = max(1, (int)(time x F)) resizes the ring and clears ring, sums and position;
  // unchanged sizes keep the history.
  void Setup(int32_t bins, double transientTime, double transientRelease, double frames);
  // Ring zeroed, sums 0, position 0, held values 0.
  void Clear();
  // Feeds one frame's levels of the bins (bins floats) and leaves in their place the held
  // rises, at most 1. A level that is not finite enters the ring as 0, so that a running sum
  // never becomes NaN for good.
  void Process(float* level);
  // Process, then the floored logarithms of the held rises times scale in their place, as
  // FlooredLogFloats(level, level, bins, floor, scale) gives them after it.
  void ProcessToLogs(float* level, float floor, float scale);

  // The detection threshold for an averaging time in seconds, a polynomial fit.
  static double Threshold(double seconds);

  int32_t binCount = 0;
  int32_t length = 0;       // L, the frames of the ring
  double time = 0.01;       // seconds
  double frameRate = 0.0;   // F = sample rate / H
  double rateFactor = 0.0;  // F / 44100
  double threshold = 0.0;   // T = Threshold(time)
  double release = 0.0;     // seconds
  double decay = 0.0;       // exp(-1 / (F x release)), 0 when |F x release| < 1e-10
  // The last L levels of every bin, frame by frame: row r holds the bins' levels of one frame.
  YArray<float, 8, YArrayHeap::kAligned32> window;
  YArray<double, 8, YArrayHeap::kAligned32> sum;   // per bin, the ring's running sum
  YArray<double, 8, YArrayHeap::kAligned32> held;  // per bin, the held rise
  int32_t position = 0;
  double reciprocalLength = 1.0;
};

class YSpectralSplitter : public YSTFTProcessor {
 public:
  YSpectralSplitter();
  ~YSpectralSplitter() override;

  // Takes a copy of the settings and sets the processor up: one input group, B output groups,
  // stride max(channels, maximum channels), the band table and, in transient mode, a bank of
  // N/2 bin detectors per channel (its history kept when the sizes do not change).
  void Configure(const YSpectralSplitterSettings& newSettings);
  // The processor's reset plus every detector cleared.
  void ResetAll();
  // Called once per band per block, band 0 first and every band with the same count: band 0
  // runs the frames into the band output buffer, and every band copies count samples of its
  // rows to outputs[c] for each channel c. inputs[c] are the channels' input samples. A band
  // outside 0 .. B-1, or samples beyond what band 0 produced, come out as silence.
  void Process(int32_t band, const float* const* inputs, float* const* outputs, int32_t count);
  // Every band's block in one call, the frames writing band d's channel c straight into
  // outputs[d x outputStride + c], without the rows the calls of Process copy from: the same
  // samples as Process for every band in turn. Returns false, and does nothing, unless every
  // one of those outputs is given, no two of them overlap and the layout fits; Process for
  // every band is then the way.
  bool ProcessBands(const float* const* inputs, float* const* outputs, int32_t outputStride, int32_t count);

  void OnFrame(float* const* inSpectra, float* const* outSpectra, int32_t n) override;

  YSpectralSplitterSettings settings{};
  YBandTable bandTable;
  YFrameHistory bandOutput;
  // Per channel, the detectors of the N/2 bins (transient mode).
  YOwnedPointerArray<YBinTransientBank> detectors;

 private:
  void ConfigureDetectors();
  // Every band's gains of channel c's bins from their levels in dB, into the upper half of
  // the band's spectrum buffer (the inverse transform applies them to the input spectrum).
  void WriteBands(const float* level, int32_t bins, int32_t c, float* const* outSpectra) const;
  // Level mode: the bins around a peak above the first split take its level (work: N/2 floats).
  void SpreadPeaks(float* level, float* work, int32_t bins) const;
};
