/*
 * Checks how a slot turns its routing indexes into row masks and how it switches banks, using test
 * modules placed in a host by the fixture. The mask tests write InputIndex or MaskIn directly,
 * call UpdateMasks with the slot's row, and read back masks, index lists and the module's bus
 * counts. The bank tests let UpdateBanks size the list and the range, then set the Bank value and
 * call OnBankChanged by hand. The last test follows GetBankUpdateTarget from a nested host
 * outwards.
 */
#include "modular/yprocessor.h"

#include <gtest/gtest.h>

#include "io/yarchivefields.h"
#include "modular_fixture.h"
#include "text_util.h"

namespace {

using modulartest::ModularTest;

using testutil::T;

struct MaskCase {
  const char* type;
  int32_t row;
  std::vector<int32_t> inputIndex;
  uint64_t maskIn;
  uint64_t maskOut;
  std::vector<int32_t> outputRows;
};

TEST_F(ModularTest, MasksFollowTheInputRowsAndTheSlotsOwnRow) {
  const MaskCase cases[] = {
      // Two outputs from the last row wrap to row 0.
      {"Crossover", 5, {-1}, 1u << 5, (1u << 5) | 1u, {5, 0}},
      // A second input of -1 reads the first input's row; -2 the slot's own row.
      {"Ratio", 1, {3, -1}, 1u << 3, 1u << 1, {1}},
      {"Ratio", 1, {3, -2}, (1u << 3) | (1u << 1), 1u << 1, {1}},
      // A row outside the grid (from a stored state) reads the slot's own row.
      {"Ratio", 2, {40, 0}, (1u << 2) | 1u, 1u << 2, {2}},
  };
  for (const MaskCase& c : cases) {
    auto host = MakeHost();
    auto* slot = Place(*host, c.row, 0, c.type);
    for (std::size_t i = 0; i < c.inputIndex.size(); ++i) slot->InputIndex[static_cast<int32_t>(i)] = c.inputIndex[i];
    slot->UpdateMasks(c.row);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(slot->MaskIn, c.maskIn);
    EXPECT_EQ(slot->MaskOut, c.maskOut);
    ASSERT_EQ(slot->OutputCount, static_cast<int32_t>(c.outputRows.size()));
    for (std::size_t j = 0; j < c.outputRows.size(); ++j) EXPECT_EQ(slot->OutputIndex[static_cast<int32_t>(j)], c.outputRows[j]);
    // The bus count belongs to the module, so UpdateMasks has to hand the slot's count on to it.
    EXPECT_EQ(slot->Module->OutputBusCount, slot->OutputCount);
  }
}

TEST_F(ModularTest, AVariableInputModuleTakesItsInputsFromItsMask) {
  auto host = MakeHost();
  auto* mixer = Place(*host, 0, 0, "Mixer");
  EXPECT_EQ(mixer->InputCount, -1);
  mixer->MaskIn = 0;
  mixer->UpdateMasks(0);
  EXPECT_EQ(mixer->InputCount, 0);
  EXPECT_EQ(mixer->Module->InputBusCount, 0);
  // Rows come out in ascending bit order: bits 1 and 4 become entries 0 and 1. MaskInSteal is
  // indexed by row but InputSteal by entry, so bit 4 sets InputSteal[1].
  mixer->MaskIn = (1u << 1) | (1u << 4);
  mixer->MaskInSteal = 1u << 4;
  mixer->UpdateMasks(0);
  ASSERT_EQ(mixer->InputCount, 2);
  EXPECT_EQ(mixer->InputIndex[0], 1);
  EXPECT_EQ(mixer->InputIndex[1], 4);
  EXPECT_EQ(mixer->InputSteal[0], 0);
  EXPECT_EQ(mixer->InputSteal[1], 1);
  EXPECT_EQ(mixer->Module->InputBusCount, 2);
}

TEST_F(ModularTest, OneBankKeepsARangeOfTwoAndSwitchesNothing) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Ratio");
  slot->UpdateBanks(true);
  EXPECT_EQ(slot->Bank.value.min, 0);
  EXPECT_EQ(slot->Bank.value.max, 1);
  EXPECT_EQ(slot->Banks.count, 1);
  // The range accepts 1 although no second bank exists, so OnBankChanged has to ignore it.
  slot->Bank.value.Set(1);
  slot->OnBankChanged(nullptr);
  EXPECT_EQ(slot->CurrentBank, 0);
}

TEST_F(ModularTest, ABankSwitchLoadsThatBanksSnapshot) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Ratio");
  slot->BankCount = 3;
  slot->UpdateBanks(true);
  ASSERT_EQ(slot->Bank.value.max, 2);
  for (int32_t bank = 0; bank < 3; ++bank) {
    YArchive store{YArchive::Storing, slot->Banks[bank]};
    // Gains 0.5, 1.5 and 2.5 let the value read later tell which bank was loaded.
    ModuleOf(slot).gain.value.Set(0.5 + bank);
    YAudioPlugin::StoreNested(slot->Module, store);
  }
  // No snapshot holds 3.5. Bank 0 is already current, so choosing it must leave 3.5 in place; a
  // reload would bring back 0.5.
  ModuleOf(slot).gain.value.Set(3.5);
  slot->Bank.value.Set(0);
  slot->OnBankChanged(nullptr);
  EXPECT_DOUBLE_EQ(ModuleOf(slot).gain.value.Get(), 3.5);
  slot->Bank.value.Set(2);
  slot->OnBankChanged(nullptr);
  EXPECT_EQ(slot->CurrentBank, 2);
  EXPECT_DOUBLE_EQ(ModuleOf(slot).gain.value.Get(), 2.5);
}

TEST_F(ModularTest, TheBankUpdateWalkStopsAtTheOutermostHost) {
  auto outer = MakeHost();
  auto* nested = Place(*outer, 0, 0, "Modular 6");
  auto* inner = static_cast<YAudioPluginModular*>(nested->Module);
  auto* slot = inner->CreateProcessor(0, 0, inner->FindCatalogEntry(T("Ratio")));
  YIntegerList indexes;
  // Level 0 stops at the slot's own host, while kNoLimit climbs through the nested one to the
  // outer host.
  slot->BankUpdateLevel = 0;
  EXPECT_EQ(slot->GetBankUpdateTarget(indexes), inner);
  slot->BankUpdateLevel = kNoLimit;
  EXPECT_EQ(slot->GetBankUpdateTarget(indexes), outer.get());
  // Numbers beyond the target's multiparameters are skipped.
  slot->BankUpdateMP = T("2,,7");
  EXPECT_EQ(slot->GetBankUpdateTarget(indexes), outer.get());
  EXPECT_EQ(indexes.count, 0);
}

}  // namespace
