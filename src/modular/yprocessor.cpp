// The processor slot: construction, routing masks and banks.
#include "modular/yprocessor.h"

#include <algorithm>

#include "control/ymultiparameter.h"

namespace {

template <typename List, typename T>
void FillList(List& list, int32_t n, T value) {
  ResizeRecords(list, n);
  for (int32_t i = 0; i < n; ++i) list[i] = value;
}

}  // namespace

// The Effect base comes first and makes Module, so NestedHost can test its type. For "Crossover"
// (-2 outputs) OutputCount becomes 2 while RoutedOutputCount stays -2; for "Mixer" InputCount
// stays -1 until UpdateMasks counts the rows in MaskIn.
YAudioPluginModular::Processor::Processor(YAudioPluginModular* host,
                                          const YModuleCatalogEntry* entry, const YString& id)
    : Effect(host, entry->ShortName, id, entry->LongName, entry->Factory, true),
      ModularHost(host),
      NestedHost(dynamic_cast<YAudioPluginModular*>(Module)),
      CatalogEntry(entry),
      InputCount(entry->InputCount),
      RoutedInputCount(entry->InputCount),
      OutputCount(entry->OutputCount < 0 ? -entry->OutputCount : entry->OutputCount),
      RoutedOutputCount(entry->OutputCount),
      EnableMIDIInput(entry->MidiInputDefault) {
  const int32_t rows = GridRows();
  // -1 stands for the slot's own row, except that the second input of a two-input module then
  // follows the first.
  FillList(InputIndex, rows, int32_t{-1});
  FillList(InputSteal, rows, uint8_t{0});
  FillList(OutputIndex, rows, int32_t{-1});
  Bank.InitializeInt(nullptr, YString("Bank"), YString("~"), YString(), 0);
  Bank.value.min = 0;
  Bank.value.max = 1;
  Bank.value.inc = 1;
  Bank.value.maxinc = 10;
  Enabled.InitializeSwitch(nullptr, YString("Enabled"), YString("~"), YString(), true);
  Enabled.Changed.AddHandler(host, &YAudioPluginModular::OnProcessorEnabledChanged);
  Bank.Changed.AddHandler(this, &Processor::OnBankChanged);
  if (entry->InputCount == 0) {
    Module->InputBusCount = 0;
    Module->busValue3 = 0;
  }
  Module->GetEvent(kEventLatencyChanged).AddHandler(host, &YAudioPluginModular::RelayModuleLatency);
  Module->filter = this;
}

YAudioPluginModular::Processor::~Processor() {
  // No table row, routing node or grid cell may outlive the processor they point at.
  ModularHost->ClearTablesUpward();
  ModularHost->ReleaseRouting();
  for (GridRow* row : ModularHost->ProcessorGrid) {
    // Taken by reference, so that the grid's own cell is cleared and not a copy of the pointer.
    for (Processor*& cell : row->cells) {
      if (cell == this) cell = nullptr;
    }
  }
  // Taken back only while it is still this slot; a filter set by someone else since then stays.
  if (Module != nullptr && Module->filter == this) Module->filter = nullptr;
}

int32_t YAudioPluginModular::Processor::GridRows() const {
  return std::clamp(ModularHost->RowCount, 1, kMaximumRowCount);
}

void YAudioPluginModular::Processor::RegisterMeters(YAudioPluginWithFX* target, const YString& prefix) {
  Effect::RegisterMeters(target, prefix);
  target->AddParameter(&Enabled, prefix);
  target->AddParameter(&Bank, prefix);
}

// The row must lie inside the grid, because rowOf falls back on it. For a variable-input module
// MaskIn is what the input list is made from; for the others it is a result, rebuilt from
// InputIndex.
void YAudioPluginModular::Processor::UpdateMasks(int32_t row) {
  const int32_t rows = GridRows();
  // A row outside the grid (from stored settings) counts as the slot's own row.
  auto rowOf = [&](int32_t r) { return r >= 0 && r < rows ? r : row; };
  auto bit = [](int32_t r) { return uint64_t{1} << (r & 63); };
  MaskOut = 0;
  SustainState = false;
  ControllerState = false;
  if (IsVariableInput()) {
    InputCount = 0;
    // With MaskIn 0b101 on a grid of four rows, InputIndex starts with 0, 2 and InputCount becomes
    // 2. Bits beyond the grid add no input.
    for (int32_t j = 0; j < rows && InputCount < InputIndex.count; ++j) {
      if ((MaskIn & bit(j)) == 0) continue;
      InputIndex[InputCount] = j;
      InputSteal[InputCount] = (MaskInSteal & bit(j)) != 0 ? 1 : 0;
      ++InputCount;
    }
    Module->InputBusCount = InputCount;
    Module->busValue3 = InputCount;
  } else {
    MaskIn = 0;
    MaskInSteal = 0;
    const int32_t inputs = std::min(InputCount, InputIndex.count);
    int32_t first = row;
    for (int32_t i = 0; i < inputs; ++i) {
      const int32_t entry = InputIndex[i];
      int32_t source = entry < 0 ? row : rowOf(entry);
      if (i == 0) first = source;
      // On row 1 of four, entries 3, -1 feed row 3 to both inputs, while -1, 3 reads rows 1 and 3.
      if (i == 1 && CatalogEntry->InputCount == 2 && entry == -1) source = first;
      MaskIn |= bit(source);
      if (InputSteal[i] != 0) MaskInSteal |= bit(source);
    }
  }
  int32_t output = rowOf(row);
  const int32_t outputs = std::min(OutputCount, OutputIndex.count);
  for (int32_t j = 0; j < outputs; ++j) {
    OutputIndex[j] = output;
    MaskOut |= bit(output);
    // Outputs take consecutive rows and wrap at the bottom: two outputs from row 3 of four go to
    // rows 3 and 0, so MaskOut is 0b1001.
    output = output + 1 >= rows ? 0 : output + 1;
  }
  Module->OutputBusCount = OutputCount;
}

void YAudioPluginModular::Processor::UpdateBanks(bool trim) {
  BankCount = std::clamp(BankCount, 1, kMaximumBanks);
  Bank.value.min = 0;
  // A single bank still gets the range 0 to 1, and OnBankChanged ignores the value while there are
  // fewer than two banks.
  Bank.value.max = std::max(1, BankCount - 1);
  Bank.value.UpdateIncrements();
  CurrentBank = std::clamp(CurrentBank, 0, BankCount - 1);
  while (Banks.count < BankCount) {
    auto* snapshot = new YXmlItem;
    snapshot->name = YString("Bank");
    Banks.Add(snapshot);
  }
  // Without trim the surplus snapshots stay, so going from 8 banks to 4 and back finds the last
  // four unchanged.
  if (trim && Banks.count > BankCount) Banks.SetCount(BankCount, false);
}

void YAudioPluginModular::Processor::OnBankChanged(YEventArgs* args) {
  static_cast<void>(args);
  UpdateBanks(false);
  if (BankCount < 2) return;
  const int32_t selected = Bank.value.Get();
  // A repeated event for the loaded bank ends here, so it does not overwrite the module's present
  // settings with the snapshot.
  if (selected == CurrentBank) return;
  CurrentBank = selected;
  ApplyBank();
}

YAudioPlugin* YAudioPluginModular::Processor::GetBankUpdateTarget(YIntegerList& indexes) const {
  YAudioPlugin* target = Host;
  // The walk stops early at a plug-in without a parent, so too large a level gives the topmost
  // one.
  for (int32_t level = 0; level < BankUpdateLevel && target->Parent != nullptr; ++level) {
    target = target->Parent;
  }
  if (BankUpdateMP.IsEmpty()) return target;
  YIntegerList numbers;
  SplitIntegers(BankUpdateMP, u',', numbers, 0);
  for (int32_t n : numbers) {
    // With 8 multiparameters, "1,3,99" adds 0 and 2. Indexes are appended; the caller passes an
    // empty list.
    if (n >= 1 && n <= target->MultiParameters.count) indexes.Add(n - 1);
  }
  return target;
}

void YAudioPluginModular::Processor::ApplyBank() {
  // Makes sure that CurrentBank is a valid index into Banks before it is used below.
  UpdateBanks(false);
  YArchive load{0, Banks[CurrentBank]};
  YAudioPlugin::StoreNested(Module, load);
  if (BankUpdateMP.IsEmpty()) return;
  YIntegerList indexes;
  YAudioPlugin* target = GetBankUpdateTarget(indexes);
  // Runs after the load, so that the values the multiparameters propagate land on top of the
  // snapshot's. Those with ControlsMPs set are passed over.
  for (int32_t index : indexes) {
    YMultiParameter* multi = target->MultiParameters[index];
    if (multi != nullptr && !multi->ControlsMPs) multi->PropagateValue(true, true);
  }
}
