#include "modular/yaudiopluginmodular.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/ylock.h"
#include "modular/yprocessor.h"

// ---- the catalogue part ----

YAudioPluginModularBase::~YAudioPluginModularBase() {
  ModuleAliases.Clear(false, true);
  MultibandAliases.Clear(false, true);
  Catalog.Clear();
}

const YModuleCatalogEntry* YAudioPluginModularBase::MatchCatalogEntry(
    const YString& moduleName) const {
  const YOwnedPointerArray<YModuleCatalogEntry>& catalog = GetCatalog();
  for (const YModuleCatalogEntry* entry : catalog) {
    if (CompareFoldedTexts(entry->LongName, moduleName) == 0) return entry;
  }
  for (const YModuleCatalogEntry* entry : catalog) {
    if (CompareFoldedTexts(entry->ShortName, moduleName) == 0 ||
        CompareFoldedTexts(entry->DisplayName, moduleName) == 0) {
      return entry;
    }
  }
  return nullptr;
}

const YModuleCatalogEntry* YAudioPluginModularBase::FindCatalogEntry(
    const YString& moduleName) const {
  if (const YModuleCatalogEntry* entry = MatchCatalogEntry(moduleName)) return entry;
  YString text = moduleName;
  const YOwnedPointerArray<YModuleCatalogEntry>& catalog = GetCatalog();
  const YStringMap& aliases = GetModuleAliases();
  for (int32_t step = 0; step < catalog.count; ++step) {
    const YString* value = aliases.Find(text);
    if (value == nullptr) return nullptr;
    text = *value;
    if (CompareFoldedTexts(text, moduleName) == 0) return nullptr;
    if (const YModuleCatalogEntry* entry = MatchCatalogEntry(text)) return entry;
  }
  return nullptr;
}

// ---- construction ----

YAudioPluginModular::YAudioPluginModular(const YPluginCreationContext& context)
    : YAudioPluginModularBase(context) {
  EffectOptions = HideChildParameters;
  RowCount = kDefaultRowCount;
  PluginFlags |= kHasControllers;
  flagsA |= kSharesRootLocks;
  restartRequest_.owner = this;
  restartRequest_.Changed.AddHandler(this, &YAudioPluginModular::OnRestartRequest);
}

YAudioPluginModular::YAudioPluginModular(const YPluginCreationContext& context,
                                         bool nestedFactorySet)
    : YAudioPluginModular(context) {
  SharedCatalog = GetSharedModuleCatalog(nestedFactorySet);
}

YAudioPluginModular::~YAudioPluginModular() {
  ReleaseRouting();
  retiredNodes.Clear();
  // The processors go with the effects, before the grid that points at them.
  DeleteEffects();
  ProcessorGrid.Clear();
}

// ---- processors ----

namespace {

// Deferred table rebuilds of a plug-in and every plug-in above it, run innermost first, so
// that each parent re-exports the rows its child has just built.
class TableRebuild {
 public:
  explicit TableRebuild(YAudioPlugin* innermost) {
    for (YAudioPlugin* plugin = innermost; plugin != nullptr; plugin = plugin->Parent) {
      scopes.push_back(std::make_unique<DeferredUpdateScope>(plugin));
    }
  }
  ~TableRebuild() {
    for (auto& scope : scopes) scope.reset();
  }
  TableRebuild(const TableRebuild&) = delete;
  TableRebuild& operator=(const TableRebuild&) = delete;

 private:
  std::vector<std::unique_ptr<DeferredUpdateScope>> scopes;
};

}  // namespace

YAudioPluginModular::Processor* YAudioPluginModular::GetCell(int32_t row, int32_t column) const {
  if (row < 0 || row >= ProcessorGrid.count) return nullptr;
  const GridRow* cells = ProcessorGrid[row];
  if (column < 0 || column >= cells->cells.count) return nullptr;
  return cells->cells[column];
}

YAudioPluginModular::Processor* YAudioPluginModular::CreateProcessor(
    int32_t row, int32_t column, const YModuleCatalogEntry* entry) {
  if (entry == nullptr) throw YException(YString(), YString("No module type given."), 0);
  if (row < 0 || row >= ProcessorGrid.count || column < 0 || column >= ProcessorGrid[row]->cells.count) {
    YFormatter text{YString("Cell {0}, {1} lies outside the processor grid.")};
    text.Arg(YString::FromInteger(row)).Arg(YString::FromInteger(column));
    throw YException(YString(), text.GetText(), 0);
  }
  YAudioPlugin* root = GetRoot();
  root->SuppressAutomation();
  struct Release {
    YAudioPlugin* plugin;
    ~Release() { plugin->ReleaseAutomation(); }
  } release{root};
  YLock settingsGuard(root->GetSettingsLock(), true, true);
  YLock processingGuard(root->GetProcessingLock(), true, true);
  YLock dataGuard(root->GetDataLock(), true, true);
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  // The tables of this host and the plug-ins above it are rebuilt once, innermost first,
  // when the outermost structural change ends.
  TableRebuild rebuild(this);
  ClearTablesUpward();
  Processor*& cell = ProcessorGrid[row]->cells[column];
  if (cell != nullptr) {
    Processor* old = cell;
    cell = nullptr;
    for (int32_t i = 0; i < Effects.count; ++i) {
      if (Effects[i] == old) {
        Effects.RemoveAt(i, false, false);
        break;
      }
    }
  }
  const YString id = MakeUniqueEffectId(entry->DisplayName);
  const int32_t count = Effects.count;
  try {
    cell = new Processor(this, entry, id);
  } catch (...) {
    // The effect part may have joined the list before the rest failed.
    if (Effects.count > count) Effects.SetCount(count, true);
    ProcessorGrid[row]->cells[column] = nullptr;
    throw;
  }
  return cell;
}

void YAudioPluginModular::ClearProcessors() {
  // The tables and schedules cleared below are the settings and data locks', which every other
  // path takes, with the processing lock between them, before the preparation lock (a
  // processor's creation, a set-up): taken here first too, so they are never taken the other
  // way round.
  YAudioPlugin* root = GetRoot();
  YLock settingsGuard(root->GetSettingsLock(), true, true);
  YLock processingGuard(root->GetProcessingLock(), true, true);
  YLock dataGuard(root->GetDataLock(), true, true);
  // The drive's preparation walks the processors.
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  ReleaseRouting();
  unresolvedPlugins_.Clear();
  DeleteEffects();
  for (GridRow* cells : ProcessorGrid) {
    for (Processor*& cell : cells->cells) cell = nullptr;
  }
}

YAudioPluginWithFX::Effect* YAudioPluginModular::FindModuleById(const YString& id) {
  for (Effect* effect : Effects) {
    if (CompareFoldedTexts(effect->FullName, id) == 0) return effect;
  }
  YFormatter text{YString("Module with id {0} has not been found.")};
  text.Arg(id);
  throw YException(YString(), text.GetText(), 0);
}

YAudioPluginWithFX::Effect* YAudioPluginModular::GetProcessor(int32_t index) {
  if (index < 0 || index >= RoutingNodes.count) return nullptr;
  return RoutingNodes[index]->Processor;
}

// ---- routing ----

void YAudioPluginModular::UpdateRouting() {
  YAudioPlugin* root = GetRoot();
  // The audio thread stores the latency of a switch it takes.
  const int32_t before = GetLatency();
  bool swapped = false;
  {
    YLock processing(root->GetProcessingLock(), true, true);
    YLock data(root->GetDataLock(), true, true);
    // A mode whose routing is ready switches as a block would switch it (a block may even
    // have done so meanwhile), so that the next block plays the same whichever came first.
    if (prepared.load(std::memory_order_acquire) != nullptr) {
      YLock own(GetProcessingLock(), true, true);
      YLock ownData(GetDataLock(), true, true);
      if (landedSwitch.load(std::memory_order_acquire) == 0) TakePreparedRouting(false);
      swapped = landedSwitch.load(std::memory_order_acquire) != 0;
    }
    if (!swapped) RebuildRouting(true);
  }
  if (swapped) {
    SettleLandedSwitch();
    return;
  }
  if (GetLatency() != before) {
    YPluginEventArgs args;
    args.sender = this;
    GetEvent(kEventLatencyChanged).ExecuteImmediately(&args);
  }
}

void YAudioPluginModular::OnProcessorEnabledChanged(YEventArgs* args) {
  RouteEnabledChange(args != nullptr && args->data == YValueEvent::AudioThreadPost());
}

void YAudioPluginModular::RouteEnabledChange(bool madeOnAudioThread) {
  // A switch that the audio thread made with a prepared routing only needs its marks and
  // its latency settled.
  SettleLandedSwitch();
  // A switch changes several processors at once and posts once for each; the first rebuild
  // took them all in, and another would set the chains up again in the middle of the fade.
  if (IsRoutingCurrent()) return;
  // A switch the audio thread made is its block's to take (that block runs now, or comes
  // next; the drain may even see the marks half changed). Waiting here for the processing
  // lock that block holds would hold the lock when the block after it tries it, and that
  // block would pass through dry: the drive comes back to settle the switch after the block
  // instead, and routes it itself only once a block found it cannot take it (no routing
  // ready for the mode, a state it cannot fade from).
  if (madeOnAudioThread && IsSwitchLeftToBlocks()) {
    switchLeftToBlock.store(true, std::memory_order_release);
    preparationRequests.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  UpdateRouting();
}

// ---- lifecycle ----

void YAudioPluginModular::AfterLoad() {
  // As in Store: the top host's lock, after the load's own locks, keeps the drive out.
  std::unique_lock<std::recursive_mutex> aside(preparation, std::defer_lock);
  if (Parent == nullptr) aside.lock();
  YAudioPluginWithFX::AfterLoad();
}

void YAudioPluginModular::Deinitialize() {
  YAudioPlugin::Deinitialize();
  ClearProcessors();
}

void YAudioPluginModular::CreateParameters() {
  YAudioPluginModularBase::CreateParameters();
  RowCount = std::clamp(RowCount, 1, kMaximumRowCount);
  const int32_t before = OutputEnabled.count;
  ResizeRecords(OutputEnabled, RowCount);
  for (int32_t i = before; i < RowCount; ++i) OutputEnabled[i] = 1;
  while (ProcessorGrid.count > RowCount) ProcessorGrid.RemoveAt(ProcessorGrid.count - 1, false, false);
  while (ProcessorGrid.count < RowCount) ProcessorGrid.Add(new GridRow);
  for (GridRow* cells : ProcessorGrid) {
    const int32_t old = cells->cells.count;
    ResizeRecords(cells->cells, ColumnCount);
    for (int32_t i = old; i < ColumnCount; ++i) cells->cells[i] = nullptr;
  }
}

void YAudioPluginModular::ResizeRowBuffers(YRowBufferTable& buffers, int32_t rows,
                                           int32_t usedChannels, int32_t slotsPerRow,
                                           int32_t length) {
  const int32_t slots = std::max(slotsPerRow, usedChannels);
  if (buffers.count < rows * slots) ResizeRecords(buffers, rows * slots);
  auto lengthen = [length](YFloatArray& buffer) {
    if (buffer.count < length) buffer.AppendFill(length - buffer.count, 0.0f);
  };
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < slots; ++c) {
      YRowBufferPair& pair = buffers[r * slots + c];
      if (c < usedChannels) {
        lengthen(pair.first);
        lengthen(pair.second);
      } else {
        pair.first.Free();
        pair.second.Free();
      }
    }
  }
}

void YAudioPluginModular::Setup_Locked() {
  // The row buffers and the modules' set-ups change under the drive's preparation otherwise.
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  // A set-up of the host's own (a new rate, new channels) sets every module up: a fade
  // would go on with a module that starts afresh.
  if (!switchSetup) EndSwitchFade();
  YAudioPluginModularBase::Setup_Locked();
  if (settings->analyzerTaps == nullptr) settings->analyzerTaps = std::make_unique<YAnalyzerTaps>();
  const int32_t used = std::max(ProcessChannelCount, 2);
  // The buffers never shrink: every used channel gets the longest length made so far.
  const int32_t length = std::max({MaxSubBlockSize, 1024, rowLength_});
  const YRowBufferPair* before = RowBuffers.GetData();
  const int32_t beforeCount = RowBuffers.count;
  ResizeRowBuffers(RowBuffers, RowCount, used, ChannelStride, length);
  const int32_t slots = std::max(ChannelStride, used);
  if (before != RowBuffers.GetData() || beforeCount != RowBuffers.count || slots != rowSlots_ ||
      length > rowLength_) {
    ++rowBufferGeneration_;
  }
  rowSlots_ = slots;
  rowLength_ = std::max(rowLength_, length);
  // What the blocks need besides the row buffers is made here, never on the audio thread.
  auto fit = [](YFloatArray& buffer, int64_t samples) {
    if (buffer.count < samples) buffer.AppendFill(static_cast<int32_t>(samples - buffer.count), 0.0f);
  };
  fit(scratchBuffer_, rowLength_);
  fit(silentBuffer_, rowLength_);
  // Zeros again without touching its pages: a block that reads silence from it maps no memory.
  silentBuffer_.ZeroElements();
  fit(inputCopies_, static_cast<int64_t>(std::max(InputBusCount, 1)) * slots * rowLength_);
  // The blocks' memo of their host buffers points into these.
  hostBinding_.shape = 0;
  const int32_t outputSlots = std::max(OutputBusCount, 1) * std::max(ChannelStride, 1);
  fit(lastOutputs, outputSlots);
  fit(declickOffsets, outputSlots);
  fit(fadeBuffer, static_cast<int64_t>(outputSlots) * rowLength_);
  // The taps live in the settings record the nested hosts share: a chain set up ahead leaves
  // the playing chains' taps as they are.
  if (!IsSettingUpAhead()) {
    for (YAnalyzerTap& tap : settings->analyzerTaps->slots) tap.sampleCount = 0;
  }
  // Only the selected mode's chain: the event drive makes the others ready after the set-up,
  // one a round beside the blocks.
  RebuildRouting(false);
}
