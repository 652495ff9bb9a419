// The two-way transfer of a processor slot's settings. The same steps store and load; a
// value equal to its default is not written, and an absent attribute loads the default.
#include <algorithm>

#include "core/yfold.h"
#include "core/yintlimits.h"
#include "core/ylock.h"
#include "io/yarchivefields.h"
#include "modular/yprocessor.h"

namespace {

// Moves a processor slot's members to or from the attributes of one archive item, with IsStoring
// choosing the direction at each step. Store leads and hands banks, routing and triggers to its
// three helpers. The order matters, because loaded counts are limited before the loops that use
// them run. Limits apply on loading only, so storing writes the members as they stand.
const char* const kVelocitySources[3] = {"Note-on velocity", "Constant", "Length"};

YString Numbered(const char* key, int32_t index) {
  YString name = YString::ConstructFromAscii(key);
  name.Append(YString::FromInteger(index));
  return name;
}

// With always set, an empty text is written too, and an absent attribute leaves value as it was
// instead of clearing it.
void StoreTextAttribute(YArchive& archive, const char* key, YString& value, bool always) {
  YXmlItem& item = *archive.item;
  const YHashedName name(YString::ConstructFromAscii(key));
  if (archive.IsStoring()) {
    if (always || !value.IsEmpty()) SetTextAttribute(item, name, value);
  } else if (item.HasAttribute(name)) {
    // GetAttribute takes no name: it relies on the HasAttribute call just before it, so no other
    // look-up on the item may come between them.
    value = item.GetAttribute().ToString();
  } else if (!always) {
    value = YString();
  }
}

void StoreMaskAttribute(YArchive& archive, const char* key, uint64_t& value, uint64_t fallback) {
  YXmlItem& item = *archive.item;
  const YHashedName name(YString::ConstructFromAscii(key));
  if (archive.IsStoring()) {
    if (value != fallback) {
      YVariant stored;
      // The mask travels as a signed number with the same 64 bits: all bits set is stored as -1,
      // and the cast on loading turns that back into the full mask.
      stored.SetInt64(static_cast<int64_t>(value));
      item.SetAttribute(name, stored);
    }
  } else {
    value = item.HasAttribute(name) ? static_cast<uint64_t>(item.GetAttribute().ToInt64()) : fallback;
  }
}

void StoreInt(YArchive& archive, const YString& key, int32_t& value, int32_t fallback) {
  StoreIntAttribute(archive, YHashedName(key), value, fallback);
}

void StoreFlag(YArchive& archive, const YString& key, uint8_t& value) {
  bool on = value != 0;
  StoreBoolAttribute(archive, YHashedName(key), on, false);
  // Runs in both directions, so storing also turns a non-zero value such as 5 into 1.
  value = on ? 1 : 0;
}

}  // namespace

void YAudioPluginModular::Processor::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  YXmlItem& item = *archive.item;
  StoreTextAttribute(archive, "Name", Name, true);
  TypeName = Name;
  StoreTextAttribute(archive, "FullName", FullName, true);
  Enabled.TransferBool(archive, YString("Enabled"), true);
  StoreBoolAttribute(archive, "Mute", Mute, false);
  StoreBoolAttribute(archive, "DWB", DWB, false);
  StoreIntAttribute(archive, "BankCount", BankCount, 1);
  // A loaded 0 or -3 becomes 1, and a count above kMaximumBanks is cut to it, before UpdateBanks
  // and StoreBanks use it.
  if (!storing) BankCount = BankCount < 2 ? 1 : std::min(BankCount, kMaximumBanks);
  StoreIntAttribute(archive, "CurrentBank", CurrentBank, 0);
  StoreTextAttribute(archive, "BankUpdateMP", BankUpdateMP, false);
  StoreIntAttribute(archive, "BankUpdateLevel", BankUpdateLevel, 0);
  // Read but not written here. It comes after BankUpdateLevel, so where present it overrides that
  // level: true gives kNoLimit, false gives 0.
  if (!storing && item.HasAttribute("BankUpdateRoot")) {
    BankUpdateLevel = item.GetAttribute().ToBool() != 0 ? kNoLimit : 0;
  }
  UpdateBanks(true);
  Bank.TransferInt(archive, YString("Bank"), 0);
  if (!storing) Bank.value.Clamp();
  StoreBanks(archive);
  StoreRouting(archive);
  StoreIntAttribute(archive, "FeedbackChannel", FeedbackChannel, -1);
  // The analyzer has 16 taps; any other number from a stored state means none.
  if (!storing && (FeedbackChannel < -1 || FeedbackChannel >= YAnalyzerTaps::kSlots)) FeedbackChannel = -1;
  StoreDoubleAttribute(archive, "FeedbackGain", FeedbackGain, 1.0);
  StoreBoolAttribute(archive, "EnableMIDIInput", EnableMIDIInput, false);
  StoreIntAttribute(archive, "MIDIChannel", MIDIChannel, 0);
  StoreIntAttribute(archive, "NoteMin", NoteMin, 0);
  StoreIntAttribute(archive, "NoteMax", NoteMax, 127);
  StoreIntAttribute(archive, "SynchronizePhaseIndex", Module->SynchronizePhaseIndex, -1);
  StoreTextAttribute(archive, "Notes", Notes, false);
  StoreTriggers(archive);
  Effect::Store(archive);
  // An absent attribute leaves the module's bypass as it is, with no default applied.
  if (!storing && item.HasAttribute("Bypass")) {
    Module->Bypass.SetOn(item.GetAttribute().ToBool() != 0);
    Module->Bypass.changed = 1;
  }
}

void YAudioPluginModular::Processor::StoreBanks(YArchive& archive) {
  YXmlItem& item = *archive.item;
  for (int32_t i = 0; i < BankCount; ++i) {
    const YString name = Numbered("Bank", i);
    if (archive.IsStoring()) {
      YXmlItem* child = item.AppendSubItem(name);
      *child = *Banks[i];
      // Set after the copy, so the stored item is called "Bank0", "Bank1" and so on, whatever name
      // the copy left.
      child->name = name;
    } else {
      *Banks[i] = *item.GetOrAddSubItem(name);
    }
  }
}

void YAudioPluginModular::Processor::StoreRouting(YArchive& archive) {
  const bool storing = archive.IsStoring();
  // Counts and rows from a stored state are held to the grid: the lists have one entry per
  // row, and the routing indexes per-row tables with them.
  const int32_t rows = GridRows();
  // Tests the upper end only: with 8 rows, 7 stays, 8 becomes the outside value, and negative
  // entries pass through because the routing gives them meanings of their own.
  auto inGrid = [rows](int32_t r, int32_t outside) { return r < rows ? r : outside; };
  if (IsVariableInput()) {
    StoreIntAttribute(archive, "InputCount", InputCount, 2);
    if (!storing) InputCount = std::min(InputCount, InputIndex.count);
  }
  StoreMaskAttribute(archive, "MaskIn", MaskIn, 1);
  StoreMaskAttribute(archive, "MaskInSteal", MaskInSteal, 0);
  // Bounds the loop in both directions: a negative count gives no entries, and a count beyond the
  // list stops at its end.
  const int32_t inputs = std::clamp(InputCount, 0, InputIndex.count);
  for (int32_t i = 0; i < inputs; ++i) {
    StoreInt(archive, Numbered("InputIndex", i), InputIndex[i], -1);
    // The replacement is -2 because -1 has another use: on the second input of a two-input
    // processor the routing reads -1 as the previous input's row, but -2 as the processor's own
    // row.
    if (!storing) InputIndex[i] = inGrid(InputIndex[i], -2);
    StoreFlag(archive, Numbered("InputSteal", i), InputSteal[i]);
  }
  if (IsVariableOutput()) {
    StoreIntAttribute(archive, "OutputCount", OutputCount, 2);
    if (!storing) OutputCount = std::min(OutputCount, OutputIndex.count);
  }
  StoreMaskAttribute(archive, "MaskOut", MaskOut, 1);
  const int32_t outputs = std::clamp(OutputCount, 0, OutputIndex.count);
  for (int32_t i = 0; i < outputs; ++i) {
    StoreInt(archive, Numbered("OutputIndex", i), OutputIndex[i], 0);
    // An absent entry loads row 0, while one beyond the grid becomes -1, which the routing takes
    // as the processor's own row.
    if (!storing) OutputIndex[i] = inGrid(OutputIndex[i], -1);
  }
}

void YAudioPluginModular::Processor::StoreTriggers(YArchive& archive) {
  YXmlItem& item = *archive.item;
  StoreBoolAttribute(archive, "TNoteOn", TNoteOn, true);
  StoreBoolAttribute(archive, "TNoteOff", TNoteOff, false);
  // A note-off that triggers a note queues that note's end on the module a second later:
  // the module's MIDI queue gets the room a top plug-in's set-up makes, outside its blocks.
  if (!archive.IsStoring() && TNoteOff && Module != nullptr &&
      Module->midiEventQueue.GetCapacity() < YAudioPluginBase::kMIDIQueueCapacity) {
    // Reached only when the queue is too small, so loading never shrinks it.
    const YLock processing(Module->GetProcessingLock(), true, true);
    Module->midiEventQueue.SetCapacity(YAudioPluginBase::kMIDIQueueCapacity);
  }
  StoreBoolAttribute(archive, "TSustainOn", TSustainOn, false);
  StoreBoolAttribute(archive, "TSustainOff", TSustainOff, false);
  StoreBoolAttribute(archive, "TCCOn", TCCOn, false);
  StoreBoolAttribute(archive, "TCCOff", TCCOff, false);
  StoreIntAttribute(archive, "TCC", TCC, 66);
  StoreDoubleAttribute(archive, "TProbability", TProbability, 1.0);
  StoreDoubleAttribute(archive, "TVOIncPerSec", TVOIncPerSec, -0.1);
  StoreBoolAttribute(archive, "TVOOverride", TVOOverride, false);
  if (archive.IsStoring()) {
    // Source 0 is left out, as is a value outside the table; 2 is stored as "Length".
    if (TVOBy >= 1 && TVOBy <= 2) SetTextAttribute(item, "TVOBy", kVelocitySources[TVOBy]);
    return;
  }
  // Stays 0 when the attribute is absent, empty or matches neither text below, which also covers
  // "Note-on velocity", the entry the loop skips.
  TVOBy = 0;
  if (!item.HasAttribute("TVOBy")) return;
  const YString text = item.GetAttribute().ToString();
  for (int32_t i = 1; i < 3 && !text.IsEmpty(); ++i) {
    if (CompareFoldedTexts(text, YString::ConstructFromAscii(kVelocitySources[i])) == 0) TVOBy = i;
  }
}
