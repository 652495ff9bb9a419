#pragma once
// Zero-latency convolution of sample streams with long impulse responses.
//
// One channel's impulse is cut into a direct FIR head of up to 256 taps, applied on the
// calling thread, and uniform partitions whose size grows by four from stage to stage
// (128, 512, 2048, ...). Each stage convolves in the frequency domain against a delay line of
// input spectra; the 128-sample stage runs on the calling thread, the larger ones as tasks of
// the process-wide worker pool, each with one partition length of stream time to finish.
// A stage of partition size L has a latency of 2L, which the partition layout hides: stage 0
// starts at impulse offset 256, right behind the direct head, and every later stage starts
// where the one before it ends, with up to three blocks of extra input delay to make it fit.
//
// Spectra are in the packed layout of YFFT (DC, Nyquist, then re/im pairs); forward
// transforms are unscaled and inverse ones divide by the size, so the output is the plain
// convolution with the impulse that Initialize was given.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/ythreadpool.h"
#include "dsp/yfft.h"

class YConvolution {
 public:
  // The most FFT stages any engine has (partition sizes up to 131072).
  static constexpr int32_t kStageLimit = 6;
  static constexpr int32_t kFirstPartition = 128;
  static constexpr int32_t kDirectTaps = 256;
  static constexpr int32_t kDirectRoom = 384;
  static constexpr int32_t kInputLength = 384;

  // One channel's partitioned impulse response. Empty (passes its input through) until
  // Initialize gives it an impulse of positive length.
  struct Filter {
    // maxStages is clamped to 1 .. kStageLimit. Makes sure the worker pool has workers.
    explicit Filter(int32_t maxStages);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    int32_t GetPartitionCount(int32_t stage) const { return partitionCount[stage]; }
    const float* GetPartition(int32_t stage, int32_t index) const {
      return partitions[stage].data + static_cast<int64_t>(index) * 2 * partitionSize[stage];
    }

    int32_t maxStages;
    int32_t stageCount = 0;
    bool runStagesOnPool = true;
    int32_t partitionSize[kStageLimit] = {};
    // For stage s >= 1: blocks of stage s - 1 by which the input of stage s is delayed.
    int32_t delayBlocks[kStageLimit] = {};
    int32_t largestPartition = 0;
    alignas(32) float direct[kDirectRoom] = {};
    // A multiple of 16 from 16 to 256; 0 marks an empty filter.
    int32_t directLength = 0;
    // Stage s keeps its partition spectra one after the other, 2 L_s values each; the count
    // grows partition by partition, so a partitioning that fails keeps what it built.
    int32_t partitionCount[kStageLimit] = {};
    YFloatArray partitions[kStageLimit];
  };

  // One stage of one channel. The audio thread hands it a new input block only while it is
  // idle and then runs or submits it; a run reads the spectra ring, the filter's partitions
  // and writes the accumulator and the two thirds of the output ring that the audio thread
  // does not read before it next waits for the stage.
  class FFTStage final : public YThreadPoolTask {
   public:
    FFTStage(const Filter& filter, int32_t stage);
    ~FFTStage() override;

    void Run(YThreadPool* pool, YThreadPoolWorker* worker) override;
    // The body of one run, on a worker or on the calling thread.
    void Run();
    // Takes the stage off the pool, waiting for a run in progress.
    void StopThread();
    // Returns once the stage is idle. A stage still waiting in its queue is taken back and
    // run here instead, so the wait never depends on a worker becoming free (nor on the pool
    // having workers at all); a running one is waited for until its run ends.
    void WaitForRun();

    int32_t length;  // L
    float* collector = nullptr;  // 2L values
    int32_t collected = 0;
    float* accumulator = nullptr;  // 2L values
    // The frequency-domain delay line: block (spectrumIndex + j) mod P holds the input block
    // j blocks older; each block is 2L values and owned by the stage.
    YArray<float*> spectra;
    int32_t spectrumIndex = 0;
    YFFT fft;
    // Blocks of the previous stage's size that delay what this stage sees.
    YArray<float*> delayRing;
    int32_t delayIndex = 0;
    float* outputRing = nullptr;  // 3L values
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    const Filter* filter;
    int32_t stageIndex;

   private:
    void ReleaseBuffers();
  };

  // One channel's running state.
  struct State {
    State() = default;
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // 0 .. 255 the samples before the current block, 256 .. 383 the current block.
    alignas(32) float input[kInputLength] = {};
    int32_t fill = kDirectTaps;
    YOwnedPointerArray<FFTStage> stages;
  };

  // Partitions and transforms an impulse of length samples. Never throws: a YException ends
  // the partitioning where it happened, anything else is reported.
  static void Initialize(Filter& filter, const float* impulse, int32_t length, bool directHead);
  // Rebuilds a state for a filter, with silent history. Never throws.
  static void InitializeState(const Filter& filter, State& state);
  // Stops every stage and destroys them all.
  static void ClearState(State& state);
  static void ClearFilter(Filter& filter);
  // Convolves sampleCount samples; out may be in. The output is overwritten.
  static void ProcessChannel(const Filter& filter, State& state, const float* in, float* out,
                             int32_t sampleCount);
  // The process-wide worker pool, given workers when it has none. Only the engine's
  // constructor resizes a running pool, because a resize from a worker would wait for itself.
  static YThreadPool& EnsureWorkerPool();
};
