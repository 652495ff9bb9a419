/*
 * Turns names and value texts into modules, parameter values and links inside a modular host, and
 * throws on input it cannot honour, so that a bad chain never counts as built. Parameters are
 * found by the text of their table row, and the table is rebuilt at each lookup, so a name given
 * here must match the row exactly. Links go the other way, from a parameter pointer to the row
 * that shows it. The order of calls matters: a processor is placed before its parameters are set
 * or linked, and a multiparameter gets its mode and banks before links are added to it.
 */
#include "builder.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "io/ycodec.h"
#include "plugin/yparameter.h"

namespace author {

std::string Utf8(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
  bytes.Clear();
  return out;
}

YString Text(const std::string& text) {
  return YCodec::GetUtf8()->Decode(text.data(), static_cast<int64_t>(text.size()));
}

namespace {

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

std::string SlotName(Slot* slot) { return Utf8(slot->FullName); }

}  // namespace

// The processor is already in the host when the input checks run, so after a throw the chain is
// half built and should be dropped, not continued.
Slot* Chain::Place(int32_t row, int32_t column, const char* type, const std::string& id,
                   std::vector<int32_t> inputs) {
  const YModuleCatalogEntry* entry = host->FindCatalogEntry(YString::ConstructFromAscii(type));
  if (entry == nullptr || entry->Factory == nullptr) Fail(std::string("no module type ") + type);
  Slot* slot = host->CreateProcessor(row, column, entry);
  if (slot == nullptr) Fail(std::string("could not place ") + type);
  slot->FullName = Text(id);
  // The rows of the tables above carry the id in their names.
  host->ClearTablesUpward();
  if (!inputs.empty()) {
    if (static_cast<int32_t>(inputs.size()) > slot->InputIndex.count) Fail(id + ": too many inputs");
    if (slot->IsVariableInput()) {
      // A variable-input module keeps a set of rows, one bit each: {0, 3} gives 1 | 8 = 9. Order
      // and repeats are lost, and a row must lie in 0..63 for the shift to be defined.
      slot->MaskIn = 0;
      for (int32_t r : inputs) slot->MaskIn |= uint64_t{1} << r;
    } else {
      // Here order counts: {3, 0} makes the first input read row 3 and the second row 0.
      if (static_cast<int32_t>(inputs.size()) != slot->InputCount) Fail(id + ": input count differs from the module's");
      for (std::size_t i = 0; i < inputs.size(); ++i) slot->InputIndex[static_cast<int32_t>(i)] = inputs[i];
    }
  }
  slot->UpdateMasks(row);
  return slot;
}

void Chain::OnlyFirstRowOut() {
  for (int32_t r = 1; r < host->OutputEnabled.count; ++r) host->OutputEnabled[r] = 0;
}

// The first row with the name wins. The failure message lists every row name, which shows a
// misspelling at once.
YParameter* Find(Slot* slot, const std::string& name) {
  YAudioPlugin* module = slot->Module;
  module->BuildParameterTable(true);
  YParameterTable& table = module->GetTable();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (name == table[i].name) return table[i].parameter;
  }
  std::string known;
  for (int32_t i = 0; i < table.GetCount(); ++i) known += std::string(i ? ", " : "") + table[i].name;
  Fail(SlotName(slot) + ": no parameter \"" + name + "\" (has: " + known + ")");
}

// The text makes a round trip: parsed, applied, snapped to its target and read back as display
// text, which is then compared with the request.
void Set(Slot* slot, const std::string& name, const std::string& text) {
  YParameter* p = Find(slot, name);
  const double x = p->ParseValue(Text(text));
  p->SetNormalized(x);
  p->SnapToTarget();
  const std::string shown = Utf8(p->GetValueText());
  // A number asked for is the number shown, within the display's rounding (units and signs may
  // differ); a word asked for is the word shown.
  auto number = [](const std::string& t, double& v) {
    // strtod stops at the first character that is not part of the number, so "20 kHz" reads as 20
    // and the unit is not compared.
    const char* begin = t.c_str();
    if (*begin == '+') ++begin;
    char* end = nullptr;
    v = std::strtod(begin, &end);
    return end != begin;
  };
  double asked = 0;
  double got = 0;
  // The tolerance is 1.1% of the number asked for, but at least 0.011: 4000 may show as 3956 to
  // 4044, and 0 as up to 0.011 either way. A word only has to begin the shown text.
  const bool ok = number(text, asked) ? number(shown, got) && std::fabs(got - asked) <= 0.011 * std::max(1.0, std::fabs(asked))
                                      : shown.rfind(text, 0) == 0;
  if (!ok) Fail(SlotName(slot) + ": \"" + name + "\" set to \"" + text + "\" shows \"" + shown + "\"");
}

// Nothing is read back here, unlike in Set, so the caller answers for x.
void SetNormalized(Slot* slot, const std::string& name, double x) {
  YParameter* p = Find(slot, name);
  p->SetNormalized(x);
  p->SnapToTarget();
}

std::string Shown(Slot* slot, const std::string& name) { return Utf8(Find(slot, name)->GetValueText()); }

YMultiParameter* Multi(YAudioPluginModular* host, int32_t index, const std::string& name, int32_t mode) {
  if (index < 0 || index >= host->MultiParameters.count) Fail("no multiparameter " + std::to_string(index));
  YMultiParameter* multi = host->MultiParameters[index];
  multi->Name = Text(name);
  multi->Mode = mode;
  // The value rows of the tables above are named after the multiparameter.
  host->ClearTablesUpward();
  return multi;
}

// Call this before Link, which fills the per-bank values only when it finds the multiparameter in
// Banks mode with its count set.
void SetBanks(YMultiParameter* multi, const std::vector<std::string>& names) {
  multi->Mode = YMultiParameter::kBanks;
  multi->BankCount = static_cast<int32_t>(names.size());
  multi->ResizeBanks();
  for (std::size_t i = 0; i < names.size(); ++i) multi->BankNames[static_cast<int32_t>(i)] = Text(names[i]);
}

void SetValue(YMultiParameter* multi, double value) {
  multi->DefaultValue = value;
  multi->CurrentValue = value;
  multi->Value.value.Set(value);
}

// Matches by pointer, not by name. The row is written only on success and holds for the table as
// just built.
std::string RowName(YAudioPlugin* owner, YParameter* parameter, int32_t* row) {
  owner->BuildParameterTable(true);
  YParameterTable& table = owner->GetTable();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (table[i].parameter == parameter) {
      if (row != nullptr) *row = i;
      return table[i].name;
    }
  }
  Fail("the parameter \"" + Utf8(parameter->GetName(true)) + "\" has no row in its owner's table");
}

// "from" may exceed "to", which makes the target fall as the multiparameter rises.
YParameterLink* Link(YMultiParameter* multi, YParameter* target, double from, double to) {
  YAudioPlugin* owner = multi->Owner;
  auto* link = new YParameterLink(owner);
  int32_t row = 0;
  link->ParameterName = Text(RowName(owner, target, &row));
  // Resolved now: a link left at row 0 until the next table build would drive that row.
  link->TargetIndex = row;
  link->Value.value.Set(from);
  link->MaxValue.value.Set(to);
  // A Banks-mode multiparameter drives its targets through one value per bank: spread evenly
  // from "from" at the first bank to "to" at the last.
  if (multi->Mode == YMultiParameter::kBanks) {
    // At least two values keep n - 1 from being zero. Five banks from 0 to 1 get 0, 0.25, 0.5,
    // 0.75 and 1.
    const int32_t n = std::max(multi->BankCount, 2);
    double* banks = link->BankValues.Write(n);
    for (int32_t b = 0; b < n && b < YParameterLink::kBankValueCount; ++b) banks[b] = from + (to - from) * b / (n - 1);
  }
  YLock lock(&multi->ListLock, true, true);
  multi->Links.Add(link);
  return link;
}

// Replaces the even spread that Link wrote, so it belongs after Link.
void SetBankValues(YParameterLink* link, const std::vector<double>& values) {
  if (values.size() > static_cast<std::size_t>(YParameterLink::kBankValueCount)) Fail("too many bank values");
  double* banks = link->BankValues.Write(static_cast<int32_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) banks[i] = values[i];
}

void ListModules(YAudioPluginModular& host) {
  for (const YModuleCatalogEntry* entry : host.Catalog) {
    if (entry->Factory == nullptr) continue;
    std::printf("== %s (in %d, out %d)\n", Utf8(entry->ShortName).c_str(), entry->InputCount, entry->OutputCount);
    Slot* slot = nullptr;
    try {
      slot = host.CreateProcessor(0, 0, entry);
    } catch (...) {
      // One module that throws on creation does not end the listing.
      std::printf("   (cannot be made here)\n");
      continue;
    }
    YAudioPlugin* module = slot->Module;
    module->BuildParameterTable(true);
    YParameterTable& table = module->GetTable();
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      YParameter* p = table[i].parameter;
      const double now = p->GetNormalized();
      std::printf("   %-40s steps %-3d now %.4f \"%s\"  [0] \"%s\"  [1] \"%s\"\n", table[i].name,
                  p->GetStepCount(), now, Utf8(p->GetValueText()).c_str(), Utf8(p->FormatValue(0)).c_str(),
                  Utf8(p->FormatValue(1)).c_str());
    }
  }
}

}  // namespace author

namespace author {
// The expression is compiled from the stored text, so the text is set first and the result checked
// last.
void Formula(YParameterLink* link, const std::string& text) {
  link->ParameterExpressionEnabled = true;
  link->ParameterExpression = Text(text);
  link->CompileExpression(false);
  if (!link->HasUsableExpression()) throw std::runtime_error("the formula \"" + text + "\" does not compile");
}
}  // namespace author
