// The chain in the plug-in's settings tree (which module sits in which cell, each processor
// slot's settings and the rows' output switches) and the operations on a state record kept
// outside the host, which the host forwards to the modules of its processors.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ylock.h"
#include "core/ymodule.h"
#include "io/yarchivefields.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/ymoduleloadattach.h"

namespace {

// The lengths are compared first because the comparison covers only as many characters as a has: a
// name that merely begins with a would match otherwise.
bool EqualNoCase(const YString& a, const YString& b) {
  return a.GetLength() == b.GetLength() && a.CompareNoCase(0, b, 0, a.GetLength()) == 0;
}

YString OutputElementName(int32_t row) {
  YString name("Output");
  name.Append(YString::FromInteger(row));
  return name;
}

// Every occurrence of text, searched without regard to letter case from where the last one
// was removed.
void RemoveAllNoCase(YString& name, const YString& text) {
  // The search does not go back behind a removal, so text that forms across the seam stays:
  // "settsettingsings" without "settings" leaves "settings".
  int32_t at = 0;
  while ((at = name.FindNoCase(text, at)) >= 0) name.Delete(at, text.GetLength());
}

// Only the storing bit passes to the child; the parent's other flags do not reach what is stored
// or loaded below it.
YArchive ChildArchive(const YArchive& archive, YXmlItem* item) {
  return YArchive{static_cast<uint8_t>(archive.flags & YArchive::Storing), item};
}

// Sub-records are kept at this alignment; the offset table tells where each one lies.
constexpr int32_t kRecordAlignment = 16;
// Rounds up to the next multiple of 16: 20 gives 35 / 16 * 16 = 32, while 32 stays 32.
constexpr int32_t Aligned(int32_t size) {
  return (size + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

// The module's processing lock tried without waiting (a module without one is available),
// then its data lock taken; both released at the end of the scope.
class ModuleLocks {
 public:
  explicit ModuleLocks(YAudioPlugin* module)
      : processing(module->GetProcessingLock()), data(module->GetDataLock()) {
    // When the processing lock is busy, the data lock is not touched and the destructor releases
    // nothing. Callers must therefore ask IsHeld before they use the module.
    held = processing == nullptr || processing->TryLock(true);
    if (held && data != nullptr) data->Lock(true, true, false);
  }
  ~ModuleLocks() {
    if (!held) return;
    if (data != nullptr) data->Unlock(true);
    if (processing != nullptr) processing->Unlock(true);
  }
  ModuleLocks(const ModuleLocks&) = delete;
  ModuleLocks& operator=(const ModuleLocks&) = delete;
  bool IsHeld() const { return held; }

 private:
  YLockable* processing;
  YLockable* data;
  bool held = false;
};

}  // namespace

// ---- the output switches and the load messages ----

void YAudioPluginModular::StoreOutputEnabled(uint8_t& flag, YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // Only a switched-off row is written. Reading takes a missing attribute as on, so the two
    // defaults must stay in step.
    if (flag == 0) SetBoolAttribute(item, "Enabled", false);
    return;
  }
  flag = yxml::ReadBool(item, "Enabled", true) ? 1 : 0;
}

// The first message sets the caption. Later ones are added below it after a blank line, and their
// captions are dropped.
void YAudioPluginModular::AddLoadMessage(const YString& message, const YString& caption) {
  YString& messages = settings->texts[0];
  if (!messages.IsEmpty()) {
    messages.Append(YString("\n\n"));
  } else {
    settings->texts[1] = caption;
  }
  messages.Append(message);
}

// ---- the stored chain ----

void YAudioPluginModular::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  // The event drive sets chains up aside beside a host's thread: a load waits for the one it
  // is setting up, and the drive sets none up meanwhile (the drive starts at the top host,
  // whose lock keeps it out of every nested one). Only a load under the plug-in's locks
  // (StoreLock), which come before this one, as they do before it in a set-up; the first
  // load of Initialize runs before the drive knows the plug-in.
  std::unique_lock<std::recursive_mutex> aside(preparation, std::defer_lock);
  if (Parent == nullptr && !archive.IsStoring() && (StateFlags & kStoreInProgress) != 0) aside.lock();
  ResetControllersForLoad(archive);
  if (!archive.IsStoring()) {
    LoadChain(archive);
    YAudioPlugin::Store(archive);
    return;
  }
  YXmlItem& E = *archive.item;
  const int32_t rows = std::min(ProcessorGrid.count, OutputEnabled.count);
  for (int32_t n = 0; n < rows; ++n) {
    YXmlItem* output = E.GetOrAddSubItem(OutputElementName(n));
    YArchive child = ChildArchive(archive, output);
    StoreOutputEnabled(OutputEnabled[n], child);
    // A row that is on writes no attribute, so the element just made for it is empty and goes
    // again; loading reads its absence as on.
    if (output->attributes.count == 0 && output->subItems.count == 0) output->Delete();
  }
  YXmlItem* plugins = E.GetOrAddSubItem(YString("Plugins"));
  // The list is written from scratch, so storing into an item that already holds a chain does not
  // double its entries.
  plugins->Clear();
  for (int32_t c = 0; c < ColumnCount; ++c) {
    for (int32_t r = 0; r < ProcessorGrid.count; ++r) {
      if (Processor* slot = GetCell(r, c)) {
        YXmlItem* element = plugins->AppendSubItem(YString("Plugin"));
        YVariant value;
        value.SetInt32(r);
        // "X" holds the row and "Y" the column. LoadChain checks and passes them in that same
        // order, so exchanging them on one side would transpose stored chains.
        element->SetAttribute("X", value);
        value.SetInt32(c);
        element->SetAttribute("Y", value);
        YArchive child = ChildArchive(archive, element);
        slot->Store(child);
        continue;
      }
      // A module this build could not make goes back as it came.
      for (YXmlItem* kept : unresolvedPlugins_) {
        // Only an empty cell gets here, so a processor placed in the cell since the load takes
        // precedence over the kept element.
        if (kept->GetRequiredAttribute("X").ToInt() == r && kept->GetRequiredAttribute("Y").ToInt() == c) {
          YXmlItem* element = plugins->AppendSubItem(YString("Plugin"));
          *element = *kept;
        }
      }
    }
  }
  YAudioPlugin::Store(archive);
}

void YAudioPluginModular::LoadChain(YArchive& archive) {
  YXmlItem* source = archive.item;
  // Settings without a chain at the top level may carry it one level down in "band0"; that item
  // then serves as the source for the rows, too.
  if (!source->HasSubItem(YString("Plugins"))) {
    YXmlItem* band = source->FindSubItem(YString("band0"));
    if (band != nullptr && band->HasSubItem(YString("Plugins"))) source = band;
  }
  YPluginEventArgs args;
  args.sender = this;
  bool failed = false;
  YString failure;
  YString failureContext;
  try {
    // Listeners hear of the clearing before the processors go. The matching rebuilt event stands
    // behind the catch, so it also follows a load that failed with a YException.
    GetEvent(kEventParametersCleared).ExecuteImmediately(&args);
    ClearProcessors();
    const bool hasChain = source->HasSubItem(YString("Plugins"));
    // A chain under this element name is taken only by the plug-in whose own name text matches.
    // Others treat it like settings without a chain.
    const bool foreign = EqualNoCase(source->name, YString("YKettriksettings")) &&
                         !EqualNoCase(nameTexts[1], YString("YKettrik"));
    if (hasChain && !foreign) {
      const int32_t rows = std::min(ProcessorGrid.count, OutputEnabled.count);
      for (int32_t n = 0; n < rows; ++n) {
        YArchive child{0, source->GetOrAddSubItem(OutputElementName(n))};
        StoreOutputEnabled(OutputEnabled[n], child);
      }
      YXmlItem* plugins = source->GetOrAddSubItem(YString("Plugins"));
      YXmlSubItemIterator it;
      it.Start(*plugins, YString("Plugin"));
      while (it.Next()) {
        YXmlItem* element = it.current;
        const int32_t x = element->GetRequiredAttribute("X").ToInt();
        const int32_t y = element->GetRequiredAttribute("Y").ToInt();
        const YString entryName = element->GetRequiredAttribute("Name").ToString();
        const bool inGrid = x >= 0 && x < ProcessorGrid.count && y >= 0 && y < ColumnCount;
        if (!inGrid) {
          YFormatter text{YString("Module {0} at cell {1}, {2} lies outside the processor grid.")};
          text.Arg(entryName).Arg(YString::FromInteger(x)).Arg(YString::FromInteger(y));
          ShowWarningBox(text.GetText());
          // An entry outside the grid is reported and skipped, and unlike an unavailable module it
          // is not kept for the next Store. With 8 rows, X = 8 is the first row refused.
          continue;
        }
        const YModuleCatalogEntry* entry = FindCatalogEntry(entryName);
        // An unknown name gets only the warning box, while a known entry without a factory also
        // leaves a load message. In both cases the element is kept, so that Store can write it
        // back at its cell.
        if (entry == nullptr || entry->Factory == nullptr) {
          if (entry == nullptr) {
            YString text("Module not found: ");
            text.Append(entryName);
            ShowWarningBox(text);
          } else {
            YFormatter text{YString("Module {0} is not available in this build.")};
            text.Arg(entryName);
            ShowWarningBox(text.GetText());
            AddLoadMessage(text.GetText(), YString());
          }
          auto* kept = new YXmlItem;
          unresolvedPlugins_.Add(kept);
          *kept = *element;
          continue;
        }
        Processor* slot = nullptr;
        {
          // The scope ends as soon as the processor is made, so it covers this one attach and not
          // those of later entries. The slot's Store below is the load it refers to.
          ymoduleload::NextAttachLoads loadsNext(this);
          slot = CreateProcessor(x, y, entry);
        }
        YArchive child{0, element};
        slot->Store(child);
        // A module whose load built no table has one now, as its attach would have made it.
        if (slot->Module != nullptr && slot->Module->GetTable().GetCount() == 0) {
          slot->Module->BuildParameterTable(true);
        }
      }
    } else {
      ShowWarningBox(YString("Modular with incorrect settings."));
      for (uint8_t& flag : OutputEnabled) flag = 1;
      const YXmlItem* root = archive.item;
      while (root->parent != nullptr) root = root->parent;
      YString rootName = root->name;
      // Derives a module name from the root's name: "YFooMBsettings" loses its "Y", then
      // "settings", then the final "MB", and "Foo" is looked up among the aliases and in the
      // catalog.
      if (!rootName.IsEmpty() && rootName.GetAt(0) == u'Y') rootName.Delete(0, 1);
      const YString category = GetCategoryText();
      const YString own = category.GetLength() < 2 ? YString() : category.Mid(1, category.GetLength() - 1);
      // A root name equal to the plug-in's category text without its first character asks for no
      // module; the chain then stays empty.
      if (!rootName.IsEmpty() && !EqualNoCase(rootName, own)) {
        RemoveAllNoCase(rootName, YString("MultiBand"));
        RemoveAllNoCase(rootName, YString("settings"));
        const int32_t length = rootName.GetLength();
        if (length >= 3 && rootName.GetAt(length - 2) == u'M' &&
            rootName.GetAt(length - 1) == u'B') {
          rootName.Delete(length - 2, 2);
        }
        if (const YString* alias = GetMultibandAliases().Find(rootName)) rootName = *alias;
        const YModuleCatalogEntry* entry = FindCatalogEntry(rootName);
        // The single module goes to row 0, column 1, so the grid needs at least one row and two
        // columns.
        if (entry != nullptr && ProcessorGrid.count > 0 && ColumnCount > 1) {
          Processor* slot = CreateProcessor(0, 1, entry);
          YArchive load{0, source};
          // The source holds the settings of the module itself and not of a slot, so they go
          // straight to the module instead of through the slot's Store.
          slot->Module->StoreIfUnlocked(load);
          if (entry->InputCount == 2 && slot->InputIndex.count > 1) slot->InputIndex[1] = RowCount - 1;
        }
      }
    }
  } catch (const YException& e) {
    ShowWarningBox(e.message);
    ClearProcessors();
    // The failure is only remembered here. The rebuilt event, the routing and AfterChainLoad still
    // run on the emptied chain, and the message is added at the very end.
    failed = true;
    failure = e.message;
    failureContext = e.context;
  }
  // The first holder of an id keeps it and later ones are renamed: three slots called "Comp 1"
  // with the display name "Comp" become "Comp 1", "Comp 2" and "Comp 3". This comes before the
  // rebuilt event because parameters are registered under these ids.
  for (int32_t i = 0; i + 1 < Effects.count; ++i) {
    const YString taken = Effects[i]->FullName;
    for (int32_t j = i + 1; j < Effects.count; ++j) {
      auto* slot = static_cast<Processor*>(Effects[j]);
      if (EqualNoCase(slot->FullName, taken)) slot->FullName = MakeUniqueEffectId(slot->CatalogEntry->DisplayName);
    }
  }
  GetEvent(kEventParametersRebuilt).ExecuteImmediately(&args);
  try {
    RebuildRouting(true);
  } catch (const YException& e) {
    // The first failure is the one reported; a routing error that follows a failed load does not
    // replace it.
    if (!failed) {
      failed = true;
      failure = e.message;
      failureContext = e.context;
    }
  }
  AfterChainLoad();
  if (failed && !failure.IsEmpty()) AddLoadMessage(failure, failureContext);
}

// ---- state records ----

YChainState::~YChainState() {
  // The sub-records were built in place inside the caller's memory, so their destructors are
  // called by hand and nothing is freed. ProcessorCount covers just those that were really built.
  for (int32_t i = 0; i < ProcessorCount; ++i) SubRecord(i)->~YModuleState();
}

void YChainState::Refresh() {
  for (int32_t i = 0; i < ProcessorCount; ++i) SubRecord(i)->Refresh();
}

YModularChainState::~YModularChainState() {
  // The record owns this table, which ProcessBlock makes when it is first asked to render into the
  // record's own buffers.
  delete RowBuffers;
  RowBuffers = nullptr;
}

// Works in two passes: with null it returns the bytes needed, and with memory of at least that
// size it builds the record there. The layout is header, offset table, sub-records. Offsets count
// from the start of the table: with 3 processors it takes 12 bytes, rounded to 16, so the first
// sub-record has offset 16.
int32_t YAudioPluginModular::ConstructState(void* memory) {
  const int32_t n = GetProcessorCount();
  const int32_t header = Aligned(static_cast<int32_t>(sizeof(YModularChainState)));
  const int32_t tableBytes = Aligned(4 * n);
  auto recordSize = [](int32_t size) {
    // A module may report less than a YModuleState, or nothing; its place must still hold the
    // plain state that is built for it below.
    return Aligned(std::max(size, static_cast<int32_t>(sizeof(YModuleState))));
  };
  int32_t size = header + tableBytes;
  for (int32_t i = 0; i < n; ++i) size += recordSize(GetProcessor(i)->Module->ConstructState(nullptr));
  if (memory == nullptr) return size;
  auto* base = static_cast<char*>(memory);
  auto* offsets = reinterpret_cast<int32_t*>(base + header);
  auto* record = new (memory) YModularChainState(this, RoutingVersion.load(std::memory_order_acquire), offsets);
  int32_t at = tableBytes;
  for (int32_t i = 0; i < n; ++i) {
    YAudioPlugin* processorModule = GetProcessor(i)->Module;
    ModuleLocks locks(processorModule);
    if (!locks.IsHeld()) {
      // With its version lowered by one the record no longer matches the host, so PrepareState,
      // the hooks and ProcessBlock turn the half-built record away.
      --record->RoutingVersion;
      break;
    }
    offsets[i] = at;
    char* place = reinterpret_cast<char*>(offsets) + at;
    int32_t built = processorModule->ConstructState(place);
    if (built < static_cast<int32_t>(sizeof(YModuleState))) {
      new (place) YModuleState(processorModule);
      built = static_cast<int32_t>(sizeof(YModuleState));
    }
    reinterpret_cast<YModuleState*>(place)->Module = processorModule;
    // Counted up after each finished sub-record, so that the destructor stays within the built
    // ones when a busy module ends the loop early.
    record->ProcessorCount = i + 1;
    at += recordSize(built);
  }
  return size;
}

bool YAudioPluginModularBase::PrepareState(const YMIDINoteEvent& event, void* state) {
  auto* record = static_cast<YChainState*>(state);
  if (record == nullptr || record->RoutingVersion != RoutingVersion.load(std::memory_order_acquire)) return false;
  const int32_t n = GetProcessorCount();
  if (n < 1) return true;
  if (record->ProcessorCount < n) return false;
  for (int32_t i = 0; i < n; ++i) {
    YAudioPlugin* processorModule = GetProcessor(i)->Module;
    ModuleLocks locks(processorModule);
    if (!locks.IsHeld()) return false;
    YModuleState* sub = record->SubRecord(i);
    // Accepted becomes 1 only if the event is meant for this module and its own PrepareState
    // agrees. The hooks then reach only such modules, and in ProcessBlock the others pass their
    // input through instead of running.
    sub->Accepted = AcceptsMIDIEvent(i, event) ? 1 : 0;
    if (sub->Accepted != 0 && !processorModule->PrepareState(event, sub)) sub->Accepted = 0;
  }
  return true;
}

template <typename Call>
void YAudioPluginModularBase::ForwardStateHook(void* state, Call&& call) {
  auto* record = static_cast<YChainState*>(state);
  if (record == nullptr || record->RoutingVersion != RoutingVersion.load(std::memory_order_acquire)) return;
  const int32_t n = std::min(GetProcessorCount(), record->ProcessorCount);
  for (int32_t i = 0; i < n; ++i) {
    YAudioPlugin* processorModule = GetProcessor(i)->Module;
    ModuleLocks locks(processorModule);
    // A busy module misses this call while the remaining ones still get it, unlike in
    // PrepareState, where it fails the event as a whole.
    if (!locks.IsHeld()) continue;
    YModuleState* sub = record->SubRecord(i);
    if (sub->Accepted == 1) call(processorModule, sub);
  }
}

void YAudioPluginModularBase::FirstStateHook(int64_t value, void* state) {
  ForwardStateHook(state, [value](YAudioPlugin* m, YModuleState* s) { m->FirstStateHook(value, s); });
}
void YAudioPluginModularBase::SecondStateHook(int64_t value, void* state) {
  ForwardStateHook(state, [value](YAudioPlugin* m, YModuleState* s) { m->SecondStateHook(value, s); });
}
void YAudioPluginModularBase::ThirdStateHook(int64_t value, void* state) {
  ForwardStateHook(state, [value](YAudioPlugin* m, YModuleState* s) { m->ThirdStateHook(value, s); });
}
void YAudioPluginModularBase::FourthStateHook(int64_t value, void* state) {
  ForwardStateHook(state, [value](YAudioPlugin* m, YModuleState* s) { m->FourthStateHook(value, s); });
}

void YAudioPluginModularBase::UpdateIfParametersChanged(int32_t sampleCount) {
  if ((flagsB & kParametersChanged) != 0) {
    // Cleared before the update, so that a change flagged while it runs is kept for the next call.
    flagsB &= static_cast<uint8_t>(~kParametersChanged);
    UpdateParameters();
  }
  CheckModulatorsActive(sampleCount);
  for (int32_t i = 0; i < GetProcessorCount(); ++i) GetProcessor(i)->Module->UpdateIfParametersChanged(sampleCount);
}

void YAudioPluginModular::PassStateArgument(void* argument) {
  for (YRoutingNode* node : RoutingNodes) node->Processor->Module->PassStateArgument(argument);
}

int32_t YAudioPluginModular::ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                                          int32_t n, bool ownBuffers) {
  auto* record = static_cast<YChainState*>(state);
  // A record built for another routing, or with fewer sub-records than nodes, is refused with 3
  // before any output is touched.
  if (record == nullptr || record->RoutingVersion != RoutingVersion.load(std::memory_order_acquire) ||
      record->ProcessorCount < RoutingNodes.count || outputs == nullptr) {
    return 3;
  }
  const int32_t S = std::max(ChannelStride, 1);
  // Channel j of bus b lies at b * S + j, so with a stride of 2, bus 1 starts at slot 2. Limiting
  // ch to S keeps a bus out of the next one's slots.
  const int32_t ch = std::clamp(InternalChannelCount, 1, S);
  const int32_t I = inputs != nullptr ? InputBusCount : 0;
  const int32_t O = OutputBusCount;
  YRowBufferTable* rowTable = &RowBuffers;
  if (ownBuffers) {
    // Kept in the record from block to block, so that records rendered with their own buffers do
    // not share the host's rows.
    if (record->RowBuffers == nullptr) record->RowBuffers = new YRowBufferTable;
    ResizeRowBuffers(*record->RowBuffers, RowCount, std::max(2, ch), rowSlots_,
                     std::max({MaxSubBlockSize, 1024, rowLength_}));
    rowTable = record->RowBuffers;
  }
  auto copyBus = [&](int32_t b) {
    for (int32_t j = 0; j < ch; ++j) {
      float* out = outputs[b * S + j];
      const float* in = inputs[b * S + j];
      // A host may pass the same buffer as input and output; the copy is then left out, and
      // memmove copes with buffers that partly overlap.
      if (out != nullptr && in != nullptr && in != out) std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(float));
    }
  };
  auto clearBus = [&](int32_t b) {
    for (int32_t j = 0; j < ch; ++j) {
      if (float* out = outputs[b * S + j]) std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
    }
  };
  if (RoutingNodes.count == 0) {
    // Without processors the buses pass straight through: with 2 inputs and 4 outputs, buses 0 and
    // 1 are copied and buses 2 and 3 are silenced.
    for (int32_t b = 0; b < std::min(I, O); ++b) copyBus(b);
    for (int32_t b = I; b < O; ++b) clearBus(b);
    return 0;
  }
  if (I > 0 && O > 0 && DirectInputRows.count > 0 && DirectInputRows[0] != 0) copyBus(0);
  YRoutingBlock block;
  block.Host = this;
  block.Inputs = I > 0 ? inputs : nullptr;
  block.Outputs = outputs;
  block.SampleCount = n;
  block.ChannelCount = ch;
  block.Stride = S;
  block.InputSlots = I * S;
  block.OutputSlots = O * S;
  block.RowBuffers = rowTable;
  for (int32_t i = 0; i < RoutingNodes.count; ++i) {
    YRoutingNode* node = RoutingNodes[i];
    auto* slot = static_cast<Processor*>(node->Processor);
    // Node i uses sub-record i, which ConstructState built for GetProcessor(i), so both orders
    // must agree. Only 3 ends the block; other results let the next node run.
    if (slot->ProcessWithState(*node, argument, record->SubRecord(i), block, ownBuffers) == 3) return 3;
  }
  if (ClearOutputBeforeMix != 0) {
    // Cleared only after the nodes have run, because the host's outputs may be the same buffers as
    // the inputs they read.
    for (int32_t b = 0; b < O; ++b) clearBus(b);
  }
  AddOutputMixes(*rowTable, outputs, n);
  return 0;
}

int32_t YAudioPluginModular::Processor::ProcessWithState(YRoutingNode& node, void* argument,
                                                         YModuleState* state,
                                                         const YRoutingBlock& block, bool ownBuffers) {
  constexpr int32_t kSlots = 64;
  YAudioPlugin* m = Module;
  if (m == nullptr || state == nullptr) return 3;
  const bool bypassed = m->Bypass.IsOn();
  // Leaves before anything is written to the outputs, and ProcessBlock goes on with the next node.
  if (bypassed && DWB) return 1;
  const int32_t n = block.SampleCount;
  const int32_t ch = block.ChannelCount;
  const int32_t S = block.Stride;
  // The pointer lists are copied to fixed arrays on the stack, so that this block's addresses do
  // not alter the node. A node with more slots fails; at a stride of 8, 64 slots hold 8 buses.
  if (node.InputPointers.count > kSlots || node.OutputPointers.count > kSlots) return 3;
  float* inputs[kSlots];
  float* outputs[kSlots];
  std::copy(node.InputPointers.begin(), node.InputPointers.end(), inputs);
  std::copy(node.OutputPointers.begin(), node.OutputPointers.end(), outputs);
  float* silent = ModularHost->silentBuffer_.GetData();
  auto host = [&](float** list, int32_t slots, int32_t index) -> float* {
    // A slot outside the host's list, or a channel the host left null, is replaced by the silent
    // buffer, so this lookup hands the module no null pointer.
    if (list == nullptr || index < 0 || index >= slots || list[index] == nullptr) return silent;
    return list[index];
  };
  auto row = [&](int32_t base, int32_t j, int32_t side) -> float* {
    const YRowBufferPair& pair = (*block.RowBuffers)[base + j];
    return const_cast<float*>(side == 0 ? pair.first.GetData() : pair.second.GetData());
  };
  const bool own = ownBuffers && block.RowBuffers != nullptr;
  const int32_t routedInputs = std::min(RoutedInputCount, node.InputRowBases.count);
  const int32_t routedOutputs = std::min(RoutedOutputCount, node.OutputRowBases.count);
  // Fills in one side's pointers for this block. A source of 0 or more is a slot in the host's
  // list; a negative one means a row buffer, taken from the record's table when it renders with
  // its own buffers and otherwise left as copied from the node.
  auto route = [&](float** list, const YIntArray& sources, const YIntArray& bases, const YIntArray& sides,
                   int32_t count, float** hostList, int32_t hostSlots) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t b = i * S;
      const int32_t t = sources[b];
      if (t >= 0) {
        if (ch == 1) {
          list[b] = host(hostList, hostSlots, t);
          // In mono the second channel repeats the first for host inputs only; a host output keeps
          // the second pointer copied from the node.
          if (S >= 2 && hostList == block.Inputs) list[b + 1] = list[b];
        } else {
          for (int32_t j = 0; j < ch; ++j) list[b + j] = host(hostList, hostSlots, sources[b + j]);
        }
      } else if (own) {
        for (int32_t j = 0; j < ch; ++j) list[b + j] = row(bases[i], j, sides[i]);
        if (ch == 1 && S >= 2) list[b + 1] = list[b];
      } else if (ch == 1 && S >= 2) {
        list[b + 1] = list[b];
      }
    }
  };
  route(inputs, node.InputSources, node.InputRowBases, node.InputSides, routedInputs, block.Inputs,
        block.InputSlots);
  route(outputs, node.OutputTargets, node.OutputRowBases, node.OutputSides, routedOutputs, block.Outputs,
        block.OutputSlots);
  auto clear = [&](float* channel) {
    if (channel != nullptr) std::memset(channel, 0, static_cast<std::size_t>(n) * sizeof(float));
  };
  // A YException thrown by the module becomes result 3, which makes ProcessBlock give up the
  // block.
  return GuardedCall("YAudioPluginModular::Processor::Process plugin", 3, [&]() -> int32_t {
    if (state->Accepted != 0) m->UpdateTransport(ModularHost->transport);
    if (state->Accepted != 0 && !bypassed) {
      const int32_t result = ModularHost->ProcessModuleBlock(m, argument, state, inputs, outputs, n, ownBuffers);
      // A muted module has still run, so its inner state moves on; only what it wrote is silenced.
      if (Mute) {
        for (int32_t o = 0; o < routedOutputs; ++o) {
          for (int32_t j = 0; j < ch; ++j) clear(outputs[o * S + j]);
        }
      }
      return result;
    }
    for (int32_t o = 0; o < routedOutputs; ++o) {
      for (int32_t j = 0; j < ch; ++j) {
        float* out = outputs[o * S + j];
        // A bypassed module, or one that did not accept the event, hands input o to output o. With
        // 1 input and 2 outputs, output 0 gets the input and output 1 silence; Mute silences both.
        if (routedInputs >= 1 && !Mute && o < routedInputs) {
          const float* in = inputs[o * S + j];
          if (out != nullptr && in != nullptr && in != out) std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(float));
        } else {
          clear(out);
        }
      }
    }
    return 0;
  }, [](const YException&) { return 3; });
}
