#include "control/ytemposync.h"

#include <gtest/gtest.h>

#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

// A modulator's object: phase, and the count with the early order value.
struct ModulatorSync : YTempoSync {
  ModulatorSync() {
    options |= kCount;
    CreateParameters(nullptr);
  }
};

void Set(YTempoSync& sync, int32_t length, int32_t type, int32_t count) {
  sync.syncLength.value.SetUnchecked(length);
  sync.syncType.value.SetUnchecked(type);
  sync.syncCount.value.Set(count);
  sync.UpdateRate();
}

// The cycle length in seconds at a tempo (quarter notes per minute): a whole note lasts four
// beats, and the rate counts cycles per whole note.
double PeriodSeconds(const YTempoSync& sync, double bpm) { return 4 * 60 / bpm / sync.rate; }

}  // namespace

TEST(YTempoSync, NoteValuesGiveTheirMusicalPeriods) {
  ModulatorSync sync;
  EXPECT_EQ(sync.options, YTempoSync::kPhase | YTempoSync::kCount | YTempoSync::kLateCount);
  EXPECT_EQ(sync.syncCount.order, 110300);
  EXPECT_EQ(sync.switchLayout, 2);
  // Expected periods from the note's own duration: 60 / bpm per quarter, times the note in
  // quarters, times 2/3 for a triplet, 3/2 for a dotted note and 4/5 for a quintuplet.
  const struct {
    int32_t length, type, count;
    double quarters;
  } notes[] = {
      {9, 0, 1, 1.0},         {9, 1, 1, 2.0 / 3},      {9, 2, 1, 1.5},  {9, 3, 1, 0.8},
      {10, 1, 1, 1.0 / 3},    {9, 0, 3, 3.0},          {7, 0, 1, 4.0},  {14, 2, 1, 1.5 / 32},
      {0, 0, 64, 512.0 * 64}, {8, 2, 2, 2 * 2 * 1.5},
  };
  for (double bpm : {60.0, 120.0, 174.0}) {
    for (const auto& n : notes) {
      Set(sync, n.length, n.type, n.count);
      EXPECT_NEAR(PeriodSeconds(sync, bpm), 60 / bpm * n.quarters, 1e-12)
          << bpm << " bpm, length " << n.length << " type " << n.type << " count " << n.count;
    }
  }
  // The dotted quarter lasts longer than the plain one.
  Set(sync, 9, 0, 1);
  const double plain = PeriodSeconds(sync, 120);
  Set(sync, 9, 2, 1);
  EXPECT_GT(PeriodSeconds(sync, 120), plain);
  EXPECT_NEAR(PeriodSeconds(sync, 120), 0.75, 1e-12);
  // An unknown type counts as straight.
  Set(sync, 9, 9, 1);
  EXPECT_EQ(sync.rate, 4);
}

TEST(YTempoSync, SyncElementRoundTripsAndClamps) {
  ModulatorSync sync;
  // Defaults write nothing; an empty element loads off, "1", straight, 0.25 and count 1.
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  sync.Switch.SetOn(false);
  Set(sync, YTempoSync::kWholeNote, 0, 1);
  sync.Transfer(store);
  EXPECT_EQ(item.attributes.count, 0);
  Set(sync, 3, 2, 5);
  sync.Switch.SetOn(true);
  sync.syncPhase.value.Set(0.5);
  YXmlItem empty;
  YArchive loadEmpty{0, &empty};
  sync.Transfer(loadEmpty);
  EXPECT_FALSE(sync.Switch.IsOn());
  EXPECT_EQ(sync.syncLength.value.Get(), 7);
  EXPECT_EQ(sync.syncType.value.Get(), 0);
  EXPECT_EQ(sync.syncPhase.value.Get(), 0.25);
  EXPECT_EQ(sync.syncPhase.GetProcessing(), 0.25);
  EXPECT_EQ(sync.syncCount.value.Get(), 1);
  EXPECT_EQ(sync.rate, 1);

  // A full round trip; "Length" is stored relative to "1"; "Modify" is never written.
  Set(sync, 9, 1, 3);
  sync.Switch.SetOn(true);
  sync.syncPhase.value.Set(0.125);
  YXmlItem full;
  YArchive storeFull{YArchive::Storing, &full};
  sync.Transfer(storeFull);
  EXPECT_EQ(yxml::ReadInt(full, "Length", -99), 2);
  EXPECT_FALSE(full.HasAttribute("Modify"));
  ModulatorSync loaded;
  YArchive loadFull{0, &full};
  loaded.Transfer(loadFull);
  EXPECT_TRUE(loaded.Switch.IsOn());
  EXPECT_EQ(loaded.syncLength.value.Get(), 9);
  EXPECT_EQ(loaded.syncType.value.Get(), 1);
  EXPECT_EQ(loaded.syncCount.value.Get(), 3);
  EXPECT_EQ(loaded.GetPhaseOffset(), 0.125);
  EXPECT_DOUBLE_EQ(loaded.rate, 2);

  // Out-of-range numbers are brought into their ranges.
  const struct {
    int32_t length, type, count;
    double phase;
    int32_t lengthItem, typeItem, countValue;
    double phaseValue;
  } cases[] = {{40, 9, 1000, 7.0, 14, 3, 64, 1.0},
               {-2147483647, -5, -3, -1.0, 0, 0, 1, 0.0}};
  for (const auto& c : cases) {
    YXmlItem bad;
    SetIntAttribute(bad, "Length", c.length);
    SetIntAttribute(bad, "Type", c.type);
    SetIntAttribute(bad, "Count", c.count);
    SetDoubleAttribute(bad, "Phase", c.phase);
    YArchive load{0, &bad};
    loaded.Transfer(load);
    EXPECT_EQ(loaded.syncLength.value.Get(), c.lengthItem);
    EXPECT_EQ(loaded.syncType.value.Get(), c.typeItem);
    EXPECT_EQ(loaded.syncCount.value.Get(), c.countValue);
    EXPECT_EQ(loaded.syncPhase.value.Get(), c.phaseValue);
  }
}

TEST(YTempoSync, OptionsDecideTheParameters) {
  YTempoSync all;
  all.options = YTempoSync::kPhase | YTempoSync::kLateCount | YTempoSync::kModify;
  all.CreateParameters(nullptr);
  EXPECT_EQ(all.switchLayout, 3);
  EXPECT_EQ(all.syncCount.order, 160900);
  EXPECT_EQ(all.syncModify.order, 110300);
  all.syncModify.value.Set(1.25);
  Set(all, 9, 0, 1);
  EXPECT_DOUBLE_EQ(all.rate, 4 / 1.25);
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  all.Transfer(store);
  EXPECT_EQ(yxml::ReadDouble(item, "Modify", 0), 1.25);

  YTempoSync bare;
  bare.options = 0;
  bare.CreateParameters(nullptr);
  EXPECT_EQ(bare.switchLayout, 2);
  EXPECT_EQ(bare.GetPhaseOffset(), 0);
  bare.syncCount.value.Set(4);
  bare.UpdateRate();
  EXPECT_EQ(bare.rate, 4);
}
