/*
 * Checks the stored form of a slot: what Store writes to an XML item, and what it makes of
 * missing, out-of-range and older attributes when it reads one back. StoreSlot and LoadSlot call
 * the same Store method, and the archive's mode sets the direction. The round-trip test compares
 * two stored items, while the loading tests build an item by hand and inspect the slot afterwards.
 * Some of them call UpdateMasks after the load, because the routing masks are worked out there
 * from the loaded indexes.
 */
#include <gtest/gtest.h>

#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "modular/yprocessor.h"
#include "modular_fixture.h"
#include "text_util.h"

namespace {

using modulartest::ModularTest;

using testutil::T;

void StoreSlot(YAudioPluginModular::Processor* slot, YXmlItem& item) {
  item.name = T("Plugin");
  YArchive archive{YArchive::Storing, &item};
  slot->Store(archive);
}

// Mode 0 makes Store read. The item is not const because loading can add to it, as the missing
// bank elements show in OlderAndTextFormsLoad.
void LoadSlot(YAudioPluginModular::Processor* slot, YXmlItem& item) {
  YArchive archive{0, &item};
  slot->Store(archive);
}

std::string XmlText(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, false);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<std::size_t>(stream.GetSize()));
}

// Whether the item's children carry exactly these names, in this order.
bool ChildNamesAre(const YXmlItem& item, std::initializer_list<const char*> names) {
  const YXmlItem* child = item.subItems.first;
  for (const char* name : names) {
    if (child == nullptr || !(child->name == T(name))) return false;
    child = child->next;
  }
  // A child left over means the item holds more than the names listed, so an empty list matches
  // just an item without children.
  return child == nullptr;
}

TEST_F(ModularTest, EverySettingRoundTripsBitExactBankSnapshotsIncluded) {
  auto host = MakeHost();
  auto* slot = Place(*host, 2, 3, "Mixer");
  slot->Renamed = true;
  slot->Enabled.SetOn(false);
  slot->Mute = true;
  slot->DWB = true;
  slot->BankCount = 3;
  slot->CurrentBank = 2;
  slot->BankUpdateMP = T("1,3");
  slot->BankUpdateLevel = 1;
  // This has to come after BankCount is set and before Banks[1] and Banks[2] are filled, since it
  // creates those entries.
  slot->UpdateBanks(true);
  // Bank is 1 while CurrentBank is 2, so a load that mixed up the two values or switched banks
  // would show.
  slot->Bank.value.Set(1);
  SetDoubleAttribute(*slot->Banks[1], "#Gain", 0.1234567890123);
  slot->Banks[2]->AppendSubItem(T("Inner"))->SetAttribute("x", YVariant());
  slot->InputCount = 3;
  // Bits 63, 2 and 0: passing this through a signed 32-bit integer or a double would lose bits, so
  // the mask must be stored as a full 64-bit value.
  slot->MaskIn = 0x8000000000000005ull;
  slot->MaskInSteal = 4;
  slot->InputIndex[0] = 0;
  slot->InputIndex[1] = 2;
  slot->InputIndex[2] = 5;
  slot->InputSteal[1] = 1;
  slot->MaskOut = 8;
  slot->OutputIndex[0] = 3;
  slot->FeedbackChannel = 7;
  // The sum is 0.30000000000000004, not the double nearest 0.3, so text with too few digits would
  // not restore it. The same goes for 1.0 / 3.0 below.
  slot->FeedbackGain = 0.1 + 0.2;
  slot->EnableMIDIInput = true;
  slot->MIDIChannel = 4;
  slot->NoteMin = 12;
  slot->NoteMax = 99;
  slot->Module->SynchronizePhaseIndex = 2;
  slot->Notes = YString(u"Ünïcode notes");
  slot->TNoteOn = false;
  slot->TNoteOff = slot->TSustainOn = slot->TSustainOff = slot->TCCOn = slot->TCCOff = true;
  slot->TCC = 64;
  slot->TProbability = 1.0 / 3.0;
  slot->TVOIncPerSec = -0.25;
  slot->TVOOverride = true;
  slot->TVOBy = 2;
  ModuleOf(slot).gain.value.Set(2.75);

  YXmlItem stored;
  StoreSlot(slot, stored);
  // The copy sits on another row and column, so its routing has to come from the stored item and
  // not from its own position.
  auto* copy = Place(*host, 4, 0, "Mixer");
  LoadSlot(copy, stored);
  YXmlItem again;
  StoreSlot(copy, again);
  // The module's own element is the plug-in core's transfer; the slot's part must match
  // exactly.
  stored.RemoveSubItems(T("PluginSettings"));
  again.RemoveSubItems(T("PluginSettings"));
  EXPECT_EQ(stored.Compare(again), 0) << XmlText(stored) << "\n" << XmlText(again);
  ASSERT_EQ(copy->Banks.count, 3);
  // The element names are made equal first, so that the comparison rests on the snapshots'
  // contents.
  copy->Banks[2]->name = slot->Banks[2]->name;
  EXPECT_EQ(copy->Banks[2]->Compare(*slot->Banks[2]), 0);
  EXPECT_DOUBLE_EQ(ModuleOf(copy).gain.value.Get(), 2.75);
  EXPECT_EQ(copy->MaskIn, 0x8000000000000005ull);
  EXPECT_TRUE(copy->FullName == slot->FullName);
  // Loading the stored bank does not switch banks.
  EXPECT_EQ(copy->CurrentBank, 2);
  EXPECT_EQ(copy->Bank.value.Get(), 1);
}

TEST_F(ModularTest, DefaultsStoreOnlyTheNamesAndOneEmptyBank) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Ratio");
  // The defaults of the stored form; the routing derives these from the slot's row.
  slot->MaskIn = 1;
  slot->MaskOut = 1;
  slot->OutputIndex[0] = 0;
  YXmlItem stored;
  StoreSlot(slot, stored);
  // Settings at their defaults are left out, so Name and FullName remain. The single bank is still
  // written as Bank0 although it is empty.
  EXPECT_EQ(stored.attributes.count, 2);
  EXPECT_TRUE(stored.GetAttributeText("Name", YString()) == T("Ratio"));
  EXPECT_TRUE(stored.GetAttributeText("FullName", YString()) == T("Ratio 1"));
  EXPECT_TRUE(ChildNamesAre(stored, {"Bank0", "PluginSettings"}));
}

// A module that stores nothing.
class Stateless : public YAudioPlugin {
 public:
  using YAudioPlugin::YAudioPlugin;
  void Store(YArchive& archive) override { static_cast<void>(archive); }
};
YAudioPlugin* MakeStateless(const YPluginCreationContext& context) { return new Stateless(context); }

TEST_F(ModularTest, AnEmptyModuleStateLeavesNoElementAndRenamedIsCarried) {
  auto host = MakeHost();
  // The constructor enters the effect in the host's Effects list, which the next check confirms,
  // so no separate add call is needed.
  auto* effect = new YAudioPluginWithFX::Effect(host.get(), T("S"), T("S 1"), T("S"),
                                                &MakeStateless, true);
  ASSERT_EQ(host->Effects[0], effect);
  effect->Renamed = true;
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  effect->Store(store);
  EXPECT_TRUE(yxml::ReadBool(item, "Renamed", false));
  EXPECT_TRUE(ChildNamesAre(item, {}));
  YXmlItem empty;
  YArchive load{0, &empty};
  effect->Store(load);
  // Renamed was true before this load, so false shows that a missing attribute resets the setting
  // and does not keep the old value.
  EXPECT_FALSE(effect->Renamed);
}

struct LoadCase {
  const char* attribute;
  int32_t value;
  int32_t bankCount;
  int32_t currentBank;
};

TEST_F(ModularTest, StoredBankCountsAndIndexesAreHeldToTheirRange) {
  const LoadCase cases[] = {
      {"BankCount", 0, 1, 0}, {"BankCount", 1, 1, 0},  {"BankCount", -3, 1, 0},
      {"BankCount", 100, 64, 0}, {"CurrentBank", 5, 2, 1}, {"CurrentBank", -4, 2, 0},
  };
  for (const LoadCase& c : cases) {
    auto host = MakeHost();
    auto* slot = Place(*host, 0, 0, "Ratio");
    YXmlItem item;
    item.name = T("Plugin");
    SetIntAttribute(item, "BankCount", 2);
    // Written after BankCount 2, so a BankCount case replaces that value, while a CurrentBank case
    // runs with banks 0 and 1. An index of 5 is then held to 1 and -4 to 0.
    SetIntAttribute(item, YHashedName(T(c.attribute)), c.value);
    LoadSlot(slot, item);
    SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.value));
    EXPECT_EQ(slot->BankCount, c.bankCount);
    EXPECT_EQ(slot->Banks.count, c.bankCount);
    EXPECT_EQ(slot->CurrentBank, c.currentBank);
  }
}

TEST_F(ModularTest, StoredCountsAndRowsAreHeldToTheGrid) {
  auto host = MakeHost();
  auto* mixer = Place(*host, 0, 0, "Mixer");
  auto* crossover = Place(*host, 1, 0, "Crossover");
  auto* ratio = Place(*host, 2, 0, "Ratio");
  YXmlItem mixerItem;
  SetIntAttribute(mixerItem, "InputCount", 1000);
  SetIntAttribute(mixerItem, "InputIndex3", 99);
  LoadSlot(mixer, mixerItem);
  // The grid has six rows, so 1000 inputs become 6. The bad input row 99 falls back to -2, the
  // slot's own row, whereas a bad output row falls back to -1.
  EXPECT_EQ(mixer->InputCount, 6);
  EXPECT_EQ(mixer->InputIndex[3], -2);
  YXmlItem crossoverItem;
  SetIntAttribute(crossoverItem, "OutputCount", 2147483647);
  SetIntAttribute(crossoverItem, "OutputIndex1", 64);
  SetIntAttribute(crossoverItem, "FeedbackChannel", 16);
  LoadSlot(crossover, crossoverItem);
  EXPECT_EQ(crossover->OutputCount, 6);
  EXPECT_EQ(crossover->OutputIndex[1], -1);
  EXPECT_EQ(crossover->FeedbackChannel, -1);
  crossover->UpdateMasks(1);
  // Six outputs on six rows cover each row once, which sets bits 0 to 5.
  EXPECT_EQ(crossover->MaskOut, 0x3Fu);
  YXmlItem ratioItem;
  // Row 6 is one past the last row, so the slot on row 2 reads its own row and MaskIn is 1 << 2.
  SetIntAttribute(ratioItem, "InputIndex0", 6);
  SetIntAttribute(ratioItem, "Bank", 40);
  LoadSlot(ratio, ratioItem);
  ratio->UpdateMasks(2);
  EXPECT_EQ(ratio->MaskIn, 1u << 2);
  // One bank still has a range of 0 to 1, so the stored 40 is held to 1.
  EXPECT_EQ(ratio->Bank.value.Get(), 1);
}

TEST_F(ModularTest, OlderAndTextFormsLoad) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Ratio");
  YXmlItem item;
  SetBoolAttribute(item, "BankUpdateRoot", true);
  SetIntAttribute(item, "BankUpdateLevel", 2);
  SetIntAttribute(item, "BankCount", 3);
  item.AppendSubItem(T("Bank0"))->SetAttribute("a", YVariant());
  SetTextAttribute(item, "TVOBy", "length");
  SetBoolAttribute(item, "Bypass", true);
  LoadSlot(slot, item);
  // BankUpdateRoot takes precedence over the stored level 2.
  EXPECT_EQ(slot->BankUpdateLevel, kNoLimit);
  EXPECT_EQ(slot->TVOBy, 2);
  EXPECT_TRUE(slot->Module->Bypass.IsOn());
  ASSERT_EQ(slot->Banks.count, 3);
  EXPECT_EQ(slot->Banks[0]->attributes.count, 1);
  EXPECT_EQ(slot->Banks[2]->attributes.count, 0);
  // The item held just Bank0, so loading with a count of 3 has added the missing elements to the
  // item itself, and they start empty.
  EXPECT_NE(item.FindSubItem(T("Bank2")), nullptr);
  SetTextAttribute(item, "TVOBy", "Sometimes");
  LoadSlot(slot, item);
  // The slot held 2 from the first load, so 0 shows that unknown text selects the default and does
  // not leave the old choice.
  EXPECT_EQ(slot->TVOBy, 0);
}

TEST_F(ModularTest, AbsentAttributesLoadTheirDefaults) {
  auto host = MakeHost();
  auto* slot = Place(*host, 0, 0, "Mixer");
  // These four settings are moved off their defaults first; otherwise a load that skipped missing
  // attributes would pass unnoticed.
  slot->TNoteOn = false;
  slot->Mute = true;
  slot->Renamed = true;
  slot->FeedbackGain = 3;
  YXmlItem item;
  LoadSlot(slot, item);
  EXPECT_TRUE(slot->TNoteOn);
  EXPECT_FALSE(slot->Mute);
  EXPECT_FALSE(slot->Renamed);
  EXPECT_EQ(slot->FeedbackGain, 1.0);
  EXPECT_EQ(slot->InputCount, 2);
  EXPECT_TRUE(slot->Name == T("Mixer"));
  YXmlItem stored;
  slot->TNoteOn = false;
  StoreSlot(slot, stored);
  // The fallback is true, so this passes just when false was really written. TNoteOn defaults to
  // true, which is why the second store leaves it out.
  EXPECT_FALSE(yxml::ReadBool(stored, "TNoteOn", true));
  slot->TNoteOn = true;
  YXmlItem plain;
  StoreSlot(slot, plain);
  EXPECT_FALSE(plain.HasAttribute("TNoteOn"));
}

}  // namespace
