// The routing rebuild: the processor grid turned into the processing order, the buffers that
// each module input reads and each output writes, the row delays after every column whose
// modules have latency, and the way the rows reach the host's outputs. It runs when the
// chain, the set-up or the set of enabled processors changes, never per block.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/ylock.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"

namespace {

constexpr uint64_t Bit(int32_t row) { return uint64_t{1} << row; }

// The host input bus that input row X carries.
int32_t InputBusOf(int32_t row, int32_t inputBuses) {
  if (inputBuses < 2) return 0;
  if (inputBuses == 2) return row == 3 ? 1 : 0;
  return row < 0 ? 0 : row % inputBuses;
}

// What one row carries while the columns are walked.
struct RowState {
  int32_t side = 0;
  // The row whose signal this row carries, and the column that left it in the row buffer;
  // column -1: the row still carries that input row's host bus directly.
  int32_t sourceRow = -1;
  int32_t sourceColumn = -1;
  int32_t writtenAt = -1;
  YRoutingNode* writerNode = nullptr;
  int32_t writerOutput = 0;
  int32_t writerLatency = 0;
  bool readAfterWrite = false;
};

template <typename List, typename T>
void Fill(List& list, int32_t n, T value) {
  ResizeRecords(list, n);
  for (int32_t i = 0; i < n; ++i) list[i] = value;
}

// The chain's latency is read whole on other threads (a host's query, the drive).
void StoreLatency(int32_t& latency, int32_t value) { std::atomic_ref<int32_t>(latency).store(value, std::memory_order_relaxed); }

// A processor's latency as routed: the audio thread changes it when it takes a retimed
// routing, while the drive reads it.
int32_t RoutedLatency(const YAudioPluginModular::Processor* p) {
  return std::atomic_ref<int32_t>(const_cast<YAudioPluginModular::Processor*>(p)->Latency).load(std::memory_order_relaxed);
}

// Releases what the rebuild holds however it ends.
struct BusyFlag {
  std::atomic<int32_t>& flag;
  ~BusyFlag() { flag.store(0, std::memory_order_release); }
};

}  // namespace

void YAudioPluginModular::SetPassThroughRouting() {
  EndSwitchFade();
  RoutingNodes.Clear();
  OutputMixes.Clear();
  Fill(DirectInputRows, std::max(ProcessorGrid.count, 1), uint8_t{1});
  ClearOutputBeforeMix = 0;
  directOutputBuses_ = 1;
}

void YAudioPluginModular::ReleaseRouting() {
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  SetPassThroughRouting();
  // No prepared node may outlive the processors either; the next rebuild looks again.
  DiscardPreparedRoutings(false);
}

void YAudioPluginModular::UpdateSwitchedOnMasks() {
  // As the rebuild's walk gives them: the same rows and columns, the processors it finds on.
  const int32_t R = std::min(ProcessorGrid.count, kMaximumRowCount);
  const int32_t C = std::min(ColumnCount, kColumnCount);
  for (int32_t r = 0; r < R; ++r) {
    for (int32_t c = 0; c < C; ++c) {
      Processor* p = GetCell(r, c);
      if (p != nullptr && p->Enabled.IsOn()) p->UpdateMasks(r);
    }
  }
}

void YAudioPluginModular::EndSwitchFade() {
  fading.record = nullptr;
  fading.index = -1;
  for (YRoutingNode* node : fading.nodes) static_cast<Processor*>(node->Processor)->KeepModuleState = false;
  fading.nodes.Clear();
  fading.mixes.Clear();
  fadeWeight = 1.0;
  fadeHold = 0;
}

bool YAudioPluginModular::IsSleeping() const {
  for (const YAudioPlugin* plugin = this; plugin != nullptr; plugin = plugin->Parent) {
    if (plugin->asleep.load(std::memory_order_acquire)) return true;
  }
  return false;
}

bool YAudioPluginModular::BeginSwitchFade() {
  // Only a switch between routings that share no processor: a processor in both runs once a
  // block, in the routing it belongs to now.
  if (RoutingNodes.IsEmpty() || !(SampleRate > 0) || processedVersion < 0) return false;
  if (IsSleeping()) return false;
  for (YRoutingNode* node : RoutingNodes) {
    if (static_cast<Processor*>(node->Processor)->Enabled.IsOn()) return false;
  }
  bool anyEnabled = false;
  for (Effect* effect : Effects) anyEnabled = anyEnabled || static_cast<Processor*>(effect)->Enabled.IsOn();
  if (!anyEnabled) return false;
  EndSwitchFade();
  for (YRoutingNode* node : RoutingNodes) {
    fading.nodes.Add(node);
    static_cast<Processor*>(node->Processor)->KeepModuleState = true;
  }
  RoutingNodes.Clear(true, false);
  for (const YOutputMix& mix : OutputMixes) fading.mixes.Add(mix);
  fading.direct = DirectInputRows.count == 0 || DirectInputRows[0] != 0;
  fading.clearBeforeMix = ClearOutputBeforeMix;
  fading.directOutputs = directOutputBuses_;
  fadeWeight = 0.0;
  fadeGeneration = rowBufferGeneration_;
  return true;
}

void YAudioPluginModular::RebuildRouting(bool notify) {
  if (RowBuffers.count == 0) return;
  int32_t idle = 0;
  if (!RebuildBusy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
  BusyFlag busy{RebuildBusy};
  YLock processing(GetProcessingLock(), true, true);
  YLock data(GetDataLock(), true, true);
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  try {
    const uint64_t generation = rowBufferGeneration_;
    const bool fade = notify && BeginSwitchFade();
    BuildRouting(notify);
    if (fade) fadeHold = ChainLatency;
    if (notify) {
      switchSetup = fade;
      YAudioPlugin::Setup();
      switchSetup = false;
      // A set-up that moved the row buffers would leave the nodes pointing at the old ones;
      // its own rebuild was refused while this one ran.
      if (rowBufferGeneration_ != generation) {
        EndSwitchFade();
        BuildRouting(false);
      }
    }
  } catch (...) {
    switchSetup = false;
    // Never half-built nodes: the chain passes its input through until the next rebuild.
    SetPassThroughRouting();
    StoreLatency(ChainLatency, 0);
    RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
    DiscardPreparedRoutings(true);
    throw;
  }
  // What was made ready ahead was made from the chain as it was.
  DiscardPreparedRoutings(true);
}

void YAudioPluginModular::BuildRouting(bool notify) {
  BuildRouting(notify, RoutingTarget{RoutingNodes, OutputMixes, DirectInputRows, ClearOutputBeforeMix,
                                     directOutputBuses_, ChainLatency, LiveRows, StolenRows, WrittenRows, nullptr});
  uint64_t modes = 0;
  uint64_t routed = 0;
  for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
    auto* p = static_cast<Processor*>(Effects[i]);
    if (p->Enabled.IsOn()) modes |= Bit(i);
    for (const YRoutingNode* node : RoutingNodes) {
      if (node->Processor == p) routed |= Bit(i);
    }
  }
  playingModes.store(modes, std::memory_order_relaxed);
  routedModes.store(routed, std::memory_order_relaxed);
  busyModes.store(routed | FadingModes(), std::memory_order_release);
  // What a block refused is routed now.
  refusedModes.store(0, std::memory_order_release);
}

void YAudioPluginModular::BuildRouting(bool notify, const RoutingTarget& target) {
  const int32_t R = std::min(ProcessorGrid.count, kMaximumRowCount);
  const int32_t C = std::min(ColumnCount, kColumnCount);
  const int32_t S = ChannelStride;
  const int32_t ch = std::clamp(InternalChannelCount, 1, std::max(S, 1));
  const int32_t I = InputBusCount;
  const int32_t O = std::max(OutputBusCount, 1);
  const uint64_t grid = R >= 64 ? ~uint64_t{0} : Bit(R) - 1;

  // The delay lines of the columns before, so that an unchanged row keeps its delayed signal.
  // A prepared routing starts from silence: the playing routing keeps its own lines. A
  // retimed one only plans against the playing lines, which the audio thread hands over
  // when it takes the routing.
  const bool retime = target.retimed != nullptr;
  const bool aside = target.only != nullptr || retime;
  if (!aside) linesDropped_ = false;
  if (target.dropped != nullptr) *target.dropped = false;
  YLatencyCompensation* previous[kColumnCount] = {};
  YOwnedPointerArray<YLatencyCompensation> kept;
  if (retime) {
    for (YRoutingNode* node : RoutingNodes) {
      if (node->LatencyCompensation != nullptr && node->Column >= 0 && node->Column < kColumnCount) {
        previous[node->Column] = node->LatencyCompensation.get();
      }
    }
  }
  for (YRoutingNode* node : target.nodes) {
    if (aside) break;
    if (node->LatencyCompensation != nullptr && node->Column >= 0 && node->Column < kColumnCount) {
      previous[node->Column] = node->LatencyCompensation.get();
      kept.Add(node->LatencyCompensation.release());
    }
  }
  target.nodes.Clear();
  target.mixes.Clear();
  Fill(target.directInputRows, std::max(R, 1), uint8_t{0});
  target.directOutputs = 0;

  for (Effect* effect : Effects) {
    auto* p = static_cast<Processor*>(effect);
    // The playing routing's marks stand for a retimed one.
    if (retime) break;
    if (aside) {
      p->Active = p == target.only;
      continue;
    }
    p->Active = p->Enabled.IsOn();
    p->RoutedEnabled = p->Active ? 1 : 0;
  }
  // The grid read once: the walks below visit every cell several times.
  Processor* cells[kMaximumRowCount][kColumnCount];
  for (int32_t r = 0; r < R; ++r) {
    for (int32_t c = 0; c < C; ++c) cells[r][c] = GetCell(r, c);
  }
  auto cell = [&](int32_t r, int32_t c) -> Processor* {
    Processor* p = cells[r][c];
    return p != nullptr && p->Active ? p : nullptr;
  };
  bool anyActive = false;
  for (int32_t r = 0; r < R && !anyActive; ++r) {
    for (int32_t c = 0; c < C && !anyActive; ++c) anyActive = cell(r, c) != nullptr;
  }
  if (!anyActive) {
    Fill(target.directInputRows, std::max(R, 1), uint8_t{1});
    target.directOutputs = 1;
    StoreLatency(target.latency, 0);
    target.clearBeforeMix = 0;
    if (!aside) RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
    return;
  }

  // The rows each column boundary still needs, from the outputs backwards.
  auto neededRows = [&](uint64_t bits) {
    target.live[C] = bits;
    target.stolen[C] = 0;
    target.written[C] = 0;
    for (int32_t c = C - 1; c >= 0; --c) {
      uint64_t needed = 0;
      uint64_t steal = 0;
      uint64_t out = 0;
      for (int32_t r = 0; r < R; ++r) {
        if (Processor* p = cell(r, c)) {
          // A retimed routing plays the playing one's processors, whose masks the blocks read.
          if (!retime) p->UpdateMasks(r);
          if ((p->MaskOut & grid & bits) != 0) {
            needed |= p->MaskIn & grid;
            steal |= p->MaskInSteal & grid;
            out |= p->MaskOut & grid;
          }
        } else {
          needed |= bits & Bit(r);
        }
      }
      target.live[c] = needed;
      target.stolen[c] = steal;
      target.written[c] = out;
      bits = needed;
    }
  };
  uint64_t enabled = 0;
  for (int32_t r = 0; r < R && r < OutputEnabled.count; ++r) {
    if (OutputEnabled[r] != 0) enabled |= Bit(r);
  }
  neededRows(enabled);

  // Without input buses a row carries a signal only once a processor has written it.
  if (I < 1) {
    uint64_t signal = 0;
    for (int32_t c = 0; c < C; ++c) {
      uint64_t written = 0;
      for (int32_t r = 0; r < R; ++r) {
        Processor* p = cell(r, c);
        if (p == nullptr) continue;
        const uint64_t in = p->MaskIn & grid;
        if ((in & ~signal) != 0 || (in == 0 && p->CatalogEntry->InputCount != 0)) {
          p->Active = false;
          written &= ~p->MaskOut;
        } else {
          written |= p->MaskOut & grid;
        }
      }
      target.live[c + 1] &= written;
      signal = written;
    }
    neededRows(target.live[C]);
  }

  RowState rows[kMaximumRowCount];
  const int32_t inputNames = std::max(InputNames.count, 1);
  for (int32_t l = 0; l < inputNames; ++l) {
    int32_t row = 0;
    if (l >= 1) {
      if (I >= 3) {
        row = l < I ? l : 0;
      } else if (I == 2) {
        row = 3;
      }
    }
    if (row < R) rows[row].sourceRow = row;
  }
  for (int32_t r = 1; r < R; ++r) {
    if (rows[r].sourceRow < 0) rows[r].sourceRow = rows[r - 1].sourceRow;
  }

  auto buffer = [&](int32_t row, int32_t channel, int32_t side) -> float* {
    YRowBufferPair& pair = RowBuffers[row * rowSlots_ + channel];
    return side == 0 ? pair.first.GetData() : pair.second.GetData();
  };
  // The node that wrote each row buffer (row, side), null while it holds a host input, and
  // the delay the column compensations added to it since.
  YRoutingNode* producer[kMaximumRowCount][2] = {};
  int32_t producerDelay[kMaximumRowCount][2] = {};
  int32_t producerOutput[kMaximumRowCount][2] = {};
  YAnalyzerTaps* taps = settings != nullptr ? settings->analyzerTaps.get() : nullptr;
  int32_t latency = 0;
  // A changed row delay crossfades as a mode switch does.
  const double fadeStep = SampleRate > 0 ? std::min(1.0, kSwitchFadePerSecond / SampleRate) : 1.0;
  // Only while blocks run and are heard: a set-up starts every row afresh, and so does a
  // sleeping plug-in, whose rows hold silence.
  // A prepared routing comes in at a switch, as a rebuilt one does.
  const bool retimeRows = aside || (processedVersion >= 0 && (notify || latencyRecheck_) && !IsSleeping());
  for (int32_t c = 0; c < C; ++c) {
    target.written[c] = 0;
    int32_t L = 0;
    uint64_t written = 0;
    for (RowState& row : rows) row.writerLatency = 0;
    for (int32_t r = 0; r < R; ++r) {
      Processor* p = cell(r, c);
      if (p == nullptr) continue;
      const uint64_t out = p->MaskOut & grid;
      if ((out & target.live[c + 1]) == 0) continue;
      if ((p->MaskIn & grid & target.live[c]) == 0 && p->CatalogEntry->InputCount != 0) continue;
      target.written[c] |= out;
      auto* node = new YRoutingNode;
      node->Host = this;
      node->Processor = p;
      node->Column = c;
      target.nodes.Add(node);
      // One switched on since the last set-up (a re-check may route it before the switch's
      // own rebuild runs) is set up before its latency is read and its buffers are used.
      if (target.only != nullptr) {
        p->SetUpAhead();
      } else if (!retime && (notify || p->ModuleSetupPending)) {
        p->SetupModule();
      }
      YAudioPlugin* processorModule = p->Module;
      node->PerOutput = processorModule->leavesOutUnheardOutputs;
      // A retimed routing keeps every latency as routed but the one that changes.
      const int32_t lat = !retime                ? processorModule->GetTotalLatency()
                          : p == target.retimed ? target.retimedLatency
                                                : RoutedLatency(p);
      if (!retime) p->Latency = lat;
      L = std::max(L, lat);

      // Every pointer slot the module may read or write points somewhere: slots beyond the
      // routed channels read silence and write to scratch.
      const int32_t inputs = std::clamp(p->InputCount, 0, p->InputIndex.count);
      const int32_t inputSlots = std::max(inputs, processorModule->InputBusCount) * S;
      Fill(node->InputPointers, inputSlots, silentBuffer_.GetData());
      Fill(node->InputSources, inputSlots, int32_t{-1});
      Fill(node->InputRowBases, inputs, int32_t{0});
      Fill(node->InputSides, inputs, int32_t{0});
      int32_t previousRow = r;
      for (int32_t i = 0; i < inputs; ++i) {
        const int32_t entry = p->InputIndex[i];
        int32_t q = entry;
        if (entry == -1 && i > 0 && p->CatalogEntry->InputCount == 2) {
          q = previousRow;
        } else if (entry < 0 || entry >= R) {
          q = r;
        }
        previousRow = q;
        const RowState& source = rows[q];
        const int32_t X = source.sourceRow;
        if (source.sourceColumn >= 0) {
          rows[X].readAfterWrite = true;
          const int32_t side = rows[X].side;
          if (YRoutingNode* writer = producer[X][side]) {
            writer->Readers.Add(YRoutingReader{node, i, producerDelay[X][side], producerOutput[X][side]});
          }
          for (int32_t j = 0; j < ch; ++j) node->InputPointers[i * S + j] = buffer(X, j, side);
          node->InputRowBases[i] = X * rowSlots_;
          node->InputSides[i] = side;
        } else {
          for (int32_t j = 0; j < ch; ++j) node->InputSources[i * S + j] = InputBusOf(X, I) * S + j;
        }
      }
      if (!retime) p->RoutedInputCount = inputs;

      const int32_t outputs = std::clamp(p->OutputCount, 0, p->OutputIndex.count);
      const int32_t outputSlots = std::max(outputs, processorModule->OutputBusCount) * S;
      Fill(node->OutputPointers, outputSlots, scratchBuffer_.GetData());
      Fill(node->OutputTargets, outputSlots, int32_t{-1});
      Fill(node->OutputRowBases, outputs, int32_t{0});
      Fill(node->OutputSides, outputs, int32_t{0});
      for (int32_t o = 0; o < outputs; ++o) {
        int32_t w = p->OutputIndex[o];
        if (w < 0 || w >= R) w = r;
        RowState& outRow = rows[w];
        outRow.writerLatency = lat;
        outRow.writerNode = node;
        outRow.writerOutput = o;
        outRow.readAfterWrite = false;
        const int32_t side = 1 - outRow.side;
        producer[w][side] = node;
        producerDelay[w][side] = 0;
        producerOutput[w][side] = o;
        for (int32_t j = 0; j < ch; ++j) node->OutputPointers[o * S + j] = buffer(w, j, side);
        node->OutputRowBases[o] = w * rowSlots_;
        node->OutputSides[o] = side;
      }
      if (!retime) p->RoutedOutputCount = outputs;

      if (processorModule->enabledFlag != nullptr && !retime) {
        std::atomic_ref<bool>(*processorModule->enabledFlag)
            .store(p->EnableMIDIInput, std::memory_order_relaxed);
      }
      if (p->EnableMIDIInput && !retime) {
        processorModule->channelMask = p->MIDIChannel >= 1 && p->MIDIChannel <= 16
                                           ? static_cast<uint32_t>(Bit(p->MIDIChannel - 1))
                                           : 0xFFFFFFFFu;
        processorModule->lowestNote = static_cast<int8_t>(std::clamp(p->NoteMin, 0, 127));
        processorModule->highestNote = static_cast<int8_t>(std::clamp(p->NoteMax, 0, 127));
      }
      if (taps != nullptr && p->FeedbackChannel >= 0 && p->FeedbackChannel < YAnalyzerTaps::kSlots && !retime) {
        taps->slots[p->FeedbackChannel].Reserve(rowLength_, ch);
        node->Heard = true;
        node->HeardOutputs = ~uint64_t{0};
      }
      written |= out;
    }

    // The processors of the column read the rows as they were before it.
    for (int32_t k = 0; k < R; ++k) {
      if ((written & Bit(k)) != 0) {
        rows[k].writtenAt = c;
        rows[k].sourceRow = k;
        rows[k].sourceColumn = c;
      }
      if ((target.written[c] & Bit(k)) != 0) rows[k].side = 1 - rows[k].side;
    }

    // A column whose delays go at once (its latency gone) cuts its rows over unfaded.
    if (L == 0 && previous[c] != nullptr && !aside) linesDropped_ = true;
    if (L == 0 && previous[c] != nullptr && target.dropped != nullptr) *target.dropped = true;
    if (L > 0) {
      auto compensation = std::make_unique<YLatencyCompensation>();
      compensation->ChannelCount = ch;
      Fill(compensation->Delays, R, int32_t{0});
      Fill(compensation->RowPointers, R * ch, static_cast<float*>(nullptr));
      Fill(compensation->InputBuses, R, int32_t{-1});
      Fill(compensation->RowBases, R, int32_t{0});
      Fill(compensation->Sides, R, int32_t{0});
      YLatencyCompensation* old = previous[c];
      const bool reuse = old != nullptr && old->ChannelCount == ch && old->Delays.count == R;
      if (retime) Fill(compensation->Plans, R * ch, YLatencyCompensation::kLineAsMade);
      for (int32_t l = 0; l < R; ++l) {
        RowState& row = rows[l];
        const int32_t delay = L - row.writerLatency;
        compensation->Delays[l] = delay;
        for (int32_t j = 0; j < ch; ++j) compensation->RowPointers[l * ch + j] = buffer(l, j, row.side);
        compensation->RowBases[l] = l * rowSlots_;
        compensation->Sides[l] = row.side;
        compensation->InputBuses[l] = row.sourceColumn >= 0 ? -1 : InputBusOf(row.sourceRow, I);
        if (row.sourceColumn >= 0) {
          producerDelay[l][row.side] += delay;
        } else {
          producer[l][row.side] = nullptr;
        }
        row.sourceRow = l;
        row.sourceColumn = c;
        // A row that no later column and no output reads needs no history; a rebuild that
        // makes it needed again starts its line from silence, as a returning path does.
        const bool needed = (target.live[c + 1] & Bit(l)) != 0;
        for (int32_t j = 0; j < ch; ++j) {
          if (!needed) {
            compensation->DelayLines.Add(nullptr);
            continue;
          }
          YCompensationLine* line = nullptr;
          YCompensationLine* before =
              reuse && old->DelayLines.count == R * ch ? old->DelayLines[l * ch + j] : nullptr;
          if (before != nullptr && before->GetDelay() == delay && retime) {
            compensation->Plans[l * ch + j] = YLatencyCompensation::kLineMoved;
          } else if (before != nullptr && before->GetDelay() == delay) {
            line = before;
            old->DelayLines[l * ch + j] = nullptr;
          } else if (before != nullptr && retime) {
            line = YCompensationLine::MakeRoomToTakeOver(*before, delay);
            compensation->Plans[l * ch + j] = YLatencyCompensation::kLineTakesOver;
          } else if (before != nullptr && retimeRows) {
            line = new YCompensationLine(*before, delay, fadeStep);
          } else if (retimeRows && previous[c] == nullptr) {
            // The column had no latency before: its rows went on undelayed.
            line = new YCompensationLine(delay, fadeStep);
          } else {
            line = new YCompensationLine(delay);
          }
          compensation->DelayLines.Add(line);
        }
      }
      target.nodes[target.nodes.count - 1]->LatencyCompensation = std::move(compensation);
      latency += L;
    }
    target.live[c + 1] &= (target.live[c] & ~target.stolen[c]) | target.written[c];
  }
  StoreLatency(target.latency, latency);

  // How the needed rows reach the outputs: written straight by their last writer where
  // nothing reads them later and nothing is delayed, else added from their row buffers.
  bool claimed = false;
  auto mix = [&](int32_t r) {
    const int32_t X = rows[r].sourceRow;
    target.mixes.Add(YOutputMix{X, rows[X].side, r});
    if (X >= 0 && X < R) {
      if (YRoutingNode* writer = producer[X][rows[X].side]) {
        writer->Heard = true;
        const int32_t o = producerOutput[X][rows[X].side];
        if (o < 64) writer->HeardOutputs |= uint64_t{1} << o;
      }
    }
  };
  for (int32_t r = 0; r < R; ++r) {
    if ((target.live[C] & Bit(r)) == 0) continue;
    const RowState& row = rows[r];
    if (O == 1) {
      if (r != 0 && row.writtenAt == -1) continue;
      if (latency > 0 || claimed || row.readAfterWrite) {
        mix(r);
        continue;
      }
      claimed = true;
      if (row.writerNode == nullptr) {
        if (I > 0) {
          target.directInputRows[0] = 1;
          target.directOutputs |= 1;
        }
      } else {
        for (int32_t j = 0; j < ch; ++j) row.writerNode->OutputTargets[row.writerOutput * S + j] = j;
        target.directOutputs |= 1;
      }
    } else {
      if (row.writtenAt == -1) continue;
      // A row without an output bus of its own is folded onto bus r mod O.
      if (latency > 0 || row.readAfterWrite || r >= O || row.writerNode == nullptr ||
          (target.directOutputs & Bit(r)) != 0) {
        mix(r);
        continue;
      }
      for (int32_t j = 0; j < ch; ++j) {
        row.writerNode->OutputTargets[row.writerOutput * S + j] = r * S + j;
      }
      target.directOutputs |= Bit(r);
    }
  }
  target.clearBeforeMix = latency > 0 ? 1 : 0;
  // The buffers a node left out clears, where no other node writes them and no column's
  // latency lines move them.
  auto writtenElsewhere = [&](const YRoutingNode* self, const float* output) {
    for (const YRoutingNode* other : target.nodes) {
      if (other != self) {
        for (const float* p : other->OutputPointers) {
          if (p == output) return true;
        }
      }
      if (other->LatencyCompensation != nullptr) {
        for (const float* p : other->LatencyCompensation->RowPointers) {
          if (p == output) return true;
        }
      }
    }
    return false;
  };
  for (YRoutingNode* node : target.nodes) {
    const auto* p = static_cast<const Processor*>(node->Processor);
    const int32_t routed = std::min(std::max(p->RoutedOutputCount, 0), node->OutputPointers.count / std::max(S, 1));
    bool owns = node->LatencyCompensation == nullptr;
    for (int32_t k = 0; k < routed * S && owns; ++k) {
      const float* output = node->OutputPointers[k];
      owns = output != scratchBuffer_.GetData() && output != silentBuffer_.GetData() && node->OutputTargets[k] < 0 &&
             !writtenElsewhere(node, output);
    }
    node->OwnsOutputs = owns;
  }
  for (YRoutingNode* node : target.nodes) {
    node->HostInputs = std::any_of(node->InputSources.begin(), node->InputSources.end(), [](int32_t s) { return s >= 0; });
    node->HostOutputs = false;
    // The buses whose first channel is bound, as the block's fill asks of them.
    bool listed = S >= 1 && S <= INT16_MAX;
    auto buses = [&](const YIntArray& entries) {
      uint32_t mask = 0;
      for (int32_t base = 0; S >= 1 && base + S <= entries.count; base += S) {
        if (entries[base] < 0) continue;
        if (base / S < 32) {
          mask |= uint32_t{1} << (base / S);
        } else {
          listed = false;
        }
      }
      return mask;
    };
    node->InputBuses = buses(node->InputSources);
    node->OutputBuses = buses(node->OutputTargets);
    node->BoundStride = static_cast<int16_t>(listed ? S : 0);
    for (int32_t k = 0; k < node->OutputTargets.count; ++k) {
      if (node->OutputTargets[k] < 0) continue;
      node->HostOutputs = true;
      node->Heard = true;
      const int32_t o = k / std::max(S, 1);
      if (o < 64) node->HeardOutputs |= uint64_t{1} << o;
    }
    const auto* p = static_cast<const Processor*>(node->Processor);
    const int32_t routed = retime && p != target.retimed ? RoutedLatency(p)
                           : retime                   ? target.retimedLatency
                                                      : p->Latency;
    node->Stateless = routed == 0 && p->Module->GetTotalTailLength() == 0;
    if (!node->Heard && !node->Readers.IsEmpty() && !node->Stateless) {
      node->ReturnInputs.AppendFill(static_cast<int64_t>(std::max(p->RoutedInputCount, 0)) * ch * rowLength_, 0.0f);
    }
  }
  if (!aside) RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
}

YCompensationLine::YCompensationLine(int32_t length) : delay(std::max(length, 0)), previousDelay(delay) {
  ring.AppendFill(delay + 1, 0.0f);
}

YCompensationLine::YCompensationLine(int32_t length, double fadeStep) : YCompensationLine(length) {
  previousDelay = 0;
  hold = delay;
  weight = delay == 0 ? 1.0 : 0.0;
  step = fadeStep > 0 ? fadeStep : 1.0;
}

YCompensationLine::YCompensationLine(const YCompensationLine& from, int32_t length, double fadeStep) {
  ring.AppendFill(RingToTakeOver(from, length), 0.0f);
  TakeOver(from, length, fadeStep);
}

int32_t YCompensationLine::TakenDelay(const YCompensationLine& from) {
  // The delay the old line mostly gives now: mid-crossfade the nearer of its two.
  return from.hold == 0 && from.weight >= 0.5 ? from.delay : from.previousDelay;
}

int32_t YCompensationLine::RingToTakeOver(const YCompensationLine& from, int32_t length) {
  return std::max(std::max(length, 0), TakenDelay(from)) + 1;
}

YCompensationLine* YCompensationLine::MakeRoomToTakeOver(const YCompensationLine& from, int32_t length) {
  // Room for either delay the old line may give by the time the routing is taken.
  auto* line = new YCompensationLine(length);
  const int32_t room = std::max({std::max(length, 0), from.delay, from.previousDelay}) + 1;
  if (line->ring.count < room) line->ring.AppendFill(room - line->ring.count, 0.0f);
  return line;
}

bool YCompensationLine::CanTakeOver(const YCompensationLine& from, int32_t length) const {
  return ring.GetCapacity() >= RingToTakeOver(from, length) && from.ring.count > 0;
}

void YCompensationLine::TakeOver(const YCompensationLine& from, int32_t length, double fadeStep) {
  delay = std::max(length, 0);
  previousDelay = TakenDelay(from);
  const int32_t size = std::max(delay, previousDelay) + 1;
  ring.count = size;
  silentRun = 0;
  std::fill(ring.GetData(), ring.GetData() + size, 0.0f);
  position = 0;
  // The old history, newest last, with position back at 0.
  const int32_t oldSize = from.ring.count;
  const int32_t kept = std::min(oldSize, size);
  for (int32_t k = 1; k <= kept; ++k) ring[size - k] = from.ring[(from.position - k + oldSize) % oldSize];
  // A longer delay reads history the old line never kept until that much has passed.
  hold = std::max(0, delay - kept);
  weight = delay == previousDelay ? 1.0 : 0.0;
  step = fadeStep > 0 ? fadeStep : 1.0;
}

void YCompensationLine::StartAsMadeAside(double fadeStep) {
  // The ring of a line made at this delay; every line's ring has at least that much room.
  ring.count = std::min(delay + 1, ring.GetCapacity());
  if (ring.count > 0) std::fill(ring.GetData(), ring.GetData() + ring.count, 0.0f);
  position = 0;
  previousDelay = 0;
  hold = delay;
  weight = delay == 0 ? 1.0 : 0.0;
  step = fadeStep > 0 ? fadeStep : 1.0;
  silentRun = 0;
}

void YCompensationLine::Silence() {
  if (ring.count > 0) std::fill(ring.GetData(), ring.GetData() + ring.count, 0.0f);
  silentRun = ring.count;
  previousDelay = delay;
  hold = 0;
  weight = 1.0;
}

namespace {

// Whether every sample is +0 bit for bit (-0 and the tiniest value count as signal): every
// sample equals the next and the first is +0.
bool IsPositiveSilence(const float* x, int32_t n) {
  if (n <= 0) return true;
  uint32_t first = 0;
  std::memcpy(&first, x, sizeof(first));
  return first == 0 && std::memcmp(x, x + 1, sizeof(float) * static_cast<size_t>(n - 1)) == 0;
}

}  // namespace

int32_t YCompensationLine::ReadPosition() const {
  const int32_t size = ring.count;
  const int32_t now = position + size - delay;
  return now >= size ? now - size : now;
}

void YCompensationLine::ProcessInto(const float* input, float* output, int32_t count) {
  const int32_t size = ring.count;
  if (input == nullptr || output == nullptr || count <= 0) return;
  if (weight < 1.0 || delay <= 0 || size <= 0) {
    std::memcpy(output, input, sizeof(float) * static_cast<size_t>(count));
    ProcessInPlace(output, count);
    return;
  }
  // As in DelaySteadily, a stretch no longer than the delay reads only history written before
  // it, so its reads go first; with the input apart, no stretch needs a place to hold them.
  float* r = ring.GetData();
  silentRun = 0;
  int32_t now = ReadPosition();
  for (int32_t i = 0; i < count;) {
    const int32_t m = std::min({delay, count - i, size - position, size - now});
    std::memcpy(output + i, r + now, sizeof(float) * static_cast<size_t>(m));
    std::memcpy(r + position, input + i, sizeof(float) * static_cast<size_t>(m));
    i += m;
    position += m;
    if (position >= size) position = 0;
    now += m;
    if (now >= size) now = 0;
  }
}

void YCompensationLine::ProcessInPlace(float* buffer, int32_t count) {
  const int32_t size = ring.count;
  if (buffer == nullptr || size <= 0) return;
  float* r = ring.GetData();
  // The read positions of the two delays, kept in step with the write position.
  int32_t now = ReadPosition();
  int32_t then = position + size - previousDelay;
  if (then >= size) then -= size;
  if (weight >= 1.0 && delay > 0) {
    DelaySteadily(buffer, count, now);
    return;
  }
  silentRun = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (weight >= 1.0 && delay > 0) {
      DelaySteadily(buffer + i, count - i, now);
      return;
    }
    r[position] = buffer[i];
    if (weight >= 1.0) {
      buffer[i] = r[now];
    } else if (hold > 0) {
      --hold;
      buffer[i] = r[then];
    } else {
      weight = std::min(1.0, weight + step);
      buffer[i] = static_cast<float>(r[then] + (r[now] - r[then]) * weight);
    }
    if (++position >= size) position = 0;
    if (++now >= size) now = 0;
    if (++then >= size) then = 0;
  }
}

// The settled line, a plain delay: each stretch of samples swaps places with the history as
// far back as the delay. A stretch no longer than the delay reads only what was written
// before it and writes nowhere it reads, so its reads can all go first, and it ends before
// either position wraps.
void YCompensationLine::DelaySteadily(float* buffer, int32_t count, int32_t now) {
  constexpr int32_t kStretch = 256;
  const int32_t size = ring.count;
  const bool silent = IsPositiveSilence(buffer, count);
  if (silent && silentRun >= size) {
    // Silence in, silence out, and the ring stays silence: only the position moves on.
    position = static_cast<int32_t>((int64_t{position} + count) % size);
    return;
  }
  silentRun = !silent ? 0 : count >= size - silentRun ? size : silentRun + count;
  float* r = ring.GetData();
  float held[kStretch];
  for (int32_t i = 0; i < count;) {
    const int32_t m = std::min({kStretch, delay, count - i, size - position, size - now});
    std::memcpy(held, r + now, sizeof(float) * static_cast<size_t>(m));
    std::memcpy(r + position, buffer + i, sizeof(float) * static_cast<size_t>(m));
    std::memcpy(buffer + i, held, sizeof(float) * static_cast<size_t>(m));
    i += m;
    position += m;
    if (position >= size) position = 0;
    now += m;
    if (now >= size) now = 0;
  }
}

void YLatencyCompensation::Apply(const YRoutingBlock& block) {
  YAudioPluginModular* host = block.Host;
  const int32_t rows = std::min(host->RowCount, Delays.count);
  const int32_t ch = std::min(block.ChannelCount, ChannelCount);
  const int32_t n = block.SampleCount;
  if (n <= 0 || DelayLines.count < rows * ChannelCount) return;
  for (int32_t l = 0; l < rows; ++l) {
    if (Delays[l] <= 0) continue;
    const int32_t bus = InputBuses[l];
    for (int32_t j = 0; j < ch; ++j) {
      float* row = RowPointers[l * ChannelCount + j];
      YCompensationLine* line = DelayLines[l * ChannelCount + j];
      // A row that no later column and no output reads has no line, and nothing to fill.
      if (row == nullptr || line == nullptr) continue;
      if (bus >= 0) {
        const int32_t index = bus * block.Stride + j;
        const float* input = block.Inputs != nullptr && index < block.InputSlots ? block.Inputs[index] : nullptr;
        if (input == nullptr) {
          std::fill(row, row + n, 0.0f);
        } else if (input != row) {
          // The row starts as the host's input, so the line delays that straight into it.
          line->ProcessInto(input, row, n);
          continue;
        }
      }
      line->ProcessInPlace(row, n);
    }
  }
}
