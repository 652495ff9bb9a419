#include "dsp/yconvolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/yintlimits.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yscratchbuffer.h"
#include "ipp/memory.h"

namespace {

int32_t PartitionLength(int32_t stage) { return YConvolution::kFirstPartition << (2 * stage); }

// A zeroed block of n floats, aligned for the vector code; throws std::bad_alloc.
float* NewBlock(int32_t n) {
  auto* block = static_cast<float*>(platform::IppMalloc(int64_t{n} * 4));
  if (block == nullptr) throw std::bad_alloc();
  std::memset(block, 0, static_cast<size_t>(n) * 4);
  return block;
}

void FreeBlocks(YArray<float*>& blocks) {
  for (float* block : blocks) platform::IppFree(block);
  blocks.Clear();
}

// The pool priority of stage s >= 1: the nearest deadline first.
int32_t StagePriority(int32_t stage) { return stage == 1 ? 4 : (stage == 2 ? 3 : 2); }

// What a restarted stage reads while its last run is still out: the silence its ring will hold
// (a call reads at most one partition of the first stage).
alignas(32) const float kSilentRing[YConvolution::kFirstPartition] = {};

}  // namespace

// ---------------------------------------------------------------------------------------
// Filter

YConvolution::Filter::Filter(int32_t newMaxStages)
    : maxStages(std::clamp(newMaxStages, int32_t{1}, kStageLimit)) {
  EnsureWorkerPool();
}

YConvolution::Filter::~Filter() {
  for (YFloatArray& stage : partitions) stage.Free();
}

YThreadPool& YConvolution::EnsureWorkerPool() {
  YThreadPool& pool = GetGlobals().workerPool;
  // A pool without workers cannot be running this call on one of them, so starting it
  // here is safe from any thread; a running pool keeps its size.
  if (pool.GetThreadCount() == 0) pool.SetThreadCount(-1);
  return pool;
}

void YConvolution::ClearFilter(Filter& filter) {
  filter.directLength = 0;
  filter.stageCount = 0;
  filter.largestPartition = 0;
  for (int32_t s = 0; s < kStageLimit; ++s) {
    filter.partitions[s].Free();
    filter.partitionCount[s] = 0;
  }
}

void YConvolution::Initialize(Filter& filter, const float* impulse, int32_t length,
                              bool directHead) {
  GuardedRun("YConvolution::Initialize", [&] {
    const int32_t c = length;
    const int32_t maxStages = filter.maxStages;
    if (c < 1 || impulse == nullptr) {
      filter.directLength = 0;
      for (int32_t& d : filter.delayBlocks) d = 0;
      ClearFilter(filter);
      return;
    }
    int32_t counts[kStageLimit] = {};
    for (int32_t s = 0; s < kStageLimit; ++s) {
      filter.partitionSize[s] = PartitionLength(s);
      filter.delayBlocks[s] = 0;
    }
    const int32_t head = directHead ? kDirectTaps : 0;
    counts[0] = (c + kFirstPartition - 1) / kFirstPartition - (directHead ? 2 : 0);
    int32_t stageCount = counts[0] > 0 ? 1 : 0;
    int32_t largest = counts[0] > 0 ? kFirstPartition : 0;
    for (int32_t s = 1; s < maxStages && c >= 3 * PartitionLength(s); ++s) {
      const int32_t size = PartitionLength(s);
      const int32_t previous = PartitionLength(s - 1);
      counts[s] = (c - 2 * size) / size;
      counts[s - 1] -= 4 * counts[s];
      stageCount = s + 1;
      largest = size;
      int32_t covered = head;
      for (int32_t k = 0; k < s; ++k) covered += counts[k] * PartitionLength(k);
      filter.delayBlocks[s] = (covered - 2 * size) / previous;
      // A delay of a whole partition is one more partition of this stage instead.
      if (covered / previous * previous == 3 * size) {
        filter.delayBlocks[s] = 0;
        counts[s - 1] -= 4;
        counts[s] += 1;
      }
    }
    filter.stageCount = stageCount;
    filter.largestPartition = largest;

    int32_t position = 0;
    if (directHead || stageCount == 0) {
      const int32_t h = std::min(c, kDirectTaps);
      if (impulse != filter.direct) std::memmove(filter.direct, impulse, size_t(h) * 4);
      const int32_t padded = (h + 15) / 16 * 16;
      std::fill(filter.direct + h, filter.direct + kDirectRoom, 0.0f);
      filter.directLength = padded;
      position = h;
    } else {
      filter.directLength = 0;
    }

    for (int32_t s = 0; s < stageCount; ++s) {
      const int32_t size = PartitionLength(s);
      const int32_t count = std::max(counts[s], int32_t{0});
      YFloatArray& blocks = filter.partitions[s];
      filter.partitionCount[s] = 0;
      blocks.count = 0;
      blocks.AppendFill(count * 2 * size, 0.0f);
      YFFT fft;
      fft.SetSize(2 * size);
      for (int32_t p = 0; p < count; ++p) {
        float* block = blocks.data + static_cast<int64_t>(p) * 2 * size;
        const int32_t take = std::clamp(c - position, int32_t{0}, size);
        std::memcpy(block, impulse + position, size_t(take) * 4);
        fft.Forward(block);
        position += take;
        filter.partitionCount[s] = p + 1;
      }
    }
    for (int32_t s = stageCount; s < kStageLimit; ++s) {
      filter.partitions[s].Free();
      filter.partitionCount[s] = 0;
    }
  });
}

// ---------------------------------------------------------------------------------------
// State

YConvolution::State::~State() { ClearState(*this); }

void YConvolution::ClearState(State& state) {
  for (FFTStage* stage : state.stages) stage->StopThread();
  state.stages.Clear();
}

void YConvolution::RestartState(State& state) {
  std::memset(state.input, 0, sizeof(state.input));
  state.fill = kDirectTaps;
  for (FFTStage* stage : state.stages) stage->Restart();
}

void YConvolution::InitializeState(const Filter& filter, State& state) {
  GuardedRun("YConvolution::InitializeState", [&] {
    ClearState(state);
    std::memset(state.input, 0, sizeof(state.input));
    state.fill = kDirectTaps;
    for (int32_t s = 0; s < filter.stageCount; ++s) {
      // Built completely before it joins the list, so a state whose build fails part-way
      // holds only whole stages and processes with those.
      auto* stage = new FFTStage(filter, s);
      try {
        state.stages.Add(stage);
      } catch (...) {
        delete stage;
        throw;
      }
    }
  });
}

// ---------------------------------------------------------------------------------------
// FFTStage

YConvolution::FFTStage::FFTStage(const Filter& newFilter, int32_t stage)
    : length(PartitionLength(stage)),
      filter(&newFilter),
      stageIndex(stage),
      accumulate(ykernels::SelectAccumulatePartitionProducts()) {
  const int32_t n = 2 * length;
  try {
    // Unscaled: the multiply-accumulate divides by n on the way.
    fft.divideInverse = false;
    fft.SetSize(n);
    // Made here rather than on the first run, so that no run allocates.
    fft.AllocateWorkBuffer();
    collector = NewBlock(n);
    accumulator = NewBlock(n);
    outputRing = NewBlock(3 * length);
    const int32_t partitions = newFilter.partitionCount[stage];
    // One block even without partitions: the audio thread always has a block to fill.
    const int32_t blocks = std::max(partitions, int32_t{1});
    spectra.SetCapacity(blocks);
    for (int32_t p = 0; p < blocks; ++p) spectra.Add(NewBlock(n));
    if (stage >= 1) {
      const int32_t delays = newFilter.delayBlocks[stage];
      delayRing.SetCapacity(delays);
      for (int32_t d = 0; d < delays; ++d) delayRing.Add(NewBlock(PartitionLength(stage - 1)));
    }
  } catch (...) {
    ReleaseBuffers();
    throw;
  }
  writePosition = 2 * length;
}

YConvolution::FFTStage::~FFTStage() { ReleaseBuffers(); }

void YConvolution::FFTStage::ReleaseBuffers() {
  platform::IppFree(collector);
  platform::IppFree(accumulator);
  platform::IppFree(outputRing);
  collector = accumulator = outputRing = nullptr;
  FreeBlocks(spectra);
  FreeBlocks(delayRing);
}

void YConvolution::FFTStage::ClearRunState() {
  const size_t n = size_t(2) * size_t(length);
  std::memset(accumulator, 0, n * 4);
  std::memset(outputRing, 0, size_t(3) * size_t(length) * 4);
  for (float* block : spectra) std::memset(block, 0, n * 4);
  spectrumIndex = 0;
  writePosition = 2 * length;
}

void YConvolution::FFTStage::Restart() {
  std::memset(collector, 0, size_t(2) * size_t(length) * 4);
  collected = 0;
  if (stageIndex >= 1) {
    const size_t delayed = size_t(PartitionLength(stageIndex - 1));
    for (float* block : delayRing) std::memset(block, 0, delayed * 4);
  }
  delayIndex = 0;
  readPosition = 0;
  // A worker's run counts itself complete and then leaves the stage idle: with both seen, no
  // run touches the stage any more. A run still queued or under way is not waited for; it
  // finishes into buffers that the next wait for it clears, and until then nothing the
  // audio thread reads comes from them.
  if (GetState() != kIdle || completedRuns.load(std::memory_order_acquire) != handedRuns) {
    restartPending = true;
    return;
  }
  ClearRunState();
  restartPending = false;
}

void YConvolution::FFTStage::Run(YThreadPool*, YThreadPoolWorker*) { Run(); }

void YConvolution::FFTStage::Run() {
  const int32_t L = length;
  const int32_t n = 2 * L;
  const int32_t P = std::min(spectra.count, filter->partitionCount[stageIndex]);
  if (P < 1) {
    std::memset(accumulator, 0, size_t(n) * 4);
  } else {
    float* r = spectra[spectrumIndex];
    std::memset(r + L, 0, size_t(L) * 4);
    fft.Forward(r);
    // The inverse transform's division by 2L happens here, at no cost: the transform is
    // built unscaled.
    accumulate(accumulator, spectra.data, spectrumIndex, P, filter->GetPartition(stageIndex, 0),
               n, 1.0f / float(n));
    fft.Inverse(accumulator);
  }
  // Overlap-add into the ring; the write position cycles 2L, 0, L.
  const int32_t w = writePosition;
  if (w > L) {
    std::memcpy(outputRing, accumulator + L, size_t(L) * 4);
    YVectorKernels::Add(outputRing + 2 * L, accumulator, L);
    writePosition = 0;
  } else {
    YVectorKernels::Add(outputRing + w, accumulator, L);
    std::memcpy(outputRing + w + L, accumulator + L, size_t(L) * 4);
    writePosition = w + L;
  }
  if (P >= 1) spectrumIndex = (spectrumIndex > 0 ? spectrumIndex : P) - 1;
  completedRuns.fetch_add(1, std::memory_order_release);
  // Costs no system call while nobody waits.
  completedRuns.notify_all();
}

void YConvolution::FFTStage::StopThread() {
  try {
    try {
      GetGlobals().workerPool.RemoveTask(this, YThreadPool::kWaitForever);
      // RemoveTask gives up only when called from this task's own run, which never
      // happens; the wait keeps a destruction safe whatever it returned.
      WaitUntilIdle(false);
    } catch (const YException&) {
    }
  } catch (...) {
    yguard::ReportForeign("YConvolution::FFTStage::StopThread");
  }
}

void YConvolution::FFTStage::WaitForRun() {
  if (GetState() != kIdle) {
    // Still queued when its output is due: waiting for a worker can only be slower than
    // running it here. A run in progress is waited for asleep, since a large stage may have
    // much of its work left; only the worker's last steps after the run are spun out.
    if (GetState() == kQueued) GetGlobals().workerPool.RemoveTask(this, 0);
    // A removal that met a worker taking the stage cancels the run, which then never
    // completes: that case is left to the spin, which sees the stage go idle.
    if (!IsCancelled()) {
      for (uint32_t done = completedRuns.load(std::memory_order_acquire); done != handedRuns;
           done = completedRuns.load(std::memory_order_acquire)) {
        completedRuns.wait(done, std::memory_order_acquire);
      }
    }
    WaitUntilIdle(false);
  }
  if (completedRuns.load(std::memory_order_acquire) != handedRuns) {
    // A run that never started is made up for here, unless a restart discards its result.
    if (restartPending) {
      completedRuns.store(handedRuns, std::memory_order_release);
    } else {
      Run();
    }
  }
  if (restartPending) {
    ClearRunState();
    restartPending = false;
  }
}

void YConvolution::FFTStage::Start(YThreadPool* pool, int32_t priority) {
  ++handedRuns;
  if (pool == nullptr) {
    Run();
  } else {
    pool->Submit(this, priority, true);
  }
}

// ---------------------------------------------------------------------------------------
// Processing

void YConvolution::ProcessChannel(const Filter& filter, State& state, const float* in,
                                  float* out, int32_t sampleCount) {
  if (filter.directLength == 0) {
    if (in != out && sampleCount > 0) std::memmove(out, in, size_t(sampleCount) * 4);
    return;
  }
  // A state whose build stopped part-way runs with the stages it has.
  const int32_t stageCount = std::min(filter.stageCount, state.stages.count);
  FFTStage* const* stages = state.stages.data;
  const int32_t hostBlock = sampleCount;
  while (sampleCount > 0) {
    const int32_t m = std::min(sampleCount, kInputLength - state.fill);
    const int32_t start = state.fill;
    std::memcpy(state.input + start, in, size_t(m) * 4);
    state.fill += m;

    if (stageCount > 0) {
      for (int32_t s = 0; s < stageCount; ++s) {
        FFTStage& stage = *stages[s];
        // A restarted stage whose last run is still out reads as its silent ring: the first
        // run after the restart is handed over only after the wait that clears the ring.
        const float* ring = stage.IsRestartPending() ? kSilentRing : stage.outputRing + stage.readPosition;
        if (s == 0) {
          std::memcpy(out, ring, size_t(m) * 4);
        } else {
          YVectorKernels::Add(out, ring, m);
        }
        stage.readPosition += m;
        if (stage.readPosition >= 3 * stage.length) stage.readPosition = 0;
      }
    } else {
      std::memset(out, 0, size_t(m) * 4);
    }
    YVectorKernels::FirAccumulate(state.input + start, out, m, filter.direct,
                                  filter.directLength);

    if (state.fill == kInputLength) {
      if (stageCount > 0) {
        FFTStage& first = *stages[0];
        first.WaitForRun();
        std::memcpy(first.spectra[first.spectrumIndex], state.input + kDirectTaps,
                    kFirstPartition * 4);
        int32_t last = 0;
        for (int32_t i = 0; i + 1 < stageCount; ++i) {
          FFTStage& current = *stages[i];
          FFTStage& next = *stages[i + 1];
          const float* fresh = current.spectra[current.spectrumIndex];
          const int32_t L = current.length;
          const float* passed = fresh;
          if (next.delayRing.count > 0) {
            float* delayed = next.delayRing[next.delayIndex];
            std::memcpy(next.collector + next.collected, delayed, size_t(L) * 4);
            std::memcpy(delayed, fresh, size_t(L) * 4);
            if (++next.delayIndex >= next.delayRing.count) next.delayIndex = 0;
            passed = nullptr;
          }
          if (passed != nullptr) std::memcpy(next.collector + next.collected, passed, size_t(L) * 4);
          next.collected += L;
          if (next.collected < next.length) break;
          next.WaitForRun();
          std::swap(next.collector, next.spectra[next.spectrumIndex]);
          next.collected = 0;
          last = i + 1;
        }
        YThreadPool* pool = filter.runStagesOnPool ? &GetGlobals().workerPool : nullptr;
        // A stage is next waited for one partition from now. When the host's blocks are at
        // least half that long, the wait comes within the next two calls, and the hand-off
        // (a worker woken through the pool's semaphore, then put back to sleep) costs more
        // CPU than such a short stage's run, while the worker could overlap the run with
        // little more than the host's time between two calls. Such a run is done here at
        // once. The longer stages, whose runs are worth a worker, still go to the pool.
        for (int32_t s = 0; s <= last; ++s) {
          FFTStage& stage = *stages[s];
          const bool here = stage.length == kFirstPartition || stage.length / 2 <= hostBlock;
          stage.Start(here ? nullptr : pool, StagePriority(s));
        }
      }
      std::memmove(state.input, state.input + kFirstPartition, kDirectTaps * 4);
      state.fill = kDirectTaps;
    }
    in += m;
    out += m;
    sampleCount -= m;
  }
}

// ---------------------------------------------------------------------------------------
// The engine

void YConvolution::StateSet::SetChannelCount(int32_t n) {
  n = std::max(n, int32_t{0});
  // States first: their stages refer to the filters.
  states.SetCount(n, false);
  filters.SetCount(n, false);
  while (filters.count < n) {
    auto* filter = new Filter(maxStages);
    try {
      filters.Add(filter);
    } catch (...) {
      delete filter;
      throw;
    }
  }
  while (states.count < n) {
    auto* state = new State();
    try {
      states.Add(state);
    } catch (...) {
      delete state;
      throw;
    }
  }
}

void YConvolution::ClearStages(StateSet& set) {
  for (State* state : set.states) ClearState(*state);
  set.states.Clear();
  for (Filter* filter : set.filters) ClearFilter(*filter);
  set.filters.Clear();
}

// The pool is started by the set-up, not here: every chain of a load makes its modules, and a
// load whose chains hold a convolution that never plays would start (and, when the library
// goes, stop) a thread per core for nothing.
YConvolution::YConvolution(int32_t maxStages) : first(maxStages), second(maxStages) {}

YConvolution::~YConvolution() {
  StopRebuild();
  ClearStages(first);
  ClearStages(second);
}

void YConvolution::StopRebuild() {
  GetGlobals().workerPool.RemoveTask(this, YThreadPool::kWaitForever);
  WaitUntilIdle(false);
}

int32_t YConvolution::CrossfadeLength(double rate) {
  const double n = 0.05 * rate;
  if (!(n >= 1.0)) return 0;
  return n >= double{kInt32Max} ? kInt32Max : static_cast<int32_t>(n);
}

void YConvolution::Setup(int32_t channels, double rate, bool build) {
  channelCount = std::max(channels, int32_t{0});
  sampleRate = rate;
  // On the owner's thread, before any block can submit a rebuild: filters made later on a
  // worker (by a rebuild) find the pool running and leave it alone.
  EnsureWorkerPool();
  StopRebuild();
  rebuildPending.store(false);
  rebuildDone.store(false);
  rebuildRequested.store(false);
  crossfading = false;
  fadeGain = 0.0f;
  fadeStep = 0.0f;
  fadeRemaining = 0;
  fadeOutputs.Clear();
  fadeOutputs.SetCapacity(channelCount);
  for (int32_t c = 0; c < channelCount; ++c) fadeOutputs.Add(nullptr);
  if (build) {
    InitializeAllStates(*standby);
    SwapSets();
  }
}

bool YConvolution::CanRestartInPlace(int32_t channels, double rate) const {
  if (crossfading || rebuildPending.load(std::memory_order_acquire) ||
      rebuildDone.load(std::memory_order_acquire) || rebuildRequested.load(std::memory_order_acquire)) {
    return false;
  }
  if (std::max(channels, int32_t{0}) != channelCount || !(rate == sampleRate)) return false;
  const StateSet& set = *current;
  if (set.filters.count != channelCount || set.states.count != channelCount ||
      fadeOutputs.count != channelCount) {
    return false;
  }
  // A state whose build stopped part-way is built again by Setup.
  for (int32_t c = 0; c < channelCount; ++c) {
    if (set.states[c]->stages.count != set.filters[c]->stageCount) return false;
  }
  return true;
}

void YConvolution::Restart() {
  fadeGain = 0.0f;
  fadeStep = 0.0f;
  fadeRemaining = 0;
  for (float*& output : fadeOutputs) output = nullptr;
  for (State* channelState : current->states) RestartState(*channelState);
}

void YConvolution::ProcessSet(StateSet& set, const float* const* inputs, float* const* outputs,
                              int32_t sampleCount, int32_t channels) {
  const int32_t built = std::min(set.filters.count, set.states.count);
  for (int32_t i = 0; i < channels; ++i) {
    if (i < built) {
      ProcessChannel(*set.filters[i], *set.states[i], inputs[i], outputs[i], sampleCount);
    } else if (inputs[i] != outputs[i] && sampleCount > 0) {
      // A channel the set was not built for passes through, as an empty filter would.
      std::memmove(outputs[i], inputs[i], size_t(sampleCount) * 4);
    }
  }
}

void YConvolution::InitializeSet(StateSet& set,
                                 void (*build)(YConvolution& engine, StateSet& set)) {
  // The set was last processed during a crossfade or before a swap; its stages may still be
  // queued or running and reading the filters that the build rewrites.
  for (State* channelState : set.states) ClearState(*channelState);
  set.SetChannelCount(channelCount);
  build(*this, set);
  set.SetChannelCount(channelCount);
  for (int32_t i = 0; i < channelCount; ++i) InitializeState(*set.filters[i], *set.states[i]);
}

void YConvolution::Run(YThreadPool*, YThreadPoolWorker*) { Run(); }

void YConvolution::Run() {
  InitializeAllStates(*standby);
  rebuildDone.store(true, std::memory_order_release);
}

void YConvolution::Process(const float* const* inputs, float* const* outputs,
                           int32_t sampleCount) {
  if (channelCount <= 0 || sampleCount <= 0) return;
  if (rebuildDone.load(std::memory_order_acquire)) {
    const int32_t n = CrossfadeLength(sampleRate);
    fadeGain = 1.0f;
    fadeStep = static_cast<float>(1.0 / n);
    fadeRemaining = n;
    crossfading = true;
    rebuildPending.store(false);
    rebuildDone.store(false);
  }
  if (!crossfading && !rebuildPending.load(std::memory_order_acquire) &&
      rebuildRequested.exchange(false)) {
    rebuildPending.store(true);
    GetGlobals().workerPool.Submit(this, YThreadPool::kFollowUpPriority, true);
  }
  ProcessChannels(*current, inputs, outputs, sampleCount, channelCount);
  if (!crossfading) return;

  // Samples left on the ramp, in float32 as the gain runs; bounded by what the crossfade has
  // left, so rounding never mixes past its end.
  const float left = std::ceil(fadeGain / fadeStep);
  int32_t g = 0;
  if (left >= static_cast<float>(kInt32Max)) {
    g = kInt32Max;
  } else if (left > 0.0f) {
    g = static_cast<int32_t>(left);
  }
  const int32_t m = std::min({g, sampleCount, std::max(fadeRemaining, int32_t{0})});

  const int32_t stride = (sampleCount + 7) & ~7;
  YScratchFloats scratch(stride * channelCount);
  for (int32_t c = 0; c < channelCount; ++c) fadeOutputs[c] = scratch.Get() + int64_t{c} * stride;

  const bool constant = std::fabs(fadeStep) < 1e-10f;
  for (int32_t c = 0; c < channelCount; ++c) {
    if (!constant) {
      YVectorKernels::MultiplyRamp(outputs[c], outputs[c], m, fadeGain, -double{fadeStep});
    } else if (std::fabs(fadeGain - 1.0f) >= 1e-10f) {
      YVectorKernels::MultiplyRamp(outputs[c], outputs[c], m, fadeGain, 0.0);
    }
  }
  ProcessChannels(*standby, inputs, fadeOutputs.data, sampleCount, channelCount);
  for (int32_t c = 0; c < channelCount; ++c) {
    const float* fresh = fadeOutputs[c];
    if (!constant) {
      YVectorKernels::MultiplyRampAdd(outputs[c], fresh, m, 1.0 - double{fadeGain},
                                      double{fadeStep});
    } else if (std::fabs(1.0f - fadeGain) >= 1e-10f) {
      YVectorKernels::MultiplyAdd(outputs[c], fresh, m, 1.0f - fadeGain);
    }
    if (m < sampleCount) std::memcpy(outputs[c] + m, fresh + m, size_t(sampleCount - m) * 4);
  }
  if (m > 0) fadeGain -= static_cast<float>(m) * fadeStep;
  fadeRemaining -= m;
  // Once the ramp has run out inside a block, the rest of the block was the new set alone:
  // the crossfade is over even when float rounding left fadeRemaining above 0.
  if (m < sampleCount) fadeRemaining = 0;
  if (fadeRemaining <= 0) {
    SwapSets();
    crossfading = false;
  }
}
