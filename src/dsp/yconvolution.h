#pragma once
// Zero-latency convolution of sample streams with long impulse responses.
//
// One channel's impulse is cut into a direct FIR head of up to 256 taps, applied on the
// calling thread, and uniform partitions whose size grows by four from stage to stage
// (128, 512, 2048, ...). Each stage convolves in the frequency domain against a delay line of
// input spectra; the 128-sample stage runs on the calling thread, the larger ones as tasks of
// the process-wide worker pool, each with one partition length of stream time to finish
// (those no longer than two host blocks run on the calling thread too: for them the hand-off
// to a worker costs more than the run).
// A stage of partition size L has a latency of 2L, which the partition layout hides: stage 0
// starts at impulse offset 256, right behind the direct head, and every later stage starts
// where the one before it ends, with up to three blocks of extra input delay to make it fit.
//
// Spectra are in the packed layout of YFFT (DC, Nyquist, then re/im pairs); forward
// transforms are unscaled and inverse ones divide by the size, so the output is the plain
// convolution with the impulse that Initialize was given.
//
// The engine keeps one filter and one state per channel in a state set, and two sets: the
// current one plays while the standby one is rebuilt on the worker pool for a new impulse;
// the engine then crossfades to it over 50 ms and swaps the two. The engine is itself the
// pool task of the rebuild. A concrete engine (YConvolutionEngine) fixes the number of
// stages, and the user class derived from it supplies the impulses through BuildImpulse.
#include <atomic>
#include <cstdint>
#include <utility>

#include "core/yarray.h"
#include "core/ythreadpool.h"
#include "dsp/kernels/ypartition_kernels.h"
#include "dsp/yfft.h"

class YConvolution : public YThreadPoolTask {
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
    explicit Filter(int32_t newMaxStages);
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
    FFTStage(const Filter& newFilter, int32_t stage);
    ~FFTStage() override;

    void Run(YThreadPool* pool, YThreadPoolWorker* worker) override;
    // The body of one run, on a worker or on the calling thread.
    void Run();
    // Takes the stage off the pool, waiting for a run in progress.
    void StopThread();
    // Returns once the stage is idle and has done every run it was handed. A stage still
    // waiting in its queue is taken back and run here instead, so the wait never depends on
    // a worker becoming free (nor on the pool having workers at all); a running one is
    // waited for until its run ends.
    void WaitForRun();
    // Runs the stage here, or hands it to the pool at a priority.
    void Start(YThreadPool* pool, int32_t priority);
    // Back to silence at its sizes, as a new stage, without taking memory or waiting (audio
    // thread): what only the audio thread touches is cleared now; what a run writes is
    // cleared now when no run is outstanding, else by the next WaitForRun, once the run has
    // ended. Until then the stage reads as the silent ring it will be.
    void Restart();
    // Whether a restart's clearing waits for an outstanding run.
    bool IsRestartPending() const { return restartPending; }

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
    // Runs handed to the stage (audio thread only) and runs completed (by whichever thread
    // ran them). A run taken back from the pool at the moment a worker took it may never
    // start there; the counts tell, and the caller then runs it itself.
    uint32_t handedRuns = 0;
    std::atomic<uint32_t> completedRuns{0};
    // Set by Restart while a run was outstanding: the run's buffers are cleared once it ends.
    bool restartPending = false;
    // The multiply-accumulate build for this processor, chosen off the audio thread.
    ykernels::AccumulatePartitionProductsFn* accumulate;

    void ReleaseBuffers();
    // What a run writes, as a new stage has it: silent spectra, accumulator and ring, the
    // positions at their first values.
    void ClearRunState();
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
  // The state as InitializeState leaves it for the same filter, in place: silent history,
  // every stage restarted (FFTStage::Restart). Audio thread; takes no memory, never waits.
  static void RestartState(State& state);
  static void ClearFilter(Filter& filter);
  // Convolves sampleCount samples; out may be in. The output is overwritten.
  static void ProcessChannel(const Filter& filter, State& state, const float* in, float* out,
                             int32_t sampleCount);
  // The process-wide worker pool, given workers when it has none. Only the engine's
  // constructor resizes a running pool, because a resize from a worker would wait for itself.
  static YThreadPool& EnsureWorkerPool();

  // ---- the engine ----

  // One filter and one state per channel, owned.
  struct StateSet {
    explicit StateSet(int32_t newMaxStages) : maxStages(newMaxStages) {}
    ~StateSet() { ClearStages(*this); }
    StateSet(const StateSet&) = delete;
    StateSet& operator=(const StateSet&) = delete;

    // Both arrays to n entries: new filters are empty, new states have no stages; entries
    // beyond n are stopped and destroyed.
    void SetChannelCount(int32_t n);

    int32_t maxStages;
    YOwnedPointerArray<Filter> filters;
    YOwnedPointerArray<State> states;
  };

  // Destroys every state and filter of the set (stages stopped first).
  static void ClearStages(StateSet& set);

  // Removes the rebuild task (waiting for a run), then destroys both sets. A user class
  // whose BuildImpulse reads its own members calls StopRebuild in its own destructor, since
  // those members are gone by the time this one runs.
  ~YConvolution() override;

  // Records the channel count and the rate and returns to the steady condition (the rebuild
  // task removed, no crossfade, requests dropped). With build, builds the standby set here
  // and makes it current. Set-up thread only; never during Process.
  virtual void Setup(int32_t channels, double sampleRate, bool build);
  virtual void ProcessChannels(StateSet& set, const float* const* inputs,
                               float* const* outputs, int32_t sampleCount,
                               int32_t channels) = 0;
  virtual void InitializeAllStates(StateSet& set) = 0;
  // One block of channelCount channels; outputs are overwritten and must not be the inputs.
  virtual void Process(const float* const* inputs, float* const* outputs, int32_t sampleCount);

  // Whether Restart may stand in for Setup(channels, rate, true) at an unchanged impulse: the
  // engine is set up for these channels and this rate with a built current set, and no
  // rebuild is requested, under way or fading in. The owner tells whether the impulse's
  // source changed.
  bool CanRestartInPlace(int32_t channels, double rate) const;
  // Leaves the current set as Setup(channels, rate, true) would build it anew from the same
  // impulse, in place: every state restarted, the filters kept. Only where
  // CanRestartInPlace; takes no memory and never waits, so the audio thread may run it.
  void Restart();

  // The rebuild task: builds the standby set, then marks it done.
  void Run(YThreadPool* pool, YThreadPoolWorker* worker) override;
  void Run();
  // Takes the rebuild task off the pool, waiting for a run in progress.
  void StopRebuild();

  // Samples of a crossfade at a rate: 50 ms, truncated.
  static int32_t CrossfadeLength(double sampleRate);

  StateSet* GetCurrent() const { return current; }
  StateSet* GetStandby() const { return standby; }
  bool IsCrossfading() const { return crossfading; }
  int32_t GetChannelCount() const { return channelCount; }
  double GetSampleRate() const { return sampleRate; }

  // Set by the owner when the impulse must be rebuilt; any thread.
  std::atomic<bool> rebuildRequested{false};

 protected:
  explicit YConvolution(int32_t maxStages);

  // The engines' shared bodies of the two pure operations.
  void ProcessSet(StateSet& set, const float* const* inputs, float* const* outputs,
                  int32_t sampleCount, int32_t channels);
  void InitializeSet(StateSet& set, void (*build)(YConvolution& engine, StateSet& set));

 private:
  // Tests watch the rebuild's progress through YConvolutionTestPeer.
  friend struct YConvolutionTestPeer;

  void SwapSets() { std::swap(current, standby); }

  // The rebuild task has been submitted and has not finished / has built the standby set.
  // Written by the audio thread and the task; the task's release store of rebuildDone
  // publishes the set it built.
  std::atomic<bool> rebuildPending{false};
  std::atomic<bool> rebuildDone{false};

  StateSet first;
  StateSet second;
  StateSet* current = &first;
  StateSet* standby = &second;
  float fadeGain = 0.0f;
  float fadeStep = 0.0f;
  int32_t fadeRemaining = 0;
  bool crossfading = false;
  int32_t channelCount = 0;
  double sampleRate = 0.0;
  // The temporary outputs of a crossfade, one pointer per channel, sized by Setup.
  YArray<float*> fadeOutputs;
};

// A concrete engine for a number of FFT stages: 3 (partitions up to 2048) or 6 (up to
// 131072). The user class supplies the impulses.
template <int32_t MaxStages>
class YConvolutionEngine : public YConvolution {
  static_assert(MaxStages >= 1 && MaxStages <= kStageLimit);

 public:
  YConvolutionEngine() : YConvolution(MaxStages) {}

  void ProcessChannels(StateSet& set, const float* const* inputs, float* const* outputs,
                       int32_t sampleCount, int32_t channels) override {
    ProcessSet(set, inputs, outputs, sampleCount, channels);
  }
  void InitializeAllStates(StateSet& set) override {
    InitializeSet(set, [](YConvolution& engine, StateSet& s) {
      static_cast<YConvolutionEngine&>(engine).BuildImpulse(s);
    });
  }
  // Calls Initialize with each channel's filter of the set and that channel's impulse.
  // Runs on a pool worker during a rebuild, or in Setup.
  virtual void BuildImpulse(StateSet& set) = 0;
};
